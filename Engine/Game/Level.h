// The level object: the loaded content of one map (its actor list, BSP model,
// clock, collision hash and the render and rigid-body bookkeeping of the
// running level), the level base every level kind shares, and the pending
// level. Engine code may include it.
#pragma once

#include "Core/Foundation/LazyArray.h"
#include "Core/Foundation/Map.h"
#include "Core/Foundation/MathTypes.h"
#include "Core/Object/Object.h"
#include "Engine/Game/URL.h"

class AActor;
class ABrush;
class ALevelInfo;
class APawn;
class AZoneInfo;
class FCollisionHashBase;
class FMemStack;
struct FCheckResult;
class FOutputDevice;
class UChannel;
struct FKdtWorld;
struct FMcdModel;
struct FMstBridge;
struct _KineticTriListData;
class UEngine;
class UModel;
class UNetConnection;
class UPlayer;
enum ENetRole : BYTE;
class UViewport;
class APlayerController;
struct FProjectorRenderInfo;

// The level tick: a link of the list of actors to tick (again) later in the
// same tick, pushed on GEngineMem inside the tick's memory mark.
struct FActorLink {
  AActor* Actor;
  FActorLink* Next;
};

// What ULevel::Tick ticks: time only, player-controlled actors only, or all.
enum ELevelTick {
  LEVELTICK_TimeOnly = 0,
  LEVELTICK_ViewportsOnly = 1,
  LEVELTICK_All = 2,
};

// What a level answers a connection that asks to join.
enum EAcceptConnection {
  ACCEPTC_Reject = 0,
  ACCEPTC_Ignore = 1,
  ACCEPTC_Accept = 2,
};

// The network notification interface of a level. This system has no
// networking: the level's answers are fixed.
class FNetworkNotify {
public:
  virtual ~FNetworkNotify() = default;
  virtual EAcceptConnection NotifyAcceptingConnection() = 0;
  virtual void NotifyAcceptedConnection(UNetConnection* Connection) = 0;
  virtual UBOOL NotifyAcceptingChannel(UChannel* Channel) = 0;
  virtual class ULevel* NotifyGetLevel() = 0;
  virtual void NotifyReceivedText(UNetConnection* Connection, const TCHAR* Text) = 0;
  virtual UBOOL NotifySendingFile(UNetConnection* Connection, FGuid Guid) = 0;
  virtual void NotifyReceivedFile(UNetConnection* Connection, INT PackageIndex, const TCHAR* Error,
                                  UBOOL Skipped) = 0;
  virtual void NotifyProgress(const TCHAR* Text1, const TCHAR* Text2, FLOAT Seconds) = 0;
};

// Per BSP leaf: the static actors whose render leaves include it.
struct FLeafRenderInfo {
  TArray<AActor*> RenderActors;
};

// Per zone of the model.
struct FZoneRenderInfo {
  TArray<AActor*> RenderActors;
};

// What every level kind shares: the actor list, the engine and the URL.
class ULevelBase : public UObject, public FNetworkNotify {
  DECLARE_ABSTRACT_CLASS(ULevelBase, UObject, CLASS_Abstract, "Engine")

public:
  TTransArray<AActor*> Actors;  // entry 0 the level info; entries may be empty
  void* ReservedBlockA;         // released on destroy when present
  UEngine* Engine;              // the engine that loaded the level
  // The URL the level was loaded with. The constructor leaves it as the
  // object system filled it: zero-filled in the class's default object (which
  // is filled over without being destroyed) and so holding no text, copied
  // from there into a new level; the load or the map load sets it.
  union {
    FURL URL;
  };
  void* ReservedBlockB;

  ULevelBase();
  virtual ~ULevelBase();

  void Destroy() override;
  // Loading, an entry that is no actor is dropped with a warning, and an
  // entry 0 that is no level info refuses the level.
  void Serialize(FArchive& Ar) override;
  // Marks the read under way damaged, with Why as the loader's reason.
  void RefuseLevel(FArchive& Ar, const FString& Why);

