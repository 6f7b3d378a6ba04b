// Style rows written as constants: a value of up to four bytes, little-endian,
// so that style tables are plain data without constructors.
#pragma once
#include "toolkit/StyleAttributes.h"

constexpr StyleRow StyleValue(UINT32 NodeId, UINT32 AttributeId, UINT32 Value) {
  return StyleRow{NodeId, AttributeId, {(UINT8)Value, (UINT8)(Value >> 8), (UINT8)(Value >> 16), (UINT8)(Value >> 24)}};
}
// A node's rectangle in design pixels (scaled when the list is built).
#define STYLE_RECT(Node, X, Y, W, H) \
  StyleValue(Node, 301, X), StyleValue(Node, 302, Y), StyleValue(Node, 303, W), StyleValue(Node, 304, H)
// Ends a node's rows, and a table.
#define STYLE_END(Node) StyleValue(Node, 0, 0)
#define STYLE_TABLE_END StyleValue(0, 0, 0)

// Attribute ids the front end's tables use.
#define ATTR_TEXT_COLOUR 305
#define ATTR_BACKGROUND 306
#define ATTR_FONT_SIZE 310
#define ATTR_ALIGNMENT 312
#define ATTR_FOCUSED_TEXT 314
#define ATTR_DISABLED_TEXT 315
#define ATTR_HOVER_TEXT 316
#define ATTR_ALPHA 329
#define ATTR_ORIENTATION 340
#define ATTR_SPACING 341
#define ATTR_LIST_START 346
#define ATTR_LIST_GAP 347
// A page container's timer, in ticks of 100 ms; its children clipped to it.
#define ATTR_TIMER_PERIOD 354
#define ATTR_CLIP_CHILDREN 405
#define ATTR_FILL 393
// A text-image control reports the pointer entering and leaving it.
#define ATTR_REPORT_HOVER 401
#define ATTR_BORDER 394
