#include "toolkit/Animation.h"

#include "toolkit/Clock.h"
#include "toolkit/GuiManager.h"

namespace {
CAnimationManager *gAnimationManager;

VOID ReleaseAnimationManager() {
  CAnimationManager *Manager = gAnimationManager;
  gAnimationManager = NULL;
  delete Manager;
}

VOID RequestAnimationPass() {
  CGuiManager *Gui = GetGuiManager();
  if (Gui != NULL) Gui->RequestAnimate();
}
}  // namespace

double EaseLinear(const CAnimationRecord *Record) { return Record->Progress; }
double EaseOutQuad(const CAnimationRecord *Record) {
  double T = Record->Progress;
  return T * (2.0 - T);
}
double EaseInCubic(const CAnimationRecord *Record) {
  double T = Record->Progress;
  return T * T * T;
}

CAnimationRecord::CAnimationRecord()
    : Start(0), Now(0), PausedAt(0), Duration(0), Repeat(FALSE), Delay(0), Reversed(0), AutoReverse(FALSE),
      Running(FALSE), Progress(0.0), Listener(this), TableIndex(-1), Easing(EaseLinear), Target(NULL), Id(0) {
  for (UINT32 I = 0; I < ANIMATION_CUES; I++) Cues[I] = ANIMATION_NO_CUE;
}

CAnimationRecord::~CAnimationRecord() {
  CAnimationManager *Manager = PeekAnimationManager();
  if (Manager != NULL) Manager->Unregister(this);
}

VOID CAnimationRecord::OnAnimationStart(CAnimationRecord *) {
  if (Target != NULL) Target->OnAnimationStart(Id);
}

VOID CAnimationRecord::OnAnimationEnd(CAnimationRecord *) {
  if (Target != NULL) Target->OnAnimationEnd(Id);
}

VOID CAnimationRecord::OnAnimationProgress(CAnimationRecord *, double) {
  double Eased = Easing != NULL ? Easing(this) : Progress;
  if (Target != NULL) Target->OnAnimationProgress(Id, Eased);
}

CAnimationManager *PeekAnimationManager() { return gAnimationManager; }

CAnimationManager *GetAnimationManager() {
  if (gAnimationManager != NULL || !ToolkitCanCreate()) return gAnimationManager;
  CAnimationManager *Manager = new CAnimationManager();
  if (Manager == NULL) return NULL;
  if (!ToolkitRegisterShutdown(ReleaseAnimationManager)) {
    delete Manager;
    return NULL;
  }
  CGuiManager *Gui = GetGuiManager();
  Manager->CallbackIndex = Gui != NULL ? Gui->AddCallback(Manager, GuiPassAnimate, 0) : GUI_NO_SLOT;
  gAnimationManager = Manager;
  return Manager;
}

CAnimationManager::~CAnimationManager() {
  for (UINT32 I = 0; I < ANIMATION_SLOTS; I++)
    if (Slots[I] != NULL) Slots[I]->TableIndex = -1;
  CGuiManager *Gui = GetGuiManager();
  if (Gui != NULL && CallbackIndex != GUI_NO_SLOT) Gui->RemoveCallback(CallbackIndex);
}

VOID CAnimationManager::OnPassEvent(UINT32 Kind, UINT32) {
  if (Kind == GuiPassAnimate) StepAnimations();
}

INT32 CAnimationManager::Register(CAnimationRecord *Record) {
  INT32 Own = Record->TableIndex;
  if (Own >= 0 && Own < ANIMATION_SLOTS && Slots[Own] == Record) return Own;
  for (INT32 I = 0; I < ANIMATION_SLOTS; I++) {
    if (Slots[I] != NULL) continue;
    Slots[I] = Record;
    Record->TableIndex = I;
    return I;
  }
  Record->TableIndex = -1;
  return -1;
}

VOID CAnimationManager::Unregister(CAnimationRecord *Record) {
  INT32 Own = Record->TableIndex;
  if (Own >= 0 && Own < ANIMATION_SLOTS && Slots[Own] == Record) Slots[Own] = NULL;
  Record->TableIndex = -1;
}

// A listener may stop, restart or destroy records while it is told about
// them, so every step reads the slot again after each call out.
VOID CAnimationManager::StepAnimations() {
  UINT64 Now = ToolkitNowMs();
  BOOLEAN AnyRunning = FALSE;
  for (UINT32 I = 0; I < ANIMATION_SLOTS; I++) {
    CAnimationRecord *R = Slots[I];
    if (R == NULL) continue;
    // 1-3: the time, a pause noted or taken out of the run.
    R->Now = Now;
    if (!R->Running) {
      if (R->PausedAt == 0) R->PausedAt = Now;
      continue;
    }
    if (R->PausedAt != 0) {
      R->Start += Now - R->PausedAt;
      R->PausedAt = 0;
    }
    // 4-5: the elapsed time of the run and the cues it has reached.
    UINT32 Elapsed = (UINT32)(Now - R->Start);
    for (UINT32 Cue = 0; Cue < ANIMATION_CUES && Slots[I] == R; Cue++) {
      if (R->Cues[Cue] == ANIMATION_NO_CUE || R->Cues[Cue] > Elapsed) continue;
      R->Cues[Cue] = ANIMATION_NO_CUE;
      if (R->Listener != NULL) R->Listener->OnAnimationCue(R, Cue);
    }
    if (Slots[I] != R) continue;
    UINT64 End = (UINT64)R->Delay + R->Duration;
    if ((UINT64)Elapsed < End) {
      // 6: within the run; nothing is reported until the delay has passed.
      if (Elapsed >= R->Delay && R->Duration != 0) {
        double P = (double)(Elapsed - R->Delay) / (double)R->Duration;
        R->Progress = R->Reversed ? 1.0 - P : P;
        if (R->Listener != NULL) R->Listener->OnAnimationProgress(R, R->Progress);
      }
    } else {
      // 7: the run ended at its last value.
      R->Progress = R->Reversed ? 0.0 : 1.0;
      if (R->Listener != NULL) {
        R->Listener->OnAnimationProgress(R, R->Progress);
        if (Slots[I] == R) R->Listener->OnAnimationEnd(R);
      }
      if (Slots[I] != R) continue;
      if (R->AutoReverse) {
        R->Reversed = R->Reversed ? 0 : 1;
        R->Start = ToolkitNowMs();
        if (R->Listener != NULL) R->Listener->OnAnimationRepeat(R);
        if (Slots[I] != R) continue;
      } else if (R->Repeat) {
        R->Start = ToolkitNowMs();
      } else {
        R->Running = FALSE;
      }
    }
    // 8.
    if (R->Running) AnyRunning = TRUE;
  }
  Active = AnyRunning;
  if (AnyRunning) RequestAnimationPass();
}

VOID StartAnimation(CAnimationRecord *Record) {
  if (Record == NULL) return;
  Record->PausedAt = 0;
  Record->Start = ToolkitNowMs();
  Record->Running = TRUE;
  if (Record->Listener != NULL) Record->Listener->OnAnimationStart(Record);
  CAnimationManager *Manager = GetAnimationManager();
  if (Manager == NULL) {
    Record->TableIndex = -1;
    return;
  }
  Manager->Register(Record);
  if (!Manager->Active) {
    RequestAnimationPass();
    Manager->Active = TRUE;
  }
}
