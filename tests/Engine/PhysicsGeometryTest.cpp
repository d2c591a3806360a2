// Convex decomposition of collider outlines and the pair table behind the ignore set.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Engine/Physics/FlatPairMap.h"
#include "Engine/Physics/PolygonDecomposer.h"
#include "Engine/Physics/QueryGrid.h"

namespace Kiln {
namespace {

using Outline = std::vector<Vector2>;

// Takes the cross product at each run of three consecutive corners, wrapping round the end; a
// negative value means a right turn. For (0,0), (1,0), (1,1) it is 1*1 - 0*1 = 1, a left turn. The
// same square walked clockwise starts (0,0), (0,1), (1,1) and gives 0*1 - 1*1 = -1, so it is
// refused.
bool IsConvexCcw(const Outline& piece) {
  for (size_t i = 0; i < piece.size(); ++i) {
    Vector2 a = piece[i], b = piece[(i + 1) % piece.size()], c = piece[(i + 2) % piece.size()];
    // The small negative tolerance lets corners on a straight run pass despite float rounding.
    if ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) < -1e-5f) return false;
  }
  return true;
}

TEST(PolygonDecomposerTest, OutlinesSplitIntoFewConvexPiecesThatCoverTheSameArea) {
  // A comb: a spine with four teeth, clockwise, with a repeated corner and a corner on a straight run.
  Outline comb{{0, 0}, {0, 3}, {1, 3}, {1, 1}, {2, 1}, {2, 3}, {3, 3}, {3, 1}, {4, 1}, {4, 3}, {5, 3}, {5, 3},
               {5, 1}, {6, 1}, {6, 3}, {7, 3}, {7, 0}, {3.5f, 0}};
  struct Case {
    const char* name;
    Outline outline;
    // An upper bound, not an exact count: a decomposition that needs fewer pieces still passes.
    size_t maxPieces;
  };
  const Case cases[] = {
      {"square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1},
      {"L-shaped plank", {{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}}, 2},
      {"comb", comb, 5},
      {"twelve-sided convex", {}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outline outline = c.outline;
    if (outline.empty()) {
      // The empty outline stands for twelve corners on the unit circle, 0.5236 rad (30 degrees)
      // apart. Twelve corners make 10 triangles and an eight-cornered piece covers 6, so two
      // pieces suffice.
      for (int i = 0; i < 12; ++i) outline.push_back({std::cos(i * 0.5236f), std::sin(i * 0.5236f)});
    }
    std::vector<Outline> pieces;
    std::string error;
    ASSERT_TRUE(PolygonDecomposer::Decompose(outline, pieces, error)) << error;
    EXPECT_LE(pieces.size(), c.maxPieces);
    float area = 0.0f;
    for (const Outline& piece : pieces) {
      EXPECT_LE(piece.size(), static_cast<size_t>(PolygonDecomposer::MaxPieceVertices));
      EXPECT_TRUE(IsConvexCcw(piece));
      area += PolygonDecomposer::SignedArea2(piece);
    }
    // A gap would make the sum too small and an overlap too large. The pieces run
    // counter-clockwise and add up positive, while the comb runs clockwise and has a negative
    // area, hence the absolute value.
    EXPECT_NEAR(area, std::fabs(PolygonDecomposer::SignedArea2(outline)), 1e-4f);
  }
}

TEST(PolygonDecomposerTest, BadOutlinesAreRefusedWithAReason) {
  struct Case {
    const char* name;
    Outline outline;
    const char* error;
  };
  // The first outline repeats its start, leaving two corners. The bow tie's edges (0,0)-(1,1) and
  // (1,0)-(0,1) meet at (0.5,0.5). Without its NaN corner the last outline has two left, so it
  // gets the same message as the first.
  const Case cases[] = {
      {"two corners", {{0, 0}, {1, 0}, {0, 0}}, "a polygon outline needs at least 3 distinct corners"},
      {"all on one line", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, "a polygon outline needs at least 3 distinct corners"},
      {"bow tie", {{0, 0}, {1, 1}, {1, 0}, {0, 1}}, "the polygon outline crosses itself"},
      {"not a number", {{0, 0}, {NAN, 0}, {1, 0}}, "a polygon outline needs at least 3 distinct corners"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Outline> pieces;
    std::string error;
    EXPECT_FALSE(PolygonDecomposer::Decompose(c.outline, pieces, error));
    EXPECT_EQ(error, c.error);
    EXPECT_TRUE(pieces.empty());
  }
}

TEST(PolygonDecomposerTest, LargeConvexPiecesSplitIntoFansWithinTheCornerLimit) {
  Outline circle;
  for (int i = 0; i < 20; ++i) circle.push_back({std::cos(i * 0.31416f), std::sin(i * 0.31416f)});
  Outline hull = PolygonDecomposer::ConvexHull(circle, 1e-3f);
  ASSERT_EQ(hull.size(), 20u);
  std::vector<Outline> fans = PolygonDecomposer::SplitConvex(hull);
  // Twenty corners make 18 triangles, and a fan of eight corners holds 6 of them, so three fans
  // are the least possible.
  EXPECT_EQ(fans.size(), 3u);
  float area = 0.0f;
  for (const Outline& fan : fans) {
    EXPECT_LE(fan.size(), 8u);
    area += PolygonDecomposer::SignedArea2(fan);
  }
  EXPECT_NEAR(area, PolygonDecomposer::SignedArea2(hull), 1e-4f);
  // Welded corners: points closer than the weld distance count once, so a sliver has no area.
  EXPECT_LT(PolygonDecomposer::ConvexHull({{0, 0}, {1, 0}, {1, 0.0001f}}, 1e-3f).size(), 3u);
}

TEST(FlatPairMapTest, AgreesWithAnOrderedMapThroughManyInsertionsAndRemovals) {
  FlatPairMap table;
  std::map<uint64_t, int32_t> reference;
  // A fixed seed gives the same sequence of operations in every run, so a failure can be repeated.
  std::mt19937 random(7);
  for (int i = 0; i < 20000; ++i) {
    // 200 ids give 20100 unordered pairs, equal ids included, for 20000 rounds. Keys therefore
    // come up again often enough to hit existing entries as well as absent ones.
    uint32_t a = random() % 200, b = random() % 200;
    uint64_t key = FlatPairMap::Key(a, b);
    ASSERT_EQ(key, FlatPairMap::Key(b, a));
    if (random() % 3 == 0) {
      EXPECT_EQ(table.Erase(key), reference.erase(key) == 1);
    } else {
      // Relies on a missing key starting at zero, as operator[] does for the reference map; a
      // removed key must start from zero again too.
      table.At(key) += 1;
      reference[key] += 1;
    }
  }
  EXPECT_EQ(table.Size(), reference.size());
  for (uint32_t a = 0; a < 200; ++a) {
    // Starting at a visits each unordered pair once, and checks absent keys as well as present
    // ones.
    for (uint32_t b = a; b < 200; ++b) {
      uint64_t key = FlatPairMap::Key(a, b);
      auto it = reference.find(key);
      int32_t* found = table.Find(key);
      ASSERT_EQ(found != nullptr, it != reference.end());
      if (found != nullptr) {
        EXPECT_EQ(*found, it->second);
      }
    }
  }
}

// The grid must find exactly the boxes a plain scan finds, whatever mix of small boxes, crowded cells, boxes
// across cell edges, boxes spanning the whole field, moves, removals and wide queries it went through.
TEST(QueryGridTest, FindsWhatAScanOfEveryBoxFindsThroughInsertsMovesAndRemovals) {
  QueryGrid grid;
  std::map<uint32_t, b2AABB> reference;
  std::mt19937 random(11);
  // A quarter of the boxes crowd around one spot, as a stage's holes do where their bodies wait to be placed.
  auto coordinate = [&random] {
    const int spread = random() % 4 == 0 ? 40 : 4000;
    return static_cast<float>(static_cast<int>(random() % spread) - spread / 2) / 100.0f;
  };
  auto someBox = [&] {
    const float x = coordinate(), y = coordinate();
    const int kind = static_cast<int>(random() % 10);
    // Mostly holes a fraction of a cell wide; now and then a whole board or a long thin strip.
    const float w = kind == 0 ? 40.0f : kind == 1 ? 12.0f : 0.05f + static_cast<float>(random() % 100) / 100.0f;
    const float h = kind == 0 ? 40.0f : kind == 1 ? 0.3f : 0.05f + static_cast<float>(random() % 100) / 100.0f;
    b2AABB box;
    box.lowerBound = {x - w * 0.5f, y - h * 0.5f};
    box.upperBound = {x + w * 0.5f, y + h * 0.5f};
    return box;
  };
  for (int i = 0; i < 6000; ++i) {
    const uint32_t item = random() % 300;
    const int action = static_cast<int>(random() % 4);
    if (action == 0) {
      grid.Remove(item);
      reference.erase(item);
    } else if (reference.count(item) != 0) {
      const b2AABB box = someBox();
      grid.Move(item, box);
      reference[item] = box;
    } else {
      const b2AABB box = someBox();
      grid.Insert(item, box);
      reference[item] = box;
    }
    b2AABB query = someBox();
    if (i % 97 == 0) query.upperBound = {1e30f, 1e30f};  // wider than any field
    std::vector<uint32_t> found;
    grid.Query(query, [&found](uint32_t hit) { found.push_back(hit); });
    std::sort(found.begin(), found.end());
    std::vector<uint32_t> expected;
    for (const auto& [id, box] : reference) {
      if (b2TestOverlap(box, query)) expected.push_back(id);
    }
    ASSERT_EQ(found, expected) << "after step " << i;
  }
  grid.Clear();
  b2AABB everything;
  everything.lowerBound = {-100.0f, -100.0f};
  everything.upperBound = {100.0f, 100.0f};
  int hits = 0;
  grid.Query(everything, [&hits](uint32_t) { ++hits; });
  EXPECT_EQ(hits, 0);
}

}  // namespace
}  // namespace Kiln
