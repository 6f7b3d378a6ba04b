// The widget base: attributes, state contents, states and their colour rows,
// navigation events, hover and focus, the focus-chain queries, reports, the
// buffers it owns and the move animation.
#include "FvBuilder.h"
#include "WidgetFixture.h"
#include "core/FirmwareVolume.h"
#include "core/Pool.h"
#include "toolkit/widgets/WidgetValues.h"

namespace {

// Exercises the widget base on a built screen, with a widget placed under a view that logs the
// events reaching it. The test images are one pixel each and differ in colour, so reading one
// pixel of an element tells which file or package its image came from. Reports are read back from
// the shared callback log, which the fixture clears before a test, and events from the owner
// view's list. Time stands still until a test moves the clock and steps the animations itself, and
// pool counts and forced allocation failures show who owns a buffer.
constexpr EFI_GUID kFileA = {0x5A1E0001, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x01}};
constexpr EFI_GUID kFileB = {0x5A1E0002, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x02}};
constexpr EFI_GUID kPackageX = {0x7AC00001, 0x2222, 0x4333, {0x94, 0x44, 0x55, 0x55, 0x66, 0x66, 0x77, 0x01}};

class WidgetTest : public WidgetFixture {
 protected:
  // Sources are installed in a fixed order: the volume and package X first, then the screen, whose
  // builder also installs the toolkit's package, and only then the toolkit's own image 77. The
  // widget comes last, under Owner, so that its events have a view to climb to.
  void SetUp() override {
    WidgetFixture::SetUp();
    // Two firmware-volume images and image 77 in two packages.
    fvtool::VolumeSpec V;
    V.Files.push_back({kFileA, EFI_FV_FILETYPE_FREEFORM, 0,
                       fvtool::JoinSections({fvtool::RawSection(SolidBmp(1, 1, 0xFFAA0000))})});
    V.Files.push_back({kFileB, EFI_FV_FILETYPE_FREEFORM, 0,
                       fvtool::JoinSections({fvtool::RawSection(SolidBmp(1, 1, 0xFF00AA00))})});
    ASSERT_NE(host::InstallFirmwareVolume(fvtool::BuildVolume(V)), nullptr);
    host::ImageByIdPackage X;
    X.Guid = kPackageX;
    X.Images.push_back({77, false, 0, 0, SolidBmp(1, 1, 0xFF0000BB)});
    BuildWidgetScreen({X});
    // The same id 77 as in package X but another colour, 0xCC against 0xBB in the blue byte, so a
    // test can tell which package was asked.
    ASSERT_TRUE(host::AddImageByIdImage(kToolkitPackage, {77, false, 0, 0, SolidBmp(1, 1, 0xFF0000CC)}));
    W = CWidget::Create(Owner->GetElement());
    ASSERT_NE(W, nullptr);
    E = W->GetElement();
  }
  // Both pointers are borrowed: the element tree under Owner keeps the widget alive, and a test
  // that removes E from Owner must not use either afterwards unless it holds a reference.
  CWidget *W = nullptr;
  CElement *E = nullptr;
};

TEST_F(WidgetTest, ConstructionGivesTheWidgetDefaults) {
  EXPECT_TRUE(W->IsKindOf(&CWidgetClass));
  EXPECT_TRUE(W->DerivesFrom(&CStyledViewClass));
  EXPECT_EQ(W->InnerOffsetX, 0);
  EXPECT_EQ(W->CornerRadius, 0);
  EXPECT_EQ(W->Margin, 3);
  EXPECT_EQ(W->FillColour, 0u);
  EXPECT_EQ(W->BorderColour, 0u);
  EXPECT_FALSE(E->GetFill());
  EXPECT_FALSE(E->GetStroke());
  EXPECT_FALSE(E->GetShadow());
  EXPECT_TRUE(E->GetAcceptsInput());
  EXPECT_TRUE(E->GetEnabled()) << "a normal widget is found by the focus searches";
  EXPECT_EQ(W->Orientation, -1);
  // Every image slot starts out with the toolkit's package, which is why an image id that arrives
  // without a package can still be resolved.
  for (UINT32 I = 0; I < WIDGET_IMAGE_SLOTS; I++) {
    ASSERT_NE(W->Images[I].Package, nullptr);
    EXPECT_EQ(memcmp(W->Images[I].Package, &kToolkitPackage, 16), 0) << I;
  }
}

