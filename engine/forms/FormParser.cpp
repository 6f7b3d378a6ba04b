// The form parser: one formset's forms package becomes pages appended to the
// form build buffers. ParseFormset walks the formset level (varstores, class
// GUID opcodes, formset-level conditions, forms); ParseForm walks one form and
// makes a control of every statement, question, rule, inconsistent-if and
// no-submit-if.
//
// The package is another driver's: it is checked once, opcode by opcode, up
// to the END of its FORM_SET before anything is appended, and every later
// walk is bounded by that end.
#include "engine/forms/FormParser.h"

#include "IfrExtensions.h"
#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"
#include "engine/expr/ExprStack.h"
#include "engine/browser/FormBrowser.h"
#include "engine/ifr/IfrBoundedWalk.h"
#include "engine/ifr/IfrWalk.h"
#include "engine/forms/Questions.h"
#include "engine/store/StoreBytes.h"
#include "engine/store/StoreExternals.h"
#include "engine/forms/VarstoreOpcodes.h"

namespace {

// The walk state of one ParseForm call.
struct FormWalk {
  EFI_HII_HANDLE Handle;
  PAGE_INFO **Page;
  UINTN *Capacity;
  UINTN *Used;
  const UINT8 *End;
  const UINT8 *FormsetCondition;  // NULL in the nested parse of a question's scope
  const UINT8 *Condition;         // the current condition pointer
  UINTN ConditionNesting;
  UINTN BaseDepth;  // scope-stack depth when the walk began
  UINT16 Skipped;
  BOOLEAN Locked;
  BOOLEAN Nested;
};

// Control types of the opcodes that create a record.
struct ControlTypeEntry {
  UINT8 OpCode;
  UINT16 Type;
};
const ControlTypeEntry kControlTypes[] = {
    {EFI_IFR_SUBTITLE_OP, CONTROL_TYPE_SUBTITLE},
    {EFI_IFR_TEXT_OP, CONTROL_TYPE_TEXT},
    {EFI_IFR_ONE_OF_OP, CONTROL_TYPE_ONE_OF},
    {EFI_IFR_CHECKBOX_OP, CONTROL_TYPE_CHECKBOX},
    {EFI_IFR_NUMERIC_OP, CONTROL_TYPE_NUMERIC},
    {EFI_IFR_PASSWORD_OP, CONTROL_TYPE_PASSWORD},
    {EFI_IFR_LOCKED_OP, CONTROL_TYPE_NONE},
    {EFI_IFR_ACTION_OP, CONTROL_TYPE_ACTION},
    {EFI_IFR_RESET_BUTTON_OP, CONTROL_TYPE_RESET_BUTTON},
    {EFI_IFR_REF_OP, CONTROL_TYPE_LINK},
    {EFI_IFR_NO_SUBMIT_IF_OP, CONTROL_TYPE_NO_SUBMIT_IF},
    {EFI_IFR_INCONSISTENT_IF_OP, CONTROL_TYPE_INCONSISTENT_IF},
    {EFI_IFR_RULE_OP, CONTROL_TYPE_RULE},
    {EFI_IFR_DATE_OP, CONTROL_TYPE_DATE},
    {EFI_IFR_TIME_OP, CONTROL_TYPE_TIME},
    {EFI_IFR_STRING_OP, CONTROL_TYPE_STRING},
    {EFI_IFR_ORDERED_LIST_OP, CONTROL_TYPE_ORDERED_LIST},
    {EFI_IFR_MODAL_TAG_OP, CONTROL_TYPE_NONE},
};

BOOLEAN ControlTypeOf(UINT8 OpCode, UINT16 *Type) {
  for (const ControlTypeEntry &E : kControlTypes)
    if (E.OpCode == OpCode) {
      *Type = E.Type;
      return TRUE;
    }
  return FALSE;
}

BOOLEAN IsCondition(UINT8 OpCode) {
  return OpCode == EFI_IFR_SUPPRESS_IF_OP || OpCode == EFI_IFR_GRAY_OUT_IF_OP || OpCode == EFI_IFR_DISABLE_IF_OP ||
         OpCode == EFI_IFR_INCONSISTENT_IF_OP || OpCode == EFI_IFR_NO_SUBMIT_IF_OP;
}

BOOLEAN IsVarStore(UINT8 OpCode) {
  return OpCode == EFI_IFR_VARSTORE_OP || OpCode == EFI_IFR_VARSTORE_NAME_VALUE_OP || OpCode == EFI_IFR_VARSTORE_EFI_OP;
}

// Pops the scope stack back to Depth (after a walk that stopped early).
VOID PopScopesTo(UINTN Depth) {
  UINT8 Ignored;
  while (ScopeDepth() > Depth && !EFI_ERROR(PopScope(&Ignored))) {
  }
}

// A SUBTITLE whose scope holds nothing but its END.
BOOLEAN HasEmptyScope(const UINT8 *Op, const UINT8 *End) {
  const UINT8 *Next = Op + IfrLength(Op);
  return IfrOpensScope(Op) && IfrFits(Next, End) && Next[0] == EFI_IFR_END_OP;
}

// The string id of the first VARSTORE_DEVICE in the opcode's scope.
UINT16 DeviceStringOf(const UINT8 *Op, const UINT8 *End) {
  for (IfrBoundedScopeWalk W(Op, End); W.Current() != NULL; W.Next())
    if (W.Current()[0] == EFI_IFR_VARSTORE_DEVICE_OP)
      return IFR_FIELD(W.Current(), EFI_IFR_VARSTORE_DEVICE, DevicePath);
  return 0;
}

BOOLEAN ScopeReadsThroughMap(const UINT8 *Op, const UINT8 *End) {
  for (IfrBoundedScopeWalk W(Op, End); W.Current() != NULL; W.Next()) {
    UINT8 Code = W.Current()[0];
    if (Code == EFI_IFR_MAP_OP || Code == EFI_IFR_READ_OP || Code == EFI_IFR_WRITE_OP) return TRUE;
  }
  return FALSE;
}

// The ids every record-creating opcode may carry.
VOID FillIds(CONTROL_INFO *C, const UINT8 *Op) {
  if (IfrIsQuestion(Op) || Op[0] == EFI_IFR_RESET_BUTTON_OP) {
    // RESET_BUTTON has no question id: its default id takes the place.
    C->QuestionId = IFR_FIELD(Op, IFR_QUESTION_HEAD, Question.QuestionId);
    C->HelpStringId = IFR_FIELD(Op, IFR_STATEMENT_HEAD, Statement.Help);
    C->PromptStringId = IFR_FIELD(Op, IFR_STATEMENT_HEAD, Statement.Prompt);
  } else if (Op[0] == EFI_IFR_TEXT_OP) {
    C->HelpStringId = IFR_FIELD(Op, EFI_IFR_TEXT, Statement.Help);
    C->PromptStringId = IFR_FIELD(Op, EFI_IFR_TEXT, Statement.Prompt);
  } else if (Op[0] == EFI_IFR_SUBTITLE_OP) {
    C->PromptStringId = IFR_FIELD(Op, EFI_IFR_SUBTITLE, Statement.Prompt);
  } else if (Op[0] == EFI_IFR_RULE_OP) {
    C->QuestionId = IFR_FIELD(Op, EFI_IFR_RULE, RuleId);
  }
}

// The defaults area after the head: manufacturing, standard, then the
// per-default-id entries (only for widths the entries can hold).
VOID FillDefaults(UINT8 *Record, const QUESTION_SCOPE_INFO *Q, UINT8 Entries) {
  UINT16 W = Q->Width;
  if (W == 0) return;
  CopyMem(Record + sizeof(CONTROL_INFO), Q->Mfg, W);
  CopyMem(Record + sizeof(CONTROL_INFO) + W, Q->Std, W);
  if (W != 1 && W != 2 && W != 4 && W != 8) return;
  UINT8 *At = Record + sizeof(CONTROL_INFO) + 2 * W;
  for (UINT8 I = 0; I < Entries; I++, At += 2 + W) {
    WriteUint16(At, Q->Defaults[I].DefaultId);
    CopyMem(At + 2, Q->Defaults[I].Value, W);
  }
}

UINTN WalkForm(FormWalk *W, const UINT8 *Data, UINTN Length);

// The inconsistent-if and no-submit-if entries of a question's scope become
// controls right after it: its content is parsed once more, on its own.
VOID ParseQuestionChecks(const FormWalk *W, const UINT8 *Op, const UINT8 *ScopeEnd) {
  FormWalk Nested;
  ZeroMem(&Nested, sizeof Nested);
  Nested.Handle = W->Handle;
  Nested.Page = W->Page;
  Nested.Capacity = W->Capacity;
  Nested.Used = W->Used;
  Nested.End = ScopeEnd;
  Nested.BaseDepth = ScopeDepth();
  Nested.Nested = TRUE;
  const UINT8 *First = Op + IfrLength(Op);
  WalkForm(&Nested, First, (UINTN)(ScopeEnd - First));
  PopScopesTo(Nested.BaseDepth);
}

// Builds, registers and appends the record of Op; *SkipTo gets the END to
// continue at when the opcode's scope is passed over. An error ends the form.
EFI_STATUS AddControl(FormWalk *W, const UINT8 *Op, UINT16 Type, const UINT8 **SkipTo) {
  *SkipTo = NULL;
  BOOLEAN IsRule = Op[0] == EFI_IFR_RULE_OP;
  const UINT8 *RuleExpression = IsRule && IfrFits(Op + IfrLength(Op), W->End) ? Op + IfrLength(Op) : NULL;
  const UINT8 *Condition = IsRule ? RuleExpression : W->Condition;

  QUESTION_SCOPE_INFO Q;
  ZeroMem(&Q, sizeof Q);
  Q.Flags = CONTROL_FLAG_VALID;
  ParseQuestionScope(W->Handle, Op, W->End, Condition, &Q);
  if (W->Locked) Q.Flags |= CONTROL_FLAG_READ_ONLY;
  // The record counts its entries in one byte.
  UINT8 Entries = (UINT8)(Q.Defaults.Count() > 0xFF ? 0xFF : Q.Defaults.Count());
  UINTN Size = ControlInfoSize(Q.Width, Entries);
  PoolPtr<UINT8> Record((UINT8 *)AllocateZeroPool(Size));
  if (!Record) {
    FreeQuestionScopeInfo(&Q);
    return EFI_OUT_OF_RESOURCES;
  }
  CONTROL_INFO *C = (CONTROL_INFO *)Record.Get();
  C->HiiHandle = (UINT64)(UINTN)W->Handle;
  C->VariableIndex = Q.VariableIndex;
  FillIds(C, Op);
  C->DeviceStringId = DeviceStringOf(Op, W->End);
  C->DefaultEntryCount = Entries;
  C->ControlType = Op[0] == EFI_IFR_CHECKBOX_OP ? GetCheckboxControlType(Op, W->End) : Type;
  C->PageIndex = (UINT16)NextPageIndex();
  C->DestinationPage = 0xFFFF;
  if (Op[0] == EFI_IFR_REF_OP) {
    C->DestinationPage = FormIdToPageIndex(IFR_FIELD(Op, EFI_IFR_REF, FormId));
    if (IFR_HAS_FIELD(Op, EFI_IFR_REF2, QuestionId)) C->LinkQuestionId = IFR_FIELD(Op, EFI_IFR_REF2, QuestionId);
  }
  BOOLEAN ScopePassed = Type != CONTROL_TYPE_NONE && IfrOpensScope(Op) &&
                        (Op[0] != EFI_IFR_SUBTITLE_OP || HasEmptyScope(Op, W->End));
  if (((*W->Page)->Flags & PAGE_FLAG_STANDARD_FORM_MAP) != 0 && IfrOpensScope(Op) &&
      (Op[0] != EFI_IFR_SUBTITLE_OP || HasEmptyScope(Op, W->End)) && ScopeReadsThroughMap(Op, W->End))
    Q.Flags |= CONTROL_FLAG_READ_EXPRESSION;
  C->Flags = Q.Flags;
  C->SkippedOpcodes = W->Skipped;
  BOOLEAN Check = Op[0] == EFI_IFR_INCONSISTENT_IF_OP || Op[0] == EFI_IFR_NO_SUBMIT_IF_OP;
  C->Opcode = Check ? 0 : (UINT64)(UINTN)Op;
  C->Condition = (UINT64)(UINTN)Condition;
  C->ValueWidth = C->DefaultWidth = Q.Width;
  FillDefaults(Record, &Q, Entries);
  BOOLEAN NeedsChecks = Q.NeedsNestedParse;
  EFI_GUID Group = Q.RefreshGroup;
  FreeQuestionScopeInfo(&Q);

  EFI_STATUS Status = EFI_SUCCESS;
  if ((C->Flags & CONTROL_FLAG_REFRESH_GROUP) != 0) {
    Status = RegisterRefreshEventGroup(C, &Group);
    if (EFI_ERROR(Status)) return Status;
  }
  UINT32 Offset = 0;
  Status = AppendControlRecord(C, Size, &Offset);
  if (!EFI_ERROR(Status)) Status = AppendToPageRecord(W->Page, W->Capacity, W->Used, &Offset, sizeof Offset);
  if (EFI_ERROR(Status)) return Status;

  if (!ScopePassed) return EFI_SUCCESS;
  // Pass over the scope: options are passed without following their scope bit.
  UINTN Passed = 0;
  const UINT8 *ScopeEnd = IfrFindScopeEnd(Op, W->End, TRUE, &Passed);
  if (ScopeEnd == NULL) {
    DebugLog(DEBUG_WARN, "Opcode 0x%x: scope not closed before the package ends\n", Op[0]);
    return EFI_VOLUME_CORRUPTED;
  }
  W->Skipped = (UINT16)(W->Skipped + Passed);
  if (NeedsChecks && !W->Nested) ParseQuestionChecks(W, Op, ScopeEnd);
  *SkipTo = ScopeEnd;
  return EFI_SUCCESS;
}

// An END: pops the scope it closes. TRUE when it closes the form.
BOOLEAN CloseScope(FormWalk *W, BOOLEAN *Stop) {
  UINT8 Closed = 0;
  if (ScopeDepth() <= W->BaseDepth || EFI_ERROR(PopScope(&Closed))) {
    DebugLog(DEBUG_WARN, "Form: END without an open scope\n");
    *Stop = TRUE;
    return FALSE;
  }
  if (IsCondition(Closed) && W->ConditionNesting > 0 && --W->ConditionNesting == 0)
    W->Condition = W->FormsetCondition;
  return Closed == EFI_IFR_FORM_OP || Closed == EFI_IFR_FORM_MAP_OP;
}

// One opcode that is not an END. FALSE ends the form.
BOOLEAN VisitOpcode(FormWalk *W, const UINT8 *Op, const UINT8 **At) {
  if (IfrOpensScope(Op)) {
    if (ScopeDepth() - W->BaseDepth >= FORM_PARSER_MAX_DEPTH || EFI_ERROR(PushScope(Op[0]))) {
      DebugLog(DEBUG_WARN, "Form: scopes nested too deep\n");
      return FALSE;
    }
  }
  if (IsCondition(Op[0]) && W->ConditionNesting++ == 0)
    W->Condition = W->FormsetCondition != NULL ? W->FormsetCondition : Op;
  if (IsVarStore(Op[0])) return ProcessVarStoreOpcode(Op, W->Handle) != EFI_OUT_OF_RESOURCES;
  UINT16 Type = 0;
  if (!ControlTypeOf(Op[0], &Type)) return TRUE;
  if (Op[0] == EFI_IFR_MODAL_TAG_OP) (*W->Page)->Flags |= PAGE_FLAG_NO_FOCUS;
  const UINT8 *SkipTo = NULL;
  EFI_STATUS Status = AddControl(W, Op, Type, &SkipTo);
  if (EFI_ERROR(Status)) {
    DebugLog(DEBUG_ERROR, "Form: control of opcode 0x%x: %r\n", Op[0], Status);
    return FALSE;
  }
  // A rule's expression stands as the condition of what follows it until a
  // condition scope closes; a formset-level condition still wins.
  if (Op[0] == EFI_IFR_RULE_OP && W->FormsetCondition == NULL) W->Condition = Op + IfrLength(Op);
  if (Op[0] == EFI_IFR_LOCKED_OP) W->Locked = TRUE;
  if (SkipTo != NULL) *At = SkipTo;
  return TRUE;
}

UINTN WalkForm(FormWalk *W, const UINT8 *Data, UINTN Length) {
  W->Condition = W->FormsetCondition;
  for (const UINT8 *At = Data; At < W->End;) {
    if (!IfrFits(At, W->End)) {
      DebugLog(DEBUG_WARN, "Form: malformed opcode at offset %d\n", (UINTN)(At - Data));
      return Length;
    }
    const UINT8 *Op = At;
    At += IfrLength(Op);
    if (Op[0] == EFI_IFR_END_OP) {
      BOOLEAN Stop = FALSE;
      if (CloseScope(W, &Stop)) return (UINTN)(At - Data);
      if (Stop) return Length;
      continue;
    }
    if (!VisitOpcode(W, Op, &At)) return Length;
  }
  return Length;
}

}  // namespace

