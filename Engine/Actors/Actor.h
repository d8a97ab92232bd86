// The actor base: UActorLite, the light-weight base of actors and of the
// light-weight navigation points, and AActor, the base of everything placed in
// a level, with its fields, flag words, virtual operations in slot order and
// the timed flag FFlag. Transforms and the matrix pools are in MatrixPool.h.
// Every engine subsystem may include this header.
#pragma once

#include "Core/Foundation/MathCheckResult.h"
#include "Core/Foundation/MathCurve.h"
#include "Core/Foundation/MathTypes.h"
#include "Core/Object/Object.h"
#include "Engine/Actors/EngineNames.h"

class AActor;
class AController;
class AHUD;
class AInventory;
class AKConstraint;
class ALevelInfo;
class APawn;
class AHUD;
class APhysicsVolume;
struct _FKRigidBodyState;
class APlayerController;
class AProjector;
class AVolume;
class AZoneInfo;
class UActorLite;
class UCanvas;
class UFontInfo;
class ULevel;
class UCanvas;
class UFontInfo;
class UMaterial;
class UMesh;
class UMeshInstance;
class UModel;
class ULodMesh;
struct FExtSkelMeshAttachmentPartDescription;
struct FExtSkelMeshAttachmentSocketDescription;
class UPrimitive;
class UReachSpec;
class USound;
class UStaticMesh;
class UStaticMeshInstance;
class UConvexVolume;
class FDynamicActor;
class FDynamicLight;
class FLevelSceneNode;
class FRenderInterface;
struct FProjectorRenderInfo;
struct FStaticProjectorInfo;

// Where a location lies: its zone, BSP leaf and zone number.
struct FPointRegion {
  AZoneInfo* Zone;
  INT iLeaf;
  BYTE ZoneNumber;
};

// A timed boolean of AI actors: set and cleared with the level's time, and
// cleared by itself once Duration (when above 0.00001) has passed.
struct FFlag {
  BYTE Value;
  BYTE bJustSet;
  BYTE bJustCleared;
  FLOAT SetTime;
  FLOAT ClearTime;
  FLOAT Duration;
};

// The light-weight base: what route finding needs of a navigation node.
class UActorLite : public UObject {
  DECLARE_CLASS(UActorLite, UObject, 0, "Engine")

public:
  // Kind bits as loaded (0x40000000 full actor, 0x80000000 light node); code
  // decides the kind by class (IsA), never by these bits.
  static constexpr DWORD KIND_LightNavPoint = 0x80000000u;
  static constexpr DWORD KIND_ActorNavPoint = 0x40000000u;
  DWORD KindFlags;
  TArrayNoInit<UReachSpec*> PathList;  // outgoing reach links
  UActorLite* NextNavigationPoint;     // link of the level info's list

  virtual ~UActorLite() { ConditionalDestroy(); }
};

// AActor's event records.
struct AActor_eventAnimEnd_Parms {
  INT Channel;
};
struct AActor_eventGetHumanReadableName_Parms {
  FString ReturnValue;
};
// The events about one other actor share one record.
struct AActor_eventOther_Parms {
  AActor* Other;
};
typedef AActor_eventOther_Parms AActor_eventTouch_Parms;
typedef AActor_eventOther_Parms AActor_eventUnTouch_Parms;
typedef AActor_eventOther_Parms AActor_eventGainedChild_Parms;
typedef AActor_eventOther_Parms AActor_eventLostChild_Parms;
typedef AActor_eventOther_Parms AActor_eventAttach_Parms;
typedef AActor_eventOther_Parms AActor_eventDetach_Parms;
typedef AActor_eventOther_Parms AActor_eventEncroachedBy_Parms;
typedef AActor_eventOther_Parms AActor_eventRanInto_Parms;
typedef AActor_eventOther_Parms AActor_eventBump_Parms;
// Trigger: the other actor and the pawn that instigated it.
struct AActor_eventTrigger_Parms {
  AActor* Other;
  APawn* EventInstigator;
};
// An event about one other actor whose answer refuses something.
struct AActor_eventEncroachingOn_Parms {
  AActor* Other;
  DWORD ReturnValue;
};
// A trace passed through the actor (collision octree, TB_TraceTouch).
struct AActor_eventTraceTouch_Parms {
  AActor* Other;
  FVector HitLocation;
  FVector HitNormal;
  FVector TraceEnd;
  FVector TraceStart;
  FVector TraceExtent;
  INT TraceFlags;
};
struct AActor_eventZoneChange_Parms {
  AZoneInfo* NewZone;
};
struct AActor_eventPhysicsVolumeChange_Parms {
  APhysicsVolume* NewVolume;
};
struct AActor_eventPostZULMessage_Parms {
  UObject* Message;
};
struct AActor_eventTick_Parms {
  FLOAT DeltaTime;
};
// A rigid body of the actor hit something (velocity and position in engine
// units).
struct AActor_eventKImpact_Parms {
  AActor* Other;
  FVector Pos;
  FVector ImpactVel;
  FVector ImpactNorm;
};

// Network roles: an actor's LocalNetRole (its role on this machine) and
// PeerNetRole (its role on the other side). In a standalone game actors are
// authorities.
enum ENetRole : BYTE {
  ROLE_None = 0,
  ROLE_DumbProxy = 1,
  ROLE_SimulatedProxy = 2,
  ROLE_AutonomousProxy = 3,
  ROLE_Authority = 4,
};

// The physics modes (PhysicsMode); script and package data store the numbers.
enum EPhysics : BYTE {
  PHYS_None = 0,            // only rotation physics
  PHYS_Walking = 1,
  PHYS_Falling = 2,
  PHYS_Swimming = 3,
  PHYS_Flying = 4,
  PHYS_Rotating = 5,        // no translation
  PHYS_Projectile = 6,
  PHYS_Unused = 7,
  PHYS_MovingBrush = 8,     // movers gliding between keys
  PHYS_Spider = 9,          // clinging to walls and ceilings
  PHYS_Trailer = 10,        // following the owner
  PHYS_Ladder = 11,
  PHYS_RootMotion = 12,     // moved by the animation's root bone
  PHYS_Kinetic = 13,        // a rigid body driven by the physics kit
  PHYS_KineticRagDoll = 14, // a rigid body of the physics kit's own
};

// The colour of three bytes of hue, saturation and value (the actors'
// ambient and unlit colours), each component 0..1.
FVector ByteHSVColour(BYTE Hue, BYTE Saturation, BYTE Value);

