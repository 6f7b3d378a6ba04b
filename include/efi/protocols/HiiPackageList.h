// HII Package List protocol: installed on a loaded image's handle when the
// image carries HII resources; the interface is the package list itself.
#pragma once
#include "../Hii.h"

#define EFI_HII_PACKAGE_LIST_PROTOCOL_GUID \
  { 0x6A1EE763, 0xD47A, 0x43B4, { 0xAA, 0xBE, 0xEF, 0x1D, 0xE2, 0xAB, 0x56, 0xFC } }

typedef EFI_HII_PACKAGE_LIST_HEADER *EFI_HII_PACKAGE_LIST_PROTOCOL;
