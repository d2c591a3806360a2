#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "Save/SaveFixture.h"
#include "velmora-tool/VelmoraTool.h"
#include "Sdk/Host/AccountScope.h"

namespace Velmora::Sdk {
namespace {

class CommerceToolTest : public Testing::SaveFixture {
 protected:
  struct Result {
    int code;
    std::string out;
    std::string err;
  };
  static Result Run(std::vector<std::string> args) {
    std::istringstream in;
    std::ostringstream out, err;
    const int code = RunVelmoraTool(args, in, out, err);
    return {code, out.str(), err.str()};
  }
  std::string File(const std::string& name, const std::string& content) {
    const std::string path = dir + "/" + name;
    WriteFile(path, content);
    return path;
  }
};

TEST_F(CommerceToolTest, JournalDumpShowsEntriesWithoutClearKeysAndFallsBackToTheBackup) {
  const std::string journal =
      R"({"version":2,"entries":[{"id":"p1","kind":"purchase","accountHash":"abc","productId":"coins.small",)"
      R"("rewardsJson":"{\"1\":500}","state":"pending","createdAt":5,"updatedAt":6,"generation":2},)"
      R"({"id":"secret-txn","kind":"redeem","transactionKey":"secret-txn","state":"timedout"}]})";
  const std::string path = File("velmora-journal.json", journal);
  Result r = Run({"journal", "dump", path});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("entries: 2"), std::string::npos);
  EXPECT_NE(r.out.find("- kind=purchase id=p1 state=pending account=abc generation=2 createdAt=5 updatedAt=6 "
                       "product=coins.small rewards={\"1\":500}"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("txn=" + AccountScope::ShortHash("secret-txn")), std::string::npos);

  WriteFile(path + ".bak", journal);
  WriteFile(path, "garbage");
  r = Run({"journal", "dump", path});
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find(".bak (main file: FormatError"), std::string::npos) << r.out;

  WriteFile(path + ".bak", "{\"entries\":7}");
  r = Run({"journal", "dump", path});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("velmora-tool: journal " + path + " is unreadable: "), std::string::npos) << r.err;
  EXPECT_EQ(Run({"journal", "dump"}).code, 2);
}

TEST_F(CommerceToolTest, CatalogCheckReadsEachFormAndNamesTheFault) {
  const std::string offer = R"({"productId":"a","priceUsd":"0.99","rewards":{"coins":5},"layout":"small"})";
  struct Case {
    const char* name;
    std::string content;
    int code;
    const char* fragment;
  };
  // Every case uses the same file name, so the form is told from the content: no revision means
  // fallback (shown as -1), a revision beside iap means cache, and iap inside data means a server
  // answer.
  const Case cases[] = {
      {"fallback", "{\"iap\":[" + offer + "]}", 0, "ok: fallback file, revision -1, 1 offers\n- a price=$0.99"},
      {"cache", "{\"revision\":4,\"iap\":[" + offer + "]}", 0, "ok: cache or server data, revision 4, 1 offers"},
      {"envelope", R"({"httpStatus":200,"code":0,"error_code":"","data":{"revision":2,"iap":[]}})", 0,
       "ok: server answer, revision 2, 0 offers"},
      {"bad offer", R"({"iap":[{"productId":"a b","rewards":{"coins":5}}]})", 1,
       "catalog rejected (fallback file): iap[0].productId must not contain spaces"},
      {"not json", "{", 1, "not JSON: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result r = Run({"catalog", "check", File("catalog.json", c.content)});
    EXPECT_EQ(r.code, c.code);
    // Accepted files report on standard output, refused ones on standard error.
    EXPECT_NE((c.code == 0 ? r.out : r.err).find(c.fragment), std::string::npos) << r.out << r.err;
  }
  EXPECT_EQ(Run({"catalog", "check", dir + "/missing.json"}).code, 1);
  // The shipped fallback passes.
  const Result shipped = Run({"catalog", "check", std::string(VELMORA_SOURCE_ASSETS) + "/config/store_fallback.json"});
  EXPECT_EQ(shipped.code, 0) << shipped.err;
  // The count is fixed, so adding or removing a shipped offer means changing it here too.
  EXPECT_NE(shipped.out.find("3 offers"), std::string::npos);
}

}  // namespace
}  // namespace Velmora::Sdk