class AActor : public UActorLite {
  DECLARE_CLASS(AActor, UActorLite, 0x800, "Engine")

public:
  // First flag word.
  static constexpr DWORD bNotMovable = 0x80000000u;
  static constexpr DWORD bHidden = 0x40000000u;
  static constexpr DWORD bNotDestroyable = 0x20000000u;
  static constexpr DWORD bDestroyed = 0x10000000u;
  static constexpr DWORD bDynamicLight = 0x08000000u;
  static constexpr DWORD bTimerRepeats = 0x04000000u;
  static constexpr DWORD bTrailerUsesOwnerRotation = 0x02000000u;
  static constexpr DWORD bSkipAtLowDetail = 0x01000000u;
  static constexpr DWORD bActorFlags_00800000 = 0x00800000u;
  static constexpr DWORD bKeepsRelativeOffsetOnRebase = 0x00400000u;
  static constexpr DWORD bSkipTickWhenUnseen = 0x00200000u;
  static constexpr DWORD bActorFlags_00100000 = 0x00100000u;
  static constexpr DWORD bLevelGeometry = 0x00080000u;
  static constexpr DWORD bAcceptsProjectors = 0x00040000u;
  static constexpr DWORD bOrientOnLanding = 0x00020000u;
  static constexpr DWORD bOnlyAffectPawns = 0x00010000u;
  static constexpr DWORD bActorFlags_00008000 = 0x00008000u;
  static constexpr DWORD bIgnoresEncroachers = 0x00004000u;
  static constexpr DWORD bActorFlags_00002000 = 0x00002000u;
  static constexpr DWORD bDrawBeforePostOpaqueEffects = 0x00001000u;
  static constexpr DWORD bAllowDistanceFade = 0x00000800u;
  static constexpr DWORD bSkipZoneVolumeTest = 0x00000400u;
  static constexpr DWORD bNeverFarCull = 0x00000200u;
  static constexpr DWORD bInverseDistanceFade = 0x00000100u;
  static constexpr DWORD bMustHaveOwner = 0x00000080u;  // not drawn without an owner
  static constexpr DWORD bActorFlags_00000040 = 0x00000040u;
  static constexpr DWORD bSurfaceTypeFromMesh = 0x00000020u;
  static constexpr DWORD bLightGroup = 0x00000010u;
  static constexpr DWORD bIgnoreZoneAmbient = 0x00000008u;
  static constexpr DWORD bOwnerNoSee = 0x00000004u;     // not drawn in its owner's own view
  static constexpr DWORD bOnlyOwnerSee = 0x00000002u;   // drawn only in its owner's own view
  static constexpr DWORD bCorona = 0x00000001u;
  // Second flag word.
  static constexpr DWORD bLightBloom = 0x80000000u;
  static constexpr DWORD bOcclusionTestedStaticLights = 0x40000000u;
  static constexpr DWORD bAcceptsDynamicLights = 0x20000000u;
  static constexpr DWORD bLightChanged = 0x10000000u;
  static constexpr DWORD bRigidAttach = 0x08000000u;
  static constexpr DWORD bUnlit = 0x04000000u;
  static constexpr DWORD bUseBoneCollision = 0x02000000u;    // traces may hit its bone boxes
  static constexpr DWORD bSpecialTraceTarget = 0x01000000u;
  static constexpr DWORD bAnimateByOwner = 0x00800000u;      // its skeletal mesh copies the owner's pose
  static constexpr DWORD bUseBaseAmbientLight = 0x00400000u;
  static constexpr DWORD bDistanceFade = 0x00200000u;
  static constexpr DWORD bFrozenPose = 0x00100000u;          // the pose is never re-evaluated
  static constexpr DWORD bDistanceAnimUpdate = 0x00080000u;  // far from the viewer, poses skip updates
  static constexpr DWORD bFitWhenPlaced = 0x00040000u;
  static constexpr DWORD bTravels = 0x00020000u;
  static constexpr DWORD bMoveAllowed = 0x00010000u;
  static constexpr DWORD bNoClipOptimization = 0x00008000u;  // never GX-clipped as a small object
  static constexpr DWORD bEditorHighlight = 0x00004000u;     // drawn highlighted under the selection show flag
  static constexpr DWORD bFindBaseAtStart = 0x00002000u;
  static constexpr DWORD bBeingDestroyed = 0x00001000u;
  static constexpr DWORD bDrawBaseLast = 0x00000800u;       // an extended mesh's parts are drawn before its base
  static constexpr DWORD bUnlitColor = 0x00000400u;         // unlit, drawn in the Unlit* colour
  static constexpr DWORD bUseCylinderCollision = 0x00000200u;  // a static mesh collides as the cylinder
  static constexpr DWORD bHasKineticModel = 0x00000100u;  // the rigid-body model's box joins the collision box
  static constexpr DWORD bTickWhilePaused = 0x00000080u;
  static constexpr DWORD bFullAmbientVolume = 0x00000040u;
  static constexpr DWORD bCollidesWithActors = 0x00000020u;
  static constexpr DWORD bCollidesWithWorld = 0x00000010u;
  static constexpr DWORD bBlocksActors = 0x00000008u;
  static constexpr DWORD bBlocksPlayers = 0x00000004u;
  static constexpr DWORD bBlocksPawnKindOne = 0x00000002u;
  static constexpr DWORD bBlocksPawnKindTwo = 0x00000001u;
  // Third flag word.
  static constexpr DWORD bBlockPlayersSpecialVolume = 0x80000000u;
  static constexpr DWORD bTraceBlocking = 0x40000000u;
  static constexpr DWORD bBlocksRigidBodies = 0x20000000u;  // overlap checks for rigid bodies report it
  static constexpr DWORD bCanOverlap = 0x10000000u;
  static constexpr DWORD bStopsBoxTraces = 0x08000000u;     // swept boxes and point checks stop on it
  static constexpr DWORD bRigidBodyContacts = 0x04000000u;
  static constexpr DWORD bStopsLineTraces = 0x02000000u;    // lines stop on it
  static constexpr DWORD bVolumeExempt = 0x01000000u;
  static constexpr DWORD bTraceFlagged = 0x00800000u;
  static constexpr DWORD bIgnoreOutsideWorld = 0x00400000u;
  static constexpr DWORD bBounce = 0x00200000u;
  static constexpr DWORD bFixedRotationDir = 0x00100000u;
  static constexpr DWORD bTurnToFocus = 0x00080000u;
  static constexpr DWORD bInterpolating = 0x00040000u;
  static constexpr DWORD bTeleported = 0x00020000u;
  // Two render flags without a known place in the flag words; they take
  // these two free bits of the third word.
  static constexpr DWORD bNeverSort = 0x00010000u;             // never drawn back to front
  static constexpr DWORD bDrawAttachmentsFirst = 0x00008000u;  // bone attachments drawn before the mesh
  static constexpr DWORD bSkipStartupEvents = 0x00004000u;
  static constexpr DWORD bActorFlags3_00002000 = 0x00002000u;
  static constexpr DWORD bNotInStandalone = 0x00001000u;   // drawn only in a networked level
  static constexpr DWORD bListenServerOnly = 0x00000800u;  // drawn only on a listen server
  static constexpr DWORD bActorFlags3_00000400 = 0x00000400u;
  static constexpr DWORD bActorFlags3_00000200 = 0x00000200u;
  static constexpr DWORD bActorFlags3_00000100 = 0x00000100u;
  static constexpr DWORD bForcedStatic = 0x00000080u;
  static constexpr DWORD bFreeWithoutScan = 0x00000040u;
  // Runtime flag word.
  static constexpr DWORD bTickedParity = 0x80000000u;
  static constexpr DWORD bTransformChanged = 0x40000000u;
  static constexpr DWORD bLocalToWorldValid = 0x20000000u;
  static constexpr DWORD bWorldToLocalValid = 0x10000000u;
  // Fields, in declaration order.
  AActor* Owner;
  AActor* Base;
  ALevelInfo* LevelInfo;
  ULevel* XLevel;
  UMesh* Mesh;
  UStaticMesh* StaticMesh;
  UStaticMeshInstance* StaticMeshInstance;  // the static mesh's baked lighting, stored with the level
  UMeshInstance* MeshInstance;
  FDynamicActor* ActorRenderData;  // owned render record
  FDynamicLight* LightRenderData;  // owned render-side light record
  APawn* ResponsiblePawn;
  USound* AmbientSound;
  UMaterial* SpriteTexture;
  UMaterial* ActorMaterial;  // what some actors draw with (wires, water), or none
  UModel* Brush;
  APhysicsVolume* CurrentPhysicsVolume;
  UConvexVolume* ConvexVolume;
  AActor* DestroyedNext;
  UObject* RigidBodyParams;  // owned rigid-body parameters
  FVector Location;
  FRotator Rotation;
  FVector Velocity;
  FVector Acceleration;
  FMatrix* CachedLocalToWorld;  // slot in the local-to-world pool, or null
  FMatrix* CachedWorldToLocal;  // slot in the world-to-local pool, or null
  FMatrix* HardRelMatrix;       // allocated on first use, freed with the actor
  DWORD ActorFlags;
  DWORD ActorFlags2;
  DWORD ActorFlags3;
  FLOAT SpawnTime;
  BYTE PhysicsMode;
  BYTE SurfaceType;
  BYTE DrawType;
  BYTE PeerNetRole;
  BYTE LocalNetRole;
  BYTE RenderStyle;
  BYTE AmbientLightScale;
  BYTE AmbientLightHue;
  BYTE AmbientLightSaturation;
  BYTE AmbientLightBrightness;
  BYTE AmbientLightAlpha;
  BYTE SoundVolume;
  BYTE RenderCacheState;  // the renderer's cache of the actor; 0 = to be built again
  BYTE SoundEmission;     // 3 once the audio device started a positional sound on the actor
  DWORD RuntimeFlags;
  FColor LightingColor;
  FColor RenderColor;  // the canvas's DrawActor copies the drawn actor's into the player's
  FLOAT LightRadius;
  INT RenderRevision;
  FName RenderZoneTag;
  FName AttachBoneName;
  FLOAT LifeRemaining;
  FPointRegion Region;
  FLOAT TimerInterval;
  FLOAT LastRenderedTime;
  FName Tag;
  TArrayNoInit<INT> RenderLeaves;
  FLOAT TimerElapsed;
  TArrayNoInit<AActor*> TouchList;
  TArrayNoInit<INT> OctreeNodes;
  // The physics step's tags, written only by the physics glue: the step that
  // last called the actor, and the joined group it belongs to.
  INT KStepTag;
  INT RigidJointGroup;
  FLOAT KRotationError;  // the rigid-body step's accumulated rotation error (radians)
  FName StartBaseTag;
  TArrayNoInit<AActor*> AttachedActors;
  FVector RelativeLocation;
  FRotator RelativeRotation;
  TArrayNoInit<FProjectorRenderInfo*> DynamicProjectors;
  TArrayNoInit<FStaticProjectorInfo*> StaticProjectors;
  FLOAT DrawScale;
  FVector DrawScale3D;
  FVector PivotOffset;
  TArrayNoInit<UMaterial*> Skins;
  FLOAT CollisionRadius;
  FLOAT CollisionHeight;
  TArrayNoInit<BYTE> ExcludedBoneBranches;
  // Pose updates skipped by distance (bDistanceAnimUpdate): the skip, its
  // cap without a sequence's own, and the ticks left until the next update.
  BYTE AnimUpdateSkip;
  BYTE MaxAnimUpdateSkip;
  BYTE AnimUpdateCountdown;
  // The colour an unlit actor with bUnlitColor is drawn in: hue, saturation
  // and value, and alpha.
  BYTE UnlitHue;
  BYTE UnlitSaturation;
  BYTE UnlitValue;
  BYTE UnlitAlpha;
  // Scales the static lights baked into the static mesh's instance colours.
  FLOAT LightingScale;
  // The ambient sound's pitch: 64 plays it as recorded (pitch = SoundPitch / 64).
  BYTE SoundPitch;
  // The root bone's world position less the actor's location, at the last
  // pose evaluation.
  FVector RootOffset;
  DWORD ProjectorMask;
  // The first item of the actor's inventory chain (each item links the next).
  AInventory* FirstInventory;
  // Seconds left of a latent wait of state code (Sleep); -1 ends it at the next poll.
  FLOAT LatentSeconds;
  // Movement state of the physics modes (Engine/Movement/).
  AActor* PendingTouch;      // head of the actors waiting for PostTouch, linked through their own PendingTouch
  FLOAT Mass;                // buoyancy, pushing, a draw-type-1 trailer's distance
  FLOAT Buoyancy;
  FRotator RotationRate;     // turn rate per axis, units per second
  FRotator DesiredRotation;  // where bTurnToFocus turns the actor
  // Light and render settings: what kind of light the actor gives (type by
  // brightness animation, effect by falloff), its colour and animation, its
  // corona's fade rate; the renderer's sort class, light budget, the offset
  // of its lighting sphere, its cull distance, and the light revision that
  // its light record follows.
  BYTE LightType;
  BYTE LightEffect;
  BYTE LightHue;
  BYTE LightSaturation;
  BYTE LightPeriod;
  BYTE LightPhase;
  BYTE LightCone;
  BYTE SpecialSort;
  BYTE MaxLights;
  FLOAT LightBrightness;
  FLOAT CoronaFadeRate;
  FVector LightingOffset;
  FLOAT CullDistance;
  INT LightRevision;
  // How the actor pushes particles of emitters it touches: type 1 pushes
  // those within ForceRadius, scaled by ForceScale; 0 does not push.
  BYTE ForceType;
  FLOAT ForceRadius;
  FLOAT ForceScale;
  // Written only by the collision octree: the actor's box grown by the octree's
  // margin, its centre and half-size, the number of the last query that
  // examined it, and whether it was filtered into a single node.
  FBox HashBox;
  FVector HashBoxCenter;
  FVector HashBoxExtent;
  INT HashTag;
  UBOOL bHashSingleNode;

