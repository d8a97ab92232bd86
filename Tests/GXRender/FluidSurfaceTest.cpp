// The water surface on the GX device: its texture made once in the device's
// cache, the square copied from the frame into it, and the image outliving a
// destroyed surface.
#include "GXRender/GXRenderDevice.h"

#include "Core/Foundation/MallocOrb.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Package.h"
#include "Engine/Actors/EngineInterfaces.h"
#include "Engine/Render/Texture.h"
#include "Engine/Render/WorldContentDevice.h"
#include "GXRender/GXResourceKinds.h"
#include "Platform/GX/GXState.h"
#include "Platform/GX/GXTexture.h"

#include "Tests/Platform/GX/Soft/GXSoftFixture.h"

#include <gtest/gtest.h>

namespace {

class FluidSurfaceTest : public GXSoftTest {
protected:
  void SetUp() override {
    GXSoftTest::SetUp();
    Device = ConstructObject<UGXRenderDevice>(UGXRenderDevice::StaticClass(), UObject::GetTransientPackage());
    ASSERT_NE(Device, nullptr);
    Device->Init();
    Device->DeferredState.Init(Device);
    MallocMEM1.Init();  // the heap the vertex ring takes the copy quad from
    Device->VertexRing.AllocateBuffer();
    // The water texture's id from an earlier device means nothing to this one.
    AZulFluidSurface::WaterTarget->SetCacheID(FRenderResource::NotCached, nullptr);
    AZulFluidSurface::ImgData = nullptr;
    GXSetViewport(5.f, 7.f, 320.f, 300.f, 0.f, 1.f);
  }
  void TearDown() override {
    AZulFluidSurface::WaterTarget->SetCacheID(FRenderResource::NotCached, nullptr);
    AZulFluidSurface::ImgData = nullptr;
    Device->Exit(nullptr);
    GXSoftTest::TearDown();
  }
  // A surface drawing a texture into the water square (or nothing).
  AZulFluidSurface* Surface(bool bWithMaterial) {
    AZulFluidSurface* S =
        ConstructObject<AZulFluidSurface>(AZulFluidSurface::StaticClass(), UObject::GetTransientPackage());
    if (bWithMaterial)
      S->ActorMaterial = ConstructObject<UTexture>(UTexture::StaticClass(), UObject::GetTransientPackage());
    return S;
  }
  FGXTexture* Cached() {
    const DWORD Id = AZulFluidSurface::WaterTarget->GetCacheID();
    FGXResource* Found = Id != FRenderResource::NotCached ? Device->GetCachedResource(Id, CH_Texture) : nullptr;
    return Found ? Found->GetTexture() : nullptr;
  }

  UGXRenderDevice* Device = nullptr;
};

TEST_F(FluidSurfaceTest, WithoutAMaterialNothingIsMadeOrCopied) {
  GXSetTexCopyDst(8, 8, GX_TF_RGB565, GX_FALSE);
  Surface(false)->GenerateProceduralTex(&Device->RenderInterface);
  EXPECT_EQ(Cached(), nullptr);
  EXPECT_EQ(GetWorldContentDevice().FindWaterTexture(AZulFluidSurface::WaterTarget), nullptr);
  EXPECT_EQ(GXGetState().TexCopyFormat, GX_TF_RGB565) << "no copy set up";
}

TEST_F(FluidSurfaceTest, TheSquareTenPixelsIntoTheViewportIsCopiedAsRedAndGreen) {
  Surface(true)->GenerateProceduralTex(&Device->RenderInterface);
  FGXTexture* Texture = Cached();
  ASSERT_NE(Texture, nullptr);
  EXPECT_EQ(Texture->Name, FString("ProceduralWaterTexture"));
  EXPECT_EQ(Texture->CachedWidth, 256);
  EXPECT_EQ(Texture->CachedHeight, 256);
  EXPECT_EQ(Texture->CachedFormat, GX_TF_IA8);
  EXPECT_EQ(AZulFluidSurface::ImgData, Texture->HostImage);
  const GXState& S = GXGetState();
  EXPECT_EQ(S.TexCopySrc[0], 15);
  EXPECT_EQ(S.TexCopySrc[1], 17);
  EXPECT_EQ(S.TexCopySrc[2], 256);
  EXPECT_EQ(S.TexCopySrc[3], 256);
  EXPECT_EQ(S.TexCopyDstWidth, 256);
  EXPECT_EQ(S.TexCopyDstHeight, 256);
  EXPECT_EQ(S.TexCopyFormat, GX_CTF_RG8);
  // Texels hold the frame's red and green there.
  for (const auto& [X, Y] : {std::pair{0u, 0u}, std::pair{100u, 37u}, std::pair{255u, 255u}}) {
    const GXColor Frame = EfbPixel(15 + X, 17 + Y);
    const GXColor Texel = GXDecodeTexel(Texture->HostImage, 256, GX_CTF_RG8, X, Y);
    EXPECT_EQ(Texel.r, Frame.r) << X << " " << Y;
    EXPECT_EQ(Texel.g, Frame.g) << X << " " << Y;
  }
}

TEST_F(FluidSurfaceTest, SurfacesShareOneTextureWhoseImageOutlivesADestroyedSurface) {
  AZulFluidSurface* First = Surface(true);
  AZulFluidSurface* Second = Surface(true);
  First->GenerateProceduralTex(&Device->RenderInterface);
  FGXTexture* Texture = Cached();
  ASSERT_NE(Texture, nullptr);
  BYTE* const Image = Texture->HostImage;
  First->ConditionalDestroy();
  // The copy writes the same image again: freed, the sanitizer would stop here.
  Second->GenerateProceduralTex(&Device->RenderInterface);
  EXPECT_EQ(Cached(), Texture) << "made once";
  EXPECT_EQ(AZulFluidSurface::ImgData, Image);
  EXPECT_EQ(GetWorldContentDevice().FindWaterTexture(AZulFluidSurface::WaterTarget), Image);
}

TEST_F(FluidSurfaceTest, AfterLoadingASurfaceNeverFadesWithDistance) {
  AZulFluidSurface* S = Surface(true);
  S->ActorFlags2 |= AActor::bDistanceFade;
  S->PostLoad();
  EXPECT_EQ(S->ActorFlags2 & AActor::bDistanceFade, 0u);
}

}  // namespace
