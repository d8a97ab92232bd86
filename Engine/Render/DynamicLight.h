// The render side of lights: each light actor's record (its colour with the
// brightness animation applied, position, direction, radius), the falloff of
// a light at a surface point, the ranking of the lights that reach an actor
// through a per-actor cache, and the loading of a chosen light into the
// vertex-lighting constants. Main thread only. Engine code may include it.
#pragma once

#include "Core/Foundation/List.h"
#include "Core/Foundation/Malloc.h"
#include "Core/Foundation/MathTypes.h"

class AActor;
class FDynamicActor;
class FSceneNode;
class UCanvas;
class UClass;

// Light effects with a meaning to the renderer; every other value is a point
// light.
enum ELightEffectKind : BYTE {
  LE_Spotlight = 8,
  LE_StaticSpot = 12,
  LE_Shell = 13,
  LE_Cylinder = 17,
  LE_Sunlight = 19,
  LE_QuadraticNonIncidence = 20,
};

class FDynamicLight : public FEngineAllocated {
public:
  // Stores the actor, alpha 1 and revision -1, then updates.
  explicit FDynamicLight(AActor* InActor);
  virtual ~FDynamicLight() = default;

  // Refreshes the record from its actor (nothing without one).
  void Update();
  // The light's intensity at a surface point with normal N: 0 for none, up
  // to about 2.
  FLOAT SampleIntensity(FVector P, FVector N) const;

  AActor* Actor;
  INT Revision;      // the actor's light revision at the last update
  FPlane Color;      // colour times brightness; W 0
  FVector Position;  // not set for sunlight
  FVector Direction; // sunlight and spotlights
  FLOAT Radius;      // WorldLightRadius; not set for sunlight
  UBOOL Dynamic;
  UBOOL Changed;
  INT SortKey;       // for the actor being lit (CalcSortKey)
  FLOAT Alpha;       // its visibility fade for that actor
};

// The standard point-light falloff: Distance and Radius, V the vector to the
// light, N the surface normal.
FLOAT QuorinAttenuation(FLOAT Distance, FLOAT Radius, const FVector& V, const FVector& N);

// One cached light of an actor's light cache.
struct FActorLightInfluence {
  AActor* Light;
  INT LightIndex;      // object index, to notice a destroyed and reused object
  UClass* LightClass;  // class, likewise
  DOUBLE FadeStart;    // viewport time at which the current visibility took effect
  UBOOL Relevant;      // among this frame's candidates
  UBOOL Visible;
  UBOOL WasVisible;
};

// The lights last chosen for one actor, kept in GCache.
struct FActorLightCache {
  static constexpr INT MaxLights = 16;
  FActorLightInfluence Lights[MaxLights];
  INT NumLights;
};

// The GCache id of an actor's light cache.
QWORD ActorLightCacheId(const AActor* Actor);

// Writes Light's sort key for the actor lit within Sphere: sunlight ranks
// above everything, other lights by brightness and reach (not positive
// beyond it).
void CalcSortKey(FDynamicLight* Light, FDynamicActor* Actor, FSphere Sphere);
// B's key minus A's: sorting by it ranks the larger key first.
INT Compare(FActorLightInfluence& A, FActorLightInfluence& B);
// The candidate lights of one actor ranked, faded and cut to its budget (at
// most 8), as a list on GSceneMem.
TList<FDynamicLight*>* GetRelevantLights(FSceneNode* SceneNode, FDynamicActor* Actor, FSphere Sphere,
                                         FDynamicLight** Lights, INT NumLights);
// Loads one light into the vertex-lighting constants (g_Sunlight*,
// g_PointLight*, g_NumLights); spotlights are not vertex lights and a ninth
// point light is ignored.
void SetLightForVertexShader(const FDynamicLight* Light, const FSphere& Sphere, FLOAT SunlightScale);
// One debug line, formatted whole, in Color at pen x X with the canvas's
// font; then the pen moves up by 4.
void _DrawStat(UCanvas* Canvas, FColor Color, INT X, const char* Format, ...) __attribute__((format(printf, 4, 5)));
