#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/GameObject.h"
#include "Engine/Transform.h"
#include "Support/TestApp.h"

namespace Kiln {
namespace {

class TransformTest : public Testing::TestApp {};

void ExpectNear(Vector3 actual, Vector3 expected) {
  // Rotations go through sines and cosines, so exact equality would fail on rounding; the message
  // prints both vectors because the bare boolean would not.
  EXPECT_TRUE(ApproximatelyEqual(actual, expected, 1e-4f))
      << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") vs (" << expected.x << ", " << expected.y
      << ", " << expected.z << ")";
}

TEST_F(TransformTest, WorldFromParentChainAndBack) {
  Transform& board = GameObject::Create("board")->GetTransform();
  board.SetLocalPosition({10, 0, 5});
  board.SetLocalEulerAngles({0, 0, 90});
  board.SetLocalScale({2, 2, 1});
  Transform& plank = GameObject::Create("plank", &board)->GetTransform();
  plank.SetLocalPosition({1, 0, -1});

  // Traced: (1, 0, -1) times scale (2, 2, 1) is (2, 0, -1), the 90 degree turn makes it (0, 2,
  // -1), and adding (10, 0, 5) gives (10, 2, 4).
  ExpectNear(plank.Position(), {10, 2, 4});  // rotated to +y, scaled by 2, depth unscaled (z scale 1)
  ExpectNear(plank.EulerAngles(), {0, 0, 90});
  ExpectNear(plank.LossyScale(), {2, 2, 1});
  ExpectNear(plank.InverseTransformPoint(plank.TransformPoint({0.5f, -0.25f, 0})), {0.5f, -0.25f, 0});
  ExpectNear(board.InverseTransformPoint({10, 2, 4}), {1, 0, -1});
  ExpectNear(plank.Right(), {0, 1, 0});

  // Moving the parent moves the child's cached world position.
  board.SetLocalPosition({0, 0, 0});
  ExpectNear(plank.Position(), {0, 2, -1});
  plank.SetPosition({3, 4, 0});
  ExpectNear(plank.Position(), {3, 4, 0});
  // The setter runs the chain backwards: undoing the turn takes (3, 4) to (4, -3), and dividing by
  // the scale of 2 gives (2, -1.5).
  ExpectNear(plank.LocalPosition(), {2, -1.5f, 0});
}

TEST_F(TransformTest, SetParentKeepsOrKeepsNotWorldPlacement) {
  Transform& a = GameObject::Create("a")->GetTransform();
  a.SetLocalPosition({5, 5, 0});
  a.SetLocalEulerAngles({0, 0, 30});
  Transform& child = GameObject::Create("child")->GetTransform();
  child.SetLocalPosition({6, 5, 0});
  child.SetLocalEulerAngles({0, 0, 45});

  ASSERT_TRUE(child.SetParent(&a, true));
  ExpectNear(child.Position(), {6, 5, 0});
  EXPECT_NEAR(child.EulerAngles().z, 45, 1e-3);
  // The world angle is kept, so the local one absorbs the parent's turn: 45 - 30 = 15.
  EXPECT_NEAR(child.LocalEulerAngles().z, 15, 1e-3);

  Transform& b = GameObject::Create("b")->GetTransform();
  b.SetLocalPosition({-1, 0, 0});
  ASSERT_TRUE(child.SetParent(&b, false));
  // Without keeping the world placement the local values stay as they were. A plain sum is enough
  // here because b has no rotation or scale.
  ExpectNear(child.Position(), child.LocalPosition() + Vector3{-1, 0, 0});

  // Cycles are refused and change nothing.
  EXPECT_FALSE(b.SetParent(&child));
  EXPECT_FALSE(b.SetParent(&b));
  EXPECT_EQ(b.Parent(), nullptr);
  EXPECT_EQ(child.Parent(), &b);
  // Moving on to b must also have removed the child from its former parent's list.
  EXPECT_EQ(a.ChildCount(), 0u);
}

TEST_F(TransformTest, SiblingOrderAndPathLookup) {
  Transform& root = GameObject::Create("canvas")->GetTransform();
  Transform& first = GameObject::Create("first", &root)->GetTransform();
  Transform& second = GameObject::Create("second", &root)->GetTransform();
  GameObject::Create("label", &second);
  first.SetAsLastSibling();
  EXPECT_EQ(root.GetChild(0), &second);
  EXPECT_EQ(first.SiblingIndex(), 1u);
  first.SetAsFirstSibling();
  EXPECT_EQ(root.GetChild(0), &first);
  // The path is relative to root, so it starts with the child's name and not with "canvas".
  EXPECT_EQ(&root.Find("second/label")->GetGameObject(), GameObject::Find("label"));
  EXPECT_EQ(root.Find("second/nothing"), nullptr);
  // An empty path finds nothing; it does not mean root itself.
  EXPECT_EQ(root.Find(""), nullptr);
}

// Objects going in and out of the top level by the hundred (pooled pieces of a board) keep the top level's
// order, sibling indices and moves right, and an object moved under an inactive parent hears it.
TEST_F(TransformTest, TheTopLevelKeepsItsOrderAsPiecesComeAndGo) {
  Transform& plank = GameObject::Create("plank")->GetTransform();
  std::vector<Transform*> pieces;
  for (int i = 0; i < 300; ++i) pieces.push_back(&GameObject::Create("piece" + std::to_string(i))->GetTransform());
  // Every other piece goes under the plank, then back in reverse, so the top level first has blanks and then
  // takes the returning pieces at its end.
  for (size_t i = 0; i < pieces.size(); i += 2) pieces[i]->SetParent(&plank, false);
  for (size_t i = pieces.size(); i-- > 0;) {
    if (i % 2 == 0) pieces[i]->SetParent(nullptr, false);
  }
  std::vector<std::string> expected{"plank"};
  for (size_t i = 1; i < pieces.size(); i += 2) expected.push_back("piece" + std::to_string(i));
  for (size_t i = pieces.size(); i-- > 0;) {
    if (i % 2 == 0) expected.push_back("piece" + std::to_string(i));
  }
  std::vector<std::string> names;
  for (GameObject* o : GameObject::RootObjects()) names.push_back(o->Name());
  EXPECT_EQ(names, expected);
  EXPECT_EQ(pieces[1]->SiblingIndex(), 1u);
  EXPECT_EQ(pieces[0]->SiblingIndex(), pieces.size());

  pieces[4]->SetParent(&plank, false);
  pieces[0]->SetSiblingIndex(0);
  EXPECT_EQ(GameObject::RootObjects().front(), &pieces[0]->GetGameObject());
  EXPECT_EQ(pieces[0]->SiblingIndex(), 0u);
  EXPECT_EQ(plank.SiblingIndex(), 1u);
  EXPECT_EQ(GameObject::RootObjects().size(), pieces.size());

  plank.GetGameObject().SetActive(false);
  EXPECT_FALSE(pieces[4]->GetGameObject().ActiveInHierarchy());
  pieces[4]->SetParent(nullptr, false);
  EXPECT_TRUE(pieces[4]->GetGameObject().ActiveInHierarchy());
  pieces[6]->SetParent(&plank, false);
  EXPECT_FALSE(pieces[6]->GetGameObject().ActiveInHierarchy()) << "moved under an inactive parent";
  DestroyImmediate(&plank.GetGameObject());
  EXPECT_EQ(GameObject::RootObjects().size(), pieces.size() - 1);
}

}  // namespace
}  // namespace Kiln
