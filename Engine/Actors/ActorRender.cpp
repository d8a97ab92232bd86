// The actor's side of drawing: keeping its render record current (bounds,
// BSP leaves, ambient colour) and drawing sprite actors as camera-facing
// quads.
#include <cmath>

#include "Core/Object/Class.h"
#include "Engine/Actors/Actor.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/LinkChain.h"
#include "Engine/Actors/SpriteVertexStream.h"
#include "Engine/Game/Level.h"
#include "Engine/Render/BuiltInShaders.h"
#include "Engine/Render/RenderTypes.h"

// Works out which BSP leaves an actor touches and what ambient light it gets there, and draws
// sprite actors as textured quads facing the camera. UpdateRenderData refreshes the bounds, and
// while they stay inside a stored, roomier leaf box it keeps the old leaves and zone light.
// Otherwise it builds a new box, collects and filters the leaves, takes the brightest zone light
// and then calls UpdateAmbientColor, which depends on that light. Convex occluders are also
// entered in the actor lists of their zones, and ClearRenderData takes them out again through the
// same leaf list.
FVector ByteHSVColour(BYTE Hue, BYTE Saturation, BYTE Value) {
  FVector Colour;
  HSV_to_RGB(Colour, FVector(360.f * Hue / 255.f, Saturation / 255.f, Value / 255.f));
  return Colour;
}

namespace {

// The faces count as inside, so a box contains itself. Testing a box's Min and Max corners with
// this is enough to test the whole box.
UBOOL Contains(const FBox& Box, const FVector& Point) {
  return Point.X >= Box.Min.X && Point.X <= Box.Max.X && Point.Y >= Box.Min.Y && Point.Y <= Box.Max.Y &&
         Point.Z >= Box.Min.Z && Point.Z <= Box.Max.Z;
}

// The level's render record of the zone of BSP leaf iLeaf, or null.
FZoneRenderInfo* LeafZoneRecord(ULevel* Level, INT iLeaf) {
  UModel* Model = Level ? Level->Model : nullptr;
  if (!Model || iLeaf < 0 || iLeaf >= Model->Leaves.Num())
    return nullptr;
  const INT iZone = Model->Leaves(iLeaf).iZone;
  return iZone >= 0 && iZone < Level->ZoneRenderData.Num() ? &Level->ZoneRenderData(iZone) : nullptr;
}

}  // namespace

// The two flags mark cached matrices as stale. RenderLeaves must still hold the leaves the actor
// was entered under, because the removal finds its zones through them.
void AActor::ClearRenderData() {
  RenderRevision++;
  RuntimeFlags &= ~(bLocalToWorldValid | bWorldToLocalValid);
  // An occluder leaves the lists of the zones it was in.
  if (ConvexVolume)
    for (INT i = 0; i < RenderLeaves.Num(); i++)
      if (FZoneRenderInfo* Zone = LeafZoneRecord(XLevel, RenderLeaves(i)))
        Zone->RenderActors.RemoveItem(this);
}

// A convex occluder joins the list of each zone its leaves lie in, once.
static void AddToZoneOccluders(AActor* Actor) {
  if (Actor->DrawType != 11 || !Actor->ConvexVolume)
    return;
  for (INT i = 0; i < Actor->RenderLeaves.Num(); i++)
    if (FZoneRenderInfo* Zone = LeafZoneRecord(Actor->XLevel, Actor->RenderLeaves(i)))
      Zone->RenderActors.AddUniqueItem(Actor);
}

AActor* AActor::GetAmbientLightingActor() {
  // A base chain that loops (a damaged map or save) ends where its loop closes.
  FChainGuard Guard;
  AActor* Actor = this;
  // The walk climbs only while the current actor asks for its base's light and has a base. An
  // actor without that flag answers itself, so the result is never null.
  while ((Actor->ActorFlags2 & bUseBaseAmbientLight) && Actor->Base && Guard.Step(Actor))
    Actor = Actor->Base;
  return Actor;
}

