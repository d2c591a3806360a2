/*
 * Compares the property builder's output with the exact expected text and then parses it, which
 * pins both the form and its validity as JSON.
 */
#include "Sdk/Host/HostDiagnostics.h"

#include <gtest/gtest.h>

#include <string>

#include "Base/JsonX.h"
#include "Base/MiniJson.h"
#include "Sdk/Host/AccountScope.h"

namespace Velmora::Sdk {
namespace {

TEST(HostDiagnosticsTest, PropertiesAreOneFlatEscapedObjectWithGuardedTexts) {
  HostDiagnostics::PropertyBuilder empty;
  EXPECT_EQ(empty.Build(), "{}");

  HostDiagnostics::PropertyBuilder p;
  p.Text("phase", "ready");
  p.Text("", "ignored");
  p.Text("result", "  ok \n");
  p.Number("count", -3);
  p.Text("quote", "a\"b\nc\x01");
  // Trimming comes before the cut: the 100 x's lose their outer spaces and then shrink to 64.
  // Cutting first would leave only 62.
  p.Text("long", "  " + std::string(100, 'x') + "  ");
  p.Raw("raw", "  kept  ");
  const std::string built = p.Build();
  EXPECT_EQ(built, "{\"phase\":\"ready\",\"result\":\"ok\",\"count\":-3,\"quote\":\"a\\\"b\\nc\\u0001\",\"long\":\"" +
                       std::string(64, 'x') + "\",\"raw\":\"  kept  \"}");
  JsonValue parsed;
  std::string error;
  ASSERT_TRUE(MiniJson::TryParse(built, parsed, error)) << error;
}

}  // namespace
}  // namespace Velmora::Sdk
