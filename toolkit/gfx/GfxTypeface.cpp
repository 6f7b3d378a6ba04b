// Typefaces over FreeType faces held in memory, their cairo font faces and
// the glyph cache of advances per text size.
//
// Each typeface opens the font twice: one face belongs to cairo, which sets
// its size whenever it rasterises, and one is used only for measuring, so
// that measuring never disturbs the size cairo believes its face has.
#include <string.h>

#include "toolkit/gfx/GfxInternal.h"

// Glyphs are never hinted (no bytecode interpreter, no auto-hinter) and
// embedded bitmaps are not used, so outlines scale linearly and the advance
// measured equals the advance drawn at every size.
static const FT_Int32 kLoadFlags = FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_NORMAL;

UINT32 GfxGlyphLoadFlags() { return (UINT32)kLoadFlags; }

static FT_Library Library;
static BOOLEAN LibraryFailed;

static FT_Library GetLibrary() {
  if (Library == NULL && !LibraryFailed && FT_Init_FreeType(&Library) != 0) {
    Library = NULL;
    LibraryFailed = TRUE;
  }
  return Library;
}

// The font bytes, shared by the two faces; freed when both are gone.
struct GfxFontBytes {
  INT32 Refs;
  const UINT8 *Data;
  UINT32 Size;
  BOOLEAN Owned;
  CGfxStream *Stream;  // kept alive when the bytes are its memory
};

static VOID ReleaseBytes(GfxFontBytes *B) {
  if (--B->Refs != 0) return;
  if (B->Owned) GfxFree((VOID *)B->Data);
  if (B->Stream != NULL) B->Stream->Unref();
  GfxFree(B);
}

struct GfxGlyphEntry {
  UINT32 Key;  // code point + 1; 0 is an empty slot
  CGfxGlyphMetrics Metrics;
};

inline constexpr UINT32 kStrikeSlots = 1024;  // a power of two
inline constexpr UINT32 kStrikeCount = 8;

// The advances of one text size.
struct GfxStrike {
  float Size;
  UINT32 Used;
  GfxGlyphEntry Slots[kStrikeSlots];
};

struct GfxFace {
  FT_Face Measure;
  cairo_font_face_t *Cairo;
  GfxFontBytes *Bytes;
  float CurrentSize;  // the size Measure is set to, 0 for none
  GfxStrike *Strikes[kStrikeCount];
  UINT32 NextStrike;
};

static const cairo_user_data_key_t kFaceKey = {0};

struct GfxCairoFaceOwner {
  FT_Face Face;
  GfxFontBytes *Bytes;
};

// Called by cairo when it drops its font face, which may be after the typeface died.
static void DestroyCairoFace(void *Data) {
  GfxCairoFaceOwner *O = (GfxCairoFaceOwner *)Data;
  FT_Done_Face(O->Face);
  ReleaseBytes(O->Bytes);
  GfxFree(O);
}

static FT_Face OpenFace(const GfxFontBytes *B) {
  FT_Library L = GetLibrary();
  FT_Face F = NULL;
  if (L == NULL || FT_New_Memory_Face(L, B->Data, (FT_Long)B->Size, 0, &F) != 0) return NULL;
  if (!FT_IS_SCALABLE(F)) {
    FT_Done_Face(F);
    return NULL;
  }
  return F;
}

static VOID FreeFace(GfxFace *F) {
  if (F == NULL) return;
  for (UINT32 I = 0; I < kStrikeCount; I++) GfxFree(F->Strikes[I]);
  if (F->Cairo != NULL) cairo_font_face_destroy(F->Cairo);
  if (F->Measure != NULL) FT_Done_Face(F->Measure);
  if (F->Bytes != NULL) ReleaseBytes(F->Bytes);
  GfxFree(F);
}

// Builds both faces over the bytes; takes over the reference to B.
static GfxFace *MakeFace(GfxFontBytes *B) {
  GfxFace *F = (GfxFace *)GfxAllocZero(sizeof(GfxFace));
  if (F == NULL) {
    ReleaseBytes(B);
    return NULL;
  }
  F->Bytes = B;
  F->Measure = OpenFace(B);
  FT_Face Drawing = F->Measure != NULL ? OpenFace(B) : NULL;
  GfxCairoFaceOwner *Owner = Drawing != NULL ? (GfxCairoFaceOwner *)GfxAlloc(sizeof(GfxCairoFaceOwner)) : NULL;
  if (Owner == NULL) {
    if (Drawing != NULL) FT_Done_Face(Drawing);
    FreeFace(F);
    return NULL;
  }
  Owner->Face = Drawing;
  Owner->Bytes = B;
  B->Refs++;
  F->Cairo = cairo_ft_font_face_create_for_ft_face(Drawing, kLoadFlags);
  if (cairo_font_face_status(F->Cairo) != CAIRO_STATUS_SUCCESS ||
      cairo_font_face_set_user_data(F->Cairo, &kFaceKey, Owner, DestroyCairoFace) != CAIRO_STATUS_SUCCESS) {
    DestroyCairoFace(Owner);
    FreeFace(F);
    return NULL;
  }
  return F;
}

