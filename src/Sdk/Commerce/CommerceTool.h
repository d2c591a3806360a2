#pragma once
// The support tool's journal and catalog commands (velmora-tool journal dump, catalog check). Results go to
// out; a failure is one line on err and a non-zero exit code (1 for bad input).

#include <ostream>
#include <string>

namespace Velmora::Sdk {

// Prints the journal of FILE (FILE.bak when FILE cannot be read or parsed): its version, then one line per
// entry. Transaction keys are shown as short hashes only.
int JournalDump(const std::string& path, std::ostream& out, std::ostream& err);
// Checks a catalog file: a cache file or a server answer's data (with "revision"), a server answer envelope
// (its "data"), or a shipped fallback file (without "revision"). Prints the offers, or the reader's error.
int CatalogCheck(const std::string& path, std::ostream& out, std::ostream& err);

}  // namespace Velmora::Sdk
