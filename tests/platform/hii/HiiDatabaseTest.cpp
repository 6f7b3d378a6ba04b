/*
 * Exercises the HII database protocol: adding, exporting, updating, listing and removing package
 * lists, and the notifications these raise. Notify functions append to global event lists, and an
 * optional reaction lets a test call back into the database from inside a notification. Such tests
 * register first, then change the database and compare the events by position, so the order of
 * their calls matters. Package lists are built as plain bytes, and exports are compared with them
 * byte for byte. Further tests cover a driver's own list, keyboard layouts and the package list
 * protocol on an image handle.
 */
#include <cstring>

#include "HiiTestSupport.h"
#include "core/Trace.h"
#include "efi/protocols/HiiPackageList.h"
#include "hii/SimDriver.h"

namespace hiitest {
namespace {

using host::hii::BuildFormsPackage;
using host::hii::BuildGuidPackage;
using host::hii::BuildPackageList;
using host::hii::BuildStringPackage;

// Keeps what a notification was told. The length is read from the package during the call, so a
// test can check it later without touching the package.
struct Event {
  uint8_t Type;
  EFI_HII_HANDLE Handle;
  EFI_HII_DATABASE_NOTIFY_TYPE Kind;
  uint32_t Length;
};

// Notification functions are plain function pointers; they report here.
std::vector<Event> gEvents;
// An optional step that Record runs after noting an event; while it is empty, events are just
// recorded. It is global because a plain function pointer cannot reach the test object.
std::function<void(const Event &)> gReaction;

EFI_STATUS EFIAPI Record(UINT8 Type, const EFI_GUID *, const EFI_HII_PACKAGE_HEADER *Package, EFI_HII_HANDLE Handle,
                         EFI_HII_DATABASE_NOTIFY_TYPE Kind) {
  Event E{Type, Handle, Kind, HiiPackageLength(Package)};
  // The event is stored before the reaction runs, so events raised by the reaction's own database
  // calls land behind it.
  gEvents.push_back(E);
  // A copy, since a reaction may replace itself.
  if (auto Reaction = gReaction) Reaction(E);
  return EFI_SUCCESS;
}

// A second recorder with its own list and no reaction, so that a test can tell which of two
// registrations was called.
std::vector<Event> gSecond;
EFI_STATUS EFIAPI RecordSecond(UINT8 Type, const EFI_GUID *, const EFI_HII_PACKAGE_HEADER *Package,
                               EFI_HII_HANDLE Handle, EFI_HII_DATABASE_NOTIFY_TYPE Kind) {
  gSecond.push_back({Type, Handle, Kind, HiiPackageLength(Package)});
  return EFI_SUCCESS;
}

class HiiDatabaseTest : public HiiMachine {
 protected:
  void SetUp() override {
    HiiMachine::SetUp();
    gEvents.clear();
    gSecond.clear();
    gReaction = nullptr;
  }
  void TearDown() override {
    // Reactions capture locals of the test by reference. One left in place could be called during
    // the base teardown, when those locals no longer exist.
    gReaction = nullptr;
    HiiMachine::TearDown();
  }

  // Returns the handle that UnregisterPackageNotify takes. With the default null GUID the
  // registration is not tied to a particular package GUID.
  EFI_HANDLE Register(UINT8 Type, EFI_HII_DATABASE_NOTIFY_TYPE Kinds, EFI_HII_DATABASE_NOTIFY Fn = Record,
                      const EFI_GUID *Guid = nullptr) {
    EFI_HANDLE H = nullptr;
    EXPECT_EQ(Db->RegisterPackageNotify(Db, Type, Guid, Fn, Kinds, &H), EFI_SUCCESS);
    return H;
  }

