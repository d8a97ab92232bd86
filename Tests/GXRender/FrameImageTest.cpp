// Whole draws through the render device into the software back end, checked by
// image hash: a textured two-pass quad of a shader id without a set-up of its
// own (the flat fallback) drawn between Lock and Unlock; a textured quad drawn
// again after its texels were written under a texture lock; the GX benchmark's
// frame of the test map.
#include "Core/Foundation/MallocOrb.h"
#include "Core/Foundation/VertexStream.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Package.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Render/RenderResource.h"
#include "Engine/Render/ShaderMaterial.h"
#include "Engine/Render/Texture.h"
#include "Engine/Render/TextureLockInfo.h"
#include "GXRender/GXRenderDevice.h"
#include "Platform/Host/ByteOrder.h"
#include "Tests/Platform/GX/Soft/GXSoftFixture.h"
#include "Tests/Support/GXFixtures/TestMapFrame.h"
#include "Tools/ScriptKit/TextureData.h"

#include <cstring>
#include <vector>

namespace {

// A quad in the middle of the screen: position and one texture coordinate.
class FQuadStream : public FVertexStream {
public:
  FQuadStream() {
    const FLOAT V[4][5] = {{-0.5f, 0.5f, 0.5f, 0, 0}, {0.5f, 0.5f, 0.5f, 1, 0}, {0.5f, -0.25f, 0.5f, 1, 1},
                           {-0.5f, -0.25f, 0.5f, 0, 1}};
    memcpy(Data, V, sizeof(V));
  }
  INT GetStride() override { return 20; }
  INT GetSize() override { return INT(sizeof(Data)); }
  INT GetComponents(FVertexComponent* Out) override {
    Out[0] = {CT_Float3, FVF_Position};
    Out[1] = {CT_Float2, FVF_TexCoord0};
    return 2;
  }
  void GetStreamData(void* Dest) override { memcpy(Dest, Data, sizeof(Data)); }
  FLOAT Data[20];
};

class FQuadIndices : public FIndexBuffer {
public:
  INT GetSize() override { return INT(sizeof(Indices)); }
  INT GetIndexSize() override { return 2; }
  void GetContents(void* Dest) override { memcpy(Dest, Indices, sizeof(Indices)); }
  _WORD Indices[6] = {0, 1, 2, 0, 2, 3};
};

class GXFrameImageTest : public GXSoftTest {
protected:
  void SetUp() override {
    GXSoftTest::SetUp();
    MallocMEM1.Init();
    Device = ConstructObject<UGXRenderDevice>(UGXRenderDevice::StaticClass(), UObject::GetTransientPackage());
    Viewport = ConstructObject<UViewport>(UViewport::StaticClass(), UObject::GetTransientPackage());
    Viewport->SizeX = 640, Viewport->SizeY = 480;
    ASSERT_EQ(Device->Init(), 1);
  }
  void TearDown() override {
    Device->VertexRing.FreeBuffer();
    GXSoftTest::TearDown();
  }

  // A shader material of Passes passes, each of vertex and pixel shader Id and
  // with Texture in its slot 0.
  static UZulShaderMaterial* NewShaderMaterial(DWORD Id, INT Passes, UTexture* Texture) {
    UZulShader* Shader = ConstructObject<UZulShader>(UZulShader::StaticClass(), UObject::GetTransientPackage());
    Shader->NumPasses = Passes;
    UZulShaderMaterial* Material =
        ConstructObject<UZulShaderMaterial>(UZulShaderMaterial::StaticClass(), UObject::GetTransientPackage());
    Material->Shader = Shader;
    for (INT p = 0; p < Passes; p++) {
      UZulVertexShader* VS =
          ConstructObject<UZulVertexShader>(UZulVertexShader::StaticClass(), UObject::GetTransientPackage());
      VS->CreateShaderInstances();
      VS->Instances(0)->ShaderId = Id;
      UZulPixelShader* PS =
          ConstructObject<UZulPixelShader>(UZulPixelShader::StaticClass(), UObject::GetTransientPackage());
      PS->CreateShaderInstances();
      PS->Instance->ShaderId = Id;
      Shader->VertexShaders.AddItem(VS);
      Shader->PixelShaders.AddItem(PS);
      ::new (Material->Textures) FZulTextureList;
      Material->Textures(p).Textures.AddItem(Texture);
    }
    return Material;
  }

  // A TPL-native texture of 4 x 4 RGBA8 texels of one colour.
  static UTexture* NewTplTexture(FColor C) {
    UTexture* T = ConstructObject<UTexture>(UTexture::StaticClass(), UObject::GetTransientPackage());
    const std::vector<BYTE> File = WriteTplFile({SolidTplImage(C)});
    T->Format = TEXF_TPL_NATIVE, T->USize = 4, T->VSize = 4;
    FMipmap* Mip = ::new (T->Mips) FMipmap(0, 0, INT(File.size()));
    memcpy(Mip->DataArray.GetData(), File.data(), File.size());
    return T;
  }
  static FTplImageDesc SolidTplImage(FColor C) {
    FRgbaImage Rgba;
    for (INT i = 0; i < 16; i++) Rgba.insert(Rgba.end(), {C.R, C.G, C.B, C.A});
    return TplImage(4, 4, GX_TF_RGBA8, Rgba);
  }

