/*
 * Turns rows of a static style table into the attribute list of one widget. FindStyleRows gives
 * the first row of a node, BuildAttributeList walks on from there, and AttributeValueSize decides
 * for each id whether it is kept, how many bytes its value takes and whether it is scaled. The
 * factors in gScreenScale are read while a list is built, so they have to be set first; a later
 * change reaches a list only when it is rebuilt.
 */
#include "toolkit/StyleAttributes.h"

#include "toolkit/ToolkitRuntime.h"

ScreenScaleState gScreenScale = {1.0f, 1.0f};

namespace {

struct IdRange {
  UINT16 First, Last;
};

struct SizeClass {
  UINT16 Size;
  AttributeScale Scale;
  const IdRange *Ranges;
  UINT32 Count;
};

#define RANGES(Name, ...) const IdRange Name[] = {__VA_ARGS__}
RANGES(kSignedX, {301, 301}, {322, 322}, {333, 334});
RANGES(kUnsignedX, {303, 303}, {350, 351}, {362, 365}, {402, 404}, {513, 513}, {527, 527}, {537, 537});
RANGES(kSignedY, {302, 302}, {323, 323});
RANGES(kUnsignedY, {304, 304}, {310, 310}, {512, 512}, {528, 528}, {538, 538});
RANGES(kFour, {305, 306}, {314, 317}, {336, 347}, {389, 389}, {397, 397}, {407, 407}, {517, 518}, {1000, 1024});
RANGES(kOne, {312, 312}, {328, 332}, {335, 335}, {348, 349}, {352, 355}, {366, 366}, {388, 388}, {390, 395},
       {398, 401}, {405, 406}, {408, 409});
RANGES(kTwo, {372, 373}, {375, 376}, {382, 386}, {549, 558}, {562, 564}, {582, 597}, {599, 605});
RANGES(kEight, {356, 361}, {387, 387});
RANGES(kSixteen, {309, 309}, {313, 313}, {324, 324}, {326, 327}, {367, 368}, {370, 371}, {377, 379}, {381, 381},
       {501, 510}, {514, 516}, {519, 526}, {529, 536}, {539, 548}, {559, 561}, {565, 571}, {573, 581});
#undef RANGES

#define CLASS(Size, Scale, Ranges) {Size, Scale, Ranges, sizeof(Ranges) / sizeof(Ranges[0])}
const SizeClass kClasses[] = {
    CLASS(4, ScaleSignedX, kSignedX), CLASS(4, ScaleUnsignedX, kUnsignedX), CLASS(4, ScaleSignedY, kSignedY),
    CLASS(4, ScaleUnsignedY, kUnsignedY), CLASS(4, ScaleNone, kFour),        CLASS(1, ScaleNone, kOne),
    CLASS(2, ScaleNone, kTwo),           CLASS(8, ScaleNone, kEight),        CLASS(16, ScaleNone, kSixteen),
};
#undef CLASS

// The row's 32-bit value scaled by the factor, truncated towards zero.
UINT32 Scaled(const UINT8 *Value, AttributeScale Scale) {
  UINT32 Raw = (UINT32)Value[0] | (UINT32)Value[1] << 8 | (UINT32)Value[2] << 16 | (UINT32)Value[3] << 24;
  switch (Scale) {
    // With a factor of 1.25, 100 becomes 125 and -3 becomes -3.75, cut to -3. The signed cases go
    // through INT32 first; taken as unsigned, -3 would be scaled as a number above four billion.
    case ScaleSignedX: return (UINT32)(INT32)((float)(INT32)Raw * gScreenScale.X);
    case ScaleUnsignedX: return (UINT32)((float)Raw * gScreenScale.X);
    case ScaleSignedY: return (UINT32)(INT32)((float)(INT32)Raw * gScreenScale.Y);
    case ScaleUnsignedY: return (UINT32)((float)Raw * gScreenScale.Y);
    default: return Raw;
  }
}

}  // namespace

// The first matching class wins, so a range added to one table must not overlap those of another.
UINT16 AttributeValueSize(UINT32 AttributeId, AttributeScale *Scale) {
  for (const SizeClass &C : kClasses)
    for (UINT32 I = 0; I < C.Count; I++)
      if (AttributeId >= C.Ranges[I].First && AttributeId <= C.Ranges[I].Last) {
        if (Scale != NULL) *Scale = C.Scale;
        return C.Size;
      }
  return 0;
}

VOID FreeAttributeList(AttributeNode *Head) {
  while (Head != NULL && Head->AttributeId != 0) {
    AttributeNode *Next = Head->Next;
    ToolkitFree(Head);
    Head = Next;
  }
}

VOID BuildAttributeList(AttributeNode **Head, const StyleRow *Row) {
  if (Head == NULL) return;
  FreeAttributeList(*Head);
  *Head = NULL;
  // Tail points at the link to fill next, first *Head and then the last node's Next, so the list
  // keeps the order of the rows and skipped ids leave no gap.
  AttributeNode **Tail = Head;
  for (UINT32 N = 0; Row != NULL && Row->AttributeId != 0 && N < STYLE_TABLE_MAX_ROWS; Row++, N++) {
    AttributeScale Scale = ScaleNone;
    UINT16 Size = AttributeValueSize(Row->AttributeId, &Scale);
    if (Size == 0) continue;
    // Zeroed memory leaves Next NULL, so the list is properly ended after each node, also when a
    // later allocation fails.
    AttributeNode *Node = (AttributeNode *)ToolkitAllocateZero(sizeof(AttributeNode) + Size);
    if (Node == NULL) return;
    Node->AttributeId = Row->AttributeId;
    Node->Size = Size;
    if (Scale != ScaleNone) {
      UINT32 V = Scaled(Row->Value, Scale);
      ToolkitCopyMem(Node->Value(), &V, 4);
    } else {
      ToolkitCopyMem(Node->Value(), Row->Value, Size);
    }
    *Tail = Node;
    Tail = &Node->Next;
  }
}

const AttributeNode *FindAttribute(const AttributeNode *Head, UINT32 AttributeId) {
  for (; Head != NULL && Head->AttributeId != 0; Head = Head->Next)
    if (Head->AttributeId == AttributeId) return Head;
  return NULL;
}

const StyleRow *FindStyleRows(const StyleRow *Table, UINT32 NodeId) {
  if (Table == NULL) return NULL;
  // The row that ends a node's run still needs a non-zero node id, since this scan for later nodes
  // stops at the first zero.
  for (UINT32 N = 0; Table[N].NodeId != 0 && N < STYLE_TABLE_MAX_ROWS; N++)
    if (Table[N].NodeId == NodeId) return &Table[N];
  return NULL;
}