// One long list sets a different value per id, so a value that lands in the wrong field shows up.
// Colours and layout values go to the widget, position and flags to its element, and the normal
// colours to both.
TEST_F(WidgetTest, EachAttributeSetsItsFieldOrItsElement) {
  AttributeList L;
  L.U32(301, 12).U32(302, 34).U32(303, 120).U32(304, 40).U32(305, 0xFF112233).U32(306, 0xFF445566);
  L.Text(309, u"Sans").U32(310, 22).Byte(312, 2).U32(314, 0xFF000001).U32(315, 0xFF000002).U32(316, 0xFF000003);
  L.U32(317, 0xFF000004).U32(322, 7).U32(323, 9).Byte(329, 200).Byte(330, 1).Byte(331, 1).Byte(332, 1);
  L.Byte(335, 1).U32(336, 0xFF000011).U32(337, 0xFF000012).U32(338, 0xFF000013).U32(339, 0xFF000014);
  L.U32(340, 1).U32(341, 5).U32(342, 1).U32(343, 2).U32(344, 3).U32(345, 4).U32(346, 6).U32(347, 8);
  L.Byte(366, 1).Byte(393, 1).Byte(394, 1).Byte(395, 1).Byte(409, 1);
  // Ids 1000 to 1004 fill the foreground rows and 1005 to 1009 the fill rows, in row order; row 3,
  // for example, gets 0xAA000003 and 0xBB000003.
  for (UINT32 I = 0; I < 5; I++) L.U32(1000 + I, 0xAA000000 + I).U32(1005 + I, 0xBB000000 + I);
  L.U32(1024, 0xCC000000).U32(308, 99).U32(9999, 1);
  W->ApplyAttributes(L.Head());
  // The widget remembers the caller's list by pointer, not as a copy, so the nodes have to outlive
  // any later use of this field.
  EXPECT_EQ(W->Attributes, L.Head());
  EXPECT_EQ(E->GetX(), 12);
  EXPECT_EQ(E->GetY(), 34);
  EXPECT_EQ(E->GetWidth(), 120);
  EXPECT_EQ(E->GetHeight(), 40);
  EXPECT_EQ(W->TextColours[RowNormal], 0xFF112233u);
  EXPECT_EQ(E->GetTextColor(), 0xFF112233u);
  EXPECT_EQ(W->BackgroundColours[RowNormal], 0xFF445566u);
  EXPECT_EQ(E->GetBackgroundColor(), 0xFF445566u);
  ASSERT_NE(W->FontFamily, nullptr);
  EXPECT_EQ(std::u16string((const char16_t *)W->FontFamily), u"Sans");
  EXPECT_EQ(W->FontSize, 22u);
  EXPECT_EQ(W->HorizontalAlignment, 2u);
  const UINT32 Texts[] = {0xFF112233, 0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004};
  // The background ids do not follow the row order: 336 fills row 1, but 339 fills row 2, 337 row
  // 3 and 338 row 4. The text ids 314 to 317 do run in row order.
  const UINT32 Backs[] = {0xFF445566, 0xFF000011, 0xFF000014, 0xFF000012, 0xFF000013};
  for (UINT32 Row = 0; Row < kWidgetStateRows; Row++) {
    EXPECT_EQ(W->TextColours[Row], Texts[Row]) << Row;
    EXPECT_EQ(W->BackgroundColours[Row], Backs[Row]) << Row;
    EXPECT_EQ(W->StateForeground[Row], 0xAA000000 + Row) << Row;
    EXPECT_EQ(W->StateFill[Row], 0xBB000000 + Row) << Row;
  }
  EXPECT_EQ(E->GetHMargin(), 7);
  // A margin acts on three places at once: the element, the inner element's margin and the inner
  // element's position.
  EXPECT_EQ(W->GetInner()->GetHMargin(), 7);
  EXPECT_EQ(W->GetInner()->GetX(), 7);
  EXPECT_EQ(E->GetVMargin(), 9);
  EXPECT_EQ(W->GetInner()->GetY(), 9);
  EXPECT_EQ(E->GetAlpha(), 200);
  EXPECT_TRUE(E->GetAutoHeight() && E->GetAutoWidth() && E->GetAutoSize());
  EXPECT_TRUE(E->GetFocusable());
  EXPECT_EQ(W->Orientation, 1);
  EXPECT_EQ(W->Spacing, 5);
  // Four fields in one number: 1 + 2 * 10 + 3 * 100 + 4 * 1000 = 4321, so ids 342 to 345 must
  // reach these fields in exactly this order.
  EXPECT_EQ(W->LayoutStartX + W->LayoutStartY * 10 + W->HorizontalGap * 100 + W->VerticalGap * 1000, 4321);
  EXPECT_EQ(W->ListStartOffset, 6);
  EXPECT_EQ(W->ListGap, 8);
  EXPECT_TRUE(E->GetSelectionMarking());
  EXPECT_TRUE(E->GetFill() && E->GetStroke() && E->GetShadow());
  EXPECT_TRUE(E->GetKeyRedirect());
  EXPECT_EQ(W->ExtraColour, 0xCC000000u);
}

