// Fonts and the glyph cache: the stored form across licensee versions, the
// remap table, character sizes; cells placed, kept in use, released, merged
// and evicted; glyphs copied tile by tile, or refused when they do not fit.
#include <gtest/gtest.h>

#include <vector>

#include "Core/Object/ObjectTemplates.h"
#include "Engine/Canvas/Font.h"
#include "Engine/Canvas/FontCache.h"
#include "Engine/Render/Texture.h"
#include "Platform/Host/ByteOrder.h"
#include "Tests/Support/Engine/EngineTestFixture.h"
#include "Tests/Support/Engine/RecordingRenderInterface.h"
#include "Tests/Support/EngineFixtures/TplTexture.h"
#include "Tests/Support/MemoryArchive.h"
#include "Tools/ScriptKit/TextureData.h"

namespace {

// Fixture for fonts and the glyph cache, built wholly in memory. Tests make a cache texture and
// glyph textures, tie them together through a font's records, and drive the one global GFontCache:
// Initialize with a texture, CacheCharacter for each glyph, UnlockAllCharacters to let cells be
// reused, Shutdown to start over. Cells form a binary tree under the static FFontCache::gHead, and
// each glyph record points to its cell through CacheNode. Texels are compared by TileWord, and
// copies are counted by the lock calls that RI records.
class FontTest : public FEngineTest {
public:
  // The cache outlives a test, and Shutdown clears the CacheNode of the records it still holds, so
  // it must run while the engine and its fonts exist.
  void TearDown() override {
    GFontCache.Shutdown();
    FEngineTest::TearDown();
  }

  UFont* NewFont() { return (UFont*)Make(UFont::StaticClass()); }

  // The licensee version is set on the archive before Serialize, which picks the stored layout
  // from it; Load must be given the same number.
  std::vector<BYTE> Save(UFont* Font, INT Licensee) {
    std::vector<BYTE> Bytes;
    FTestMemoryWriter Ar(Bytes);
    Ar.ArLicenseeVer = Licensee;
    Font->Serialize(Ar);
    return Bytes;
  }
  UFont* Load(const std::vector<BYTE>& Bytes, INT Licensee) {
    UFont* Font = NewFont();
    FTestMemoryReader Ar(Bytes);
    Ar.ArLicenseeVer = Licensee;
    Font->Serialize(Ar);
    // A read error fails the test without stopping it, and the font is returned as far as it was
    // read.
    EXPECT_FALSE(Ar.ArIsError);
    return Font;
  }

  // A texture of Width x Height texels whose mip 0 is a TPL file in GX format
  // Format, every texel Color.
  UTexture* NewTpl(INT Width, INT Height, DWORD Format, FColor Color) {
    return MakeTplTexture(UObject::GetTransientPackage(), NAME_None, 0, Width, Height, Format, Color);
  }
  // The first texel word of the tile holding texel (X, Y) of a 2-byte tiled image.
  static _WORD TileWord(UTexture* T, INT X, INT Y) {
    const BYTE* Data = T->Mips(0).DataArray.GetData();
    const DWORD Offset = HostReadBE32(Data + 0x1C);
    // The word at 0x1C is the big-endian offset of the texels. A tile is 4 x 4 texels of 2 bytes,
    // 32 bytes, and tiles lie row by row. In a 256-wide image, texel (0, 16) is in tile 4 * 64 + 0
    // = 256, which begins 8192 bytes into the texels. The width must be a multiple of 4.
    return HostReadBE16(Data + Offset + ((Y / 4) * (T->USize / 4) + X / 4) * 32);
  }

  // A font whose glyphs each have a texture of their own (indices 1 up), with
  // the cache texture at index 0.
  UFont* CachedFont(UTexture* Cache, const std::vector<UTexture*>& Glyphs) {
    // The records are all added before the font is handed to a test. A cell keeps the address of
    // its glyph's record, so Characters must not grow once a glyph is cached.
    UFont* Font = NewFont();
    Font->Textures.AddItem(Cache);
    for (UTexture* G : Glyphs) {
      FFontCharacter C;
      C.GlyphWidth = G->USize;
      C.GlyphHeight = G->VSize;
      C.TextureIndex = 0;
      // AddItem returns the index of the new entry: with the cache at 0, glyph 0 is copied from
      // texture 1, glyph 1 from texture 2. The index is held in a byte, so a font made here can
      // have at most 255 glyphs.
      C.SourceTextureIndex = BYTE(Font->Textures.AddItem(G));
      C.bUsesCache = 1;
      C.Font = Font;
      Font->Characters.AddItem(C);
    }
    return Font;
  }

