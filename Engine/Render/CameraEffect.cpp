// Camera effects, their manager and the scene sub-action that drives them.
#include "Engine/Render/CameraEffect.h"

#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineNames.h"
#include "Engine/Actors/Info.h"
#include "Engine/Canvas/CanvasUtil.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Render/BuiltInShaders.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/PostEffects.h"
#include "Engine/Render/RenderDevice.h"
#include "Engine/Render/RenderUtil.h"
#include "Engine/Render/ShaderMaterial.h"
#include "Platform/GX/GX.h"

// The layout blocks list each class's own fields in the order the header declares them. A bool
// entry pairs a flag word with a mask, so bRenderLightBlooms is just the top bit of
// CameraEffectFlags.
IMPLEMENT_CLASS(UCameraEffect)
BEGIN_SCRIPT_LAYOUT(UCameraEffect)
  SCRIPT_PROPERTY(CameraEffectWord, 0)
  SCRIPT_PROPERTY(Alpha, 0)
  SCRIPT_BOOL(CameraEffectFlags, bRenderLightBlooms, ThisClass::bRenderLightBlooms, 0)
END_SCRIPT_LAYOUT(UCameraEffect)

IMPLEMENT_CLASS(UCamMotionBlur)
BEGIN_SCRIPT_LAYOUT(UCamMotionBlur)
  SCRIPT_NATIVE(Resources)
  SCRIPT_PROPERTY(BlurColor, 0)
  SCRIPT_PROPERTY(MotionBlurColors, 0)
  SCRIPT_PROPERTY(BlurAmount, 0)
END_SCRIPT_LAYOUT(UCamMotionBlur)

IMPLEMENT_CLASS(UCamOverlay)
BEGIN_SCRIPT_LAYOUT(UCamOverlay)
  SCRIPT_PROPERTY(OverlayColor, 0)
  SCRIPT_PROPERTY(OverlayMaterial, 0)
END_SCRIPT_LAYOUT(UCamOverlay)

IMPLEMENT_CLASS(UCameraOverlay)
SCRIPT_LAYOUT_EMPTY(UCameraOverlay)

IMPLEMENT_CLASS(UCamDesaturation)
BEGIN_SCRIPT_LAYOUT(UCamDesaturation)
  SCRIPT_NATIVE(Resource)
  SCRIPT_PROPERTY(DesaturationColor, 0)
END_SCRIPT_LAYOUT(UCamDesaturation)

IMPLEMENT_CLASS(UCamOldMovie)
BEGIN_SCRIPT_LAYOUT(UCamOldMovie)
  SCRIPT_NATIVE(Resource)
END_SCRIPT_LAYOUT(UCamOldMovie)

IMPLEMENT_CLASS(UCamHighDynamicRange)
BEGIN_SCRIPT_LAYOUT(UCamHighDynamicRange)
  SCRIPT_NATIVE(Resources)
END_SCRIPT_LAYOUT(UCamHighDynamicRange)

IMPLEMENT_CLASS(UCamBlur)
BEGIN_SCRIPT_LAYOUT(UCamBlur)
  SCRIPT_NATIVE(Resources)
END_SCRIPT_LAYOUT(UCamBlur)

IMPLEMENT_CLASS(UCamRenderTarget)
BEGIN_SCRIPT_LAYOUT(UCamRenderTarget)
  SCRIPT_NATIVE(Target)
END_SCRIPT_LAYOUT(UCamRenderTarget)

IMPLEMENT_CLASS(UCamSituationalAwareness)
BEGIN_SCRIPT_LAYOUT(UCamSituationalAwareness)
  SCRIPT_NATIVE(Resource)
  SCRIPT_PROPERTY(AwarenessColor, 0)
  SCRIPT_PROPERTY(HighlightMaterial, 0)
  SCRIPT_PROPERTY(TintAlpha, 0)
END_SCRIPT_LAYOUT(UCamSituationalAwareness)

IMPLEMENT_CLASS(UCameraEffectManager)
BEGIN_SCRIPT_LAYOUT(UCameraEffectManager)
  SCRIPT_PROPERTY(CurrentCameraEffect, 0)
