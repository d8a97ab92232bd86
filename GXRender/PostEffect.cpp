#include "GXRender/PostEffect.h"

#include "Core/Foundation/Malloc.h"
#include "Engine/Render/RenderUtil.h"
#include "GXRender/GXRenderDevice.h"
#include "GXRender/GXResourceKinds.h"
#include "GXRender/RenderInterface.h"
#include "GXRender/TevStageRows.h"
#include "Platform/GX/GX.h"

using namespace GXTevRows;

namespace {

// The viewport's left, top, width and height as GX holds them.
void Viewport(FLOAT Out[6]) { GXGetViewportv(Out); }

// Identity transforms through the render interface, committed, and the fixed
// state every post-effect quad draws with: one unlit channel, no depth, no fog,
// no culling, direct stages, position and one coordinate sent directly.
void SetUpQuadState(FRenderInterface* RI, UGXRenderDevice* Device) {
  RI->SetTransform(TT_LocalToWorld, FMatrix::Identity);
  RI->SetTransform(TT_WorldToCamera, FMatrix::Identity);
  RI->SetTransform(TT_CameraToScreen, FMatrix::Identity);
  // The same straight into the deferred state, so the quad's transforms hold
  // whatever the interface's setter records.
  for (EGXTransformState Type : {GXTS_LocalToWorld, GXTS_WorldToCamera, GXTS_CameraToScreen})
    Device->DeferredState.SetTransform(Type, &FMatrix::Identity);
  Device->DeferredState.CommitTransforms();
  GXSetNumChans(1);
  GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
  GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
  GXSetFog(GX_FOG_NONE, 0.f, 1.f, 0.f, 1.f, Black);
  GXSetCullMode(GX_CULL_NONE);
  // Every texel counts, whatever alpha test the scene left.
  GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
  for (DWORD Stage = GX_TEVSTAGE0; Stage < GX_MAX_TEVSTAGE; Stage++) GXSetTevDirect(GXTevStageID(Stage));
  GXSetNumIndStages(0);
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
}

// The whole viewport, the texture's top left at the top left.
void DrawQuad() {
  GXBegin(GX_TRIANGLEFAN, GX_VTXFMT0, 4);
  GXPosition3f32(-1.f, 1.f, 0.f);
  GXTexCoord2f32(0.f, 0.f);
  GXPosition3f32(-1.f, -1.f, 0.f);
  GXTexCoord2f32(0.f, 1.f);
  GXPosition3f32(1.f, -1.f, 0.f);
  GXTexCoord2f32(1.f, 1.f);
  GXPosition3f32(1.f, 1.f, 0.f);
  GXTexCoord2f32(1.f, 0.f);
  GXEnd();
  GXDrawDone();
}

// N coordinates from TEX0, unchanged.
void PlainCoords(uint8_t N) {
  GXSetNumTexGens(N);
  for (uint8_t I = 0; I < N; I++)
    GXSetTexCoordGen2(GXTexCoordID(I), GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);
}

// The blur's five coordinates: +1, +2, -2 and -1 texels (of Size pixels) along s
// (bVertical: t), then the centre.
void BlurCoords(FLOAT Size, bool bVertical) {
  static constexpr FLOAT kTaps[4] = {1.f, 2.f, -2.f, -1.f};
  GXSetNumTexGens(5);
  for (INT I = 0; I < 4; I++) {
    Mtx M = {{1.f, 0.f, 0.f, 0.f}, {0.f, 1.f, 0.f, 0.f}, {0.f, 0.f, 1.f, 0.f}};
    M[bVertical ? 1 : 0][3] = kTaps[I] / Size;
    const GXTexMtx Slot = GXTexMtx(GX_TEXMTX0 + 3 * I);
    GXLoadTexMtxImm(M, Slot, GX_MTX2x4);
    GXSetTexCoordGen2(GXTexCoordID(I), GX_TG_MTX2x4, GX_TG_TEX0, Slot, GX_FALSE, GX_PTIDENTITY);
  }
  GXSetTexCoordGen2(GX_TEXCOORD4, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);
}

// The five-tap blur: the +-1 taps mixed by K0 red, the +-2 taps likewise, the two
// means by K0 green and the result with the centre by K0 blue (into the alpha
// that the last stage mixes by).
void BlurStages() {
  ProgramRows(0, {
      Preset(TC0, TM0, NoCh, GX_REPLACE),
      Row(TC3, TM0, NoCh, C(cCPREV, cTEXC, cKONST, cZERO), A(aZERO, aZERO, aZERO, aAPREV)).Konst(GX_TEV_KCSEL_K0_R, kKeepSel),
      Row(TC1, TM0, NoCh, C(cZERO, cZERO, cZERO, cTEXC, R0), A(aZERO, aZERO, aZERO, aAPREV)),
      Row(TC2, TM0, NoCh, C(cC0, cTEXC, cKONST, cZERO, R1), A(aZERO, aZERO, aZERO, aAPREV))
          .Konst(GX_TEV_KCSEL_K0_R, kKeepSel),
      Row(NoTC, NoTM, NoCh, C(cCPREV, cC1, cKONST, cZERO), A(aZERO, aZERO, aZERO, aKONST))
          .Konst(GX_TEV_KCSEL_K0_G, GX_TEV_KASEL_K0_B),
      Row(TC4, TM0, NoCh, C(cCPREV, cTEXC, cAPREV, cZERO), A(aZERO, aZERO, aZERO, aAPREV)),
  });
}

// Stages 0 ... 2 read red, green and blue of the copy through swap tables 1 ... 3;
// they go back to the plain swap afterwards.
void ResetSwaps() {
  for (INT Stage = 0; Stage < 3; Stage++) GXSetTevSwapMode(GXTevStageID(Stage), GX_TEV_SWAP0, GX_TEV_SWAP0);
}
void SpreadSwapTables() {
  GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_RED, GX_CH_RED, GX_CH_RED, GX_CH_ALPHA);
  GXSetTevSwapModeTable(GX_TEV_SWAP2, GX_CH_GREEN, GX_CH_GREEN, GX_CH_GREEN, GX_CH_ALPHA);
  GXSetTevSwapModeTable(GX_TEV_SWAP3, GX_CH_BLUE, GX_CH_BLUE, GX_CH_BLUE, GX_CH_ALPHA);
}
void TexSwap(INT Stage, GXTevSwapSel Sel) { GXSetTevSwapMode(GXTevStageID(Stage), GX_TEV_SWAP0, Sel); }

}  // namespace

