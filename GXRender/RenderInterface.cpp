#include "GXRender/RenderInterface.h"

#include "Engine/Client/Viewport.h"
#include "Engine/Render/RenderTuning.h"
#include "GXRender/GXRenderDevice.h"
#include "Platform/GX/GX.h"
#include "Platform/MTX/MTX.h"

#include <cstring>

FGXRenderInterface::FGXSavedState::FGXSavedState() {
  // Plain data: all zero, then the fields that start otherwise.
  memset(static_cast<void*>(this), 0, sizeof(*this));
  for (FMatrix& M : Transforms) M = FMatrix::Identity;
  AlphaRefScale = 255;
  OverrideAlpha = 255;
}

FGXRenderInterface::FGXRenderInterface(UGXRenderDevice* InDevice)
    : Device(InDevice),
      Viewport(nullptr),
      CurrentSavedState(nullptr),
      StackIndex(0),
      HitData(nullptr),
      HitSize(nullptr),
      HitCount(0),
      LastAppliedPass(nullptr),
      StreamsChanged(0),
      IndicesChanged(0),
      MaterialChanged(0) {}

void FGXRenderInterface::CreateStateStack() {
  SavedStates.Empty(InitialSavedStates);
  SavedStates.AddItem(FGXSavedState());
  CurrentSavedState = &SavedStates(0);
}

void FGXRenderInterface::UpdateRenderCaps() {
  static constexpr INT GXCaps[8] = {1, 0, 8, 65535, 65535, 256, 0, 0};
  for (INT i = 0; i < 8; i++) RenderCaps.Caps[i] = GXCaps[i];
}

// Code tables. An engine code past a table's end reads as its first entry.

namespace {
template <INT N>
DWORD FromTable(const DWORD (&Table)[N], DWORD Code) {
  return Code < DWORD(N) ? Table[Code] : Table[0];
}
}  // namespace

DWORD FGXRenderInterface::GetGXBlendMode(BYTE Operation) {
  static constexpr DWORD Table[] = {GX_BM_NONE, GX_BM_BLEND, GX_BM_SUBTRACT, GX_BM_SUBTRACT, GX_BM_LOGIC, GX_BM_LOGIC};
  return FromTable(Table, Operation);
}

DWORD FGXRenderInterface::GetGXBlendOp(BYTE) { return GX_LO_NOOP; }

DWORD FGXRenderInterface::GetGXBlendFactor(BYTE Factor) {
  static constexpr DWORD Table[] = {GX_BL_ONE,      GX_BL_ZERO,        GX_BL_ONE,         GX_BL_SRCCLR,
                                    GX_BL_INVSRCCLR, GX_BL_SRCALPHA,   GX_BL_INVSRCALPHA, GX_BL_DSTALPHA,
                                    GX_BL_INVDSTALPHA, GX_BL_SRCCLR,   GX_BL_INVSRCCLR,   GX_BL_SRCCLR,
                                    GX_BL_INVSRCCLR, GX_BL_SRCALPHA,   GX_BL_INVSRCALPHA};
  return FromTable(Table, Factor);
}

DWORD FGXRenderInterface::GetGXAlphaFunction(BYTE Function) {
  static constexpr DWORD Table[] = {GX_ALWAYS,  GX_NEVER,   GX_LESS,   GX_EQUAL, GX_LEQUAL,
                                    GX_GREATER, GX_NEQUAL,  GX_GEQUAL, GX_ALWAYS};
  return FromTable(Table, Function);
}

DWORD FGXRenderInterface::GetGXDepthFunction(BYTE Function) { return GetGXAlphaFunction(Function); }

DWORD FGXRenderInterface::GetGXCullMode(INT Mode) {
  static constexpr DWORD Table[] = {GX_CULL_FRONT, GX_CULL_BACK, GX_CULL_NONE};
  return FromTable(Table, DWORD(Mode));
}

// The state stack and the lock.

void FGXRenderInterface::Locked(UViewport* InViewport, BYTE* InHitData, INT* InHitSize) {
  Viewport = InViewport;
  HitData = InHitData;
  HitSize = InHitSize;
  HitCount = 0;
  CurrentSavedState->ViewportX = 0;
  CurrentSavedState->ViewportY = 0;
  CurrentSavedState->ViewportWidth = _WORD(InViewport ? InViewport->SizeX : 0);
  CurrentSavedState->ViewportHeight = _WORD(InViewport ? InViewport->SizeY : 0);
  StreamsChanged = IndicesChanged = MaterialChanged = 0;
  StackIndex = 0;
  CurrentSavedState = &SavedStates(0);
  PushState();
}

void FGXRenderInterface::Unlocked() { PopState(); }

void FGXRenderInterface::PushState() {
  const INT Next = StackIndex + 1;
  if (Next >= SavedStates.Num()) SavedStates.AddItem(FGXSavedState());
  // The append may move the stack: take the current state by index.
  SavedStates(Next) = SavedStates(StackIndex);
  StackIndex = Next;
  CurrentSavedState = &SavedStates(Next);
}