  // Calls lists the render calls by name; the number of "LockTextureDirect" entries is the number
  // of glyphs copied.
  FRecordingRenderInterface RI;
};

TEST_F(FontTest, StoredFormKeepsRecordsRemapAndScalesAcrossLicenseeVersions) {
  UFont* Font = NewFont();
  for (INT i = 0; i < 3; i++) {
    FFontCharacter C;
    C.GlyphU = 10 * i, C.GlyphV = 20 * i, C.GlyphWidth = 8 + i, C.GlyphHeight = 12;
    C.TextureIndex = BYTE(i), C.SourceTextureIndex = BYTE(7), C.bUsesCache = 1;
    Font->Characters.AddItem(C);
  }
  // 200 does not fit a signed 8-bit character and becomes 200 - 256 = -56, so this entry tests
  // that storing and lookup agree on the sign.
  Font->CharRemap.Set((TCHAR)200, (TCHAR)1);
  Font->CharRemap.Set('a', (TCHAR)2);
  Font->bIsRemapped = 1;
  Font->ExtraSpacing = 3;
  Font->ScaleX = 2.f;

  struct FCase {
    INT Licensee;
    INT RecordBytes;
    INT UsesCache;
  };
  // Versions 31 and 30 lie on either side of the change in record layout: at 30 a record is five
  // bytes shorter and the cache mark set above comes back as 0.
  for (const FCase& C : {FCase{41, 22, 1}, FCase{31, 22, 1}, FCase{30, 17, 0}}) {
    SCOPED_TRACE(C.Licensee);
    const std::vector<BYTE> Bytes = Save(Font, C.Licensee);
    EXPECT_EQ(Font->ScaleX, 1.f) << "saving resets the scales";
    // Set again so that the next pass also starts from a scale that saving has to reset.
    Font->ScaleX = 2.f;
    // Code 200 is stored sign-extended: key 0xFFC8, little-endian.
    const std::vector<BYTE> Key200 = {0xC8, 0xFF, 0x01, 0x00};
    // Key and value are 16-bit words stored side by side; finding the four bytes together shows
    // that the entry maps to 1 as well as how its key is written.
    EXPECT_NE(std::search(Bytes.begin(), Bytes.end(), Key200.begin(), Key200.end()), Bytes.end());
    UFont* Back = Load(Bytes, C.Licensee);
    ASSERT_EQ(Back->Characters.Num(), 3);
    EXPECT_EQ(Back->Characters(2).GlyphU, 20);
    EXPECT_EQ(Back->Characters(2).GlyphWidth, 10);
    EXPECT_EQ(Back->Characters(2).TextureIndex, 2);
    EXPECT_EQ(Back->Characters(1).bUsesCache, C.UsesCache);
    // Back did not exist when the records were saved, so this pointer can only have been filled in
    // by the load.
    EXPECT_EQ(Back->Characters(1).Font, Back);
    EXPECT_EQ(Back->Characters(1).CacheNode, nullptr);
    EXPECT_EQ(Back->ExtraSpacing, 3);
    EXPECT_EQ(Back->ScaleX, 1.f);
    EXPECT_EQ(Back->ScaleY, 1.f);
    EXPECT_EQ(Back->RemapChar((TCHAR)200), 1) << "code 200 maps again";
    EXPECT_EQ(Back->RemapChar('a'), 2);
    EXPECT_EQ(Back->RemapChar('b'), 32) << "unmapped: the space record";
  }
  // The record sizes: three records of 22 bytes take 15 more bytes than of 17.
  EXPECT_EQ(Save(Font, 31).size() - Save(Font, 30).size(), 15u);
}

TEST_F(FontTest, RemapAndCharSizes) {
  UFont* Font = NewFont();
  // Each record's width is its own index and its height 100 more, so a returned size tells which
  // record was used.
  for (INT i = 0; i < 40; i++) {
    FFontCharacter C;
    C.GlyphWidth = i, C.GlyphHeight = 100 + i;
    Font->Characters.AddItem(C);
  }
  INT W = -1, H = -1;
  GetCharSize(Font, (TCHAR)33, W, H);
  EXPECT_EQ(W, 33);
  EXPECT_EQ(H, 133);
  // Code 200 lies past the 40 records; the -1 values and the earlier 33 and 133 must be
  // overwritten with 0.
  GetCharSize(Font, (TCHAR)200, W, H);
  EXPECT_EQ(W, 0) << "no record: no size";
  EXPECT_EQ(H, 0);
  EXPECT_EQ(Font->RemapChar((TCHAR)200), 200) << "unremapped codes are unsigned";

  Font->bIsRemapped = 1;
  Font->CharRemap.Set('x', (TCHAR)-3);
  EXPECT_EQ(Font->RemapChar('x'), -3) << "sign-extended";
  // No entry exists for 'q', so RemapChar gives 32, and record 32 is 32 wide.
  GetCharSize(Font, 'q', W, H);
  EXPECT_EQ(W, 32) << "an unmapped character takes the space record";
}

TEST_F(FontTest, CellsSplitWidthFirstAndStayWhileInUse) {
  UTexture* Cache = NewTpl(256, 256, GX_TF_RGB5A3, FColor(0, 0, 0, 255));
  std::vector<UTexture*> Glyphs;
  // Each glyph has its own colour, so a tile word in the cache shows which glyph was copied there.
  for (INT i = 0; i < 3; i++)
    Glyphs.push_back(NewTpl(16, 16, GX_TF_RGB5A3, FColor(BYTE(255 - 80 * i), BYTE(40 * i), 0, 255)));
  UFont* Font = CachedFont(Cache, Glyphs);
  GFontCache.Initialize(Cache);

  INT U = -1, V = -1;
  ASSERT_EQ(GFontCache.CacheCharacter(&RI, &Font->Characters(0), &U, &V), 1);
  EXPECT_EQ(U, 0);
  EXPECT_EQ(V, 0);
  FontCachedNode* Root = FFontCache::gHead;
  // The 256 x 256 root is cut at X = 16 into a column and the rest, then the column at Y = 16 into
  // the glyph's 16 x 16 cell and the free space below it.
  ASSERT_NE(Root->Child0, nullptr);
  EXPECT_EQ(Root->Child0->CellWidth, 16) << "a column of the glyph's width";
  EXPECT_EQ(Root->Child1->X, 16);
  EXPECT_EQ(Root->Child0->Child0->CellHeight, 16);
  EXPECT_EQ(Root->Child0->Child1->Y, 16);
  // The space below the first glyph is already 16 wide, so the second glyph goes there, at (0,
  // 16), and not into the wider area at X = 16.
  ASSERT_EQ(GFontCache.CacheCharacter(&RI, &Font->Characters(1), &U, &V), 1);
  EXPECT_EQ(U, 0);
  EXPECT_EQ(V, 16);
  EXPECT_EQ(Font->Characters(1).GlyphV, 16) << "the record keeps its cache position";
  EXPECT_EQ(TileWord(Cache, 0, 16), TileWord(Glyphs[1], 0, 0)) << "the pixels were copied";
  EXPECT_NE(TileWord(Cache, 0, 0), TileWord(Cache, 0, 16));
  EXPECT_EQ(std::count(RI.Calls.begin(), RI.Calls.end(), "LockTextureDirect"), 2);
  EXPECT_EQ(std::count(RI.Calls.begin(), RI.Calls.end(), "UnlockTextureDirect"), 2);

  // A cached glyph asked again copies nothing.
  ASSERT_EQ(GFontCache.CacheCharacter(&RI, &Font->Characters(0), &U, &V), 1);
  EXPECT_EQ(V, 0);
  // Still two locks: the cell found through the record is answered without a copy.
  EXPECT_EQ(std::count(RI.Calls.begin(), RI.Calls.end(), "LockTextureDirect"), 2);
}

TEST_F(FontTest, AFullCacheEvictsOnlyCellsNotInUseAndRecopiesEvictedGlyphs) {
  // A 16 x 32 cache holds two 16 x 16 glyphs.
  UTexture* Cache = NewTpl(16, 32, GX_TF_RGB5A3, FColor(0, 0, 0, 255));
  std::vector<UTexture*> Glyphs;
  for (INT i = 0; i < 3; i++)
    Glyphs.push_back(NewTpl(16, 16, GX_TF_RGB5A3, FColor(BYTE(60 * i), 0, 255, 255)));
  UFont* Font = CachedFont(Cache, Glyphs);
  GFontCache.Initialize(Cache);
  INT U, V;
  ASSERT_EQ(GFontCache.CacheCharacter(&RI, &Font->Characters(0), &U, &V), 1);
  ASSERT_EQ(GFontCache.CacheCharacter(&RI, &Font->Characters(1), &U, &V), 1);
  EXPECT_EQ(GFontCache.CacheCharacter(&RI, &Font->Characters(2), &U, &V), 0) << "both cells in use";
  // V was 16 after the second glyph, so these zeros are written by the refused call itself.
  EXPECT_EQ(U, 0);
  EXPECT_EQ(V, 0);
  EXPECT_EQ(Font->Characters(2).CacheNode, nullptr);
  EXPECT_NE(Font->Characters(0).CacheNode, nullptr) << "a cell in use is never evicted";

  // The batcher's flush releases every cell: the third glyph takes the first's.
  GFontCache.UnlockAllCharacters(false);
  ASSERT_EQ(GFontCache.CacheCharacter(&RI, &Font->Characters(2), &U, &V), 1);
  EXPECT_EQ(V, 0);
  // Eviction must clear the old owner's CacheNode; otherwise glyph 0 would go on being drawn from
  // a cell that now holds glyph 2.
  EXPECT_EQ(Font->Characters(0).CacheNode, nullptr) << "evicted";
  EXPECT_EQ(TileWord(Cache, 0, 0), TileWord(Glyphs[2], 0, 0));
  // The evicted glyph copies its pixels again (they load again from the
  // texture's array: here they stay in memory, a texture built in memory has
  // no reader to unload to).
  const auto Locks = std::count(RI.Calls.begin(), RI.Calls.end(), "LockTextureDirect");
  GFontCache.UnlockAllCharacters(false);
  ASSERT_EQ(GFontCache.CacheCharacter(&RI, &Font->Characters(0), &U, &V), 1);
  EXPECT_EQ(std::count(RI.Calls.begin(), RI.Calls.end(), "LockTextureDirect"), Locks + 1);
  // Either cell may be chosen, both having been released, so the check uses the returned position
  // and not a fixed one.
  EXPECT_EQ(TileWord(Cache, U, V), TileWord(Glyphs[0], 0, 0));
}

TEST_F(FontTest, MergingStopsAtAFirstChildInUse) {
  UTexture* Cache = NewTpl(32, 32, GX_TF_RGB5A3, FColor(0, 0, 0, 255));
  GFontCache.Initialize(Cache);
  FontCachedNode* Root = FFontCache::gHead;
  // The tree is cut by hand, with no glyphs: the 32 x 32 root into two 16 x 32 halves, then the
  // second half into two 16 x 16 cells. Root->Child1 exists only after the first cut.
  FFontCache::SplitNode(Root, CNA_X, 16);
  FFontCache::SplitNode(Root->Child1, CNA_Y, 16);
  Root->Child0->bInUse = 1;
  EXPECT_EQ(FFontCache::CoalesceFreeNodes(Root), 0);
  // Both cells under Child1 are free at this point, so a walk that reached them would have merged
  // them.
  EXPECT_NE(Root->Child1->Child0, nullptr) << "the second child was not examined, so not merged";
  Root->Child0->bInUse = 0;
  // With the first child free the walk now goes on into the second, where one cell in use is
  // enough to keep the root split.
  Root->Child1->Child1->bInUse = 1;
  EXPECT_EQ(FFontCache::CoalesceFreeNodes(Root), 0);
  EXPECT_NE(Root->Child0, nullptr);
  Root->Child1->Child1->bInUse = 0;
  // With nothing in use the merge runs from the bottom up and leaves the root a single free cell
  // of the full size.
  EXPECT_EQ(FFontCache::CoalesceFreeNodes(Root), 1);
  EXPECT_EQ(Root->Child0, nullptr);
  EXPECT_EQ(Root->CellWidth, 32);
  EXPECT_EQ(Root->CellHeight, 32);
}

TEST_F(FontTest, AGlyphOutsideTheCacheAnswersItsOwnPositionAndMarksNoCell) {
  UTexture* Cache = NewTpl(64, 64, GX_TF_RGB5A3, FColor(0, 0, 0, 255));
  GFontCache.Initialize(Cache);
  FFontCharacter C;
  C.GlyphU = 24, C.GlyphV = 8, C.GlyphWidth = 8, C.GlyphHeight = 8;
  INT U, V;
  // A glyph not marked as cached counts as a success: the answer is 1 with the record's own
  // position, and no font or texture is needed.
  ASSERT_EQ(GFontCache.CacheCharacter(&RI, &C, &U, &V), 1);
  EXPECT_EQ(U, 24);
  EXPECT_EQ(V, 8);
  EXPECT_EQ(FFontCache::gHead->Child0, nullptr) << "no cell taken";
  EXPECT_TRUE(RI.Calls.empty());
}

TEST_F(FontTest, AGlyphOfAnotherFormatOrUnalignedSizeIsNotCopied) {
  UTexture* Cache = NewTpl(64, 64, GX_TF_RGB5A3, FColor(0, 0, 0, 255));
  const _WORD Before = TileWord(Cache, 0, 0);
  struct FCase {
    const char* What;
    INT W, H;
    DWORD Format;
  };
  // Each case breaks one condition: a format other than the cache's, a width that is not a whole
  // number of 4-texel tiles, and a width of 128 against a cache of 64.
  for (const FCase& C : {FCase{"RGBA8 glyph", 16, 16, GX_TF_RGBA8}, FCase{"6 wide", 6, 8, GX_TF_RGB5A3},
                         FCase{"larger than the cache", 128, 8, GX_TF_RGB5A3}}) {
    SCOPED_TRACE(C.What);
    // Starting the cache anew gives each case an empty cell tree, so a refusal cannot come from
    // cells left by the case before.
    GFontCache.Shutdown();
    GFontCache.Initialize(Cache);
    UFont* Font = CachedFont(Cache, {NewTpl(C.W, C.H, C.Format, FColor(255, 255, 255, 255))});
    INT U = -1, V = -1;
    EXPECT_EQ(GFontCache.CacheCharacter(&RI, &Font->Characters(0), &U, &V), 0);
    EXPECT_EQ(U, 0);
    EXPECT_EQ(V, 0);
    EXPECT_EQ(Font->Characters(0).CacheNode, nullptr);
    EXPECT_EQ(TileWord(Cache, 0, 0), Before);
  }
  // A truncated glyph file copies nothing either.
  UTexture* Short = NewTpl(16, 16, GX_TF_RGB5A3, FColor(255, 255, 255, 255));
  // Only the first 100 bytes are kept, while a 16 x 16 image of 2-byte texels needs 512 after its
  // header. The texture still claims its full size, so the copy has to check the bytes actually
  // there.
  Short->Mips(0).DataArray.Remove(100, Short->Mips(0).DataArray.Num() - 100);
  GFontCache.Shutdown();
  GFontCache.Initialize(Cache);
  UFont* Font = CachedFont(Cache, {Short});
  INT U, V;
  EXPECT_EQ(GFontCache.CacheCharacter(&RI, &Font->Characters(0), &U, &V), 0);
}

TEST_F(FontTest, ShutdownEvictsEveryGlyphAndWithoutATextureNothingCaches) {
  UTexture* Cache = NewTpl(64, 64, GX_TF_RGB5A3, FColor(0, 0, 0, 255));
  UFont* Font = CachedFont(Cache, {NewTpl(16, 16, GX_TF_RGB5A3, FColor(9, 9, 9, 255))});
  GFontCache.Initialize(Cache);
  INT U, V;
  ASSERT_EQ(GFontCache.CacheCharacter(&RI, &Font->Characters(0), &U, &V), 1);
  GFontCache.Shutdown();
  // Shutdown reaches the record through the cell that held it; a CacheNode left set would point
  // into a tree that no longer exists.
  EXPECT_EQ(Font->Characters(0).CacheNode, nullptr);
  EXPECT_EQ(FFontCache::gHead, nullptr);
  EXPECT_EQ(GFontCache.bInitialized, 0);
  GFontCache.Initialize(nullptr);
  EXPECT_EQ(GFontCache.CacheCharacter(&RI, &Font->Characters(0), &U, &V), 0);
}

TEST_F(FontTest, AGlyphThatIsTheCacheOrKeepsItsMipsResidentIsNeverCopied) {
  UTexture* Cache = NewTpl(64, 64, GX_TF_RGB5A3, FColor(0, 0, 0, 255));
  UTexture* Resident = NewTpl(16, 16, GX_TF_RGB5A3, FColor(255, 0, 0, 255));
  Resident->BitmapFlags |= UBitmapMaterial::bKeepMipsResident;
  const INT CacheBytes = Cache->Mips(0).DataArray.Num();
  for (UTexture* Source : {Cache, Resident}) {
    SCOPED_TRACE(Source == Cache ? "the cache" : "resident mips");
    GFontCache.Shutdown();
    GFontCache.Initialize(Cache);
    UFont* Font = CachedFont(Cache, {Source});
    INT U = -1, V = -1;
    EXPECT_EQ(GFontCache.CacheCharacter(&RI, &Font->Characters(0), &U, &V), 0);
    EXPECT_EQ(Font->Characters(0).CacheNode, nullptr);
    // WriteGlyph is called directly as well, to show that the copy itself refuses such a source
    // and does not rely on CacheCharacter to turn it away.
    EXPECT_EQ(GFontCache.WriteGlyph(&RI, Source, 0, 0), 0);
    EXPECT_TRUE(RI.Calls.empty()) << "no lock taken, nothing copied";
    EXPECT_EQ(Cache->Mips(0).DataArray.Num(), CacheBytes);
    EXPECT_EQ(Source->Mips(0).DataArray.Num(), Source == Cache ? CacheBytes : Resident->Mips(0).DataArray.Num());
  }
}

// A glyph marked as cached whose own texture is one a glyph of its font draws
// from: the page under a later page glyph, or the font's reference to the
// cache texture (another object than the cache's own). It gets no cell and
// the texture keeps its texels; the page glyph after it still reads them.
TEST_F(FontTest, AGlyphWhoseOwnTextureIsDrawnFromIsNeverCopiedNorReleased) {
  UTexture* Cache = NewTpl(64, 64, GX_TF_RGB5A3, FColor(0, 0, 0, 255));
  UTexture* FontsCache = NewTpl(32, 32, GX_TF_RGB5A3, FColor(0, 0, 0, 255));
  UTexture* Page = NewTpl(16, 16, GX_TF_RGB5A3, FColor(255, 0, 0, 255));
  for (const bool bPage : {true, false}) {
    SCOPED_TRACE(bPage ? "a page" : "the font's cache texture");
    GFontCache.Shutdown();
    GFontCache.Initialize(Cache);
    // With no glyphs given, the font holds only its cache texture at index 0, so the page added
    // next gets index 1, which the records below rely on.
    UFont* Font = CachedFont(FontsCache, {});
    Font->Textures.AddItem(Page);
    // Glyph 0 marked as cached, drawn from index 0 and copied from index 1
    // (the page) or 0 (itself); glyph 1 lies on the page.
    Font->Characters.AddZeroed(2);
    FFontCharacter& Cached = Font->Characters(0);
    Cached.GlyphWidth = Cached.GlyphHeight = 16;
    Cached.SourceTextureIndex = bPage ? 1 : 0;
    Cached.bUsesCache = 1;
    Cached.Font = Font;
    FFontCharacter& OnPage = Font->Characters(1);
    OnPage.GlyphWidth = OnPage.GlyphHeight = 8;
    OnPage.TextureIndex = 1;
    OnPage.Font = Font;
    UTexture* Source = Font->Textures(Cached.SourceTextureIndex);
    // Taken before the call, because a copy may release the source's texels and leave the array
    // empty.
    const INT SourceBytes = Source->Mips(0).DataArray.Num();
    INT U = -1, V = -1;
    EXPECT_EQ(GFontCache.CacheCharacter(&RI, &Cached, &U, &V), 0);
    EXPECT_EQ(Cached.CacheNode, nullptr);
    EXPECT_TRUE(RI.Calls.empty()) << "no lock taken, nothing copied";
    EXPECT_EQ(Source->Mips(0).DataArray.Num(), SourceBytes);
    ASSERT_GT(Source->Mips(0).DataArray.Num(), 0);
    // The texture was filled with one colour, so two tiles far apart must still match.
    EXPECT_EQ(TileWord(Source, 0, 0), TileWord(Source, 12, 12)) << "the texels are whole";
    // The page glyph is not marked as cached, so it succeeds with its own position even though its
    // neighbour was refused.
    EXPECT_EQ(GFontCache.CacheCharacter(&RI, &OnPage, &U, &V), 1);
    EXPECT_EQ(Font->Textures(OnPage.TextureIndex)->Mips(0).DataArray.Num(), Page->Mips(0).DataArray.Num());
    EXPECT_GT(Page->Mips(0).DataArray.Num(), 0);
  }
}

TEST_F(FontTest, ACollectedFontLeavesNoCellPointingAtItsRecords) {
  // The cache has room for exactly one 16 x 16 glyph, so a later glyph has to take this same cell.
  UTexture* Cache = NewTpl(16, 16, GX_TF_RGB5A3, FColor(0, 0, 0, 255));
  // The collection below keeps objects with this flag. The cache and glyph textures carry it and
  // the font does not, so only the font is to go.
  Cache->SetFlags(RF_Standalone);
  UTexture* Glyph = NewTpl(16, 16, GX_TF_RGB5A3, FColor(9, 9, 9, 255));
  Glyph->SetFlags(RF_Standalone);
  UFont* Font = CachedFont(Cache, {Glyph});
  GFontCache.Initialize(Cache);
  INT U, V;
  ASSERT_EQ(GFontCache.CacheCharacter(&RI, &Font->Characters(0), &U, &V), 1);
  FontCachedNode* Cell = Font->Characters(0).CacheNode;
  ASSERT_NE(Cell, nullptr);
  ASSERT_EQ(Cell->Owner, &Font->Characters(0));
  // The font goes (as at an autosave's collection mid-level); the cache stays.
  const FString FontName = Font->GetName();
  // A cell in use is never evicted, so it is released here for the second font's glyph to take
  // later.
  GFontCache.UnlockAllCharacters(false);
  UObject::CollectGarbage(RF_Native | RF_Standalone);
  // The font is looked up by name because its pointer must not be used after the collection.
  EXPECT_EQ(FindObject<UFont>(UObject::GetTransientPackage(), *FontName), nullptr);
  // The cell belongs to the cache and outlives the font, so it can still be read; its link to the
  // record must have been cut when the font went.
  EXPECT_EQ(Cell->Owner, nullptr);
  // Another font's glyph takes the cell and the cache shuts down: neither
  // reads the freed records.
  UFont* Other = CachedFont(Cache, {Glyph});
  ASSERT_EQ(GFontCache.CacheCharacter(&RI, &Other->Characters(0), &U, &V), 1);
  EXPECT_EQ(Other->Characters(0).CacheNode, Cell) << "the same cell, now empty";
  // Shutdown now finds the second font's record as the cell's owner and clears that one.
  GFontCache.Shutdown();
  EXPECT_EQ(Other->Characters(0).CacheNode, nullptr);
}

}  // namespace
