// Records the phase signals (a NULL interface installed and at once removed
// under a GUID) in the order they happen, each under a short label.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/Machine.h"
#include "efi/Efi.h"

class SignalRecorder {
 public:
  explicit SignalRecorder(std::vector<std::pair<EFI_GUID, std::string>> Watched) : Watched_(std::move(Watched)) {
    EFI_BOOT_SERVICES *Bs = host::Current().BootServices();
    Slots_.resize(Watched_.size());
    for (size_t I = 0; I < Watched_.size(); I++) {
      Slots_[I] = {this, Watched_[I].second, nullptr, nullptr};
      EXPECT_EQ(Bs->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, Notify, &Slots_[I], &Slots_[I].Event), EFI_SUCCESS);
      EXPECT_EQ(Bs->RegisterProtocolNotify(&Watched_[I].first, Slots_[I].Event, &Slots_[I].Registration),
                EFI_SUCCESS);
    }
  }
  ~SignalRecorder() {
    for (Slot &S : Slots_)
      if (S.Event != nullptr) host::Current().BootServices()->CloseEvent(S.Event);
  }
  SignalRecorder(const SignalRecorder &) = delete;
  SignalRecorder &operator=(const SignalRecorder &) = delete;

  std::vector<std::string> Seen;

 private:
  struct Slot {
    SignalRecorder *Owner;
    std::string Label;
    EFI_EVENT Event;
    VOID *Registration;
  };
  // The signals run at TPL_APPLICATION, so each one notifies before the next.
  static VOID EFIAPI Notify(EFI_EVENT, VOID *Context) {
    Slot *S = (Slot *)Context;
    S->Owner->Seen.push_back(S->Label);
  }
  std::vector<std::pair<EFI_GUID, std::string>> Watched_;
  std::vector<Slot> Slots_;
};
