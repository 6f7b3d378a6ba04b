// Style attribute lists: the {attribute id, size, value} lists that a
// widget's ApplyAttributes reads, built from static style tables with the
// positions and sizes of the 1024 x 768 design scaled to the screen.
#pragma once
#include "efi/Efi.h"

// Screen width / 1024 and height / 768; the front end sets them for its mode.
struct ScreenScaleState {
  float X;
  float Y;
};
extern ScreenScaleState gScreenScale;

// A row of a static style table: the rows of one node follow each other
// and end with attribute id 0; node id 0 ends the table.
struct StyleRow {
  UINT32 NodeId;
  UINT32 AttributeId;
  UINT8 Value[16];  // integers in the first 4 bytes, smaller values in the first bytes
};

// One list entry, allocated together with Size bytes of value.
struct AttributeNode {
  UINT32 AttributeId;
  UINT16 Size;
  AttributeNode *Next;
  UINT8 *Value() { return (UINT8 *)(this + 1); }
  const UINT8 *Value() const { return (const UINT8 *)(this + 1); }
};

// Tables are counted in 16 bits: rows past this end the scan.
#define STYLE_TABLE_MAX_ROWS 65535

// The value size an attribute id takes in a list (0: the id is skipped),
// and how it is scaled.
enum AttributeScale : UINT32 { ScaleNone, ScaleSignedX, ScaleUnsignedX, ScaleSignedY, ScaleUnsignedY };
UINT16 AttributeValueSize(UINT32 AttributeId, AttributeScale *Scale);

// Frees the list at *Head, then builds a new one from Row and the rows after
// it up to the first with attribute id 0 (NULL when Row already is one).
// An allocation failure ends the list where it failed.
VOID BuildAttributeList(AttributeNode **Head, const StyleRow *Row);
// Frees the nodes from Head along Next, stopping at an attribute id 0; the
// head pointer itself is left to the caller.
VOID FreeAttributeList(AttributeNode *Head);
// The first entry of an id in a list, or NULL.
const AttributeNode *FindAttribute(const AttributeNode *Head, UINT32 AttributeId);

// Applies a style table to a node and its subtree, depth first. A node has
// NodeId, Attributes (an AttributeNode *), DirtyLevel, FirstChild and NextSibling.
const StyleRow *FindStyleRows(const StyleRow *Table, UINT32 NodeId);
template <class Node> VOID ApplyStyleTable(Node *N, const StyleRow *Table) {
  if (N == NULL) return;
  // 1-2.
  N->DirtyLevel = 4;
  const StyleRow *Row = FindStyleRows(Table, N->NodeId);
  if (Row != NULL) BuildAttributeList(&N->Attributes, Row);
  // 3.
  for (Node *Child = N->FirstChild; Child != NULL; Child = Child->NextSibling) ApplyStyleTable(Child, Table);
}