TEST_F(WidgetTest, UnknownIdsOnlyRememberTheListAndANullListReleasesTheTexts) {
  AttributeList Known;
  Known.Text(309, u"Font").Guid(313, kFileA).Guid(324, kFileB).Guid(326, kFileA).Guid(327, kFileB);
  W->ApplyAttributes(Known.Head());
  // No attribute in the list above fills the disabled row, so it is filled by hand. The buffer
  // comes from the toolkit's allocator because the widget owns its content files.
  W->ContentFiles[RowDisabled] = (EFI_GUID *)ToolkitAllocate(16);
  *W->ContentFiles[RowDisabled] = kFileA;
  AttributeList Unknown;
  Unknown.U32(308, 5).U32(400, 1).U32(2000, 3);
  UINT32 Colour = E->GetTextColor();
  INT32 X = E->GetX();
  // None of these ids has an effect of its own here, yet applying the list still drops what the
  // earlier one left behind, while colours and position stay.
  W->ApplyAttributes(Unknown.Head());
  EXPECT_EQ(W->Attributes, Unknown.Head());
  EXPECT_EQ(E->GetTextColor(), Colour);
  EXPECT_EQ(E->GetX(), X);
  // Step 1 ran: the texts and content files are gone, but for the disabled one.
  EXPECT_EQ(W->FontFamily, nullptr);
  for (UINT32 Row : {RowNormal, RowFocused, RowHover, RowHoverFocused}) EXPECT_EQ(W->ContentFiles[Row], nullptr) << Row;
  ASSERT_NE(W->ContentFiles[RowDisabled], nullptr);
  W->ApplyAttributes(nullptr);
  EXPECT_EQ(W->Attributes, nullptr);
  EXPECT_NE(W->ContentFiles[RowDisabled], nullptr);
}

TEST_F(WidgetTest, ContentAttributesShowTheirImageAsTheyArrive) {
  // Each content file replaces the element's image.
  AttributeList Files;
  Files.Guid(313, kFileA).Guid(324, kFileB);
  W->ApplyAttributes(Files.Head());
  EXPECT_EQ(ImageColour(E), 0xFF00AA00u) << "the focused file came last";
  ASSERT_NE(W->ContentFiles[RowNormal], nullptr);
  EXPECT_EQ(memcmp(W->ContentFiles[RowNormal], &kFileA, 16), 0);
  // An id before its package: first from the toolkit's package, then from the new one.
  AttributeList IdFirst;
  IdFirst.U16(372, 77);
  W->ApplyAttributes(IdFirst.Head());
  // Only an id was given, so the slot's initial package, the toolkit's, supplies the image.
  EXPECT_EQ(ImageColour(E), 0xFF0000CCu);
  AttributeList Both;
  // The id is resolved first against the package the slot still has, giving 0xCC; the package
  // record then resolves the kept id again and gives 0xBB. The final picture is thus the same
  // whichever of the two records comes first.
  Both.U16(372, 77).Guid(367, kPackageX);
  W->ApplyAttributes(Both.Head());
  EXPECT_EQ(ImageColour(E), 0xFF0000BBu);
  EXPECT_EQ(W->Images[0].Id, 77);
  // Icons are only stored.
  AttributeList Icons;
  Icons.U16(382, 77).Guid(381, kPackageX).U16(386, 5);
  // Puts a known red pixel on the element, so that an icon record that wrongly changed the image
  // would be noticed.
  E->SetImageById(&kFileA, 0);
  W->ApplyAttributes(Icons.Head());
  EXPECT_EQ(ImageColour(E), 0xFFAA0000u);
  EXPECT_EQ(W->Images[WIDGET_ICON_NORMAL].Id, 77);
  EXPECT_EQ(W->Images[WIDGET_ICON_DISABLED].Id, 5);
  // The one package record, 381, reaches the disabled icon's slot too, although that icon's id
  // arrives only after it.
  EXPECT_EQ(memcmp(W->Images[WIDGET_ICON_DISABLED].Package, &kPackageX, 16), 0);
  // A GUID value shorter than 16 bytes names nothing.
  AttributeList Short;
  // The sizes 15 and 8 are both too short for a GUID. The file record leaves the row empty, and
  // the package record leaves slot 0 with package X from the list applied before.
  Short.Add(313, &kFileA, 15).Add(367, &kToolkitPackage, 8);
  W->ApplyAttributes(Short.Head());
  EXPECT_EQ(W->ContentFiles[RowNormal], nullptr);
  EXPECT_EQ(memcmp(W->Images[0].Package, &kPackageX, 16), 0);
}