  virtual ~AActor();
  // Class defaults: every actor stops line and box traces unless its class
  // or its own flags say otherwise; the movement fields' script defaults.
  void StaticConstructor();

  // UObject operations.
  void ProcessEvent(UFunction* Function, void* Parms, void* Result = nullptr) override;
  UBOOL ProcessRemoteFunction(UFunction* Function, void* Parms, FFrame* Stack) override { return 0; }
  void PostLoad() override;
  void Destroy() override;
  void Serialize(FArchive& Ar) override;
  UBOOL IsPendingKill() override { return (ActorFlags & bDestroyed) != 0; }
  // Runs the actor's state code for one tick (ActorTick.cpp).
  void ProcessState(FLOAT DeltaSeconds) override;
  void PostEditChange() override;
  void PreEditUndo() override;
  void PostEditUndo() override;
  void NetDirty(UProperty* Property) override {}

  // Operations AActor adds, in slot order.
  virtual INT* GetOptimizedRepList(BYTE* InDefault, void* Retire, INT* Ptr, void* Map, void* Channel) { return Ptr; }
  virtual APawn* GetPlayerPawn() const { return nullptr; }
  virtual UBOOL IsPlayer() { return 0; }
  virtual FLOAT GetNetPriority(AActor* Sent, FLOAT Time, FLOAT Lag) { return 0.f; }
  virtual FLOAT WorldLightRadius() const { return 25.f * (1.f + LightRadius); }
  virtual UBOOL Tick(FLOAT DeltaTime, INT TickType);
  virtual void PostEditMove() {}
  virtual void PostEditLoad() {}
  virtual void PreRaytrace() {}
  virtual void PostRaytrace() {}
  virtual void Spawned() {}
  virtual void PreNetReceive() {}
  virtual void PostNetReceive() {}
  virtual void PostNetReceiveLocation() {}
  virtual UMaterial* GetSkin(INT Index);
  virtual UBOOL ShouldTickInEntry() { return 0; }
  virtual FCoords ToLocal() const;
  virtual FCoords ToWorld() const;
  virtual FMatrix LocalToWorld();
  virtual FMatrix WorldToLocal();
  virtual void PostScriptDestroyed() {}
  virtual UBOOL ShouldTrace(AActor* SourceActor, DWORD TraceFlags);
  virtual UPrimitive* GetPrimitive();
  virtual UBOOL ShouldTraceIndirect(AActor* SourceActor) { return 1; }
  virtual void NotifyBump(AActor* Other);
  virtual void SetBase(AActor* NewBase, FVector NewFloor = FVector(0, 0, 1), INT bNotifyActor = 1);
  virtual void NotifyAnimEnd(INT Channel);
  virtual void UpdateAnimation(FLOAT DeltaSeconds);
  // FinishAnim's wait: starts it on the channel in LatentSeconds, and
  // whether the channel is done (AnimationNatives.cpp).
  virtual void StartAnimPoll();
  virtual UBOOL CheckAnimFinished(INT Channel);
  virtual UBOOL CheckOwnerUpdated();
  virtual void TickAuthoritative(FLOAT DeltaSeconds);
  // The first steps of a tick: "Tick", the state code, the timers and the
  // life span (destroying the actor when it runs out); false when the actor
  // is gone or being destroyed.
  UBOOL TickScriptAndLifeSpan(FLOAT DeltaSeconds);
  virtual void TickSimulated(FLOAT DeltaSeconds);
  virtual void TickSpecial(FLOAT DeltaSeconds) {}
  virtual UBOOL PlayerControlled() { return 0; }
  virtual UBOOL IsNetRelevantFor(APlayerController* RealViewer, AActor* Viewer, FVector SrcLocation) { return 0; }
  virtual UBOOL DelayScriptReplication(FLOAT LastFullUpdateTime) { return 0; }
  virtual void DrawSprite(FLevelSceneNode* SceneNode, FRenderInterface* RI);
  virtual void RenderTextInfo(FLevelSceneNode* SceneNode, FRenderInterface* RI) {}
  virtual FLOAT GetAmbientVolume(FLOAT Attenuation);
  virtual void SetZone(UBOOL bTest, UBOOL bForceRefresh);
  virtual void SetVolumes();
  virtual void SetVolumes(const TArray<AVolume*>& Volumes);
  virtual void PostBeginPlay() { OctreeNodes.Shrink(); }
  virtual void PreSaveGame() {}
  virtual void PostSaveGame() {}
  virtual void PreLoadGame() {}
  virtual void PostLoadGame() {}
  // Movement physics (Engine/Movement/): the mode change, one tick of the
  // actor's mode, and the steps the modes share. Every move goes through the
  // level's MoveActor or FarMoveActor; the modes re-read PhysicsMode and
  // bDestroyed after every move and event.
  virtual void setPhysics(BYTE NewPhysics, AActor* NewFloor = nullptr, FVector NewFloorNormal = FVector(0, 0, 1));
  virtual void performPhysics(FLOAT DeltaSeconds);
  virtual void BoundProjectileVelocity();
  virtual void processHitWall(FVector HitLocation, FVector HitNormal, AActor* HitActor);
  virtual void processLanded(FVector HitLocation, FVector HitNormal, AActor* HitActor, FLOAT RemainingTime,
                             INT Iterations);
  virtual void physFalling(FLOAT DeltaTime, INT Iterations);
  virtual FRotator FindSlopeRotation(FVector FloorNormal, FRotator NewRotation);
  // Adds the volume's buoyancy and fluid friction to the two values, which
  // the caller sets to 0 first.
  virtual void GetNetBuoyancy(FLOAT& NetBuoyancy, FLOAT& NetFluidFriction);
  virtual void SmoothHitWall(FVector HitLocation, FVector HitNormal, AActor* HitActor);
  virtual void stepUp(FVector GravDir, FVector DesiredDir, FVector Delta, FCheckResult& Hit);
  // Whether the actor passes HitActor at zero size (projectiles only).
  virtual UBOOL ShrinkCollision(AActor* HitActor) { return 0; }
  virtual void* getKModel() const;
  // The rigid-body mode (Engine/Physics/KineticMode.cpp): the frame's
  // handler, and the work before and after each world step.
  virtual void physKinetic(FLOAT DeltaTime);
  virtual void preKineticStep(FLOAT DeltaTime);
  virtual void postKineticStep();
  // Before contacts are generated: each repulsor of a rigid body's
  // parameters casts its ray and keeps its contact (Engine/Physics/SVehicle.cpp).
  virtual void preContactUpdate();
  // Whether a repulsor's line check may hit Other: every actor stops them.
  virtual UBOOL KRepulsorsShouldHit(AActor* Other) { return 1; }
  virtual void KTermSVehicleDynamics() {}
  // The level geometry the actor stands for: itself when it is level
  // geometry (bLevelGeometry), else none; a door node answers its movers.
  virtual AActor* AssociatedLevelGeometry() { return (ActorFlags & bLevelGeometry) ? this : nullptr; }
  virtual UBOOL HasAssociatedLevelGeometry(AActor* Other) { return (ActorFlags & bLevelGeometry) && Other == this; }
  virtual FVector GetDestination() { return Location; }
  // Starts the sequence on the channel of the actor's mesh instance; root-
  // offset modes 1 and 2 carry the old sequence's root offset into the
  // actor, 3 and 4 move it by the new sequence's whole root displacement
  // (1 and 3 also turn it). The instance's result; 0 without a mesh
  // (Engine/Animation/AnimationNatives.cpp).
  virtual INT PlayAnim(INT Channel, FName SequenceName, FLOAT PlayAnimRate, FLOAT TweenTime, INT Loop,
                       INT bRootMotion, BYTE RootOffsetMode);
  virtual AActor* GetProjectorBase();
  virtual UBOOL IsABrush() { return 0; }
  virtual UBOOL IsAMover() { return 0; }
  virtual UBOOL IsAVolume() { return 0; }
  virtual UBOOL IsAPlayerController() { return 0; }
  virtual UBOOL IsAPawn() { return 0; }
  virtual UBOOL IsAProjectile() { return 0; }
  virtual APawn* GetAPawn() { return nullptr; }
  virtual APlayerController* GetTopPlayerController();
  // Offers the sound to every player that may hear it, all with one handle
  // from the level's counter; 0 for no sound, else the handle
  // (ActorPresentationNatives.cpp).
  virtual INT PlayOwnedSound(USound* Sound, BYTE Slot, FLOAT Volume, INT bNoOverride, FLOAT Radius, FLOAT Pitch,
                             INT A, INT B, FName SoundName);
  virtual UBOOL RotateWithTeleportToRoot() { return 1; }
  // A HUD asks the actor to draw its own part of the display (Mode by the
  // actor's kind); nothing by default.
  virtual void DrawZULHud(UCanvas* Canvas, AHUD* HUD, UFontInfo* FontInfo, INT Mode) {}
  virtual void PreRenderActor() {}

