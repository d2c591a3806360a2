#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "Save/Serializer.h"
#include "Sdk/Commerce/CommerceFixture.h"
#include "Sdk/Host/AccountScope.h"
#include "Sdk/Host/HostOwnership.h"
#include "Sdk/Host/HostSaveDocument.h"
#include "Sdk/Host/HostSaveStore.h"
#include "Support/TestApp.h"

namespace Velmora::Sdk::Testing {
namespace {

using Kiln::Testing::ErrorOf;

// A signed-in player whose device holds another account's save never sends that save to the cloud; once the
// binding is the player's own, the snapshot is built.
class HostSaveStoreBindingTest : public CommerceTest {
 protected:
  void SetUp() override {
    CommerceTest::SetUp();
    HostOwnership::SetBindingPathForChecks(Serializer::PathOf(HostOwnership::DefaultFileName));
  }
  static void Bind(const std::string& userId) {
    std::ofstream(HostOwnership::BindingPath(), std::ios::binary | std::ios::trunc)
        << "{\"version\":1,\"accountHash\":\"" << AccountScope::Hash(userId) << "\",\"boundAt\":1}";
    HostOwnership::ResetSession();
  }
};

TEST_F(HostSaveStoreBindingTest, BuildIsRefusedWhileTheSaveIsBoundToAnotherAccount) {
  Bind("player-two");
  EXPECT_EQ(ErrorOf([] { HostSaveStore::BuildSnapshot(); }),
            "local save is bound to another account; snapshot is blocked");
  Bind("player-one");
  EXPECT_FALSE(HostSaveDocument::FromJson(HostSaveStore::BuildSnapshot()).Containers.empty());
}

}  // namespace
}  // namespace Velmora::Sdk::Testing
