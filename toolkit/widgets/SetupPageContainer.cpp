// The setup page container (SetupPageContainer.h).
#include "toolkit/widgets/SetupPageContainer.h"

#include "toolkit/widgets/HorizontalListContainer.h"

TOOLKIT_CLASS_RECORD(CVexoSetupPageContainer, &CPageContainerClass);

namespace {
// Deeper chains than this are not followed (a chain can only loop when the
// links are stale).
const UINT32 kMaxFocusDepth = 64;
}  // namespace

CVexoSetupPageContainer *CVexoSetupPageContainer::Create(CElement *Parent) {
  CVexoSetupPageContainer *View = new CVexoSetupPageContainer();
  return Finish(View, View != NULL ? View->Construct(Parent) : EFI_OUT_OF_RESOURCES);
}

EFI_STATUS CVexoSetupPageContainer::Construct(CElement *Parent) {
  EFI_STATUS Status = CPageContainer::Construct(Parent);
  SetClassRecord(&CVexoSetupPageContainerClass);
  return Status;
}

VOID CVexoSetupPageContainer::ReportSubPageFocus() {
  CElement *Current = Element->GetRememberedFocus();
  if (Current == NULL || Current->GetOwner() == NULL || !Current->GetOwner()->IsKindOf(&CPageContainerClass)) return;
  CElement *Deepest = Current;
  for (UINT32 Depth = 0; Depth < kMaxFocusDepth; Depth++) {
    CElement *Next = Deepest->GetRememberedFocus();
    if (Next == NULL || Next == Deepest) break;
    Deepest = Next;
  }
  if (Callback == NULL) return;
  CView *Owner = Deepest->GetOwner();
  BOOLEAN IsWidget = Owner != NULL && ClassDerivesFrom(Owner->GetClassRecord(), &CWidgetClass);
  UINT64 Id = IsWidget ? ((CWidget *)Owner)->GetCommandId() : 0;
  WIDGET_EVENT Event;
  ToolkitZeroMem(&Event, sizeof Event);
  Event.Kind = WidgetEventSubPageFocus;
  Callback(CommandId, &Event, &Id);
}

VOID CVexoSetupPageContainer::OnEvent(UINT32 Code) {
  if (IgnoresEvents()) return;
  CView *Tabs = NULL;
  for (CElement *C = Element->GetFirstChild(); C != NULL && Tabs == NULL; C = C->GetNextSibling())
    if (C->GetOwner() != NULL && C->GetOwner()->IsKindOf(&CHorizontalListContainerClass)) Tabs = C->GetOwner();
  switch (Code) {
    case EventNavigateLeft:
    case EventNavigateRight:
      if (Tabs != NULL) Tabs->HandleAction(Code == EventNavigateLeft ? ActionLeft : ActionRight);
      return;
    case EventNextField: PassUp(Code); return;
    case EventFocusGained:
      PassFocusUp(TRUE);
      ReportSubPageFocus();
      return;
    default: return;
  }
}
