/*
 * Draws a layered glow around one light, in two phases that share the vertex stream. AddBloom
 * projects the light, writes the copy quad and the layer quads, and takes the single slot in
 * Blooms; later lights are turned away until NumBlooms returns to 0. RenderBlooms then hands the
 * slot to RenderBloom, which draws a mask on the screen, copies that screen area into BloomTarget
 * and draws the layers with the result. The vertices must therefore stay untouched between the two
 * phases.
 */
#include "Engine/Render/LightBloomRender.h"

#include <cmath>

#include "Core/Foundation/MemUtils.h"
#include "Engine/Actors/EngineInterfaces.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Render/BuiltInShaders.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/RenderDevice.h"
#include "Engine/Render/SceneNode.h"

FLightBloomRender GLightBloomRender;
UProxyBitmapMaterial* FLightBloomRender::RenderTargetBackbufferTexture = nullptr;
UProxyBitmapMaterial* FLightBloomRender::RenderTargetBloomTexture = nullptr;

void FLightBloomVertexStream::GetStreamData(void* Dest) { appMemcpy(Dest, Vertices, sizeof(Vertices)); }

void* FLightBloomVertexStream::GetStaticData() {
  appMemFlush(Vertices, sizeof(Vertices));
  return Vertices;
}

// Quad q uses vertices 4q to 4q + 3, so quad 1 gives 4, 5, 6, 4, 6, 7 and quad 31 ends at 127, the
// last vertex of the stream.
FLightBloomIndexBuffer::FLightBloomIndexBuffer() {
  for (INT q = 0; q < 32; q++) {
    const _WORD B = (_WORD)(4 * q);
    const _WORD Quad[6] = {B, (_WORD)(B + 1), (_WORD)(B + 2), B, (_WORD)(B + 2), (_WORD)(B + 3)};
    for (INT i = 0; i < 6; i++) Indices[q * 6 + i] = Quad[i];
  }
}

void FLightBloomIndexBuffer::GetContents(void* Dest) { appMemcpy(Dest, Indices, sizeof(Indices)); }

