/*
 * Rasterises one TrueType file at several pixel sizes and packs the results into an in-memory
 * package of font objects and textures, which can then be saved. WriteFontPackage calls
 * MakeFontPackage, which makes the shared cache texture first and then runs MakeFont for each
 * recipe. MakeFont paints glyph cells with Paint, either several to a page or one to a texture,
 * and fills the character records that point at them. A failure at any step fills Error and ends
 * the whole build with null or false.
 */
#include "Tools/ScriptPackages/FontPackage.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Core/Foundation/MathUtils.h"
#include "Core/Object/Linker.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Package.h"
#include "Engine/Canvas/Font.h"
#include "Engine/Render/Texture.h"
#include "Tests/Support/EngineFixtures/TplTexture.h"
#include "Tools/FontKit/FontRasterizer.h"
#include "Tools/ScriptKit/ScriptPackageComposer.h"
#include "Tools/ScriptKit/TextureData.h"

namespace {

// Includes RF_Standalone, the flag WriteFontPackage hands to SavePackage.
constexpr DWORD FontObjectFlags = RF_Public | RF_Standalone | RF_LoadForClient | RF_LoadForServer | RF_LoadForEdit;
constexpr INT FontPageSize = 256;

struct FFontRecipe {
  const char* Name;
  INT PixelSize;
  // Picks between a texture per glyph (true) and shared pages (false) in MakeFont.
  bool bCached;
};
const FFontRecipe GFontRecipes[] = {
    {"DefaultFont", 16, false}, {"SmallFont", 12, false}, {"MediumFont", 16, false},
    {"LargeFont", 24, false},   {"CachedFont", 16, true},
};

// Rounds a non-negative size up to a multiple of 4: 9 gives 12 / 4 * 4 = 12, while 8 gives 11 / 4
// * 4 = 8.
INT RoundUp4(INT V) { return (V + 3) / 4 * 4; }

UTexture* MakeFontTexture(UObject* Outer, const std::string& Name, const FTplImageDesc& Image) {
  UTexture* T = MakeDescTexture(Outer, FName(Name.c_str()), FontObjectFlags, TplTexture(Image));
  if (T)
    T->TextureFlags |= UTexture::bAlphaTexture;
  return T;
}

// Paints Glyph's coverage (white, alpha the coverage) into an RGBA image of
// Width pixels a row, its cell's top left at (X, Y), clipped to the cell
// (CellW by CellH).
void Paint(FRgbaImage& Rgba, INT Width, INT X, INT Y, INT CellW, INT CellH, const FRasterGlyph& Glyph) {
  for (INT Row = 0; Row < Glyph.Height; Row++) {
    const INT CY = Glyph.OffsetY + Row;
    // Ink that reaches outside the cell is dropped, so it cannot spill into a neighbouring glyph
    // on a page.
    if (CY < 0 || CY >= CellH)
      continue;
    for (INT Col = 0; Col < Glyph.Width; Col++) {
      const INT CX = Glyph.OffsetX + Col;
      if (CX < 0 || CX >= CellW)
        continue;
      // Four bytes a pixel: with Width 256, X + CX = 11 and Y + CY = 5, the offset is (5 * 256 +
      // 11) * 4 = 5164.
      BYTE* P = &Rgba[(size_t(Y + CY) * Width + size_t(X + CX)) * 4];
      P[0] = P[1] = P[2] = 255;
      P[3] = std::max(P[3], Glyph.Coverage[size_t(Row) * Glyph.Width + Col]);
    }
  }
}

// Cache is used only by a cached recipe. On failure, objects already made stay in Package and the
// caller gives up on the build.
bool MakeFont(UPackage* Package, UTexture* Cache, const char* TtfPath, const FFontRecipe& Recipe, FString* Error) {
  FRasterFont Raster;
  std::string Why;
  if (!RasterizeFontRange(TtfPath, Recipe.PixelSize, 0, 255, Raster, Why)) {
    *Error = FString::Printf("t_zulfonts: %s", Why.c_str());
    return false;
  }
  UFont* Font = (UFont*)UObject::StaticConstructObject(UFont::StaticClass(), Package, FName(Recipe.Name), FontObjectFlags);
  if (!Font) {
    *Error = FString::Printf("t_zulfonts: cannot make %s", Recipe.Name);
    return false;
  }
  const INT LineHeight = Raster.Ascent + Raster.Descent;
  Font->Characters.AddZeroed(256);
  // The cache must be the first texture added, as the cached records name it by index 0.
  if (Recipe.bCached)
    Font->Textures.AddItem(Cache);

  // Page fonts: cells in rows across 256 x 256 pages.
  std::vector<FRgbaImage> Pages;
  // Starting at the right edge makes the first glyph wrap; the empty page list then opens a page
  // and puts the pen back at (0, 0).
  INT PenX = FontPageSize, PenY = 0;
  for (INT Code = 0; Code < 256; Code++) {
    const FRasterGlyph& Glyph = Raster.Glyphs[size_t(Code)];
    // Printable Latin-1 only: the controls keep an empty record.
    if (!Glyph.bPresent || Code < 32 || (Code >= 127 && Code < 160))
      continue;
    FFontCharacter& C = Font->Characters(Code);
    // A glyph with no advance still gets a cell one pixel wide, so its texture or page cell is
    // never empty.
    C.GlyphWidth = std::max(Glyph.Advance, 1);
    C.GlyphHeight = LineHeight;
    C.Font = Font;
    if (Recipe.bCached) {
      // Only the texture is rounded up; the record keeps the true cell size, and the padding at
      // the right and bottom stays transparent.
      const INT W = RoundUp4(C.GlyphWidth), H = RoundUp4(LineHeight);
      FRgbaImage Rgba(size_t(W * H) * 4, 0);
      Paint(Rgba, W, 0, 0, C.GlyphWidth, LineHeight, Glyph);
      UTexture* T = MakeFontTexture(Package, std::string(Recipe.Name) + "_Glyph" + std::to_string(Code),
                                TplImage(_WORD(W), _WORD(H), GX_TF_RGB5A3, Rgba));
      if (!T) {
        *Error = FString::Printf("t_zulfonts: cannot make a glyph of %s", Recipe.Name);
        return false;
      }
      C.TextureIndex = 0;
      // Code 32 to 126 and 160 to 255 give at most 191 glyphs, so the indices after the cache run
      // to 191 at most and fit a byte.
      C.SourceTextureIndex = BYTE(Font->Textures.AddItem(T));
      C.bUsesCache = 1;
      continue;
    }
    if (PenX + C.GlyphWidth > FontPageSize) {
      PenX = 0;
      PenY += LineHeight;
    }
    // Runs after the row wrap, so a row that would cross the bottom edge moves to a new page. With
    // a line height of 20, rows start at 0 to 220 and the one at 240 does not fit.
    if (Pages.empty() || PenY + LineHeight > FontPageSize) {
      Pages.emplace_back(size_t(FontPageSize * FontPageSize) * 4, 0);
      PenX = 0;
      PenY = 0;
    }
    Paint(Pages.back(), FontPageSize, PenX, PenY, C.GlyphWidth, LineHeight, Glyph);
    C.GlyphU = PenX;
    C.GlyphV = PenY;
    C.TextureIndex = BYTE(Pages.size() - 1);
    PenX += C.GlyphWidth;
  }
  // Pages are added in the order they were opened, to a list without the cache, so each
  // TextureIndex set above matches. A cached font has no pages and skips this loop.
  for (size_t i = 0; i < Pages.size(); i++) {
    UTexture* T = MakeFontTexture(Package, std::string(Recipe.Name) + "_Page" + std::to_string(i),
                              TplImage(FontPageSize, FontPageSize, GX_TF_RGBA8, Pages[i]));
    if (!T) {
      *Error = FString::Printf("t_zulfonts: cannot make a page of %s", Recipe.Name);
      return false;
    }
    Font->Textures.AddItem(T);
  }
  return true;
}

}  // namespace

