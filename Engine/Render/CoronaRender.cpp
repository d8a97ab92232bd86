/*
 * Draws glowing quads at lights and fades them in and out. AddVisibleLight collects candidate
 * lights; RenderCoronas then dims every record, brightens or creates records for the listed lights
 * that pass the line check, and draws what remains. Records last from frame to frame, which is
 * what makes the fades possible, while the list stays as it is until ClearVisibleLights empties
 * it. Both tables hold plain actor pointers, so ForgetLight must be called before a light's memory
 * goes.
 */
#include "Engine/Render/CoronaRender.h"

#include <cmath>

#include "Core/Foundation/MathCheckResult.h"
#include "Core/Foundation/RenderResource.h"
#include "Core/Object/ObjectTemplates.h"
#include "Engine/Actors/Actor.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineActors.h"
#include "Engine/Actors/SpriteVertexStream.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/Level.h"
#include "Engine/Render/BuiltInShaders.h"
#include "Engine/Render/HitProxies.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/RenderDevice.h"
#include "Engine/Render/SceneNode.h"
#include "Engine/Render/Texture.h"

FCoronaRender GCoronaRender;

void FCoronaRender::Reset() {
  FadeStep = 0.f;
  CurrentTime = 0.0;
  NextFree = 0;
  for (INT i = 0; i < MaxCoronas; i++)
    Coronas[i] = FCoronaInfo();
  ClearVisibleLights();
}

void FCoronaRender::ClearVisibleLights() {
  VisibleCount = 0;
  // Every slot is cleared, not just the count, because AddVisibleLight and RenderCoronas read the
  // whole array.
  for (AActor*& Light : VisibleLights)
    Light = nullptr;
}

void FCoronaRender::ForgetLight(AActor* Light) {
  if (!Light)
    return;
  for (FCoronaInfo& Info : Coronas)
    if (Info.Actor == Light)
      Info = FCoronaInfo();
  for (AActor*& Listed : VisibleLights)
    if (Listed == Light)
      Listed = nullptr;
}

static FCoronaInfo* FindCorona(FCoronaRender& R, AActor* Light) {
  for (FCoronaInfo& Info : R.Coronas)
    if (Info.Actor == Light)
      return &Info;
  return nullptr;
}

UBOOL FCoronaRender::IsOccluded(FLevelSceneNode* SceneNode, AActor* Light) {
  FCoronaInfo* Info = FindCorona(*this, Light);
  // The cached answer holds for a random 0.33 to 0.66 on the clock, which spreads the line checks
  // over different frames. A light without a record is tested at every call.
  if (Info && CurrentTime - Info->LastTestTime < 0.33 * appFrand() + 0.33)
    return Info->Occluded;
  ULevel* Level = Light->GetLevel();
  INT Occluded = 0;
  if (Level && SceneNode) {
    // The viewer's own actor hides nothing unless the player's view shows it
    // (the behind view overrides owner visibility).
    APlayerController* Player = SceneNode->Viewport ? SceneNode->Viewport->PlayerActor : nullptr;
    AActor* Ignored =
        Player && (Player->PlayerControllerFlags & APlayerController::bBehindView) ? nullptr : SceneNode->ViewActor;
    FCheckResult Hit;
    // SingleLineCheck returns nonzero for a clear line, hence the negation. Without a level or
    // scene node the light counts as visible.
    Occluded = !Level->SingleLineCheck(Hit, Ignored, SceneNode->ViewOrigin, Light->Location, 0x2287);
  }
  if (Info) {
    Info->Occluded = Occluded;
    Info->LastTestTime = CurrentTime;
  }
  return Occluded;
}

void FCoronaRender::AddVisibleLight(AActor* Light) {
  // Every slot is searched, not only those below the count: after the count
  // wrapped, the slots above it hold this frame's lights too, and a light in
  // two slots would fade in twice as fast.
  for (AActor* Listed : VisibleLights)
    if (Listed == Light)
      return;
  VisibleLights[VisibleCount++] = Light;
  // The list is a ring: once it is full, the next new light overwrites slot 0.
  VisibleCount %= MaxCoronas;
}

// A light that can show a corona: the flag, a texture as first skin, not going.
static UTexture* CoronaTexture(AActor* Light) {
  if (!Light || !(Light->ActorFlags & AActor::bCorona) || (Light->ActorFlags & AActor::bDestroyed) ||
      !Light->Skins.Num())
    return nullptr;
  return Cast<UTexture>(Light->Skins(0));
}