END_SCRIPT_LAYOUT(UCameraEffectManager)
BEGIN_SCRIPT_EVENT(UCameraEffectManager, SetCustomCameraEffect, 0)
  SCRIPT_PARM(NewEffect, 0)
END_SCRIPT_EVENT(UCameraEffectManager, SetCustomCameraEffect)
SCRIPT_EVENT_NO_PARMS(UCameraEffectManager, RestoreDefaultEffect, 0)

IMPLEMENT_CLASS(USubActionCameraEffect)
BEGIN_SCRIPT_LAYOUT(USubActionCameraEffect)
  SCRIPT_PROPERTY(CameraEffect, CPF_Edit)
  SCRIPT_PROPERTY(StartAlpha, CPF_Edit)
  SCRIPT_PROPERTY(EndAlpha, CPF_Edit)
  SCRIPT_BOOL(CameraEffectFlags, bDisableAfterDuration, ThisClass::bDisableAfterDuration, CPF_Edit)
END_SCRIPT_LAYOUT(USubActionCameraEffect)

UProxyBitmapMaterial* UCamRenderTarget::CaptureMaterial = nullptr;

// Takes the pointer by reference, so the owner's member itself becomes null. A repeated Destroy
// then deletes null, which does nothing.
void UCameraEffect::DeleteResource(FRenderResource*& Resource) {
  delete Resource;
  Resource = nullptr;
}

// The post-effect pairs.

void UCamMotionBlur::Destroy() {
  UCameraEffect::Destroy();
  for (FRenderResource*& R : Resources)
    DeleteResource(R);
}
// The post effects do the image work and get only the view here. BlurColor and BlurAmount are
// handed over in PostRender; Alpha is not passed in either call, so a fade of Alpha does not reach
// them.
void UCamMotionBlur::PreRender(UViewport* V, FRenderInterface* RI) { GetPostEffects().MotionBlurPreRender(V, RI); }
void UCamMotionBlur::PostRender(UViewport* V, FRenderInterface* RI) {
  GetPostEffects().MotionBlurPostRender(V, RI, BlurColor, BlurAmount);
}

void UCamDesaturation::Destroy() {
  UCameraEffect::Destroy();
  DeleteResource(Resource);
}
void UCamDesaturation::PreRender(UViewport* V, FRenderInterface* RI) { GetPostEffects().BlackAndWhitePreRender(V, RI); }
void UCamDesaturation::PostRender(UViewport* V, FRenderInterface* RI) {
  // Only the colour's alpha byte is passed on; its red, green and blue have no effect here.
  GetPostEffects().BlackAndWhitePostRender(V, RI, DesaturationColor.A);
}

void UCamOldMovie::Destroy() {
  UCameraEffect::Destroy();
  DeleteResource(Resource);
}
void UCamOldMovie::PreRender(UViewport* V, FRenderInterface* RI) { GetPostEffects().SepiaPreRender(V, RI); }
// The last argument is fixed at 255, so no field of this effect, Alpha included, changes what is
// passed.
void UCamOldMovie::PostRender(UViewport* V, FRenderInterface* RI) { GetPostEffects().SepiaPostRender(V, RI, 255); }

void UCamHighDynamicRange::Destroy() {
  UCameraEffect::Destroy();
  for (FRenderResource*& R : Resources)
    DeleteResource(R);
}
void UCamHighDynamicRange::PreRender(UViewport* V, FRenderInterface* RI) { GetPostEffects().BloomPreRender(V, RI); }
void UCamHighDynamicRange::PostRender(UViewport* V, FRenderInterface* RI) { GetPostEffects().BloomPostRender(V, RI); }

void UCamBlur::Destroy() {
  UCameraEffect::Destroy();
  for (FRenderResource*& R : Resources)
    DeleteResource(R);
}
void UCamBlur::PreRender(UViewport* V, FRenderInterface* RI) { GetPostEffects().BlurPreRender(V, RI); }
void UCamBlur::PostRender(UViewport* V, FRenderInterface* RI) { GetPostEffects().BlurPostRender(V, RI); }

// The overlay.