  // Passes the texts and the seconds to the engine's progress display.
  void NotifyProgress(const TCHAR* Text1, const TCHAR* Text2, FLOAT Seconds) override;
};

// Detail modes of DetailChange.
enum EDetailMode {
  DM_Low = 0,
  DM_High = 1,
  DM_SuperHigh = 2,
};

class ULevel : public ULevelBase {
  DECLARE_CLASS(ULevel, ULevelBase, 0, "Engine")

public:
  static constexpr INT NumLevelObjectSlots = 16;

  UModel* Model;
  UObject* LevelObjectSlots[NumLevelObjectSlots];  // stored with the level, unread at run time
  DOUBLE ElapsedTime;                              // level time in seconds
  TMap<FString, FString> TravelData;               // travel text per player name
  FCollisionHashBase* CollisionHash;               // colliding actors, or none
  AActor* DestroyedActors;                         // destroyed actors awaiting deletion
  FActorLink* SpawnedThisTick;  // actors spawned or deferred during the tick
  INT bInsideTick;
  INT TickParity;
  INT bTexturesPrecached;
  INT FirstDynamicIndex;  // the first actor that can tick or move
  TArray<FLeafRenderInfo> LeafRenderData;
  TArray<FZoneRenderInfo> ZoneRenderData;
  TArray<FProjectorRenderInfo*> ProjectorRenderData;
  TArray<AActor*> SpareActorList;
  INT bRenderDataBuilt;
  INT bShowLineChecks;
  INT bShowExtentLineChecks;
  INT bShowPointChecks;
  INT bStatPlayer;
  INT NextSoundHandle;  // 1 to 65535, never 0
  // Rigid-body state, owned by the rigid-body integration: the physics
  // world, its contact bridge, the asset factory record (nine words), the
  // world model, live ragdolls and spare triangle-list records.
  FKdtWorld* RigidBodyWorld;
  FMstBridge* RigidBodySpace;
  void** RigidBodyContactGroup;
  FMcdModel* RigidBodyLevelModel;
  TArray<AActor*> RagdollActors;
  TArray<_KineticTriListData*> TriListBuffers;
  TArray<AActor*> ContactActors;
  TMap<QWORD, void*> ModelPairMap;
  TMap<QWORD, INT> DisabledCollisionPairs;

  virtual ~ULevel();

  // UObject operations.
  void PostLoad() override;
  void Destroy() override;
  void Serialize(FArchive& Ar) override;

  // The network interface: fixed answers of a system without networking.
  EAcceptConnection NotifyAcceptingConnection() override { return ACCEPTC_Accept; }
  void NotifyAcceptedConnection(UNetConnection* Connection) override {}
  UBOOL NotifyAcceptingChannel(UChannel* Channel) override { return 0; }
  ULevel* NotifyGetLevel() override { return this; }
  void NotifyReceivedText(UNetConnection* Connection, const TCHAR* Text) override {}
  UBOOL NotifySendingFile(UNetConnection* Connection, FGuid Guid) override { return 1; }
  void NotifyReceivedFile(UNetConnection* Connection, INT PackageIndex, const TCHAR* Error,
                          UBOOL Skipped) override {}