void FLightBloomRender::AddBloom(FLevelSceneNode* SceneNode, FRenderInterface* RI, AActor* Actor) {
  if (!SceneNode || !Actor)
    return;
  BloomTarget.SetBuiltInRenderTarget(RI, BRT_Bloom);
  const INT W = BloomTarget.GetWidth();
  // The copy quad, rebuilt every time.
  const FLOAT Scaled = (FLOAT)W * Actor->DrawScale;
  // Half a target texel in clip space at scale 1: with W = 256 a texel is 2/256 wide and F is
  // 1/256. A zero product gives no shift instead of a division by zero.
  const FLOAT F = Scaled != 0.f ? 1.f / Scaled : 0.f;
  const FColor White(255, 255, 255, 255);
  VertexStream.Vertices[0] = FSpriteVertex{FVector(-1.f - F, -1.f - F, 1.f), White, 0.f, 1.f};
  VertexStream.Vertices[1] = FSpriteVertex{FVector(1.f - F, -1.f - F, 1.f), White, 1.f, 1.f};
  VertexStream.Vertices[2] = FSpriteVertex{FVector(1.f - F, 1.f + F, 1.f), White, 1.f, 0.f};
  VertexStream.Vertices[3] = FSpriteVertex{FVector(-1.f - F, 1.f + F, 1.f), White, 0.f, 0.f};
  if (NumBlooms >= 1 || !Actor->IsA(AZulLightBloom::StaticClass()))
    return;
  AZulLightBloom* Light = (AZulLightBloom*)Actor;

  const FVector D = (Light->Location - SceneNode->ViewOrigin).SafeNormal();
  // Moving the point far out along the line of sight keeps its place on the screen, however near
  // the light is.
  const FPlane S = SceneNode->Project(Light->Location + D * 99999.f);
  const INT SizeX = SceneNode->Viewport ? SceneNode->Viewport->SizeX : 0;
  const INT SizeY = SceneNode->Viewport ? SceneNode->Viewport->SizeY : 0;
  // Clip -1..1 becomes whole pixels 0..SizeX - 1; for 640 pixels, 0 gives 320 and 1 gives 639. Y
  // is flipped because pixel rows grow downwards.
  const FLOAT SX = std::floor((S.X + 1.f) * (FLOAT)(SizeX - 1) * 0.5f + 0.5f);
  const FLOAT SY = std::floor((1.f - S.Y) * (FLOAT)(SizeY - 1) * 0.5f + 0.5f);

  const FVector View = SceneNode->WorldToCamera.Coords().ZAxis;
  const FLOAT C = std::cos(0.61086524f);
  // Fades linearly in the cosine, from 1 on the viewing axis to 0 at 35 degrees (0.61086524
  // radians) and beyond.
  const FLOAT A = Clamp(((D | View) - C) / (1.f - C), 0.f, 1.f);

  FVector HSV, RGB;
  QuorinHSV_to_HSV(HSV, FVector((FLOAT)Light->LightHue, (FLOAT)Light->LightSaturation, 255.f));
  HSV_to_RGB(RGB, HSV);
  const INT N = Min(Light->NumLayers, 32);
  const INT Half = W / 2;
  // The strength is shared among the layers because they overlap: A = 1 with N = 8 gives each an
  // alpha of 31.
  const BYTE Alpha = N > 0 ? (BYTE)(INT)(255.f * A / (FLOAT)N) : 0;
  const FColor Color((BYTE)(INT)(RGB.X * 255.f), (BYTE)(INT)(RGB.Y * 255.f), (BYTE)(INT)(RGB.Z * 255.f), Alpha);
  for (INT i = 1; i < N; i++) {
    const FLOAT T = (FLOAT)i / (FLOAT)N;
    // Half the side of the square, growing with i: W = 256, N = 4 and scale 1 give 144, 164 and
    // 184 pixels.
    const FLOAT Size = ((FLOAT)Half + 80.f * T - 4.f) * Light->DrawScale;
    VertexStream.Vertices[4 * i + 0] = FSpriteVertex{FVector(SX - Size, SY - Size, 1.f), Color, 0.f, 0.f};
    VertexStream.Vertices[4 * i + 1] = FSpriteVertex{FVector(SX + Size, SY - Size, 1.f), Color, 1.f, 0.f};
    VertexStream.Vertices[4 * i + 2] = FSpriteVertex{FVector(SX + Size, SY + Size, 1.f), Color, 1.f, 1.f};
    VertexStream.Vertices[4 * i + 3] = FSpriteVertex{FVector(SX - Size, SY + Size, 1.f), Color, 0.f, 1.f};
  }
  Blooms[NumBlooms++] = FBloom{Light, N};
}

void FLightBloomRender::RenderBlooms(FLevelSceneNode* SceneNode, FRenderInterface* RI) {
  if (!RI)
    return;
  RI->PushState();
  RI->SetDistanceFog(0, 0.f, 0.f, FColor(0, 0, 0, 0));
  for (INT i = 0; i < NumBlooms; i++)
    if (AActor* Actor = Blooms[i].Actor)
      RenderBloom(RI, SceneNode, (AZulLightBloom*)Actor, Blooms[i].NumLayers, Actor->DrawScale);
  RI->PopState();
}