UPackage* MakeFontPackage(const char* TtfPath, FString* Error) {
  DeclareNativeClassChainProperties(UTexture::StaticClass());
  UPackage* Package = UObject::CreatePackage(nullptr, "t_zulfonts");
  UTexture* Cache = MakeFontTexture(Package, "cache",
                                TplImage(FontPageSize, FontPageSize, GX_TF_RGB5A3, FRgbaImage(size_t(FontPageSize * FontPageSize) * 4, 0)));
  if (!Cache) {
    *Error = FString("t_zulfonts: cannot make the cache texture");
    return nullptr;
  }
  // Glyphs are written into the cache's mip in memory: it must stay there.
  Cache->BitmapFlags |= UBitmapMaterial::bKeepMipsResident;
  for (const FFontRecipe& Recipe : GFontRecipes)
    if (!MakeFont(Package, Cache, TtfPath, Recipe, Error))
      return nullptr;
  return Package;
}

bool WriteFontPackage(const TCHAR* Filename, FString* Error) {
  UPackage* Package = MakeFontPackage(DEJAVU_SANS_TTF, Error);
  if (!Package)
    return false;
  if (!SavePackage(Package, nullptr, RF_Standalone, Filename)) {
    *Error = FString::Printf("t_zulfonts: cannot save %s", Filename);
    return false;
  }
  return true;
}