TEST_F(WidgetTest, TheLaterOfTwoRecordsWins) {
  AttributeList L;
  L.U32(305, 0xFF010101).U32(305, 0xFF020202).Text(309, u"A").Text(309, u"Bee");
  W->ApplyAttributes(L.Head());
  EXPECT_EQ(W->TextColours[RowNormal], 0xFF020202u);
  EXPECT_EQ(E->GetTextColor(), 0xFF020202u);
  EXPECT_EQ(std::u16string((const char16_t *)W->FontFamily), u"Bee");
  // Children made afterwards inherit the text colour.
  CElement *Child = CElement::Create(E);
  // The child copies the colour its parent has when it is created, so the attributes have to be
  // applied before this.
  EXPECT_EQ(Child->GetTextColor(), 0xFF020202u);
}

TEST_F(WidgetTest, ATextWithoutTerminatorIsEndedInItsCopy) {
  const char16_t Unterminated[3] = {u'a', u'b', u'c'};
  AttributeList L;
  // Six bytes are exactly three characters. The Text helper would have counted a terminator, so
  // the raw Add is used to leave it out; the copy has to supply one or the comparison below would
  // read on past the text.
  L.Add(309, Unterminated, 6);
  W->ApplyAttributes(L.Head());
  ASSERT_NE(W->FontFamily, nullptr);
  EXPECT_EQ(std::u16string((const char16_t *)W->FontFamily), u"abc");
}

// The last argument chooses the kind of content: with a nonzero id the GUID names a package and
// goes into the image slot, with id 0 it names a file and goes into the row's content file. The
// first argument is the size of the value in bytes.
TEST_F(WidgetTest, StateContentsTakeAPackageOrAFileName) {
  W->SetNormalContent(16, &kPackageX, 77);
  EXPECT_EQ(W->Images[0].Id, 77);
  EXPECT_EQ(memcmp(W->Images[0].Package, &kPackageX, 16), 0);
  EXPECT_EQ(W->ContentFiles[RowNormal], nullptr);
  W->SetHoverContent(16, &kFileA, 0);
  ASSERT_NE(W->ContentFiles[RowHover], nullptr);
  EXPECT_EQ(memcmp(W->ContentFiles[RowHover], &kFileA, 16), 0);
  W->SetHoverContent(16, &kFileB, 0);
  EXPECT_EQ(memcmp(W->ContentFiles[RowHover], &kFileB, 16), 0) << "a replaced file is released first";
  W->SetFocusedContent(16, &kFileA, 0);
  EXPECT_TRUE(W->HasStateContent(RowFocused));
  EXPECT_FALSE(W->HasStateContent(RowHoverFocused));
  // Eight bytes are the four characters of the name without its terminator, so the size need not
  // include one.
  W->SetFontFamily(8, u"Mono");
  EXPECT_EQ(std::u16string((const char16_t *)W->FontFamily), u"Mono");
}

TEST_F(WidgetTest, AFailedPackageBufferLeavesItsSlotWithoutImages) {
  CWidget *Poor = nullptr;
  // The first allocation of a widget that can fail without ending its construction
  // is the first package buffer: try each position until one lands on it.
  for (uint64_t N = 1; N < 40 && Poor == nullptr; N++) {
    host::PoolClearFailures();
    host::PoolFailNthAllocation(N);
    CWidget *Try = CWidget::Create(Owner->GetElement());
    host::PoolClearFailures();
    if (Try != nullptr && Try->Images[0].Package == nullptr) Poor = Try;
  }
  ASSERT_NE(Poor, nullptr);
  CElement *PE = Poor->GetElement();
  // A red marker image: with no package in slot 0, neither the id nor the package record may
  // replace it.
  PE->SetImageById(&kFileA, 0);
  AttributeList L;
  L.U16(372, 77).Guid(367, kPackageX);
  Poor->ApplyAttributes(L.Head());
  EXPECT_EQ(ImageColour(PE), 0xFFAA0000u) << "the slot's image is never shown";
  Poor->SetNormalContent(16, &kPackageX, 77);
  EXPECT_EQ(Poor->Images[0].Id, 77) << "the id is kept without a package";
  EXPECT_EQ(ImageColour(PE), 0xFFAA0000u);
}

TEST_F(WidgetTest, StatesShowHideAndEnableTheElement) {
  struct {
    UINT32 State;
    BOOLEAN Visible, Enabled;
  } Cases[] = {{WidgetDisabled, TRUE, FALSE}, {WidgetHidden, FALSE, FALSE}, {WidgetNormal, TRUE, TRUE}};
  // An arbitrary marker that no colour row holds, so a SetState that refreshed the colours would
  // have a chance to show. Normal stands last in the table to prove that it undoes both the hiding
  // and the disabling.
  W->FillColour = 0x12345678;
  for (const auto &C : Cases) {
    W->SetState(C.State);
    EXPECT_EQ(W->GetState(), C.State);
    EXPECT_EQ(E->GetVisible(), C.Visible) << C.State;
    EXPECT_EQ(E->GetEnabled(), C.Enabled) << C.State;
    EXPECT_EQ(W->FillColour, 0x12345678u) << "colours are not recomputed";
  }
}

