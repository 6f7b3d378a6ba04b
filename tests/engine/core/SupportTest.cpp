#include "engine/core/Support.h"

#include <cstring>
#include <string>
#include <vector>

#include "../EngineFixture.h"
#include "core/Protocols.h"
#include "core/Trace.h"
#include "core/Variables.h"

namespace {

const EFI_GUID kVendor = kTestFormsetGuid;

class SupportTest : public EngineTest {};

TEST_F(SupportTest, GetVariableAllocAddsATerminatingByte) {
  ASSERT_EQ(host::HostSetVariable(u"Five", kVendor, 3, {1, 2, 3, 4, 5}), EFI_SUCCESS);
  UINT32 Attributes = 0;
  UINTN Size = 99;
  UINT8 *Data = (UINT8 *)GetVariableAlloc(u"Five", &kVendor, &Attributes, &Size);
  ASSERT_NE(Data, nullptr);
  EXPECT_EQ(Size, 5u);
  EXPECT_EQ(Attributes, 3u);
  uint64_t BlockSize = 0;
  ASSERT_TRUE(host::IsLivePoolBlock(Data, &BlockSize));
  EXPECT_EQ(BlockSize, 6u);
  EXPECT_EQ(std::vector<UINT8>(Data, Data + 6), (std::vector<UINT8>{1, 2, 3, 4, 5, 0}));
  FreePool(Data);

  // Without an attributes pointer the read works the same.
  Data = (UINT8 *)GetVariableAlloc(u"Five", &kVendor, nullptr, &Size);
  ASSERT_NE(Data, nullptr);
  FreePool(Data);
}

TEST_F(SupportTest, GetVariableAllocGivesNothingForAMissingOrUnreadableVariable) {
  UINTN Size = 7;
  EXPECT_EQ(GetVariableAlloc(u"Missing", &kVendor, nullptr, &Size), nullptr);
  EXPECT_EQ(Size, 0u);

  ASSERT_EQ(host::HostSetVariable(u"Five", kVendor, 3, {1, 2, 3, 4, 5}), EFI_SUCCESS);
  uint64_t Before = LiveBlocks();
  host::PoolFailNthAllocation(1);
  Size = 7;
  EXPECT_EQ(GetVariableAlloc(u"Five", &kVendor, nullptr, &Size), nullptr);
  EXPECT_EQ(Size, 0u);
  EXPECT_EQ(LiveBlocks(), Before);
}

int gSignals;
VOID EFIAPI CountSignal(EFI_EVENT, VOID *) { gSignals++; }

TEST_F(SupportTest, SignalGuidEventReachesListenersAndLeavesNoHandle) {
  gSignals = 0;
  EFI_EVENT Event = nullptr;
  ASSERT_EQ(Bs->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, CountSignal, nullptr, &Event), EFI_SUCCESS);
  void *Registration = nullptr;
  EFI_GUID Phase = kVendor;
  ASSERT_EQ(Bs->RegisterProtocolNotify(&Phase, Event, &Registration), EFI_SUCCESS);
  size_t Handles = host::AllHandlesInOrder().size();
  EXPECT_EQ(SignalGuidEvent(&kVendor), EFI_SUCCESS);
  EXPECT_EQ(gSignals, 1);
  EXPECT_TRUE(host::HandlesWithProtocol(kVendor).empty());
  EXPECT_EQ(host::AllHandlesInOrder().size(), Handles);
  EXPECT_EQ(SignalGuidEvent(nullptr), EFI_SUCCESS);
  Bs->CloseEvent(Event);
}

TEST_F(SupportTest, ReallocateBufferKeepsThePrefixAndZeroesTheRest) {
  UINT8 *Old = (UINT8 *)AllocatePool(4);
  memcpy(Old, "\x01\x02\x03\x04", 4);
  UINT8 *Smaller = (UINT8 *)ReallocateBuffer(Old, 4, 2);
  ASSERT_NE(Smaller, nullptr);
  EXPECT_FALSE(host::IsLivePoolBlock(Old));
  EXPECT_EQ(std::vector<UINT8>(Smaller, Smaller + 2), (std::vector<UINT8>{1, 2}));
  UINT8 *Larger = (UINT8 *)ReallocateBuffer(Smaller, 2, 5);
  ASSERT_NE(Larger, nullptr);
  EXPECT_EQ(std::vector<UINT8>(Larger, Larger + 5), (std::vector<UINT8>{1, 2, 0, 0, 0}));

  // A failed allocation keeps the old buffer.
  host::PoolFailNthAllocation(1);
  EXPECT_EQ(ReallocateBuffer(Larger, 5, 50), nullptr);
  EXPECT_TRUE(host::IsLivePoolBlock(Larger));
  FreePool(Larger);

  UINT8 *Fresh = (UINT8 *)ReallocateBuffer(nullptr, 10, 3);
  ASSERT_NE(Fresh, nullptr);
  EXPECT_EQ(std::vector<UINT8>(Fresh, Fresh + 3), (std::vector<UINT8>{0, 0, 0}));
  FreePool(Fresh);
}

