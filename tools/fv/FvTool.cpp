#include "FvTool.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "Manifest.h"
#include "ToolOutput.h"
#include "core/FirmwareVolume.h"
#include "core/Strings.h"

namespace fvtool {
namespace {

const EFI_GUID kFfs3Guid = EFI_FIRMWARE_FILE_SYSTEM3_GUID;

std::string Hex(uint64_t V) {
  char Buf[24];
  std::snprintf(Buf, sizeof Buf, "0x%llX", (unsigned long long)V);
  return Buf;
}

std::string Quote(const std::string &Text) {
  std::string Out = "\"";
  for (char C : Text) {
    if (C == '"' || C == '\\') Out += '\\';
    Out += C;
  }
  return Out + "\"";
}

// UTF-16 text that must end inside the data; the text up to the end otherwise.
std::string Utf16At(const uint8_t *Data, size_t Size) {
  std::u16string Text;
  for (size_t I = 0; I + 1 < Size; I += 2) {
    char16_t C = (char16_t)(Data[I] | (Data[I + 1] << 8));
    if (C == 0) break;
    Text += C;
  }
  return host::Utf16ToUtf8(Text);
}

EFI_GUID GuidAt(const uint8_t *Data) {
  EFI_GUID G;
  std::memcpy(&G, Data, sizeof G);
  return G;
}

// What a section says about itself beyond its type and size.
std::string SectionDetail(const host::FvSectionView &S, const uint8_t *Fv) {
  const uint8_t *D = Fv + S.Offset + S.HeaderSize;
  size_t N = S.Size - S.HeaderSize;
  switch (S.Type) {
    case EFI_SECTION_USER_INTERFACE: return " " + Quote(Utf16At(D, N));
    case EFI_SECTION_VERSION:
      if (N < 2) return "";
      return " build=" + std::to_string(D[0] | (D[1] << 8)) + " " + Quote(Utf16At(D + 2, N - 2));
    case EFI_SECTION_FREEFORM_SUBTYPE_GUID: return " subtype=" + host::GuidToText(GuidAt(D));
    case EFI_SECTION_GUID_DEFINED:
      return " guid=" + host::GuidToText(GuidAt(D)) + " attributes=" + Hex(D[18] | (D[19] << 8));
    case EFI_SECTION_COMPRESSION: return D[4] == EFI_NOT_COMPRESSED ? " not-compressed" : " compressed=" + Hex(D[4]);
    case EFI_SECTION_PE32: {
      static const char kTag[] = "X900SIM-IMAGE:";
      size_t TagLen = sizeof kTag - 1;
      if (N > TagLen && std::memcmp(D, kTag, TagLen) == 0 && D[N - 1] == 0)
        return " image=" + std::string((const char *)D + TagLen, N - 1 - TagLen);
      return "";
    }
    default: return "";
  }
}

bool ReadAll(const std::string &Path, std::vector<uint8_t> *Out) {
  std::ifstream In(Path, std::ios::binary);
  if (!In) return false;
  Out->assign(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
  return !In.bad();
}

int Usage(std::ostream &Err) {
  Err << "usage: x900fv build MANIFEST -o OUT.fv [--depfile OUT.d]\n"
         "       x900fv list IMAGE\n";
  return 2;
}

int Build(const std::vector<std::string> &Args, std::ostream &Err) {
  std::string Manifest, Output, Depfile;
  for (size_t I = 1; I < Args.size(); I++) {
    if ((Args[I] == "-o" || Args[I] == "--depfile") && I + 1 < Args.size()) {
      (Args[I] == "-o" ? Output : Depfile) = Args[I + 1];
      I++;
    } else if (Manifest.empty() && !Args[I].empty() && Args[I][0] != '-') {
      Manifest = Args[I];
    } else {
      return Usage(Err);
    }
  }
  if (Manifest.empty() || Output.empty()) return Usage(Err);
  std::vector<std::string> Inputs;
  Bytes Image;
  try {
    Image = BuildManifestFile(Manifest, &Inputs);
  } catch (const ManifestError &E) {
    Err << "x900fv: " << E.what() << "\n";
    return 1;
  }
  std::string Error;
  bool Written = toolcommon::WriteFileAtomically(Output, Image.data(), Image.size(), &Error);
  if (Written && !Depfile.empty())  // one input a line
    Written = toolcommon::WriteFileAtomically(Depfile, toolcommon::DepfileRule(Output, Manifest, Inputs, " \\\n  "),
                                              &Error);
  if (!Written) {
    Err << "x900fv: " << Error << "\n";
    return 1;
  }
  return 0;
}

int List(const std::vector<std::string> &Args, std::ostream &Out, std::ostream &Err) {
  if (Args.size() != 2) return Usage(Err);
  std::vector<uint8_t> Image;
  if (!ReadAll(Args[1], &Image)) {
    Err << "x900fv: cannot read '" << Args[1] << "'\n";
    return 1;
  }
  std::string Text, Error;
  if (!ListVolume(Image.data(), Image.size(), &Text, &Error)) {
    Err << "x900fv: " << Args[1] << ": " << Error << "\n";
    return 1;
  }
  Out << Text;
  return 0;
}

}  // namespace

bool ListVolume(const uint8_t *Data, size_t Size, std::string *Out, std::string *Error) {
  host::FvView V;
  if (EFI_ERROR(host::ParseFirmwareVolume(Data, Size, &V, Error))) return false;
  std::ostringstream S;
  S << "volume " << (V.HasName ? host::GuidToText(V.Name) : "(unnamed)") << " length=" << Hex(V.Length)
    << " fs=" << (V.FileSystemGuid == kFfs3Guid ? "FFS3" : "FFS2") << " erase-polarity=" << (V.ErasePolarity() ? 1 : 0)
    << " blocks=";
  for (size_t I = 0; I < V.BlockMap.size(); I++)
    S << (I ? "," : "") << V.BlockMap[I].NumBlocks << "x" << Hex(V.BlockMap[I].Length);
  S << " files=" << V.Files.size() << "\n";
  for (const host::FfsFileView &F : V.Files) {
    S << "file " << host::GuidToText(F.Name) << " type=" << host::FvFileTypeName(F.Type)
      << " bytes=" << F.Size - F.HeaderSize << " offset=" << Hex(F.Offset);
    if (F.Attributes & FFS_ATTRIB_LARGE_FILE) S << " large";
    if (F.Attributes & FFS_ATTRIB_CHECKSUM) S << " checksum";
    if (F.Attributes & FFS_ATTRIB_FIXED) S << " fixed";
    S << "\n";
    for (const host::FvSectionView &Sec : F.Sections) {
      S << std::string(2 + 2 * Sec.Depth, ' ') << "section " << host::FvSectionTypeName(Sec.Type)
        << " bytes=" << Sec.Size - Sec.HeaderSize << (Sec.HeaderSize == 8 ? " large" : "") << SectionDetail(Sec, Data)
        << "\n";
    }
  }
  *Out = S.str();
  return true;
}

int RunFvTool(const std::vector<std::string> &Args, std::ostream &Out, std::ostream &Err) {
  if (Args.empty()) return Usage(Err);
  if (Args[0] == "build") return Build(Args, Err);
  if (Args[0] == "list") return List(Args, Out, Err);
  if (Args[0] == "--help" || Args[0] == "-h") {
    Usage(Out);
    return 0;
  }
  return Usage(Err);
}

}  // namespace fvtool