  // Operations ULevel adds, in slot order.
  virtual void Modify(INT DoTransArrays);
  virtual void SetActorCollision(UBOOL bCollision, UBOOL bForce = 0);
  // The level tick (LevelTick.cpp): the clock, the game speed and every
  // dynamic actor once per frame, owners before what they own.
  virtual void Tick(ELevelTick TickType, FLOAT DeltaSeconds);
  // Networking has no effect in this system.
  virtual void TickNetClient(FLOAT DeltaSeconds) {}
  virtual void TickNetServer(FLOAT DeltaSeconds) {}
  virtual INT ServerTickClient(UNetConnection* Connection, FLOAT DeltaSeconds) { return 0; }
  virtual UBOOL Exec(const TCHAR* Cmd, FOutputDevice& Ar);
  virtual void ShrinkLevel();
  virtual UBOOL Listen(FString& Error) { return 1; }
  virtual UBOOL IsServer() { return 1; }
  virtual void DetailChange(EDetailMode NewDetail);
  virtual UBOOL TickDemoRecord(FLOAT DeltaSeconds) { return 1; }
  virtual UBOOL TickDemoPlayback(FLOAT DeltaSeconds) { return 1; }
  virtual void UpdateTime(ALevelInfo* Info);
  // Pause queries (LevelTick.cpp).
  virtual UBOOL IsPaused();
  virtual UBOOL IsLowLevelPaused();
  virtual UBOOL IsVeviraPaused();
  virtual void WelcomePlayer(UNetConnection* Connection, const TCHAR* Optional = "") {}
  virtual void BuildRenderData();

  // The level info (entry 0 of the actor list), or null.
  ALevelInfo* GetLevelInfo() const;
  // The zone actor of a zone number: the level info without a model, for a
  // number outside 1..63, or for a zone without an actor.
  AZoneInfo* GetZoneActor(INT iZone);
  // Rebuilds the zones' terrain lists.
  void UpdateTerrainArrays();
  // The next sound handle: 1 to 65535, wrapping past 0.
  INT IncrementSoundHandle();
  // The handle the next play takes (1 to 65535).
  INT CurrentSoundHandle() const { return NextSoundHandle > 0 && NextSoundHandle <= 0xFFFF ? NextSoundHandle : 1; }

  // Spawning and destroying actors (LevelSpawn.cpp). Every failure answers
  // null or 0 and reports nothing.
  // A new actor of Class at Location (moved to a free spot when it collides
  // with the world), with its start-up events run; null when it may not be
  // spawned, no spot is free, or it destroyed itself or encroached.
  AActor* SpawnActor(UClass* Class, FName ActorName, const FVector& Location, const FRotator& Rotation,
                     AActor* Template = nullptr, UBOOL bIgnoreCollision = 0, UBOOL bFromRemote = 0,
                     AActor* NewOwner = nullptr, APawn* CausingPawn = nullptr);
  // Runs the spawn sequence again on an existing actor of the level.
  AActor* RespawnActor(AActor* Actor, UClass* Class, FName ActorName, const FVector& Location,
                       const FRotator& Rotation, AActor* Template = nullptr, UBOOL bIgnoreCollision = 0,
                       UBOOL bFromRemote = 0, AActor* NewOwner = nullptr, APawn* CausingPawn = nullptr);
  // The index of Actor in Actors, or -1.
  INT GetActorIndex(AActor* Actor);
  // Removes empty and destroyed entries from the dynamic part of Actors.
  virtual void CompactActors();
  // Ends the actor and parks it on DestroyedActors: 1 when it is (or already
  // was) destroyed, 0 when it may not be destroyed. bForced has no effect.
  virtual UBOOL DestroyActor(AActor* Actor, UBOOL bForced = 0);
  // Deletes destroyed actors: all with bForce or when 128 or more wait, else
  // only those with bFreeWithoutScan. Without force Actors is compacted first.
  virtual void CleanupDestroyed(UBOOL bForce);
  virtual ABrush* SpawnBrush();

  // Players (LevelLogin.cpp).
  // Gives the viewport a camera: the first free one tagged with the
  // viewport's name, else a new one.
  virtual void SpawnViewActor(UViewport* Viewport);
  // Logs the player in through the game info and accepts the items it
  // carried from the previous level (TravelData); the player controller, or
  // null with Error as the game info left it.
  virtual APlayerController* SpawnPlayActor(UPlayer* Player, ENetRole PeerRole, const FURL& URL, FString& Error);
  // Keep viewports on their cameras across a reload of the same level:
  // RememberActors detaches this level's actors from the client's viewports
  // keeping their view settings; ReconcileActors attaches each viewport to
  // its camera again (or a new one) and destroys cameras without a viewport.
  virtual void RememberActors();
  virtual void ReconcileActors();

