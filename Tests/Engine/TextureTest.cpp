// Textures and their render-side interface: palettes and clamps after load,
// sizes in bytes, clearing, texel lookup, combining, mip removal, revisions,
// mip data in other formats, mip unloading and palettes handed out.
#include <gtest/gtest.h>

#include <vector>

#include "Engine/Render/Cubemap.h"
#include "Engine/Render/Texture.h"
#include "Core/Object/Package.h"
#include "Engine/Game/PrecacheLists.h"
#include "Platform/Host/ByteOrder.h"
#include "Tests/Support/Engine/EngineTestFixture.h"
#include "Tests/Support/Engine/RecordingRenderInterface.h"

namespace {

// Checks textures and their render interfaces directly on objects built in memory. New makes a
// texture with one zeroed mip, Bytes lets a test write into that mip, and the result is read back
// through GetTexel for single texels or through RenderInterface for whole mips. Output buffers are
// filled with a marker value where a test has to show that something was left unwritten. Later
// tests cover cubemaps, whose revision follows their faces, and precaching, which is observed
// through a recording render interface.
class TextureTest : public FEngineTest {
public:
  UTexture* New(BYTE Format, INT U, INT V) {
    UTexture* T = (UTexture*)Make(UTexture::StaticClass());
    T->Format = Format;
    T->Init(U, V);
    return T;
  }
  BYTE* Bytes(UTexture* T, INT Mip = 0) { return T->Mips(Mip).DataArray.GetData(); }
};

TEST_F(TextureTest, AfterLoadP8GetsAGreyRampOthersLoseTheirPaletteAndClampsAreCut) {
  UTexture* P8 = New(TEXF_P8, 4, 4);
  // These textures are made by hand and not loaded, so the step that follows loading is called
  // explicitly.
  P8->PostLoad();
  ASSERT_NE(P8->Palette, nullptr);
  ASSERT_EQ(P8->Palette->Colors.Num(), 256);
  EXPECT_EQ(P8->Palette->Colors(0), FColor(0, 0, 0, 0));
  // Entry i of the ramp is (i, i, i) with alpha 0, not 255, which is why P8 texels later in these
  // tests come back with zero alpha.
  EXPECT_EQ(P8->Palette->Colors(200), FColor(200, 200, 200, 0));
  EXPECT_EQ(P8->Palette->GetOuter(), P8->GetOuter());

  UTexture* RGBA = New(TEXF_RGBA8, 8, 4);
  RGBA->Palette = P8->Palette;
  RGBA->UClamp = 100;
  RGBA->VClamp = -3;
  RGBA->PostLoad();
  EXPECT_EQ(RGBA->Palette, nullptr);
  // Clamps are limited to the range from 0 to the texture's size: 100 becomes the width 8, and -3
  // becomes 0.
  EXPECT_EQ(RGBA->UClamp, 8);
  EXPECT_EQ(RGBA->VClamp, 0);
}

TEST_F(TextureTest, SizesInBytesFollowTheFormatsBitsAndTheTexturesOwnSize) {
  struct Case {
    BYTE Format;
    INT U, V, Mips, Expected;
  };
  // Each level halves both sides: RGBA8 8 x 8 is 256 + 64 = 320, and P8 16 x 4 is 64 + 16 + 4.
  // DXT1 takes half a byte a texel, and format 20 counts as nothing.
  for (const Case& C : {Case{TEXF_DXT1, 4, 4, 1, 8}, Case{TEXF_NODATA, 4, 4, 1, 0}, Case{TEXF_RGBA8, 8, 8, 2, 320},
                        Case{TEXF_P8, 16, 4, 3, 64 + 16 + 4}, Case{20, 4, 4, 1, 0}}) {
    UTexture* T = New(TEXF_RGBA8, C.U, C.V);
    // The format is changed after Init, and the mips added below carry no sizes of their own, so
    // the result can only come from Format and the texture's size.
    T->Format = C.Format;
    for (INT i = 1; i < C.Mips; i++)
      ::new (T->Mips) FMipmap(0, 0);
    EXPECT_EQ(T->MaterialSizeBytes(), C.Expected) << INT(C.Format);
  }
  // Five texels at half a byte are 2.5 bytes, rounded down to 2.
  EXPECT_EQ(GetBytesPerPixel(TEXF_DXT1, 5), 2);
  EXPECT_EQ(GetBytesPerPixel(TEXF_RGB8, 5), 15);
  EXPECT_EQ(GetBytesPerPixel(TEXF_TPL_NATIVE, 5), 0);
  // Each channel keeps its top five bits: 255 gives 31, 128 gives 16 and 8 gives 1. Alpha is
  // dropped.
  EXPECT_EQ(FColor(255, 128, 8, 0).HiColor555(), (31 << 10) | (16 << 5) | 1);
}

TEST_F(TextureTest, InitGivesOneZeroedMipSizedForItsFormat) {
  struct Case {
    BYTE Format;
    INT Bytes;
  };
  // The plain formats are sized for exactly 6 x 3 texels. The DXT1 mip is sized for 8 x 4 and
  // holds 32 bytes.
  for (const Case& C : {Case{TEXF_RGBA8, 6 * 3 * 4}, Case{TEXF_G16, 6 * 3 * 2}, Case{TEXF_A8, 18},
                        Case{TEXF_DXT1, 8 * 4}}) {
    UTexture* T = New(C.Format, 6, 3);
    ASSERT_EQ(T->Mips.Num(), 1);
    EXPECT_EQ(T->Mips(0).DataArray.Num(), C.Bytes) << INT(C.Format);
    // The bits are rounded up to cover the size, 8 for a width of 6 and 4 for a height of 3, while
    // the clamp keeps the real 6.
    EXPECT_EQ(T->UBits, 3);
    EXPECT_EQ(T->VBits, 2);
    EXPECT_EQ(T->UClamp, 6);
  }
}

TEST_F(TextureTest, ClearingWritesNoMoreThanMipZeroHolds) {
  UTexture* T = New(TEXF_RGBA8, 4, 4);
  T->Mips(0).DataArray.Remove(8, T->Mips(0).DataArray.Num() - 8);  // two texels only
  T->Clear(FColor(1, 2, 3, 4));
  EXPECT_EQ(T->GetTexel(1, 0, 0, 0), FColor(1, 2, 3, 4));
  // Texel 2 would start at byte 8, just past what is left. Both the clear and the lookup must stop
  // there.
  EXPECT_EQ(T->GetTexel(2, 0, 0, 0), FColor(0, 0, 0, 0)) << "past the mip's bytes";

  UTexture* Grey = New(TEXF_AL8, 2, 2);
  Grey->Clear(FColor(9, 9, 9, 77));
  // For AL8 the clear takes the colour's alpha: 77 shows in all four channels and the 9s are lost.
  EXPECT_EQ(Grey->GetTexel(1, 1, 0, 0), FColor(77, 77, 77, 77));
  Grey->Clear(DWORD(2));
  // The DWORD is not taken as a grey level: the texel comes back as zeros, not 2.
  EXPECT_EQ(Grey->GetTexel(1, 1, 0, 0), FColor(0, 0, 0, 0));

  UTexture* Dxt = New(TEXF_DXT1, 4, 4);
  Dxt->Clear(FColor(255, 255, 255, 255));
  // Clearing a DXT1 texture to white leaves its first byte at the zero Init gave it.
  EXPECT_EQ(Bytes(Dxt)[0], 0);
}

TEST_F(TextureTest, TexelsAreLookedUpPerFormatAndTransparentBlackOutside) {
  UTexture* P8 = New(TEXF_P8, 2, 2);
  P8->PostLoad();
  Bytes(P8)[3] = 40;
  // Coordinates are cut down to whole texels, so (1.9, 1.2) is texel (1, 1), byte 1 x 2 + 1 = 3.
  // Its index 40 goes through the grey ramp from PostLoad.
  EXPECT_EQ(P8->GetTexel(1.9f, 1.2f, 0, 0), FColor(40, 40, 40, 0));
  UTexture* L8 = New(TEXF_L8, 2, 2);
  Bytes(L8)[1] = 9;
  EXPECT_EQ(L8->GetTexel(1, 0, 0, 0), FColor(9, 9, 9, 255));
  UTexture* A8 = New(TEXF_A8, 2, 2);
  Bytes(A8)[2] = 9;
  // A8 keeps only alpha and reads as black, where L8 above repeats its byte in the three colours
  // with full alpha.
  EXPECT_EQ(A8->GetTexel(0, 1, 0, 0), FColor(0, 0, 0, 9));
  // 2 is the first coordinate past a width of 2; lookups neither wrap round nor stop at the edge.
  for (FLOAT U : {-1.f, 2.f, 1000.f})
    EXPECT_EQ(L8->GetTexel(U, 0, 0, 0), FColor(0, 0, 0, 0)) << U;
  EXPECT_EQ(L8->GetTexel(0, 5, 0, 0), FColor(0, 0, 0, 0));
}

TEST_F(TextureTest, ArithOpCombinesRGBA8TexturesOnly) {
  UTexture* A = New(TEXF_RGBA8, 2, 1);
  UTexture* B = New(TEXF_RGBA8, 2, 1);
  A->Clear(FColor(100, 50, 10, 200));
  B->Clear(FColor(30, 60, 90, 255));
  A->ArithOp(B, 6);
  // Operation 6 takes the smaller value of each channel: 30 from B, then 50, 10 and 200 from A.
  EXPECT_EQ(A->GetTexel(0, 0, 0, 0), FColor(30, 50, 10, 200));
  // The result is written into A, so each operation starts from what the one before left there.
  A->ArithOp(B, 4);
  EXPECT_EQ(A->GetTexel(1, 0, 0, 0), FColor(255, 255, 255, 255));
  A->Clear(FColor(0, 0, 0, 100));
  B->Clear(FColor(0, 0, 0, 200));
  A->ArithOp(B, 1);  // words with alpha lowest: 100 + 200 limited to 255
  EXPECT_EQ(A->GetTexel(0, 0, 0, 0), FColor(0, 0, 0, 255));
  A->ArithOp(B, 2);
  // A still holds 255 from the operation before, and 255 - 200 = 55.
  EXPECT_EQ(A->GetTexel(0, 0, 0, 0), FColor(0, 0, 0, 55));

  UTexture* Grey = New(TEXF_L8, 2, 1);
  Grey->ArithOp(B, 0);
  // Neither operand's format is converted: the grey texture keeps its zero byte, and the 255 is
  // just the alpha that L8 lookups give.
  EXPECT_EQ(Grey->GetTexel(0, 0, 0, 0), FColor(0, 0, 0, 255));
}

TEST_F(TextureTest, RemovingMipsAndEditingRaiseTheRevisionOnce) {
  UTexture* T = New(TEXF_RGBA8, 4, 4);
  FStaticTexture* RI = T->RenderInterface;
  ASSERT_NE(RI, nullptr);
  const INT Start = RI->GetRevision();
  T->RemoveMips();
  EXPECT_EQ(RI->GetRevision(), Start) << "one mip: nothing to remove";
  T->PostEditChange();
  // The change shows as one step when the revision is asked for, and asking again without a new
  // change must not add another.
  EXPECT_EQ(RI->GetRevision(), Start + 1);
  EXPECT_EQ(RI->GetRevision(), Start + 1);
  ::new (T->Mips) FMipmap(1, 1);
  T->RemoveMips();
  // There are two mips now, so the removal has something to do. It keeps mip 0 and counts as one
  // change.
  EXPECT_EQ(T->Mips.Num(), 1);
  EXPECT_EQ(RI->GetRevision(), Start + 2);
  EXPECT_EQ(RI->GetTextureInterface(), RI);
  EXPECT_EQ(RI->GetUTexture(), T);
  EXPECT_EQ(T->GetRenderInterface(), RI);
}

TEST_F(TextureTest, MipDataIsCopiedOrConvertedToRGBA8AndNeverReadPastTheMip) {
  UTexture* P8 = New(TEXF_P8, 2, 2);
  P8->PostLoad();
  // Index 0 gets a visible colour, so the masked case below can't pass just because the entry was
  // black anyway.
  P8->Palette->Colors(0) = FColor(1, 2, 3, 4);
  P8->Palette->Colors(7) = FColor(7, 7, 7, 7);
  Bytes(P8)[1] = 7;
  std::vector<FColor> Out(4, FColor(9, 9, 9, 9));
  P8->RenderInterface->GetTextureData(0, Out.data(), 8, TEXF_RGBA8, 0);
  EXPECT_EQ(Out[0], FColor(1, 2, 3, 4));
  EXPECT_EQ(Out[1], FColor(7, 7, 7, 7));
  P8->TextureFlags |= UTexture::bMasked;
  P8->RenderInterface->GetTextureData(0, Out.data(), 8, TEXF_RGBA8, 0);
  // With bMasked set, index 0 becomes transparent black whatever the palette says. Out[3] has
  // index 0 too, since only byte 1 was written.
  EXPECT_EQ(Out[0], FColor(0, 0, 0, 0)) << "masked index 0";
  EXPECT_EQ(Out[3], FColor(0, 0, 0, 0));

  UTexture* G16 = New(TEXF_G16, 2, 1);
  HostWriteBE16(Bytes(G16), 0xAB12);
  G16->RenderInterface->GetTextureData(0, Out.data(), 8, TEXF_RGBA8, 0);
  // Only the high byte of the big-endian word is used, so 0xAB12 gives grey 0xAB with full alpha.
  EXPECT_EQ(Out[0], FColor(0xAB, 0xAB, 0xAB, 255));

  UTexture* RGB8 = New(TEXF_RGB8, 2, 2);
  Out.assign(4, FColor(9, 9, 9, 9));
  RGB8->RenderInterface->GetTextureData(0, Out.data(), 8, TEXF_RGBA8, 0);
  EXPECT_EQ(Out[0], FColor(9, 9, 9, 9)) << "no conversion from RGB8";

  UTexture* L8 = New(TEXF_L8, 4, 2);
  Bytes(L8)[5] = 33;
  std::vector<BYTE> Rows(16, 0xEE);
  L8->RenderInterface->GetTextureData(0, Rows.data(), 8, TEXF_A8, 0);  // grey formats copy
  // Byte 5 is texel (1, 1) of a mip 4 wide. In the output, rows are 8 bytes apart, so it lands at
  // 8 + 1 = 9.
  EXPECT_EQ(Rows[9], 33);
  EXPECT_EQ(Rows[4], 0xEE) << "the stride's gap is left alone";

  UTexture* Short = New(TEXF_RGBA8, 4, 4);
  // Four bytes remain of the 64 that the mip's sizes promise. The copy is given up entirely, so
  // even the one texel that exists isn't written.
  Short->Mips(0).DataArray.Remove(4, Short->Mips(0).DataArray.Num() - 4);
  std::vector<BYTE> Big(64, 0xEE);
  Short->RenderInterface->GetTextureData(0, Big.data(), 16, TEXF_RGBA8, 0);
  EXPECT_EQ(Big[0], 0xEE) << "a mip shorter than its sizes writes nothing";
  // The texture has a single mip, so index 5 must simply be ignored.
  Short->RenderInterface->GetTextureData(5, Big.data(), 16, TEXF_RGBA8, 0);
}

TEST_F(TextureTest, ColouredMipsFillBlocksWithThePackedColour) {
  UTexture* T = New(TEXF_DXT1, 8, 4);
  std::vector<BYTE> Out(32, 0xEE);
  // The last argument of 1 asks for a flat marker colour in place of the mip's own data. An 8 x 4
  // DXT1 mip is two 8-byte blocks, so 16 of the 32 output bytes get filled.
  T->RenderInterface->GetTextureData(0, Out.data(), 16, TEXF_DXT1, 1);
  // The packed colour fills the low half of a block's first big-endian word, and the second word
  // is zero. Pure blue packs to 31.
  EXPECT_EQ(HostReadBE32(Out.data()), (DWORD)FColor(0, 0, 255, 255).HiColor555());
  EXPECT_EQ(HostReadBE32(Out.data() + 4), 0u);
  EXPECT_EQ(HostReadBE32(Out.data() + 8), (DWORD)FColor(0, 0, 255, 255).HiColor555());
  EXPECT_EQ(Out[16], 0xEE);
}

TEST_F(TextureTest, UnloadingKeepsResidentAndG16MipsAndPalettesAreHandedOutWithinBounds) {
  for (BYTE Format : {TEXF_G16, TEXF_RGBA8}) {
    UTexture* T = New(Format, 2, 2);
    // Keeps mip 0 in memory through UnloadAllMips for both formats. These mips were never read
    // from a package, so there would be nothing to load them from again.
    T->BitmapFlags |= UBitmapMaterial::bKeepMipsResident;
    T->RenderInterface->UnloadAllMips();
    EXPECT_NE(T->RenderInterface->GetRawTextureData(0), nullptr);
    // Index 1 is past the only mip and gives null.
    EXPECT_EQ(T->RenderInterface->GetRawTextureData(1), nullptr);
  }
  UTexture* P8 = New(TEXF_P8, 2, 2);
  FColor Out[3] = {FColor(5, 5, 5, 5), FColor(5, 5, 5, 5), FColor(5, 5, 5, 5)};
  P8->RenderInterface->GetPalette(Out, 3);
  EXPECT_EQ(Out[2], FColor(0, 0, 0, 0)) << "no palette: zeros";
  P8->Palette = (UPalette*)Make(UPalette::StaticClass());
  P8->Palette->Colors.AddItem(FColor(1, 2, 3, 4));
  // The call without a palette zeroed the whole array, so the last entry gets its marker back.
  // Out[1] is left at that zero.
  Out[2] = FColor(5, 5, 5, 5);
  P8->RenderInterface->GetPalette(Out, 3);
  EXPECT_EQ(Out[0], FColor(1, 2, 3, 4));
  EXPECT_EQ(Out[1], FColor(0, 0, 0, 0));
  EXPECT_EQ(Out[2], FColor(5, 5, 5, 5)) << "beyond the palette: untouched";
  // A null output buffer must be accepted even though there is a palette to copy.
  P8->RenderInterface->GetPalette(nullptr, 3);
}

}  // namespace