using Bytes = std::vector<UINT8>;
Bytes Node(UINT8 Type, UINT8 SubType, const Bytes &Data) {
  Bytes N(4 + Data.size());
  N[0] = Type;
  N[1] = SubType;
  N[2] = (UINT8)N.size();
  N[3] = (UINT8)(N.size() >> 8);
  for (size_t I = 0; I < Data.size(); I++) N[4 + I] = Data[I];
  return N;
}
const Bytes kEnd = {END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, 4, 0};
const Bytes kPci = Node(HARDWARE_DEVICE_PATH, HW_PCI_DP, {0, 0x1F});
const Bytes kSata = Node(MESSAGING_DEVICE_PATH, MSG_SATA_DP, {0, 0, 0xFF, 0xFF, 0, 0});
Bytes Path(std::initializer_list<Bytes> Nodes) {
  Bytes Out;
  for (const Bytes &N : Nodes) Out.insert(Out.end(), N.begin(), N.end());
  Out.insert(Out.end(), kEnd.begin(), kEnd.end());
  return Out;
}
const EFI_DEVICE_PATH_PROTOCOL *Dp(const Bytes &B) { return (const EFI_DEVICE_PATH_PROTOCOL *)B.data(); }
Bytes Take(EFI_DEVICE_PATH_PROTOCOL *P) {
  if (P == nullptr) return {};
  Bytes Out((const UINT8 *)P, (const UINT8 *)P + GetDevicePathSize(P));
  FreePool(P);
  return Out;
}

TEST_F(SupportTest, AppendDevicePathJoinsTheNodesWithOneEnd) {
  Bytes First = Path({kPci}), Second = Path({kSata});
  EXPECT_EQ(Take(EngineAppendDevicePath(Dp(First), Dp(Second))), Path({kPci, kSata}));
  EXPECT_EQ(Take(EngineAppendDevicePath(Dp(First), nullptr)), First);
  EXPECT_EQ(Take(EngineAppendDevicePath(nullptr, Dp(Second))), Second);
  EXPECT_EQ(Take(EngineAppendDevicePath(nullptr, nullptr)), kEnd);
  EXPECT_EQ(Take(EngineAppendDevicePath(Dp(kEnd), Dp(Second))), Second);

  Bytes Broken = {HARDWARE_DEVICE_PATH, HW_PCI_DP, 0, 0};  // a zero-length node never ends
  EXPECT_EQ(GetDevicePathSize(Dp(Broken)), 0u);
  EXPECT_EQ(EngineAppendDevicePath(Dp(Broken), Dp(Second)), nullptr);
  EXPECT_EQ(EngineAppendDevicePath(Dp(First), Dp(Broken)), nullptr);
}

// A node must hold at least its own header. Each short node below is
// followed by bytes that a reader stepping over its length would take for a
// node of 4 and an end node, so only the length check refuses it.
TEST_F(SupportTest, DevicePathNodesShorterThanTheirHeaderAreRefused) {
  Bytes One(1 + 256 + 4, 0);
  Bytes Head = {HARDWARE_DEVICE_PATH, HW_PCI_DP, 1, 0, 1};  // the node at 1 is 0x100 long
  std::copy(Head.begin(), Head.end(), One.begin());
  std::copy(kEnd.begin(), kEnd.end(), One.begin() + 1 + 256);
  struct Case {
    const char *What;
    Bytes Path;
    UINTN Size;
  } Cases[] = {
      {"header only", {HARDWARE_DEVICE_PATH, HW_PCI_DP, 4, 0, 0x7F, 0xFF, 4, 0}, 8},
      {"three", {HARDWARE_DEVICE_PATH, HW_PCI_DP, 3, 0, 0, 4, 0, 0x7F, 0xFF, 4, 0}, 0},
      {"two", {HARDWARE_DEVICE_PATH, HW_PCI_DP, 2, 0, 4, 0, 0x7F, 0xFF, 4, 0}, 0},
      {"one", One, 0},
  };
  for (const Case &C : Cases) EXPECT_EQ(GetDevicePathSize(Dp(C.Path)), C.Size) << C.What;
}