void UCamOverlay::PostRender(UViewport* Viewport, FRenderInterface* RI) {
  if (!OverlayMaterial || !Viewport || !RI)
    return;
  FCanvasUtil Canvas(&Viewport->RenderTarget, RI);
  // Works on a copy: scaling OverlayColor itself would compound at every frame and fade the
  // overlay away.
  FColor Colour = OverlayColor;
  // An alpha of 200 with Alpha at 0.5 gives 100, fractions cut off. The product is sure to fit a
  // byte only while Alpha stays within 0 to 1.
  Colour.A = BYTE(INT(FLOAT(OverlayColor.A) * Alpha));
  Canvas.DrawTile(0.f, 0.f, FLOAT(Viewport->SizeX), FLOAT(Viewport->SizeY), 0.f, 0.f,
                  FLOAT(OverlayMaterial->MaterialUSize()), FLOAT(OverlayMaterial->MaterialVSize()), 0.f,
                  OverlayMaterial, Colour);
  Canvas.Flush(0);
}

// The capture.

void UCamRenderTarget::Destroy() {
  UCameraEffect::Destroy();
  // Deleted directly because DeleteResource takes an FRenderResource*&, which cannot bind to a
  // pointer of another type.
  delete Target;
  Target = nullptr;
}

void UCamRenderTarget::PreRender(UViewport* Viewport, FRenderInterface* RI) {
  if (!Viewport || !RI)
    return;
  if (!Target)
    Target = new FBuiltInRenderTarget;
  Target->SetBuiltInRenderTarget(RI, BRT_BackBuffer);
  // Saved before the target and viewport change, so that the PopState in PostRender brings the
  // earlier ones back. Both methods return early on the same conditions, which keeps push and pop
  // paired.
  RI->PushState();
  RI->SetRenderTarget(Target);
  RI->SetViewport(0, 0, Viewport->SizeX, Viewport->SizeY);
  RI->ClearDepthBuffer(1, 1.f, 1, 0);
}

void UCamRenderTarget::PostRender(UViewport* Viewport, FRenderInterface* RI) {
  if (!Viewport || !RI)
    return;
  if (!CaptureMaterial)
    MakeBuiltIn(CaptureMaterial);
  if (CaptureMaterial && Target)
    CaptureMaterial->SetTextureInterface(Target);
  // Stands outside the material check, since the state pushed in PreRender must come off even when
  // there is nothing to bind.
  RI->PopState();
}

// The situational-awareness view.

void UCamSituationalAwareness::Destroy() {
  UCameraEffect::Destroy();
  DeleteResource(Resource);
}

void UCamSituationalAwareness::PreRender(UViewport* V, FRenderInterface* RI) {
  GetPostEffects().SituationalAwarenessPreRender(V, RI);
}

void UCamSituationalAwareness::PostOpaqueRender(UViewport* V, FRenderInterface* RI) {
  GetPostEffects().SituationalAwarenessPostOpaqueRender(V, RI);
}

void UCamSituationalAwareness::PostRender(UViewport* Viewport, FRenderInterface* RI) {
  if (!Viewport || !RI)
    return;
  // No method of this class pushes a state, so this pop depends on one left by the post effects'
  // earlier steps. It comes first so that the tile below is drawn in the restored state.
  RI->PopState();
  UZulShaderMaterial* Shader = FBuiltInShaders::GetScreenEffect_BlackAndWhiteBlendedMaterial();
  if (Shader)
    Shader->SetTexture(0, 0, HighlightMaterial);
  UFinalBlend* Blend = FBuiltInShaders::GetFinalBlend();
  // With depth test and write off, the full-screen tile covers every pixel whatever the depth
  // buffer holds, and leaves that buffer as it was.
  Blend->FinalBlendFlags &= ~(UFinalBlend::bZWrite | UFinalBlend::bZTest);
  Blend->Material = Shader;
  const FLOAT Width = FLOAT(Viewport->SizeX), Height = FLOAT(Viewport->SizeY);
  // At least 1, as it is a divisor below. The tile's texture extent is the used share of the
  // target: a viewport 640 wide in a target 1024 wide gives 0.625.
  const FLOAT TargetWidth = FLOAT(Max(Viewport->RenderTarget.GetWidth(), 1));
  const FLOAT TargetHeight = FLOAT(Max(Viewport->RenderTarget.GetHeight(), 1));
  {
    FCanvasUtil Canvas(&Viewport->RenderTarget, RI);
    Canvas.DrawTile(0.f, 0.f, Width, Height, 0.f, 0.f, Width / TargetWidth, Height / TargetHeight, 0.f, Blend,
                    FColor(127, 127, 127, TintAlpha));
    Canvas.Flush(0);
  }
  // Waits until the graphics processor has finished the queued drawing, so the highlight tile is
  // complete before the black-and-white pass works on the picture.
  GXDrawDone();
  // Both halves run back to back here, so the desaturation also covers the highlight just drawn.
  GetPostEffects().BlackAndWhitePreRender(Viewport, RI);
  GetPostEffects().BlackAndWhitePostRender(Viewport, RI, AwarenessColor.A);
}