OrbPostEffect::OrbPostEffect() : TextureMemory(nullptr), RenderTarget(nullptr) {}

OrbPostEffect::~OrbPostEffect() {
  if (TextureMemory) GMalloc->Free(TextureMemory);
  TextureMemory = nullptr;
  delete RenderTarget;
  RenderTarget = nullptr;
}

OrbPostEffect& OrbPostEffect::GetOrbPostEffectSingleton() {
  // Lives for the whole run: never destroyed, so that nothing is freed after the
  // engine's allocator has shut down.
  static OrbPostEffect* const Singleton = new OrbPostEffect;
  return *Singleton;
}

void OrbPostEffect::InitRenderTarget() {
  if (!RenderTarget) RenderTarget = new FBuiltInRenderTarget;
}

FGXTexture* OrbPostEffect::GetCachedGXTexture(UGXRenderDevice* Device) {
  if (!Device) return nullptr;
  InitRenderTarget();
  const DWORD Id = RenderTarget->GetCacheID();
  if (Id != DWORD(-1))
    if (FGXResource* const Cached = Device->GetCachedResource(Id, CH_Texture)) return Cached->GetTexture();

  FGXTexture* const Texture = new FGXTexture(Device, RenderTarget);
  if (!Texture->TexObj) Texture->TexObj = static_cast<GXTexObj*>(appMalloc(sizeof(GXTexObj)));
  Texture->Name = "PostEffectRenderTargetTexture";
  FLOAT View[6];
  Viewport(View);
  const INT Width = INT(View[2]), Height = INT(View[3]);
  // A texture made again (the device flushed the old one) gets memory of its size.
  if (TextureMemory) GMalloc->Free(TextureMemory);
  TextureMemory = GMalloc->Malloc(GXGetTexBufferSize(uint16_t(Width), uint16_t(Height), GX_TF_RGB565, GX_FALSE, 0),
                                  "PostEffectRenderTargetTexture");
  Texture->Revision = 1;
  Texture->CachedWidth = Width;
  Texture->CachedHeight = Height;
  Texture->CachedFirstMip = 0;
  Texture->CachedNumMips = 1;
  Texture->CachedFormat = GX_TF_RGB565;
  InitTexObj(Texture, Width, Height);
  Device->CacheResource(Texture);
  RenderTarget->SetCacheID(Texture->CacheId, Device);
  return Texture;
}

