// The level's collision hash: the trace bits every line, point and
// encroachment query carries, and the interface through which the level asks
// which colliding actors a line, box, sphere or actor meets. Every query
// returns a linked list of hit records allocated on the given memory stack
// (null when nothing was found); the caller releases them with a mark.
// Engine code may include it.
#pragma once

#include "Core/Foundation/Malloc.h"

#include "Core/Foundation/MathCheckResult.h"
#include "Core/Foundation/MathTypes.h"
#include "Core/Foundation/MemStack.h"

class AActor;
class ULevel;

// Trace flags: a 32-bit mask given to every collision query. The hash acts on
// the query bits, hands the whole mask to each actor's ShouldTrace and to the
// primitives; the level acts on TB_WorldBsp, TB_ShadowTrace and TB_AnyHit.
enum ETraceBits : DWORD {
  TB_Pawns = 0x1,               // pawns
  TB_Movers = 0x2,              // movers
  TB_WorldBsp = 0x4,            // the level's BSP model and the zones' terrain
  TB_Volumes = 0x8,             // volumes
  TB_OtherActors = 0x10,        // every other actor
  TB_ShotTargetsOnly = 0x20,    // with 0x10 or 0x8: only actors that block everything
  TB_BlockingOnly = 0x40,       // with 0x10 or 0x8: only actors that block the source
  TB_WorldActors = 0x80,        // level-geometry actors
  TB_ShadowTrace = 0x100,       // only special trace targets; skips flagged BSP surfaces
  TB_AnyHit = 0x200,            // stop after the first kind of geometry that hit
  TB_NearestOnly = 0x400,       // a single result
  TB_Material = 0x1000,         // primitives fill the hit's material
  TB_Meshes = 0x2000,           // actors drawn as a mesh or static mesh
  TB_ProjectorTargets = 0x8000, // only actors that accept projections
  TB_BoneBoxes = 0x10000,       // skeletal meshes by their bone boxes
  TB_TraceTouch = 0x20000,      // volume-exempt actors (and trace touches in the octree)
  TB_HitColor = 0x40000,        // terrain hits report their lighting colour
  TB_VisBlocking = 0x80000,     // actors flagged for flagged traces

  // Bits that make a level query ask the hash.
  TB_HashBits = TB_Pawns | TB_Movers | TB_Volumes | TB_OtherActors | TB_WorldActors,
  // Everything that collides: the encroachment checks.
  TB_AllColliding = TB_HashBits | TB_WorldBsp,
  // Level geometry, movers and level-geometry actors: free-spot searches.
  TB_WorldGeometry = TB_WorldBsp | TB_Movers | TB_WorldActors,
};

// Bit 0 of a hit's ResultFlags: its HitColor holds a colour.
constexpr DWORD CRF_HitColor = 0x1;

// A level's collision hash. Callers add only actors that collide with actors,
// and remove and add an actor again whenever its location, collision size,
// draw settings or collision flags change.
class FCollisionHashBase {
public:
  virtual ~FCollisionHashBase() = default;
  // From the engine's allocator, like the level that holds the hash: a level
  // left at exit goes with the heaps, and its hash with it.
  static void* operator new(size_t Size) { return appMalloc(DWORD(Size)); }
  static void operator delete(void* Ptr) { appFree(Ptr); }

  virtual void Tick() = 0;
  virtual void AddActor(AActor* Actor) = 0;
  virtual void RemoveActor(AActor* Actor) = 0;
  // The hits of a line (zero Extent) or of a box of half-size Extent swept
  // from Start to End. Never the source actor nor an actor that owns it.
  virtual FCheckResult* ActorLineCheck(FMemStack& Mem, const FVector& End, const FVector& Start,
                                       const FVector& Extent, DWORD TraceFlags, DWORD ExtraNodeFlags,
                                       AActor* SourceActor) = 0;
  // The actors that overlap the box of half-size Extent around Location.
  virtual FCheckResult* ActorPointCheck(FMemStack& Mem, const FVector& Location, const FVector& Extent,
                                        DWORD TraceFlags, DWORD ExtraNodeFlags, UBOOL bSingleResult) = 0;
  // The actors whose centre lies within Radius of Location.
  virtual FCheckResult* ActorRadiusCheck(FMemStack& Mem, const FVector& Location, FLOAT Radius,
                                         DWORD ExtraNodeFlags) = 0;
  // The actors that Actor would overlap if it stood at Location with Rotation.
  virtual FCheckResult* ActorEncroachmentCheck(FMemStack& Mem, AActor* Actor, const FVector& Location,
                                               const FRotator& Rotation, DWORD TraceFlags,
                                               DWORD ExtraNodeFlags) = 0;
  // The actors other than Actor whose collision box meets Box.
  virtual FCheckResult* ActorOverlapCheck(FMemStack& Mem, AActor* Actor, const FBox& Box,
                                          UBOOL bRigidBlockingOnly) = 0;
  // Whether any actor the hash holds passes Test (1 or 0); -1 when this hash
  // cannot list its actors.
  virtual INT AnyActor(UBOOL (*Test)(const AActor*)) { return -1; }
  // Diagnostics; they report nothing.
  virtual void CheckActorNotReferenced(AActor* Actor) = 0;
  virtual void CheckIsEmpty() = 0;
  virtual void CheckActorLocations(ULevel* Level) = 0;
};

// A new, empty collision hash; deleting it frees it.
FCollisionHashBase* GNewCollisionHash();