// Takes over the reference to B.
CGfxTypeface *CGfxTypeface::FromBytes(GfxFontBytes *B) {
  GfxFace *F = MakeFace(B);
  if (F == NULL) return NULL;
  CGfxTypeface *T = new CGfxTypeface();
  if (T == NULL) {
    FreeFace(F);
    return NULL;
  }
  T->Face_ = F;
  return T;
}

CGfxTypeface::~CGfxTypeface() { FreeFace(Face_); }

static GfxFontBytes *NewBytes(const VOID *Data, UINT32 Size, BOOLEAN Copy) {
  if (Data == NULL || Size == 0) return NULL;
  GfxFontBytes *B = (GfxFontBytes *)GfxAllocZero(sizeof(GfxFontBytes));
  if (B == NULL) return NULL;
  B->Refs = 1;
  B->Size = Size;
  if (!Copy) {
    B->Data = (const UINT8 *)Data;
    return B;
  }
  VOID *C = GfxAlloc(Size);
  if (C == NULL) {
    GfxFree(B);
    return NULL;
  }
  memcpy(C, Data, Size);
  B->Data = (const UINT8 *)C;
  B->Owned = TRUE;
  return B;
}

CGfxTypeface *CGfxTypeface::CreateFromMemory(const VOID *Data, UINT32 Size, BOOLEAN Copy) {
  GfxFontBytes *B = NewBytes(Data, Size, Copy);
  return B != NULL ? FromBytes(B) : NULL;
}

CGfxTypeface *CGfxTypeface::CreateFromStream(CGfxStream *Stream) {
  if (Stream == NULL) return NULL;
  const VOID *Base = Stream->GetMemoryBase();
  UINT32 Length = Stream->GetLength();
  if (Base != NULL && Length != 0) {
    GfxFontBytes *B = NewBytes(Base, Length, FALSE);
    if (B == NULL) return NULL;
    B->Stream = Stream;
    Stream->Ref();
    return FromBytes(B);
  }
  VOID *Data;
  UINT32 Size;
  if (!Stream->Rewind() || !Stream->ReadAll(&Data, &Size)) return NULL;
  GfxFontBytes *B = NewBytes(Data, Size, FALSE);
  if (B == NULL) {
    GfxFree(Data);
    return NULL;
  }
  B->Owned = TRUE;
  return FromBytes(B);
}

CGfxTypeface *CGfxTypeface::CreateFromName(const CHAR8 *Name) {
  CGfxFileStream Stream(Name);
  if (!Stream.IsValid()) return NULL;
  VOID *Data;
  UINT32 Size;
  if (!Stream.ReadAll(&Data, &Size)) return NULL;
  GfxFontBytes *B = NewBytes(Data, Size, FALSE);
  if (B == NULL) {
    GfxFree(Data);
    return NULL;
  }
  B->Owned = TRUE;
  return FromBytes(B);
}

static CGfxTypeface *DefaultTypeface;
static BOOLEAN DefaultTried;

CGfxTypeface *CGfxTypeface::GetDefault() {
  if (!DefaultTried) {
    DefaultTried = TRUE;
    DefaultTypeface = CreateFromName(kGfxBuiltinFontName);
  }
  return DefaultTypeface;
}

VOID CGfxTypeface::ResetDefault() {
  if (DefaultTypeface != NULL) DefaultTypeface->Unref();
  DefaultTypeface = NULL;
  DefaultTried = FALSE;
}

// The font options of both modes, made on first use.
static cairo_font_options_t *FontOptions[2];

// Everything the font layer made on first use goes with the toolkit, so that
// a driver image that ends (or a later start) finds nothing of this one's.
VOID GfxReleaseFontCaches() {
  for (cairo_font_options_t *&O : FontOptions) {
    if (O != NULL) cairo_font_options_destroy(O);
    O = NULL;
  }
  cairo_debug_reset_static_data();
  if (Library != NULL) FT_Done_FreeType(Library);
  Library = NULL;
  LibraryFailed = FALSE;
}

UINT32 CGfxTypeface::GetGlyphCount() const { return (UINT32)Face_->Measure->num_glyphs; }

UINT32 CGfxTypeface::GetUnitsPerEm() const { return Face_->Measure->units_per_EM; }