// The manager.

void UCameraEffectManager::eventSetCustomCameraEffect(UCameraEffect* NewEffect) {
  // The struct carries the event's parameter to script. CurrentCameraEffect is not written here;
  // changing it is left to the script handler.
  UCameraEffectManager_eventSetCustomCameraEffect_Parms Parms{NewEffect};
  RaiseScriptEvent(this, ENGINE_SetCustomCameraEffect, &Parms);
}

void UCameraEffectManager::eventRestoreDefaultEffect() { RaiseScriptEvent(this, ENGINE_RestoreDefaultEffect, nullptr); }

UCameraEffectManager* CameraEffectManagerOf(ALevelInfo* Info, INT ViewportIndex) {
  // An index outside the two entries is pulled to the nearer one: -1 gives 0 and 3 gives 1. The
  // entry itself may be null, so callers check the result.
  return Info ? Info->CameraEffectManagers[Clamp(ViewportIndex, 0, 1)] : nullptr;
}

UCameraEffect* ActiveCameraEffect(ALevelInfo* Info) {
  UCameraEffectManager* Manager = Info ? CameraEffectManagerOf(Info, Info->ActiveCameraEffectManager) : nullptr;
  return Manager ? Manager->CurrentCameraEffect : nullptr;
}

// The sub-action.

UBOOL USubActionCameraEffect::Update(FLOAT Fraction, ASceneManager* Scene) {
  // The base's 0 is passed on at once. Every later exit returns 1, so a missing player, effect or
  // manager does not change the result.
  if (!UMatSubAction::Update(Fraction, Scene))
    return 0;
  if (!IsRunning())
    return 1;
  AActor* View = Scene ? Scene->ViewActor : nullptr;
  // The cast is made only once the actor says it is a player controller; a scene seen through
  // another actor leaves the camera effects alone.
  APlayerController* Player = View && View->IsAPlayerController() ? (APlayerController*)View : nullptr;
  if (!Player || !CameraEffect)
    return 1;
  // From 0 to 1, a quarter of the way through the window, Alpha is 0.25. Without a duration there
  // is nothing to interpolate over and EndAlpha applies at once. The value is written into the
  // effect object, so every user of that object sees it.
  CameraEffect->Alpha = Duration > 0.f ? Lerp(StartAlpha, EndAlpha, GetWindowFraction(Fraction)) : EndAlpha;
  UViewport* Viewport = Cast<UViewport>(Player->Player);
  UCameraEffectManager* Manager =
      CameraEffectManagerOf(Player->LevelInfo, Viewport ? Viewport->ClientIndex : 0);
  if (!Manager)
    return 1;
  // Raised at each running update, so the script handlers must accept repeated calls with the same
  // effect. A fade that starts at 0 first restores the default and sets the effect once Alpha
  // rises above 0.
  if (CameraEffect->Alpha <= 0.f || (Status == SASTATUS_Ending && (CameraEffectFlags & bDisableAfterDuration)))
    Manager->eventRestoreDefaultEffect();
  else
    Manager->eventSetCustomCameraEffect(CameraEffect);
  return 1;
}