UINTN EFIAPI ParseForm(EFI_HII_HANDLE Handle, const UINT8 *Data, UINTN Length, PAGE_INFO **Page, UINTN *Capacity,
                       UINTN *Used) {
  if (Data == NULL || Page == NULL || *Page == NULL || Capacity == NULL || Used == NULL) return Length;
  FormWalk W;
  ZeroMem(&W, sizeof W);
  W.Handle = Handle;
  W.Page = Page;
  W.Capacity = Capacity;
  W.Used = Used;
  W.End = Data + Length;
  if (gFormParser.PackageEnd != NULL && gFormParser.PackageEnd >= Data && gFormParser.PackageEnd < W.End)
    W.End = gFormParser.PackageEnd;
  W.FormsetCondition = gFormParser.FormsetCondition;
  W.BaseDepth = ScopeDepth();
  UINTN Consumed = WalkForm(&W, Data, Length);
  PopScopesTo(W.BaseDepth);
  return Consumed;
}

namespace {

// The walk state of one ParseFormset call.
struct FormsetWalk {
  EFI_HII_HANDLE Handle;
  const UINT8 *End;
  UINT16 Class;
  UINT16 SubClass;
  UINTN BaseDepth;
  UINTN FormsetDepth;    // scope depth inside the FORM_SET (0 before it opens)
  UINTN ConditionDepth;  // scope depth of the formset-level condition
  BOOLEAN DriverHealth;
  BOOLEAN UserCredential;
  BOOLEAN Started;       // past the class check: pages may exist
  BOOLEAN Done;
  EFI_STATUS Status;
};

// The package's opcodes up to the END of its FORM_SET must each lie whole
// inside the package, nest no deeper than the parser allows and start with
// FORM_SET; *End becomes the end of the formset. A formset that the package
// does not close is parsed up to the package end.
EFI_STATUS CheckFormsetOpcodes(const UINT8 *First, const UINT8 **End) {
  if (!IfrFits(First, *End) || First[0] != EFI_IFR_FORM_SET_OP || !IfrOpensScope(First)) {
    DebugLog(DEBUG_WARN, "Forms package does not start with a FORM_SET scope\n");
    return EFI_VOLUME_CORRUPTED;
  }
  UINTN Depth = 0;
  for (const UINT8 *At = First; At < *End; At += IfrLength(At)) {
    if (!IfrFits(At, *End)) {
      DebugLog(DEBUG_WARN, "Forms package: malformed opcode at offset %d, formset skipped\n", (UINTN)(At - First) + 4);
      return EFI_VOLUME_CORRUPTED;
    }
    if (At[0] == EFI_IFR_END_OP) {
      if (--Depth == 0) {
        *End = At + IfrLength(At);
        return EFI_SUCCESS;
      }
    } else if (IfrOpensScope(At) && ++Depth > FORM_PARSER_MAX_DEPTH) {
      DebugLog(DEBUG_WARN, "Forms package: scopes nested deeper than %d, formset skipped\n", FORM_PARSER_MAX_DEPTH);
      return EFI_VOLUME_CORRUPTED;
    }
  }
  DebugLog(DEBUG_WARN, "Forms package: the FORM_SET scope is not closed\n");
  return EFI_SUCCESS;
}

BOOLEAN InBlobPageGuids(const EFI_GUID *Guid) {
  for (UINTN I = 0; gFormTables.BlobPageGuids != NULL && I < gFormTables.BlobPageGuidCount; I++)
    if (SameGuid(&gFormTables.BlobPageGuids[I], Guid)) return TRUE;
  return FALSE;
}

BOOLEAN BrowsingHandleSet() { return gFormBrowser.Accepted != NULL && gFormBrowser.AcceptedCount > 0; }

// The formset's class GUIDs: the first is read whatever the count says;
// TRUE when it is accepted.
BOOLEAN ReadClassGuids(FormsetWalk *W, const UINT8 *Op) {
  static const EFI_GUID kSetup = EFI_HII_PLATFORM_SETUP_FORMSET_GUID;
  static const EFI_GUID kHealth = EFI_HII_DRIVER_HEALTH_FORMSET_GUID;
  static const EFI_GUID kCredential = EFI_HII_USER_CREDENTIAL_FORMSET_GUID;
  UINTN Count = IFR_FIELD(Op, EFI_IFR_FORM_SET, Flags) & EFI_IFR_FORM_SET_CLASS_GUID_COUNT_MASK;
  // The class GUIDs follow the structure.
  const UINTN Classes = sizeof(EFI_IFR_FORM_SET);
  UINTN Fit = IfrLength(Op) > Classes ? (IfrLength(Op) - Classes) / sizeof(EFI_GUID) : 0;
  if (Count > Fit) DebugLog(DEBUG_WARN, "FORM_SET names %d class GUIDs but holds %d\n", Count, Fit);
  if (Fit == 0) return FALSE;
  for (UINTN I = 0; I < (Count > Fit ? Fit : (Count == 0 ? 1 : Count)); I++) {
    const EFI_GUID *Class = (const EFI_GUID *)(Op + Classes + I * sizeof(EFI_GUID));
    if (SameGuid(Class, &kHealth)) W->DriverHealth = TRUE;
    if (SameGuid(Class, &kCredential)) W->UserCredential = TRUE;
  }
  const EFI_GUID *First = (const EFI_GUID *)(Op + Classes);
  return SameGuid(First, &kSetup) || SameGuid(First, &kHealth);
}

// The main page's link to a handle's formset, NULL when there is none.
CONTROL_INFO *FindMainPageLink(EFI_HII_HANDLE Handle) {
  const FormBuildBuffer &M = gFormTables.MainPage;
  const FormBuildBuffer &Pool = gFormTables.Controls;
  if (M.Data() == NULL || M.Count() < sizeof(PAGE_INFO) || Pool.Data() == NULL) return NULL;
  const PAGE_INFO *Main = (const PAGE_INFO *)M.Data();
  UINTN Room = (M.Count() - sizeof(PAGE_INFO)) / sizeof(UINT32);
  for (UINT32 I = 0; I < Main->ControlCount && I < Room; I++) {
    UINT32 Offset = PageControlOffset(Main, I);
    if ((UINTN)Offset + sizeof(CONTROL_INFO) > Pool.Count()) continue;
    CONTROL_INFO *C = (CONTROL_INFO *)(Pool.Data() + Offset);
    if (C->ControlType == CONTROL_TYPE_LINK && C->HiiHandle == (UINT64)(UINTN)Handle) return C;
  }
  return NULL;
}

// A link to the formset's first page on the main page (a main page without
// links is started when the loader has not made one). A formset the main
// page links to already (the blob's link of a formset parsed again, or the
// link of a formset removed and added back) keeps that one link, pointed at
// its first page now.
EFI_STATUS AddMainPageLink(EFI_HII_HANDLE Handle, UINT16 Destination) {
  FormBuildBuffer *M = &gFormTables.MainPage;
  if (CONTROL_INFO *Existing = FindMainPageLink(Handle)) {
    Existing->DestinationPage = Destination;
    return EFI_SUCCESS;
  }
  if (M->Data() == NULL) {
    UINT8 Head[PAGE_INFO_HEAD_SIZE] = {};
    EFI_STATUS Status = AppendToPageBuffer(M, Head, sizeof Head);
    if (EFI_ERROR(Status)) return Status;
  }
  CONTROL_INFO Link;
  ZeroMem(&Link, sizeof Link);
  Link.HiiHandle = (UINT64)(UINTN)Handle;
  Link.ControlType = CONTROL_TYPE_LINK;
  Link.DestinationPage = Destination;
  Link.Flags = CONTROL_FLAG_VALID;
  return AppendMainPageLink(&Link);
}

VOID OnFormSet(FormsetWalk *W, const UINT8 *Op) {
  if (W->FormsetDepth != 0) {
    DebugLog(DEBUG_WARN, "FORM_SET inside a formset, passed over\n");
    if (IfrOpensScope(Op)) PushScope(Op[0]);
    return;
  }
  W->Done = TRUE;
  W->Status = EFI_ABORTED;
  if (!ReadClassGuids(W, Op)) {
    DebugLog(DEBUG_INFO, "Formset of another class skipped\n");
    return;
  }
  const EFI_GUID *Guid = IFR_FIELD_PTR(Op, EFI_IFR_FORM_SET, Guid);  // inside: class GUIDs follow it
  // A driver-health formset the blob does not know is the health screens'
  // (decided here, before the formset leaves a link or a variable behind).
  if (W->DriverHealth && !InBlobPageGuids(Guid) && !BrowsingHandleSet()) {
    DebugLog(DEBUG_INFO, "Driver-health formset %g left to the health screens\n", Guid);
    return;
  }
  W->Done = FALSE;
  W->Status = EFI_SUCCESS;
  W->Started = TRUE;
  if (EFI_ERROR(PushScope(Op[0]))) {
    W->Status = EFI_OUT_OF_RESOURCES;
    W->Done = TRUE;
    return;
  }
  W->FormsetDepth = ScopeDepth();
  gFormParser.FormsetGuid = Guid;
  gFormParser.FormsetTitle = IFR_FIELD(Op, EFI_IFR_FORM_SET, FormSetTitle);

  UINT32 SetupIndex = 0;
  if (!FindFormsetSetupVariable(Guid, &SetupIndex)) {
    VARIABLE_INFO Setup;
    ZeroMem(&Setup, sizeof Setup);
    Setup.VendorGuid = *Guid;
    CopyMem(Setup.Name, u"Setup", sizeof u"Setup");
    Setup.Attributes = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
    W->Status = AppendVariableRecord(&Setup, &SetupIndex);
  }
  if (!EFI_ERROR(W->Status)) W->Status = AddVarStoreMapNode(0, SetupIndex, NULL);
  UINT16 First = (UINT16)NextPageIndex();
  if (!EFI_ERROR(W->Status)) W->Status = BuildFormHierarchy(Op, W->End, First);
  if (!EFI_ERROR(W->Status)) W->Status = AddMainPageLink(W->Handle, First);
  if (EFI_ERROR(W->Status)) W->Done = TRUE;
}

// The page head of a FORM or FORM_MAP.
EFI_STATUS MakePageHead(FormsetWalk *W, const UINT8 *Op, PAGE_INFO *Head) {
  static const EFI_GUID kStandardForm = EFI_HII_STANDARD_FORM_GUID;
  Head->FormId = IFR_FIELD(Op, EFI_IFR_FORM, FormId);  // FORM_MAP's too
  if (Op[0] == EFI_IFR_FORM_MAP_OP) {
    // The methods follow the structure.
    const UINTN Method = sizeof(EFI_IFR_FORM_MAP_METHOD);
    if (IfrLength(Op) < sizeof(EFI_IFR_FORM_MAP) + Method) {
      DebugLog(DEBUG_WARN, "FORM_MAP of %d bytes holds no method\n", IfrLength(Op));
      return EFI_INVALID_PARAMETER;
    }
    Head->TitleStringId = IfrRead<EFI_STRING_ID>(Op, sizeof(EFI_IFR_FORM_MAP));
    for (UINTN At = sizeof(EFI_IFR_FORM_MAP); At + Method <= IfrLength(Op); At += Method)
      if (SameGuid((const EFI_GUID *)(Op + At + IFR_OFFSET(EFI_IFR_FORM_MAP_METHOD, MethodIdentifier)),
                   &kStandardForm)) {
        Head->TitleStringId = IfrRead<EFI_STRING_ID>(Op, At + IFR_OFFSET(EFI_IFR_FORM_MAP_METHOD, MethodTitle));
        Head->Flags |= PAGE_FLAG_STANDARD_FORM_MAP;
        break;
      }
  } else {
    Head->TitleStringId = IFR_FIELD(Op, EFI_IFR_FORM, FormTitle);
  }
  Head->PageIndex = (UINT16)NextPageIndex();
  Head->FormsetIndex = FindOrAddFormsetGuid(gFormParser.FormsetGuid, W->Class, W->SubClass);
  if (Head->FormsetIndex == 0xFFFF) return EFI_OUT_OF_RESOURCES;
  Head->HiiHandle = (UINT64)(UINTN)W->Handle;
  Head->ParentPageIndex = HierarchyParentOfPage(Head->PageIndex);
  // The top page of a formset the blob does not know.
  if (InBlobPageGuids(gFormParser.FormsetGuid) || Head->ParentPageIndex != 0) return EFI_SUCCESS;
  Head->TitleStringId = gFormParser.FormsetTitle;
  BOOLEAN Special = W->DriverHealth || W->UserCredential;
  Head->Flags |= PAGE_FLAG_DYNAMIC_TOP;
  if (!BrowsingHandleSet()) {
    if (!Special) {
      Head->Flags |= PAGE_FLAG_UNKNOWN_FORMSET;
      Head->ParentPageIndex = gStoreExternals.DynamicParentPage();
    }
    return EFI_SUCCESS;
  }
  // The form browser shows the requested formset, or every ordinary one.
  const EFI_GUID *Requested = gFormBrowser.FormSetGuid;
  if (Requested != NULL ? SameGuid(Requested, gFormParser.FormsetGuid) : !Special)
    Head->Flags &= ~(UINT32)PAGE_FLAG_DYNAMIC_TOP;
  return EFI_SUCCESS;
}

// A FORM or FORM_MAP: its page is parsed and appended. Returns the bytes the
// form took.
UINTN OnForm(FormsetWalk *W, const UINT8 *Op) {
  UINT8 HeadBytes[PAGE_INFO_HEAD_SIZE] = {};
  PAGE_INFO *Head = (PAGE_INFO *)HeadBytes;
  W->Status = MakePageHead(W, Op, Head);
  PAGE_INFO *Page = NULL;
  UINTN Capacity = 0, Used = 0;
  if (!EFI_ERROR(W->Status)) W->Status = AppendToPageRecord(&Page, &Capacity, &Used, HeadBytes, sizeof HeadBytes);
  if (EFI_ERROR(W->Status)) {
    W->Done = TRUE;
    FreePool(Page);
    return IfrLength(Op);
  }
  UINTN Consumed = ParseForm(W->Handle, Op, (UINTN)(W->End - Op), &Page, &Capacity, &Used);
  W->Status = AppendPageRecord(Page, Used);
  if (Page->ControlCount > 0xFFFD) ShowUnrecoverableError(u"Reached ZOP Maximum supported Controls");
  FreePool(Page);
  if (EFI_ERROR(W->Status)) W->Done = TRUE;
  return Consumed;
}

VOID OnEnd(FormsetWalk *W) {
  UINTN Depth = ScopeDepth();
  UINT8 Closed = 0;
  if (Depth <= W->BaseDepth || EFI_ERROR(PopScope(&Closed))) {
    W->Done = TRUE;
    return;
  }
  if (Depth == W->ConditionDepth) {
    gFormParser.FormsetCondition = NULL;
    W->ConditionDepth = 0;
  }
  if (Depth == W->FormsetDepth) {
    FreeFormHierarchy();
    W->Done = TRUE;
  }
}

// Every other opcode of the formset level; FALSE ends the walk.
VOID OnFormsetOpcode(FormsetWalk *W, const UINT8 *Op) {
  if (IfrOpensScope(Op) && EFI_ERROR(PushScope(Op[0]))) {
    W->Status = EFI_OUT_OF_RESOURCES;
    W->Done = TRUE;
    return;
  }
  switch (Op[0]) {
    case EFI_IFR_GUID_OP:
      if (IFR_FIELD(Op, X900_IFR_GUID_CLASS, ExtendOpCode) == X900_IFR_EXT_CLASS)
        W->Class = IFR_FIELD(Op, X900_IFR_GUID_CLASS, Class);
      if (IFR_FIELD(Op, X900_IFR_GUID_SUBCLASS, ExtendOpCode) == X900_IFR_EXT_SUBCLASS)
        W->SubClass = IFR_FIELD(Op, X900_IFR_GUID_SUBCLASS, SubClass);
      break;
    case EFI_IFR_VARSTORE_OP:
    case EFI_IFR_VARSTORE_NAME_VALUE_OP:
    case EFI_IFR_VARSTORE_EFI_OP:
      if (ProcessVarStoreOpcode(Op, W->Handle) == EFI_OUT_OF_RESOURCES) {
        W->Status = EFI_OUT_OF_RESOURCES;
        W->Done = TRUE;
      }
      break;
    case EFI_IFR_SUPPRESS_IF_OP:
    case EFI_IFR_GRAY_OUT_IF_OP:
    case EFI_IFR_DISABLE_IF_OP:
      if (gFormParser.FormsetCondition == NULL && IfrOpensScope(Op)) {
        gFormParser.FormsetCondition = Op;
        W->ConditionDepth = ScopeDepth();
      }
      break;
    default:
      break;
  }
}

}  // namespace