INT OrbPostEffect::LoadCachedGXTexture(FRenderInterface* RI, GXTexMapID Map) {
  FGXTexture* const Texture = TextureFor(RI);
  if (!Texture || !Texture->TexObj) return 0;
  GXLoadTexObj(Texture->TexObj, Map);
  return 1;
}

FGXTexture* OrbPostEffect::TextureFor(FRenderInterface* RI) {
  // Only the GX device registers these effects, so its interface is the GX one.
  return RI ? GetCachedGXTexture(static_cast<FGXRenderInterface*>(RI)->Device) : nullptr;
}

void OrbPostEffect::InitTexObj(FGXTexture* Texture, INT Width, INT Height) {
  GXInitTexObj(Texture->TexObj, TextureMemory, uint16_t(Width), uint16_t(Height), GX_TF_RGB565, GX_CLAMP, GX_CLAMP,
               GX_FALSE);
  GXInitTexObjLOD(Texture->TexObj, GX_LINEAR, GX_LINEAR, 0.f, 0.f, 0.f, GX_FALSE, GX_FALSE, GX_ANISO_1);
}

void OrbPostEffect::CopyFrame(FGXTexture* Texture, bool bHalf) {
  FLOAT View[6];
  Viewport(View);
  // The copy keeps the size the texture was made with, even when the viewport grew.
  const INT Width = Texture->CachedWidth, Height = Texture->CachedHeight;
  GXSetTexCopySrc(uint16_t(INT(View[0])), uint16_t(INT(View[1])), uint16_t(Width), uint16_t(Height));
  const INT DstWidth = bHalf ? Width / 2 : Width, DstHeight = bHalf ? Height / 2 : Height;
  GXSetTexCopyDst(uint16_t(DstWidth), uint16_t(DstHeight), GX_TF_RGB565, bHalf ? GX_TRUE : GX_FALSE);
  GXCopyTex(TextureMemory, GX_FALSE);
  GXPixModeSync();
  GXInvalidateTexAll();
  if (bHalf) InitTexObj(Texture, DstWidth, DstHeight);
  GXLoadTexObj(Texture->TexObj, GX_TEXMAP0);
}

void OrbPostEffect::BlurPreRender(UViewport*, FRenderInterface* RI) {
  InitRenderTarget();
  if (RI) RI->PushState();
}
void OrbPostEffect::BlackAndWhitePreRender(UViewport* V, FRenderInterface* RI) { BlurPreRender(V, RI); }
void OrbPostEffect::SepiaPreRender(UViewport* V, FRenderInterface* RI) { BlurPreRender(V, RI); }
void OrbPostEffect::BloomPreRender(UViewport* V, FRenderInterface* RI) { BlurPreRender(V, RI); }
void OrbPostEffect::MotionBlurPreRender(UViewport* V, FRenderInterface* RI) { BlurPreRender(V, RI); }
void OrbPostEffect::SituationalAwarenessPreRender(UViewport* V, FRenderInterface* RI) { BlurPreRender(V, RI); }

