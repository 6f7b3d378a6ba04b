/*
 * Builds the demo's whole scene as one layer per page under the toolkit's application view, then
 * drives it through the GUI manager. A caller goes through CreateScene, SetSceneMode, BuildScene,
 * DrawScene, RunScene and FreeScene in that order. The Scene object is the shared state: the build
 * functions fill in its pointers, and the key listener and the spin timer act on it from the main
 * loop. Keys arrive in CDemoKeys, which moves the tile focus, turns the bar or calls ShowPage.
 * ShowPage swaps the visible layer and hands the focus chain from one page's widgets to the next.
 */
#include "DemoScene.h"

#include "DemoLayout.h"
#include "DemoPages.h"
#include "efi/protocols/FirmwarePointer.h"
#include "toolkit/Element.h"
#include "toolkit/FrameBuffer.h"
#include "toolkit/GuiManager.h"
#include "toolkit/ImageCache.h"
#include "toolkit/PointerDispatch.h"
#include "toolkit/PointerObject.h"
#include "toolkit/RenderManager.h"
#include "toolkit/ToolkitRuntime.h"
#include "toolkit/View.h"
#include "toolkit/gfx/Gfx.h"
#include "toolkit/widgets/WidgetEvents.h"

namespace sim::demo {
namespace {

// Owner has to be set before the listener is added to the GUI manager, because DispatchKey uses it
// unchecked.
class CDemoKeys : public CKeyListener {
 public:
  VOID DispatchKey(UINT32 Action) override;
  Scene *Owner = nullptr;
};

// Spinner stays null until BuildBottomRow has made the element, and a tick before that does
// nothing.
class CSpinTimer : public CTimerTarget {
 public:
  VOID OnPeriodicTimer() override {
    // The remainder keeps the angle in 0-359: with a step of 10, for instance, 350 is followed by
    // 0.
    if (Spinner != nullptr) Spinner->SetRotation((Spinner->GetRotation() + kSpinStep) % 360);
  }
  CElement *Spinner = nullptr;
};

// The loop's key-to-action hook: the action codes the widgets act on; the
// demo's own keys read the key itself.
UINT32 KeyAction(const UI_KEY_RECORD *Key) {
  // Keys without a character are told apart by their scan code, so this table is searched before
  // the character is looked at.
  static const struct {
    UINT16 Scan;
    UINT32 Action;
  } kScans[] = {{SCAN_UP, ActionUp},         {SCAN_DOWN, ActionDown},          {SCAN_LEFT, ActionLeft},
                {SCAN_RIGHT, ActionRight},   {SCAN_PAGE_UP, ActionPageUp},     {SCAN_PAGE_DOWN, ActionPageDown},
                {SCAN_HOME, ActionHome},     {SCAN_END, ActionEnd},            {SCAN_ESC, ActionEsc}};
  for (const auto &K : kScans)
    if (Key->ScanCode == K.Scan) return K.Action;
  // A key with a scan code that is not in the table, such as a function key, has no action, and
  // its character is not considered.
  if (Key->ScanCode != 0) return ActionNone;
  CHAR16 C = Key->UnicodeChar;
  if (C == u'\t') return ActionTab;
  if (C == u'\r') return ActionEnter;
  if (C == u'\b') return ActionBackspace;
  if (C == u'+') return ActionPlus;
  if (C == u'-') return ActionMinus;
  if (C == u' ') return ActionSpace;
  // The ten digits share one action and the letters another. Code that must know which one was
  // typed has to read the key itself, as CDemoKeys::DispatchKey does.
  if (C >= u'0' && C <= u'9') return ActionDigit;
  if ((C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z')) return ActionLetter;
  return ActionNone;
}

// The key of the pointer image the scene gives the cursor from memory.
constexpr EFI_GUID kPointerImageKey = {0x3B8D61F2, 0x0A57, 0x4C2E, {0x9D, 0x14, 0x5E, 0x7A, 0xC0, 0x33, 0x86, 0x1F}};

// A white arrow with a black edge, the size of the cursor element.
CGfxBitmap *DrawPointerImage() {
  CGfxBitmap *Bitmap = CGfxBitmap::Create(32, 32);
  CGfxCanvas *Canvas = Bitmap != nullptr ? CGfxCanvas::Create(Bitmap) : nullptr;
  // A failed bitmap leaves Canvas null as well, so this one test covers both failures. Deleting a
  // null Bitmap does nothing.
  if (Canvas == nullptr) {
    delete Bitmap;
    return nullptr;
  }
  CGfxPath Arrow;
  const float Points[][2] = {{1, 1}, {1, 21}, {6, 16}, {10, 25}, {13, 24}, {9, 15}, {16, 15}};
  Arrow.MoveTo(Points[0][0], Points[0][1]);
  // The loop visits Points[0] again, which adds a line of no length from where MoveTo left the
  // path. Close then joins the last point to the tip.
  for (const auto &P : Points) Arrow.LineTo(P[0], P[1]);
  Arrow.Close();
  CGfxPaint Paint;
  Paint.SetAntiAlias(TRUE);
  Paint.SetColor(0xFFFFFFFF);
  Canvas->DrawPath(Arrow, Paint);
  // The same paint is reused for the outline. The fill has to come first, or it would cover the
  // inner half of the black edge.
  Paint.SetStyle(GfxStyleStroke);
  Paint.SetStrokeWidth(1);
  Paint.SetColor(0xFF000000);
  Canvas->DrawPath(Arrow, Paint);
  // Only the canvas is released here; the bitmap passes to the caller, who deletes it.
  delete Canvas;
  return Bitmap;
}

}  // namespace

// The listener, the timer and the pointer object are members, and the GUI manager is given their
// addresses. The scene must therefore stay where it is, and alive, until ToolkitShutdown has made
// the manager forget them. The elements and views it points to belong to the toolkit's tree.
struct Scene {
  CPanelView *Tiles[kTileCount] = {};
  // Index into Tiles; it starts at 0 because BuildTitleAndTiles gives the focus to the first tile.
  int Focused = 0;
  CElement *Turned = nullptr;
  CDemoKeys Keys;
  CSpinTimer Spin;
  CFirmwarePointerObject Pointer;
  CElement *Pages[kPageCount] = {};
  // Index of the visible layer, counted from 0, so the page a user calls 5 is 4 here.
  int Page = 0;
  MotionPage *Motion = nullptr;
  TextImagePage *TextImages = nullptr;
  GalleryPage *Gallery = nullptr;
  ControlsPage *Controls = nullptr;
  ContainerPages *Containers = nullptr;
  SetupPageScene *Setup = nullptr;

  // PgDn and PgUp show the next or the previous page, digits a page by number.
  void ShowPage(int Next) {
    // PgUp on the first page asks for -1 and PgDn past the last for kPageCount; both are ignored,
    // so the pages do not wrap round. Asking for the current page changes nothing either, so its
    // animation does not start over.
    if (Next < 0 || Next >= kPageCount || Pages[Next] == nullptr || Next == Page) return;
    Pages[Page]->SetVisible(FALSE);
    Page = Next;
    Pages[Page]->SetVisible(TRUE);
    if (Page == 1) StartMotionPage(Motion);
    // Each page that leaves empties the focus chain before the next one fills it.
    bool OnContainers = Page >= kFirstContainerPage && Page < kSetupPage;
    // The Leave calls go to every widget page except the one shown, whichever page was left. They
    // must all come before the Show calls, since a later one would empty the chain just filled.
    if (Page != kGalleryPage) LeaveGalleryPage(Gallery);
    if (!OnContainers) LeaveContainerPages(Containers);
    if (Page != kSetupPage) LeaveSetupPageScene(Setup);
    if (Page != kControlsPage) LeaveControlsPage(Controls);
    if (Page == kGalleryPage) ShowGalleryPage(Gallery);
    // The container pages are counted from 0 among themselves, so layer kFirstContainerPage is
    // passed as 0.
    if (OnContainers) ShowContainerPage(Containers, Page - kFirstContainerPage);
    if (Page == kSetupPage) ShowSetupPageScene(Setup);
    if (Page == kControlsPage) ShowControlsPage(Controls);
  }

  // Left and Right move the focus round the tiles.
  void MoveFocus(int Delta) {
    // Adding kTileCount keeps the left operand from going negative: with four tiles, -1 from tile
    // 0 gives (0 - 1 + 4) % 4 = 3, and +1 from tile 3 gives 0.
    int Next = (Focused + Delta + kTileCount) % kTileCount;
    if (Tiles[Focused] == nullptr || Tiles[Next] == nullptr) return;
    // The old tile is blurred while Focused still names it, which dims its text; the new one then
    // brightens its own and pulls the shared frame to itself.
    Tiles[Focused]->GetElement()->Blur();
    Focused = Next;
    Tiles[Focused]->GetElement()->Focus();
  }
  void Turn(int Degrees) {
    // The remainder of a negative number is negative in C++, hence the second step: -10 % 360 is
    // -10, and (-10 + 360) % 360 is 350.
    if (Turned != nullptr) Turned->SetRotation(((Turned->GetRotation() + Degrees) % 360 + 360) % 360);
  }
};

// The action argument is ignored, because it does not tell one digit from another; the key is
// taken from the manager's LastKey instead.
void CDemoKeys::DispatchKey(UINT32) {
  const KEY_CODE_RECORD &Key = GetGuiManager()->LastKey;
  // Digits show a page (0 the tenth), but on the gallery its number field takes them.
  if (Owner->Page != kGalleryPage && Key.UnicodeChar >= u'0' && Key.UnicodeChar <= u'9') {
    // The key 1 gives index 0 and the key 5 gives index 4, while 0 stands for index 9.
    Owner->ShowPage(Key.UnicodeChar == u'0' ? 9 : Key.UnicodeChar - u'1');
    return;
  }
  // The arrows work the first page's tiles and bar; elsewhere they are the widgets'.
  bool First = Owner->Page == 0, Plain = Owner->Page < kFirstContainerPage;
  switch (Key.ScanCode) {
    case SCAN_LEFT: if (First) Owner->MoveFocus(-1); break;
    case SCAN_RIGHT: if (First) Owner->MoveFocus(1); break;
    case SCAN_UP: if (First) Owner->Turn(kTurnStep); break;
    case SCAN_DOWN: if (First) Owner->Turn(-kTurnStep); break;
    // On the containers' pages the page keys belong to them.
    case SCAN_PAGE_DOWN: if (Plain) Owner->ShowPage(Owner->Page + 1); break;
    case SCAN_PAGE_UP: if (Plain) Owner->ShowPage(Owner->Page - 1); break;
    // Setting the flag is what lets RunMainLoop, and with it RunScene, return.
    case SCAN_ESC: GetGuiManager()->ExitFlag = TRUE; break;
    default: break;
  }
}

namespace {

// The order of creation matters here: the background comes first and the focus frame before the
// tiles, so that each lies behind what follows. On failure the views already made stay in the
// tree.
bool BuildTitleAndTiles(Scene *S, CElement *Layer) {
  if (CPanelView::Create(Layer, Opaque(kBackground), {0, 0, (INT32)kScreenWidth, (INT32)kScreenHeight}) == nullptr)
    return false;
  CPanelView *Title = CPanelView::Create(Layer, Opaque(kTitleColour), kTitle);
  if (Title == nullptr) return false;
  Title->AddLine(u"X900 graphical toolkit demo", 26, 24, 34, 0xFFFFFFFF);
  Title->AddLine(u"Left / Right: move the focus     Up / Down: turn the bar     PgDn / PgUp: pages     Esc: end",
                 15, 24, 60, 0xFFC8D8E8);
  if (Label(Layer, u"Focus: a frame behind the focused tile", kTiles[0].X, 100) == nullptr) return false;
  const Box &First = kTiles[0];
  // The frame is larger than the tile by the margin on each side: a margin of 4 makes it 8 wider
  // and 8 higher. CPanelView::OnFocus later changes only its position, so it fits the other tiles
  // only if they have the first one's size.
  CPanelView *Frame = CPanelView::Create(Layer, Opaque(kFocusColour),
                                         {First.X - kFocusMargin, First.Y - kFocusMargin, First.W + 2 * kFocusMargin,
                                          First.H + 2 * kFocusMargin});
  if (Frame == nullptr) return false;
  static const CHAR16 *const kNames[kTileCount] = {u"Tile 1", u"Tile 2", u"Tile 3", u"Tile 4"};
  for (int I = 0; I < kTileCount; I++) {
    CPanelView *Tile = CPanelView::Create(Layer, Opaque(kTileColours[I]), kTiles[I]);
    if (Tile == nullptr) return false;
    Tile->AddLine(kNames[I], 20, 16, (float)kTiles[I].H - 18, kTileText);
    // The tiles share one frame. It has to be assigned before a tile is focused, as OnFocus skips
    // a null frame.
    Tile->FocusFrame = Frame->GetElement();
    Tile->GetElement()->SetFocusable(TRUE);
    S->Tiles[I] = Tile;
  }
  // This comes after the text lines were added, because taking the focus recolours only the lines
  // that already exist.
  S->Tiles[0]->GetElement()->Focus();
  return true;
}

bool BuildMiddleRow(Scene *S, CElement *Layer) {
  if (Label(Layer, u"Alpha 128 over an opaque block", kTranslucent.X, 284) == nullptr) return false;
  if (CPanelView::Create(Layer, Opaque(kUnderColour), kUnderTranslucent) == nullptr) return false;
  CPanelView *Glass = CPanelView::Create(Layer, Opaque(kTranslucentColour), kTranslucent);
  if (Glass == nullptr) return false;
  // The panel's own colour is opaque; the transparency comes from the element's alpha, where 128
  // of 255 lets about half of the block beneath show through.
  Glass->GetElement()->SetAlpha(kTranslucentAlpha);

  if (Label(Layer, u"Rotated about its middle", kTurned.X, 284) == nullptr) return false;
  CPanelView *Bar = CPanelView::Create(Layer, Opaque(kTurnedColour), kTurned);
  if (Bar == nullptr) return false;
  CElement *E = Bar->GetElement();
  // The pivot is given within the element, so half of its width and height is its middle, wherever
  // the bar stands on the screen.
  E->SetPivotX(kTurned.W / 2);
  E->SetPivotY(kTurned.H / 2);
  E->SetRotation(kTurnedStartDegrees);
  S->Turned = E;

  if (Label(Layer, u"A child clipped by its parent", kClipWindow.X, 284) == nullptr) return false;
  CPanelView *Window = CPanelView::Create(Layer, Opaque(kClipWindowColour), kClipWindow);
  if (Window == nullptr) return false;
  Window->GetElement()->SetClipChildren(TRUE);
  // The child hangs under the window's element rather than the layer, so that its parent's
  // clipping applies to it.
  return CPanelView::Create(Window->GetElement(), Opaque(kClippedColour), kClippedChild) != nullptr;
}

bool BuildBottomRow(Scene *S, CElement *Layer) {
  if (Label(Layer, u"A composite group at alpha 160", kGroup.X, 484) == nullptr) return false;
  CElement *Group = CElement::Create(Layer);
  if (Group == nullptr) return false;
  Group->SetX(kGroup.X);
  Group->SetY(kGroup.Y);
  Group->SetWidth(kGroup.W);
  Group->SetHeight(kGroup.H);
  // As a composite group the two panels are blended with the background as one picture, at the
  // alpha set next, rather than one by one.
  Group->SetComposite(TRUE);
  Group->SetAlpha(kGroupAlpha);
  if (CPanelView::Create(Group, Opaque(kGroupLowerColour), kGroupLower) == nullptr) return false;
  if (CPanelView::Create(Group, Opaque(kGroupUpperColour), kGroupUpper) == nullptr) return false;

  if (Label(Layer, u"Bands, and through a greyscale matrix", kBands.X, 484) == nullptr) return false;
  const UINT32 Bands[4] = {Opaque(kBandColours[0]), Opaque(kBandColours[1]), Opaque(kBandColours[2]),
                           Opaque(kBandColours[3])};
  // A fill of 0 has no alpha, so Paint leaves the background out and draws only the bands.
  CPanelView *Plain = CPanelView::Create(Layer, 0, kBands);
  CPanelView *Grey = CPanelView::Create(Layer, 0, kGreyBands);
  if (Plain == nullptr || Grey == nullptr) return false;
  // SetBands copies the colours into the view, so the local array may go out of scope afterwards.
  Plain->SetBands(Bands, 4);
  Grey->SetBands(Bands, 4);
  const float R = kGreyWeights[0], G = kGreyWeights[1], B = kGreyWeights[2];
  // Four rows of five make red, green, blue and alpha out of the four input channels and a
  // constant. The first three rows are equal, so the three colours come out alike, as grey: with a
  // red weight of 0.25, a pure red of 200 would give 50 in each. The last row passes alpha on
  // unchanged.
  const float Greyscale[20] = {R, G, B, 0, 0, R, G, B, 0, 0, R, G, B, 0, 0, 0, 0, 0, 1, 0};
  Grey->GetElement()->SetColorMatrix(Greyscale);
  Grey->GetElement()->SetUseColorMatrix(TRUE);

  if (Label(Layer, u"Turned by a periodic timer", kSpinner.X, 484) == nullptr) return false;
  CPanelView *Spinner = CPanelView::Create(Layer, 0, kSpinner);
  if (Spinner == nullptr) return false;
  // Brighter at one end, so that half a turn looks different too.
  const UINT32 SpinBands[4] = {0xFFF0F0F0, 0xFFF0F0F0, 0xFFF0F0F0, 0xFFFF8040};
  Spinner->SetBands(SpinBands, 4);
  CElement *E = Spinner->GetElement();
  E->SetPivotX(kSpinner.W / 2);
  E->SetPivotY(kSpinner.H / 2);
  S->Spin.Spinner = E;
  return true;
}

// Lets a caller set the message and return false in one statement. The messages are string
// literals, so the pointer stays valid after the scene is gone.
bool Fail(const char **Error, const char *Why) {
  *Error = Why;
  return false;
}

}  // namespace

Scene *CreateScene() { return new Scene(); }

bool SetSceneMode(EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop, EFI_BOOT_SERVICES *Bs, const char **Error) {
  // A display without mode information skips the loop and ends at the message below it.
  for (UINT32 Mode = 0; Gop->Mode != nullptr && Mode < Gop->Mode->MaxMode; Mode++) {
    UINTN Size = 0;
    EFI_GRAPHICS_OUTPUT_MODE_INFORMATION *Info = nullptr;
    if (EFI_ERROR(Gop->QueryMode(Gop, Mode, &Size, &Info)) || Info == nullptr) continue;
    // The size is compared first, so the fields are read only when the firmware returned the whole
    // structure.
    bool Match = Size >= sizeof *Info && Info->HorizontalResolution == kScreenWidth &&
                 Info->VerticalResolution == kScreenHeight;
    // QueryMode allocates the structure and leaves it to the caller to free. Match is worked out
    // beforehand because Info is gone after this.
    Bs->FreePool(Info);
    if (!Match) continue;
    if (!EFI_ERROR(Gop->SetMode(Gop, Mode))) return true;
    return Fail(Error, "the display refused its 1024x768 mode");
  }
  return Fail(Error, "the display has no 1024x768 mode");
}

// The listener and the timer are registered only after all pages are built, so a failure during
// the building leaves the manager with neither. S must not be null.
bool BuildScene(Scene *S, EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop, const char **Error) {
  CGuiManager *Gui = GetGuiManager();
  if (Gui == nullptr) return Fail(Error, "no GUI manager");
  // A loop that reads no keyboard would never move the clock, nor see ESC.
  if (Gui->KeyCodeInput == nullptr && Gui->TextInputEx == nullptr) return Fail(Error, "the demo needs a keyboard");

  CFrameBuffer *Fb = GetFrameBuffer();
  if (Fb == nullptr || EFI_ERROR(Fb->SetGraphicsOutput(Gop))) return Fail(Error, "no frame buffer on the display");
  CApplicationView *App = GetApplicationView();
  if (App == nullptr || EFI_ERROR(App->BuildScreen((INT32)Fb->Width, (INT32)Fb->Height)))
    return Fail(Error, "the toolkit could not build the screen");
  // The cursor shows an arrow drawn here, through the image cache's memory images.
  if (CGfxBitmap *Arrow = DrawPointerImage()) {
    // Without memory for the arrow this block is skipped and the build goes on, since a missing
    // pointer image is no error.
    CElement *Cursor = App->CursorView->GetElement();
    Cursor->SetImageFromMemory(Arrow->GetPixels(), (UINTN)Arrow->GetSize(), &kPointerImageKey);
    Cursor->SetDrawImage(TRUE);
    delete Arrow;
  }
  // One screen-sized layer per page; the first is shown.
  static const CHAR16 *const kTitles[kPageCount] = {nullptr,           u"Pointer, drag and animation",
                                                    u"Text and images", u"Widgets in each state",
                                                    u"A vertical list", u"A tree of nodes",
                                                    u"A timed page",    u"A fan curve",
                                                    u"A setup page",    u"More controls"};
  for (int I = 0; I < kPageCount; I++) {
    CElement *Page = CElement::Create(App->GetElement());
    if (Page == nullptr) return Fail(Error, "out of memory for the demo scene");
    Page->SetWidth((INT32)kScreenWidth);
    Page->SetHeight((INT32)kScreenHeight);
    Page->SetVisible(I == 0);
    S->Pages[I] = Page;
    // The first page draws its own title and background in BuildTitleAndTiles, which is why its
    // entry in kTitles is null.
    if (I == 0) continue;
    // The title is tested only after the background has been tried. The background begins kTitle.H
    // down and so leaves the title strip free.
    CPanelView *Title = CPanelView::Create(Page, Opaque(kTitleColour), kTitle);
    if (CPanelView::Create(Page, Opaque(kBackground), {0, kTitle.H, (INT32)kScreenWidth, (INT32)kScreenHeight}) ==
            nullptr ||
        Title == nullptr)
      return Fail(Error, "out of memory for the demo scene");
    Title->AddLine(kTitles[I], 26, 24, 34, 0xFFFFFFFF);
    // The hint names PgDn and PgUp only on the pages where DispatchKey acts on them; the two
    // conditions must stay alike.
    Title->AddLine(I < kFirstContainerPage ? u"PgDn / PgUp or 0 - 9: pages     Esc: end" : u"0 - 9: pages     Esc: end",
                   15, 24, 60, 0xFFC8D8E8);
  }
  CElement *Layer = S->Pages[0];
  // The chain stops at the first failure. Each result is stored at once, so FreeScene finds the
  // pages that were finished, and null for the rest.
  if (!BuildTitleAndTiles(S, Layer) || !BuildMiddleRow(S, Layer) || !BuildBottomRow(S, Layer) ||
      (S->Motion = BuildMotionPage(S->Pages[1])) == nullptr ||
      (S->TextImages = BuildTextImagePage(S->Pages[2])) == nullptr ||
      (S->Gallery = BuildGalleryPage(S->Pages[kGalleryPage])) == nullptr ||
      (S->Containers = BuildContainerPages(S->Pages + kFirstContainerPage)) == nullptr ||
      (S->Setup = BuildSetupPageScene(S->Pages[kSetupPage])) == nullptr ||
      (S->Controls = BuildControlsPage(S->Pages[kControlsPage])) == nullptr)
    return Fail(Error, "out of memory for the demo scene");
  // The pointer reaches the elements of the page shown.
  CPointerDispatcher *Dispatcher = GetPointerDispatcher();
  if (Dispatcher == nullptr) return Fail(Error, "no pointer dispatcher");
  Dispatcher->RootElement = App->GetElement();

  GuiLoopHooks Hooks = {KeyAction, nullptr, nullptr, nullptr, nullptr};
  Gui->SetLoopHooks(Hooks);
  S->Keys.Owner = S;
  if (Gui->AddKeyListener(&S->Keys) == GUI_NO_SLOT || Gui->AddTimer(&S->Spin, kSpinPeriodMs) == GUI_NO_SLOT)
    return Fail(Error, "no free listener or timer slot");
  const EFI_GUID PointerGuid = POINTER_DEVICE_PROTOCOL_GUID;
  // A missing pointer device is no failure: no pointer object is set, and the demo runs from the
  // keyboard.
  S->Pointer.Device = (POINTER_DEVICE_PROTOCOL *)ToolkitLocateProtocol(PointerGuid);
  if (S->Pointer.Device != nullptr) {
    // The mouse kept its place from the mode it started in; the cursor view starts in the middle.
    if (S->Pointer.Device->SetPosition != nullptr)
      S->Pointer.Device->SetPosition(S->Pointer.Device, (INT32)Fb->Width / 2, (INT32)Fb->Height / 2);
    Gui->SetPointerObject(&S->Pointer);
  }
  return true;
}

// S only tells whether there is a scene; the passes work on the toolkit's own tree. The elements
// are rendered before they are composed into the frame.
void DrawScene(Scene *S) {
  CRenderManager *Render = GetRenderManager();
  if (S == nullptr || Render == nullptr) return;
  Render->RenderPass();
  Render->ComposePass();
}

void RunScene(Scene *S) {
  CGuiManager *Gui = GetGuiManager();
  if (S != nullptr && Gui != nullptr) Gui->RunMainLoop();
}

void FreeScene(Scene *S) {
  if (S == nullptr) return;
  // After a build that stopped early some of these pointers are null. They are read from S, so S
  // itself goes last.
  FreeMotionPage(S->Motion);
  FreeTextImagePage(S->TextImages);
  FreeGalleryPage(S->Gallery);
  FreeControlsPage(S->Controls);
  FreeContainerPages(S->Containers);
  FreeSetupPageScene(S->Setup);
  delete S;
}

}  // namespace sim::demo