void FCoronaRender::AddCoronaLight(FLevelSceneNode* SceneNode, AActor* Light, FLOAT InFadeStep) {
  if (!CoronaTexture(Light) || IsOccluded(SceneNode, Light))
    return;
  if (FCoronaInfo* Info = FindCorona(*this, Light)) {
    // RenderCoronas has already taken one step off, so two steps here leave a net gain of one.
    // With a step of 0.05 and a rate of 1, 0.50 drops to 0.45 and rises to 0.55.
    Info->Brightness = Min(1.f, Info->Brightness + 2.f * InFadeStep * Light->CoronaFadeRate);
    return;
  }
  while (NextFree < MaxCoronas && Coronas[NextFree].Actor) NextFree++;
  // With the table full the light gets no corona this frame and can try again at the next.
  // NextFree only moves forward until RenderCoronas resets it.
  if (NextFree >= MaxCoronas)
    return;
  FCoronaInfo& Info = Coronas[NextFree];
  Info.Actor = Light;
  Info.ActorIndex = Light->GetLevel() ? Light->GetLevel()->GetActorIndex(Light) : 0;
  Info.Brightness = Min(1.f, 2.f * InFadeStep * Light->CoronaFadeRate);
  Info.Occluded = 0;
  Info.LastTestTime = CurrentTime;
}

// Hue runs red at 0, green at 85, blue at 170 and back to red at 255. The last divisor is 84 so
// that blue starts at exactly 1 for hue 171. Saturation works in reverse: 0 keeps the pure colour
// and 255 gives white.
FVector FCoronaRender::HueColor(BYTE Hue, BYTE Saturation) {
  const FLOAT H = (FLOAT)Hue;
  FVector C;
  if (Hue < 86)
    C = FVector((85.f - H) / 85.f, H / 85.f, 0.f);
  else if (Hue < 171)
    C = FVector(0.f, (170.f - H) / 85.f, (H - 85.f) / 85.f);
  else
    C = FVector((H - 170.f) / 85.f, 0.f, (255.f - H) / 84.f);
  const FLOAT S = (FLOAT)Saturation / 255.f;
  return C + (FVector(1.f, 1.f, 1.f) - C) * S;
}

// Makes the size grow with distance, so a corona looks equally large on screen between 10 and
// 10000 units; 500 units give 0.5.
FLOAT FCoronaRender::DistanceFactor(FLOAT Distance) { return Clamp(Distance / 1000.f, 0.01f, 10.f); }