// Disabled outranks hover and focus, and hover with focus outranks either alone. A hidden widget
// is coloured like a normal one: hidden and hovered gives the hover row.
TEST_F(WidgetTest, TheStateColoursComeFromTheFirstRowThatHolds) {
  struct {
    UINT32 State, Hover;
    BOOLEAN Focused;
    UINT32 Row;
  } Cases[] = {
      {WidgetNormal, 0, FALSE, RowNormal},        {WidgetNormal, 0, TRUE, RowFocused},
      {WidgetNormal, 1, FALSE, RowHover},         {WidgetNormal, 1, TRUE, RowHoverFocused},
      {WidgetDisabled, 1, TRUE, RowDisabled},     {WidgetHidden, 1, FALSE, RowHover},
      {WidgetHidden, 0, TRUE, RowFocused},        {WidgetHidden, 0, FALSE, RowNormal},
  };
  for (UINT32 Row = 0; Row < kWidgetStateRows; Row++) {
    // Row numbers are built into the colours, so the result names the row that was picked:
    // 0xF0000000 plus the row for the border, 0xE0000000 plus the row for the fill.
    W->StateForeground[Row] = 0xF0000000 + Row;
    W->StateFill[Row] = 0xE0000000 + Row;
  }
  for (const auto &C : Cases) {
    // The fields are written directly rather than through SetState or the pointer and focus
    // handlers, so that nothing but UpdateStateColors can change the colours.
    W->State = C.State;
    W->Hover = C.Hover;
    W->Focused = C.Focused;
    W->UpdateStateColors();
    EXPECT_EQ(W->BorderColour, 0xF0000000 + C.Row) << C.State << C.Hover << C.Focused;
    EXPECT_EQ(W->FillColour, 0xE0000000 + C.Row) << C.State << C.Hover << C.Focused;
  }
  // A zero entry keeps the current colour.
  W->State = WidgetNormal;
  W->Hover = 0;
  W->Focused = FALSE;
  W->StateForeground[RowFocused] = 0;
  W->StateFill[RowFocused] = 0;
  // Loads the normal row first, 0xF0000000 and 0xE0000000. The focused row is now zero, so the
  // second call must leave these two in place instead of painting with zero.
  W->UpdateStateColors();
  W->Focused = TRUE;
  W->UpdateStateColors();
  EXPECT_EQ(W->BorderColour, 0xF0000000u);
  EXPECT_EQ(W->FillColour, 0xE0000000u);
}

TEST_F(WidgetTest, NavigationActionsBecomeEventsOfTheOwnerAncestor) {
  struct {
    UINT32 Action, Event;
  } Cases[] = {{ActionLeft, 36870},    {ActionRight, 36871},   {ActionUp, 36872},
               {ActionDown, 36873},    {ActionPageUp, 36880},  {ActionPageDown, 36881},
               {ActionTab, 36877},     {ActionHome, 36882},    {ActionEnd, 36883}};
  // The event skips ancestors without an owner.
  CElement *Bare = CElement::Create(Owner->GetElement());
  CWidget *Deep = CWidget::Create(Bare);
  for (const auto &C : Cases) {
    Owner->Events.clear();
    // The widget handles these actions by posting an event code, and Bare, which has no view, is
    // skipped on the way to Owner. The return value tells the caller that the action is used up.
    EXPECT_TRUE(Deep->HandleAction(C.Action)) << C.Action;
    EXPECT_EQ(Owner->Events, std::vector<UINT32>{C.Event}) << C.Action;
  }
  Owner->Events.clear();
  // Actions without an event are declined and post nothing, which leaves them to whoever is asked
  // next.
  for (UINT32 Other : {0u, 8u, 9u, 10u, 12u, 13u, 24u, 25u}) EXPECT_FALSE(Deep->HandleAction(Other)) << Other;
  EXPECT_TRUE(Owner->Events.empty());
}

TEST_F(WidgetTest, OnlyFocusAndScrollEventsPassThroughAWidget) {
  CWidget *Child = CWidget::Create(E);
  // The child's nearest owner is W, not the logging view, so W decides what goes further up. Of
  // the seven codes only 36876 and the focus and blur events 65537 and 65538 get through; a Tab
  // event, 36877, and a hover, 65539, stop at W.
  for (UINT32 Code : {36870u, 36876u, 36877u, 65537u, 65538u, 65539u, 3u}) Child->GetElement()->PostEventToOwnerAncestor(Code);
  EXPECT_EQ(Owner->Events, (std::vector<UINT32>{36876, 65537, 65538}));
}

