// The GX render device's operations (baseline, lock and unlock, flush, the
// brightness commands, formats) and the render interface's state stack, simple
// setters and code tables.
#include "GXRender/GXRenderDevice.h"

#include "Core/CoreInit.h"
#include "Core/Foundation/MallocOrb.h"
#include "Core/Foundation/OutputDevice.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Package.h"
#include "Engine/Canvas/FontCache.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Render/RenderTuning.h"
#include "Engine/Render/WorldContentDevice.h"
#include "Platform/GX/GX.h"
#include "Platform/GX/GXBackEnd.h"
#include "Platform/GX/GXState.h"

#include <gtest/gtest.h>

namespace {

// Each call builds a separate device. It is not initialised, and its first Lock still has SetRes
// to run.
UGXRenderDevice* NewDevice() {
  return ConstructObject<UGXRenderDevice>(UGXRenderDevice::StaticClass(), UObject::GetTransientPackage());
}

// Only the size is filled in, which is what Lock copies into the saved state's viewport width and
// height.
UViewport* NewViewport(INT SizeX, INT SizeY) {
  UViewport* Viewport = ConstructObject<UViewport>(UViewport::StaticClass(), UObject::GetTransientPackage());
  Viewport->SizeX = SizeX;
  Viewport->SizeY = SizeY;
  return Viewport;
}

// The offset sits in the fourth row, as for row vectors, so tests can recognise a matrix by
// reading M[3][0] alone.
FMatrix Translation(FLOAT X) {
  FMatrix M = FMatrix::Identity;
  M.M[3][0] = X;
  return M;
}

TEST(GXRenderDeviceTest, InitSetsTheGXBaselineAndGrowsTheGuardOnlyWhenAsked) {
  UGXRenderDevice* Device = NewDevice();
  // These three values differ from the baseline, so the checks after Init cannot pass on state
  // that was already there.
  GXSetCullMode(GX_CULL_BACK);
  GXSetCopyClear(GXColor{1, 2, 3, 4}, 7);
  GXSetDispCopyGamma(GX_GM_2_2);
  EXPECT_EQ(Device->Init(), 1);
  const GXState& S = GXGetState();
  EXPECT_EQ(S.CullMode, GX_CULL_NONE);
  // The channels are unsigned, so a sum of zero means that each of the four is zero.
  EXPECT_EQ(S.CopyClearColor.r + S.CopyClearColor.g + S.CopyClearColor.b + S.CopyClearColor.a, 0);
  // This is the largest 24-bit depth, the far end of the range, which lets anything drawn after a
  // clear pass the GX_LEQUAL compare.
  EXPECT_EQ(S.CopyClearZ, 0xFFFFFFu);
  EXPECT_EQ(S.ZCompareEnable, 1);
  EXPECT_EQ(S.ZCompareFunc, GX_LEQUAL);
  EXPECT_EQ(S.ZUpdateEnable, 1);
  EXPECT_EQ(S.DispCopyGamma, GX_GM_1_0);
  EXPECT_EQ(GDefaultGXGammaSetting, GX_GM_1_0);
  EXPECT_EQ(Device->OverflowGuard.Num(), 0);
  EXPECT_EQ(Device->GetRenderCaps()->Caps[3], 65535);

  // The flag is read by Init, so setting it has no effect on the guard until Init runs again. The
  // guard then holds 0x80000 = 524288 elements.
  Device->GXFlags |= UGXRenderDevice::CheckForOverflow;
  Device->Init();
  EXPECT_EQ(Device->OverflowGuard.Num(), 0x80000);
}

TEST(GXRenderDeviceTest, TheWorldContentSeesTheDeviceFromInitToExit) {
  RegisterWorldContentDevice(nullptr);  // an earlier case's device may still be offered
  // With no device registered the call still returns an object, one that answers with null
  // pointers and false.
  FWorldContentDevice& None = GetWorldContentDevice();
  EXPECT_EQ(None.GetDeviceInterface(), nullptr);
  EXPECT_EQ(None.RequestVertexBlock(64), nullptr);
  FMatrix View;
  EXPECT_FALSE(None.GetViewMatrix(View));

  UGXRenderDevice* Device = NewDevice();
  Device->Init();
  FWorldContentDevice& Offered = GetWorldContentDevice();
  EXPECT_EQ(Offered.GetDeviceInterface(), &Device->RenderInterface);
  GXSetDrawSync(0);
  MallocMEM1.Init();  // the heap the ring takes its memory from
  Device->VertexRing.AllocateBuffer();
  // The vertex ring has its memory by now, and the lock makes a saved state current before the
  // transform is set.
  Device->Lock(NewViewport(640, 480), nullptr, nullptr);
  Device->RenderInterface.SetTransform(TT_WorldToCamera, Translation(7.f));
  ASSERT_TRUE(Offered.GetViewMatrix(View));
  EXPECT_EQ(View.M[3][0], 7.f);
  BYTE* Block = Offered.RequestVertexBlock(96);
  ASSERT_NE(Block, nullptr);
  EXPECT_EQ(Offered.GetCurrentVertexToken(), Device->VertexRing.GetCurrentToken());
  // The token goes through to the device's DynamicVertexToken, and the getter reads that same
  // value back.
  Offered.SetDrawSyncToken(Offered.GetCurrentVertexToken());
  EXPECT_EQ(Device->DynamicVertexToken, Device->VertexRing.GetCurrentToken());
  EXPECT_EQ(Offered.GetDrawSyncToken(), Device->DynamicVertexToken);
  Device->Unlock(&Device->RenderInterface);

  // Exit withdraws the registration, so the world content has to ask for its device again and must
  // not keep the reference it was offered before.
  Device->Exit(nullptr);
  EXPECT_EQ(GetWorldContentDevice().GetDeviceInterface(), nullptr);
}

TEST(GXRenderDeviceTest, BrightnessIsRefusedUntilUnlockedThenClampedThroughTheGammaTable) {
  UGXRenderDevice* Device = NewDevice();
  FOutputDevice& Ar = *GNull;
  // The lock flag and the gamma setting are globals shared with other tests, so they are set here
  // and put back at the end.
  GGXBrightnessLocked = 1;
  GCurrentGammaSetting = 6;
  // Exec returns false when it leaves a command for others to handle. While locked, the gamma
  // setting must also stay as it was.
  EXPECT_FALSE(Device->Exec("ORBBRIGHTNESS 5", Ar)) << "locked: passed on";
  EXPECT_EQ(GCurrentGammaSetting, 6);
  EXPECT_FALSE(Device->Exec("ORBUNLOCKBRIGHTNESS", Ar)) << "the unlock travels on too";
  EXPECT_EQ(GGXBrightnessLocked, 0u);

  // The argument is clamped to 0 to 10 before the table is read, so 25 gives the same 18 as 10,
  // and -3 the same 1 as 0. A missing number counts as 0, and the command's case does not matter.
  const struct {
    const char* Command;
    INT Gamma;
  } Cases[] = {{"ORBBRIGHTNESS 5", 6},  {"ORBBRIGHTNESS 25", 18}, {"ORBBRIGHTNESS -3", 1}, {"ORBBRIGHTNESS 0", 1},
               {"ORBBRIGHTNESS 8", 10}, {"ORBBRIGHTNESS 9", 13},  {"ORBBRIGHTNESS", 1},    {"orbbrightness 10", 18}};
  for (const auto& C : Cases) {
    // No table entry used here is -1, so a command that failed to write the setting could not pass
    // on the value of the case before.
    GCurrentGammaSetting = -1;
    EXPECT_TRUE(Device->Exec(C.Command, Ar)) << C.Command;
    EXPECT_EQ(GCurrentGammaSetting, C.Gamma) << C.Command;
  }
  EXPECT_FALSE(Device->Exec("ORBSOMETHINGELSE 3", Ar));
  // The brightness is locked again with the setting at 6, the state this test began from.
  GGXBrightnessLocked = 1;
  GCurrentGammaSetting = 6;
}

TEST(GXRenderDeviceTest, OnlyRGBA8IsOfferedAndReadPixelsSucceedsWithNothing) {
  UGXRenderDevice* Device = NewDevice();
  for (INT Format = 0; Format < 20; Format++)
    EXPECT_EQ(Device->SupportsTextureFormat(ETextureFormat(Format)), Format == 5) << "format " << Format;
  TArray<FColor> Pixels;
  INT W = 0, H = 0;
  // The call reports success with 1 yet leaves the array empty, so callers have to check the
  // number of pixels before reading any.
  EXPECT_EQ(Device->ReadPixels(Pixels, W, H), 1);
  EXPECT_EQ(Pixels.Num(), 0);
}

TEST(GXRenderDeviceTest, TheFirstLockRunsSetResOnceAndEachLockDrawsOnACopyOfStateZero) {
  UGXRenderDevice* Device = NewDevice();
  UViewport* Viewport = NewViewport(640, 448);
  GFontCache.Initialize(nullptr);  // a shutdown clears the flag
  // The count starts at -1 so that the 0 written while the device is locked can be told from an
  // untouched variable.
  INT Hits = -1;
  BYTE HitData[4];
  FRenderInterface* RI = Device->Lock(Viewport, HitData, &Hits);
  ASSERT_EQ(RI, &Device->RenderInterface);
  EXPECT_EQ(Device->ResolutionPending, 0u);
  EXPECT_EQ(GFontCache.bInitialized, 0) << "SetRes shut the glyph cache down";
  EXPECT_EQ(Device->DeferredState.Device, Device);
  EXPECT_EQ(Device->LockedViewport, Viewport);
  EXPECT_EQ(Device->LockCount, 1);
  FGXRenderInterface& GXRI = Device->RenderInterface;
  // State 0 stays as the base, and Lock makes state 1 current as a copy of it. Changes made while
  // locked therefore end with the unlock.
  EXPECT_EQ(GXRI.StackIndex, 1);
  EXPECT_EQ(GXRI.CurrentSavedState, &GXRI.SavedStates(1));
  EXPECT_EQ(GXRI.SavedStates(1).ViewportWidth, 640);
  EXPECT_EQ(GXRI.SavedStates(1).ViewportHeight, 448);
  EXPECT_EQ(GXRI.Viewport, Viewport);

  RI->SetTransform(TT_WorldToCamera, Translation(5.f));
  RI->SetAmbientLight(FColor(1, 2, 3, 4));
  Device->Unlock(RI);
  EXPECT_EQ(Hits, 0) << "no hits on GX";
  EXPECT_EQ(Device->LockedViewport, nullptr);
  EXPECT_EQ(GXRI.StackIndex, 0);
  // Index 1 is the slot of TT_WorldToCamera. The 5 set above must not show up in the base state,
  // or the next lock would start with it.
  EXPECT_EQ(GXRI.SavedStates(0).Transforms[1].M[3][0], 0.f) << "the lock's changes stay in state 1";
  EXPECT_EQ(GXRI.SavedStates(0).AmbientLight.R, 0);

  // The flag is raised again because a second SetRes would clear it, which makes the absence of
  // that call visible.
  GFontCache.Initialize(nullptr);
  Device->Lock(Viewport, nullptr, nullptr);
  EXPECT_EQ(GFontCache.bInitialized, 1) << "no second SetRes";
  EXPECT_EQ(Device->LockCount, 2);
  Device->Unlock(nullptr);
}

TEST(GXRenderDeviceTest, FlushDeviceReleasesResourcesOnlyWithAViewport) {
  UGXRenderDevice* Device = NewDevice();
  FGXTexture* Texture = new FGXTexture(Device, 0);
  Device->CacheResource(Texture);
  // The id is copied out before the flush, since the checks afterwards must not read it from a
  // texture that may be gone.
  const DWORD Id = Texture->CacheId;
  ASSERT_TRUE(Device->ResourceCached(Id, CH_Texture));
  Device->FlushDevice(nullptr);
  EXPECT_TRUE(Device->ResourceCached(Id, CH_Texture)) << "no viewport: nothing flushed";
  Device->FlushDevice(NewViewport(640, 480));
  EXPECT_FALSE(Device->ResourceCached(Id, CH_Texture));
  EXPECT_EQ(Device->ResourceList, nullptr);
}

TEST(GXRenderInterfaceTablesTest, EngineCodesMapToGXValues) {
  using RI = FGXRenderInterface;
  // Codes 2 and 3 share the subtract mode, and 4 and 5 the logic mode. The blend op is GX_LO_NOOP
  // for all six.
  const DWORD Modes[] = {GX_BM_NONE, GX_BM_BLEND, GX_BM_SUBTRACT, GX_BM_SUBTRACT, GX_BM_LOGIC, GX_BM_LOGIC};
  for (BYTE c = 0; c < 6; c++) {
    EXPECT_EQ(RI::GetGXBlendMode(c), Modes[c]) << int(c);
    EXPECT_EQ(RI::GetGXBlendOp(c), DWORD(GX_LO_NOOP));
  }
  // The first two codes are swapped against GX: code 0 is GX_BL_ONE and code 1 is GX_BL_ZERO.
  // Values 2 and 3 recur because GX uses the same numbers for the source colour and destination
  // colour factors.
  const DWORD Factors[] = {1, 0, 1, 2, 3, 4, 5, 6, 7, 2, 3, 2, 3, 4, 5};
  for (BYTE c = 0; c < 15; c++) EXPECT_EQ(RI::GetGXBlendFactor(c), Factors[c]) << int(c);
  // Codes 0 and 8 both mean GX_ALWAYS. Alpha and depth tests use the same mapping.
  const DWORD Compares[] = {GX_ALWAYS,  GX_NEVER,  GX_LESS,   GX_EQUAL, GX_LEQUAL,
                            GX_GREATER, GX_NEQUAL, GX_GEQUAL, GX_ALWAYS};
  for (BYTE c = 0; c < 9; c++) {
    EXPECT_EQ(RI::GetGXAlphaFunction(c), Compares[c]) << int(c);
    EXPECT_EQ(RI::GetGXDepthFunction(c), Compares[c]) << int(c);
  }
  EXPECT_EQ(RI::GetGXCullMode(0), DWORD(GX_CULL_FRONT));
  EXPECT_EQ(RI::GetGXCullMode(1), DWORD(GX_CULL_BACK));
  EXPECT_EQ(RI::GetGXCullMode(2), DWORD(GX_CULL_NONE));
}

class GXRenderInterfaceStateTest : public testing::Test {
protected:
  // The tests run inside a lock, so they begin at stack index 1 with state 1 current. Those that
  // push states pop as many before TearDown unlocks.
  void SetUp() override {
    Device = NewDevice();
    Device->Lock(NewViewport(640, 480), nullptr, nullptr);
    RI = &Device->RenderInterface;
  }
  void TearDown() override { Device->Unlock(RI); }
  // Two passes in the pool, as a two-pass material leaves it.
  void TwoPasses() {
    FGXMaterialState Pass;
    RI->MaterialPassPool.ResetState(&Pass);
    RI->MaterialPassPool.AddPass(&Pass);
  }
  UGXRenderDevice* Device = nullptr;
  FGXRenderInterface* RI = nullptr;
};

TEST_F(GXRenderInterfaceStateTest, AnAlphaTestWithTheSameCompareKeepsItsReference) {
  TwoPasses();
  RI->SetAlphaTest(5, 100);
  // The compare code is the same as before, so the whole call is skipped and the reference 20 is
  // dropped. Callers that want a new reference alone cannot rely on this setter.
  RI->SetAlphaTest(5, 20);
  for (INT p = 0; p < 2; p++) {
    EXPECT_EQ(RI->MaterialPassPool.Passes[p].AlphaRef, 100);
    EXPECT_EQ(RI->MaterialPassPool.Passes[p].AlphaTest, 1u);
    EXPECT_EQ(RI->MaterialPassPool.Passes[p].AlphaFunc, DWORD(GX_GREATER));
  }
  // A different compare code gets through, and the reference 20 is now taken along with it.
  RI->SetAlphaTest(4, 20);
  EXPECT_EQ(RI->MaterialPassPool.Passes[0].AlphaRef, 20);
  EXPECT_EQ(RI->MaterialPassPool.Passes[0].AlphaFunc, DWORD(GX_LEQUAL));
  // Both codes map to GX_ALWAYS, which no pixel can fail, so the alpha test is switched off in the
  // passes.
  for (BYTE Off : {BYTE(8), BYTE(0)}) {
    RI->SetAlphaTest(Off, 7);
    EXPECT_EQ(RI->MaterialPassPool.Passes[1].AlphaTest, 0u) << int(Off);
    EXPECT_EQ(RI->MaterialPassPool.Passes[1].AlphaFunc, DWORD(GX_ALWAYS)) << int(Off);
  }
}

TEST_F(GXRenderInterfaceStateTest, BlendModeAndGlobalColourReachEveryPass) {
  TwoPasses();
  // Codes 5 and 6 become GX_BL_SRCALPHA and GX_BL_INVSRCALPHA, the usual translucent blend. Both
  // passes must receive it, not just the first.
  RI->SetBlendMode(1, 5, 6);
  for (INT p = 0; p < 2; p++) {
    const FGXMaterialState& Pass = RI->MaterialPassPool.Passes[p];
    EXPECT_EQ(Pass.Blending, 1u);
    EXPECT_EQ(Pass.BlendType, DWORD(GX_BM_BLEND));
    EXPECT_EQ(Pass.SrcFactor, DWORD(GX_BL_SRCALPHA));
    EXPECT_EQ(Pass.DstFactor, DWORD(GX_BL_INVSRCALPHA));
    EXPECT_EQ(Pass.LogicOp, DWORD(GX_LO_CLEAR));
  }
  RI->SetBlendMode(0, 1, 0);
  EXPECT_EQ(RI->MaterialPassPool.Passes[1].Blending, 0u);
  EXPECT_EQ(RI->MaterialPassPool.Passes[1].BlendType, DWORD(GX_BM_NONE));

  // The four channels differ, so a swap on the way from FColor to GXColor would show. The colour
  // is kept in the saved state and also copied into the passes.
  RI->SetGlobalColor(FColor(10, 20, 30, 40));
  EXPECT_EQ(RI->CurrentSavedState->GlobalColor.B, 30);
  const GXColor C = RI->MaterialPassPool.Passes[1].ModifierColor;
  EXPECT_EQ(C.r, 10);
  EXPECT_EQ(C.g, 20);
  EXPECT_EQ(C.b, 30);
  EXPECT_EQ(C.a, 40);
}

TEST_F(GXRenderInterfaceStateTest, CullingAndDistanceFogGoToGXAtOnce) {
  // The mode is written to three places: GX itself, the saved state that PopState restores from,
  // and the pending state. If they disagreed, a later commit or pop could bring back an old mode.
  RI->SetCullMode(ECullMode(1));
  EXPECT_EQ(GXGetState().CullMode, GX_CULL_BACK);
  EXPECT_EQ(RI->CurrentSavedState->CullMode, DWORD(GX_CULL_BACK));
  EXPECT_EQ(Device->DeferredState.Pending.CullMode, DWORD(GX_CULL_BACK));

  // The fog's start and end come from the caller, while its near and far planes are the engine's
  // clipping constants.
  RI->SetDistanceFog(1, 100.f, 2000.f, FColor(9, 8, 7, 6));
  const GXState& S = GXGetState();
  EXPECT_EQ(S.FogType, GX_FOG_PERSP_LIN);
  EXPECT_EQ(S.FogStart, 100.f);
  EXPECT_EQ(S.FogEnd, 2000.f);
  EXPECT_EQ(S.FogNear, NEAR_CLIPPING_PLANE);
  EXPECT_EQ(S.FogFar, FAR_CLIPPING_PLANE);
  EXPECT_EQ(S.FogColor.r, 9);
  EXPECT_EQ(RI->CurrentSavedState->FogFlags, FGXRenderInterface::FGXSavedState::DistanceFogOn);
  RI->SetDistanceFog(0, 1.f, 2.f, FColor(0, 0, 0, 0));
  EXPECT_EQ(GXGetState().FogType, GX_FOG_NONE);

  RI->SetAlphaFog(1, 50.f, 60.f);
  // The flags are compared as a whole, so this also shows that switching the distance fog off
  // cleared its bit.
  EXPECT_EQ(RI->CurrentSavedState->FogFlags, FGXRenderInterface::FGXSavedState::AlphaFogOn);
  EXPECT_EQ(RI->CurrentSavedState->AlphaFogEnd, 60.f);
  // Switching the alpha fog off ignores the range passed with it: 50 and 60 are given, but zeros
  // are stored.
  RI->SetAlphaFog(0, 50.f, 60.f);
  EXPECT_EQ(RI->CurrentSavedState->FogFlags, 0);
  EXPECT_EQ(RI->CurrentSavedState->AlphaFogStart + RI->CurrentSavedState->AlphaFogEnd, 0.f);

  RI->SetAlphaRefScale(128);
  RI->SetOverrideAlpha(77);
  EXPECT_EQ(RI->CurrentSavedState->AlphaRefScale, 128);
  EXPECT_EQ(RI->CurrentSavedState->OverrideAlpha, 77);
}

TEST_F(GXRenderInterfaceStateTest, TransformsPastTheProjectionReachOnlyThePendingState) {
  // The saved state holds transforms only up to the projection at index 2. Code 4 must go to the
  // pending state alone, since storing it would write past what the saved state keeps.
  RI->SetTransform(ETransformType(4), Translation(3.f));
  EXPECT_EQ(Device->DeferredState.Pending.Transforms[4].M[3][0], 3.f);
  for (const FMatrix& M : RI->CurrentSavedState->Transforms) EXPECT_EQ(M.M[3][0], 0.f);
  RI->SetTransform(TT_CameraToScreen, Translation(2.f));
  EXPECT_EQ(RI->CurrentSavedState->Transforms[2].M[3][0], 2.f);
  RI->SetTransform(TT_WorldToCamera, Translation(7.f));
  EXPECT_EQ(Device->GetViewMatrix().M[3][0], 7.f) << "the view matrix is the view transform last set";
}

TEST_F(GXRenderInterfaceStateTest, PopStateRestoresTransformsFogAndCullAndUnbindsEveryStream) {
  RI->SetTransform(TT_LocalToWorld, Translation(1.f));
  RI->SetCullMode(ECullMode(0));
  // The push copies the current state, so the changes below land in state 2 and leave the
  // translation of 1 and the first cull mode in state 1.
  RI->PushState();
  EXPECT_EQ(RI->StackIndex, 2);
  RI->SetTransform(TT_LocalToWorld, Translation(9.f));
  RI->SetCullMode(ECullMode(2));
  RI->SetDistanceFog(1, 1.f, 2.f, FColor(1, 1, 1, 1));
  FGXDeferredState& D = Device->DeferredState;
  BYTE Bytes[4];
  D.SetStreamSource(0, Bytes, 4);
  D.SetStreamSource(15, Bytes, 4);  // past what the stream setter counted
  // The count says one stream while slot 15 is bound as well, so unbinding by the count alone
  // would leave a stale pointer behind.
  RI->CurrentSavedState->StreamCount = 1;
  RI->StreamsChanged = 1;
  // A pass is marked as applied so that the check after the pop can see the mark being cleared.
  RI->LastAppliedPass = &RI->MaterialPassPool.Passes[0];

  RI->PopState();
  EXPECT_EQ(RI->StackIndex, 1);
  // The pop writes the older state's values back into the pending state. Moving the stack index
  // alone would leave the translation of 9 in use.
  EXPECT_EQ(D.Pending.Transforms[GXTS_LocalToWorld].M[3][0], 1.f);
  EXPECT_EQ(D.Pending.CullMode, DWORD(GX_CULL_FRONT));
  EXPECT_EQ(D.Pending.DistanceFog, 0u);
  for (INT i = 0; i < 16; i++) EXPECT_EQ(D.Pending.Streams[i].Base, nullptr) << "stream " << i;
  EXPECT_EQ(D.Pending.IndexBuffer, nullptr);
  EXPECT_EQ(D.Pending.Declaration, nullptr);
  EXPECT_EQ(RI->CurrentSavedState->StreamCount, 0);
  EXPECT_EQ(RI->StreamsChanged, 0u);
  EXPECT_EQ(RI->LastAppliedPass, nullptr);
}

TEST_F(GXRenderInterfaceStateTest, PushingPastTheReservedRoomGrowsTheStack) {
  for (INT i = 0; i < 20; i++) RI->PushState();
  EXPECT_EQ(RI->StackIndex, 21);
  // Index 21 is in use after twenty pushes on top of state 1, so the array needs at least the 22
  // entries from 0 to 21.
  EXPECT_GE(RI->SavedStates.Num(), 22);
  // Growing the array can move its elements, so CurrentSavedState has to be taken again after a
  // push. An older pointer would refer to released memory.
  EXPECT_EQ(RI->CurrentSavedState, &RI->SavedStates(21));
  for (INT i = 0; i < 20; i++) RI->PopState();
  EXPECT_EQ(RI->StackIndex, 1);
}

TEST_F(GXRenderInterfaceStateTest, ClearDepthBufferRestoresColourWritesAndTheDepthMode) {
  RI->ClearDepthBuffer(1, 1.f, 0, 0);
  const GXState& S = GXGetState();
  // The clear is itself a draw and shares these settings with the rest of the frame. Writes left
  // off would keep later draws from changing the picture.
  EXPECT_EQ(S.ColorUpdate, 1);
  EXPECT_EQ(S.AlphaUpdate, 1);
  EXPECT_EQ(S.ZCompareFunc, GX_LEQUAL);
  EXPECT_EQ(S.ZUpdateEnable, 1);
}

// Culled, the clearing strip left the frame's earlier depth in place.
TEST_F(GXRenderInterfaceStateTest, ClearDepthBufferDrawsItsStripUnculledAndKeepsTheDrawsCullMode) {
  // The recorder keeps the state belonging to each draw, which makes the cull mode during the
  // clear visible even though it is restored before the call returns.
  GXRecordingBackEnd Recorder;
  GXSetBackEnd(&Recorder);
  for (const GXCullMode Mode : {GX_CULL_NONE, GX_CULL_FRONT, GX_CULL_BACK, GX_CULL_ALL}) {
    Recorder.Draws.clear();
    // The pending state and GX are set to the same mode, so the value expected after the clear is
    // the same whichever of them it is restored from.
    Device->DeferredState.Pending.CullMode = Mode;
    GXSetCullMode(Mode);
    RI->ClearDepthBuffer(1, 1.f, 0, 0);
    // The clear has to come out as a single draw. The checks below index the first entry, so the
    // test stops here if there is none.
    ASSERT_EQ(Recorder.Draws.size(), 1u) << "cull mode " << Mode;
    EXPECT_EQ(Recorder.Draws[0].Vertices.size(), 4u);
    EXPECT_EQ(Recorder.Draws[0].State.CullMode, GX_CULL_NONE) << "cull mode " << Mode;
    EXPECT_EQ(GXGetState().CullMode, Mode);
  }
  // The recorder is a local object, so the back end pointer must be released before it goes out of
  // scope.
  GXSetBackEnd(nullptr);
}

}  // namespace
