/*
 * Renders an actor's shadow image on demand and hands it out as a bitmap. PrepareForProjectorUse
 * must have run once before Get returns this material; until then, and while the shadow is off,
 * Get falls back. The render borrows the player's and viewport's own view settings, points them
 * along the light, draws through a FShadowSceneNode and puts them back, so settings changed in
 * between need a matching restore at the end.
 */
#include "Engine/Render/ShadowBitmapMaterial.h"

#include "Core/Object/Class.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineClasses.h"
#include "Engine/Animation/SkeletalMesh.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Render/RenderDevice.h"
#include "Engine/Render/RenderTuning.h"
#include "Engine/Render/RenderUtil.h"

IMPLEMENT_CLASS(UShadowBitmapMaterial)

BEGIN_SCRIPT_LAYOUT(UShadowBitmapMaterial)
  SCRIPT_NATIVE(ShadowState)
  SCRIPT_PROPERTY(ShadowActor, 0)
  SCRIPT_PROPERTY(LightDirection, 0)
  SCRIPT_PROPERTY(LightDistance, 0)
  SCRIPT_PROPERTY(LightFOV, 0)
  SCRIPT_BOOL(ShadowFlags, bShadowFlag1, ThisClass::bShadowFlag1, 0)
  SCRIPT_BOOL(ShadowFlags, bShadowOff, ThisClass::bShadowOff, 0)
  SCRIPT_BOOL(ShadowFlags, bShadowDisabled, ThisClass::bShadowDisabled, 0)
  SCRIPT_PROPERTY(ShadowFallback, 0)
END_SCRIPT_LAYOUT(UShadowBitmapMaterial)

// The player's show flag that lets projectors draw.
static constexpr DWORD SHOW_Projectors = 0x20000000u;
// The render mode of shadow renders.
static constexpr INT ShadowRenderMode = 36;

void UShadowBitmapMaterial::Destroy() {
  delete RenderTarget;
  RenderTarget = nullptr;
  ShadowState = 0;
  UBitmapMaterial::Destroy();
}

// Null until the first render has made the target; the off flags are not looked at here.
FBaseTexture* UShadowBitmapMaterial::GetRenderInterface() { return RenderTarget; }

// The result can be null, when the fallback is unset or is no bitmap.
UBitmapMaterial* UShadowBitmapMaterial::Get(DOUBLE Time, UViewport* Viewport) {
  // The fallback need not be a bitmap; only a bitmap can stand in here.
  if (IsOff() || !RenderTarget)
    return Cast<UBitmapMaterial>(ShadowFallback);
  return this;
}

void UShadowBitmapMaterial::PrepareForProjectorUse(UViewport* Viewport) {
  if (IsOff() || !ShadowActor || !Viewport)
    return;
  // Held and put back at the end, so that drawing the shadow does not count as the actor itself
  // having been rendered.
  const FLOAT LastRenderTime = ShadowActor->LastRenderedTime;
  FRenderInterface* RI = Viewport->RenderInterface;
  if (!RenderTarget)
    RenderTarget = new FBuiltInRenderTarget;
  // The target object is made once and reused, but it is set up again for the current render
  // interface on each call.
  RenderTarget->SetBuiltInRenderTarget(RI, BRT_Shadow);

  APlayerController* Player = Viewport->PlayerActor;
  const FVector SavedLocation = Player ? Player->Location : FVector(0, 0, 0);
  const FRotator SavedRotation = Player ? Player->Rotation : FRotator(0, 0, 0);
  const INT SavedSizeX = Viewport->SizeX, SavedSizeY = Viewport->SizeY;
  const FLOAT SavedScaleX = Viewport->ProjectionScaleX, SavedScaleY = Viewport->ProjectionScaleY;
  const INT SavedCinematics = Viewport->CinematicsMode;
  const DWORD SavedShowFlags = Player ? Player->ShowFlags : 0;
  const INT SavedViewMode = Player ? Player->ViewMode : 0;
  if (Player) {
    AActor* ViewActor = Player;
    FVector CameraLocation = Player->Location;
    FRotator CameraRotation = Player->Rotation;
    Player->eventPlayerCalcView(ViewActor, CameraLocation, CameraRotation);
  }

  // A skeletal mesh is centred on the origin of its bone 0, so the camera follows the animated
  // pose; other actors use their location raised by 5 units.
  FVector Origin = ShadowActor->Location + FVector(0.f, 0.f, 5.f);
  if (ShadowActor->DrawType == 2 && ShadowActor->MeshInstance &&
      ShadowActor->MeshInstance->IsA(USkeletalMeshInstance::StaticClass()))
    Origin = ((USkeletalMeshInstance*)ShadowActor->MeshInstance)->GetBoneCoords(0).Origin;
  // The camera stands towards the light and looks back. With an origin at height 50, a direction
  // of (0, 0, 1) and a distance of 1000, it sits at height 1050 facing straight down.
  const FVector CameraLocation = Origin + LightDirection * LightDistance;
  const FRotator CameraRotation = (-LightDirection).Rotation();
  if (Player) {
    Player->Location = CameraLocation;
    Player->Rotation = CameraRotation;
    // A projector's draw is what leads here, so projectors are switched off to keep them out of
    // the shadow image.
    Player->ShowFlags &= ~SHOW_Projectors;
    Player->ViewMode = ShadowRenderMode;
  }
  Viewport->CinematicsMode = 0;
  Viewport->ProjectionScaleX = Viewport->ProjectionScaleY = 1.f;

  if (RI) {
    // The push and pop enclose the target check, so the state is restored even when the target
    // cannot be set.
    RI->PushState();
    if (RI->SetRenderTarget(RenderTarget)) {
      RI->ClearColorBuffer(FColor(128, 128, 128, 0));
      // Leaves a border one pixel wide in the clear colour: a target 128 wide is drawn in columns
      // 1 to 126. The clear comes first, before the drawing area is narrowed.
      RI->SetViewport(1, 1, RenderTarget->GetWidth() - 2, RenderTarget->GetHeight() - 2);
      FShadowSceneNode Node(Viewport, RenderTarget, ShadowActor, Player, CameraLocation, CameraRotation, LightFOV);
      Node.Render(RI);
    }
    RI->PopState();
  }

  // Without a player the saved values are only placeholders, so nothing is written back.
  if (Player) {
    Player->Location = SavedLocation;
    Player->Rotation = SavedRotation;
    Player->ShowFlags = SavedShowFlags;
    Player->ViewMode = SavedViewMode;
  }
  Viewport->SizeX = SavedSizeX;
  Viewport->SizeY = SavedSizeY;
  Viewport->ProjectionScaleX = SavedScaleX;
  Viewport->ProjectionScaleY = SavedScaleY;
  Viewport->CinematicsMode = SavedCinematics;
  ShadowActor->LastRenderedTime = LastRenderTime;
}

FShadowSceneNode::FShadowSceneNode(UViewport* InViewport, FRenderTarget* InRenderTarget, AActor* InShownActor,
                                   AActor* InViewActor, FVector InLocation, FRotator InRotation, FLOAT InFovAngle)
    : FActorSceneNode(InViewport, InRenderTarget, InShownActor, InViewActor, InLocation, InRotation, InFovAngle,
                      NEAR_CLIPPING_PLANE, FAR_CLIPPING_PLANE) {}

// The shadow camera stands far off and would pick coarse detail by its own distance; the
// viewport's current scene node is used when there is one.
FSceneNode* FShadowSceneNode::GetLodSceneNode() {
  return Viewport && Viewport->CurrentSceneNode ? Viewport->CurrentSceneNode : this;
}
