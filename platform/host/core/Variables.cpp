/*
 * Keeps the variables of the current machine in a list that fixes their order, with a hash index
 * over it for lookup. Writes and deletes from SetVariable and from the single-variable host
 * functions meet in Write, which checks the request, then go through WriteData for new data and on
 * to Commit. Commit rewrites the NVRAM file before it touches memory, so the two agree after a
 * failure. LoadNvramFile takes its own path and swaps the whole non-volatile set at once. Injected
 * faults and limits sit in the same state object, so they end with the machine.
 */
#include "core/Variables.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <list>
#include <map>
#include <string_view>
#include <unordered_map>

#include "core/Machine.h"
#include "core/Services.h"
#include "core/Strings.h"
#include "core/Trace.h"

namespace host {
namespace {

// Newer attribute bit for enhanced authenticated variables; not in the shared headers.
constexpr UINT32 kEnhancedAuthenticatedAccess = 0x80;
constexpr UINT32 kKnownAttributes = 0xFF;
constexpr UINT32 kAuthenticatedAttributes = EFI_VARIABLE_AUTHENTICATED_WRITE_ACCESS |
                                            EFI_VARIABLE_TIME_BASED_AUTHENTICATED_WRITE_ACCESS |
                                            kEnhancedAuthenticatedAccess;

// Copied into each new VariableState; a later change here does not reach machines that already
// exist.
VariableLimits gDefaultLimits;

// A lookup key that borrows the name: the index points into the list nodes,
// which never move, and a caller's CHAR16 buffer can be looked up without a copy.
struct KeyView {
  EFI_GUID Guid;
  std::u16string_view Name;
  bool operator==(const KeyView &Other) const { return Guid == Other.Guid && Name == Other.Name; }
};

// Mixes the GUID as two 64-bit words and then each name unit, in the manner of FNV-1a. The final
// shift folds high bits into the low ones, which also matters where size_t is narrower than 64
// bits.
struct KeyHash {
  size_t operator()(const KeyView &Key) const noexcept {
    uint64_t Words[2];
    // Copying the bytes avoids reading the GUID through a pointer of another type, which alignment
    // and aliasing rules forbid.
    std::memcpy(Words, &Key.Guid, sizeof Words);
    uint64_t H = 0xCBF29CE484222325ULL;
    auto Mix = [&H](uint64_t V) { H = (H ^ V) * 0x100000001B3ULL; };
    Mix(Words[0]);
    Mix(Words[1]);
    for (char16_t C : Key.Name) Mix(C);
    return (size_t)(H ^ (H >> 29));
  }
};

using Entry = std::list<NvramVariable>::iterator;

bool IsNv(const NvramVariable &V) { return (V.Attributes & EFI_VARIABLE_NON_VOLATILE) != 0; }

uint64_t Footprint(const NvramVariable &V) { return VariableFootprint(V.Name.size(), V.Data.size()); }

const char *StatusName(EFI_STATUS Status) {
  static const std::map<EFI_STATUS, const char *> kNames = {
      {EFI_SUCCESS, "EFI_SUCCESS"},
      {EFI_INVALID_PARAMETER, "EFI_INVALID_PARAMETER"},
      {EFI_UNSUPPORTED, "EFI_UNSUPPORTED"},
      {EFI_DEVICE_ERROR, "EFI_DEVICE_ERROR"},
      {EFI_WRITE_PROTECTED, "EFI_WRITE_PROTECTED"},
      {EFI_OUT_OF_RESOURCES, "EFI_OUT_OF_RESOURCES"},
      {EFI_NOT_FOUND, "EFI_NOT_FOUND"},
      {EFI_SECURITY_VIOLATION, "EFI_SECURITY_VIOLATION"},
      {EFI_VOLUME_FULL, "EFI_VOLUME_FULL"},
      {EFI_ACCESS_DENIED, "EFI_ACCESS_DENIED"},
  };
  auto It = kNames.find(Status);
  return It == kNames.end() ? nullptr : It->second;
}

// A status missing from the table is given in hex, so the trace still tells which one it was.
std::string StatusText(EFI_STATUS Status) {
  if (const char *Name = StatusName(Status)) return Name;
  char Buf[32];
  std::snprintf(Buf, sizeof Buf, "0x%llX", (unsigned long long)Status);
  return Buf;
}

// One write or delete, from SetVariable or from host code.
struct WriteRequest {
  std::u16string_view Name;
  EFI_GUID Guid;
  UINT32 Attributes;
  const uint8_t *Data;
  size_t DataSize;
  bool FromHost;
};

// Attributes of 0 delete whatever the data size. Empty data deletes too, except with the append
// bit, where it means that nothing is added.
bool IsDeleteRequest(UINT32 Attributes, size_t DataSize) {
  return Attributes == 0 || (DataSize == 0 && (Attributes & EFI_VARIABLE_APPEND_WRITE) == 0);
}

// Unknown bits are refused first, so a mix of unknown and unsupported bits gives
// EFI_INVALID_PARAMETER. Attributes of 0 pass, which deletes rely on; callers that need an access
// bit must test for it themselves.
EFI_STATUS CheckAttributes(UINT32 Attributes) {
  if ((Attributes & ~kKnownAttributes) != 0) return EFI_INVALID_PARAMETER;
  if ((Attributes & (EFI_VARIABLE_HARDWARE_ERROR_RECORD | kAuthenticatedAttributes)) != 0) return EFI_UNSUPPORTED;
  if ((Attributes & EFI_VARIABLE_RUNTIME_ACCESS) != 0 && (Attributes & EFI_VARIABLE_BOOTSERVICE_ACCESS) == 0)
    return EFI_INVALID_PARAMETER;
  return EFI_SUCCESS;
}

// The limit for one variable leaves out the header, while the total includes it. A 4-character
// name with 10 bytes of data counts as 5 * 2 + 10 = 20 against MaxVariableSize and as 52 against
// NvStorageSize. Why is written only on failure.
bool FitsLimits(const VariableLimits &Limits, const std::vector<NvramVariable> &Vars, std::string *Why) {
  uint64_t Used = 0;
  for (const NvramVariable &V : Vars) {
    uint64_t Size = (V.Name.size() + 1) * 2 + V.Data.size();
    if (Size > Limits.MaxVariableSize) {
      *Why = "variable " + EscapeVariableName(V.Name) + " takes " + std::to_string(Size) +
             " bytes, more than the largest variable of " + std::to_string(Limits.MaxVariableSize);
      return false;
    }
    Used += Footprint(V);
  }
  if (Used > Limits.NvStorageSize) {
    *Why = "the variables take " + std::to_string(Used) + " bytes, more than the store's " +
           std::to_string(Limits.NvStorageSize);
    return false;
  }
  return true;
}

bool NvramWriteHook(void *Context);

}  // namespace

// Order and Index hold the same variables, one entry per GUID and name, and the two Used counters
// equal the summed footprints of their kind. Insert, Erase and Replace keep this true, so changes
// to the list should go through them.
struct VariableState {
  std::string Path;
  VariableLimits Limits;
  // Store order, which is the order of GetNextVariableName and of the file.
  std::list<NvramVariable> Order;
  std::unordered_map<KeyView, Entry, KeyHash> Index;
  uint64_t NvUsed = 0;
  uint64_t VolatileUsed = 0;
  bool ReadOnly = false;
  std::string LoadError;
  // Injected faults.
  std::map<std::u16string, EFI_STATUS> FailNamed;
  unsigned FailNextCount = 0;
  EFI_STATUS FailNextStatus = EFI_DEVICE_ERROR;
  unsigned FailFileWrites = 0;
  bool Full = false;