  // Queries every subsystem uses.
  ULevel* GetLevel() const { return XLevel; }
  UBOOL IsBrush();
  UBOOL IsVolumeBrush();
  UBOOL IsMovingBrush();
  UBOOL IsEncroacher();
  UBOOL IsJoinedTo(const AActor* Other) const;
  UBOOL IsBasedOn(const AActor* Other) const;
  UBOOL IsOwnedBy(const AActor* Other) const;
  AActor* GetTopOwner();
  UBOOL IsAnimating(INT Channel = 0);
  FName GetSortName();
  void SetSkeletalBranchExclusion(FName BoneName);
  void UnsetSkeletalBranchExclusion(FName BoneName);
  UBOOL IsInOctree() const { return OctreeNodes.Num() > 0; }
  UBOOL CollidesWithActors() const { return (ActorFlags2 & bCollidesWithActors) != 0; }
  // The actor's render record, made on first request and brought up to the
  // actor's render revision.
  FDynamicActor* GetActorRenderData();
  // The actor's light record, made on first request and brought up to its
  // light revision (DynamicLight.cpp).
  FDynamicLight* GetLightRenderData();
  // How much of the class's default life span has passed, 0 to 1; 0 for a
  // class without one.
  FLOAT LifeFraction();
  // A static brush of the level geometry that is not a volume.
  UBOOL IsStaticBrush();
  void ClearOctreeData() { OctreeNodes.Empty(); }

