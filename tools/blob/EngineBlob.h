// Hands a blob's bytes to the engine as if start-up had read them from the
// driver's firmware file: a pool copy of the section (subtype GUID first),
// then the tables parsed. For the host programs that run the engine: tests,
// benchmarks and the blob generator.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "SetupTypes.h"
#include "engine/core/DriverLib.h"
#include "engine/blob/SetupData.h"

namespace blobtool {

inline EFI_STATUS InstallEngineBlob(const std::vector<uint8_t> &Blob) {
  const EFI_GUID SectionGuid = SETUP_DATA_BLOB_SECTION_GUID;
  UINT8 *Section = (UINT8 *)AllocatePool(Blob.size() + sizeof SectionGuid);
  if (Section == nullptr) return EFI_OUT_OF_RESOURCES;
  std::memcpy(Section, &SectionGuid, sizeof SectionGuid);
  std::memcpy(Section + sizeof SectionGuid, Blob.data(), Blob.size());
  ReleaseSetupDataBlob();
  gSetupData.Section = Section;
  gSetupData.Blob = Section + sizeof SectionGuid;
  gSetupData.BlobSize = Blob.size();
  return ParseSetupDataBlob();
}

}  // namespace blobtool
