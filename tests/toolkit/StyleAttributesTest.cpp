// Style attribute lists: value sizes by id, the screen scaling of positions
// and sizes, skipped ids, and applying a table to a node tree.
#include "ToolkitFixture.h"
#include "toolkit/StyleAttributes.h"

namespace {

StyleRow Row(UINT32 Node, UINT32 Id, INT32 Value) {
  StyleRow R = {Node, Id, {}};
  memcpy(R.Value, &Value, 4);
  return R;
}

INT32 ValueOf(const AttributeNode *N) {
  INT32 V = 0;
  memcpy(&V, N->Value(), N->Size < 4 ? N->Size : 4);
  return V;
}

std::vector<std::pair<UINT32, INT32>> Entries(const AttributeNode *Head) {
  std::vector<std::pair<UINT32, INT32>> Out;
  for (; Head != nullptr; Head = Head->Next) Out.push_back({Head->AttributeId, ValueOf(Head)});
  return Out;
}

struct Node {
  UINT32 NodeId = 0;
  AttributeNode *Attributes = nullptr;
  UINT32 DirtyLevel = 0;
  Node *FirstChild = nullptr;
  Node *NextSibling = nullptr;
};

class StyleAttributesTest : public ToolkitFixture {
 protected:
  void TearDown() override {
    gScreenScale = {1.0f, 1.0f};
    ToolkitFixture::TearDown();
  }
};

TEST_F(StyleAttributesTest, PositionsAndSizesAreScaledToTheScreen) {
  gScreenScale = {1280.0f / 1024.0f, 1024.0f / 768.0f};
  const StyleRow Rows[] = {Row(7, 301, 100), Row(7, 302, 100), Row(7, 301, -8),  Row(7, 303, 10),
                           Row(7, 304, 9),   Row(7, 323, -9),  Row(7, 305, 100), Row(7, 0, 0)};
  AttributeNode *List = nullptr;
  BuildAttributeList(&List, Rows);
  // 133.33 and -10 are truncated towards zero; 305 (a colour) is not scaled.
  EXPECT_EQ(Entries(List),
            (std::vector<std::pair<UINT32, INT32>>{{301, 125}, {302, 133}, {301, -10}, {303, 12}, {304, 12},
                                                  {323, -12}, {305, 100}}));
  FreeAttributeList(List);
}

TEST_F(StyleAttributesTest, EachIdTakesItsValueSizeAndUnknownIdsAreSkipped) {
  struct {
    UINT32 Id;
    UINT16 Size;
  } Cases[] = {{301, 4}, {310, 4}, {1024, 4}, {329, 1}, {409, 1}, {372, 2}, {605, 2}, {361, 8},
               {387, 8}, {309, 16}, {581, 16}, {300, 0}, {307, 0}, {598, 0}, {1025, 0}, {0, 0}};
  for (auto &C : Cases) EXPECT_EQ(AttributeValueSize(C.Id, nullptr), C.Size) << C.Id;
  StyleRow Rows[] = {Row(1, 306, 0x11223344), Row(1, 300, 5), Row(1, 329, 0x1FF), Row(1, 0, 0)};
  AttributeNode *List = nullptr;
  BuildAttributeList(&List, Rows);
  auto E = Entries(List);
  ASSERT_EQ(E.size(), 2u) << "the unknown id is skipped without ending the group";
  EXPECT_EQ(E[1], (std::pair<UINT32, INT32>{329, 0xFF})) << "one byte";
  EXPECT_EQ(FindAttribute(List, 329)->Size, 1);
  EXPECT_EQ(FindAttribute(List, 300), nullptr);
  FreeAttributeList(List);
}

TEST_F(StyleAttributesTest, ATableStylesEveryNodeOfASubtree) {
  Node Root, A, B, Grandchild;
  Root.NodeId = 1;
  A.NodeId = 2;
  B.NodeId = 3;
  Grandchild.NodeId = 2;
  Root.FirstChild = &A;
  A.NextSibling = &B;
  A.FirstChild = &Grandchild;
  const StyleRow Table[] = {Row(2, 301, 5), Row(2, 0, 0), Row(3, 0, 0), Row(1, 302, 9), Row(1, 0, 0),
                            Row(0, 0, 0)};
  ApplyStyleTable(&Root, Table);
  for (Node *N : {&Root, &A, &B, &Grandchild}) EXPECT_EQ(N->DirtyLevel, 4u) << N->NodeId;
  EXPECT_EQ(Entries(Root.Attributes), (std::vector<std::pair<UINT32, INT32>>{{302, 9}}));
  EXPECT_EQ(Entries(A.Attributes), (std::vector<std::pair<UINT32, INT32>>{{301, 5}}));
  EXPECT_EQ(Entries(Grandchild.Attributes), Entries(A.Attributes));
  EXPECT_EQ(B.Attributes, nullptr) << "a group whose first row is its end leaves an empty list";
  // Applying again frees the first lists (the leak checker sees any that stay).
  ApplyStyleTable(&Root, Table);
  EXPECT_EQ(Entries(A.Attributes), (std::vector<std::pair<UINT32, INT32>>{{301, 5}}));
  // A node without rows keeps its list.
  Node Other;
  Other.NodeId = 99;
  Other.Attributes = A.Attributes;
  A.Attributes = nullptr;
  ApplyStyleTable(&Other, Table);
  EXPECT_NE(Other.Attributes, nullptr);
  for (Node *N : {&Root, &Grandchild, &Other}) FreeAttributeList(N->Attributes);
}

}  // namespace