  // One frame: the quad drawn with Material between Lock and Unlock; the pass
  // count it drew with.
  INT DrawQuadFrame(UMaterial* Material) {
    FRenderInterface* RI = Device->Lock(Viewport, nullptr, nullptr);
    EXPECT_NE(RI, nullptr);
    if (!RI) return 0;
    RI->SetTransform(TT_CameraToScreen, FMatrix::Identity);
    RI->SetTransform(TT_WorldToCamera, FMatrix::Identity);
    RI->SetTransform(TT_LocalToWorld, FMatrix::Identity);
    INT Passes = 0;
    RI->SetMaterial(0, Material, nullptr, nullptr, &Passes);
    FQuadStream Stream;
    FQuadIndices Indices;
    RI->SetDynamicStream(&Stream);
    RI->SetIndexBuffer(&Indices, 0);
    RI->DrawIndexedPrimitive(0, PT_TriangleList, 2, 0, 0, 3);
    Device->Unlock(RI);
    return Passes;
  }

  UGXRenderDevice* Device = nullptr;
  UViewport* Viewport = nullptr;
};

TEST_F(GXFrameImageTest, ATexturedTwoPassQuadOfAFallbackShaderHasItsImageHash) {
  // Two passes of shader id 200, which has no set-up of its own.
  UTexture* Texture = ConstructObject<UTexture>(UTexture::StaticClass(), UObject::GetTransientPackage());
  Texture->Format = TEXF_RGBA8, Texture->USize = 4, Texture->VSize = 4;
  ASSERT_EQ(DrawQuadFrame(NewShaderMaterial(200, 2, Texture)), 2);

  // The quad covers x 160 ... 480 and y 60 ... 300 in flat red.
  EXPECT_EQ(EfbPixel(320, 180).r, 255);
  EXPECT_EQ(EfbPixel(320, 180).g, 0);
  EXPECT_EQ(EfbPixel(20, 20).r, 0) << "outside the quad";
  EXPECT_EQ(HashRegion(0, 0, 640, 480), 0x4c46331bd6b39825ull) << std::hex << HashRegion(0, 0, 640, 480);
}

TEST_F(GXFrameImageTest, TexelsWrittenUnderATextureLockAreDrawnFromTheNextDrawOn) {
  const FColor Before(40, 80, 120, 255), After(200, 30, 90, 255);
  UTexture* Texture = NewTplTexture(Before);
  UZulShaderMaterial* Material = NewShaderMaterial(40, 1, Texture);  // the texel modulated by colour 0
  ASSERT_EQ(DrawQuadFrame(Material), 1);
  const GXColor Old = EfbPixel(320, 180);

  // What a texture that held the new texels from the start draws.
  ASSERT_EQ(DrawQuadFrame(NewShaderMaterial(40, 1, NewTplTexture(After))), 1);
  const GXColor Expected = EfbPixel(320, 180);
  ASSERT_NE(Old.r, Expected.r);

  FRenderInterface* RI = Device->Lock(Viewport, nullptr, nullptr);
  FTextureLockInfo Info;
  Info.Texture = Texture->GetRenderInterface()->GetTextureInterface();
  ASSERT_EQ(RI->LockTextureDirect(&Info), 1);
  BYTE* Mip = Texture->Mips(0).DataArray.GetData();
  const std::vector<BYTE> Texels = EncodeTplTexels(SolidTplImage(After));
  memcpy(Mip + HostReadBE32(Mip + 0x1C), Texels.data(), Texels.size());
  EXPECT_EQ(RI->UnlockTextureDirect(&Info), 1);
  Device->Unlock(RI);

  ASSERT_EQ(DrawQuadFrame(Material), 1);
  const GXColor New = EfbPixel(320, 180);
  EXPECT_EQ(New.r, Expected.r);
  EXPECT_EQ(New.g, Expected.g);
  EXPECT_EQ(New.b, Expected.b);
}

TEST_F(GXFrameImageTest, TheBenchmarksTestMapFrameHasItsImageHash) {
  FString Error;
  FTestMapFrame* Frame = FTestMapFrame::Get(&Error);
  ASSERT_NE(Frame, nullptr) << *Error;
  EXPECT_EQ(Frame->Sections.size(), 3u) << "floor, wall and ceiling";
  EXPECT_GT(Frame->NumTriangles(), 20000);
  Frame->Draw(Device, Viewport);
  // Every pixel is drawn: the camera stands inside the rooms.
  INT Black = 0;
  for (uint32_t y = 0; y < 480; y += 8)
    for (uint32_t x = 0; x < 640; x += 8) {
      const GXColor C = EfbPixel(x, y);
      Black += C.r == 0 && C.g == 0 && C.b == 0;
    }
  EXPECT_EQ(Black, 0);
  EXPECT_EQ(HashRegion(0, 0, 640, 480), 0x4bd8b2c609f5908cull) << std::hex << HashRegion(0, 0, 640, 480) << " "
                                              << DumpRegion("TestMapFrame", 0, 0, 640, 480);
}

}  // namespace