void FGXRenderInterface::PopState() {
  if (StackIndex <= 0) return;  // state 0 has nothing under it
  const FGXSavedState& Left = SavedStates(StackIndex);
  StackIndex--;
  FGXSavedState& S = SavedStates(StackIndex);
  CurrentSavedState = &S;
  if (S.ViewportX != Left.ViewportX || S.ViewportY != Left.ViewportY || S.ViewportWidth != Left.ViewportWidth ||
      S.ViewportHeight != Left.ViewportHeight)
    SetViewport(S.ViewportX, S.ViewportY, S.ViewportWidth, S.ViewportHeight);

  FGXDeferredState& Deferred = Device->DeferredState;
  for (INT t = 0; t < 3; t++) Deferred.SetTransform(EGXTransformState(t), &S.Transforms[t]);
  Deferred.Pending.DistanceFog = (S.FogFlags & FGXSavedState::DistanceFogOn) != 0;
  Deferred.Pending.FogColor = S.DistanceFogColor;
  Deferred.Pending.FogStart = S.DistanceFogStart;
  Deferred.Pending.FogEnd = S.DistanceFogEnd;
  Deferred.Pending.CullMode = S.CullMode;

  Deferred.Pending.Declaration = nullptr;
  for (DWORD i = 0; i < 16; i++) Deferred.SetStreamSource(i, nullptr, 0);
  Deferred.Pending.IndexBuffer = nullptr;
  S.IndexBuffer = nullptr;
  S.DisplayList = nullptr;
  S.StreamCount = 0;
  LastAppliedPass = nullptr;
  StreamsChanged = IndicesChanged = MaterialChanged = 0;
}

// Simple setters.

void FGXRenderInterface::SetCullMode(ECullMode Mode) {
  const DWORD GXMode = GetGXCullMode(Mode);
  Device->DeferredState.Pending.CullMode = GXMode;
  CurrentSavedState->CullMode = GXMode;
  GXSetCullMode(GXCullMode(GXMode));
}

void FGXRenderInterface::SetDistanceFog(INT bEnable, FLOAT Start, FLOAT End, FColor Color) {
  FGXSavedState& S = *CurrentSavedState;
  S.DistanceFogColor = Color;
  S.FogFlags = BYTE(bEnable ? S.FogFlags | FGXSavedState::DistanceFogOn : S.FogFlags & ~FGXSavedState::DistanceFogOn);
  S.DistanceFogStart = Start;
  S.DistanceFogEnd = End;
  GXSetFog(bEnable ? GX_FOG_PERSP_LIN : GX_FOG_NONE, Start, End, NEAR_CLIPPING_PLANE, FAR_CLIPPING_PLANE,
           GXColor{Color.R, Color.G, Color.B, Color.A});
}

void FGXRenderInterface::SetAlphaFog(INT bEnable, FLOAT Start, FLOAT End) {
  FGXSavedState& S = *CurrentSavedState;
  S.FogFlags = BYTE(bEnable ? S.FogFlags | FGXSavedState::AlphaFogOn : S.FogFlags & ~FGXSavedState::AlphaFogOn);
  S.AlphaFogStart = bEnable ? Start : 0.f;
  S.AlphaFogEnd = bEnable ? End : 0.f;
}

void FGXRenderInterface::SetGlobalColor(FColor Color) {
  CurrentSavedState->GlobalColor = Color;
  for (INT p = 0; p < MaterialPassPool.PassCount; p++)
    MaterialPassPool.Passes[p].ModifierColor = GXColor{Color.R, Color.G, Color.B, Color.A};
}

void FGXRenderInterface::SetBlendMode(BYTE Operation, BYTE Source, BYTE Destination) {
  for (INT p = 0; p < MaterialPassPool.PassCount; p++) {
    FGXMaterialState& Pass = MaterialPassPool.Passes[p];
    Pass.Blending = Operation > 0;
    Pass.BlendType = GetGXBlendMode(Operation);
    Pass.LogicOp = GX_LO_CLEAR;
    Pass.SrcFactor = GetGXBlendFactor(Source);
    Pass.DstFactor = GetGXBlendFactor(Destination);
  }
}

void FGXRenderInterface::SetAlphaTest(BYTE Function, BYTE Reference) {
  const DWORD Compare = GetGXAlphaFunction(Function);
  for (INT p = 0; p < MaterialPassPool.PassCount; p++) {
    FGXMaterialState& Pass = MaterialPassPool.Passes[p];
    if (Pass.AlphaTest && Pass.AlphaFunc == Compare) continue;
    Pass.AlphaTest = Function != 0 && Function != 8;
    Pass.AlphaRef = Reference;
    Pass.AlphaFunc = Compare;
  }
}

void FGXRenderInterface::SetTransform(ETransformType Type, const FMatrix& Matrix) {
  Device->DeferredState.SetTransform(EGXTransformState(Type), &Matrix);
  if (DWORD(Type) < 3) CurrentSavedState->Transforms[Type] = Matrix;
}

void FGXRenderInterface::ClearDepthBuffer(INT, FLOAT, INT, DWORD) {
  GXSetColorUpdate(GX_FALSE);
  GXSetAlphaUpdate(GX_FALSE);
  GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
  Mtx44 Projection;
  C_MTXOrtho(Projection, 0.f, 1.f, 0.f, 1.f, 0.f, 16777215.f);
  GXSetProjection(Projection, GX_ORTHOGRAPHIC);
  static constexpr Mtx Identity = {{1.f, 0.f, 0.f, 0.f}, {0.f, 1.f, 0.f, 0.f}, {0.f, 0.f, 1.f, 0.f}};
  GXLoadPosMtxImm(Identity, GX_PNMTX0);
  GXSetCurrentMtx(GX_PNMTX0);
  GXSetNumTexGens(0);
  GXSetNumTevStages(1);
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
  GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGB, GX_RGB8, 0);
  static constexpr FLOAT Corners[4][2] = {{0.f, 0.f}, {1.f, 0.f}, {0.f, 1.f}, {1.f, 1.f}};
  GXBegin(GX_TRIANGLESTRIP, GX_VTXFMT0, 4);
  for (const auto& C : Corners) {
    GXPosition3f32(C[0], C[1], -16777214.f);
    GXColor3u8(0, 0, 0);
  }
  GXEnd();
  GXSetColorUpdate(GX_TRUE);
  GXSetAlphaUpdate(GX_TRUE);
  GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
}