void AActor::UpdateAmbientColor() {
  if (!ActorRenderData)
    return;
  AActor* A = GetAmbientLightingActor();
  const FVector Colour = ByteHSVColour(A->AmbientLightHue, A->AmbientLightSaturation, A->AmbientLightBrightness);
  // The scale is an equal amount added to red, green and blue, not a factor: 51 adds 0.2. The
  // value 255 is special and pulses between 0.05 and 0.45, about once every 0.8 seconds.
  FLOAT Scale = A->AmbientLightScale / 255.f;
  if (A->AmbientLightScale == 255)
    Scale = 0.25f + 0.2f * appSin(8.f * (LevelInfo ? LevelInfo->ElapsedTime : 0.f));
  // The zone light comes from this actor's own record, even when the colour and scale come from a
  // base.
  const FVector Sum = Colour + FVector(Scale, Scale, Scale) + ActorRenderData->ZoneAmbientColor;
  ActorRenderData->AmbientColor = FColor(Sum, A->AmbientLightAlpha);
}

void AActor::UpdateRenderData() {
  if ((ActorFlags & bDestroyed) || !ActorRenderData)
    return;
  FDynamicActor* Record = ActorRenderData;
  // The record must be updated first, since Bounds refers to the box it refreshes.
  Record->Update();
  const FBox& Bounds = Record->BoundingBox;
  // While the bounds stay in the old leaf box, the leaves and zone light still hold and the costly
  // search is skipped. The ambient colour is redone anyway, since it may pulse or its source may
  // have changed.
  if (Record->LeafBox.IsValid && Contains(Record->LeafBox, Bounds.Min) && Contains(Record->LeafBox, Bounds.Max)) {
    UpdateAmbientColor();
    AddToZoneOccluders(this);
    return;
  }

  // A new leaf box: the bounds of a still actor, a rotation-proof cube for a
  // rotating one, a margin of 128 units for anything that moves.
  if (PhysicsMode == PHYS_None) {
    Record->LeafBox = Bounds;
  } else if (PhysicsMode == PHYS_Rotating) {
    FVector Center, Extent;
    // The length of the half-extents reaches the corners at any angle about the centre, and 1.2
    // adds some slack. Half-extents of 30, 40 and 0 have length 50 and give a reach of 60.
    Bounds.GetCenterAndExtents(Center, Extent);
    const FLOAT Reach = 1.2f * Extent.Size();
    Record->LeafBox = FBox(Center - FVector(Reach, Reach, Reach), Center + FVector(Reach, Reach, Reach));
  } else {
    Record->LeafBox = Bounds.ExpandBy(128.f);
  }

  UModel* Model = XLevel ? XLevel->Model : nullptr;
  // Passing the old count keeps that much room allocated for the leaves about to be added.
  RenderLeaves.Empty(RenderLeaves.Num());
  if (Model)
    Model->BoxLeaves(Record->LeafBox, RenderLeaves);

  // Each leaf's zone actor; the level info stands for a leaf without one.
  auto LeafZone = [&](INT iLeaf) -> AActor* {
    if (!Model || iLeaf < 0 || iLeaf >= Model->Leaves.Num())
      return LevelInfo;
    return XLevel->GetZoneActor(Model->Leaves(iLeaf).iZone);
  };

  if (RenderZoneTag != NAME_None) {
    // Going backwards keeps a removal from shifting a leaf that is still to be checked. Leaves
    // dropped here also give no ambient light below.
    for (INT i = RenderLeaves.Num() - 1; i >= 0; i--) {
      AActor* Zone = LeafZone(RenderLeaves(i));
      if (!Zone || Zone->Tag != RenderZoneTag)
        RenderLeaves.Remove(i);
    }
  }

  Record->ZoneAmbientColor = FVector(0.f, 0.f, 0.f);
  if (!(ActorFlags & bIgnoreZoneAmbient)) {
    for (INT i = 0; i < RenderLeaves.Num(); i++) {
      AActor* Zone = LeafZone(RenderLeaves(i));
      if (!Zone)
        continue;
      const FVector C = ByteHSVColour(Zone->AmbientLightHue, Zone->AmbientLightSaturation,
                                      Zone->AmbientLightBrightness);
      FVector& Z = Record->ZoneAmbientColor;
      // The largest of each component is kept instead of a sum, so touching many leaves of one
      // zone does not brighten the actor. (0.2, 0.5, 0) and (0.4, 0.1, 0) give (0.4, 0.5, 0).
      Z = FVector(Max(Z.X, C.X), Max(Z.Y, C.Y), Max(Z.Z, C.Z));
    }
  }
  UpdateAmbientColor();
  AddToZoneOccluders(this);
}

