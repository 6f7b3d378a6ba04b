// Node texts and values: the text a node's widget shows (label, help, value
// text or a small value, with its byte length) and the value record that
// tells the widget what it may edit (a range, an option list), made from the
// node's item: for engine items from the question's IFR data and the setup
// variable cache, for GUI items from the pages' own buffers. Also the path
// of a form as a text.
#pragma once
#include "efi/Efi.h"
#include "frontend/GuiNode.h"

// Edit kinds of the value records.
#define EDIT_LENGTHS 201
#define EDIT_OPTIONS 202
#define EDIT_OPTION 203
#define EDIT_SIGNED_8 204
#define EDIT_SIGNED_16 205
#define EDIT_SIGNED_32 206
#define EDIT_SIGNED_64 207
#define EDIT_UNSIGNED_8 208
#define EDIT_UNSIGNED_16 209
#define EDIT_UNSIGNED_32 210
#define EDIT_UNSIGNED_64 211
// The number fields of the date and time popup and the fixed-address page.
#define EDIT_NUMBER_FIELD 111

// Text formats.
#define TEXT_PLAIN 105

// The value base flags of the numeric records.
#define NODE_NUMERIC_BASE_SIGNED 0x00
#define NODE_NUMERIC_BASE_DECIMAL 0x10
#define NODE_NUMERIC_BASE_HEX 0x20

// The value records (each a pool block the widget takes).
#pragma pack(push, 1)
struct LengthsRecord {
  UINT32 Kind;
  UINT16 Minimum;
  UINT16 Maximum;
};
struct Numeric8Record {
  UINT32 Kind;
  UINT8 Minimum, Maximum, Step, Base;
};
struct Numeric16Record {
  UINT32 Kind;
  UINT16 Minimum, Maximum;
  UINT8 Step, Base;
};
struct Numeric32Record {
  UINT32 Kind;
  UINT32 Minimum, Maximum;
  UINT16 Step;
  UINT8 Base;
};
struct Numeric64Record {
  UINT32 Kind;
  UINT64 Minimum, Maximum;
  UINT32 Step;
  UINT8 Base;
};
#pragma pack(pop)

// One entry of an option list record.
struct OptionEntry {
  UINT32 Kind;  // EDIT_OPTION
  UINT8 Reserved;
  UINT32 ValueType;  // TEXT_PLAIN
  CHAR16 *Text;      // a pool block of its own
};
// An option list: the entry block holds the entries, then the title; each
// entry's text is a pool block of its own.
struct OptionsRecord {
  UINT32 Kind;  // EDIT_OPTIONS
  UINT8 Count;
  OptionEntry *Entries;  // NULL when Count is 0
  CHAR16 *Title;         // inside the entry block, or NULL
};

// The GUI items' data records that this layer reads (their pages fill them).
struct GuiOptionData {
  UINT16 StringId;
  UINT16 *StringIds;
  const CHAR16 *Title;
  const CHAR16 *const *Texts;
  UINT16 Count;
  UINT16 Selected;
  GUI_ITEM_HANDLER ChangeHandler;
};
// An item that names an engine control by its prompt (its slots: the string
// id, the control, the handler).
struct ControlRefData {
  UINT64 StringId;
  CONTROL_INFO *Control;
  GUI_ITEM_HANDLER Handler;
  UINT8 Expandable;
};
// A list's refresh function: -1 asks it to fill the texts and count, -2 means
// the user left the list, another value is the activated entry.
typedef VOID(EFIAPI *GUI_LIST_REFRESH)(GuiItem *Item, INT32 Event);
struct GuiListData {
  CHAR16 **Texts;
  UINT16 Count;
  UINT16 Current;
  GUI_LIST_REFRESH Refresh;
};

// The value record of a node with an edit format in *Record (a new pool
// block); NULL when the node's item has none.
VOID GetNodeValue(GuiNode *Node, VOID **Record);
// The text (or small value) of an item in *Text (a new pool buffer the caller
// owns) with its byte length; NULL and 0 when it has none.
VOID GetNodeText(GuiItem *Item, VOID **Text, UINT32 *Length);
// The path of a page's form: its ancestors' titles and its own, separated by
// "\" (a new pool text); NULL for page 0.
CHAR16 *BuildFormPathTitle(UINT32 PageIndex);

// An option list record of Count texts (copied) and a title (copied, may be
// NULL); NULL when the pool is exhausted. The list widget that takes the
// record frees the entry block with the record, and its rows the texts.
OptionsRecord *BuildOptionsRecord(const CHAR16 *const *Texts, UINT32 Count, const CHAR16 *Title);
// Frees a record that no widget took: its first Texts texts, the entry block
// (R's own when Entries is NULL) and the record.
#define OPTIONS_ALL_TEXTS 0xFFFFFFFFU
VOID FreeOptionsRecord(OptionsRecord *R, OptionEntry *Entries = NULL, UINT32 Texts = OPTIONS_ALL_TEXTS);
// Days of a month (leap years: divisible by 4 and by 400 or not by 100).
UINT8 DaysInMonth(UINT16 Year, UINT8 Month);
// The display base of a numeric question (NODE_NUMERIC_BASE_*): from the flags of a
// NUMERIC opcode, hexadecimal for any other opcode.
UINT8 NumericDisplayBase(const CONTROL_INFO *Control);
// The first string of a control's opcode: a question's or a text
// statement's prompt (0 for other opcodes).
UINT16 ControlPromptId(const CONTROL_INFO *Control);