namespace {

TEST_F(TextureTest, AFacelessCubemapIsFourByFourRGBA8AndAnEditedFaceRaisesTheCubesRevision) {
  UCubemap* Cube = (UCubemap*)Make(UCubemap::StaticClass());
  FBaseTexture* RI = Cube->GetRenderInterface();
  ASSERT_NE(RI, nullptr);
  ASSERT_EQ(RI->GetCubemapInterface(), RI);
  FCubemap* C = RI->GetCubemapInterface();
  EXPECT_EQ(C->GetWidth(), 4);
  EXPECT_EQ(C->GetHeight(), 4);
  EXPECT_EQ(C->GetNumMips(), 1);
  EXPECT_EQ(C->GetFormat(), TEXF_RGBA8);
  EXPECT_EQ(C->GetFace(0), nullptr);
  Cube->UpdateFormatAndSize();
  EXPECT_EQ(Cube->Format, 0);
  // The cubemap itself stays at format 0 and size 0; the 4 x 4 RGBA8 above is only what its render
  // interface reports while there are no faces.
  EXPECT_EQ(Cube->USize, 0);

  UTexture* Face = New(TEXF_DXT1, 32, 32);
  Cube->Faces[2] = Face;
  // Face 0 gives the cube its size and format: 16 x 8 RGBA8 wins over the 32 x 32 DXT1 in slot 2,
  // although that one was assigned first.
  Cube->Faces[0] = New(TEXF_RGBA8, 16, 8);
  Cube->PostEditChange();
  EXPECT_EQ(Cube->USize, 16);
  EXPECT_EQ(Cube->Format, TEXF_RGBA8);
  EXPECT_EQ(C->GetHeight(), 8);
  EXPECT_EQ(C->GetFace(2), Face->RenderInterface);
  EXPECT_EQ(C->GetFace(6), nullptr);
  // Asking here uses up the cube's own edit above, so the next step can only come from the face.
  const INT Start = C->GetRevision();
  Face->PostEditChange();
  // The face isn't told to notify the cube; the change is seen when the cube's revision is asked
  // for, and counted once.
  EXPECT_EQ(C->GetRevision(), Start + 1);
  EXPECT_EQ(C->GetRevision(), Start + 1);
}

}  // namespace