  // Order.end() stands for "not found", and callers pass it on to Commit to mean a new variable.
  Entry Find(const EFI_GUID &Guid, std::u16string_view Name) {
    auto It = Index.find(KeyView{Guid, Name});
    return It == Index.end() ? Order.end() : It->second;
  }
  uint64_t &Used(bool Nv) { return Nv ? NvUsed : VolatileUsed; }
  uint64_t Capacity(bool Nv) const { return Nv ? Limits.NvStorageSize : Limits.VolatileStorageSize; }
  // Gives 0 instead of wrapping around if the store is at or above its capacity.
  uint64_t Remaining(bool Nv) {
    if (Full) return 0;
    return Capacity(Nv) > Used(Nv) ? Capacity(Nv) - Used(Nv) : 0;
  }
  void Insert(NvramVariable &&V) {
    // The footprint is taken before the move, which leaves V without its name and data.
    Used(IsNv(V)) += Footprint(V);
    Order.push_back(std::move(V));
    Entry E = std::prev(Order.end());
    // The key must view the name inside the list node. A view of V's name would dangle once V is
    // gone.
    Index.emplace(KeyView{E->Guid, E->Name}, E);
  }
  void Erase(Entry E) {
    Used(IsNv(*E)) -= Footprint(*E);
    // The index entry goes first, because its key borrows the name that Order.erase frees.
    Index.erase(KeyView{E->Guid, E->Name});
    Order.erase(E);
  }
  // Only the data changes. The variable keeps its place in the order, and its index key stays
  // valid because the name is not touched; the counter is corrected by taking off the old
  // footprint and adding the new one.
  void Replace(Entry E, std::vector<uint8_t> &&Data) {
    Used(IsNv(*E)) -= Footprint(*E);
    E->Data = std::move(Data);
    Used(IsNv(*E)) += Footprint(*E);
  }
  std::vector<NvramVariable> NvImage() const {
    std::vector<NvramVariable> Out;
    for (const NvramVariable &V : Order)
      if (IsNv(V)) Out.push_back(V);
    return Out;
  }
};

namespace {

// Needs a current machine whose Variables pointer is set; nothing here checks for that.
VariableState &State() { return *Current().Variables; }

// Called by WriteNvramFile during a rewrite; false makes that rewrite fail. Each failure uses up
// one of the requested count.
bool NvramWriteHook(void *Context) {
  auto *S = static_cast<VariableState *>(Context);
  if (S->FailFileWrites == 0) return true;
  S->FailFileWrites--;
  return false;
}

// Writes the file as it will be after the change, then changes the store;
// a failed file write leaves both as they were. New is null for a delete.
EFI_STATUS Commit(VariableState &S, Entry E, NvramVariable *New, bool FromHost) {
  bool Nv = New != nullptr ? IsNv(*New) : IsNv(*E);
  if (Nv && !S.Path.empty()) {
    std::vector<NvramVariable> Image;
    for (Entry It = S.Order.begin(); It != S.Order.end(); ++It) {
      if (!IsNv(*It)) continue;
      // A replaced variable takes the old one's position in the image, as Replace does in memory,
      // so a reload gives the same order.
      if (It != E) Image.push_back(*It);
      else if (New != nullptr) Image.push_back(*New);
    }
    // An added variable goes last, matching Insert.
    if (E == S.Order.end()) Image.push_back(*New);
    std::string Error;
    // Host writes pass no hook, so they neither fail by injection nor use up the count meant for
    // SetVariable.
    if (!WriteNvramFile(S.Path, Image, &Error, FromHost ? nullptr : NvramWriteHook, &S)) {
      TraceLine("variable.file", "%s", Error.c_str());
      return EFI_DEVICE_ERROR;
    }
  }
  if (New == nullptr) S.Erase(E);
  else if (E == S.Order.end()) S.Insert(std::move(*New));
  else S.Replace(E, std::move(New->Data));
  return EFI_SUCCESS;
}

// A fault by name wins and leaves the counter alone. With a count of 2, a write to a named
// variable still leaves two failures for other names.
EFI_STATUS InjectedFault(VariableState &S, std::u16string_view Name) {
  auto It = S.FailNamed.find(std::u16string(Name));
  if (It != S.FailNamed.end()) return It->second;
  if (S.FailNextCount > 0) {
    S.FailNextCount--;
    return S.FailNextStatus;
  }
  return EFI_SUCCESS;
}

EFI_STATUS WriteData(VariableState &S, const WriteRequest &R, Entry E, UINT32 Attr, bool Append) {
  // An existing variable keeps its attributes for life; to change them, a caller must delete it
  // and write it again. Attr has already lost the append bit, which is never stored.
  if (E != S.Order.end() && E->Attributes != Attr) return EFI_INVALID_PARAMETER;
  uint64_t NameBytes = (R.Name.size() + 1) * 2;
  uint64_t Kept = (Append && E != S.Order.end()) ? E->Data.size() : 0;
  // DataSize is tested alone first because it comes from the caller: a huge value could wrap the
  // sum and slip under the limit.
  if (R.DataSize > S.Limits.MaxVariableSize || NameBytes + Kept + R.DataSize > S.Limits.MaxVariableSize)
    return EFI_INVALID_PARAMETER;
  uint64_t NewSize = VariableFootprint(R.Name.size(), Kept + R.DataSize);
  uint64_t OldSize = E != S.Order.end() ? Footprint(*E) : 0;
  bool Nv = (Attr & EFI_VARIABLE_NON_VOLATILE) != 0;
  // Only growth is charged. Going from a footprint of 52 to 60 needs 8 free bytes, and a write of
  // equal or smaller size passes even when Remaining is 0.
  if (NewSize > OldSize && NewSize - OldSize > S.Remaining(Nv)) return EFI_OUT_OF_RESOURCES;

  NvramVariable New;
  New.Guid = R.Guid;
  New.Name = std::u16string(R.Name);
  New.Attributes = Attr;
  New.Data.reserve(Kept + R.DataSize);
  if (Kept != 0) New.Data = E->Data;
  // DataSize is above 0 here, since Write has already dealt with deletes and empty appends.
  New.Data.insert(New.Data.end(), R.Data, R.Data + R.DataSize);
  return Commit(S, E, &New, R.FromHost);
}

// The checks and the change that SetVariable and the host functions share.
EFI_STATUS Write(VariableState &S, const WriteRequest &R) {
  EFI_STATUS Status = CheckAttributes(R.Attributes);
  if (EFI_ERROR(Status)) return Status;
  bool Append = (R.Attributes & EFI_VARIABLE_APPEND_WRITE) != 0;
  bool Delete = IsDeleteRequest(R.Attributes, R.DataSize);
  UINT32 Attr = R.Attributes & ~EFI_VARIABLE_APPEND_WRITE;
  // A variable must be reachable: non-volatile and runtime ones need boot-service access too.
  if (!Delete && (Attr & EFI_VARIABLE_BOOTSERVICE_ACCESS) == 0) return EFI_INVALID_PARAMETER;
  // An empty append succeeds without looking at the store, so it does so even for an absent
  // variable or a read-only store.
  if (Append && R.DataSize == 0) return EFI_SUCCESS;
  if (S.ReadOnly) return EFI_WRITE_PROTECTED;

  Entry E = S.Find(R.Guid, R.Name);
  // A delete is judged by the stored variable, since its request may carry attributes of 0.
  // Volatile variables stay writable after the NVRAM file was refused.
  bool TouchesNv = Delete ? (E != S.Order.end() && IsNv(*E)) : (Attr & EFI_VARIABLE_NON_VOLATILE) != 0;
  if (TouchesNv && !S.LoadError.empty()) return EFI_WRITE_PROTECTED;
  if (!R.FromHost) {
    // Requests refused above do not use up a counted fault. A delete of an absent variable does,
    // because its EFI_NOT_FOUND is decided only afterwards.
    Status = InjectedFault(S, R.Name);
    if (Status != EFI_SUCCESS) return Status;
  }
  if (Delete) return E == S.Order.end() ? EFI_NOT_FOUND : Commit(S, E, nullptr, R.FromHost);
  return WriteData(S, R, E, Attr, Append);
}

// The kind of event comes from the request and not its outcome, so a failed delete is still traced
// as a delete, with its status added.
void TraceWrite(const WriteRequest &R, EFI_STATUS Status) {
  std::string Label = EscapeVariableName(std::u16string(R.Name)) + " " + GuidLabel(R.Guid);
  std::string Tail = Status == EFI_SUCCESS ? std::string() : " status=" + StatusText(Status);
  if (IsDeleteRequest(R.Attributes, R.DataSize))
    TraceLine("variable.delete", "%s%s", Label.c_str(), Tail.c_str());
  else
    TraceLine("variable.set", "%s size=%zu attr=0x%X%s", Label.c_str(), R.DataSize, R.Attributes, Tail.c_str());
}

// A non-empty Error is the caller's only sign of failure. Variables that do not fit are dropped as
// a whole, so the store never starts with part of a file.
std::vector<NvramVariable> LoadInitialFile(const std::string &Path, const VariableLimits &Limits,
                                           std::string *Error) {
  std::vector<NvramVariable> Vars;
  NvramReadResult Result = ReadNvramFile(Path, &Vars, Error);
  if (Result == NvramReadResult::Loaded && !FitsLimits(Limits, Vars, Error)) {
    *Error = Path + ": " + *Error;
    Vars.clear();
  }
  return Vars;
}

}  // namespace

// Returns a state even when the file is refused; it is freed with DeleteVariableState.
VariableState *NewVariableState(const MachineConfig &Config) {
  auto *S = new VariableState;
  S->Path = Config.NvramPath;
  S->Limits = gDefaultLimits;
  if (S->Path.empty()) return S;
  // A write is never under way when the store opens: a temporary file beside
  // the NVRAM file is what a killed run left between its write and rename.
  for (const std::string &Stale : RemoveStaleNvramTempFiles(S->Path))
    TraceLine("variable.file", "removed %s, left by an interrupted write", Stale.c_str());
  std::string Error;
  std::vector<NvramVariable> Vars = LoadInitialFile(S->Path, S->Limits, &Error);
  if (!Error.empty()) {
    // The store then starts empty, and this text is what makes Write refuse non-volatile changes.
    S->LoadError = Error;
    std::fprintf(stderr, "host: NVRAM file refused, non-volatile variables are write-protected: %s\n",
                 Error.c_str());
    TraceLine("variable.load", "refused %s", Error.c_str());
    return S;
  }
  for (NvramVariable &V : Vars) S->Insert(std::move(V));
  return S;
}

void DeleteVariableState(VariableState *State) { delete State; }

EFI_STATUS EFIAPI RtGetVariable(CHAR16 *VariableName, EFI_GUID *VendorGuid, UINT32 *Attributes, UINTN *DataSize,
                                VOID *Data) {
  if (VariableName == nullptr || VendorGuid == nullptr || DataSize == nullptr) return EFI_INVALID_PARAMETER;
  if (VariableName[0] == 0) return EFI_INVALID_PARAMETER;
  VariableState &S = State();
  Entry E = S.Find(*VendorGuid, std::u16string_view(VariableName, StrLen16(VariableName)));
  if (E == S.Order.end()) return EFI_NOT_FOUND;
  UINTN Size = E->Data.size();
  // Tested before Data is looked at, so a caller can pass a size of 0 and a null Data to learn the
  // size it needs. The attributes are filled in on this path too.
  if (*DataSize < Size) {
    *DataSize = Size;
    if (Attributes != nullptr) *Attributes = E->Attributes;
    return EFI_BUFFER_TOO_SMALL;
  }
  // Reached only when the given size is large enough, where a null buffer can no longer be a size
  // query.
  if (Data == nullptr) return EFI_INVALID_PARAMETER;
  std::memcpy(Data, E->Data.data(), Size);
  *DataSize = Size;
  if (Attributes != nullptr) *Attributes = E->Attributes;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI RtGetNextVariableName(UINTN *VariableNameSize, CHAR16 *VariableName, EFI_GUID *VendorGuid) {
  if (VariableNameSize == nullptr || VariableName == nullptr || VendorGuid == nullptr) return EFI_INVALID_PARAMETER;
  // The given name must end inside the given buffer; never read past it.
  UINTN Units = *VariableNameSize / sizeof(CHAR16);
  UINTN Length = 0;
  while (Length < Units && VariableName[Length] != 0) Length++;
  // No terminator was found within the buffer. A size of 0 or 1 byte gives 0 units and ends here
  // too.
  if (Length == Units) return EFI_INVALID_PARAMETER;

  VariableState &S = State();
  Entry Next = S.Order.begin();
  // An empty name starts the walk at the first variable, and the GUID is then ignored.
  if (Length != 0) {
    Entry E = S.Find(*VendorGuid, std::u16string_view(VariableName, Length));
    // The walk continues from the variable named by the caller, so deleting that one between two
    // calls ends the walk with this error.
    if (E == S.Order.end()) return EFI_INVALID_PARAMETER;
    Next = std::next(E);
  }
  if (Next == S.Order.end()) return EFI_NOT_FOUND;
  UINTN Needed = (Next->Name.size() + 1) * sizeof(CHAR16);
  // The name and GUID are left as they were, so the caller can repeat the same step with a larger
  // buffer. A 4-character name needs 10 bytes.
  if (*VariableNameSize < Needed) {
    *VariableNameSize = Needed;
    return EFI_BUFFER_TOO_SMALL;
  }
  std::memcpy(VariableName, Next->Name.data(), Next->Name.size() * sizeof(CHAR16));
  VariableName[Next->Name.size()] = 0;
  *VendorGuid = Next->Guid;
  *VariableNameSize = Needed;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI RtSetVariable(CHAR16 *VariableName, EFI_GUID *VendorGuid, UINT32 Attributes, UINTN DataSize,
                                VOID *Data) {
  if (VariableName == nullptr || VendorGuid == nullptr) return EFI_INVALID_PARAMETER;
  // The request is built before the remaining checks so that calls refused by them are traced as
  // well. Null names and GUIDs return earlier, because the trace has to read both.
  WriteRequest R{std::u16string_view(VariableName, StrLen16(VariableName)), *VendorGuid, Attributes,
                 static_cast<const uint8_t *>(Data), DataSize, false};
  EFI_STATUS Status;
  if (R.Name.empty() || (DataSize != 0 && Data == nullptr)) Status = EFI_INVALID_PARAMETER;
  else Status = Write(State(), R);
  TraceWrite(R, Status);
  return Status;
}

EFI_STATUS EFIAPI RtQueryVariableInfo(UINT32 Attributes, UINT64 *MaximumVariableStorageSize,
                                      UINT64 *RemainingVariableStorageSize, UINT64 *MaximumVariableSize) {
  if (MaximumVariableStorageSize == nullptr || RemainingVariableStorageSize == nullptr ||
      MaximumVariableSize == nullptr)
    return EFI_INVALID_PARAMETER;
  constexpr UINT32 kStoreBits =
      EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
  if ((Attributes & EFI_VARIABLE_APPEND_WRITE) != 0) return EFI_INVALID_PARAMETER;
  EFI_STATUS Status = CheckAttributes(Attributes);
  if (EFI_ERROR(Status)) return Status;
  // CheckAttributes lets 0 and the bare append bit through, but a query must name a kind of
  // variable.
  if ((Attributes & kStoreBits) == 0) return EFI_INVALID_PARAMETER;
  VariableState &S = State();
  bool Nv = (Attributes & EFI_VARIABLE_NON_VOLATILE) != 0;
  *MaximumVariableStorageSize = S.Capacity(Nv);
  *RemainingVariableStorageSize = S.Remaining(Nv);
  *MaximumVariableSize = S.Limits.MaxVariableSize;
  return EFI_SUCCESS;
}

void SetDefaultVariableLimits(const VariableLimits &Limits) { gDefaultLimits = Limits; }
VariableLimits DefaultVariableLimits() { return gDefaultLimits; }

// Everything stored is checked against the new limits before they are assigned, so a refusal
// changes nothing. The totals use footprints; the limit for one variable counts only its name and
// data.
EFI_STATUS SetVariableLimits(const VariableLimits &Limits) {
  VariableState &S = State();
  if (S.NvUsed > Limits.NvStorageSize || S.VolatileUsed > Limits.VolatileStorageSize) return EFI_OUT_OF_RESOURCES;
  for (const NvramVariable &V : S.Order)
    if ((V.Name.size() + 1) * 2 + V.Data.size() > Limits.MaxVariableSize) return EFI_OUT_OF_RESOURCES;
  S.Limits = Limits;
  return EFI_SUCCESS;
}

VariableLimits CurrentVariableLimits() { return State().Limits; }

void FailSetVariableNamed(const std::u16string &Name, EFI_STATUS Status) { State().FailNamed[Name] = Status; }

// Sets the count and does not add to an earlier one; a Count of 0 cancels what was left.
void FailNextSetVariables(unsigned Count, EFI_STATUS Status) {
  State().FailNextCount = Count;
  State().FailNextStatus = Status;
}

void FailNextNvramWrites(unsigned Count) { State().FailFileWrites = Count; }
void SetVariableStoreFull(bool Full) { State().Full = Full; }

// FailNextStatus can stay, as it is read only while the count is above 0. The read-only flag and
// the load error are not faults and are kept.
void ClearVariableFaults() {
  VariableState &S = State();
  S.FailNamed.clear();
  S.FailNextCount = 0;
  S.FailFileWrites = 0;
  S.Full = false;
}

void SetVariableStoreReadOnly(bool ReadOnly) { State().ReadOnly = ReadOnly; }
bool VariableStoreReadOnly() { return State().ReadOnly; }
const std::string &NvramLoadError() { return State().LoadError; }

EFI_STATUS HostSetVariable(const std::u16string &Name, const EFI_GUID &Guid, UINT32 Attributes,
                           const std::vector<uint8_t> &Data) {
  // A std::u16string can hold a null in the middle, but the services end a name at the first one,
  // so such a variable could never be found through them.
  if (Name.empty() || Name.find(u'\0') != std::u16string::npos) return EFI_INVALID_PARAMETER;
  return Write(State(), WriteRequest{Name, Guid, Attributes, Data.data(), Data.size(), true});
}

// Data and Attributes may each be null when the caller does not need them, which leaves a plain
// test for existence.
bool HostGetVariable(const std::u16string &Name, const EFI_GUID &Guid, std::vector<uint8_t> *Data,
                     UINT32 *Attributes) {
  VariableState &S = State();
  Entry E = S.Find(Guid, Name);
  if (E == S.Order.end()) return false;
  if (Data != nullptr) *Data = E->Data;
  if (Attributes != nullptr) *Attributes = E->Attributes;
  return true;
}

EFI_STATUS HostDeleteVariable(const std::u16string &Name, const EFI_GUID &Guid) {
  if (Name.empty()) return EFI_INVALID_PARAMETER;
  // Attributes of 0 make this a delete in Write; an absent variable gives EFI_NOT_FOUND.
  return Write(State(), WriteRequest{Name, Guid, 0, nullptr, 0, true});
}

// Returns copies, so the caller may change or delete variables while going through the list.
std::vector<NvramVariable> HostListVariables() {
  const VariableState &S = State();
  return std::vector<NvramVariable>(S.Order.begin(), S.Order.end());
}

// Reading, checking and writing the machine's own file all come before the first change in memory,
// so each failure return leaves the store as it was.
bool LoadNvramFile(const std::string &Path, std::string *Error) {
  VariableState &S = State();
  std::vector<NvramVariable> Vars;
  NvramReadResult Result = ReadNvramFile(Path, &Vars, Error);
  if (Result == NvramReadResult::Missing) *Error = Path + ": no such file";
  if (Result != NvramReadResult::Loaded) return false;
  if (!FitsLimits(S.Limits, Vars, Error)) {
    *Error = Path + ": " + *Error;
    return false;
  }
  // Skipped when the file read is the machine's own, which already holds these variables, and when
  // the machine has no file.
  if (!S.Path.empty() && S.Path != Path && !WriteNvramFile(S.Path, Vars, Error)) return false;
  for (Entry It = S.Order.begin(); It != S.Order.end();) {
    // The iterator moves on before the erase, which makes only the erased position invalid.
    Entry Here = It++;
    if (IsNv(*Here)) S.Erase(Here);
  }
  for (NvramVariable &V : Vars) {
    // A volatile variable of the same name gives way to the stored one.
    Entry Same = S.Find(V.Guid, V.Name);
    // The old entry must go first: Index.emplace does not overwrite an existing key, so the index
    // would keep pointing at the old variable while the list held both.
    if (Same != S.Order.end()) S.Erase(Same);
    S.Insert(std::move(V));
  }
  // From here on non-volatile writes are accepted again.
  S.LoadError.clear();
  return true;
}

// Writes a copy to Path without making it the machine's own file; later changes still go to the
// path set at creation.
bool SaveNvramFile(const std::string &Path, std::string *Error) {
  return WriteNvramFile(Path, State().NvImage(), Error);
}

}  // namespace host
