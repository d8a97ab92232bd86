// The water surface: its texture drawn from the actor's material into a corner
// of the frame and copied out by GX each frame, and the mesh drawn with it.
#include <cstdint>

#include "Core/Foundation/List.h"
#include "Core/Object/ObjectTemplates.h"
#include "Engine/Actors/EngineInterfaces.h"
#include "Engine/Actors/SpriteVertexStream.h"
#include "Engine/Render/BuiltInShaders.h"
#include "Engine/Render/DynamicActor.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/RenderDevice.h"
#include "Engine/Render/ShaderMaterial.h"
#include "Engine/Render/WorldContentDevice.h"
#include "Engine/World/StaticMesh.h"
#include "Engine/World/StaticMeshRender.h"
#include "Platform/GX/GX.h"

namespace {

constexpr INT kWaterSize = 256;
constexpr INT kWaterInset = 10;  // pixels right and down from the viewport's corner

// The water texture as the device's cache knows it: only its cache id and
// revision matter, the device makes and keeps the texture itself.
class FWaterTarget : public FBaseTexture {
public:
  INT GetWidth() override { return kWaterSize; }
  INT GetHeight() override { return kWaterSize; }
  INT GetFirstMip() override { return 0; }
  INT GetNumMips() override { return 1; }
  ETextureFormat GetFormat() override { return TEXF_RGBA8; }
  INT GetUClamp() override { return kWaterSize; }
  INT GetVClamp() override { return kWaterSize; }
};

FWaterTarget GWaterTarget;
FSpriteVertexStream GWaterScreen;

}  // namespace

FBaseTexture* AZulFluidSurface::WaterTarget = &GWaterTarget;
BYTE* AZulFluidSurface::ImgData = nullptr;
UProxyBitmapMaterial* AZulFluidSurface::WaterTexture = nullptr;
FSpriteVertexStream* AZulFluidSurface::Screen = &GWaterScreen;

void AZulFluidSurface::PostLoad() {
  AActor::PostLoad();
  // The image stays with the device's cached texture (it is not forgotten
  // here, and a destroyed surface does not free it: another may be drawing
  // with it).
  ActorFlags2 &= ~bDistanceFade;
}

void AZulFluidSurface::GenerateProceduralTex(FRenderInterface* RI) {
  if (!ActorMaterial || !RI)
    return;
  RI->PushState();
  FWorldContentDevice& Device = GetWorldContentDevice();
  ImgData = Device.FindWaterTexture(WaterTarget);
  if (!ImgData)
    ImgData = Device.MakeWaterTexture(WaterTarget);
  if (ImgData) {
    float View[6];
    GXGetViewportv(View);
    const FLOAT W = View[2], H = View[3];
    const FLOAT Left = -1.f + 2.f * kWaterInset / W, Top = 1.f - 2.f * kWaterInset / H;
    const FLOAT Right = Left + 2.f * kWaterSize / W, Bottom = Top - 2.f * kWaterSize / H;
    const FColor White(255, 255, 255, 255);
    // The material repeats twice across the square.
    Screen->Vertices[0] = FSpriteVertex{FVector(Left, Top, 0.f), White, 0.f, 2.f};
    Screen->Vertices[1] = FSpriteVertex{FVector(Left, Bottom, 0.f), White, 0.f, 0.f};
    Screen->Vertices[2] = FSpriteVertex{FVector(Right, Bottom, 0.f), White, 2.f, 0.f};
    Screen->Vertices[3] = FSpriteVertex{FVector(Right, Top, 0.f), White, 2.f, 2.f};
    RI->SetTransform(TT_LocalToWorld, FMatrix::Identity);
    RI->SetTransform(TT_WorldToCamera, FMatrix::Identity);
    RI->SetTransform(TT_CameraToScreen, FMatrix::Identity);
    const INT Base = RI->SetDynamicStream(Screen);
    RI->SetIndexBuffer(nullptr, Base);
    RI->SetMaterial(6, ActorMaterial, nullptr, nullptr, nullptr);
    RI->DrawPrimitive(0, PT_TriangleFan, 2);

    GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_RED, GX_CH_RED, GX_CH_RED, GX_CH_ALPHA);
    GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP0, GX_TEV_SWAP0);
    GXSetTevSwapMode(GX_TEVSTAGE1, GX_TEV_SWAP0, GX_TEV_SWAP0);
    GXSetTexCopySrc(uint16_t(INT(View[0] + kWaterInset)), uint16_t(INT(View[1] + kWaterInset)), kWaterSize,
                    kWaterSize);
    GXSetTexCopyDst(kWaterSize, kWaterSize, GX_CTF_RG8, GX_FALSE);
    GXCopyTex(ImgData, GX_FALSE);
    GXPixModeSync();
  }
  // The scene draws over the square.
  RI->ClearDepthBuffer(1, 1.f, 1, 0);
  RI->PopState();
}

void AZulFluidSurface::Render(FDynamicActor* Record, FLevelSceneNode* SceneNode, TList<FDynamicLight*>* Lights,
                              FRenderInterface* RI) {
  if (!ActorMaterial || !StaticMesh || !GetWorldContentDevice().FindWaterTexture(WaterTarget))
    return;
  if (!WaterTexture && MakeBuiltIn(WaterTexture)) {
    WaterTexture->SetTextureInterface(WaterTarget);
    WaterTexture->UClampMode = 0;
    WaterTexture->VClampMode = 0;
  }
  for (INT i = 0; i < StaticMesh->Sections.Num(); i++)
    if (UZulShaderMaterial* Shader = Cast<UZulShaderMaterial>(StaticMesh->GetSkin(this, i)))
      Shader->SetTexture(0, 0, WaterTexture);
  RenderStaticMesh(Record, SceneNode, nullptr, nullptr, RI);
}
