// HII Font protocol: glyphs of the system font (and of registered simple font
// packages), and strings rendered into bitmaps or straight to a screen.
#include <algorithm>
#include <cstring>

#include "hii/GlyphSource.h"
#include "hii/HiiState.h"

namespace host::hii {

namespace {

using Pixel = EFI_GRAPHICS_OUTPUT_BLT_PIXEL;

// Colours starts from these two values, white on black, so a caller that passes no display info
// gets them for both parts.
constexpr Pixel kSystemForeground = {0xFF, 0xFF, 0xFF, 0};
constexpr Pixel kSystemBackground = {0x00, 0x00, 0x00, 0};
constexpr CHAR16 kSystemFontName[] = u"System";
constexpr UINT16 kSystemFontSize = kGlyphRows;
// Written to the column array for a character that got no drawn cell, such as a line break or the
// space a row was wrapped at. Zero could not serve, since it is a real column.
constexpr UINTN kNoColumn = ~(UINTN)0;
// The one font of the database.
EFI_FONT_HANDLE const kSystemFontHandle = (EFI_FONT_HANDLE)0x464F4E5400000001ULL;

// Searches the narrow cells and then the wide ones, which follow each other in the package body,
// and returns at the first match, so a narrow cell wins over a wide one for the same character.
// The package must be of the simple font type, because the two counts are read straight from its
// header. Out is written on a match only.
bool SimpleFontGlyph(const HiiPackage &P, char16_t C, Glyph *Out) {
  const uint8_t *B = P.Bytes.data();
  size_t Narrow = Read16(B + 4), Wide = Read16(B + 6);
  const uint8_t *N = B + sizeof(EFI_HII_SIMPLE_FONT_PACKAGE_HDR);
  for (size_t I = 0; I < Narrow; I++, N += sizeof(EFI_NARROW_GLYPH)) {
    if (Read16(N) != C) continue;
    Out->Width = 8;
    // A row keeps its leftmost pixel in the top bit of 16, so the 8 bits of a narrow cell move to
    // the upper byte: 0x81 becomes 0x8100.
    for (unsigned R = 0; R < kGlyphRows; R++) Out->Rows[R] = (uint16_t)(N[3 + R] << 8);
    return true;
  }
  // The narrow loop ran to its end without a match, so N now stands just past the last narrow
  // cell, where the wide cells begin.
  const uint8_t *W = N;
  for (size_t I = 0; I < Wide; I++, W += sizeof(EFI_WIDE_GLYPH)) {
    if (Read16(W) != C) continue;
    Out->Width = 16;
    // A wide cell stores all rows of its left half and then all rows of its right half. Row R
    // therefore joins byte 3 + R as the upper byte with the byte kGlyphRows further on as the
    // lower one.
    for (unsigned R = 0; R < kGlyphRows; R++) Out->Rows[R] = (uint16_t)(W[3 + R] << 8 | W[3 + kGlyphRows + R]);
    return true;
  }
  return false;
}

// Registered simple fonts come first, then the system font.
bool FindGlyph(char16_t C, Glyph *Out) {
  // The first package with the character decides, in the order of the lists and of the packages
  // within each list. The search is linear and runs once for each character laid out.
  for (const auto &[Key, L] : Hii().Lists)
    for (const auto &P : L->Packages)
      if (P->Type == EFI_HII_PACKAGE_SIMPLE_FONTS && SimpleFontGlyph(*P, C, Out)) return true;
  return SystemGlyph(C, Out);
}

// A set SYS bit in the mask means the system colour, and a clear bit takes the caller's colour. A
// mask of 0 therefore uses both colours from Info.
void Colours(const EFI_FONT_DISPLAY_INFO *Info, Pixel *Fore, Pixel *Back) {
  *Fore = kSystemForeground;
  *Back = kSystemBackground;
  if (Info == nullptr) return;
  if (!(Info->FontInfoMask & EFI_FONT_INFO_SYS_FORE_COLOR)) *Fore = Info->ForegroundColor;
  if (!(Info->FontInfoMask & EFI_FONT_INFO_SYS_BACK_COLOR)) *Back = Info->BackgroundColor;
}

bool IsLineBreak(char16_t C) {
  return C == 0x0A || C == 0x0B || C == 0x0C || C == 0x0D || C == 0x85 || C == 0x2028 || C == 0x2029;
}

// Index is the position in the source string, not in the row. It survives when LayOut moves
// characters to another row, and DrawRows uses it to fill the caller's column array.
struct PlacedChar {
  size_t Index;
  Glyph G;
};

// End is the index of the last character that belongs to the row, not one past it, and includes
// the break or space that closed it. For A, line feed, B the rows are 0 to 1 and 2 to 2. An empty
// row has Start equal to End and no Chars, so test Chars for emptiness.
struct Row {
  size_t Start = 0;
  size_t End = 0;
  std::vector<PlacedChar> Chars;
  unsigned Width() const {
    unsigned W = 0;
    for (const PlacedChar &C : Chars) W += C.G.Width;
    return W;
  }
};

// Splits the string into rows: at line breaks (unless told to ignore them)
// and, with a wrap width, at the last space that fits or else before the
// character that does not.
std::vector<Row> LayOut(const CHAR16 *S, size_t Length, EFI_HII_OUT_FLAGS Flags, unsigned WrapWidth) {
  // Starting with one row means that even an empty string yields a row, and that Rows.back() is
  // valid throughout.
  std::vector<Row> Rows(1);
  for (size_t I = 0; I < Length; I++) {
    char16_t C = S[I];
    if (IsLineBreak(C)) {
      if (Flags & EFI_HII_IGNORE_LINE_BREAK) continue;
      Rows.back().End = I;
      // A carriage return and line feed pair counts as one break. In A, CR, LF, B the first row
      // ends at 2 and the next starts at 3; without the extra step the line feed would add an
      // empty row.
      if (C == 0x0D && I + 1 < Length && S[I + 1] == 0x0A) Rows.back().End = ++I;
      Rows.push_back(Row());
      Rows.back().Start = Rows.back().End = I + 1;
      continue;
    }
    Glyph G;
    if (!FindGlyph(C, &G)) {
      // The dropped character leaves a gap in the indices: it takes no width and its column entry
      // stays kNoColumn.
      if (Flags & EFI_HII_IGNORE_IF_NO_GLYPH) continue;
      G = ReplacementGlyph();
    }
    Row *R = &Rows.back();
    // The test for an empty row lets a glyph wider than the wrap width still be placed; otherwise
    // it would find no row to go to. A wrap width of 0 turns wrapping off.
    if ((Flags & EFI_HII_OUT_FLAG_WRAP) && WrapWidth > 0 && !R->Chars.empty() && R->Width() + G.Width > WrapWidth) {
      if (C == u' ') {  // a space that does not fit ends the row and is not drawn
        R->End = I;
        Rows.push_back(Row());
        Rows.back().Start = Rows.back().End = I + 1;
        continue;
      }
      // Searches backwards for the last space in the row. Space.base() - 1 is the forward iterator
      // to that same space.
      auto Space = std::find_if(R->Chars.rbegin(), R->Chars.rend(), [&](const PlacedChar &P) { return S[P.Index] == u' '; });
      Row Next;
      // Take "ab cd" with glyphs 8 wide and a wrap width of 32: a, b, the space and c fill the
      // row, and d would make 40. The c moves to the next row, the first row ends at index 2, and
      // the second holds 3 to 4. A space at the very start of the row is not used, as breaking
      // there would leave a row with nothing to draw.
      if (Space != R->Chars.rend() && Space.base() - 1 != R->Chars.begin()) {
        auto At = Space.base() - 1;  // the space ends its row and is not drawn
        // The tail must be copied before the erase below, which destroys those elements and
        // invalidates At. For the same reason At->Index is read first.
        Next.Chars.assign(At + 1, R->Chars.end());
        R->End = At->Index;
        R->Chars.erase(At, R->Chars.end());
      } else {
        R->End = R->Chars.back().Index;
      }
      // Nothing moves down when the space was the last character of the row or when no usable
      // space was found; the new row then starts at the current character.
      Next.Start = Next.Chars.empty() ? I : Next.Chars.front().Index;
      Rows.push_back(std::move(Next));
      // Adding a row can reallocate the vector, so the old R may dangle and has to be taken again
      // before the current glyph is appended.
      R = &Rows.back();
    }
    R->Chars.push_back({I, G});
    R->End = I;
  }
  return Rows;
}

// Pixels is borrowed and holds Width * Height entries, row after row without padding. It is either
// the caller's bitmap, a new image or the screen copy of DrawToScreen.
struct Canvas {
  Pixel *Pixels;
  unsigned Width;
  unsigned Height;
};

// Places row R at BltY + R * kGlyphRows and its glyphs side by side from BltX. Pixels outside the
// canvas are dropped whatever the flags say; the two CLEAN flags add that a row or glyph that
// would be cut is left out whole.
void DrawRows(const std::vector<Row> &Rows, const Canvas &Out, UINTN BltX, UINTN BltY, EFI_HII_OUT_FLAGS Flags,
              Pixel Fore, Pixel Back, UINTN *Columns) {
  bool Transparent = Flags & EFI_HII_OUT_FLAG_TRANSPARENT;
  for (size_t R = 0; R < Rows.size(); R++) {
    UINTN Top = BltY + R * kGlyphRows;
    // Later rows lie lower still, so the first one that does not fit ends the drawing.
    if ((Flags & EFI_HII_OUT_FLAG_CLIP_CLEAN_Y) && Top + kGlyphRows > Out.Height) break;
    UINTN Left = BltX;
    for (const PlacedChar &C : Rows[R].Chars) {
      if ((Flags & EFI_HII_OUT_FLAG_CLIP_CLEAN_X) && Left + C.G.Width > Out.Width) break;
      // A column is recorded once the top left corner of the cell lies on the canvas, even if the
      // rest is cut off. Other entries keep the kNoColumn that StringToImage put there.
      if (Columns != nullptr && Left < Out.Width && Top < Out.Height) Columns[C.Index] = Left;
      for (unsigned Y = 0; Y < kGlyphRows; Y++) {
        if (Top + Y >= Out.Height) break;
        for (unsigned X = 0; X < C.G.Width; X++) {
          if (Left + X >= Out.Width) break;
          bool On = C.G.Pixel(X, Y);
          // Leaves the pixel already on the canvas in place, so the old picture shows between the
          // strokes.
          if (!On && Transparent) continue;
          Out.Pixels[(Top + Y) * Out.Width + Left + X] = On ? Fore : Back;
        }
      }
      Left += C.G.Width;
    }
  }
}

// The row count is reported even when the caller wants no array or the allocation fails. On
// success the array comes from the pool and belongs to the caller.
EFI_STATUS OutputRowInfo(const std::vector<Row> &Rows, EFI_HII_ROW_INFO **RowInfoArray, UINTN *RowInfoArraySize) {
  if (RowInfoArraySize != nullptr) *RowInfoArraySize = Rows.size();
  if (RowInfoArray == nullptr) return EFI_SUCCESS;
  auto *Info = (EFI_HII_ROW_INFO *)PoolAlloc(Rows.size() * sizeof(EFI_HII_ROW_INFO));
  if (Info == nullptr) return EFI_OUT_OF_RESOURCES;
  for (size_t I = 0; I < Rows.size(); I++)
    Info[I] = {Rows[I].Start, Rows[I].End, kGlyphRows, Rows[I].Width(), kGlyphRows - kGlyphBaseline};
  *RowInfoArray = Info;
  return EFI_SUCCESS;
}

EFI_IMAGE_OUTPUT *NewImage(UINTN Width, UINTN Height, Pixel Fill) {
  // The size fields of the image are 16 bits wide. Clamping before the allocation keeps the buffer
  // and the stored size in step, and DrawRows clips whatever lies beyond.
  Width = std::min<UINTN>(Width, 0xFFFF);
  Height = std::min<UINTN>(Height, 0xFFFF);
  auto *Image = (EFI_IMAGE_OUTPUT *)PoolAlloc(sizeof(EFI_IMAGE_OUTPUT));
  if (Image == nullptr) return nullptr;
  auto *Pixels = (Pixel *)PoolAlloc(Width * Height * sizeof(Pixel));
  if (Pixels == nullptr) {
    PoolFree(Image);
    return nullptr;
  }
  std::fill(Pixels, Pixels + Width * Height, Fill);
  Image->Width = (UINT16)Width;
  Image->Height = (UINT16)Height;
  Image->Image.Bitmap = Pixels;
  return Image;
}

// Draws onto a screen through a copy of the covered area.
EFI_STATUS DrawToScreen(EFI_IMAGE_OUTPUT *Blt, const std::vector<Row> &Rows, UINTN BltX, UINTN BltY,
                        EFI_HII_OUT_FLAGS Flags, Pixel Fore, Pixel Back, UINTN *Columns) {
  EFI_GRAPHICS_OUTPUT_PROTOCOL *Screen = Blt->Image.Screen;
  if (Screen == nullptr) return EFI_INVALID_PARAMETER;
  // The whole Width by Height area at the screen origin is read, drawn over and written back. The
  // read is needed because the write covers all of it, including pixels no glyph touches and those
  // a transparent background leaves alone.
  std::vector<Pixel> Area((size_t)Blt->Width * Blt->Height);
  if (Area.empty()) return EFI_SUCCESS;
  EFI_STATUS Status = Screen->Blt(Screen, Area.data(), EfiBltVideoToBltBuffer, 0, 0, 0, 0, Blt->Width, Blt->Height, 0);
  if (EFI_ERROR(Status)) return Status;
  DrawRows(Rows, {Area.data(), Blt->Width, Blt->Height}, BltX, BltY, Flags, Fore, Back, Columns);
  return Screen->Blt(Screen, Area.data(), EfiBltBufferToVideo, 0, 0, 0, 0, Blt->Width, Blt->Height, 0);
}

// The CLEAN flags refine clipping and need the CLIP flag. Wrapping excludes CLEAN_X, since one
// moves a glyph that does not fit to a new row and the other drops it.
bool ValidOutFlags(EFI_HII_OUT_FLAGS Flags) {
  bool Clip = Flags & EFI_HII_OUT_FLAG_CLIP;
  if ((Flags & EFI_HII_OUT_FLAG_CLIP_CLEAN_X) && !Clip) return false;
  if ((Flags & EFI_HII_OUT_FLAG_CLIP_CLEAN_Y) && !Clip) return false;
  if ((Flags & EFI_HII_OUT_FLAG_WRAP) && (Flags & EFI_HII_OUT_FLAG_CLIP_CLEAN_X)) return false;
  return true;
}

// Lays the string out, draws the rows into the caller's image, a new one or the screen, and then
// reports the rows. A null *Blt asks for a new image, which the caller owns on success.
EFI_STATUS EFIAPI StringToImage(const EFI_HII_FONT_PROTOCOL *, EFI_HII_OUT_FLAGS Flags, const CHAR16 *String,
                                const EFI_FONT_DISPLAY_INFO *StringInfo, EFI_IMAGE_OUTPUT **Blt, UINTN BltX,
                                UINTN BltY, EFI_HII_ROW_INFO **RowInfoArray, UINTN *RowInfoArraySize,
                                UINTN *ColumnInfoArray) {
  if (String == nullptr || Blt == nullptr || !ValidOutFlags(Flags)) return EFI_INVALID_PARAMETER;
  bool Direct = Flags & EFI_HII_DIRECT_TO_SCREEN;
  if (*Blt == nullptr && Direct) return EFI_INVALID_PARAMETER;
  Pixel Fore, Back;
  Colours(StringInfo, &Fore, &Back);
  size_t Length = 0;
  while (String[Length] != 0) Length++;
  unsigned WrapWidth = 0;
  // Only the space right of BltX counts: width 100 and BltX 30 leave 70. With BltX at or past the
  // edge the result is 0, which LayOut takes as no wrapping. A new image has no width yet, so it
  // grows to the widest row instead.
  if (*Blt != nullptr) WrapWidth = BltX < (*Blt)->Width ? (unsigned)((*Blt)->Width - BltX) : 0;
  std::vector<Row> Rows = LayOut(String, Length, Flags, WrapWidth);
  // The caller's array needs one entry for each character of the string, without the terminator.
  if (ColumnInfoArray != nullptr) std::fill(ColumnInfoArray, ColumnInfoArray + Length, kNoColumn);
  EFI_IMAGE_OUTPUT *Image = *Blt;
  if (Image == nullptr) {
    unsigned Widest = 0;
    for (const Row &R : Rows) Widest = std::max(Widest, R.Width());
    Pixel Fill = (Flags & EFI_HII_OUT_FLAG_TRANSPARENT) ? Pixel{0, 0, 0, 0} : Back;
    // The offset is part of the new image: BltX 10 and a widest row of 40 give a width of 50.
    Image = NewImage(BltX + Widest, BltY + Rows.size() * kGlyphRows, Fill);
    if (Image == nullptr) return EFI_OUT_OF_RESOURCES;
  }
  EFI_STATUS Status = EFI_SUCCESS;
  if (Direct) {
    Status = DrawToScreen(Image, Rows, BltX, BltY, Flags, Fore, Back, ColumnInfoArray);
  } else if (Image->Image.Bitmap == nullptr) {
    Status = EFI_INVALID_PARAMETER;
  } else {
    DrawRows(Rows, {Image->Image.Bitmap, Image->Width, Image->Height}, BltX, BltY, Flags, Fore, Back,
             ColumnInfoArray);
  }
  if (!EFI_ERROR(Status)) Status = OutputRowInfo(Rows, RowInfoArray, RowInfoArraySize);
  // *Blt is assigned only below, so null here means this call made the image and must free it. An
  // image from the caller is left alone. Direct drawing cannot get here with a null *Blt, so the
  // union holds a bitmap.
  if (EFI_ERROR(Status) && *Blt == nullptr) {
    PoolFree(Image->Image.Bitmap);
    PoolFree(Image);
    return Status;
  }
  *Blt = Image;
  return Status;
}

EFI_STATUS EFIAPI StringIdToImage(const EFI_HII_FONT_PROTOCOL *This, EFI_HII_OUT_FLAGS Flags,
                                  EFI_HII_HANDLE PackageList, EFI_STRING_ID StringId, const CHAR8 *Language,
                                  const EFI_FONT_DISPLAY_INFO *StringInfo, EFI_IMAGE_OUTPUT **Blt, UINTN BltX,
                                  UINTN BltY, EFI_HII_ROW_INFO **RowInfoArray, UINTN *RowInfoArraySize,
                                  UINTN *ColumnInfoArray) {
  if (PackageList == nullptr || Blt == nullptr) return EFI_INVALID_PARAMETER;
  HiiPackageList *L = FindList(PackageList);
  if (L == nullptr) return EFI_NOT_FOUND;
  // Without a language: the first string package that has the string.
  std::vector<std::string> Languages;
  // A language from the caller stands first, and the loop stops if it fails, so the languages of
  // the packages count only when none was given.
  if (Language != nullptr) Languages.push_back(Language);
  for (const auto &P : L->Packages)
    if (P->Type == EFI_HII_PACKAGE_STRINGS) Languages.push_back(P->Strings->Primary());
  EFI_STATUS Status = EFI_NOT_FOUND;
  for (const std::string &Code : Languages) {
    UINTN Size = 0;
    // Asks with a size of 0 to learn the length. EFI_BUFFER_TOO_SMALL is thus the answer that
    // means the string exists; Size then holds the bytes needed.
    Status = gHiiString.GetString(&gHiiString, Code.c_str(), PackageList, StringId, nullptr, &Size, nullptr);
    if (Status != EFI_BUFFER_TOO_SMALL) {
      if (Language != nullptr) break;
      continue;
    }
    std::u16string Text(Size / sizeof(CHAR16), u'\0');
    Status = gHiiString.GetString(&gHiiString, Code.c_str(), PackageList, StringId, Text.data(), &Size, nullptr);
    if (EFI_ERROR(Status)) return Status;
    return StringToImage(This, Flags, Text.c_str(), StringInfo, Blt, BltX, BltY, RowInfoArray, RowInfoArraySize,
                         ColumnInfoArray);
  }
  return Status;
}

EFI_STATUS EFIAPI GetGlyph(const EFI_HII_FONT_PROTOCOL *, CHAR16 Char, const EFI_FONT_DISPLAY_INFO *StringInfo,
                           EFI_IMAGE_OUTPUT **Blt, UINTN *Baseline) {
  // Unlike StringToImage, this accepts no existing image: *Blt must be null on entry.
  if (Blt == nullptr || *Blt != nullptr) return EFI_INVALID_PARAMETER;
  Glyph G;
  EFI_STATUS Status = EFI_SUCCESS;
  if (!FindGlyph(Char, &G)) {
    G = ReplacementGlyph();
    // A warning is not an error status, so the caller still receives an image, showing the
    // replacement glyph.
    Status = EFI_WARN_UNKNOWN_GLYPH;
  }
  Pixel Fore, Back;
  Colours(StringInfo, &Fore, &Back);
  EFI_IMAGE_OUTPUT *Image = NewImage(G.Width, kGlyphRows, Back);
  if (Image == nullptr) return EFI_OUT_OF_RESOURCES;
  for (unsigned Y = 0; Y < kGlyphRows; Y++)
    for (unsigned X = 0; X < G.Width; X++)
      if (G.Pixel(X, Y)) Image->Image.Bitmap[Y * G.Width + X] = Fore;
  *Blt = Image;
  if (Baseline != nullptr) *Baseline = kGlyphRows - kGlyphBaseline;
  return Status;
}

// Ignores case for the letters A to Z only; other characters must be equal. Both strings must end
// in a null, which is also where equal names stop the loop.
bool SameName(const CHAR16 *A, const CHAR16 *B) {
  for (size_t I = 0;; I++) {
    char16_t X = A[I], Y = B[I];
    if (X >= u'A' && X <= u'Z') X = (char16_t)(X - u'A' + u'a');
    if (Y >= u'A' && Y <= u'Z') Y = (char16_t)(Y - u'A' + u'a');
    if (X != Y) return false;
    if (X == 0) return true;
  }
}

// Whether the system font answers a request; EFI_INVALID_PARAMETER for a
// mask that asks for two contrary things.
EFI_STATUS MatchSystemFont(const EFI_FONT_DISPLAY_INFO *In) {
  if (In == nullptr) return EFI_SUCCESS;
  EFI_FONT_INFO_MASK M = In->FontInfoMask;
  if ((M & EFI_FONT_INFO_SYS_FONT) && (M & EFI_FONT_INFO_ANY_FONT)) return EFI_INVALID_PARAMETER;
  if ((M & EFI_FONT_INFO_SYS_SIZE) && (M & EFI_FONT_INFO_ANY_SIZE)) return EFI_INVALID_PARAMETER;
  if ((M & EFI_FONT_INFO_SYS_STYLE) && (M & EFI_FONT_INFO_ANY_STYLE)) return EFI_INVALID_PARAMETER;
  bool Name = (M & (EFI_FONT_INFO_SYS_FONT | EFI_FONT_INFO_ANY_FONT)) || SameName(In->FontInfo.FontName, kSystemFontName);
  bool Size = (M & (EFI_FONT_INFO_SYS_SIZE | EFI_FONT_INFO_ANY_SIZE | EFI_FONT_INFO_RESIZE)) ||
              In->FontInfo.FontSize == kSystemFontSize;
  bool Style = (M & (EFI_FONT_INFO_SYS_STYLE | EFI_FONT_INFO_ANY_STYLE | EFI_FONT_INFO_RESTYLE)) ||
               In->FontInfo.FontStyle == EFI_HII_FONT_STYLE_NORMAL;
  return Name && Size && Style ? EFI_SUCCESS : EFI_NOT_FOUND;
}

EFI_STATUS EFIAPI GetFontInfo(const EFI_HII_FONT_PROTOCOL *, EFI_FONT_HANDLE *FontHandle,
                              const EFI_FONT_DISPLAY_INFO *StringInfoIn, EFI_FONT_DISPLAY_INFO **StringInfoOut,
                              const CHAR16 *String) {
  if (FontHandle == nullptr) return EFI_INVALID_PARAMETER;
  EFI_STATUS Status = MatchSystemFont(StringInfoIn);
  if (Status == EFI_INVALID_PARAMETER) return Status;
  // A caller that passes the returned handle back in to list further fonts gets EFI_NOT_FOUND and
  // a null handle, which ends its loop.
  if (*FontHandle != nullptr) Status = EFI_NOT_FOUND;  // there is no font after the system font
  for (size_t I = 0; String != nullptr && !EFI_ERROR(Status) && String[I] != 0; I++) {
    Glyph G;
    // Line breaks have no glyph of their own and must not make the font unfit for the string.
    if (!IsLineBreak(String[I]) && !FindGlyph(String[I], &G)) Status = EFI_NOT_FOUND;
  }
  if (EFI_ERROR(Status)) {
    *FontHandle = nullptr;
    return Status;
  }
  if (StringInfoOut != nullptr) {
    // The name is a trailing array, so the size is counted up to its start plus the name with its
    // terminator.
    size_t Size = offsetof(EFI_FONT_DISPLAY_INFO, FontInfo) + offsetof(EFI_FONT_INFO, FontName) + sizeof kSystemFontName;
    auto *Out = (EFI_FONT_DISPLAY_INFO *)PoolAlloc(Size);
    if (Out == nullptr) return EFI_OUT_OF_RESOURCES;
    Colours(StringInfoIn, &Out->ForegroundColor, &Out->BackgroundColor);
    // With no mask bits set, colours, name, size and style all count as given. The result can be
    // passed back in as a request and matches the system font again.
    Out->FontInfoMask = 0;
    Out->FontInfo.FontStyle = EFI_HII_FONT_STYLE_NORMAL;
    Out->FontInfo.FontSize = kSystemFontSize;
    std::memcpy(Out->FontInfo.FontName, kSystemFontName, sizeof kSystemFontName);
    *StringInfoOut = Out;
  }
  *FontHandle = kSystemFontHandle;
  return EFI_SUCCESS;
}

}  // namespace

EFI_HII_FONT_PROTOCOL gHiiFont = {StringToImage, StringIdToImage, GetGlyph, GetFontInfo};

}  // namespace host::hii