void FLightBloomRender::RenderBloom(FRenderInterface* RI, FLevelSceneNode* SceneNode, AZulLightBloom* Light,
                                    INT NumLayers, FLOAT DrawScale) {
  // A light of one layer or none is recorded but has no glow to draw (its
  // layer quad would be whatever an earlier bloom left).
  if (!RI || !SceneNode || !SceneNode->Viewport || !Light || NumLayers <= 1)
    return;
  const FLOAT SizeX = (FLOAT)SceneNode->Viewport->SizeX, SizeY = (FLOAT)SceneNode->Viewport->SizeY;
  const FLOAT W = (FLOAT)BloomTarget.GetWidth(), H = (FLOAT)BloomTarget.GetHeight();
  // Maps pixels to clip space with a half-pixel shift: at 640 wide, x = 0 lands on -1 - 1/640. The
  // translation sits in the last column, hence the Transpose below.
  const FMatrix Screen(FPlane(2.f / SizeX, 0.f, 0.f, -1.f - 1.f / SizeX), FPlane(0.f, -2.f / SizeY, 0.f, 1.f + 1.f / SizeY),
                       FPlane(0.f, 0.f, 1.f, 0.f), FPlane(0.f, 0.f, 0.f, 1.f));

  UZulShaderMaterial* Mask = FBuiltInShaders::GetScreenEffect_SunGlowCreateMaskMaterial();
  if (Mask) {
    Mask->SetTexture(1, 0, Light->BloomTexture);
    if (Mask->Shader)
      for (INT Pass = 0; Pass < 2 && Pass < Mask->Shader->RenderStates.Num(); Pass++)
        Mask->Shader->RenderStates(Pass).Switch11 = 1;
  }
  RI->SetTransform(TT_LocalToWorld, FMatrix::Identity);
  RI->SetTransform(TT_WorldToCamera, FMatrix::Identity);
  RI->SetTransform(TT_CameraToScreen, Screen.Transpose());
  INT Base = RI->SetDynamicStream(&VertexStream);
  INT First = RI->SetDynamicIndexBuffer(&IndexBuffer, Base);
  RI->SetMaterial(5, Mask);
  RI->DrawIndexedPrimitive(0, PT_TriangleList, 2, First + 6, 4, 7);

  RI->PushState();
  if (RI->SetRenderTarget(&BloomTarget)) {
    const FVector& Corner = VertexStream.Vertices[4].Position;
    // Scales and offsets 0..1 coordinates to the screen part under the first layer: W = 256, SizeX
    // = 1024, scale 1 and Corner.X = 512 give 0.5 to 0.75. The last two rows pass the unscaled
    // pair through.
    const FMatrix Window(FPlane(DrawScale * W / SizeX, 0.f, 0.f, Corner.X / SizeX),
                         FPlane(0.f, DrawScale * H / SizeY, 0.f, Corner.Y / SizeY), FPlane(1.f, 0.f, 0.f, 0.f),
                         FPlane(0.f, 1.f, 0.f, 0.f));
    BackbufferTarget.SetBuiltInRenderTarget(RI, BRT_BackBuffer);
    if (RenderTargetBackbufferTexture || MakeBuiltIn(RenderTargetBackbufferTexture))
      RenderTargetBackbufferTexture->SetTextureInterface(&BackbufferTarget);
    if (UZulShaderMaterial* Copy = FBuiltInShaders::GetRenderTargetEffect_SunGlowCopyMaskMaterial()) {
      Copy->SetTexture(0, 0, RenderTargetBackbufferTexture);
      Copy->SetTexture(0, 1, Light->BloomTexture);
      RI->SetMaterial(6, Copy);
    }
    RI->SetTransform((ETransformType)3, Window.Transpose());
    RI->DrawIndexedPrimitive(0, PT_TriangleList, 2, First, 0, 3);
  }
  RI->PopState();

  // Comes after PopState because BloomTarget, drawn into above, is now read as a texture.
  if (RenderTargetBloomTexture || MakeBuiltIn(RenderTargetBloomTexture))
    RenderTargetBloomTexture->SetTextureInterface(&BloomTarget);
  UZulShaderMaterial* Render = FBuiltInShaders::GetScreenEffect_SunGlowRenderMaterial();
  if (Render)
    Render->SetTexture(0, 0, RenderTargetBloomTexture);
  Base = RI->SetDynamicStream(&VertexStream);
  First = RI->SetDynamicIndexBuffer(&IndexBuffer, Base);
  RI->SetMaterial(5, Render);
  // Layer 0 has no quad, so 8 layers draw 7 quads: 14 triangles over vertices 4 to 31.
  const INT L = Max(NumLayers - 1, 1);
  RI->DrawIndexedPrimitive(0, PT_TriangleList, 2 * L, First + 6, 4, 4 * L + 3);
}