  // Collision, touching and draw settings (ActorCollision.cpp). Each setter
  // keeps the level's collision hash in step and sets bTransformChanged.
  void SetCollision(UBOOL NewCollideActors, UBOOL NewBlockActors, UBOOL NewBlockPlayers);
  void SetCollisionSize(FLOAT NewRadius, FLOAT NewHeight);
  void SetDrawScale(FLOAT NewScale);
  void SetDrawScale3D(FVector NewScale3D);
  void SetStaticMesh(UStaticMesh* NewStaticMesh);
  void SetDrawType(BYTE NewDrawType);
  void OnlyAffectPawns(UBOOL bNewOnlyAffectPawns);
  // Touching: each actor keeps the other in its TouchList.
  void BeginTouch(AActor* Other);
  void EndTouch(AActor* Other, UBOOL bNoNotifySelf);
  UBOOL IsOverlapping(UActorLite* Other, FCheckResult* Hit = nullptr);
  UBOOL IsBlockedBy(AActor* Other);
  // Render-record upkeep and the actor whose ambient light applies.
  void ClearRenderData();
  void UpdateRenderData();
  void UpdateAmbientColor();
  AActor* GetAmbientLightingActor();

  // Natives of the collision and draw settings.
  DECLARE_FUNCTION(execSetCollision);
  DECLARE_FUNCTION(execOnlyAffectPawns);
  DECLARE_FUNCTION(execSetCollisionSize);
  DECLARE_FUNCTION(execSetDrawScale);
  DECLARE_FUNCTION(execSetDrawScale3D);
  DECLARE_FUNCTION(execSetStaticMesh);
  DECLARE_FUNCTION(execSetDrawType);

  // The cached transforms (MatrixPool.cpp).
  FMatrix* GetCachedLocalToWorld();
  FMatrix* GetCachedWorldToLocal();
  FMatrix* GetHardRelMatrix();

  // Owner, base and attachments (ActorAttachment.cpp).
  // Raises LostChild on the old owner and GainedChild on the new one, even
  // when the owner stays.
  void SetOwner(AActor* NewOwner);
  // RelativeRotation = the rotation in the base's frame.
  void UpdateRelativeRotation();
  // Bases the attachment on this actor at a bone of its skeletal mesh.
  UBOOL AttachToBone(AActor* Attachment, FName BoneName);
  UBOOL DetachFromBone(AActor* Attachment);
  // Attaches a part at a socket of this actor's extended skeletal mesh, by
  // names or by descriptions; 0 when refused.
  UBOOL ExtendedAttachment(AActor* Attachment, FName SocketName, FName PartName);
  UBOOL ExtendedAttachment(AActor* Attachment, FExtSkelMeshAttachmentSocketDescription* Socket,
                           FExtSkelMeshAttachmentPartDescription* Part);
  UBOOL ExtendedDetachment(AActor* Attachment);
  UBOOL ExtendedAttachmentNamedGroup(AActor* Attachment, const FString& GroupName);
  ULodMesh* GetExtendedAttachment(FName SocketName, FName PartName);

