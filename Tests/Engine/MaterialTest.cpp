// Materials: cycle checks, fallbacks, sizes, sorting, UV stream masks, format
// names and the proxy bitmap.
#include <gtest/gtest.h>

#include "Engine/Render/Material.h"
#include "Engine/Render/Texture.h"
#include "Tests/Support/Engine/MaterialTestFixture.h"

namespace {

// Builds small material graphs by linking pointers and setting flags by hand, then checks what the
// materials answer about themselves. Several answers travel along those links: a modifier asks the
// material it wraps, and a flagged material hands over to its fallback. Each test makes its own
// objects and often changes them between checks, so the order of statements within a test matters.
class MaterialTest : public FMaterialTest {};

// A render-side texture of fixed answers.
class FFixedTexture : public FBaseTexture {
public:
  // Width and height differ, as do the two clamp modes, so swapped axes would show. 48 is not a
  // power of two, which tests the rounding of the bit count.
  INT GetWidth() override { return 48; }
  INT GetHeight() override { return 16; }
  INT GetFirstMip() override { return 0; }
  INT GetNumMips() override { return 1; }
  ETextureFormat GetFormat() override { return TEXF_RGBA8; }
  INT GetUClamp() override { return 1; }
  INT GetVClamp() override { return 2; }
};

TEST_F(MaterialTest, CyclesThroughFallbacksAndWrappedMaterialsAreFound) {
  UTexture* A = Texture(4, 4);
  UTexture* B = Texture(4, 4);
  UModifier* Self = New<UModifier>();
  UModifier* Outer = New<UModifier>();
  struct Case {
    const char* What;
    UMaterial* Start;
    INT Expected;
  };
  A->FallbackMaterial = B;
  B->FallbackMaterial = nullptr;
  Self->Material = Self;
  Outer->Material = A;
  for (const Case& C : {Case{"a chain ending", A, 1}, Case{"a modifier wrapping itself", Self, 0},
                        Case{"a modifier over a chain", Outer, 1}}) {
    // Each case gets a fresh history. After a check that finds no cycle it must be empty again;
    // after a cycle only the result is tested.
    TArray<UMaterial*> History;
    EXPECT_EQ(C.Start->CheckCircularReferences(History), C.Expected) << C.What;
    if (C.Expected) {
      EXPECT_EQ(History.Num(), 0) << C.What;
    }
  }
  // Closes the loop A to B to A. This comes last because the cases above need the chain from A to
  // end at B.
  B->FallbackMaterial = A;
  TArray<UMaterial*> History;
  EXPECT_EQ(A->CheckCircularReferences(History), 0) << "a fallback chain back to itself";
}

TEST_F(MaterialTest, FallbacksAreFollowedOnlyWhenUsedAndClearedTogether) {
  UTexture* A = Texture(4, 4);
  UTexture* B = Texture(8, 8);
  UTexture* C = Texture(16, 16);
  EXPECT_EQ(A->CheckFallback(), A);
  A->MaterialFlags |= UMaterial::bUseFallback;
  EXPECT_EQ(A->CheckFallback(), A) << "UseFallback without a fallback";
  EXPECT_FALSE(A->HasFallback());
  A->FallbackMaterial = B;
  B->FallbackMaterial = C;
  EXPECT_EQ(A->CheckFallback(), B);
  // B now redirects too, so the walk from A takes two steps and ends at C. The validated flag is
  // set here so that clearing it below can be seen.
  B->MaterialFlags |= UMaterial::bUseFallback | UMaterial::bValidated;
  EXPECT_EQ(A->CheckFallback(), C);
  UMaterial::ClearFallbacks();
  EXPECT_EQ(A->MaterialFlags & (UMaterial::bUseFallback | UMaterial::bValidated), 0u);
  EXPECT_EQ(B->MaterialFlags & (UMaterial::bUseFallback | UMaterial::bValidated), 0u);
  EXPECT_EQ(A->CheckFallback(), A);
}

TEST_F(MaterialTest, ModifiersAskTheirMaterialAndAnswerDefaultsWithoutOne) {
  UModifier* Empty = New<UModifier>();
  EXPECT_EQ(Empty->MaterialUSize(), 0);
  EXPECT_EQ(Empty->MaterialVSize(), 0);
  EXPECT_EQ(Empty->RequiresSorting(), 0);
  // Unlike the sizes, the default mask is not zero: its lowest bit stays set.
  EXPECT_EQ(Empty->RequiredUVStreams(), 1);
  UColorModifier* Color = New<UColorModifier>();
  UTexture* T = Texture(32, 8);
  T->TextureFlags |= UTexture::bAlphaTexture;
  Color->Material = T;
  EXPECT_EQ(Color->MaterialUSize(), 32);
  EXPECT_EQ(Color->MaterialVSize(), 8);
  EXPECT_EQ(Color->RequiresSorting(), 1);
  UTexCoordMaterial* Coords = New<UTexCoordMaterial>();
  EXPECT_EQ(Coords->MaterialUSize(), 0);
  Coords->Texture = T;
  EXPECT_EQ(Coords->MaterialVSize(), 8);
}

TEST_F(MaterialTest, AFinalBlendSortsExactlyForBlendingThroughTheFrameBuffer) {
  UFinalBlend* Blend = New<UFinalBlend>();
  UTexture* Opaque = Texture(4, 4);
  // The wrapped texture gets no alpha flag here, so the expected answers vary with the blending
  // code alone: 1 for codes 1 to 6 and 9.
  Blend->Material = Opaque;
  const INT Sorted[12] = {0, 1, 1, 1, 1, 1, 1, 0, 0, 1, 0, 0};
  for (INT Code = 0; Code < 12; Code++) {
    Blend->FrameBufferBlending = (BYTE)Code;
    EXPECT_EQ(Blend->RequiresSorting(), Sorted[Code]) << "blending " << Code;
  }
}

TEST_F(MaterialTest, FormatNamesAreTheTableAndQuestionMarksElsewhere) {
  const char* Names[17] = {"P8",   "RGBA7", "RGB16", "DXT1",      "RGB8", "RGBA8", "?",     "DXT3",      "DXT5",
                           "L8",   "G16",   "RRRGGGBBB", "A8",    "AL8",  "DXT1A", "TPL_NATIVE", "?"};
  UTexture* T = Texture(4, 4);
  for (INT Code = 0; Code < 17; Code++) {
    T->Format = (BYTE)Code;
    EXPECT_STREQ(T->GetFormatDesc(), Names[Code]) << Code;
  }
  // Calls the function directly because Format holds a byte, where -1 would become 255.
  EXPECT_STREQ(GetTextureFormatDesc(-1), "?");
}

TEST_F(MaterialTest, AProxyBitmapTakesItsSizesAndClampsFromTheRenderSideTexture) {
  FFixedTexture Fixed;
  UProxyBitmapMaterial* Proxy = New<UProxyBitmapMaterial>();
  Proxy->SetTextureInterface(&Fixed);
  EXPECT_EQ(Proxy->GetRenderInterface(), &Fixed);
  EXPECT_EQ(Proxy->Format, TEXF_RGBA8);
  // The clamp modes come from GetUClamp and GetVClamp, while the UClamp field below holds the
  // width.
  EXPECT_EQ(Proxy->UClampMode, 1);
  EXPECT_EQ(Proxy->VClampMode, 2);
  EXPECT_EQ(Proxy->USize, 48);
  EXPECT_EQ(Proxy->UClamp, 48);
  EXPECT_EQ(Proxy->VSize, 16);
  // The bit count rounds up: 48 lies between 32 and 64, giving 6, while 16 is exactly 2 to the
  // 4th.
  EXPECT_EQ(Proxy->UBits, 6);
  EXPECT_EQ(Proxy->VBits, 4);
  EXPECT_EQ(Proxy->Get(0.0, nullptr), Proxy);
}

}  // namespace
