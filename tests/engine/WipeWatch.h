// Watches the frees of the pool for a text left in a freed block: what a
// routine that promises to wipe a password before freeing it must not leave.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>

#include "core/Pool.h"
#include "efi/Efi.h"

class WipeWatch {
 public:
  explicit WipeWatch(EFI_BOOT_SERVICES *Bs, std::u16string Text) : Bs_(Bs) {
    Current() = this;
    Text_ = std::move(Text);
    Original_ = Bs->FreePool;
    Bs->FreePool = [](VOID *Buffer) EFIAPI -> EFI_STATUS {
      WipeWatch *W = Current();
      uint64_t Size = 0;
      if (Buffer != nullptr && host::IsLivePoolBlock(Buffer, &Size)) {
        const size_t Bytes = W->Text_.size() * 2;
        for (uint64_t At = 0; At + Bytes <= Size; At++)
          if (memcmp((const uint8_t *)Buffer + At, W->Text_.data(), Bytes) == 0) W->Leaks++;
        W->Frees++;
      }
      return W->Original_(Buffer);
    };
  }
  ~WipeWatch() {
    Bs_->FreePool = Original_;
    Current() = nullptr;
  }
  WipeWatch(const WipeWatch &) = delete;
  WipeWatch &operator=(const WipeWatch &) = delete;
  int Leaks = 0;  // freed blocks that still held the text
  int Frees = 0;  // blocks freed while watched

 private:
  static WipeWatch *&Current() {
    static WipeWatch *W = nullptr;
    return W;
  }
  EFI_BOOT_SERVICES *Bs_;
  std::u16string Text_;
  EFI_FREE_POOL Original_;
};