  // Movement steps every mode shares (Engine/Movement/ActorPhysics.cpp).
  // Makes what the actor stands on (within 8 units below) its base.
  void FindBase();
  // Moves by Delta, steps up low walls and slides along others; the first
  // move's success.
  UBOOL moveSmooth(FVector Delta);
  void physicsRotation(FLOAT DeltaTime);
  // Turns Current towards Desired by DeltaRate by the actor's rotation flags;
  // angles are rotator units, the result 0..65535.
  INT fixedTurn(INT Current, INT Desired, INT DeltaRate);
  // Adjusts a slide's Delta after a second wall.
  void TwoWallAdjust(FVector& DesiredDir, FVector& Delta, FVector& HitNormal, FVector& OldHitNormal, FLOAT HitTime);
  void physProjectile(FLOAT DeltaTime, INT Iterations);
  void physTrailer(FLOAT DeltaTime);
  void physRootMotion(FLOAT DeltaTime);
  // Raises FellOutOfWorld when below the zone's kill height (lowered 2500
  // under bSoftKillZ when bSoftLowered); whether it was raised.
  UBOOL CheckKillZ(UBOOL bSoftLowered);
  void eventHitWall(FVector HitLocation, FVector HitNormal, AActor* Wall);
  void eventLanded(FVector HitLocation, FVector HitNormal);
  // Script takes Damage of DamageType from InstigatedBy at HitLocation (the
  // bone or part HitName), pushed by Momentum (Inventory.cpp).
  void eventTakeDamage(INT Damage, APawn* InstigatedBy, FVector HitLocation, FVector Momentum, UClass* DamageType,
                       FName HitName);
  void eventFalling();
  void eventPostTouch(AActor* Other);
  void eventEndedRotation();
  void eventFellOutOfWorld(BYTE KillType);
  // The ragdoll mode's frame (creation, joint check, convulsions, lifters)
  // and its world-step calls: gravity and damping on the bone bodies, then
  // the bones read back from them (Engine/Physics/KineticRagdoll.cpp).
  void physKineticRagDoll(FLOAT DeltaTime);
  void physKineticRagDoll_internal(FLOAT DeltaTime);
  void preKineticStep_skeletal(FLOAT DeltaTime);
  void postKineticStep_skeletal();
  // The rigid-body mode's frame: the scripted state and the velocity-drop
  // event (Engine/Physics/KineticMode.cpp).
  void physKinetic_internal(FLOAT DeltaTime);
  // The actor's rigid body (Engine/Physics/KineticBody.cpp). Each does
  // nothing without parameters, a model or a body.
  // Whether the body is simulated now (never for a ragdoll).
  UBOOL KIsAwake();
  // Wakes the body (a ragdoll's root bone's body).
  void KWake();
  // The body's state; zeros and the identity quaternion without one.
  void KGetRigidBodyState(_FKRigidBodyState* State);
  // Adds a force and a torque (kit units) for the coming step; no wake-up.
  void KAddForces(FVector Force, FVector Torque);
  // An impulse (engine units) at Position (the centre of mass when zero) on
  // the body, or on a ragdoll's bone; wakes the body. Nothing while the
  // physics switch is off.
  void KAddImpulse(FVector Impulse, FVector Position, FName BoneName = NAME_None);
  // An angular impulse for a PHYS_Kinetic body; wakes it. Nothing while the
  // physics switch is off.
  void KAddAngularImpulse(FVector AngImpulse);
  // Sets bBlockKinetic (bRigidBodyContacts), updating the collision and the
  // obstacle flag; nothing when unchanged or for a constraint.
  void KSetBlockKinetic(UBOOL bBlock);
  // Destroys the live ragdoll and keeps its last pose for good.
  void KFreezeRagdoll();
  // Freezes the level's first ragdoll not rendered in the last 0.1 s nor
  // kept, when the level has its maximum of ragdolls.
  void KMakeRagdollAvailable();
  // Events of the rigid-body mode.
  void eventKApplyForce(FVector& Force, FVector& Torque);
  UBOOL eventKUpdateState(_FKRigidBodyState& NewState);
  void eventKVelDropBelow();
  DECLARE_FUNCTION(execKGetSimParams);
  DECLARE_FUNCTION(execKSetSimParams);
  DECLARE_FUNCTION(execKGetRBQuaternion);
  DECLARE_FUNCTION(execKGetRigidBodyState);
  DECLARE_FUNCTION(execKDrawRigidBodyState);
  DECLARE_FUNCTION(execKRBVecToVector);
  DECLARE_FUNCTION(execKRBVecFromVector);
  DECLARE_FUNCTION(execKSetMass);
  DECLARE_FUNCTION(execKGetMass);
  DECLARE_FUNCTION(execKSetInertiaTensor);
  DECLARE_FUNCTION(execKGetInertiaTensor);
  DECLARE_FUNCTION(execKSetCOMOffset);
  DECLARE_FUNCTION(execKGetCOMOffset);
  DECLARE_FUNCTION(execKGetCOMPosition);
  DECLARE_FUNCTION(execKSetDampingProps);
  DECLARE_FUNCTION(execKGetDampingProps);
  DECLARE_FUNCTION(execKSetRestitution);
  DECLARE_FUNCTION(execKGetRestitution);
  DECLARE_FUNCTION(execKSetFriction);
  DECLARE_FUNCTION(execKGetFriction);
  DECLARE_FUNCTION(execKSetImpactThreshold);
  DECLARE_FUNCTION(execKGetImpactThreshold);
  DECLARE_FUNCTION(execKSetActorGravScale);
  DECLARE_FUNCTION(execKGetActorGravScale);
  DECLARE_FUNCTION(execKSetBlockKinetic);
  DECLARE_FUNCTION(execKWake);
  DECLARE_FUNCTION(execKIsAwake);
  DECLARE_FUNCTION(execKAddImpulse);
  DECLARE_FUNCTION(execKAddAngularImpulse);
  DECLARE_FUNCTION(execKSetStayUpright);
  DECLARE_FUNCTION(execKSetStayUprightParams);
  DECLARE_FUNCTION(execKDisableCollision);
  DECLARE_FUNCTION(execKEnableCollision);
  DECLARE_FUNCTION(execKSetSkelVel);
  DECLARE_FUNCTION(execKAddBoneLifter);
  DECLARE_FUNCTION(execKRemoveLifterFromBone);
  DECLARE_FUNCTION(execKRemoveAllBoneLifters);
  DECLARE_FUNCTION(execKGetSkelMass);
  DECLARE_FUNCTION(execKFreezeRagdoll);
  DECLARE_FUNCTION(execKIsRagdollAvailable);
  DECLARE_FUNCTION(execKMakeRagdollAvailable);
  DECLARE_FUNCTION(execKScaleJointLimits);
  DECLARE_FUNCTION(execSetPhysics);
  DECLARE_FUNCTION(execAutonomousPhysics);
  DECLARE_FUNCTION(execMoveSmooth);
  // The velocity for a fall or jump from Start to Dest within the given
  // speeds (Engine/Movement/PawnReachability.cpp).
  FVector SuggestFallVelocity(FVector Dest, FVector Start, FLOAT XYSpeed, FLOAT BaseZ, FLOAT JumpZ, FLOAT MaxXYSpeed);
  DECLARE_FUNCTION(execSuggestFallVelocity);
  // The level tick's part of the actor (ActorTick.cpp). Whether the actor is
  // done for its level's current tick, and marking it done; an actor outside
  // a level counts as done.
  UBOOL IsTickedThisFrame() const;
  void MarkTickedThisFrame();
  // Runs the timer: fires "Timer" once however many periods passed.
  void UpdateTimers(FLOAT DeltaSeconds);
  void eventTick(FLOAT DeltaSeconds);
  void eventTimer();
  // Natives of state code waits and timers.
  DECLARE_FUNCTION(execSleep);
  DECLARE_FUNCTION(execPollSleep);
  DECLARE_FUNCTION(execSetTimer);
  // Trace natives (ActorTraceNatives.cpp).
  DECLARE_FUNCTION(execTrace);
  DECLARE_FUNCTION(execFastTrace);
  DECLARE_FUNCTION(execTraceThisActor);
  DECLARE_FUNCTION(execTraceHitBackDrop);
  DECLARE_FUNCTION(execGetNearestNavpoint);
  // Iterator natives (ActorIterators.cpp).
  DECLARE_FUNCTION(execAllActors);
  DECLARE_FUNCTION(execDynamicActors);
  DECLARE_FUNCTION(execChildActors);
  DECLARE_FUNCTION(execBasedActors);
  DECLARE_FUNCTION(execTouchingActors);
  DECLARE_FUNCTION(execTraceActors);
  DECLARE_FUNCTION(execRadiusActors);
  DECLARE_FUNCTION(execVisibleActors);
  DECLARE_FUNCTION(execVisibleCollidingActors);
  DECLARE_FUNCTION(execCollidingActors);