// A path is at most 1 MiB long, its end node included.
TEST_F(SupportTest, DevicePathsAreAtMostOneMebibyte) {
  for (UINTN Size : {(UINTN)0x100000, (UINTN)0x100001}) {
    Bytes P;
    UINTN Left = Size - 4;
    while (Left > 0) {
      UINTN Length = Left >= 0xFFFC + 4 ? 0xFFFC : Left;
      Bytes N = Node(HARDWARE_DEVICE_PATH, HW_VENDOR_DP, Bytes(Length - 4, 0));
      P.insert(P.end(), N.begin(), N.end());
      Left -= Length;
    }
    P.insert(P.end(), kEnd.begin(), kEnd.end());
    ASSERT_EQ(P.size(), Size);
    EXPECT_EQ(GetDevicePathSize(Dp(P)), Size <= MAX_DEVICE_PATH_SIZE ? Size : 0u) << Size;
  }
}

Bytes FileNode(const std::u16string &Name) {
  Bytes Data;
  for (char16_t C : Name) Data.insert(Data.end(), {(UINT8)C, (UINT8)(C >> 8)});
  Data.insert(Data.end(), {0, 0});
  return Node(MEDIA_DEVICE_PATH, MEDIA_FILEPATH_DP, Data);
}

TEST_F(SupportTest, BuildFileDevicePathWithAndWithoutADevice) {
  uint64_t Before = LiveBlocks();
  EXPECT_EQ(Take(BuildFileDevicePath(nullptr, u"\\EFI\\BOOT\\BOOTX64.EFI")),
            Path({FileNode(u"\\EFI\\BOOT\\BOOTX64.EFI")}));
  EXPECT_EQ(LiveBlocks(), Before);

  Bytes Disk = Path({kPci, kSata});
  EFI_HANDLE Handle = host::NewHandleWithDevicePath(Dp(Disk));
  ASSERT_NE(Handle, nullptr);
  Before = LiveBlocks();
  EXPECT_EQ(Take(BuildFileDevicePath(Handle, u"A.CMO")), Path({kPci, kSata, FileNode(u"A.CMO")}));
  EXPECT_EQ(LiveBlocks(), Before);  // the temporary node is freed

  // A handle without a device path leaves the file node alone.
  EFI_HANDLE Bare = nullptr;
  EFI_GUID Other = kVendor;
  ASSERT_EQ(Bs->InstallProtocolInterface(&Bare, &Other, EFI_NATIVE_INTERFACE, nullptr), EFI_SUCCESS);
  EXPECT_EQ(Take(BuildFileDevicePath(Bare, u"x")), Path({FileNode(u"x")}));

  std::u16string Huge(40000, u'a');  // more than one node can hold
  EXPECT_EQ(BuildFileDevicePath(nullptr, Huge.c_str()), nullptr);
}

