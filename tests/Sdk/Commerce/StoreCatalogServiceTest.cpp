#include "Sdk/Commerce/StoreCatalogService.h"

#include <gtest/gtest.h>

#include "Sdk/Commerce/CommerceFixture.h"

namespace Velmora::Sdk::Testing {
namespace {

// The service is given the address of a free function, which can reach the count only at namespace
// scope. SetUp clears it so that tests do not see each other's changes.
int changes = 0;
void CountChange() { ++changes; }

class StoreCatalogServiceTest : public CommerceTest {
 protected:
  void SetUp() override {
    CommerceTest::SetUp();
    changes = 0;
  }
  // The listener is added after Initialize and still hears about the fallback, because that read
  // ends on a later frame. Stepping the frames here lets every test begin with the load finished.
  void Start() {
    StoreCatalogService::Initialize(runner, 1);
    StoreCatalogService::AddChanged(&CountChange);
    StepFrames(6);  // the fallback read completes on a later frame
  }
};

TEST_F(StoreCatalogServiceTest, FallbackSeedsAnEmptyStoreAndARemoteRevisionReplacesItAndIsCached) {
  Start();
  // The fallback has no revision and reports -1, so the remote revision 5 counts as newer and
  // replaces it.
  EXPECT_EQ(StoreCatalogService::Describe(), "fallback:-1:3");
  EXPECT_EQ(changes, 1);

  StoreCatalogService::Prefetch();
  AnswerCatalog(Envelope(Catalog(5)));
  EXPECT_EQ(StoreCatalogService::Describe(), "remote:5:2");
  EXPECT_EQ(changes, 2);
  ASSERT_EQ(StoreCatalogService::GetVisibleOffers().size(), 1u);  // the disabled offer is kept, not shown
  EXPECT_EQ(StoreCatalogService::GetVisibleOffers()[0].ProductId, "coins.a");
  // The file is read straight after the answer, so the cache must already be written when the
  // answer has been handled.
  const std::string cache = ReadText(StoreCatalogService::CachePath());
  EXPECT_EQ(cache.rfind("{\"revision\":5,\"iap\":[{\"productId\":\"coins.a\"", 0), 0u) << cache;

  // The next start takes the cache, and the fallback does not replace it.
  StoreCatalogService::UnloadStatic();
  changes = 0;
  Start();
  EXPECT_EQ(StoreCatalogService::Describe(), "cache:5:2");
  EXPECT_EQ(changes, 0);
}

TEST_F(StoreCatalogServiceTest, RevisionRulesKeepTheNewerCatalogAndSkipWritesOfRefusedOnes) {
  Start();
  StoreCatalogService::OnStoreOpened();
  AnswerCatalog(Envelope(Catalog(6)));
  const std::string cached = ReadText(StoreCatalogService::CachePath());
  struct Case {
    const char* name;
    std::string data;
    const char* describe;
    int changesAfter;
    const char* log;
    bool cacheText6;  // the cache still holds revision 6's text
    Kiln::LogLevel level = Kiln::LogLevel::Info;
  };
  const Case cases[] = {
      {"older revision", Catalog(5), "remote:6:2", 2, "store catalog revision rolled back; keeping current content.",
       true},
      {"same revision, same offers", Catalog(6), "remote:6:2", 2, nullptr, true},
      {"same revision, changed price", Catalog(6, "1.99"), "remote:6:2", 2,
       "store catalog has same revision with different content; ignored.", true, Kiln::LogLevel::Warning},
      {"newer revision", Catalog(7, "1.99"), "remote:7:2", 3, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreCatalogService::OnStoreOpened();
    AnswerCatalog(Envelope(c.data));
    EXPECT_EQ(StoreCatalogService::Describe(), c.describe);
    EXPECT_EQ(changes, c.changesAfter);
    EXPECT_EQ(ReadText(StoreCatalogService::CachePath()) == cached, c.cacheText6) << "a refused catalog is not cached";
    if (c.log) {
      EXPECT_TRUE(Logs().ContainsFragment(c.level, c.log));
    }
  }
  EXPECT_EQ(StoreCatalogService::Current().Offers[0].PriceUsd, "1.99");
}

TEST_F(StoreCatalogServiceTest, EnvelopesAreJudgedAndOnlyTransientFailuresRetriedAfterOneAndTwoSeconds) {
  Start();
  struct Case {
    const char* name;
    std::string envelope;
    size_t requestsAfterRetries;  // including the first
    const char* describe;
  };
  const Case cases[] = {
      {"code missing", Envelope(Catalog(3), 200, ",\"error_code\":\"\""), 1, "fallback:-1:3"},
      {"error_code null", Envelope(Catalog(3), 200, ",\"code\":0,\"error_code\":null"), 1, "fallback:-1:3"},
      {"business code", Envelope(Catalog(3), 200, ",\"code\":7"), 1, "fallback:-1:3"},
      {"not ready", Envelope("{}", 0, ",\"code\":-1,\"error_code\":\"SDK_NOT_READY\""), 1, "fallback:-1:3"},
      {"server error", Envelope("{}", 503, ",\"code\":-1,\"error_code\":\"\""), 3, "fallback:-1:3"},
      {"network", Envelope("{}", 0, ",\"code\":-1,\"error_code\":\"NETWORK_ERROR\""), 3, "fallback:-1:3"},
      {"not json", "{", 1, "fallback:-1:3"},
      {"bad data", Envelope("{\"revision\":1,\"iap\":7}"), 1, "fallback:-1:3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = CatalogRequestCount();
    StoreCatalogService::OnStoreOpened();
    AnswerCatalog(c.envelope);
    StepSeconds(0.9);
    if (c.requestsAfterRetries > 1) {
      EXPECT_EQ(CatalogRequestCount() - before, 1u);  // not before one second
      StepSeconds(0.2);
      AnswerCatalog(c.envelope);
      StepSeconds(1.8);
      EXPECT_EQ(CatalogRequestCount() - before, 2u);  // then two more seconds
      StepSeconds(0.3);
      AnswerCatalog(c.envelope);
    }
    StepSeconds(3);
    EXPECT_EQ(CatalogRequestCount() - before, c.requestsAfterRetries);
    EXPECT_EQ(StoreCatalogService::Describe(), c.describe);
  }
  EXPECT_TRUE(Logs().ContainsFragment(Kiln::LogLevel::Info, "store catalog request failed: http=503 code=-1 error="));
  StoreCatalogService::OnStoreOpened();
  AnswerCatalog(Envelope(Catalog(3)));
  EXPECT_EQ(StoreCatalogService::Describe(), "remote:3:2");
}

TEST_F(StoreCatalogServiceTest, AnswersOfAnOlderSessionAreDroppedAndResumeWaitsAMinute) {
  Start();
  StoreCatalogService::Prefetch();
  StoreCatalogService::Prefetch();  // in flight: dropped
  EXPECT_EQ(CatalogRequestCount(), 1u);
  // Start used generation 1. The answer below belongs to a request from that generation, so it
  // changes nothing after the switch to 2.
  StoreCatalogService::SetGeneration(2);
  StoreCatalogService::Reset();
  EXPECT_EQ(StoreCatalogService::Describe(), "empty:-1:0");
  AnswerCatalog(Envelope(Catalog(4)));
  EXPECT_EQ(StoreCatalogService::Describe(), "empty:-1:0");

  StoreCatalogService::OnStoreResumed();  // Reset forgot the last request: asks at once
  EXPECT_EQ(CatalogRequestCount(), 2u);
  AnswerCatalog(Envelope(Catalog(4)));
  // The wait is tested on both sides of a minute: at 59 s a resume asks nothing, at 61 s it sends
  // the third request.
  StepSeconds(59);
  StoreCatalogService::OnStoreResumed();
  EXPECT_EQ(CatalogRequestCount(), 2u);
  StepSeconds(2);
  StoreCatalogService::OnStoreResumed();
  EXPECT_EQ(CatalogRequestCount(), 3u);
  AnswerCatalog(Envelope(Catalog(4)));
  SdkHost::SetSessionForTests(2, false);
  StoreCatalogService::OnStoreOpened();  // not ready: nothing asked
  EXPECT_EQ(CatalogRequestCount(), 3u);
}

TEST_F(StoreCatalogServiceTest, BadFallbackFilesAndCachesAreRefusedWithTheirLines) {
  struct Case {
    const char* name;
    const char* fallback;
    const char* log;
    Kiln::LogLevel level;
  };
  const Case cases[] = {
      {"revision in fallback", R"({"revision":1,"iap":[]})", "store fallback rejected: local fallback must not contain revision",
       Kiln::LogLevel::Warning},
      {"not json", "{", "store fallback is not valid json.", Kiln::LogLevel::Warning},
      {"empty file", "", "store fallback is unavailable: ", Kiln::LogLevel::Info},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreCatalogService::UnloadStatic();
    WriteText(FallbackPath(), c.fallback);
    Start();
    EXPECT_EQ(StoreCatalogService::Describe(), "empty:-1:0");
    EXPECT_TRUE(Logs().ContainsFragment(c.level, c.log));
  }
  std::filesystem::remove(FallbackPath());
  StoreCatalogService::UnloadStatic();
  Start();
  EXPECT_TRUE(Logs().ContainsFragment(Kiln::LogLevel::Info, "store fallback is unavailable: CONFIG_LOAD_FAILED"));

  // A cache that holds no offers still outranks the fallback; a damaged one is refused.
  WriteText(StoreCatalogService::CachePath(), "{\"revision\":2,\"iap\":[]}");
  std::filesystem::copy_file(std::filesystem::path(originalAssets) / "config" / "store_fallback.json", FallbackPath());
  StoreCatalogService::UnloadStatic();
  Start();
  EXPECT_EQ(StoreCatalogService::Describe(), "cache:2:0");
  WriteText(StoreCatalogService::CachePath(), "{\"iap\":[]}");
  std::filesystem::remove(StoreCatalogService::CachePath() + ".bak");
  StoreCatalogService::UnloadStatic();
  Start();
  EXPECT_TRUE(Logs().ContainsFragment(Kiln::LogLevel::Info, "store cache rejected: revision must be a non-negative integer"));
  EXPECT_EQ(StoreCatalogService::Describe(), "fallback:-1:3");
}

}  // namespace
}  // namespace Velmora::Sdk::Testing
