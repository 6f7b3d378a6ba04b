/*
 * Exercises the UEFI variable services against a store backed by a text file, together with the
 * host functions that bypass the firmware interface. Each test gets a fresh folder and machine;
 * Set, Get and Walk go through the runtime services, and Reset rebuilds the machine so that only
 * what reached the file comes back. Injected faults and limits show that a refused write leaves
 * both the value in memory and the file as they were. Default limits outlive a machine, so the
 * fixture restores them after each test.
 */
#include "core/Variables.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

#include "core/Machine.h"
#include "core/Strings.h"
#include "core/Trace.h"

namespace host {
namespace {

constexpr EFI_GUID kVendor = {0x12345678, 0x9ABC, 0xDEF0, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
constexpr EFI_GUID kOther = {0xCAFEF00D, 0x1111, 0x2222, {0x33, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x66}};
// These three bits have the values 1, 2 and 4, so the trace shows this set as attr=0x7.
constexpr UINT32 kNvBsRt = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
constexpr UINT32 kNvBs = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS;
constexpr UINT32 kBs = EFI_VARIABLE_BOOTSERVICE_ACCESS;
constexpr UINT32 kAppend = EFI_VARIABLE_APPEND_WRITE;

// The firmware calls take names without const. The cast is meant for calls that only read the
// name; GetNextVariableName writes to it, so the tests pass that one real buffers.
CHAR16 *N(const char16_t *Name) { return const_cast<CHAR16 *>(Name); }

std::string ReadFile(const std::string &Path) {
  std::ifstream In(Path, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

// What Get returns. Data stays empty unless the size probe found something to fetch.
struct Got {
  EFI_STATUS Status;
  UINT32 Attributes;
  std::vector<uint8_t> Data;
};

// A machine on an NVRAM file in a fresh folder; Reset() is a simulated reset.
class Variables : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X letters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char Template[] = "/tmp/variables-test-XXXXXX";
    ASSERT_NE(::mkdtemp(Template), nullptr);
    Dir = Template;
    Path = Dir + "/nvram.txt";
    Start();
  }
  void TearDown() override {
    // The machine goes first, so none is alive while the defaults change and its folder is
    // removed.
    M.reset();
    SetDefaultVariableLimits(VariableLimits{});
    std::filesystem::remove_all(Dir);
  }
  void Start(const std::string &NvramPath) {
    MachineConfig Config;
    Config.NvramPath = NvramPath;
    // The new machine is built before the assignment destroys the old one. Callers therefore empty
    // M first, so that two machines never exist together.
    M = std::make_unique<Machine>(Config);
    // Rt belongs to the machine and has to be fetched again after every start; a pointer from
    // before a reset must not be used.
    Rt = M->RuntimeServices();
  }
  void Start() { Start(Path); }
  void Reset() {
    M.reset();
    Start();
  }
  // Empty data is passed as size 0 and a null pointer, which the service takes as a delete request
  // unless the append bit is set. A test can therefore delete through this helper as well.
  EFI_STATUS Set(const char16_t *Name, UINT32 Attributes, std::vector<uint8_t> Data, EFI_GUID Guid = kVendor) {
    return Rt->SetVariable(N(Name), &Guid, Attributes, Data.size(), Data.empty() ? nullptr : Data.data());
  }
  // Asks twice: a size of 0 makes the service report the needed size, then a buffer of that size
  // receives the data. For 4 stored bytes Size goes from 0 to 4. Other results of the first call,
  // such as not found, are returned at once.
  Got Get(const char16_t *Name, EFI_GUID Guid = kVendor) {
    UINTN Size = 0;
    UINT32 Attributes = 0;
    EFI_STATUS Status = Rt->GetVariable(N(Name), &Guid, &Attributes, &Size, nullptr);
    if (Status != EFI_BUFFER_TOO_SMALL) return {Status, Attributes, {}};
    std::vector<uint8_t> Data(Size);
    Status = Rt->GetVariable(N(Name), &Guid, &Attributes, &Size, Data.data());
    return {Status, Attributes, Data};
  }
  // The order of directory entries is unspecified, so the tests compare the result only with an
  // empty list or a single name.
  std::vector<std::string> DirEntries() const {
    std::vector<std::string> Out;
    for (const auto &E : std::filesystem::directory_iterator(Dir)) Out.push_back(E.path().filename().string());
    return Out;
  }
  // Every (name, GUID) pair GetNextVariableName gives, with a growing buffer.
  std::vector<std::pair<std::u16string, std::string>> Walk() {
    std::vector<std::pair<std::u16string, std::string>> Out;
    // The walk starts from an empty name. Two units are deliberately little room, so longer names
    // exercise the growing path.
    std::vector<CHAR16> Name(2, 0);
    EFI_GUID Guid{};
    for (;;) {
      // The call overwrites Size, so it is computed again from the buffer on every pass.
      UINTN Size = Name.size() * sizeof(CHAR16);
      EFI_STATUS Status = Rt->GetNextVariableName(&Size, Name.data(), &Guid);
      if (Status == EFI_BUFFER_TOO_SMALL) {
        // Resizing keeps the current name, and Guid is unchanged too. Both mark the position, so
        // the repeated call continues from the same variable. "Alpha" needs 12 bytes, which makes
        // 6 units.
        Name.resize(Size / sizeof(CHAR16));
        continue;
      }
      if (Status == EFI_NOT_FOUND) break;
      EXPECT_EQ(Status, EFI_SUCCESS);
      // Without this exit an unexpected error would repeat forever.
      if (Status != EFI_SUCCESS) break;
      Out.emplace_back(std::u16string(Name.data()), GuidToText(Guid));
    }
    return Out;
  }

  std::string Dir;
  std::string Path;
  std::unique_ptr<Machine> M;
  EFI_RUNTIME_SERVICES *Rt = nullptr;
};

// Covers how size, buffer and status relate. A size that is too small wins over a missing buffer
// and reports the needed 4 bytes; a missing buffer is an error only once the size would do. Names
// have to match exactly, including case and length.
TEST_F(Variables, GetVariableFollowsTheProbeProtocol) {
  ASSERT_EQ(Set(u"Data", kNvBsRt, {1, 2, 3, 4}), EFI_SUCCESS);
  EFI_GUID G = kVendor;
  struct Case {
    const char *What;
    const char16_t *Name;
    EFI_GUID *Guid;
    bool WithSize;
    UINTN Size;
    bool WithBuffer;
    EFI_STATUS Status;
    UINTN SizeAfter;
  };
  const Case Cases[] = {
      {"probe with no buffer", u"Data", &G, true, 0, false, EFI_BUFFER_TOO_SMALL, 4},
      {"buffer one byte short", u"Data", &G, true, 3, true, EFI_BUFFER_TOO_SMALL, 4},
      {"exact buffer", u"Data", &G, true, 4, true, EFI_SUCCESS, 4},
      {"larger buffer", u"Data", &G, true, 100, true, EFI_SUCCESS, 4},
      {"big enough size, no buffer", u"Data", &G, true, 4, false, EFI_INVALID_PARAMETER, 4},
      {"null name", nullptr, &G, true, 4, true, EFI_INVALID_PARAMETER, 4},
      {"empty name", u"", &G, true, 4, true, EFI_INVALID_PARAMETER, 4},
      {"null GUID", u"Data", nullptr, true, 4, true, EFI_INVALID_PARAMETER, 4},
      {"null size", u"Data", &G, false, 0, true, EFI_INVALID_PARAMETER, 0},
      {"other name", u"Date", &G, true, 4, true, EFI_NOT_FOUND, 4},
      {"name differs in case", u"data", &G, true, 4, true, EFI_NOT_FOUND, 4},
      {"name is a prefix", u"Dat", &G, true, 4, true, EFI_NOT_FOUND, 4},
  };
  for (const Case &C : Cases) {
    uint8_t Buffer[128];
    // The filler marks bytes the service did not touch: after a success the byte behind the data,
    // after a failure the first byte.
    std::memset(Buffer, 0xEE, sizeof Buffer);
    UINTN Size = C.Size;
    UINT32 Attributes = 0;
    EFI_STATUS Status = Rt->GetVariable(N(C.Name), C.Guid, &Attributes, C.WithSize ? &Size : nullptr,
                                        C.WithBuffer ? Buffer : nullptr);
    EXPECT_EQ(Status, C.Status) << C.What;
    if (C.WithSize) {
      EXPECT_EQ(Size, C.SizeAfter) << C.What;
    }
    // Attributes are reported along with a too small buffer as well, so a probe is enough to learn
    // them.
    if (Status == EFI_SUCCESS || Status == EFI_BUFFER_TOO_SMALL) {
      EXPECT_EQ(Attributes, kNvBsRt) << C.What;
    }
    if (Status == EFI_SUCCESS) {
      EXPECT_EQ(std::vector<uint8_t>(Buffer, Buffer + 4), (std::vector<uint8_t>{1, 2, 3, 4})) << C.What;
      EXPECT_EQ(Buffer[4], 0xEE) << C.What;
    } else {
      EXPECT_EQ(Buffer[0], 0xEE) << C.What;
    }
  }
  // Same name under another GUID is another variable; Attributes may be null.
  EXPECT_EQ(Get(u"Data", kOther).Status, EFI_NOT_FOUND);
  UINTN Size = 4;
  uint8_t Out[4];
  EXPECT_EQ(Rt->GetVariable(N(u"Data"), &G, nullptr, &Size, Out), EFI_SUCCESS);
}

TEST_F(Variables, SetVariableChecksParametersAndAttributes) {
  struct Case {
    const char *What;
    UINT32 Attributes;
    EFI_STATUS Status;
  };
  // Boot service access is required with the other access and storage bits. The append bit does
  // not make up for it. Attributes of known but unsupported kinds give a different status from an
  // unknown bit.
  const Case Cases[] = {
      {"BS", kBs, EFI_SUCCESS},
      {"BS|RT", kBs | EFI_VARIABLE_RUNTIME_ACCESS, EFI_SUCCESS},
      {"NV|BS", kNvBs, EFI_SUCCESS},
      {"NV|BS|RT", kNvBsRt, EFI_SUCCESS},
      {"NV alone", EFI_VARIABLE_NON_VOLATILE, EFI_INVALID_PARAMETER},
      {"RT alone", EFI_VARIABLE_RUNTIME_ACCESS, EFI_INVALID_PARAMETER},
      {"NV|RT", EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_RUNTIME_ACCESS, EFI_INVALID_PARAMETER},
      {"append alone", kAppend, EFI_INVALID_PARAMETER},
      {"hardware error record", kNvBsRt | EFI_VARIABLE_HARDWARE_ERROR_RECORD, EFI_UNSUPPORTED},
      {"authenticated", kNvBsRt | EFI_VARIABLE_AUTHENTICATED_WRITE_ACCESS, EFI_UNSUPPORTED},
      {"time-based authenticated", kNvBsRt | EFI_VARIABLE_TIME_BASED_AUTHENTICATED_WRITE_ACCESS, EFI_UNSUPPORTED},
      {"enhanced authenticated", kNvBsRt | 0x80, EFI_UNSUPPORTED},
      {"unknown bit", kNvBsRt | 0x100, EFI_INVALID_PARAMETER},
  };
  int Index = 0;
  for (const Case &C : Cases) {
    // Every case uses its own name, Var0, Var1 and so on, so an earlier success cannot influence a
    // later case.
    std::u16string Name = u"Var" + Utf8ToUtf16(std::to_string(Index++));
    EXPECT_EQ(Set(Name.c_str(), C.Attributes, {7}), C.Status) << C.What;
    Got G = Get(Name.c_str());
    // A refused write must not leave a variable behind, not even an empty one.
    EXPECT_EQ(G.Status, C.Status == EFI_SUCCESS ? EFI_SUCCESS : EFI_NOT_FOUND) << C.What;
    if (C.Status == EFI_SUCCESS) {
      EXPECT_EQ(G.Attributes, C.Attributes) << C.What;
    }
  }
  EFI_GUID G = kVendor;
  uint8_t Byte = 1;
  EXPECT_EQ(Rt->SetVariable(nullptr, &G, kBs, 1, &Byte), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Rt->SetVariable(N(u"X"), nullptr, kBs, 1, &Byte), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Rt->SetVariable(N(u""), &G, kBs, 1, &Byte), EFI_INVALID_PARAMETER);
  // A size of 1 without data is an error, whereas size 0 without data is a deletion.
  EXPECT_EQ(Rt->SetVariable(N(u"X"), &G, kBs, 1, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Get(u"X").Status, EFI_NOT_FOUND);
}

TEST_F(Variables, AttributesOfAVariableCannotChangeExceptByDeleting) {
  ASSERT_EQ(Set(u"Fixed", kNvBsRt, {1}), EFI_SUCCESS);
  EXPECT_EQ(Set(u"Fixed", kNvBs, {2}), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Set(u"Fixed", kBs | EFI_VARIABLE_RUNTIME_ACCESS, {2}), EFI_INVALID_PARAMETER);
  // Appending is no way round the rule: the remaining attributes still lack the runtime bit the
  // variable has.
  EXPECT_EQ(Set(u"Fixed", kNvBs | kAppend, {2}), EFI_INVALID_PARAMETER);
  Got G = Get(u"Fixed");
  // None of the refused writes may have touched the value or its attributes.
  EXPECT_EQ(G.Data, std::vector<uint8_t>{1});
  EXPECT_EQ(G.Attributes, kNvBsRt);
  // Deleting with other attributes is allowed; the name can then be reused.
  EXPECT_EQ(Set(u"Fixed", kBs, {}), EFI_SUCCESS);
  EXPECT_EQ(Get(u"Fixed").Status, EFI_NOT_FOUND);
  EXPECT_EQ(Set(u"Fixed", kBs, {3}), EFI_SUCCESS);
  EXPECT_EQ(Get(u"Fixed").Attributes, kBs);
}

TEST_F(Variables, DeleteRequestsAllRemoveTheVariable) {
  struct Case {
    const char *What;
    UINT32 Attributes;
    std::vector<uint8_t> Data;
  };
  // Either no attributes or no data is enough to delete. Non-volatile alone is refused for a write
  // that carries data, but with size 0 the request counts as a deletion.
  const Case Cases[] = {
      {"size 0, same attributes", kNvBsRt, {}},
      {"attributes 0 with data", 0, {9, 9}},
      {"attributes 0, size 0", 0, {}},
      {"NV alone, size 0", EFI_VARIABLE_NON_VOLATILE, {}},
  };
  for (const Case &C : Cases) {
    ASSERT_EQ(Set(u"Doomed", kNvBsRt, {1}), EFI_SUCCESS);
    EXPECT_EQ(Set(u"Doomed", C.Attributes, C.Data), EFI_SUCCESS) << C.What;
    EXPECT_EQ(Get(u"Doomed").Status, EFI_NOT_FOUND) << C.What;
    // The same request on a missing variable reports not found, so a caller can tell a deletion
    // from a request that had nothing to do.
    EXPECT_EQ(Set(u"Doomed", C.Attributes, C.Data), EFI_NOT_FOUND) << C.What << " (already gone)";
  }
}

TEST_F(Variables, AppendWriteAddsToTheEnd) {
  ASSERT_EQ(Set(u"Log", kNvBs, {'A', 'B'}), EFI_SUCCESS);
  // The append bit describes the request and is not part of the variable: the stored attributes
  // stay as they were, and the write matches them.
  EXPECT_EQ(Set(u"Log", kNvBs | kAppend, {'C', 'D'}), EFI_SUCCESS);
  EXPECT_EQ(Get(u"Log").Data, (std::vector<uint8_t>{'A', 'B', 'C', 'D'}));
  // Appending nothing changes nothing and deletes nothing.
  EXPECT_EQ(Set(u"Log", kNvBs | kAppend, {}), EFI_SUCCESS);
  EXPECT_EQ(Get(u"Log").Data.size(), 4u);
  EXPECT_EQ(Set(u"Absent", kNvBs | kAppend, {}), EFI_SUCCESS);
  EXPECT_EQ(Get(u"Absent").Status, EFI_NOT_FOUND);
  // Appending to a variable that does not exist creates it.
  EXPECT_EQ(Set(u"Fresh", kBs | kAppend, {5}), EFI_SUCCESS);
  Got G = Get(u"Fresh");
  EXPECT_EQ(G.Data, std::vector<uint8_t>{5});
  // A variable created by appending is stored without the append bit.
  EXPECT_EQ(G.Attributes, kBs);
  Reset();
  // The joined value has to be in the file, not only the part written first.
  EXPECT_EQ(Get(u"Log").Data, (std::vector<uint8_t>{'A', 'B', 'C', 'D'}));
}

TEST_F(Variables, SizeLimitsAndQueryVariableInfo) {
  VariableLimits L = CurrentVariableLimits();
  UINT64 Max = 0, Remaining = 0, Largest = 0;
  ASSERT_EQ(Rt->QueryVariableInfo(kNvBs, &Max, &Remaining, &Largest), EFI_SUCCESS);
  EXPECT_EQ(Max, L.NvStorageSize);
  // Nothing has been stored yet, so the whole store is still free.
  EXPECT_EQ(Remaining, L.NvStorageSize);
  EXPECT_EQ(Largest, L.MaxVariableSize);

  // "Big" takes 8 bytes of name: data may fill the rest of the largest size.
  std::vector<uint8_t> Data(L.MaxVariableSize - 8, 0x5A);
  // The limit covers name and data together. Three letters and the terminator are 4 units, or 8
  // bytes, so this value reaches the limit exactly.
  EXPECT_EQ(Set(u"Big", kNvBs, Data), EFI_SUCCESS);
  ASSERT_EQ(Rt->QueryVariableInfo(kNvBs, &Max, &Remaining, &Largest), EFI_SUCCESS);
  // The footprint takes the name length in characters without the terminator, here 3.
  EXPECT_EQ(Remaining, L.NvStorageSize - VariableFootprint(3, Data.size()));
  // The limit applies to the joined value, so even one appended byte is too many.
  EXPECT_EQ(Set(u"Big", kNvBs | kAppend, {1}), EFI_INVALID_PARAMETER);
  Data.push_back(1);
  EXPECT_EQ(Set(u"Bigger", kNvBs, Data), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Get(u"Big").Data.size(), Data.size() - 1);
  EFI_GUID G = kVendor;
  uint8_t Byte = 0;
  // Only one byte exists behind the pointer. The huge size has to be refused before data is read,
  // and adding the name's size to it must not wrap round to a small number.
  EXPECT_EQ(Rt->SetVariable(N(u"Huge"), &G, kBs, ~(UINTN)0, &Byte), EFI_INVALID_PARAMETER);

  // The volatile store is counted apart from the non-volatile one.
  ASSERT_EQ(Set(u"Temp", kBs, {1, 2, 3}), EFI_SUCCESS);
  ASSERT_EQ(Rt->QueryVariableInfo(kBs, &Max, &Remaining, &Largest), EFI_SUCCESS);
  EXPECT_EQ(Max, L.VolatileStorageSize);
  // Only "Temp" counts here; the large non-volatile variable takes nothing from this store.
  EXPECT_EQ(Remaining, L.VolatileStorageSize - VariableFootprint(4, 3));
}

// The attributes select the store being asked about, so a bare 0 or runtime access alone is
// refused. The append bit, valid in a write, is refused here. All three results are required.
TEST_F(Variables, QueryVariableInfoChecksItsArguments) {
  UINT64 A = 0, B = 0, C = 0;
  struct Case {
    UINT32 Attributes;
    EFI_STATUS Status;
  };
  const Case Cases[] = {
      {0, EFI_INVALID_PARAMETER},
      {EFI_VARIABLE_RUNTIME_ACCESS, EFI_INVALID_PARAMETER},
      {kNvBs | kAppend, EFI_INVALID_PARAMETER},
      {kNvBsRt | EFI_VARIABLE_HARDWARE_ERROR_RECORD, EFI_UNSUPPORTED},
      {kNvBsRt | EFI_VARIABLE_TIME_BASED_AUTHENTICATED_WRITE_ACCESS, EFI_UNSUPPORTED},
      {kNvBsRt, EFI_SUCCESS},
      {kBs, EFI_SUCCESS},
  };
  for (const Case &K : Cases) EXPECT_EQ(Rt->QueryVariableInfo(K.Attributes, &A, &B, &C), K.Status) << K.Attributes;
  EXPECT_EQ(Rt->QueryVariableInfo(kBs, nullptr, &B, &C), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Rt->QueryVariableInfo(kBs, &A, nullptr, &C), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Rt->QueryVariableInfo(kBs, &A, &B, nullptr), EFI_INVALID_PARAMETER);
}

TEST_F(Variables, FullStoreRefusesGrowthAndKeepsTheOldValue) {
  VariableLimits L;
  L.NvStorageSize = 512;
  L.MaxVariableSize = 256;
  // The limits are lowered on the running machine, before anything is stored.
  ASSERT_EQ(SetVariableLimits(L), EFI_SUCCESS);
  ASSERT_EQ(Set(u"A", kNvBs, std::vector<uint8_t>(200, 1)), EFI_SUCCESS);
  ASSERT_EQ(Set(u"B", kNvBs, std::vector<uint8_t>(200, 2)), EFI_SUCCESS);
  // Kept to show that the refused writes below did not rewrite the file.
  std::string File = ReadFile(Path);
  EXPECT_EQ(Set(u"C", kNvBs, std::vector<uint8_t>(100, 3)), EFI_OUT_OF_RESOURCES);
  // 250 bytes and 4 bytes of name stay within the largest variable size of 256, so the refusal
  // comes from the store being full and not from the size of the variable.
  EXPECT_EQ(Set(u"A", kNvBs, std::vector<uint8_t>(250, 4)), EFI_OUT_OF_RESOURCES);
  // A replacement is checked before the old value is given up, so A keeps its 200 bytes.
  EXPECT_EQ(Get(u"A").Data, std::vector<uint8_t>(200, 1));
  EXPECT_EQ(Get(u"C").Status, EFI_NOT_FOUND);
  EXPECT_EQ(ReadFile(Path), File);
  // Shrinking fits, and so does a deletion that makes room.
  EXPECT_EQ(Set(u"A", kNvBs, std::vector<uint8_t>(10, 5)), EFI_SUCCESS);
  EXPECT_EQ(Set(u"C", kNvBs, std::vector<uint8_t>(100, 3)), EFI_SUCCESS);
  // The variables present already need more than 128 bytes. Limits they do not fit are refused as
  // a whole, and the former ones stay in force.
  EXPECT_EQ(SetVariableLimits(VariableLimits{128, 64, 64}), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(CurrentVariableLimits().NvStorageSize, 512u);
  // The volatile store has room of its own.
  EXPECT_EQ(Set(u"V", kBs, std::vector<uint8_t>(200, 6)), EFI_SUCCESS);
}

TEST_F(Variables, SimulatedFullStore) {
  ASSERT_EQ(Set(u"A", kNvBs, {1, 2, 3, 4}), EFI_SUCCESS);
  ASSERT_EQ(Set(u"B", kNvBs, {1}), EFI_SUCCESS);
  SetVariableStoreFull(true);
  // Remaining starts at 1 so that the expected 0 has to come from the call.
  UINT64 Max = 0, Remaining = 1, Largest = 0;
  ASSERT_EQ(Rt->QueryVariableInfo(kNvBs, &Max, &Remaining, &Largest), EFI_SUCCESS);
  EXPECT_EQ(Remaining, 0u);
  EXPECT_EQ(Set(u"New", kNvBs, {1}), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(Set(u"Vol", kBs, {1}), EFI_OUT_OF_RESOURCES);
  // With the store marked full, what counts is growth: five bytes in place of four are refused,
  // while the same size and a deletion pass. The mark covers the volatile store too.
  EXPECT_EQ(Set(u"A", kNvBs, {1, 2, 3, 4, 5}), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(Set(u"A", kNvBs, {9, 9, 9, 9}), EFI_SUCCESS);  // same size
  EXPECT_EQ(Set(u"B", kNvBs, {}), EFI_SUCCESS);
  SetVariableStoreFull(false);
  EXPECT_EQ(Set(u"New", kNvBs, {1}), EFI_SUCCESS);
}

TEST_F(Variables, GetNextVariableNameWalksEveryVariableOnce) {
  const char16_t *Names[] = {u"Alpha", u"B", u"A much longer variable name than the others", u"Delta", u"E"};
  for (const char16_t *Name : Names) ASSERT_EQ(Set(Name, kNvBs, {1}), EFI_SUCCESS);
  ASSERT_EQ(Set(u"Alpha", kBs, {2}, kOther), EFI_SUCCESS);  // same name, other GUID
  ASSERT_EQ(Set(u"Volatile", kBs, {3}), EFI_SUCCESS);

  auto All = Walk();
  // The host's list has to give the same variables in the same order as the firmware's walk.
  std::vector<NvramVariable> Listed = HostListVariables();
  ASSERT_EQ(All.size(), 7u);
  ASSERT_EQ(Listed.size(), All.size());
  for (size_t I = 0; I < All.size(); I++) {
    EXPECT_EQ(All[I].first, Listed[I].Name);
    EXPECT_EQ(All[I].second, GuidToText(Listed[I].Guid));
  }
  // Collecting the pairs in a set shows that none was given twice. The pair includes the GUID, as
  // "Alpha" exists under two of them.
  std::set<std::pair<std::u16string, std::string>> Unique(All.begin(), All.end());
  EXPECT_EQ(Unique.size(), All.size());
  EXPECT_TRUE(Unique.count({u"Alpha", GuidToText(kOther)}));

  // Delete the first, one in the middle and the last: the walk shows the rest.
  ASSERT_EQ(Set(All.front().first.c_str(), 0, {}, kVendor), EFI_SUCCESS);
  // The first entry of the walk has to be neither Delta nor Volatile, or this or the next deletion
  // would find nothing and the assertion would stop the test.
  ASSERT_EQ(Set(u"Delta", 0, {}), EFI_SUCCESS);
  ASSERT_EQ(Set(u"Volatile", 0, {}), EFI_SUCCESS);
  auto Rest = Walk();
  std::set<std::pair<std::u16string, std::string>> Left(Rest.begin(), Rest.end());
  // The deleted names are taken out of the earlier result, which leaves the four that have to
  // remain. Sets are compared, so the order does not matter.
  Unique.erase({All.front().first, GuidToText(kVendor)});
  Unique.erase({u"Delta", GuidToText(kVendor)});
  Unique.erase({u"Volatile", GuidToText(kVendor)});
  EXPECT_EQ(Left, Unique);
  EXPECT_EQ(Rest.size(), 4u);
}

TEST_F(Variables, GetNextVariableNameErrors) {
  ASSERT_EQ(Set(u"Only", kBs, {1}), EFI_SUCCESS);
  CHAR16 Name[64] = {0};
  EFI_GUID Guid{};
  UINTN Size = 2;  // room for the empty start name only
  EXPECT_EQ(Rt->GetNextVariableName(&Size, Name, &Guid), EFI_BUFFER_TOO_SMALL);
  // "Only" has four letters and a terminator, so 5 units or 10 bytes.
  EXPECT_EQ(Size, 10u);
  EXPECT_EQ(Name[0], 0);  // untouched
  Size = sizeof Name;
  ASSERT_EQ(Rt->GetNextVariableName(&Size, Name, &Guid), EFI_SUCCESS);
  EXPECT_EQ(std::u16string(Name), u"Only");
  EXPECT_EQ(Size, 10u);
  EXPECT_TRUE(Guid == kVendor);
  // Size is input and output: the previous call left 10 in it, so it has to be set to the full
  // buffer again.
  Size = sizeof Name;
  // Name and Guid still hold the last variable, so nothing follows and the walk ends normally.
  EXPECT_EQ(Rt->GetNextVariableName(&Size, Name, &Guid), EFI_NOT_FOUND);

  // A name and GUID that are not a variable.
  EFI_GUID Wrong = kOther;
  Size = sizeof Name;
  // The name exists but not under this GUID. An unknown position is an error, unlike the regular
  // end of the walk.
  EXPECT_EQ(Rt->GetNextVariableName(&Size, Name, &Wrong), EFI_INVALID_PARAMETER);
  CHAR16 Unknown[] = u"Nope";
  Size = sizeof Unknown;
  EXPECT_EQ(Rt->GetNextVariableName(&Size, Unknown, &Guid), EFI_INVALID_PARAMETER);
  // The name must end inside the buffer the size describes.
  CHAR16 Unterminated[4] = {u'O', u'n', u'l', u'y'};
  // The four letters fill the 8 bytes completely and leave no terminator within the given size.
  Size = sizeof Unterminated;
  EXPECT_EQ(Rt->GetNextVariableName(&Size, Unterminated, &Guid), EFI_INVALID_PARAMETER);
  Size = 0;
  EXPECT_EQ(Rt->GetNextVariableName(&Size, Name, &Guid), EFI_INVALID_PARAMETER);
  Size = sizeof Name;
  EXPECT_EQ(Rt->GetNextVariableName(nullptr, Name, &Guid), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Rt->GetNextVariableName(&Size, nullptr, &Guid), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Rt->GetNextVariableName(&Size, Name, nullptr), EFI_INVALID_PARAMETER);
  // Deleting the variable the walk stands on ends the walk there.
  std::memcpy(Name, u"Only", 10);
  // The position is a name and not an index. Once its variable is gone the service cannot tell
  // what comes next, so a loop that deletes while walking has to start again from the empty name.
  ASSERT_EQ(Set(u"Only", 0, {}), EFI_SUCCESS);
  Size = sizeof Name;
  EXPECT_EQ(Rt->GetNextVariableName(&Size, Name, &Guid), EFI_INVALID_PARAMETER);
}

TEST_F(Variables, NonVolatileVariablesSurviveAResetAndVolatileOnesDoNot) {
  // Spaces, a number sign, a backslash and letters outside ASCII have to survive being written to
  // the text file and read back.
  const char16_t *Odd = u"Odd name #1 \\ \u00E9\u6F22";
  ASSERT_EQ(Set(u"Kept", kNvBsRt, {1, 2, 3}), EFI_SUCCESS);
  ASSERT_EQ(Set(Odd, kNvBs, std::vector<uint8_t>(300, 7), kOther), EFI_SUCCESS);
  // Written and then deleted before the reset, so the deletion has to reach the file as well.
  ASSERT_EQ(Set(u"Gone", kNvBs, {4}), EFI_SUCCESS);
  ASSERT_EQ(Set(u"Gone", 0, {}), EFI_SUCCESS);
  ASSERT_EQ(Set(u"Temp", kBs | EFI_VARIABLE_RUNTIME_ACCESS, {5}), EFI_SUCCESS);
  Reset();
  Got Kept = Get(u"Kept");
  EXPECT_EQ(Kept.Status, EFI_SUCCESS);
  EXPECT_EQ(Kept.Attributes, kNvBsRt);
  EXPECT_EQ(Kept.Data, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(Get(Odd, kOther).Data, std::vector<uint8_t>(300, 7));
  EXPECT_EQ(Get(u"Gone").Status, EFI_NOT_FOUND);
  EXPECT_EQ(Get(u"Temp").Status, EFI_NOT_FOUND);
  EXPECT_EQ(Walk().size(), 2u);
  // Only non-volatile variables reach the file.
  EXPECT_EQ(ReadFile(Path).find("Temp"), std::string::npos);
}

TEST_F(Variables, WithoutAFileNonVolatileVariablesLiveInMemory) {
  M.reset();
  // An empty path means that no file is used. The machine from SetUp is released first.
  Start("");
  ASSERT_EQ(Set(u"Kept", kNvBs, {1}), EFI_SUCCESS);
  EXPECT_EQ(Get(u"Kept").Data, std::vector<uint8_t>{1});
  M.reset();
  Start("");
  EXPECT_EQ(Get(u"Kept").Status, EFI_NOT_FOUND);
  // Also shows that the machine built in SetUp, which stored nothing, created no file on its own.
  EXPECT_TRUE(DirEntries().empty());
}

TEST_F(Variables, AFailedWriteLeavesTheValueAndTheFile) {
  struct Case {
    const char *What;
    // A lambda without captures converts to a plain function pointer, so the table can hold the
    // injections and run each one at its turn.
    void (*Inject)();
    EFI_STATUS Status;
  };
  const Case Cases[] = {
      {"next write", [] { FailNextSetVariables(1); }, EFI_DEVICE_ERROR},
      {"next write, given status", [] { FailNextSetVariables(1, EFI_VOLUME_FULL); }, EFI_VOLUME_FULL},
      {"by name", [] { FailSetVariableNamed(u"Setup"); }, EFI_DEVICE_ERROR},
      {"file write", [] { FailNextNvramWrites(1); }, EFI_DEVICE_ERROR},
      {"store full", [] { SetVariableStoreFull(true); }, EFI_OUT_OF_RESOURCES},
      {"read-only", [] { SetVariableStoreReadOnly(true); }, EFI_WRITE_PROTECTED},
  };
  for (const Case &C : Cases) {
    // Sets the same starting value in each pass. The reset at the end of the previous pass has
    // removed its fault, so this write has to succeed.
    ASSERT_EQ(Set(u"Setup", kNvBs, {1, 2}), EFI_SUCCESS);
    std::string File = ReadFile(Path);
    C.Inject();
    // The new value is one byte longer on purpose: a store that is only marked full would accept a
    // value of the same size.
    EXPECT_EQ(Set(u"Setup", kNvBs, {3, 4, 5}), C.Status) << C.What;
    EXPECT_EQ(Get(u"Setup").Data, (std::vector<uint8_t>{1, 2})) << C.What;
    EXPECT_EQ(ReadFile(Path), File) << C.What;
    // A failed write must not leave a temporary file beside the store.
    EXPECT_EQ(DirEntries(), std::vector<std::string>{"nvram.txt"}) << C.What;
    Reset();  // drops the fault, and shows what the file holds
    EXPECT_EQ(Get(u"Setup").Data, (std::vector<uint8_t>{1, 2})) << C.What;
  }
}

TEST_F(Variables, FaultsCountAndTarget) {
  ASSERT_EQ(Set(u"A", kNvBs, {1}), EFI_SUCCESS);
  // The count covers the next two requests, here a write and a delete; the third one goes through.
  FailNextSetVariables(2);
  EXPECT_EQ(Set(u"A", kNvBs, {2}), EFI_DEVICE_ERROR);
  EXPECT_EQ(Set(u"A", 0, {}), EFI_DEVICE_ERROR);  // a delete counts as a write
  EXPECT_EQ(Set(u"A", kNvBs, {3}), EFI_SUCCESS);

  // A fault by name is not used up. It hits writes and deletes of "A" under either GUID until it
  // is cleared, and leaves "B" alone.
  FailSetVariableNamed(u"A", EFI_ACCESS_DENIED);
  EXPECT_EQ(Set(u"A", kNvBs, {4}, kOther), EFI_ACCESS_DENIED);  // any GUID
  EXPECT_EQ(Set(u"B", kNvBs, {4}), EFI_SUCCESS);
  EXPECT_EQ(Set(u"A", 0, {}), EFI_ACCESS_DENIED);
  EXPECT_EQ(Get(u"A").Data, std::vector<uint8_t>{3});
  // Host access bypasses injected faults.
  EXPECT_EQ(HostSetVariable(u"A", kVendor, kNvBs, {5}), EFI_SUCCESS);
  ClearVariableFaults();
  EXPECT_EQ(Set(u"A", kNvBs, {6}), EFI_SUCCESS);

  // A failed file write on a delete keeps the variable too.
  FailNextNvramWrites(1);
  EXPECT_EQ(Set(u"A", 0, {}), EFI_DEVICE_ERROR);
  // The variable may leave memory only if the file could be written. Otherwise memory and file
  // would disagree until the next start.
  EXPECT_EQ(Get(u"A").Data, std::vector<uint8_t>{6});
  Reset();
  EXPECT_EQ(Get(u"A").Data, std::vector<uint8_t>{6});
}

TEST_F(Variables, ReadOnlyStore) {
  ASSERT_EQ(Set(u"A", kNvBs, {1}), EFI_SUCCESS);
  SetVariableStoreReadOnly(true);
  EXPECT_TRUE(VariableStoreReadOnly());
  EXPECT_EQ(Set(u"A", kNvBs, {2}), EFI_WRITE_PROTECTED);
  EXPECT_EQ(Set(u"A", 0, {}), EFI_WRITE_PROTECTED);
  // Protection also covers volatile variables, although they never go to the file.
  EXPECT_EQ(Set(u"V", kBs, {2}), EFI_WRITE_PROTECTED);
  // Host access passes injected faults but not this protection.
  EXPECT_EQ(HostSetVariable(u"A", kVendor, kNvBs, {2}), EFI_WRITE_PROTECTED);
  EXPECT_EQ(Get(u"A").Data, std::vector<uint8_t>{1});
  SetVariableStoreReadOnly(false);
  EXPECT_EQ(Set(u"A", kNvBs, {2}), EFI_SUCCESS);
}

TEST_F(Variables, RewritesReplaceTheFileAndNeverTruncateIt) {
  ASSERT_EQ(Set(u"A", kNvBs, {1}), EFI_SUCCESS);
  std::string Old = ReadFile(Path);
  struct stat Before;
  ASSERT_EQ(::stat(Path.c_str(), &Before), 0);
  // Opened before the rewrite, this stream stays tied to the old file. If the store truncated or
  // overwrote it in place, the text read below would change. The open handle also keeps the old
  // inode number from being reused, so the comparison of inode numbers is reliable.
  std::ifstream Held(Path, std::ios::binary);
  ASSERT_EQ(Set(u"B", kNvBs, std::vector<uint8_t>(4000, 2)), EFI_SUCCESS);
  std::stringstream Seen;
  Seen << Held.rdbuf();
  EXPECT_EQ(Seen.str(), Old);  // the old file was left whole
  struct stat After;
  ASSERT_EQ(::stat(Path.c_str(), &After), 0);
  EXPECT_NE(Before.st_ino, After.st_ino);
  // The temporary file used for the replacement has to be gone afterwards.
  EXPECT_EQ(DirEntries(), std::vector<std::string>{"nvram.txt"});
  std::vector<NvramVariable> Parsed;
  std::string Error;
  ASSERT_TRUE(ParseNvramText(ReadFile(Path), &Parsed, &Error)) << Error;
  EXPECT_EQ(Parsed.size(), 2u);
}

TEST_F(Variables, TraceNamesEveryWriteAndItsFailure) {
  ASSERT_EQ(Set(u"Boot Mode", kNvBsRt, {1, 2, 3, 4}), EFI_SUCCESS);
  // Attributes 0 with no data is traced as a deletion, not as a write of size 0.
  ASSERT_EQ(Set(u"Boot Mode", 0, {}), EFI_SUCCESS);
  FailNextSetVariables(1);
  EXPECT_EQ(Set(u"X", kBs, {1}), EFI_DEVICE_ERROR);
  EXPECT_EQ(Set(u"Y", 0, {}), EFI_NOT_FOUND);
  std::string Guid = GuidLabel(kVendor);
  auto Sets = TraceLinesOfKind("variable.set");
  auto Deletes = TraceLinesOfKind("variable.delete");
  ASSERT_EQ(Sets.size(), 2u);
  ASSERT_EQ(Deletes.size(), 2u);
  // Cuts off everything up to the first space, so the leading field of a trace line does not take
  // part in the comparison.
  auto Text = [](const std::string &Line) { return Line.substr(Line.find(' ') + 1); };
  // The space in the name is written as an escape, which keeps the fields of the line separable at
  // spaces.
  EXPECT_EQ(Text(Sets[0]), "variable.set Boot\\u0020Mode " + Guid + " size=4 attr=0x7");
  EXPECT_EQ(Text(Deletes[0]), "variable.delete Boot\\u0020Mode " + Guid);
  EXPECT_EQ(Text(Sets[1]), "variable.set X " + Guid + " size=1 attr=0x2 status=EFI_DEVICE_ERROR");
  // A deletion that found nothing is traced too, with its status. Successful lines carry no
  // status.
  EXPECT_EQ(Text(Deletes[1]), "variable.delete Y " + Guid + " status=EFI_NOT_FOUND");
}

TEST_F(Variables, MalformedFileAtStartIsRefusedAndProtected) {
  M.reset();
  // The second line is valid and the third is not. Reading has to be all or nothing, so the
  // variable from the valid line must not appear.
  std::string Bad = "x900-nvram 1\n12345678-9ABC-DEF0-0123-456789ABCDEF A 0x3 01\nbroken line\n";
  // The temporary stream closes at the end of the statement, so the text is complete on disk
  // before the machine starts.
  std::ofstream(Path) << Bad;
  Start();
  EXPECT_NE(NvramLoadError().find("line 3"), std::string::npos) << NvramLoadError();
  EXPECT_EQ(Get(u"A").Status, EFI_NOT_FOUND);  // nothing of a refused file is used
  // Writing would replace the refused file and lose its content, so non-volatile writes are
  // blocked. Volatile variables need no file and still work.
  EXPECT_EQ(Set(u"New", kNvBs, {1}), EFI_WRITE_PROTECTED);
  EXPECT_EQ(Set(u"Vol", kBs, {1}), EFI_SUCCESS);
  EXPECT_EQ(ReadFile(Path), Bad);

  std::string Good = Dir + "/good.txt";
  std::string Error;
  ASSERT_TRUE(WriteNvramFile(Good, {{kVendor, u"A", kNvBs, {9}}}, &Error));
  // Loading a good file clears the error and lifts the protection. It replaces the non-volatile
  // variables and keeps the volatile ones.
  ASSERT_TRUE(LoadNvramFile(Good, &Error)) << Error;
  EXPECT_TRUE(NvramLoadError().empty());
  EXPECT_EQ(Get(u"A").Data, std::vector<uint8_t>{9});
  EXPECT_EQ(Get(u"Vol").Data, std::vector<uint8_t>{1});
  EXPECT_EQ(Set(u"New", kNvBs, {1}), EFI_SUCCESS);
  Reset();
  // The reset reads the machine's own path, not good.txt, so the loaded variable has to have been
  // written there.
  EXPECT_EQ(Get(u"A").Data, std::vector<uint8_t>{9});
  EXPECT_EQ(Get(u"New").Data, std::vector<uint8_t>{1});
}

TEST_F(Variables, FileBeyondTheLimitsIsRefused) {
  ASSERT_EQ(Set(u"A", kNvBs, std::vector<uint8_t>(1000, 1)), EFI_SUCCESS);
  M.reset();
  // The default limits apply to machines built later, so they are set between releasing the old
  // machine and starting the new one. Here 1000 bytes exceed the largest variable size of 512.
  SetDefaultVariableLimits(VariableLimits{4096, 4096, 512});
  Start();
  EXPECT_NE(NvramLoadError().find("largest variable"), std::string::npos) << NvramLoadError();
  M.reset();
  // The variable is now within the largest size of 2048, but its data, name and overhead together
  // exceed the 1024 bytes of the store.
  SetDefaultVariableLimits(VariableLimits{1024, 4096, 2048});
  Start();
  EXPECT_NE(NvramLoadError().find("more than the store"), std::string::npos) << NvramLoadError();
  M.reset();
  SetDefaultVariableLimits(VariableLimits{});
  Start();
  EXPECT_TRUE(NvramLoadError().empty());
  // Both refusals left the file alone, so with the normal limits it loads in full.
  EXPECT_EQ(Get(u"A").Data.size(), 1000u);
}

TEST_F(Variables, HostAccess) {
  EXPECT_EQ(HostSetVariable(u"H", kVendor, kNvBs, {1, 2}), EFI_SUCCESS);
  EXPECT_EQ(HostSetVariable(u"H", kVendor, kBs, {1}), EFI_INVALID_PARAMETER);  // same rules
  EXPECT_EQ(HostSetVariable(u"", kVendor, kBs, {1}), EFI_INVALID_PARAMETER);
  // The explicit length keeps the zero in the middle. A name with an embedded terminator is
  // refused, as firmware calls could not express it.
  EXPECT_EQ(HostSetVariable(std::u16string(u"a\0b", 3), kVendor, kBs, {1}), EFI_INVALID_PARAMETER);
  EXPECT_EQ(HostSetVariable(u"T", kOther, kBs, {3}), EFI_SUCCESS);
  std::vector<uint8_t> Data;
  UINT32 Attributes = 0;
  ASSERT_TRUE(HostGetVariable(u"H", kVendor, &Data, &Attributes));
  EXPECT_EQ(Data, (std::vector<uint8_t>{1, 2}));
  EXPECT_EQ(Attributes, kNvBs);
  EXPECT_FALSE(HostGetVariable(u"H", kOther, &Data));
  EXPECT_EQ(Get(u"H").Data, (std::vector<uint8_t>{1, 2}));  // visible to the firmware
  EXPECT_EQ(HostListVariables().size(), 2u);

  std::string Saved = Dir + "/saved.txt", Error;
  // The volatile variable T is present but does not go into the saved file.
  ASSERT_TRUE(SaveNvramFile(Saved, &Error)) << Error;
  EXPECT_EQ(HostDeleteVariable(u"H", kVendor), EFI_SUCCESS);
  EXPECT_EQ(HostDeleteVariable(u"H", kVendor), EFI_NOT_FOUND);
  EXPECT_EQ(Get(u"H").Status, EFI_NOT_FOUND);
  // H was deleted in the meantime, so the value checked next can only come from the saved file.
  ASSERT_TRUE(LoadNvramFile(Saved, &Error)) << Error;
  EXPECT_EQ(Get(u"H").Data, (std::vector<uint8_t>{1, 2}));
  EXPECT_EQ(Get(u"T", kOther).Data, std::vector<uint8_t>{3});  // volatile ones stay

  // A bad or missing file changes nothing.
  std::ofstream(Dir + "/bad.txt") << "x900-nvram 1\nrubbish\n";
  // The header line is right and the second line is not. The error has to name the line, and the
  // variables present must stay.
  EXPECT_FALSE(LoadNvramFile(Dir + "/bad.txt", &Error));
  EXPECT_NE(Error.find("line 2"), std::string::npos) << Error;
  EXPECT_FALSE(LoadNvramFile(Dir + "/none.txt", &Error));
  EXPECT_EQ(Get(u"H").Data, (std::vector<uint8_t>{1, 2}));
  Reset();
  // The deletion had removed H from the machine's file and nothing was set since. H is back after
  // the reset because loading itself writes the loaded variables to that file.
  EXPECT_EQ(Get(u"H").Data, (std::vector<uint8_t>{1, 2}));
}

}  // namespace
}  // namespace host