TEST_F(SupportTest, StringRoutines) {
  CHAR16 Text[16] = u"Boot";
  AppendString(Text, u"0001");
  EXPECT_EQ(std::u16string(Text), u"Boot0001");
  AppendString(Text, u"");
  EXPECT_EQ(std::u16string(Text), u"Boot0001");

  CHAR16 Small[6] = u"abc";
  EXPECT_EQ(AppendStringBounded(Small, 6, u"de"), EFI_SUCCESS);
  EXPECT_EQ(std::u16string(Small), u"abcde");
  EXPECT_EQ(AppendStringBounded(Small, 6, u"f"), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(std::u16string(Small), u"abcde");

  struct Compare {
    const char16_t *A, *B;
    UINTN Count;
    INTN Want;
  };
  const Compare Cases[] = {
      {u"abc", u"abd", 2, 0},    {u"abc", u"abd", 3, 'c' - 'd'}, {u"ab", u"ab", 10, 0},
      {u"ab", u"abc", 10, -'c'}, {u"abc", u"ab", 3, 'c'},        {u"", u"", 1, 0},
      {u"x", u"y", 0, 0},        {nullptr, u"", 5, 0},
  };
  for (const Compare &C : Cases) EXPECT_EQ(CompareStringN(C.A, C.B, C.Count), C.Want) << (C.A ? "" : "null");

  const CHAR16 *Hay = u"SATA6G_1: ST1000";
  EXPECT_EQ(FindSubString(Hay, u"6G_"), Hay + 4);
  EXPECT_EQ(FindSubString(Hay, u""), Hay);
  EXPECT_EQ(FindSubString(Hay, u"ST1000"), Hay + 10);
  EXPECT_EQ(FindSubString(Hay, u"ST10000"), nullptr);
  EXPECT_EQ(FindSubString(u"", u"a"), nullptr);
  const CHAR16 *Aab = u"aab";
  EXPECT_EQ(FindSubString(Aab, u"ab"), Aab + 1);
}

TEST_F(SupportTest, ZeroFreeStringFreesAndClears) {
  CHAR16 *Password = (CHAR16 *)AllocateCopyPool(sizeof(u"secret"), u"secret");
  ASSERT_NE(Password, nullptr);
  uint64_t Before = LiveBlocks();
  ZeroFreeString(&Password);
  EXPECT_EQ(Password, nullptr);
  EXPECT_EQ(LiveBlocks(), Before - 1);
  ZeroFreeString(&Password);  // nothing to do
  ZeroFreeString(nullptr);
}

TEST_F(SupportTest, FreePoolAndClearOnlyFreesWhatIsThere) {
  VOID *Buffer = AllocatePool(8);
  EXPECT_EQ(FreePoolAndClear(&Buffer), EFI_SUCCESS);
  EXPECT_EQ(Buffer, nullptr);
  EXPECT_EQ(FreePoolAndClear(&Buffer), EFI_SUCCESS);
  EXPECT_EQ(FreePoolAndClear((VOID **)nullptr), EFI_SUCCESS);
  UINT32 *Typed = (UINT32 *)AllocatePool(4);
  FreePoolAndClear(&Typed);
  EXPECT_EQ(Typed, nullptr);
}

TEST_F(SupportTest, PoolPtrFreesOnEveryPath) {
  uint64_t Before = LiveBlocks();
  {
    PoolPtr<UINT8> A((UINT8 *)AllocatePool(16));
    PoolPtr<VOID> B;
    EXPECT_EQ(Bs->AllocatePool(EfiBootServicesData, 8, B.Out()), EFI_SUCCESS);
    EXPECT_EQ(LiveBlocks(), Before + 2);
  }
  EXPECT_EQ(LiveBlocks(), Before);
  PoolPtr<UINT8> C((UINT8 *)AllocatePool(4));
  UINT8 *Kept = C.Release();
  EXPECT_TRUE(host::IsLivePoolBlock(Kept));
  FreePool(Kept);
}

struct Counted : PoolAllocated {
  explicit Counted(int V) : Value(V) {}
  int Value;
};

TEST_F(SupportTest, PoolObjectsComeFromThePoolAndFailWithNull) {
  Counted *Object = new Counted(5);
  ASSERT_NE(Object, nullptr);
  EXPECT_TRUE(host::IsLivePoolBlock(Object));
  EXPECT_EQ(Object->Value, 5);
  delete Object;
  host::PoolFailNthAllocation(1);
  EXPECT_EQ(new Counted(6), nullptr);

  struct Plain {
    int A, B;
    Plain(int X, int Y) : A(X), B(Y) {}
  };
  Plain *P = PoolNew<Plain>(1, 2);
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(P->A + P->B, 3);
  EXPECT_TRUE(host::IsLivePoolBlock(P));
  PoolDelete(P);
  EXPECT_FALSE(host::IsLivePoolBlock(P));
}

TEST_F(SupportTest, SetFlagCallbackSetsTheContextByte) {
  UINT8 Done = 0;
  EFI_EVENT Event = nullptr;
  ASSERT_EQ(Bs->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, SetFlagCallback, &Done, &Event), EFI_SUCCESS);
  ASSERT_EQ(Bs->SignalEvent(Event), EFI_SUCCESS);
  EXPECT_EQ(Done, 1);
  SetFlagCallback(nullptr, nullptr);  // no context: nothing to set
  Bs->CloseEvent(Event);
}

TEST_F(SupportTest, MemoryRoutines) {
  UINT8 B[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  CopyMem(B + 2, B, 4);  // overlapping forwards
  EXPECT_EQ(std::vector<UINT8>(B, B + 8), (std::vector<UINT8>{1, 2, 1, 2, 3, 4, 7, 8}));
  CopyMem(B, B + 4, 4);  // overlapping backwards
  EXPECT_EQ(std::vector<UINT8>(B, B + 8), (std::vector<UINT8>{3, 4, 7, 8, 3, 4, 7, 8}));
  SetMem(B, 3, 0xEE);
  EXPECT_EQ(B[2], 0xEE);
  EXPECT_EQ(B[3], 8);
  EXPECT_LT(CompareMem("ab", "ac", 2), 0);
  EXPECT_EQ(CompareMem("ab", "ac", 1), 0);
}

}  // namespace