void AActor::DrawSprite(FLevelSceneNode* SceneNode, FRenderInterface* RI) {
  if (!SceneNode || !RI || !SpriteTexture)
    return;
  UMaterial* Material = SpriteTexture;
  const FLOAT U = (FLOAT)Material->MaterialUSize();
  // The camera's right and up in world space.
  const FVector Right = SceneNode->CameraToWorld.TransformNormal(FVector(1.f, 0.f, 0.f));
  const FVector Up = SceneNode->CameraToWorld.TransformNormal(FVector(0.f, 1.f, 0.f));
  // X and Y are half sides, both taken from the texture's U size: 64 texels at scale 1 give 32
  // units each way from Location.
  const FVector X = Right.SafeNormal() * (DrawScale * DrawScale3D.X * U / 2.f);
  const FVector Y = Up.SafeNormal() * (DrawScale * DrawScale3D.Y * U / 2.f);

  // Only bitmaps are wrapped in the built-in effect and final blend. Any other material is drawn
  // with its own settings.
  if (Material->IsA(UBitmapMaterial::StaticClass())) {
    UZulShaderMaterial* Effect = FBuiltInShaders::GetScreenEffect_BasicMaterial();
    UFinalBlend* Blend = FBuiltInShaders::GetFinalBlend();
    Effect->SetTextureAll(Material);
    Blend->Material = Effect;
    Blend->FinalBlendFlags |= UFinalBlend::bTwoSided;
    UTexture* Texture = Cast<UTexture>(Material);
    const DWORD TextureFlags = Texture ? Texture->TextureFlags : 0;
    // Masked textures are tested first, so the mask wins over an alpha flag or render style.
    // Texels are either kept or rejected at 127, which lets the kept ones write depth.
    if ((TextureFlags & UTexture::bMasked) || RenderStyle == 2) {
      Blend->FrameBufferBlending = 0;
      Blend->FinalBlendFlags |= UFinalBlend::bZWrite | UFinalBlend::bZTest | UFinalBlend::bAlphaTest;
      Blend->AlphaRef = 127;
    } else if (TextureFlags & UTexture::bAlphaTexture) {
      // Blended texels leave depth unwritten, so what is drawn later behind them is not cut away.
      Blend->FrameBufferBlending = 2;
      Blend->FinalBlendFlags &= ~UFinalBlend::bZWrite;
      Blend->FinalBlendFlags |= UFinalBlend::bZTest | UFinalBlend::bAlphaTest;
      Blend->AlphaRef = 0;
    } else if (RenderStyle == 3 || RenderStyle == 4 || RenderStyle == 6 || RenderStyle == 7) {
      // The table is indexed by RenderStyle, and the test above lets only four entries be used: 3
      // gives 4, 4 gives 1, 6 gives 6 and 7 gives 5.
      static const BYTE Blending[8] = {0, 0, 0, 4, 1, 0, 6, 5};
      Blend->FrameBufferBlending = Blending[RenderStyle];
      Blend->FinalBlendFlags &= ~(UFinalBlend::bZWrite | UFinalBlend::bAlphaTest);
      Blend->FinalBlendFlags |= UFinalBlend::bZTest;
    }
    Material = Blend;
  }

  FSpriteVertexStream& Stream = Screen;
  const FColor White(255, 255, 255, 255);
  // The corners run in order around the quad, as a triangle fan needs, and Us and Vs follow the
  // same order. They are already in world space, hence the identity transform below.
  const FVector Corners[4] = {Location - X - Y, Location + X - Y, Location + X + Y, Location - X + Y};
  const FLOAT Us[4] = {0.f, 1.f, 1.f, 0.f};
  const FLOAT Vs[4] = {0.f, 0.f, 1.f, 1.f};
  for (INT i = 0; i < 4; i++)
    Stream.Vertices[i] = FSpriteVertex{Corners[i], White, Us[i], Vs[i]};

  // The vertices may land anywhere in the dynamic buffer, so the returned base index must be
  // passed on before drawing. There are no indices, and the fan's two triangles use the four
  // vertices in turn.
  const INT BaseVertexIndex = RI->SetDynamicStream(&Stream);
  RI->SetIndexBuffer(nullptr, BaseVertexIndex);
  RI->SetTransform(TT_LocalToWorld, FMatrix::Identity);
  RI->SetMaterial(0, Material, nullptr, nullptr, nullptr);
  RI->DrawPrimitive(0, PT_TriangleFan, 2);
}