  // Moving actors (LevelMove.cpp). Each keeps the collision hash, zone,
  // physics volume, touches and attached actors in step with the actor.
  // Sweeps the actor by Delta, stopping 2 units short of the first blocking
  // hit (Hit.Time rescaled to Delta); 1 when it moved or turned.
  UBOOL MoveActor(AActor* Actor, const FVector& Delta, const FRotator& NewRotation, FCheckResult& Hit,
                  UBOOL bTest = 0, UBOOL bIgnorePawns = 0, UBOOL bIgnoreBases = 0, UBOOL bNoFail = 0);
  // Teleports the actor, to a free spot near DestLocation unless bNoCheck.
  UBOOL FarMoveActor(AActor* Actor, const FVector& DestLocation, UBOOL bTest = 0, UBOOL bNoCheck = 0,
                     UBOOL bAttachedMove = 0);
  // 1 when the actor may not stand at the test pose (an actor it encroaches
  // on refused); pawns in an encroacher's way are pushed aside first.
  UBOOL CheckEncroachment(AActor* Actor, const FVector& TestLocation, const FRotator& TestRotation,
                          UBOOL bTouchNotify, AActor** EncroachedActor = nullptr);
  // 1 when Location, perhaps adjusted, is free of level geometry for a
  // cylinder of Extent.
  UBOOL FindSpot(const FVector& Extent, FVector& Location);
  // The vertical adjustment of FindSpot.
  UBOOL CheckSlice(FVector& Location, const FVector& Extent, INT& bSliceObstructed);
  // Drops the actor onto what lies below it; with bAlign it takes the floor's
  // slope. 0 when nothing is below or the spot is not free.
  UBOOL ToFloor(AActor* InActor, UBOOL bAlign, AActor* IgnoreActor = nullptr);

  // Collision queries (LevelCollision.cpp). Trace flags are ETraceBits.
  // Every hit of a line or of a box swept from Start to End, by increasing
  // time, on Mem; level geometry is asked only with Info and TB_WorldBsp.
  FCheckResult* MultiLineCheck(FMemStack& Mem, const FVector& End, const FVector& Start, const FVector& Extent,
                               ALevelInfo* Info, DWORD TraceFlags, AActor* SourceActor);
  // 1 when nothing was hit; else 0 with Hit the first hit (its Next cleared).
  UBOOL SingleLineCheck(FCheckResult& Hit, AActor* SourceActor, const FVector& End, const FVector& Start,
                        DWORD TraceFlags, const FVector& Extent = FVector(0.f, 0.f, 0.f));
  // What a box of half-size Extent at Location overlaps, on Mem.
  FCheckResult* MultiPointCheck(FMemStack& Mem, const FVector& Location, const FVector& Extent,
                                DWORD ExtraNodeFlags, ALevelInfo* Info, UBOOL bActors, UBOOL bOnlyWorldGeometry,
                                UBOOL bSingleResult);
  // 1 with Hit set when the box touches level geometry (the BSP model, terrain
  // or a level-geometry actor).
  UBOOL EncroachingWorldGeometry(FCheckResult& Hit, const FVector& Location, const FVector& Extent,
                                 DWORD ExtraNodeFlags, ALevelInfo* Info);
};

// The type of the game engine's pending-level reference. No pending level is
// ever made in this system.
class UPendingLevel : public ULevelBase {
  DECLARE_ABSTRACT_CLASS(UPendingLevel, ULevelBase, CLASS_Abstract, "Engine")

public:
  FStringNoInit Error;

  virtual ~UPendingLevel() { ConditionalDestroy(); }
};
