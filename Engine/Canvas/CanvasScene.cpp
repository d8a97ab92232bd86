// The 3D world on the canvas: world points projected into canvas pixels,
// tiles at projected points, single actors drawn over the interface and
// portals showing a second view of the level. All of them draw through the
// level renderer's scene nodes on the viewport's render target.
#include "Core/Foundation/MathUtils.h"
#include "Engine/Actors/Actor.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Canvas/Canvas.h"
#include "Engine/Canvas/CanvasUtil.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Movement/Primitive.h"
#include "Engine/Render/RenderDevice.h"
#include "Engine/Render/RenderTuning.h"
#include "Engine/Render/SceneNode.h"

namespace {

APlayerController* ViewportPlayer(const UCanvas* Canvas) {
  return Canvas->Viewport ? Canvas->Viewport->PlayerActor : nullptr;
}

}  // namespace

UBOOL UCanvas::ProjectThroughPlayer(const FVector& Location, FVector& Out) {
  APlayerController* PC = ViewportPlayer(this);
  if (!PC || !CanvasUtil)
    return 0;
  AActor* ViewActor = nullptr;
  FVector CameraLocation = PC->Location;
  FRotator CameraRotation = PC->Rotation;
  PC->eventPlayerCalcView(ViewActor, CameraLocation, CameraRotation);
  if (!ViewActor)
    return 0;
  FCameraSceneNode Node(Viewport, &Viewport->RenderTarget, ViewActor, CameraLocation, CameraRotation,
                        PC->FieldOfView, NEAR_CLIPPING_PLANE, FAR_CLIPPING_PLANE);
  const FPlane P = Node.Project(Location);
  Out = CanvasUtil->GetScreenToCanvas().TransformFVector(FVector(P.X, P.Y, P.Z));
  return 1;
}

FVector UCanvas::ScreenProject(const FVector& Location) {
  FVector Out(0.f, 0.f, 0.f);
  ProjectThroughPlayer(Location, Out);
  return Out;
}

void UCanvas::DrawTile3D(UMaterial* Material, const FVector& Location, FLOAT XL, FLOAT YL, FLOAT U, FLOAT V,
                         FLOAT UL, FLOAT VL, FLOAT AlignX, FLOAT AlignY) {
  const FVector P = ScreenProject(Location);
  if (P.Z < 1.f)
    DrawTile(Material, P.X - XL * AlignX, P.Y - YL * AlignY, XL, YL, U, V, UL, VL, Depth, DrawColor.Plane(),
             FPlane(0.f, 0.f, 0.f, 0.f));
}

void UCanvas::DrawActor(AActor* Actor, FLOAT FOV) {
  if (CanvasUtil)
    CanvasUtil->Flush(1);
  APlayerController* PC = ViewportPlayer(this);
  if (!Actor || !PC)
    return;
  AActor* ViewActor = PC;
  FVector CameraLocation = PC->Location;
  FRotator CameraRotation = PC->Rotation;
  PC->eventPlayerCalcView(ViewActor, CameraLocation, CameraRotation);
  const FLOAT SavedAspectScale = Viewport->AspectScale;
  const INT SavedViewMode = PC->ViewMode;
  // The renderer reads the drawn actor's colour through the player; it stays.
  PC->RenderColor = Actor->RenderColor;
  {
    FActorSceneNode Node(Viewport, &Viewport->RenderTarget, Actor, ViewActor, CameraLocation, CameraRotation, FOV,
                         2.f, 256.f);
    Node.Render(Viewport->RenderInterface);
  }
  PC->ViewMode = SavedViewMode;
  Viewport->AspectScale = SavedAspectScale;
}

void UCanvas::DrawPositionedActor(AActor* Actor, UBOOL bWireframe, UBOOL bClearZ, FLOAT FOV,
                                  const FRotator& Rotation) {
  if (CanvasUtil)
    CanvasUtil->Flush(1);
  APlayerController* PC = ViewportPlayer(this);
  if (!Actor || !PC)
    return;
  const FVector CameraLocation = Actor->Location - Rotation.Vector() * 1500.f;
  UPrimitive* Primitive = Actor->GetPrimitive();
  const FSphere Sphere = Primitive ? Primitive->GetRenderBoundingSphere(Actor) : FSphere(FVector(0.f, 0.f, 0.f), 0.f);
  // A sphere of no size would divide by zero: such an actor is not drawn.
  if (Sphere.W == 0.f)
    return;
  Actor->PivotOffset = FVector(Sphere.X, Sphere.Y, Sphere.Z);
  Actor->SetDrawScale(1000.f / Sphere.W);
  FRenderInterface* RI = Viewport->RenderInterface;
  const INT SavedViewMode = PC->ViewMode;
  if (bWireframe)
    PC->ViewMode = 1;
  if (RI) {
    if (bClearZ)
      RI->ClearDepthBuffer(1, 1.f, 1, 0);
    RI->PushState();
  }
  // The actor keeps its proportions inside the rectangle from the origin to
  // the clip edges (right and bottom here).
  const FLOAT W = ClipWidth - OriginX, H = ClipHeight - OriginY;
  const FLOAT SizeX = FLOAT(Viewport->SizeX), SizeY = FLOAT(Viewport->SizeY);
  const FLOAT F = Min(W / SizeX, H / SizeY);
  const FLOAT SavedScaleX = Viewport->ProjectionScaleX, SavedScaleY = Viewport->ProjectionScaleY;
  Viewport->ProjectionScaleX = F * SizeX / W;
  Viewport->ProjectionScaleY = F * SizeY / H;
  if (RI)
    RI->SetViewport(appSaturatedTrunc(OriginX), appSaturatedTrunc(OriginY), appSaturatedTrunc(W),
                    appSaturatedTrunc(H));
  {
    FActorSceneNode Node(Viewport, &Viewport->RenderTarget, Actor, PC, CameraLocation, Rotation, FOV,
                         NEAR_CLIPPING_PLANE, FAR_CLIPPING_PLANE);
    Node.Render(RI);
  }
  Viewport->ProjectionScaleX = SavedScaleX;
  Viewport->ProjectionScaleY = SavedScaleY;
  if (RI)
    RI->PopState();
  PC->ViewMode = SavedViewMode;
}

void UCanvas::DrawPortal(INT X, INT Y, INT XL, INT YL, AActor* CamActor, const FVector& CamLocation,
                         const FRotator& CamRotation, INT FOV) {
  FRenderInterface* RI = Viewport ? Viewport->RenderInterface : nullptr;
  if (!RI)
    return;
  RI->PushState();
  {
    // The rectangle blackened at the far depth in render-target pixels.
    FCanvasUtil Blackout(&Viewport->RenderTarget, RI);
    // The far corner from script integers, summed without wrapping.
    Blackout.DrawTile(FLOAT(X), FLOAT(Y), FLOAT(SQWORD(X) + XL), FLOAT(SQWORD(Y) + YL), 0.f, 0.f, 0.f, 0.f, 1.f,
                      nullptr, GColorBlack);
  }
  RI->SetViewport(X, Y, XL, YL);
  FCameraSceneNode Node(Viewport, &Viewport->RenderTarget, CamActor, CamLocation, CamRotation, FLOAT(FOV),
                        NEAR_CLIPPING_PLANE, FAR_CLIPPING_PLANE);
  APlayerController* PC = ViewportPlayer(this);
  const FLOAT SavedFOV = PC ? PC->FieldOfView : 0.f;
  if (PC)
    PC->FieldOfView = FLOAT(FOV);
  Node.Render(RI);
  if (PC)
    PC->FieldOfView = SavedFOV;
  RI->PopState();
}