const CHAR8 *CGfxTypeface::GetFamilyName() const {
  return Face_->Measure->family_name != NULL ? Face_->Measure->family_name : "";
}

UINT32 GfxGlyphIndex(const CGfxTypeface *Typeface, UINT32 CodePoint) {
  return FT_Get_Char_Index(Typeface->Face()->Measure, CodePoint);
}

cairo_font_face_t *GfxCairoFace(const CGfxTypeface *Typeface) { return Typeface->Face()->Cairo; }

static GfxStrike *FindStrike(GfxFace *F, float Size) {
  for (UINT32 I = 0; I < kStrikeCount; I++)
    if (F->Strikes[I] != NULL && F->Strikes[I]->Size == Size) return F->Strikes[I];
  UINT32 Slot = F->NextStrike++ % kStrikeCount;
  if (F->Strikes[Slot] == NULL) F->Strikes[Slot] = (GfxStrike *)GfxAlloc(sizeof(GfxStrike));
  GfxStrike *S = F->Strikes[Slot];
  if (S == NULL) return NULL;
  memset(S, 0, sizeof(*S));
  S->Size = Size;
  return S;
}

// Loads the glyph of the code point at the size from the measuring face.
static BOOLEAN LoadMetrics(GfxFace *F, UINT32 CodePoint, float Size, CGfxGlyphMetrics *Out) {
  FT_Face Face = F->Measure;
  if (F->CurrentSize != Size) {
    FT_F26Dot6 Height = (FT_F26Dot6)(Size * 64.0f + 0.5f);
    if (Height <= 0 || FT_Set_Char_Size(Face, 0, Height, 72, 72) != 0) {
      F->CurrentSize = 0;
      return FALSE;
    }
    F->CurrentSize = Size;
  }
  FT_UInt Glyph = FT_Get_Char_Index(Face, CodePoint);
  if (FT_Load_Glyph(Face, Glyph, kLoadFlags) != 0) return FALSE;
  Out->GlyphIndex = Glyph;
  Out->AdvanceX = (INT32)Face->glyph->linearHoriAdvance;
  Out->LsbDelta = (INT32)Face->glyph->lsb_delta;
  Out->RsbDelta = (INT32)Face->glyph->rsb_delta;
  return TRUE;
}

BOOLEAN CGfxTypeface::GetGlyphMetrics(UINT32 CodePoint, float TextSize, CGfxGlyphMetrics *Out) const {
  if (!(TextSize > 0) || TextSize > 4096) return FALSE;
  GfxStrike *S = FindStrike(Face_, TextSize);
  if (S == NULL) return LoadMetrics(Face_, CodePoint, TextSize, Out);
  UINT32 Key = CodePoint + 1;
  UINT32 H = (CodePoint * 2654435761u) & (kStrikeSlots - 1);
  for (UINT32 Probe = 0; Probe < kStrikeSlots; Probe++) {
    GfxGlyphEntry *E = &S->Slots[(H + Probe) & (kStrikeSlots - 1)];
    if (E->Key == Key) {
      *Out = E->Metrics;
      return TRUE;
    }
    if (E->Key == 0) {
      if (!LoadMetrics(Face_, CodePoint, TextSize, Out)) return FALSE;
      // A strike three quarters full starts over, keeping probes short.
      if (S->Used >= kStrikeSlots * 3 / 4) {
        memset(S->Slots, 0, sizeof(S->Slots));
        S->Used = 0;
        E = &S->Slots[H];
      }
      E->Key = Key;
      E->Metrics = *Out;
      S->Used++;
      return TRUE;
    }
  }
  return LoadMetrics(Face_, CodePoint, TextSize, Out);
}

VOID CGfxTypeface::GetFontMetrics(float TextSize, CGfxFontMetrics *Out) const {
  FT_Face F = Face_->Measure;
  float Scale = F->units_per_EM != 0 ? TextSize / (float)F->units_per_EM : 0.0f;
  Out->Ascent = -(float)F->ascender * Scale;
  Out->Descent = -(float)F->descender * Scale;
  Out->Leading = (float)(F->height - F->ascender + F->descender) * Scale;
  if (Out->Leading < 0) Out->Leading = 0;
  Out->Top = -(float)F->bbox.yMax * Scale;
  Out->Bottom = -(float)F->bbox.yMin * Scale;
}

cairo_font_options_t *GfxFontOptions(BOOLEAN AntiAlias) {
  cairo_font_options_t *&O = FontOptions[AntiAlias ? 1 : 0];
  if (O == NULL) {
    O = cairo_font_options_create();
    cairo_font_options_set_antialias(O, AntiAlias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    cairo_font_options_set_hint_style(O, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(O, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_subpixel_order(O, CAIRO_SUBPIXEL_ORDER_DEFAULT);
  }
  return O;
}