namespace {

TEST_F(TextureTest, PrecachingSortsLoadedObjectsOnceAndSkipsEditorSpritesAndNoPrecache) {
  UTexture* A = New(TEXF_RGBA8, 2, 2);
  UTexture* B = (UCubemap*)Make(UCubemap::StaticClass());
  FPrecacheLists Lists;
  Lists.Gather();
  INT Found = 0;
  // Only these two are counted, not the length of the list, because other textures may be loaded
  // as well. A duplicate entry would make the sum 3.
  for (INT i = 0; i < Lists.Textures.Num(); i++)
    Found += Lists.Textures(i) == A || Lists.Textures(i) == B;
  EXPECT_EQ(Found, 2) << "each texture once, cubemaps among them";
  EXPECT_EQ(Lists.StaticMeshes.Num() + Lists.SkeletalMeshes.Num() + Lists.Terrains.Num(), 0);

  FRecordingRenderInterface RI;
  A->Precache(&RI);
  ASSERT_EQ(RI.Calls.size(), 1u);
  EXPECT_EQ(RI.Calls[0], "LoadResource 2");
  A->TextureFlags |= UTexture::bNoPrecache;
  A->Precache(&RI);
  UPackage* Engine = UObject::CreatePackage(nullptr, "Engine");
  // In the Engine package, a texture whose name starts like this one is taken for an editor sprite
  // and skipped.
  UTexture* Sprite = (UTexture*)UObject::StaticConstructObject(UTexture::StaticClass(), Engine, FName("S_Actor"), 0,
                                                               nullptr, GError, nullptr);
  Sprite->Precache(&RI);
  UPackage* Menu = UObject::CreatePackage(nullptr, "UDebugMenu");
  UTexture* MenuTexture = (UTexture*)UObject::StaticConstructObject(UTexture::StaticClass(), Menu, FName("Back"), 0,
                                                                    nullptr, GError, nullptr);
  MenuTexture->Precache(&RI);
  // Still the one call from the start: the flag, the sprite and the debug menu's texture have each
  // been passed over.
  EXPECT_EQ(RI.Calls.size(), 1u);
  // Same package as the sprite but an ordinary name, and it is loaded, so being in Engine is not
  // in itself a reason to skip a texture.
  UTexture* Other = (UTexture*)UObject::StaticConstructObject(UTexture::StaticClass(), Engine, FName("Wall"), 0,
                                                              nullptr, GError, nullptr);
  Other->Precache(&RI);
  EXPECT_EQ(RI.Calls.size(), 2u);
}

}  // namespace
