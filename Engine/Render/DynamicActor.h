// The render record of an actor: its transforms, world bounds, sort class and
// translucency, refreshed when the actor's render revision changes, and its
// drawing by draw type. Owned by the actor (AActor::GetActorRenderData).
// Engine code may include it.
#pragma once

#include "Core/Foundation/Array.h"
#include "Core/Foundation/List.h"
#include "Core/Foundation/Malloc.h"
#include "Core/Foundation/MathTypes.h"
#include "Core/Foundation/Name.h"
#include "Core/Foundation/VertexStream.h"

class AActor;
class FDynamicLight;
class FLevelSceneNode;
class FRenderInterface;
struct FProjectorRenderInfo;

// One vertex's distance-fade value.
struct FDistanceFadeValue {
  BYTE Value;
};
static_assert(sizeof(FDistanceFadeValue) == 1, "one byte a vertex");

// The per-vertex fade values of a static mesh drawn with distance fading,
// filled by the static-mesh renderer (engine memory through its resource base).
class FStaticMeshDistanceFadeStream : public TVertexStream<FDistanceFadeValue> {
public:
  FStaticMeshDistanceFadeStream() : TVertexStream<FDistanceFadeValue>(CT_Byte, FVF_DistanceFade) {}
};

// Records come from engine memory: the exit frees those of actors that are
// never destroyed.
class FDynamicActor : public FEngineAllocated {
public:
  // Static-mesh hints read by the static-mesh renderer.
  static constexpr BYTE HINT_ForceDistanceFade = 1;
  static constexpr BYTE HINT_NearAlphaFog = 2;     // alpha-fog distance x 0.95
  static constexpr BYTE HINT_FlatGrey = 4;         // one grey vertex colour

  // A new record (revision -1) with the hints of the current map for the
  // actor's name.
  explicit FDynamicActor(AActor* InActor);
  // Deletes the distance-fade stream.
  virtual ~FDynamicActor();

  // Transforms, bounds, sort class, translucency and, for a static mesh,
  // distance fading from the actor.
  void Update();
  // Draws the actor by its draw type with the lights and projectors given; a
  // skeletal mesh's bone attachments are drawn with it, or queued on
  // aAttachmentList (opaque ones of an opaque parent).
  void Render(FLevelSceneNode* SceneNode, TList<FDynamicLight*>* Lights, TList<FProjectorRenderInfo*>* Projectors,
              FRenderInterface* RI);
  // The bone attachments of a skeletal mesh, placed on their bones: opaque
  // ones of an opaque parent are queued on aAttachmentList, the others
  // queued as translucent (QueueAsTranslucent) or drawn at once.
  void RenderAttachments(FLevelSceneNode* SceneNode, TList<FDynamicLight*>* Lights,
                         TList<FProjectorRenderInfo*>* Projectors, FRenderInterface* RI);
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
  FStaticMeshDistanceFadeStream* DistanceFadeStream;  // made when fading is wanted, owned
  BYTE StaticMeshHints;
  // Asks the mesh renderers for blend mode (1, 5, 6) and alpha test (5, 0)
  // after each section's material; 0 by default.
  INT SectionBlendFlags;
};

// An opaque bone attachment queued for the normal-actor pass, which sorts
// and draws it with the lights and projectors of its parent.
struct FAttachmentRenderInfo {
  FDynamicActor* Record;
  FLevelSceneNode* SceneNode;
  TList<FDynamicLight*>* Lights;
  TList<FProjectorRenderInfo*>* Projectors;
};
extern TArray<FAttachmentRenderInfo> aAttachmentList;

// A translucent item waiting for the level pass's back-to-front drawing: a
// BSP node with copies of its lights and projectors, or an actor.
struct FTranslucentDrawItem {
  INT IsBsp;
  INT iNode;
  FDynamicLight** Lights;
  INT NumLights;
  FProjectorRenderInfo** Projectors;
  INT NumProjectors;
  FDynamicActor* Actor;
};
// Translucent actors met while the opaque actors are drawn, drawn later with
// the translucent items.
extern TArray<FTranslucentDrawItem> aTranslucentAttachmentList;
// Appends an actor item to aTranslucentAttachmentList; returns 1.
INT AddTranslucentActor(FDynamicActor* Record);

// The sort class of a special-sort byte.
INT SpecialSortClass(BYTE SpecialSort);
// 1 when any material of the actor or of its attachments needs sorting.
UBOOL RequiresSorting(AActor* Actor);
