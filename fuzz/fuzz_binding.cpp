// The account binding file, read the way a boot reads it. Properties: any file is judged (bound, absent or
// corrupt) without a crash, and a corrupt one is never reported as a binding.
#include <fstream>

#include "FuzzSupport.h"
#include "Sdk/Host/HostOwnership.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using Velmora::Sdk::HostOwnership;
  Velmora::Fuzz::Engine engine;
  const std::string path = Velmora::Fuzz::DataDirectory() + "/binding-fuzz.json";
  std::error_code ec;
  std::filesystem::remove(path + ".bak", ec);
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  HostOwnership::SetBindingPathForChecks(path);
  HostOwnership::ResetSession();
  const bool corrupt = HostOwnership::IsBindingCorrupt();
  const bool bound = HostOwnership::HasBinding();
  Velmora::Fuzz::Check(!(corrupt && bound), "a corrupt binding is not a binding");
  Velmora::Fuzz::Check(Velmora::Fuzz::OneLine(HostOwnership::BindingDiagnostic()), "binding diagnostics are one line");
  if (bound) Velmora::Fuzz::Check(!HostOwnership::BoundAccountHash().empty(), "a binding names an account");
  HostOwnership::ResetForChecks();
  return 0;
}