EFI_STATUS EFIAPI ParseFormset(FORMSET_LIST_RECORD *Record) {
  if (Record == NULL || Record->FormPackage == NULL) return EFI_INVALID_PARAMETER;
  const UINT8 *Package = Record->FormPackage;
  // 1. A forms package; its opcodes checked before anything is appended.
  if (Package[3] != EFI_HII_PACKAGE_FORMS) return EFI_UNSUPPORTED;
  UINTN Length = (UINTN)Package[0] | (UINTN)Package[1] << 8 | (UINTN)Package[2] << 16;
  if (Length < 4) return EFI_VOLUME_CORRUPTED;
  FormsetWalk W;
  ZeroMem(&W, sizeof W);
  W.Handle = Record->HiiHandle;
  W.End = Package + Length;
  EFI_STATUS Status = CheckFormsetOpcodes(Package + 4, &W.End);
  if (EFI_ERROR(Status)) return Status;

  FreeVarStoreMap();
  FreeFormHierarchy();
  gFormParser.FormsetCondition = NULL;
  gFormParser.PackageEnd = W.End;
  W.BaseDepth = ScopeDepth();
  for (const UINT8 *At = Package + 4; At < W.End && !W.Done;) {
    const UINT8 *Op = At;
    At += IfrLength(Op);
    switch (Op[0]) {
      case EFI_IFR_FORM_SET_OP:
        OnFormSet(&W, Op);
        break;
      case EFI_IFR_FORM_OP:
      case EFI_IFR_FORM_MAP_OP:
        At = Op + OnForm(&W, Op);
        break;
      case EFI_IFR_END_OP:
        OnEnd(&W);
        break;
      default:
        OnFormsetOpcode(&W, Op);
        break;
    }
  }
  // 9. The formset's map and hierarchy go; the record is handled.
  FreeVarStoreMap();
  FreeFormHierarchy();
  PopScopesTo(W.BaseDepth);
  gFormParser.FormsetCondition = NULL;
  gFormParser.FormsetGuid = NULL;
  gFormParser.PackageEnd = NULL;
  if (W.Started) Record->Handled = 1;
  return W.Status;
}