TEST_F(WidgetTest, HoverAndLeavePostOnceAndSwitchThePointerOnlyForActiveWidgets) {
  CElement *Cursor = GetRenderManager()->CursorElement;
  ASSERT_NE(Cursor, nullptr);
  const UINT32 Normal = 0xFF102030, Active = 0xFF405060;
  // Starts from the normal pointer, so that the first case really sees a switch.
  Cursor->SetImageById(&kToolkitPackage, TOOLKIT_POINTER_IMAGE_ID);
  struct {
    BOOLEAN HasCallback;
    UINT64 Command;
    BOOLEAN Focusable;
    BOOLEAN Switches;
  } Cases[] = {{TRUE, 5, TRUE, TRUE},
               {FALSE, 5, TRUE, FALSE},
               {TRUE, 0, TRUE, FALSE},
               {TRUE, WIDGET_NO_COMMAND_ALL_ONES, TRUE, FALSE},
               {TRUE, 5, FALSE, FALSE}};
  for (const auto &C : Cases) {
    W->SetCallback(C.HasCallback ? CallbackLog::Record : nullptr);
    W->SetCommandId(C.Command);
    W->SetFocusable(C.Focusable);
    Owner->Events.clear();
    W->OnPointerHover(1, 1, 0, E);
    // Hover is already set by the first call, so this one posts nothing and the log below holds a
    // single 65539.
    W->OnPointerHover(2, 2, 0, E);
    EXPECT_EQ(Owner->Events, std::vector<UINT32>{65539});
    EXPECT_EQ(W->Hover, 1u);
    EXPECT_EQ(ImageColour(Cursor), C.Switches ? Active : Normal) << C.Command;
    W->OnPointerLeave(1, 1, 0, E);
    EXPECT_EQ(W->Hover, 0u);
    EXPECT_EQ(ImageColour(Cursor), Normal);
  }
  // A leave without a hover still posts.
  Owner->Events.clear();
  W->OnPointerLeave(1, 1, 0, E);
  EXPECT_EQ(Owner->Events, std::vector<UINT32>{65540});
  EXPECT_TRUE(CallbackLog::Reports().empty()) << "hover reports nothing in the base";
}

TEST_F(WidgetTest, FocusAndBlurPostAndTrackTheLastFocusedElement) {
  W->OnFocus();
  EXPECT_TRUE(W->Focused);
  EXPECT_EQ(gWidgets.LastFocusedElement, E);
  W->OnBlur();
  EXPECT_FALSE(W->Focused);
  EXPECT_EQ(Owner->Events, (std::vector<UINT32>{65537, 65538}));
  // The element's death clears the pointer.
  CWidget *Other = CWidget::Create(Owner->GetElement());
  Other->OnFocus();
  EXPECT_EQ(gWidgets.LastFocusedElement, Other->GetElement());
  // The tree held the last reference to Other's element, so removing it destroys the element. The
  // global pointer must be cleared at that moment or it would point at freed memory.
  Owner->GetElement()->RemoveChild(Other->GetElement());
  EXPECT_EQ(gWidgets.LastFocusedElement, nullptr);
}

// The chain node keeps its own enabled flag, taken from the widget's state when RequestFocus runs.
// After a state change the request has to be repeated; that updates the node already there, so the
// count stays at 1.
TEST_F(WidgetTest, RequestFocusJoinsTheChainEnabledByState) {
  CInputDispatcher *Chain = GetInputDispatcher();
  W->RequestFocus();
  EXPECT_EQ(Chain->FindNode(E), nullptr) << "not focusable";
  W->SetFocusable(TRUE);
  W->SetState(WidgetDisabled);
  W->RequestFocus();
  ASSERT_NE(Chain->FindNode(E), nullptr);
  EXPECT_FALSE(Chain->FindNode(E)->Enabled);
  W->SetState(WidgetNormal);
  EXPECT_FALSE(Chain->FindNode(E)->Enabled) << "SetState alone leaves the chain";
  W->RequestFocus();
  EXPECT_TRUE(Chain->FindNode(E)->Enabled);
  EXPECT_EQ(Chain->Count, 1u);
}