void FCoronaRender::RenderCoronas(FLevelSceneNode* SceneNode, FRenderInterface* RI) {
  const DOUBLE Now = SceneNode && SceneNode->Viewport ? SceneNode->Viewport->FrameTime : CurrentTime;
  // At a rate of 1 a full corona fades out in a third of a second; 0.05 seconds give a step of
  // 0.15. The cap stops a long frame from counting for more than a whole fade.
  FadeStep = (FLOAT)Min(1.0, 3.0 * (Now - CurrentTime));
  CurrentTime = Now;
  for (FCoronaInfo& Info : Coronas) {
    if (!Info.Actor)
      continue;
    // Dimming comes before the visible lights are added, so records that run out free their slots
    // for new lights in the same frame.
    Info.Brightness -= FadeStep * Info.Actor->CoronaFadeRate;
    if (Info.Brightness < 0.f)
      Info = FCoronaInfo();
  }
  for (AActor* Light : VisibleLights)
    if (Light)
      AddCoronaLight(SceneNode, Light, FadeStep);
  NextFree = 0;
  // The fades above advance even when nothing can be drawn.
  if (!SceneNode || !RI)
    return;

  RI->SetDistanceFog(0, 0.f, 0.f, FColor(0, 0, 0, 0));
  // The quad's corners are computed in world space, so no further transform may apply.
  RI->SetTransform(TT_LocalToWorld, FMatrix::Identity);
  // The view's centre and two offset points, taken back to the world, give the screen's directions
  // there; quads built on them face the viewer.
  const FVector P0 = SceneNode->Deproject(FPlane(0, 0, 0, 1));
  FVector Up = (SceneNode->Deproject(FPlane(0, -1, 0, 1)) - P0).SafeNormal();
  FVector Right = (SceneNode->Deproject(FPlane(1, 0, 0, 1)) - P0).SafeNormal();
  const FVector Forward = (Up ^ Right).SafeNormal();

  for (FCoronaInfo& Info : Coronas) {
    AActor* Light = Info.Actor;
    if (!Light)
      continue;
    ULevel* Level = Light->GetLevel();
    const INT Index = Info.ActorIndex & 0x3fffffff;
    // The record is dropped unless the level still lists this same light at the stored index,
    // which catches a removed light and a reused slot.
    if (!Level || Index >= Level->Actors.Num() || Level->Actors(Index) != Light ||
        (Light->ActorFlags & AActor::bDestroyed) || !Light->Skins.Num()) {
      Info = FCoronaInfo();
      continue;
    }
    UTexture* Texture = Cast<UTexture>(Light->Skins(0));
    if (!Texture)
      continue;
    ALight* LightActor = Cast<ALight>(Light);
    const UBOOL bHit = SceneNode->Viewport && SceneNode->Viewport->HitTestActive;
    if (bHit) {
      // Drawing between here and PopHit is credited to this light, so no path may leave the loop
      // body in between.
      HActor Proxy(Light);
      SceneNode->Viewport->PushHit((const BYTE*)&Proxy, sizeof(Proxy));
    }
    FVector Color = HueColor(Light->LightHue, Light->LightSaturation) * Info.Brightness;
    const FLOAT F = DistanceFactor((SceneNode->ViewOrigin - Light->Location).Size());
    FVector A = Right, B = Up;
    const FVector& S3 = Light->DrawScale3D;
    if (S3.X == S3.Y || S3.Z <= 0.f) {
      if (LightActor && (LightActor->CoronaRotation != 0.f || LightActor->CoronaRotationOffset != 0.f)) {
        // Turned about the view axis, faster with distance.
        const INT Turn = INT(16384.f * LightActor->CoronaRotation * F + LightActor->CoronaRotationOffset);
        // 16384 is a quarter of the 65536-unit circle: a CoronaRotation of 1 at 1000 units,
        // without offset, turns the quad by 90 degrees.
        const FLOAT C = GMath.CosTab(Turn), S = GMath.SinTab(Turn);
        // Held apart because the next line still needs the old A.
        const FVector TurnedA = A * C + B * S;
        B = B * C - A * S;
        A = TurnedA;
      }
    } else {
      // Lying in the light's own plane: seen edge-on it vanishes.
      const FCoords Axes = GMath.UnitCoords / Light->Rotation;
      A = Axes.XAxis;
      B = Axes.YAxis;
      Color *= appSqrt((1.f - Abs(Forward | A)) * (1.f - Abs(Forward | B)));
    }
    // These are half extents: at 1000 units with scales of 1 the quad reaches 512 to each side,
    // 1024 across.
    FLOAT SizeA = 512.f * F * Light->DrawScale * S3.X, SizeB = 512.f * F * Light->DrawScale * S3.Y;
    if (LightActor) {
      // The limits are world sizes applied after the distance factor, so a corona at its maximum
      // does shrink on screen further away.
      SizeA = Clamp(SizeA, LightActor->MinCoronaSize, LightActor->MaxCoronaSize);
      SizeB = Clamp(SizeB, LightActor->MinCoronaSize, LightActor->MaxCoronaSize);
    }
    A *= SizeA;
    B *= SizeB;
    const FColor Vertex((BYTE)Clamp(appRound(Color.X * 255.f), 0, 255), (BYTE)Clamp(appRound(Color.Y * 255.f), 0, 255),
                        (BYTE)Clamp(appRound(Color.Z * 255.f), 0, 255), 255);
    const FVector L = Light->Location;
    // One stream is refilled for each corona, so each is drawn before the next. The corners go
    // round the quad, as a two-triangle fan needs.
    FSpriteVertexStream& Stream = Screen;
    Stream.Vertices[0] = FSpriteVertex{L - A - B, Vertex, 0.f, 0.f};
    Stream.Vertices[1] = FSpriteVertex{L + A - B, Vertex, 1.f, 0.f};
    Stream.Vertices[2] = FSpriteVertex{L + A + B, Vertex, 1.f, 1.f};
    Stream.Vertices[3] = FSpriteVertex{L - A + B, Vertex, 0.f, 1.f};

    UFinalBlend* Blend = FBuiltInShaders::GetFinalBlend();
    UMaterial* Material = Texture;
    if (Blend && !(LightActor && (LightActor->LightFlags & ALight::bDirectCorona))) {
      Blend->Material = Texture;
      // Flags are set anew for each corona, or one texture's alpha test would carry over to the
      // next. Depth testing is off because the line check has already decided visibility.
      Blend->FinalBlendFlags &= ~(UFinalBlend::bZWrite | UFinalBlend::bZTest | UFinalBlend::bAlphaTest);
      if (Texture->TextureFlags & UTexture::bAlphaTexture)
        Blend->FinalBlendFlags |= UFinalBlend::bAlphaTest;
      Blend->FinalBlendFlags |= UFinalBlend::bTwoSided;
      Blend->FrameBufferBlending = 4;
      Blend->AlphaRef = 0;
      Material = Blend;
    }
    const INT Base = RI->SetDynamicStream(&Stream);
    RI->SetIndexBuffer(nullptr, Base);
    RI->SetMaterial(0, Material, nullptr, nullptr, nullptr);
    RI->DrawPrimitive(0, PT_TriangleFan, 2);
    if (bHit)
      SceneNode->Viewport->PopHit(0);
  }
}