  // Timed flags, with the level's elapsed time.
  void SetFlagValue(FFlag& Flag, UBOOL bValue);
  void CheckFlagForDuration(FFlag& Flag);
  UBOOL IsTrue(FFlag& Flag);

  // Script events; each is dropped unless the actor probes for it.
  void eventAnimEnd(INT Channel);
  // The name script shows for the actor; empty when the script gives none.
  FString eventGetHumanReadableName();
  void eventTouch(AActor* Other);
  void eventTraceTouch(AActor* Other, const FVector& HitLocation, const FVector& HitNormal, const FVector& TraceEnd,
                       const FVector& TraceStart, const FVector& TraceExtent, DWORD TraceFlags);
  void eventUnTouch(AActor* Other);
  void eventTrigger(AActor* Other, APawn* EventInstigator);
  void eventGainedChild(AActor* Other);
  void eventLostChild(AActor* Other);
  void eventBaseChange();
  void eventAttach(AActor* Other);
  void eventDetach(AActor* Other);
  void eventPostZULMessage(UObject* Message);
  void eventKImpact(AActor* Other, FVector Pos, FVector ImpactVel, FVector ImpactNorm);
  void eventZoneChange(AZoneInfo* NewZone);
  void eventPhysicsVolumeChange(APhysicsVolume* NewVolume);
  // Start-up and end events of spawning and destroying (LevelSpawn.cpp).
  void eventPreBeginPlay();
  void eventBeginPlay();
  void eventPostBeginPlay();
  void eventSetInitialState();
  void eventPostNetBeginPlay();
  void eventPostRespawnPlay();
  void eventDestroyed();
  // Travel events of a login (LevelLogin.cpp) and the map load's events.
  void eventTravelPreAccept();
  void eventTravelPostAccept();
  void eventPreLoadGame();
  void eventPostLoadGame();
  // Raised around a save game (GameEngineSave.cpp).
  void eventPreSaveGame();
  void eventPostSaveGame();
  void eventPostLinearize();
  // Movement events (LevelMove.cpp); EncroachingOn answers false unhandled.
  UBOOL eventEncroachingOn(AActor* Other);
  void eventEncroachedBy(AActor* Other);
  void eventRanInto(AActor* Other);
  void eventBump(AActor* Other);

  // Natives of owner, base and attachments (ActorAttachment.cpp) and of
  // moving, spawning and destroying (ActorMoveNatives.cpp).
  DECLARE_FUNCTION(execSetOwner);
  DECLARE_FUNCTION(execSetBase);
  DECLARE_FUNCTION(execSetRelativeLocation);
  DECLARE_FUNCTION(execSetRelativeRotation);
  DECLARE_FUNCTION(execAttachToBone);
  DECLARE_FUNCTION(execDetachFromBone);
  DECLARE_FUNCTION(execExtendedAttachment);
  DECLARE_FUNCTION(execExtendedDetachment);
  DECLARE_FUNCTION(execExtendedAttachmentNamedGroup);
  DECLARE_FUNCTION(execGetExtendedAttachment);
  DECLARE_FUNCTION(execMove);
  DECLARE_FUNCTION(execSetLocation);
  DECLARE_FUNCTION(execSetRotation);
  DECLARE_FUNCTION(execSpawn);
  DECLARE_FUNCTION(execRespawn);
  DECLARE_FUNCTION(execDestroy);

  // Whether a player sees the actor, and the noise it makes (PawnQueries.cpp);
  // the noise is spread by CheckNoiseHearing (ControllerSenses.cpp).
  UBOOL PlayerCanSeeMeNative();
  UBOOL TestCanSeeMe(APlayerController* Viewer);
  void CheckNoiseHearing(FLOAT Loudness);
  // A pawn with a controller looks the controller's way; anything else its own.
  FRotator GetViewRotation();
  DECLARE_FUNCTION(execPlayerCanSeeMe);
  DECLARE_FUNCTION(execMakeNoise);


  // Sound, colour, debug-drawing, profiling and small query natives
  // (ActorPresentationNatives.cpp).
  DECLARE_FUNCTION(execLuminosityFromColor);
  DECLARE_FUNCTION(execMultiply_ColorFloat);
  DECLARE_FUNCTION(execMultiply_FloatColor);
  DECLARE_FUNCTION(execAdd_ColorColor);
  DECLARE_FUNCTION(execSubtract_ColorColor);
  DECLARE_FUNCTION(execDrawDebugLine);
  DECLARE_FUNCTION(execGetRenderBoundingSphere);
  DECLARE_FUNCTION(execStopFeedbackEffect);
  DECLARE_FUNCTION(execForceFeedbackSupported);
  DECLARE_FUNCTION(execClock);
  DECLARE_FUNCTION(execUnClock);
  DECLARE_FUNCTION(execDebugClock);
  DECLARE_FUNCTION(execDebugUnclock);
  DECLARE_FUNCTION(execPerf_Begin);
  DECLARE_FUNCTION(execPerf_End);
  DECLARE_FUNCTION(execPerf_End_us);
  DECLARE_FUNCTION(execPerf_Start);
  DECLARE_FUNCTION(execPerf_Stop);
  DECLARE_FUNCTION(execSetScriptedAudioEffect);
  DECLARE_FUNCTION(execIncRenderRevision);
  DECLARE_FUNCTION(execSetSkeletalBranchExclusion);
  DECLARE_FUNCTION(execUnsetSkeletalBranchExclusion);
  DECLARE_FUNCTION(execGetLanguage);
  DECLARE_FUNCTION(execFindClassFromString);
  DECLARE_FUNCTION(execSetAmbientSound);
  // Sound natives (ActorSoundNatives.cpp).
  DECLARE_FUNCTION(execPlaySound);
  DECLARE_FUNCTION(execPlaySoundCue);
  DECLARE_FUNCTION(execPlayOwnedSound);
  DECLARE_FUNCTION(execPlayOwnedSoundCue);
  DECLARE_FUNCTION(execPlayLocalSound);
  DECLARE_FUNCTION(execPlayLocalSoundCue);
  DECLARE_FUNCTION(execPlayRemoteSound);
  DECLARE_FUNCTION(execPlayRemoteSoundCue);
  DECLARE_FUNCTION(execDemoPlaySound);
  DECLARE_FUNCTION(execPlayMusic);
  DECLARE_FUNCTION(execStopMusic);
  DECLARE_FUNCTION(execStopAllMusic);
  DECLARE_FUNCTION(execStopAllSounds);
  DECLARE_FUNCTION(execStopSound);
  DECLARE_FUNCTION(execStopCurrentStereoAmbientSound);
  DECLARE_FUNCTION(execEnableSoundCategory);
  DECLARE_FUNCTION(execSetCinematicFadeInTime);
  DECLARE_FUNCTION(execSetCinematicFadeOutTime);
  DECLARE_FUNCTION(execSetSoundGainDuringCinematic);
  DECLARE_FUNCTION(execGetSoundDuration);
  DECLARE_FUNCTION(execIsSplitscreen);
  DECLARE_FUNCTION(execGetCueVariationFromSound);
  DECLARE_FUNCTION(execLoadSound);
  // Who a played sound is offered to: plain plays reach the non-local
  // controllers (not on a network client, nor from a function with flag
  // 0x100) and the local players; owned ones likewise, skipping a remote
  // owner's own controller on a server; local ones only the local players,
  // remote ones only the others.
  enum ESoundDispatch { SD_Plain, SD_Owned, SD_Local, SD_Remote };
  // Offers the sound with the level's current handle, then moves the handle
  // on; returns it, or -1 without a sound or when it cannot be registered.
  INT PlaySoundDispatch(ESoundDispatch Dispatch, USound* Sound, BYTE Slot, FLOAT Volume, INT bNoOverride,
                        FLOAT Pitch, INT bAttenuate, INT bLipSync, FName Tag, UBOOL bNoRemote);
  INT PlaySoundFromScript(FFrame& Stack, USound* Sound, ESoundDispatch Dispatch, BYTE Slot, FLOAT Volume,
                          INT bNoOverride, FLOAT Pitch, INT bAttenuate, INT bLipSync, FName Tag);
  // The play routines native code calls (the radius is the sound's own).
  INT PlayOwnedSoundNative(USound* Sound, BYTE Slot, FLOAT Volume, INT bNoOverride, FLOAT Radius, FLOAT Pitch,
                           INT bAttenuate, INT bLipSync, FName Tag);
  INT PlayLocalSoundNative(USound* Sound, BYTE Slot, INT bAttenuate);
  INT PlayRemoteSoundNative(USound* Sound, BYTE Slot, INT bAttenuate, INT bLipSync, FName Tag);
  DECLARE_FUNCTION(execPlayFeedbackEffect);
  DECLARE_FUNCTION(execClearScriptedAudioEffect);
  // Gives the actor its ambient sound; the audio device starts tracking an
  // actor that had none.
  void SetAmbientSound(USound* NewAmbientSound);
  // Drops the expired projections and attaches the projector's, taking one
  // reference on it.
  void AttachProjector(AProjector* Projector);

