// The platform's CMOS-failure protocol and the protocol that judges whether a
// failure it records is to be shown. Both belong to the platform; the setup
// driver uses only the members declared here and leaves every other byte of
// the interface alone.
#pragma once
#include "efi/Base.h"

#define CMOS_FAILURE_PROTOCOL_GUID                                                 \
  {                                                                                \
    0x3EBBF3E6, 0x455B, 0x4526, { 0x86, 0x45, 0xAE, 0x5D, 0xF3, 0x27, 0xFB, 0xCD } \
  }
#define CMOS_FAILURE_JUDGE_PROTOCOL_GUID                                           \
  {                                                                                \
    0xE9B69347, 0x0A01, 0x43BE, { 0x99, 0xC1, 0x85, 0xC0, 0xE1, 0x46, 0xD4, 0xE0 } \
  }

// The prompt's answer that asks for setup, beside a result byte of 1.
#define CMOS_FAILURE_PROMPT_ENTER_SETUP 0x88000001ULL

// Asks the user about the failure; *Result 1 asks for setup.
typedef EFI_STATUS(EFIAPI *CMOS_FAILURE_PROMPT)(UINT8 *Result);
// Gets the platform ready for the check (the result is not used).
typedef EFI_STATUS(EFIAPI *CMOS_FAILURE_PREPARE)(VOID);

struct CMOS_FAILURE_PROTOCOL {
  UINT8 Platform0;
  UINT8 Failure;        // 1: the CMOS contents were lost
  UINT8 SecondFailure;  // 1: a second kind of failure to report
  UINT8 Platform3[5];
  CMOS_FAILURE_PROMPT Prompt;
  VOID *Platform16[2];
  CMOS_FAILURE_PREPARE Prepare;
};
static_assert(__builtin_offsetof(CMOS_FAILURE_PROTOCOL, Failure) == 1, "CMOS failure layout");
static_assert(__builtin_offsetof(CMOS_FAILURE_PROTOCOL, SecondFailure) == 2, "CMOS failure layout");
static_assert(__builtin_offsetof(CMOS_FAILURE_PROTOCOL, Prompt) == 8, "CMOS failure layout");
static_assert(__builtin_offsetof(CMOS_FAILURE_PROTOCOL, Prepare) == 32, "CMOS failure layout");

// EFI_SUCCESS when the failure recorded in Failure is to be shown.
typedef EFI_STATUS(EFIAPI *CMOS_FAILURE_JUDGE)(CMOS_FAILURE_PROTOCOL *Failure);

struct CMOS_FAILURE_JUDGE_PROTOCOL {
  CMOS_FAILURE_JUDGE Judge;
};
