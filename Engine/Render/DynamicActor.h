// The render record of an actor: its transforms, world bounds, sort class and
// translucency, refreshed when the actor's render revision changes, and its
// drawing by draw type. Owned by the actor (AActor::GetActorRenderData).
// Engine code may include it.
#pragma once

#include "Core/Foundation/List.h"
#include "Core/Foundation/MathTypes.h"
#include "Core/Foundation/Name.h"

class AActor;
class FDynamicLight;
class FLevelSceneNode;
class FRenderInterface;
struct FProjectorRenderInfo;

class FDynamicActor {
public:
  // Static-mesh hints read by the static-mesh renderer.
  static constexpr BYTE HINT_ForceDistanceFade = 1;
  static constexpr BYTE HINT_NearAlphaFog = 2;     // alpha-fog distance x 0.95
  static constexpr BYTE HINT_FlatGrey = 4;         // one grey vertex colour

  // A new record (revision -1) with the hints of the current map for the
  // actor's name.
  explicit FDynamicActor(AActor* InActor);
  virtual ~FDynamicActor() = default;

  // Transforms, bounds, sort class and translucency from the actor.
  void Update();
  // Draws the actor by its draw type with the lights and projectors given.
  void Render(FLevelSceneNode* SceneNode, TList<FDynamicLight*>* Lights, TList<FProjectorRenderInfo*>* Projectors,
              FRenderInterface* RI);
  // Turns the graphics processor's clipping on only for a record whose sphere
  // reaches within two radii of ViewOrigin; returns the GX clip mode set.
  INT SetupOrbClipping(const FVector& ViewOrigin) const;

  AActor* Actor;
  INT Revision;  // the actor's render revision at the last update; -1 when new
  FMatrix LocalToWorld;
  FMatrix WorldToLocal;
  FLOAT Determinant;
  FBox BoundingBox;
  FSphere BoundingSphere;
  FColor AmbientColor;
  FLOAT DistanceSquared;  // sorting scratch
  FName SortName;
  INT SpecialSort;        // sort class
  INT Translucent;        // needs back-to-front sorting
  INT VisibilityMarker;
  INT VisibilityTag;      // frame tag of the visibility walk; 0 when new
  FBox LeafBox;           // the box the actor's leaves were found for
  FVector ZoneAmbientColor;
  INT QueueAsTranslucent; // a bone attachment queued with the translucent items
  void* DistanceFadeStream;  // the static mesh's fade colours, made by its renderer
  BYTE StaticMeshHints;
  // Asks the mesh renderers for blend mode (1, 5, 6) and alpha test (5, 0)
  // after each section's material; 0 by default.
  INT SectionBlendFlags;
};

// The sort class of a special-sort byte.
INT SpecialSortClass(BYTE SpecialSort);
// 1 when any material of the actor or of its attachments needs sorting.
UBOOL RequiresSorting(AActor* Actor);