  // Builds a list of two packages, strings and forms, with the same GUID for the list and its
  // formset. Tests that need two such lists pass different GUIDs, because a repeated list GUID is
  // refused.
  Bytes FormsList(const EFI_GUID &Guid) {
    return BuildPackageList(Guid, {BuildStringPackage("en-US", {{1, u"Title"}}), BuildFormsPackage(SmallFormset(Guid))});
  }
};

TEST_F(HiiDatabaseTest, AddExportUpdateRemoveWithTheirNotifications) {
  // Only forms packages are watched, so the string package in the list adds nothing to the event
  // counts below.
  Register(EFI_HII_PACKAGE_FORMS, EFI_HII_DATABASE_NOTIFY_NEW_PACK | EFI_HII_DATABASE_NOTIFY_REMOVE_PACK |
                                      EFI_HII_DATABASE_NOTIFY_ADD_PACK | EFI_HII_DATABASE_NOTIFY_EXPORT_PACK);
  Bytes List = FormsList(kListGuid);
  EFI_HII_HANDLE H = Add(List);
  ASSERT_NE(H, nullptr);
  ASSERT_EQ(gEvents.size(), 1u);
  EXPECT_EQ(gEvents[0].Kind, (UINTN)EFI_HII_DATABASE_NOTIFY_NEW_PACK);
  EXPECT_EQ(gEvents[0].Handle, H);

  // The export is the list as it was added.
  EXPECT_EQ(Export(H), List);
  ASSERT_EQ(gEvents.size(), 2u);
  EXPECT_EQ(gEvents[1].Kind, (UINTN)EFI_HII_DATABASE_NOTIFY_EXPORT_PACK);

  // An update replaces the forms package and keeps the strings.
  Bytes NewForms = BuildFormsPackage(SmallFormset(kOtherGuid));
  // The subtitle is seven bytes long, as its second byte says. It goes in ahead of the last four
  // bytes so that the closing opcodes stay at the end.
  NewForms.insert(NewForms.end() - 4, {EFI_IFR_SUBTITLE_OP, 7, 4, 0, 0, 0, 0});
  // A package starts with a 24-bit length, low byte first. Setting just the low byte is enough
  // while the package stays below 256 bytes.
  NewForms[0] = (uint8_t)NewForms.size();
  Bytes Update = BuildPackageList(kListGuid, {NewForms});
  ASSERT_EQ(Db->UpdatePackageList(Db, H, (const EFI_HII_PACKAGE_LIST_HEADER *)Update.data()), EFI_SUCCESS);
  ASSERT_EQ(gEvents.size(), 4u);
  // Events 0 and 1 came from the add and the export. The update then reports the old forms package
  // as removed before it reports the new one as added.
  EXPECT_EQ(gEvents[2].Kind, (UINTN)EFI_HII_DATABASE_NOTIFY_REMOVE_PACK);
  EXPECT_EQ(gEvents[3].Kind, (UINTN)EFI_HII_DATABASE_NOTIFY_ADD_PACK);
  EXPECT_EQ(gEvents[3].Length, NewForms.size());
  Bytes After = Export(H);
  // The update carried no strings, so the original string package has to be there still, followed
  // by the new forms.
  Bytes Expected = BuildPackageList(kListGuid, {BuildStringPackage("en-US", {{1, u"Title"}}), NewForms});
  EXPECT_EQ(After, Expected);

  ASSERT_EQ(Db->RemovePackageList(Db, H), EFI_SUCCESS);
  // The export just above raised an event of its own, so the removal is looked up from the end and
  // not by a fixed index.
  EXPECT_EQ(gEvents.back().Kind, (UINTN)EFI_HII_DATABASE_NOTIFY_REMOVE_PACK);
  EXPECT_EQ(Db->RemovePackageList(Db, H), EFI_NOT_FOUND);
  UINTN Size = 0;
  EXPECT_EQ(Db->ExportPackageLists(Db, H, &Size, nullptr), EFI_NOT_FOUND);
  auto Lines = host::TraceLinesOfKind("hii");
  int New = 0, Removed = 0;
  // One line of each sort is expected: the update must not be traced as a new or removed list, nor
  // the second, failed removal as a removal.
  for (const std::string &L : Lines) {
    New += L.find("new-package-list hii#") != std::string::npos;
    Removed += L.find("remove-package-list hii#") != std::string::npos;
  }
  EXPECT_EQ(New, 1);
  EXPECT_EQ(Removed, 1);
}

TEST_F(HiiDatabaseTest, NotificationsMatchTypeKindAndGuid) {
  const EFI_GUID Wanted = kOtherGuid;
  Register(EFI_HII_PACKAGE_STRINGS, EFI_HII_DATABASE_NOTIFY_REMOVE_PACK);
  // The GUID filter applies to the GUID inside the package, not to the list's own: the list below
  // carries kListGuid and still matches through its second GUID package.
  Register(EFI_HII_PACKAGE_TYPE_GUID, EFI_HII_DATABASE_NOTIFY_NEW_PACK, RecordSecond, &Wanted);
  EFI_HII_HANDLE H = Add(BuildPackageList(
      kListGuid, {BuildStringPackage("en-US", {{1, u"x"}}), BuildGuidPackage(kListGuid, {1}), BuildGuidPackage(Wanted, {2, 3})}));
  EXPECT_TRUE(gEvents.empty());  // strings registered for removal only
  ASSERT_EQ(gSecond.size(), 1u);  // only the GUID package of the wanted GUID
  // A 4-byte package header, the 16-byte GUID and the two data bytes make 22.
  EXPECT_EQ(gSecond[0].Length, 4u + 16 + 2);
  Db->RemovePackageList(Db, H);
  ASSERT_EQ(gEvents.size(), 1u);
  EXPECT_EQ(gEvents[0].Type, EFI_HII_PACKAGE_STRINGS);
}

TEST_F(HiiDatabaseTest, ARegistrationMadeInsideANotifyWaitsForTheNextEvent) {
  Register(EFI_HII_PACKAGE_FORMS, EFI_HII_DATABASE_NOTIFY_NEW_PACK);
  gReaction = [&](const Event &) {
    // The reaction clears itself so that the second Add does not register again. Record is running
    // a copy, so the captured reference stays usable after this assignment.
    gReaction = nullptr;
    Register(EFI_HII_PACKAGE_FORMS, EFI_HII_DATABASE_NOTIFY_NEW_PACK, RecordSecond);
  };
  Add(FormsList(kListGuid));
  EXPECT_EQ(gEvents.size(), 1u);
  EXPECT_TRUE(gSecond.empty());
  // The registration made during the first notification is now in force, so this list reaches both
  // recorders.
  Add(FormsList(kOtherGuid));
  EXPECT_EQ(gEvents.size(), 2u);
  EXPECT_EQ(gSecond.size(), 1u);
}

TEST_F(HiiDatabaseTest, ANewPackageListFromInsideANotifyIsAnnouncedToo) {
  Register(EFI_HII_PACKAGE_FORMS, EFI_HII_DATABASE_NOTIFY_NEW_PACK);
  EFI_HII_HANDLE Inner = nullptr;
  Bytes Second = FormsList(kOtherGuid);
  gReaction = [&](const Event &) {
    // Without this the nested NewPackageList would raise an event that runs the reaction again,
    // and so on.
    gReaction = nullptr;
    ASSERT_EQ(Db->NewPackageList(Db, (const EFI_HII_PACKAGE_LIST_HEADER *)Second.data(), nullptr, &Inner), EFI_SUCCESS);
  };
  EFI_HII_HANDLE Outer = Add(FormsList(kListGuid));
  ASSERT_NE(Inner, nullptr);
  ASSERT_EQ(gEvents.size(), 2u);
  // Outer is known only after Add returns, but its event was recorded before the nested list was
  // created, so it comes first.
  EXPECT_EQ(gEvents[0].Handle, Outer);
  EXPECT_EQ(gEvents[1].Handle, Inner);
  UINTN Size = 0;
  ASSERT_EQ(Db->ListPackageLists(Db, EFI_HII_PACKAGE_FORMS, nullptr, &Size, nullptr), EFI_BUFFER_TOO_SMALL);
  // The probe passes size 0 and gets back the bytes needed for both handles, which shows that the
  // nested list stayed in the database.
  EXPECT_EQ(Size, 2 * sizeof(EFI_HII_HANDLE));
}

TEST_F(HiiDatabaseTest, UnregisteringInsideANotifyStopsLaterCalls) {
  Register(EFI_HII_PACKAGE_FORMS, EFI_HII_DATABASE_NOTIFY_NEW_PACK);
  EFI_HANDLE Later = Register(EFI_HII_PACKAGE_FORMS, EFI_HII_DATABASE_NOTIFY_NEW_PACK, RecordSecond);
  // The first registration runs first and drops the second before its turn.
  gReaction = [&](const Event &) { EXPECT_EQ(Db->UnregisterPackageNotify(Db, Later), EFI_SUCCESS); };
  Add(FormsList(kListGuid));
  EXPECT_EQ(gEvents.size(), 1u);
  EXPECT_TRUE(gSecond.empty());
  EXPECT_EQ(Db->UnregisterPackageNotify(Db, Later), EFI_NOT_FOUND);
}

// By the time the notification runs, the handle no longer counts as a list that can be removed.
// The nested call gets EFI_NOT_FOUND and raises no event of its own, while the outer removal still
// succeeds.
TEST_F(HiiDatabaseTest, RemovingAListFromItsOwnRemoveNotifyIsRefused) {
  Register(EFI_HII_PACKAGE_FORMS, EFI_HII_DATABASE_NOTIFY_REMOVE_PACK);
  EFI_HII_HANDLE H = Add(FormsList(kListGuid));
  EFI_STATUS Nested = EFI_SUCCESS;
  gReaction = [&](const Event &E) { Nested = Db->RemovePackageList(Db, E.Handle); };
  EXPECT_EQ(Db->RemovePackageList(Db, H), EFI_SUCCESS);
  EXPECT_EQ(Nested, EFI_NOT_FOUND);
  EXPECT_EQ(gEvents.size(), 1u);
}

TEST_F(HiiDatabaseTest, ListPackageListsSizeProbeAndFilters) {
  EFI_HII_HANDLE A = Add(FormsList(kListGuid));
  EFI_HII_HANDLE B = Add(BuildPackageList(kOtherGuid, {BuildGuidPackage(kOtherGuid, {})}));
  EFI_HII_HANDLE Handles[2] = {};
  // Sizes are in bytes. There is room for one handle but two lists exist, so the call fails and
  // sets Size to what the next call needs.
  UINTN Size = sizeof(EFI_HII_HANDLE);
  EXPECT_EQ(Db->ListPackageLists(Db, EFI_HII_PACKAGE_TYPE_ALL, nullptr, &Size, Handles), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(Size, sizeof Handles);
  ASSERT_EQ(Db->ListPackageLists(Db, EFI_HII_PACKAGE_TYPE_ALL, nullptr, &Size, Handles), EFI_SUCCESS);
  EXPECT_EQ(Handles[0], A);
  EXPECT_EQ(Handles[1], B);
  // Size is overwritten by the calls, so the full capacity is put back before each new filter.
  Size = sizeof Handles;
  ASSERT_EQ(Db->ListPackageLists(Db, EFI_HII_PACKAGE_TYPE_GUID, &kOtherGuid, &Size, Handles), EFI_SUCCESS);
  EXPECT_EQ(Size, sizeof(EFI_HII_HANDLE));
  EXPECT_EQ(Handles[0], B);
  Size = sizeof Handles;
  // kListGuid names a list but no GUID package, so nothing matches. The two calls after this show
  // that a GUID is required for the GUID type and refused for the forms type.
  EXPECT_EQ(Db->ListPackageLists(Db, EFI_HII_PACKAGE_TYPE_GUID, &kListGuid, &Size, Handles), EFI_NOT_FOUND);
  EXPECT_EQ(Db->ListPackageLists(Db, EFI_HII_PACKAGE_TYPE_GUID, nullptr, &Size, Handles), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Db->ListPackageLists(Db, EFI_HII_PACKAGE_FORMS, &kListGuid, &Size, Handles), EFI_INVALID_PARAMETER);
  // A null buffer is accepted as a probe only with size 0; any room claimed without a buffer is an
  // invalid parameter.
  Size = 8;
  EXPECT_EQ(Db->ListPackageLists(Db, EFI_HII_PACKAGE_FORMS, nullptr, &Size, nullptr), EFI_INVALID_PARAMETER);
}

TEST_F(HiiDatabaseTest, ExportOfAllListsConcatenatesThem) {
  Bytes One = FormsList(kListGuid), Two = BuildPackageList(kOtherGuid, {BuildGuidPackage(kOtherGuid, {9})});
  Add(One);
  Add(Two);
  // A null handle exports every list, one behind the other in the order they were added, with
  // nothing in between.
  Bytes All = Export(nullptr);
  Bytes Expected = One;
  Expected.insert(Expected.end(), Two.begin(), Two.end());
  EXPECT_EQ(All, Expected);
  UINTN Size = 4;
  EXPECT_EQ(Db->ExportPackageLists(Db, nullptr, &Size, nullptr), EFI_INVALID_PARAMETER);
}

TEST_F(HiiDatabaseTest, TheSameGuidForTheSameDriverIsRefused) {
  Bytes L = FormsList(kListGuid);
  Add(L);
  EFI_HII_HANDLE H = nullptr;
  // The same bytes were added a moment ago, and offering them again, with a null driver handle, is
  // refused because of the list GUID.
  EXPECT_EQ(Db->NewPackageList(Db, (const EFI_HII_PACKAGE_LIST_HEADER *)L.data(), nullptr, &H), EFI_INVALID_PARAMETER);
}

TEST_F(HiiDatabaseTest, ADriversListCarriesItsDevicePathAndHandle) {
  host::SimDriverConfig C;
  C.VendorGuid = kOtherGuid;
  C.Strings = {{"en-US", {{1, u"Board"}}}};
  host::SimDriver D(C);
  ASSERT_EQ(D.Publish(), EFI_SUCCESS);
  EFI_HANDLE Driver = nullptr;
  ASSERT_EQ(Db->GetPackageListHandle(Db, D.HiiHandle(), &Driver), EFI_SUCCESS);
  EXPECT_EQ(Driver, D.Handle());
  EXPECT_EQ(Db->GetPackageListHandle(Db, D.HiiHandle(), nullptr), EFI_INVALID_PARAMETER);
  Bytes Exported = Export(D.HiiHandle());
  // The driver was configured with strings alone. The device path package is added to its list on
  // top of them and comes last.
  Bytes PathPackage = host::hii::BuildDevicePathPackage(D.DevicePath());
  Bytes Expected = BuildPackageList(kOtherGuid, {BuildStringPackage("en-US", {{1, u"Board"}}), PathPackage});
  EXPECT_EQ(Exported, Expected);
  UINTN Size = sizeof(EFI_HII_HANDLE);
  EFI_HII_HANDLE Found = nullptr;
  ASSERT_EQ(Db->ListPackageLists(Db, EFI_HII_PACKAGE_DEVICE_PATH, nullptr, &Size, &Found), EFI_SUCCESS);
  EXPECT_EQ(Found, D.HiiHandle());
  // The handle is saved first because it is needed after Unpublish to show that the list has gone.
  EFI_HII_HANDLE Removed = D.HiiHandle();
  D.Unpublish();
  EXPECT_EQ(Db->GetPackageListHandle(Db, Removed, &Driver), EFI_NOT_FOUND);
}

TEST_F(HiiDatabaseTest, KeyboardLayoutsAreAbsentUntilAPackageBringsOne) {
  UINT16 Length = 0;
  EXPECT_EQ(Db->FindKeyboardLayouts(Db, &Length, nullptr), EFI_NOT_FOUND);
  EXPECT_EQ(Db->GetKeyboardLayout(Db, nullptr, &Length, nullptr), EFI_NOT_FOUND);
  // The package body starts with a 16-bit layout count, low byte first.
  Bytes Body = {1, 0};  // one layout of 23 bytes
  Bytes Layout(23, 0);
  // The layout starts with its own 16-bit length, and the GUID follows at offset 2. The 23 bytes
  // are 2 for the length, 16 for the GUID, 4 for a string offset and 1 for a count of key
  // descriptors, which is zero.
  Layout[0] = 23;
  std::memcpy(Layout.data() + 2, &kOtherGuid, 16);
  Body.insert(Body.end(), Layout.begin(), Layout.end());
  Add(BuildPackageList(kListGuid, {host::hii::BuildPackage(EFI_HII_PACKAGE_KEYBOARD_LAYOUT, Body)}));
  EXPECT_EQ(Db->FindKeyboardLayouts(Db, &Length, nullptr), EFI_BUFFER_TOO_SMALL);
  // Length counts bytes, not layouts: one layout gives one GUID of 16 bytes.
  EXPECT_EQ(Length, sizeof(EFI_GUID));
  EFI_GUID Found{};
  ASSERT_EQ(Db->FindKeyboardLayouts(Db, &Length, &Found), EFI_SUCCESS);
  EXPECT_EQ(Found, kOtherGuid);
  EXPECT_EQ(Db->SetKeyboardLayout(Db, &kListGuid), EFI_NOT_FOUND);
  ASSERT_EQ(Db->SetKeyboardLayout(Db, &kOtherGuid), EFI_SUCCESS);
  Length = 0;
  // A null GUID asks for the current layout, which the SetKeyboardLayout call above has just
  // chosen.
  EXPECT_EQ(Db->GetKeyboardLayout(Db, nullptr, &Length, nullptr), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(Length, 23);
  uint8_t Copy[23];
  ASSERT_EQ(Db->GetKeyboardLayout(Db, nullptr, &Length, (EFI_HII_KEYBOARD_LAYOUT *)Copy), EFI_SUCCESS);
  EXPECT_EQ(std::memcmp(Copy, Layout.data(), 23), 0);
}

TEST_F(HiiDatabaseTest, ImagePackageListProtocolGoesOnTheImageHandle) {
  EFI_HANDLE Image = nullptr;
  EFI_GUID Any = kListGuid;
  // A handle comes into being with its first protocol, so a protocol with a null interface is
  // installed to get one.
  ASSERT_EQ(M->BootServices()->InstallProtocolInterface(&Image, &Any, EFI_NATIVE_INTERFACE, nullptr), EFI_SUCCESS);
  Bytes L = FormsList(kListGuid);
  ASSERT_EQ(host::InstallImagePackageList(Image, L), EFI_SUCCESS);
  EFI_GUID ListProtocol = EFI_HII_PACKAGE_LIST_PROTOCOL_GUID;
  VOID *Interface = nullptr;
  ASSERT_EQ(M->BootServices()->HandleProtocol(Image, &ListProtocol, &Interface), EFI_SUCCESS);
  // The interface pointer is the package list itself, not a pointer to it.
  EXPECT_EQ(std::memcmp(Interface, L.data(), L.size()), 0);
  // Thirty bytes hold the 20-byte list header but cut the packages short, so the length in the
  // header is more than what is there.
  EXPECT_EQ(host::InstallImagePackageList(Image, Bytes(L.begin(), L.begin() + 30)), EFI_INVALID_PARAMETER);
}

}  // namespace
}  // namespace hiitest
