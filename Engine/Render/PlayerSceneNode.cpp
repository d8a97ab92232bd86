// The player's view of one frame: the level view framed by the interaction
// master's hooks, the letterbox, the active camera effect, the HUD's two
// drawing events and the screen flash.
#include "Core/Foundation/MathTypes.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineActors.h"
#include "Engine/Actors/Info.h"
#include "Engine/Canvas/Canvas.h"
#include "Engine/Canvas/CanvasUtil.h"
#include "Engine/Canvas/Interaction.h"
#include "Engine/Client/AudioSubsystem.h"
#include "Engine/Client/Client.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/Engine.h"
#include "Engine/Game/Level.h"
#include "Engine/Render/CameraEffect.h"
#include "Engine/Render/BuiltInShaders.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/RenderDevice.h"
#include "Engine/Render/SceneNode.h"

// Sends out the drawing that the viewport's canvas has queued, or does nothing when a link on the
// way to the canvas utility is null. Render calls it between drawing stages, so that queued tiles
// go out under the viewport and state they were queued for.
void FlushCanvasBatch(UViewport* Viewport) {
  UCanvas* Canvas = Viewport ? Cast<UCanvas>(Viewport->Canvas) : nullptr;
  if (Canvas && Canvas->CanvasUtil)
    Canvas->CanvasUtil->Flush(0);
}

void FPlayerSceneNode::Render(FRenderInterface* RI) {
  // Leaving before the push keeps PushState and PopState paired; no later path returns early.
  if (!RI)
    return;
  UCanvas* Canvas = Viewport ? Cast<UCanvas>(Viewport->Canvas) : nullptr;
  APlayerController* Player = Viewport ? Viewport->PlayerActor : nullptr;
  UInteractionMaster* Master = Viewport ? Cast<UInteractionMaster>(Viewport->InteractionMaster) : nullptr;
  RI->PushState();
  if (Canvas)
    Canvas->Update();
  FlushCanvasBatch(Viewport);
  if (Master)
    Master->MasterProcessPreRender(Canvas);
  const UBOOL bLetterbox = Viewport && Viewport->CinematicsMode;
  const INT Width = Viewport ? Viewport->SizeX : 0, Height = Viewport ? Viewport->SizeY : 0;
  if (bLetterbox) {
    const FLOAT Ratio = Viewport->CinematicsRatio;
    RI->ClearColorBuffer(GColorBlack);
    Viewport->ProjectionScaleY = Ratio;
    UpdateMatrices();
    const FLOAT Shown = FLOAT(Height) / Ratio;
    RI->SetViewport(0, INT((FLOAT(Height) - Shown) * 0.5f), Width, INT(Shown));
  }
  // The active camera effect: the manager of this viewport's place.
  ALevelInfo* Info = Level ? Level->GetLevelInfo() : nullptr;
  UCameraEffect* Effect = nullptr;
  if (Info) {
    // A non-null Player implies a valid Viewport. The index is stored before ActiveCameraEffect is
    // asked; client index 3 becomes 1.
    Info->ActiveCameraEffectManager = Player && Player->Player ? Clamp(Viewport->ClientIndex, 0, 1) : 0;
    Effect = ActiveCameraEffect(Info);
  }
  // The same test guards PostRender below, so the two calls stay paired.
  if (Effect && !bLetterbox)
    Effect->PreRender(Viewport, RI);
  FLevelSceneNode::Render(RI);
  FlushCanvasBatch(Viewport);
  if (bLetterbox) {
    // Scale, matrices and viewport go back before the HUD and the flash, which use the full
    // window.
    Viewport->ProjectionScaleY = 1.f;
    UpdateMatrices();
    RI->SetViewport(0, 0, Width, Height);
  }
  const UBOOL bActors = Player && (Player->ShowFlags & SHOW_Actors);
  AHUD* Hud = Player ? Cast<AHUD>(Player->HudObject) : nullptr;
  if (bActors && Hud) {
    // With depth back at 1, the scene cannot hide what the HUD draws in this event.
    RI->ClearDepthBuffer(1, 1.f, 1, 0);
    Hud->eventViewRender(Canvas);
  }
  if (Effect && !bLetterbox)
    Effect->PostRender(Viewport, RI);
  // The screen flash, under the HUD's post-render drawing.
  FVector Scale(1.f, 1.f, 1.f), Fog(0.f, 0.f, 0.f);
  UClient* Client = Viewport ? Viewport->Client : nullptr;
  if (Player && Client && (Client->DisplayFlags & UClient::ScreenFlashes)) {
    Scale = Player->FlashScale;
    Fog = Player->FlashFog;
  }
  for (INT i = 0; i < 3; i++) {
    Scale[i] = Clamp(Scale[i], 0.f, 1.f);
    Fog[i] = Clamp(Fog[i], 0.f, 1.f);
  }
  // Scale.X alone decides whether a flash is drawn and how strongly: 0.4 gives the fog colour an
  // alpha of 0.6, and 1 draws nothing whatever the fog.
  if (Scale.X < 1.f) {
    UFinalBlend* Blend = FBuiltInShaders::GetFinalBlend();
    Blend->Material = FBuiltInShaders::GetOpaqueWhiteTexture();
    Blend->FinalBlendFlags &= ~UFinalBlend::bZWrite;
    Blend->FrameBufferBlending = 2;
    FCanvasUtil Flash(RenderTarget, RI);
    Flash.DrawTile(0.f, 0.f, FLOAT(Width), FLOAT(Height), 0.f, 0.f, 0.f, 0.f, 0.f, Blend,
                   FColor(FPlane(Fog.X, Fog.Y, Fog.Z, 1.f - Scale.X)));
  }
  if (bActors) {
    if (Hud)
      Hud->eventPostRender(Canvas);
    FlushCanvasBatch(Viewport);
    RI->KickPushBuffer();
  }
  if (Master)
    Master->MasterProcessPostRender(Canvas);
  if (GEngine && GEngine->AudioDevice)
    GEngine->AudioDevice->PostRender(this);
  // Drawing queued by the interactions must go out before the state is popped.
  FlushCanvasBatch(Viewport);
  RI->PopState();
}
