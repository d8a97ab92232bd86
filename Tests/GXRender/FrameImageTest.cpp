// Whole draws through the render device into the software back end, checked by
// image hash: a textured two-pass quad of a shader id without a set-up of its
// own (the flat fallback) drawn between Lock and Unlock.
#include "Core/Foundation/MallocOrb.h"
#include "Core/Foundation/VertexStream.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Package.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Render/RenderResource.h"
#include "Engine/Render/ShaderMaterial.h"
#include "Engine/Render/Texture.h"
#include "GXRender/GXRenderDevice.h"
#include "Tests/Platform/GX/Soft/GXSoftFixture.h"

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

class GXFrameImageTest : public GXSoftTest {};

TEST_F(GXFrameImageTest, ATexturedTwoPassQuadOfAFallbackShaderHasItsImageHash) {
  MallocMEM1.Init();
  UGXRenderDevice* Device =
      ConstructObject<UGXRenderDevice>(UGXRenderDevice::StaticClass(), UObject::GetTransientPackage());
  UViewport* Viewport = ConstructObject<UViewport>(UViewport::StaticClass(), UObject::GetTransientPackage());
  Viewport->SizeX = 640, Viewport->SizeY = 480;
  ASSERT_EQ(Device->Init(), 1);

  // Two passes of shader id 200, which has no set-up of its own.
  UZulShader* Shader = ConstructObject<UZulShader>(UZulShader::StaticClass(), UObject::GetTransientPackage());
  Shader->NumPasses = 2;
  UZulShaderMaterial* Material =
      ConstructObject<UZulShaderMaterial>(UZulShaderMaterial::StaticClass(), UObject::GetTransientPackage());
  Material->Shader = Shader;
  UTexture* Texture = ConstructObject<UTexture>(UTexture::StaticClass(), UObject::GetTransientPackage());
  Texture->Format = TEXF_RGBA8, Texture->USize = 4, Texture->VSize = 4;
  for (INT p = 0; p < 2; p++) {
    UZulVertexShader* VS =
        ConstructObject<UZulVertexShader>(UZulVertexShader::StaticClass(), UObject::GetTransientPackage());
    VS->CreateShaderInstances();
    VS->Instances(0)->ShaderId = 200;
    UZulPixelShader* PS =
        ConstructObject<UZulPixelShader>(UZulPixelShader::StaticClass(), UObject::GetTransientPackage());
    PS->CreateShaderInstances();
    PS->Instance->ShaderId = 200;
    Shader->VertexShaders.AddItem(VS);
    Shader->PixelShaders.AddItem(PS);
    ::new (Material->Textures) FZulTextureList;
    Material->Textures(p).Textures.AddItem(Texture);
  }

  FRenderInterface* RI = Device->Lock(Viewport, nullptr, nullptr);
  ASSERT_NE(RI, nullptr);
  RI->SetTransform(TT_CameraToScreen, FMatrix::Identity);
  RI->SetTransform(TT_WorldToCamera, FMatrix::Identity);
  RI->SetTransform(TT_LocalToWorld, FMatrix::Identity);
  INT Passes = 0;
  RI->SetMaterial(0, Material, nullptr, nullptr, &Passes);
  ASSERT_EQ(Passes, 2);
  FQuadStream Stream;
  FQuadIndices Indices;
  RI->SetDynamicStream(&Stream);
  RI->SetIndexBuffer(&Indices, 0);
  RI->DrawIndexedPrimitive(0, PT_TriangleList, 2, 0, 0, 3);
  Device->Unlock(RI);

  // The quad covers x 160 ... 480 and y 60 ... 300 in flat red.
  EXPECT_EQ(EfbPixel(320, 180).r, 255);
  EXPECT_EQ(EfbPixel(320, 180).g, 0);
  EXPECT_EQ(EfbPixel(20, 20).r, 0) << "outside the quad";
  EXPECT_EQ(HashRegion(0, 0, 640, 480), 0x4c46331bd6b39825ull) << std::hex << HashRegion(0, 0, 640, 480);
  Device->VertexRing.FreeBuffer();
}

}  // namespace
