// FV images read into the simulated firmware's view of them, through the
// shared volume reader; a refused image gets its reason in words.
#include <cstdio>
#include <cstring>

#include "core/FirmwareVolume.h"
#include "core/Strings.h"
#include "platform/fv/FvReader.h"

namespace host {
namespace {

std::string Hex(uint64_t V) {
  char Buf[24];
  std::snprintf(Buf, sizeof Buf, "0x%llX", (unsigned long long)V);
  return Buf;
}

// The reason of a refused volume as the trace and the tools show it. Where
// prefixes the reasons about sections: the file that holds them.
std::string FaultText(const FV_ERROR &E, const FV_VOLUME_VIEW &V, const std::string &Where) {
  std::string File = "file at " + Hex(E.Offset) + ": ";
  std::string Section = Where + ": section at " + Hex(E.Offset) + ": ";
  switch (E.Fault) {
    case FvFaultNone: return "";
    case FvFaultImageTooSmall: return "image smaller than a volume header";
    case FvFaultSignature: return "no _FVH signature";
    case FvFaultRevision: return "volume header revision " + Hex(E.Value);
    case FvFaultHeaderLength: return "header length " + Hex(E.Value) + " is invalid";
    case FvFaultHeaderPastImage: return "header length runs past the image";
    case FvFaultLengthBelowHeader: return "volume length is smaller than its header";
    case FvFaultLengthPastImage: return "volume length " + Hex(E.Value) + " runs past the image of " + Hex(E.Other);
    case FvFaultHeaderChecksum: return "bad volume header checksum";
    case FvFaultBlockMapUnterminated: return "block map has no terminating entry within the header";
    case FvFaultBlockMapEntry: return "block map entry with zero blocks or zero length";
    case FvFaultBlockMapCoverage:
      return "block map covers " + Hex(E.Value) + " bytes, the volume is " + Hex(E.Other);
    case FvFaultExtHeaderOffset: return "extended header offset " + Hex(E.Value) + " is outside the volume";
    case FvFaultExtHeaderSize: return "extended header size " + Hex(E.Value) + " is invalid";
    case FvFaultFileSystem: return "file system " + GuidToText(V.FileSystemGuid) + " is not FFS2 or FFS3";
    case FvFaultFileState: return File + "unknown file state " + Hex(E.Value);
    case FvFaultLargeFileHeader: return File + "large-file header runs past the volume";
    case FvFaultFileHeaderChecksum: return File + "bad header checksum";
    case FvFaultFileBelowHeader: return File + "size " + Hex(E.Value) + " is smaller than its header";
    case FvFaultFilePastVolume: return File + "size " + Hex(E.Value) + " runs past the end of the volume";
    case FvFaultFileChecksum: return File + "bad file checksum";
    case FvFaultFixedChecksum:
      return File + "file checksum " + Hex(E.Value) + " where no checksum needs " + Hex(FFS_FIXED_CHECKSUM);
    case FvFaultSectionDepth: return Where + ": sections nested too deeply";
    case FvFaultLargeSectionHeader: return Section + "large header runs past its end";
    case FvFaultSectionBelowHeader: return Section + "size " + Hex(E.Value) + " is smaller than its header";
    case FvFaultSectionPastStream: return Section + "size " + Hex(E.Value) + " runs past the end of its stream";
    case FvFaultFreeformTooShort: return Section + "freeform section too short for its subtype GUID";
    case FvFaultGuidedTooShort: return Section + "GUID-defined section shorter than its header";
    case FvFaultGuidedDataOffset:
      return Section + "GUID-defined section data offset " + Hex(E.Value) + " outside the section";
    case FvFaultCompressionTooShort: return Section + "compression section shorter than its header";
    case FvFaultUncompressedLength:
      return Section + "uncompressed section holds " + Hex(E.Value) + " bytes but declares " + Hex(E.Other);
  }
  return "fault " + std::to_string((int)E.Fault);
}

BOOLEAN ListSection(VOID *Context, const UINT8 *, const FFS_SECTION_VIEW *S) {
  FvSectionView V;
  V.Type = S->Type;
  V.Depth = (unsigned)S->Depth;
  V.Offset = S->Offset;
  V.HeaderSize = S->HeaderSize;
  V.Size = S->Size;
  V.Encapsulation = S->ChildEnd != 0;
  static_cast<std::vector<FvSectionView> *>(Context)->push_back(V);
  return FALSE;
}

EFI_STATUS ParseFiles(const FV_VOLUME_VIEW &Volume, FvView *View, std::string *Error) {
  UINTN Offset = Volume.FilesStart;
  FFS_FILE_VIEW F;
  FV_ERROR E{};
  EFI_STATUS Status;
  while ((Status = FvNextFile(&Volume, &Offset, &F, &E)) == EFI_SUCCESS) {
    FfsFileView File;
    File.Name = F.Name;
    File.Type = F.Type;
    File.Attributes = F.Attributes;
    File.State = F.State;
    File.Offset = F.Offset;
    File.HeaderSize = F.HeaderSize;
    File.Size = F.Size;
    File.HasSections = FfsTypeHasSections(F.Type);
    if (File.HasSections) {
      Status = FfsWalkSections(Volume.Data, F.Offset + F.HeaderSize, F.Offset + F.Size, ListSection, &File.Sections,
                               &E);
      if (EFI_ERROR(Status)) {
        *Error = FaultText(E, Volume, "file " + GuidToText(F.Name));
        return Status;
      }
    }
    View->Files.push_back(std::move(File));
  }
  if (Status == EFI_NOT_FOUND) return EFI_SUCCESS;
  *Error = FaultText(E, Volume, "");
  return Status;
}

}  // namespace

EFI_STATUS ParseFirmwareVolume(const uint8_t *Data, size_t Size, FvView *View, std::string *Error) {
  FvView Local;
  std::string LocalError;
  FvView &V = View ? *View : Local;
  std::string &E = Error ? *Error : LocalError;
  V = FvView();
  E.clear();
  FV_VOLUME_VIEW Volume;
  FV_ERROR Fault{};
  EFI_STATUS Status = FvReadHeader(Data, Size, &Volume, &Fault);
  if (Fault.Fault != FvFaultImageTooSmall) {
    V.FileSystemGuid = Volume.FileSystemGuid;
    V.Attributes = Volume.Attributes;
    V.Length = Volume.Length;
    V.HeaderLength = Volume.HeaderLength;
    V.Revision = Volume.Revision;
  }
  if (EFI_ERROR(Status)) {
    E = FaultText(Fault, Volume, "");
    return Status;
  }
  V.HasName = Volume.HasName;
  V.Name = Volume.Name;
  for (UINTN I = 0; I < Volume.BlockMapEntries; I++) {
    EFI_FV_BLOCK_MAP_ENTRY Entry;
    std::memcpy(&Entry, Data + offsetof(EFI_FIRMWARE_VOLUME_HEADER, BlockMap) + I * sizeof Entry, sizeof Entry);
    V.BlockMap.push_back(Entry);
  }
  Status = ParseFiles(Volume, &V, &E);
  if (EFI_ERROR(Status)) V.Files.clear();
  return Status;
}

EFI_STATUS ParseFirmwareVolume(const uint8_t *Data, size_t Size, std::vector<FfsFileView> *Files,
                               std::string *Error) {
  FvView View;
  EFI_STATUS Status = ParseFirmwareVolume(Data, Size, &View, Error);
  if (Files) *Files = std::move(View.Files);
  return Status;
}

std::string FvFileTypeName(UINT8 Type) {
  static const char *const kNames[] = {"ALL",  "RAW", "FREEFORM", "SECURITY_CORE", "PEI_CORE", "DXE_CORE",
                                       "PEIM", "DRIVER", "COMBINED_PEIM_DRIVER", "APPLICATION", "MM",
                                       "FIRMWARE_VOLUME_IMAGE", "COMBINED_MM_DXE", "MM_CORE", "MM_STANDALONE",
                                       "MM_CORE_STANDALONE"};
  if (Type < sizeof kNames / sizeof kNames[0]) return kNames[Type];
  if (Type == EFI_FV_FILETYPE_FFS_PAD) return "FFS_PAD";
  char Buf[8];
  std::snprintf(Buf, sizeof Buf, "0x%02X", Type);
  return Buf;
}

std::string FvSectionTypeName(UINT8 Type) {
  struct Name {
    UINT8 Type;
    const char *Text;
  };
  static const Name kNames[] = {
      {EFI_SECTION_COMPRESSION, "compression"}, {EFI_SECTION_GUID_DEFINED, "guid-defined"},
      {EFI_SECTION_DISPOSABLE, "disposable"},   {EFI_SECTION_PE32, "pe32"},
      {EFI_SECTION_PIC, "pic"},                 {EFI_SECTION_TE, "te"},
      {EFI_SECTION_DXE_DEPEX, "dxe-depex"},     {EFI_SECTION_VERSION, "version"},
      {EFI_SECTION_USER_INTERFACE, "ui"},       {EFI_SECTION_COMPATIBILITY16, "compatibility16"},
      {EFI_SECTION_FIRMWARE_VOLUME_IMAGE, "fv"}, {EFI_SECTION_FREEFORM_SUBTYPE_GUID, "freeform"},
      {EFI_SECTION_RAW, "raw"},                 {EFI_SECTION_PEI_DEPEX, "pei-depex"},
      {EFI_SECTION_MM_DEPEX, "mm-depex"},
  };
  for (const Name &N : kNames)
    if (N.Type == Type) return N.Text;
  char Buf[8];
  std::snprintf(Buf, sizeof Buf, "0x%02X", Type);
  return Buf;
}

}  // namespace host