void OrbPostEffect::BlurPostRender(UViewport*, FRenderInterface* RI) {
  if (FGXTexture* const Texture = TextureFor(RI)) {
    UGXRenderDevice* const Device = static_cast<FGXRenderInterface*>(RI)->Device;
    FLOAT View[6];
    Viewport(View);
    CopyFrame(Texture, false);
    SetUpQuadState(RI, Device);
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    GXSetTevKColor(GX_KCOLOR0, GXColor{128, 85, 210, 0});
    GXSetNumTevStages(6);
    BlurStages();
    BlurCoords(View[2], false);
    DrawQuad();
    CopyFrame(Texture, false);
    BlurCoords(View[3], true);
    DrawQuad();
  }
  if (RI) RI->PopState();
}

void OrbPostEffect::MixChannels(FRenderInterface* RI, uint8_t Coords, std::initializer_list<GXTevRows::FRow> Stages) {
  if (FGXTexture* const Texture = TextureFor(RI)) {
    CopyFrame(Texture, false);
    SetUpQuadState(RI, static_cast<FGXRenderInterface*>(RI)->Device);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    PlainCoords(Coords);
    SpreadSwapTables();
    ProgramStages(Stages);
    TexSwap(0, GX_TEV_SWAP1);
    TexSwap(1, GX_TEV_SWAP2);
    TexSwap(2, GX_TEV_SWAP3);
    DrawQuad();
    ResetSwaps();
  }
  if (RI) RI->PopState();
}

void OrbPostEffect::BlackAndWhitePostRender(UViewport*, FRenderInterface* RI, BYTE Amount) {
  // Red, green and blue each by 85/255, summed; alpha the amount.
  GXSetTevKColor(GX_KCOLOR0, GXColor{85, 85, 85, Amount});
  MixChannels(RI, 3,
              {Row(TC0, TM0, NoCh, C(cZERO, cTEXC, cKONST, cZERO), A(aZERO, aZERO, aZERO, aZERO))
                   .Konst(GX_TEV_KCSEL_K0_R, kKeepSel),
               Row(TC1, TM0, NoCh, C(cZERO, cTEXC, cKONST, cZERO, R0), A(aZERO, aZERO, aZERO, aZERO))
                   .Konst(GX_TEV_KCSEL_K0_G, kKeepSel),
               Row(TC2, TM0, NoCh, C(cZERO, cTEXC, cKONST, cZERO, R1), A(aZERO, aZERO, aZERO, aZERO))
                   .Konst(GX_TEV_KCSEL_K0_B, kKeepSel),
               Row(NoTC, NoTM, NoCh, C(cCPREV, cZERO, cZERO, cC0), A(aZERO, aZERO, aZERO, aZERO)),
               Row(NoTC, NoTM, NoCh, C(cCPREV, cZERO, cZERO, cC1), A(aZERO, aZERO, aZERO, aKONST))
                   .Konst(kKeepSel, GX_TEV_KASEL_K0_A)});
}

void OrbPostEffect::SepiaPostRender(UViewport*, FRenderInterface* RI, BYTE Amount) {
  // Red, green and blue each by a tone, summed; alpha the amount.
  GXSetTevKColor(GX_KCOLOR0, GXColor{200, 120, 32, Amount});
  GXSetTevKColor(GX_KCOLOR1, GXColor{125, 75, 32, 255});
  GXSetTevKColor(GX_KCOLOR2, GXColor{80, 64, 16, 255});
  MixChannels(RI, 1,
              {Row(TC0, TM0, C0A0, C(cZERO, cTEXC, cKONST, cZERO, R0), A(aZERO, aZERO, aZERO, aZERO))
                   .Konst(GX_TEV_KCSEL_K0, kKeepSel),
               Row(TC0, TM0, C0A0, C(cZERO, cTEXC, cKONST, cZERO, R1), A(aZERO, aZERO, aZERO, aZERO))
                   .Konst(GX_TEV_KCSEL_K1, kKeepSel),
               Row(TC0, TM0, C0A0, C(cZERO, cTEXC, cKONST, cZERO), A(aZERO, aZERO, aZERO, aZERO))
                   .Konst(GX_TEV_KCSEL_K2, kKeepSel),
               Row(TC0, TM0, C0A0, C(cCPREV, cZERO, cZERO, cC0), A(aZERO, aZERO, aZERO, aZERO)),
               Row(TC0, TM0, C0A0, C(cCPREV, cZERO, cZERO, cC1), A(aZERO, aZERO, aZERO, aKONST))
                   .Konst(kKeepSel, GX_TEV_KASEL_K0_A)});
}