TEST_F(WidgetTest, FocusQueriesAskTheKeyListeners) {
  CWidget *A = CWidget::Create(Owner->GetElement());
  CWidget *B = CWidget::Create(Owner->GetElement());
  // The chain follows the order of the requests, not of creation: W was created first but stands
  // between A and B.
  for (CWidget *X : {A, W, B}) {
    X->SetFocusable(TRUE);
    X->RequestFocus();
  }
  CElement *Out = nullptr;
  W->FindFocusable(FocusPrevEnabled, &Out);
  EXPECT_EQ(Out, nullptr) << "nothing is focused: no neighbour, out untouched";
  GetGuiManager()->SetFocusElement(E);
  W->FindFocusable(FocusPrevEnabled, &Out);
  EXPECT_EQ(Out, A->GetElement());
  W->FindFocusable(FocusNextEnabled, &Out);
  EXPECT_EQ(Out, B->GetElement());
  W->FindFocusable(FocusCurrentNode, &Out);
  EXPECT_EQ(Out, E);
  CElement *Order[] = {B->GetElement(), E, A->GetElement()};
  // The chain becomes B, E, A while the focus stays on E. Inserting C after E gives B, E, C, A, so
  // the next element is C; taking C out again makes it A.
  W->ReorderFocusChain(Order, 3);
  W->FindFocusable(FocusFirstNode, &Out);
  EXPECT_EQ(Out, B->GetElement());
  CWidget *C = CWidget::Create(Owner->GetElement());
  CElement *New[] = {C->GetElement()};
  W->InsertIntoFocusChain(E, New, 1);
  W->FindFocusable(FocusNextEnabled, &Out);
  EXPECT_EQ(Out, C->GetElement());
  W->RemoveFromFocusChain(E, New, 1);
  W->FindFocusable(FocusNextEnabled, &Out);
  EXPECT_EQ(Out, A->GetElement());
}

TEST_F(WidgetTest, ReportsNeedACallbackAndACommand) {
  struct {
    BOOLEAN HasCallback;
    UINT64 Command;
    BOOLEAN Reports;
  } Cases[] = {{TRUE, 7, TRUE}, {FALSE, 7, FALSE}, {TRUE, 0, FALSE}, {TRUE, WIDGET_NO_COMMAND_ALL_ONES, FALSE}};
  // A nonzero answer separates a returned callback result, 42, from the 0 that Report gives when
  // nothing is called.
  CallbackLog::Answer() = 42;
  for (const auto &C : Cases) {
    CallbackLog::Reports().clear();
    W->SetCallback(C.HasCallback ? CallbackLog::Record : nullptr);
    W->SetCommandId(C.Command);
    EXPECT_EQ(W->GetCommandId(), C.Command);
    UINT32 Extra = 3;
    EXPECT_EQ(W->Report(WidgetEventActivate, &Extra), C.Reports ? 42u : 0u);
    ASSERT_EQ(CallbackLog::Reports().size(), C.Reports ? 1u : 0u);
    if (C.Reports) {
      EXPECT_EQ(CallbackLog::Reports()[0].Command, 7u);
      EXPECT_EQ(CallbackLog::Reports()[0].Kind, 9u);
      EXPECT_EQ(CallbackLog::Reports()[0].Extra, 3u);
    }
  }
}

// Ownership is read off the number of live pool blocks. After two SetData calls one block more
// than at the start is live, after two SetValue calls two more, and clearing the value brings it
// back to one more.
TEST_F(WidgetTest, TheWidgetOwnsItsDataAndReleasesItsValueByKind) {
  W->SetValueKind(ValueKindBuffer);
  uint64_t Blocks = host::GetPoolStats().LiveBlocks;
  W->SetData(ToolkitAllocate(8));
  W->SetData(ToolkitAllocate(8));
  EXPECT_EQ(host::GetPoolStats().LiveBlocks, Blocks + 1) << "the old data was freed";
  W->SetValue(ToolkitAllocate(8));
  W->SetValue(ToolkitAllocate(8));
  EXPECT_EQ(host::GetPoolStats().LiveBlocks, Blocks + 2) << "the old value was released";
  W->SetValue(nullptr);
  EXPECT_EQ(host::GetPoolStats().LiveBlocks, Blocks + 1);
  // A kind the widget does not free stays the caller's.
  VOID *Kept = ToolkitAllocate(8);
  // The kind decides whether a value is freed when it is replaced, so it is switched only while
  // the value is null. Kept adds a block, and that block is still counted after SetValue(nullptr),
  // so the test has to free it.
  W->SetValueKind(203);
  W->SetValue(Kept);
  W->SetValue(nullptr);
  EXPECT_EQ(host::GetPoolStats().LiveBlocks, Blocks + 2);
  ToolkitFree(Kept);
  // The destructor frees the data and the value.
  W->SetValueKind(ValueKindBuffer);
  W->SetValue(ToolkitAllocate(8));
  Owner->GetElement()->RemoveChild(E);
  // Fewer than at the start, because the widget's own blocks, which were part of the starting
  // count, go together with its data and value.
  EXPECT_LT(host::GetPoolStats().LiveBlocks, Blocks);
}

TEST_F(WidgetTest, TheLastKeyComesFromTheGuiManager) {
  CGuiManager *Gui = GetGuiManager();
  Gui->LastKey.ScanCode = 0x17;
  Gui->LastKey.UnicodeChar = u'q';
  EXPECT_EQ(W->GetLastKeyScanCode(), 0x17);
  EXPECT_EQ(W->GetLastKeyChar(), u'q');
  EXPECT_EQ(W->GetLastKey(FALSE), &Gui->LastKey);
  EXPECT_EQ(W->GetLastKey(TRUE), &Gui->LastKey) << "keys come through the key-code protocol";
}