  // What is installed: registry entries, skins, map files, the download
  // cache and the level's URL map (ActorContentNatives.cpp).
  DECLARE_FUNCTION(execGetMapName);
  DECLARE_FUNCTION(execGetNextSkin);
  DECLARE_FUNCTION(execGetURLMap);
  DECLARE_FUNCTION(execGetNextInt);
  DECLARE_FUNCTION(execGetNextIntDesc);
  DECLARE_FUNCTION(execGetCacheEntry);
  DECLARE_FUNCTION(execMoveCacheEntry);
  // Logs a script diagnostic and destroys the actor (LevelGameInfoNatives.cpp).
  DECLARE_FUNCTION(execError);
  DECLARE_FUNCTION(execConsoleCommand);

  // Animation natives and latent animation (Engine/Animation/AnimationNatives.cpp).
  // Gives the actor NewMesh; an incompatible mesh is refused on a ragdoll,
  // and bKeepAnim hands the new mesh to the running instance.
  void LinkMesh(UMesh* NewMesh, UBOOL bKeepAnim);
  DECLARE_FUNCTION(execFinishAnim);
  DECLARE_FUNCTION(execPollFinishAnim);
  DECLARE_FUNCTION(execFinishInterpolation);
  DECLARE_FUNCTION(execPollFinishInterpolation);
  DECLARE_FUNCTION(execPlayAnim);
  DECLARE_FUNCTION(execLoopAnim);
  DECLARE_FUNCTION(execTweenAnim);
  DECLARE_FUNCTION(execIsAnimating);
  DECLARE_FUNCTION(execStopAnimating);
  DECLARE_FUNCTION(execFreezeAnimAt);
  DECLARE_FUNCTION(execPauseAnim);
  DECLARE_FUNCTION(execResumeAnim);
  DECLARE_FUNCTION(execSetAnimFrame);
  DECLARE_FUNCTION(execIsTweening);
  DECLARE_FUNCTION(execGetAnimParams);
  DECLARE_FUNCTION(execAnimIsInGroup);
  DECLARE_FUNCTION(execHasAnim);
  DECLARE_FUNCTION(execAnimLength);
  DECLARE_FUNCTION(execGetNextAnimName);
  DECLARE_FUNCTION(execGetMeshName);
  DECLARE_FUNCTION(execLinkSkelAnim);
  DECLARE_FUNCTION(execUnlinkSkelAnim);
  DECLARE_FUNCTION(execUnlinkSkelAnimByName);
  DECLARE_FUNCTION(execGetSkelAnimByName);
  DECLARE_FUNCTION(execDestroySkelAnimByIndex);
  DECLARE_FUNCTION(execDestroySkelAnimByName);
  DECLARE_FUNCTION(execDumpSkelAnim);
  DECLARE_FUNCTION(execLinkMesh);
  DECLARE_FUNCTION(execBoneRefresh);
  DECLARE_FUNCTION(execBoneTagExists);
  DECLARE_FUNCTION(execGetBoneCoords);
  DECLARE_FUNCTION(execGetTagCoords);
  DECLARE_FUNCTION(execGetBoneRotation);
  DECLARE_FUNCTION(execGetRootLocation);
  DECLARE_FUNCTION(execGetRootRotation);
  DECLARE_FUNCTION(execGetRootLocationDelta);
  DECLARE_FUNCTION(execGetRootRotationDelta);
  DECLARE_FUNCTION(execLockRootMotion);
  DECLARE_FUNCTION(execAnimBlendParams);
  DECLARE_FUNCTION(execAnimBlendToAlpha);
  DECLARE_FUNCTION(execGetNotifyChannel);
  DECLARE_FUNCTION(execEnableChannelNotify);
  DECLARE_FUNCTION(execSetBoneScale);
  DECLARE_FUNCTION(execSetBoneLocation);
  DECLARE_FUNCTION(execSetBoneRotation);
  DECLARE_FUNCTION(execSetBoneDirection);

  // The level info's elapsed time; 0 without a level info.
  FLOAT LevelTime() const;
};

// An engine class with nothing of its own beyond the registration and the
// destructor pattern.
#define ENGINE_PLAIN_CLASS(TClass, TSuper, TFlags)  \
  class TClass : public TSuper {                    \
    DECLARE_CLASS(TClass, TSuper, TFlags, "Engine") \
                                                    \
  public:                                           \
    virtual ~TClass() { ConditionalDestroy(); }     \
  };

// Looks Name up among the object's functions and runs it with the record;
// an object whose class lacks the function is skipped.
void RaiseScriptEvent(UObject* Object, FName Name, void* Parms);

// Whether the actor is a constraint of the physics kit.
UBOOL IsKConstraint(const AActor* Actor);
// Queues the actor (in its level's tick) to be ticked again later in it.
void DeferTick(AActor* Actor);