void OrbPostEffect::BloomPostRender(UViewport*, FRenderInterface* RI) {
  if (FGXTexture* const Texture = TextureFor(RI)) {
    CopyFrame(Texture, true);
    SetUpQuadState(RI, static_cast<FGXRenderInterface*>(RI)->Device);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE, GX_LO_CLEAR);
    PlainCoords(1);
    GXSetTevKColor(GX_KCOLOR0, GXColor{110, 110, 110, 0});
    // Half of what lies above the knee is added to the frame.
    GXSetNumTevStages(1);
    ProgramRows(0, {Row(TC0, TM0, NoCh, C(cKONST, cZERO, cZERO, cTEXC, PREV, SubHalf), A(aZERO, aZERO, aZERO, aZERO))
                        .Konst(GX_TEV_KCSEL_K0, kKeepSel)});
    DrawQuad();
    InitTexObj(Texture, Texture->CachedWidth, Texture->CachedHeight);
  }
  if (RI) RI->PopState();
}

void OrbPostEffect::MotionBlurPostRender(UViewport*, FRenderInterface* RI, const FColor& Tint, const BYTE& Amount) {
  if (FGXTexture* const Texture = TextureFor(RI)) {
    UGXRenderDevice* const Device = static_cast<FGXRenderInterface*>(RI)->Device;
    FLOAT View[6];
    Viewport(View);
    CopyFrame(Texture, true);
    SetUpQuadState(RI, Device);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    GXSetTevKColor(GX_KCOLOR0, GXColor{128, 85, 85, 0});
    GXSetTevKColor(GX_KCOLOR1, GXColor{Tint.R, Tint.G, Tint.B, Amount});
    GXSetNumTevStages(7);
    BlurStages();
    ProgramRows(6, {Row(NoTC, NoTM, NoCh, C(cZERO, cZERO, cZERO, cCPREV), A(aZERO, aZERO, aZERO, aKONST))
                        .Konst(kKeepSel, GX_TEV_KASEL_K1_A)});
    BlurCoords(View[2], false);
    DrawQuad();
    CopyFrame(Texture, true);
    BlurCoords(View[3], true);
    DrawQuad();

    // Half the tint over the frame, opaque by 1 - 2 x tint red.
    GXSetTevKColor(GX_KCOLOR2, GXColor{255, 255, 255, 255});
    GXSetNumTevStages(2);
    ProgramRows(0, {Row(NoTC, NoTM, NoCh, C(cZERO, cZERO, cZERO, cKONST), A(aZERO, aZERO, aZERO, aKONST, PREV, X2))
                        .Konst(GX_TEV_KCSEL_K1, GX_TEV_KASEL_K1_R),
                    Row(NoTC, NoTM, NoCh, C(cZERO, cZERO, cZERO, cCPREV, PREV, Half), A(aAPREV, aZERO, aZERO, aKONST, PREV, Sub))
                        .Konst(kKeepSel, GX_TEV_KASEL_K2_R)});
    DrawQuad();
    InitTexObj(Texture, Texture->CachedWidth, Texture->CachedHeight);
  }
  if (RI) RI->PopState();
}

void OrbPostEffect::SituationalAwarenessPostOpaqueRender(UViewport*, FRenderInterface* RI) {
  if (FGXTexture* const Texture = TextureFor(RI)) CopyFrame(Texture, false);
}