// Starts the machine with its own keyboard settings in place of the usual SetUp, which would not
// take them, and therefore clears the report log itself. It does not reset the callback's answer,
// so a test added here that depends on it must set it.
class WidgetWithoutKeyCodeTest : public WidgetFixture {
 protected:
  void SetUp() override {
    host::KeyboardConfig Keys;
    Keys.KeyCodeProtocol = false;
    StartMachine(Keys);
    CallbackLog::Reports().clear();
  }
};

TEST_F(WidgetWithoutKeyCodeTest, TheExtendedKeyNeedsTheKeyCodeProtocol) {
  BuildWidgetScreen();
  CWidget *W = CWidget::Create(Owner->GetElement());
  // Asking for the extended key without the protocol yields null, so callers have to check the
  // result; the plain key is still there.
  EXPECT_EQ(W->GetLastKey(TRUE), nullptr);
  EXPECT_EQ(W->GetLastKey(FALSE), &GetGuiManager()->LastKey);
}

TEST_F(WidgetTest, TheMoveAnimationBringsAnItemToTheViewportEdge) {
  // A viewport at y 100 of height 200, its content moved by the animation.
  CElement *Viewport = CElement::Create(Owner->GetElement());
  Viewport->SetY(100);
  Viewport->SetHeight(200);
  Viewport->SetWidth(300);
  CElement *Content = CElement::Create(Viewport);
  Content->SetHeight(1000);
  Content->SetWidth(300);
  CElement *Item = CElement::Create(Content);
  Item->SetY(100);
  Item->SetHeight(30);
  Item->SetX(400);
  Item->SetWidth(50);
  // Edge 1 with offset 8: 92 pixels up over 100 ms.
  W->AnimateIntoView(Content, Item, Viewport, 8, 0, 1);
  EXPECT_EQ(W->MoveEndY, -92);
  AdvanceMs(50);
  StepAnimations();
  // Half the time gives 0.5 cubed, or 0.125 of the way: -11.5, which the cast cuts to -11.
  EXPECT_EQ(Content->GetY(), (INT32)(-92 * 0.125)) << "cubic easing at half time";
  // In total 110 ms have passed, more than the animation's 100, so the content must stop exactly
  // at its end value.
  AdvanceMs(60);
  StepAnimations();
  EXPECT_EQ(Content->GetY(), -92);
  EXPECT_EQ(Item->GetAbsoluteY(), 108);
  // Edge 2: the bottom to the viewport's bottom minus the offset, horizontally too.
  struct {
    UINT32 Axis, Edge;
    INT32 X, Y;
  } Cases[] = {{0, 2, 0, -92 + (300 - 8 - (108 + 30))}, {1, 2, 300 - 8 - 400 - 50, -92}, {1, 1, -400 + 8, -92}};
  for (const auto &C : Cases) {
    // Each case starts from the same position, because the target is worked out from where the
    // content is now.
    Content->SetX(0);
    Content->SetY(-92);
    W->AnimateIntoView(Content, Item, Viewport, 8, C.Axis, C.Edge);
    AdvanceMs(150);
    StepAnimations();
    EXPECT_EQ(Content->GetX(), C.X) << C.Axis << C.Edge;
    EXPECT_EQ(Content->GetY(), C.Y) << C.Axis << C.Edge;
  }
  // PlaceIntoView: vertical, at once.
  Content->SetX(0);
  W->PlaceIntoView(Content, Item, Viewport, 4, 1);
  EXPECT_EQ(Item->GetAbsoluteY(), 104);
  W->PlaceIntoView(Content, Item, Viewport, 4, 3);
  EXPECT_EQ(Item->GetAbsoluteY(), 104) << "no such edge";
}

TEST_F(WidgetTest, AMovedElementThatLeavesTheTreeIsStillSafeToMove) {
  CElement *Content = CElement::Create(Owner->GetElement());
  CElement *Item = CElement::Create(Content);
  Item->SetY(50);
  W->AnimateIntoView(Content, Item, Owner->GetElement(), 0, 0, 1);
  // Takes the content out of the tree while the animation is still running. The test holds no
  // reference of its own, so the reads below depend on the widget keeping the element alive; the
  // move still runs to its end, 0 - 50 = -50.
  Owner->GetElement()->RemoveChild(Content);
  AdvanceMs(200);
  StepAnimations();
  EXPECT_EQ(W->MovedElement, Content);
  EXPECT_EQ(Content->GetY(), -50);
}

}  // namespace
