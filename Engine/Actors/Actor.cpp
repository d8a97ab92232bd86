// The actor base: registration and script tables of UActorLite and AActor,
// the guarded event dispatch, destruction, loading, serialization and the
// small queries.
#include "Engine/Actors/Actor.h"

#include "Core/Foundation/Archive.h"
#include "Core/Foundation/CoreGlobals.h"
#include "Core/Foundation/Malloc.h"
#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/GarbageCollect.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Brush.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineInterfaces.h"
#include "Engine/Actors/zulMessageManager.h"
#include "Engine/Actors/FlagScriptStruct.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Inventory.h"
#include "Engine/Actors/LinkChain.h"
#include "Engine/Actors/MatrixPool.h"
#include "Engine/Actors/NavigationPoint.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Animation/Mesh.h"
#include "Engine/Animation/SkeletalMesh.h"
#include "Engine/Client/Sound.h"
#include "Engine/Game/Engine.h"
#include "Engine/Game/Level.h"
#include "Engine/Movement/CollisionHash.h"
#include "Engine/Movement/ConvexVolume.h"
#include "Engine/Physics/KineticClasses.h"
#include "Engine/Physics/KineticGlue.h"
#include "Engine/Render/Polys.h"
#include "Engine/Render/RenderTypes.h"
#include "Engine/World/StaticMesh.h"
#include "Engine/World/StaticMeshInstance.h"

// Ties the native actor classes to the script system and carries an actor from loading to
// destruction. The tables tell script which fields, events and natives exist. An event goes from
// its C++ wrapper, which packs the arguments into a parameter struct, through RaiseScriptEvent,
// which looks the function up by name, to AActor::ProcessEvent, which drops it while the level is
// not ready or a collection runs. Serialize and PostLoad repair what was loaded, and Destroy gives
// back what the property tables do not manage. The queries mostly walk the Owner and Base links or
// read the flag words these steps share.
IMPLEMENT_CLASS(UActorLite)
IMPLEMENT_CLASS(AActor)

BEGIN_SCRIPT_STRUCT(FPointRegion, "PointRegion")
  SCRIPT_PROPERTY(Zone, 0)
  SCRIPT_PROPERTY(iLeaf, 0)
  SCRIPT_PROPERTY(ZoneNumber, 0)
END_SCRIPT_STRUCT(FPointRegion)
SCRIPT_STRUCT_HOME(FPointRegion, AActor)

SCRIPT_STRUCT_HOME(FFlag, AActor)

// The kind bits are loaded data only.
BEGIN_SCRIPT_LAYOUT(UActorLite)
  SCRIPT_PROPERTY_AS(KindFlags, INT, 0)
  SCRIPT_PROPERTY(PathList, 0)
  SCRIPT_PROPERTY(NextNavigationPoint, 0)
END_SCRIPT_LAYOUT(UActorLite)

// Render records, matrices, octree nodes and projections are native only.
BEGIN_SCRIPT_LAYOUT(AActor)
  SCRIPT_PROPERTY(Owner, 0)
  SCRIPT_PROPERTY(Base, 0)
  SCRIPT_PROPERTY(LevelInfo, 0)  // saved with the map: events need it from the start
  SCRIPT_PROPERTY(XLevel, CPF_Transient)
  SCRIPT_PROPERTY(Mesh, CPF_Edit)
  SCRIPT_PROPERTY(StaticMesh, CPF_Edit)
  SCRIPT_PROPERTY(StaticMeshInstance, 0)
  SCRIPT_PROPERTY(MeshInstance, CPF_Transient)
  SCRIPT_NATIVE(LightRenderData)
  SCRIPT_PROPERTY(ResponsiblePawn, 0)
  SCRIPT_PROPERTY(AmbientSound, CPF_Edit)
  SCRIPT_PROPERTY(SpriteTexture, CPF_Edit)
  SCRIPT_PROPERTY(ActorMaterial, CPF_Edit)
  SCRIPT_PROPERTY(Brush, 0)
  SCRIPT_PROPERTY(CurrentPhysicsVolume, CPF_Transient)
  SCRIPT_PROPERTY(ConvexVolume, 0)
  SCRIPT_PROPERTY(DestroyedNext, CPF_Transient)
  SCRIPT_PROPERTY(RigidBodyParams, CPF_Edit)
  SCRIPT_PROPERTY(Location, 0)
  SCRIPT_PROPERTY(Rotation, 0)
  SCRIPT_PROPERTY(Velocity, 0)
  SCRIPT_PROPERTY(Acceleration, 0)
  SCRIPT_NATIVE(HardRelMatrix)
  SCRIPT_BOOL(ActorFlags, bNotMovable, ThisClass::bNotMovable, 0)
  SCRIPT_BOOL(ActorFlags, bHidden, ThisClass::bHidden, 0)
  SCRIPT_BOOL(ActorFlags, bNotDestroyable, ThisClass::bNotDestroyable, 0)
  SCRIPT_BOOL(ActorFlags, bDestroyed, ThisClass::bDestroyed, 0)
  SCRIPT_BOOL(ActorFlags, bDynamicLight, ThisClass::bDynamicLight, 0)
  SCRIPT_BOOL(ActorFlags, bTimerRepeats, ThisClass::bTimerRepeats, 0)
  SCRIPT_BOOL(ActorFlags, bTrailerUsesOwnerRotation, ThisClass::bTrailerUsesOwnerRotation, 0)
  SCRIPT_BOOL(ActorFlags, bSkipAtLowDetail, ThisClass::bSkipAtLowDetail, 0)
  SCRIPT_BOOL(ActorFlags, bActorFlags_00800000, ThisClass::bActorFlags_00800000, 0)
  SCRIPT_BOOL(ActorFlags, bKeepsRelativeOffsetOnRebase, ThisClass::bKeepsRelativeOffsetOnRebase, 0)
  SCRIPT_BOOL(ActorFlags, bSkipTickWhenUnseen, ThisClass::bSkipTickWhenUnseen, 0)
  SCRIPT_BOOL(ActorFlags, bActorFlags_00100000, ThisClass::bActorFlags_00100000, 0)
  SCRIPT_BOOL(ActorFlags, bLevelGeometry, ThisClass::bLevelGeometry, 0)
  SCRIPT_BOOL(ActorFlags, bAcceptsProjectors, ThisClass::bAcceptsProjectors, 0)
  SCRIPT_BOOL(ActorFlags, bOrientOnLanding, ThisClass::bOrientOnLanding, 0)
  SCRIPT_BOOL(ActorFlags, bOnlyAffectPawns, ThisClass::bOnlyAffectPawns, 0)
  SCRIPT_BOOL(ActorFlags, bActorFlags_00008000, ThisClass::bActorFlags_00008000, 0)
  SCRIPT_BOOL(ActorFlags, bIgnoresEncroachers, ThisClass::bIgnoresEncroachers, 0)
  SCRIPT_BOOL(ActorFlags, bActorFlags_00002000, ThisClass::bActorFlags_00002000, 0)
  SCRIPT_BOOL(ActorFlags, bDrawBeforePostOpaqueEffects, ThisClass::bDrawBeforePostOpaqueEffects, 0)
  SCRIPT_BOOL(ActorFlags, bAllowDistanceFade, ThisClass::bAllowDistanceFade, 0)
  SCRIPT_BOOL(ActorFlags, bSkipZoneVolumeTest, ThisClass::bSkipZoneVolumeTest, 0)
  SCRIPT_BOOL(ActorFlags, bNeverFarCull, ThisClass::bNeverFarCull, 0)
  SCRIPT_BOOL(ActorFlags, bInverseDistanceFade, ThisClass::bInverseDistanceFade, 0)
  SCRIPT_BOOL(ActorFlags, bMustHaveOwner, ThisClass::bMustHaveOwner, 0)
  SCRIPT_BOOL(ActorFlags, bActorFlags_00000040, ThisClass::bActorFlags_00000040, 0)
  SCRIPT_BOOL(ActorFlags, bSurfaceTypeFromMesh, ThisClass::bSurfaceTypeFromMesh, 0)
  SCRIPT_BOOL(ActorFlags, bLightGroup, ThisClass::bLightGroup, 0)
  SCRIPT_BOOL(ActorFlags, bIgnoreZoneAmbient, ThisClass::bIgnoreZoneAmbient, 0)
  SCRIPT_BOOL(ActorFlags, bOwnerNoSee, ThisClass::bOwnerNoSee, 0)
  SCRIPT_BOOL(ActorFlags, bOnlyOwnerSee, ThisClass::bOnlyOwnerSee, 0)
  SCRIPT_BOOL(ActorFlags, bCorona, ThisClass::bCorona, 0)
  SCRIPT_BOOL(ActorFlags2, bLightBloom, ThisClass::bLightBloom, 0)
  SCRIPT_BOOL(ActorFlags2, bOcclusionTestedStaticLights, ThisClass::bOcclusionTestedStaticLights, 0)
  SCRIPT_BOOL(ActorFlags2, bAcceptsDynamicLights, ThisClass::bAcceptsDynamicLights, 0)
  SCRIPT_BOOL(ActorFlags2, bLightChanged, ThisClass::bLightChanged, 0)
  SCRIPT_BOOL(ActorFlags2, bRigidAttach, ThisClass::bRigidAttach, 0)
  SCRIPT_BOOL(ActorFlags2, bUnlit, ThisClass::bUnlit, 0)
  SCRIPT_BOOL(ActorFlags2, bUseBoneCollision, ThisClass::bUseBoneCollision, 0)
  SCRIPT_BOOL(ActorFlags2, bSpecialTraceTarget, ThisClass::bSpecialTraceTarget, 0)
  SCRIPT_BOOL(ActorFlags2, bAnimateByOwner, ThisClass::bAnimateByOwner, 0)
  SCRIPT_BOOL(ActorFlags2, bUseBaseAmbientLight, ThisClass::bUseBaseAmbientLight, 0)
  SCRIPT_BOOL(ActorFlags2, bDistanceFade, ThisClass::bDistanceFade, 0)
  SCRIPT_BOOL(ActorFlags2, bFrozenPose, ThisClass::bFrozenPose, 0)
  SCRIPT_BOOL(ActorFlags2, bDistanceAnimUpdate, ThisClass::bDistanceAnimUpdate, 0)
  SCRIPT_BOOL(ActorFlags2, bFitWhenPlaced, ThisClass::bFitWhenPlaced, 0)
  SCRIPT_BOOL(ActorFlags2, bTravels, ThisClass::bTravels, 0)
  SCRIPT_BOOL(ActorFlags2, bMoveAllowed, ThisClass::bMoveAllowed, 0)
  SCRIPT_BOOL(ActorFlags2, bNoClipOptimization, ThisClass::bNoClipOptimization, 0)
  SCRIPT_BOOL(ActorFlags2, bEditorHighlight, ThisClass::bEditorHighlight, 0)
  SCRIPT_BOOL(ActorFlags2, bFindBaseAtStart, ThisClass::bFindBaseAtStart, 0)
  SCRIPT_BOOL(ActorFlags2, bBeingDestroyed, ThisClass::bBeingDestroyed, 0)
  SCRIPT_BOOL(ActorFlags2, bDrawBaseLast, ThisClass::bDrawBaseLast, 0)
  SCRIPT_BOOL(ActorFlags2, bUnlitColor, ThisClass::bUnlitColor, 0)
  SCRIPT_BOOL(ActorFlags2, bUseCylinderCollision, ThisClass::bUseCylinderCollision, 0)
  SCRIPT_BOOL(ActorFlags2, bHasKineticModel, ThisClass::bHasKineticModel, 0)
  SCRIPT_BOOL(ActorFlags2, bTickWhilePaused, ThisClass::bTickWhilePaused, 0)
  SCRIPT_BOOL(ActorFlags2, bFullAmbientVolume, ThisClass::bFullAmbientVolume, 0)
  SCRIPT_BOOL(ActorFlags2, bCollidesWithActors, ThisClass::bCollidesWithActors, 0)
  SCRIPT_BOOL(ActorFlags2, bCollidesWithWorld, ThisClass::bCollidesWithWorld, 0)
  SCRIPT_BOOL(ActorFlags2, bBlocksActors, ThisClass::bBlocksActors, 0)
  SCRIPT_BOOL(ActorFlags2, bBlocksPlayers, ThisClass::bBlocksPlayers, 0)
  SCRIPT_BOOL(ActorFlags2, bBlocksPawnKindOne, ThisClass::bBlocksPawnKindOne, 0)
  SCRIPT_BOOL(ActorFlags2, bBlocksPawnKindTwo, ThisClass::bBlocksPawnKindTwo, 0)
  SCRIPT_BOOL(ActorFlags3, bBlockPlayersSpecialVolume, ThisClass::bBlockPlayersSpecialVolume, 0)
  SCRIPT_BOOL(ActorFlags3, bTraceBlocking, ThisClass::bTraceBlocking, 0)
  SCRIPT_BOOL(ActorFlags3, bBlocksRigidBodies, ThisClass::bBlocksRigidBodies, 0)
  SCRIPT_BOOL(ActorFlags3, bCanOverlap, ThisClass::bCanOverlap, 0)
  SCRIPT_BOOL(ActorFlags3, bStopsBoxTraces, ThisClass::bStopsBoxTraces, 0)
  SCRIPT_BOOL(ActorFlags3, bRigidBodyContacts, ThisClass::bRigidBodyContacts, 0)
  SCRIPT_BOOL(ActorFlags3, bStopsLineTraces, ThisClass::bStopsLineTraces, 0)
  SCRIPT_BOOL(ActorFlags3, bVolumeExempt, ThisClass::bVolumeExempt, 0)
  SCRIPT_BOOL(ActorFlags3, bTraceFlagged, ThisClass::bTraceFlagged, 0)
  SCRIPT_BOOL(ActorFlags3, bIgnoreOutsideWorld, ThisClass::bIgnoreOutsideWorld, 0)
  SCRIPT_BOOL(ActorFlags3, bBounce, ThisClass::bBounce, 0)
  SCRIPT_BOOL(ActorFlags3, bFixedRotationDir, ThisClass::bFixedRotationDir, 0)
  SCRIPT_BOOL(ActorFlags3, bTurnToFocus, ThisClass::bTurnToFocus, 0)
  SCRIPT_BOOL(ActorFlags3, bInterpolating, ThisClass::bInterpolating, 0)
  SCRIPT_BOOL(ActorFlags3, bTeleported, ThisClass::bTeleported, 0)
  SCRIPT_BOOL(ActorFlags3, bNeverSort, ThisClass::bNeverSort, 0)
  SCRIPT_BOOL(ActorFlags3, bDrawAttachmentsFirst, ThisClass::bDrawAttachmentsFirst, 0)
  SCRIPT_BOOL(ActorFlags3, bSkipStartupEvents, ThisClass::bSkipStartupEvents, 0)
  SCRIPT_BOOL(ActorFlags3, bActorFlags3_00002000, ThisClass::bActorFlags3_00002000, 0)
  SCRIPT_BOOL(ActorFlags3, bNotInStandalone, ThisClass::bNotInStandalone, 0)
  SCRIPT_BOOL(ActorFlags3, bListenServerOnly, ThisClass::bListenServerOnly, 0)
  SCRIPT_BOOL(ActorFlags3, bActorFlags3_00000400, ThisClass::bActorFlags3_00000400, 0)
  SCRIPT_BOOL(ActorFlags3, bActorFlags3_00000200, ThisClass::bActorFlags3_00000200, 0)
  SCRIPT_BOOL(ActorFlags3, bActorFlags3_00000100, ThisClass::bActorFlags3_00000100, 0)
  SCRIPT_BOOL(ActorFlags3, bForcedStatic, ThisClass::bForcedStatic, 0)
  SCRIPT_BOOL(ActorFlags3, bFreeWithoutScan, ThisClass::bFreeWithoutScan, 0)
  SCRIPT_PROPERTY(SpawnTime, CPF_Transient)
  SCRIPT_PROPERTY(PhysicsMode, 0)
  SCRIPT_PROPERTY(SurfaceType, CPF_Edit)
  SCRIPT_PROPERTY(DrawType, CPF_Edit)
  SCRIPT_PROPERTY(PeerNetRole, 0)
  SCRIPT_PROPERTY(LocalNetRole, 0)
  SCRIPT_PROPERTY(RenderStyle, CPF_Edit)
  SCRIPT_PROPERTY(AmbientLightScale, CPF_Edit)
  SCRIPT_PROPERTY(AmbientLightHue, CPF_Edit)
  SCRIPT_PROPERTY(AmbientLightSaturation, CPF_Edit)
  SCRIPT_PROPERTY(AmbientLightBrightness, CPF_Edit)
  SCRIPT_PROPERTY(AmbientLightAlpha, CPF_Edit)
  SCRIPT_PROPERTY(SoundVolume, CPF_Edit)
  SCRIPT_PROPERTY(RenderCacheState, CPF_Transient)
  SCRIPT_PROPERTY(SoundEmission, CPF_Transient)
  SCRIPT_BOOL(RuntimeFlags, bTickedParity, ThisClass::bTickedParity, CPF_Transient)
  SCRIPT_BOOL(RuntimeFlags, bTransformChanged, ThisClass::bTransformChanged, CPF_Transient)
  SCRIPT_BOOL(RuntimeFlags, bLocalToWorldValid, ThisClass::bLocalToWorldValid, CPF_Transient)
  SCRIPT_BOOL(RuntimeFlags, bWorldToLocalValid, ThisClass::bWorldToLocalValid, CPF_Transient)
  SCRIPT_PROPERTY(LightingColor, 0)
  SCRIPT_PROPERTY(RenderColor, 0)
  SCRIPT_PROPERTY(LightRadius, CPF_Edit)
  SCRIPT_PROPERTY(RenderRevision, CPF_Transient)
  SCRIPT_PROPERTY(RenderZoneTag, CPF_Edit)
  SCRIPT_PROPERTY(AttachBoneName, CPF_Edit)
  SCRIPT_PROPERTY(LifeRemaining, 0)
  SCRIPT_PROPERTY(Region, CPF_Transient)
  SCRIPT_PROPERTY(TimerInterval, 0)
  SCRIPT_PROPERTY(LastRenderedTime, CPF_Transient)
  SCRIPT_PROPERTY(Tag, CPF_Edit)
  SCRIPT_PROPERTY(RenderLeaves, CPF_Transient)
  SCRIPT_PROPERTY(TimerElapsed, 0)
  SCRIPT_PROPERTY(TouchList, CPF_Transient)
  SCRIPT_NATIVE(OctreeNodes)
  SCRIPT_PROPERTY(KStepTag, CPF_Transient)
  SCRIPT_PROPERTY(RigidJointGroup, CPF_Transient)
  SCRIPT_PROPERTY(KRotationError, CPF_Transient)
  SCRIPT_PROPERTY(StartBaseTag, CPF_Edit)
  SCRIPT_PROPERTY(AttachedActors, CPF_Transient)
  SCRIPT_PROPERTY(RelativeLocation, CPF_Edit)
  SCRIPT_PROPERTY(RelativeRotation, CPF_Edit)
  SCRIPT_NATIVE(StaticProjectors)
  SCRIPT_PROPERTY(DrawScale, CPF_Edit)
  SCRIPT_PROPERTY(DrawScale3D, CPF_Edit)
  SCRIPT_PROPERTY(PivotOffset, CPF_Edit)
  SCRIPT_PROPERTY(Skins, CPF_Edit)
  SCRIPT_PROPERTY(CollisionRadius, CPF_Edit)
  SCRIPT_PROPERTY(CollisionHeight, CPF_Edit)
  SCRIPT_PROPERTY(ExcludedBoneBranches, 0)
  SCRIPT_PROPERTY(AnimUpdateSkip, 0)
  SCRIPT_PROPERTY(MaxAnimUpdateSkip, 0)
  SCRIPT_PROPERTY(AnimUpdateCountdown, 0)
  SCRIPT_PROPERTY(UnlitHue, 0)
  SCRIPT_PROPERTY(UnlitSaturation, 0)
  SCRIPT_PROPERTY(UnlitValue, 0)
  SCRIPT_PROPERTY(UnlitAlpha, 0)
  SCRIPT_PROPERTY(LightingScale, CPF_Edit)
  SCRIPT_PROPERTY(SoundPitch, CPF_Edit)
  SCRIPT_PROPERTY(RootOffset, 0)
  SCRIPT_PROPERTY_AS(ProjectorMask, INT, CPF_Edit)
  SCRIPT_PROPERTY(FirstInventory, 0)
  SCRIPT_PROPERTY(LatentSeconds, CPF_Transient)
  SCRIPT_PROPERTY(PendingTouch, 0)
  SCRIPT_PROPERTY(Mass, 0)
  SCRIPT_PROPERTY(Buoyancy, 0)
  SCRIPT_PROPERTY(RotationRate, 0)
  SCRIPT_PROPERTY(DesiredRotation, 0)
  SCRIPT_PROPERTY(LightType, CPF_Edit)
  SCRIPT_PROPERTY(LightEffect, CPF_Edit)
  SCRIPT_PROPERTY(LightHue, CPF_Edit)
  SCRIPT_PROPERTY(LightSaturation, CPF_Edit)
  SCRIPT_PROPERTY(LightPeriod, CPF_Edit)
  SCRIPT_PROPERTY(LightPhase, CPF_Edit)
  SCRIPT_PROPERTY(LightCone, CPF_Edit)
  SCRIPT_PROPERTY(SpecialSort, CPF_Edit)
  SCRIPT_PROPERTY(MaxLights, CPF_Edit)
  SCRIPT_PROPERTY(LightBrightness, CPF_Edit)
  SCRIPT_PROPERTY(CoronaFadeRate, CPF_Edit)
  SCRIPT_PROPERTY(LightingOffset, CPF_Edit)
  SCRIPT_PROPERTY(CullDistance, CPF_Edit)
  SCRIPT_PROPERTY(LightRevision, CPF_Transient)
  SCRIPT_PROPERTY(ForceType, 0)
  SCRIPT_PROPERTY(ForceRadius, 0)
  SCRIPT_PROPERTY(ForceScale, 0)
  SCRIPT_NATIVE(bHashSingleNode)
END_SCRIPT_LAYOUT(AActor)

// Events.
BEGIN_SCRIPT_EVENT(AActor, AnimEnd, 0)
  SCRIPT_PARM(Channel, 0)
END_SCRIPT_EVENT(AActor, AnimEnd)
BEGIN_SCRIPT_EVENT(AActor, GetHumanReadableName, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_EVENT(AActor, GetHumanReadableName)
BEGIN_SCRIPT_EVENT(AActor, PostZULMessage, 0)
  SCRIPT_PARM(Message, 0)
END_SCRIPT_EVENT(AActor, PostZULMessage)
SCRIPT_EVENT_NO_PARMS(AActor, BaseChange, 0)
BEGIN_SCRIPT_EVENT(AActor, KImpact, 0)
  SCRIPT_PARM(Other, 0)
  SCRIPT_PARM(Pos, 0)
  SCRIPT_PARM(ImpactVel, 0)
  SCRIPT_PARM(ImpactNorm, 0)
END_SCRIPT_EVENT(AActor, KImpact)
BEGIN_SCRIPT_EVENT(AActor, TraceTouch, 0)
  SCRIPT_PARM(Other, 0)
  SCRIPT_PARM(HitLocation, 0)
  SCRIPT_PARM(HitNormal, 0)
  SCRIPT_PARM(TraceEnd, 0)
  SCRIPT_PARM(TraceStart, 0)
  SCRIPT_PARM(TraceExtent, 0)
  SCRIPT_PARM(TraceFlags, 0)
END_SCRIPT_EVENT(AActor, TraceTouch)
BEGIN_SCRIPT_EVENT(AActor, Trigger, 0)
  SCRIPT_PARM(Other, 0)
  SCRIPT_PARM(EventInstigator, 0)
END_SCRIPT_EVENT(AActor, Trigger)
// The events about one other actor.
#define ACTOR_OTHER_EVENT_TABLE(EventName) \
  BEGIN_SCRIPT_EVENT(AActor, EventName, 0) \
  SCRIPT_PARM(Other, 0)                    \
  END_SCRIPT_EVENT(AActor, EventName)
ACTOR_OTHER_EVENT_TABLE(Touch)
ACTOR_OTHER_EVENT_TABLE(UnTouch)
ACTOR_OTHER_EVENT_TABLE(GainedChild)
ACTOR_OTHER_EVENT_TABLE(LostChild)
ACTOR_OTHER_EVENT_TABLE(Attach)
ACTOR_OTHER_EVENT_TABLE(Detach)
ACTOR_OTHER_EVENT_TABLE(EncroachedBy)
ACTOR_OTHER_EVENT_TABLE(RanInto)
ACTOR_OTHER_EVENT_TABLE(Bump)
#undef ACTOR_OTHER_EVENT_TABLE

// Natives by name; the actor natives fill it.
FNativeEntry GEngineAActorNatives[] = {
    MAP_NATIVE(AActor, execSetCollision)
    MAP_NATIVE(AActor, execOnlyAffectPawns)
    MAP_NATIVE(AActor, execSetCollisionSize)
    MAP_NATIVE(AActor, execSetDrawScale)
    MAP_NATIVE(AActor, execSetDrawScale3D)
    MAP_NATIVE(AActor, execSetStaticMesh)
    MAP_NATIVE(AActor, execSetDrawType)
    // Owner, base and attachments.
    MAP_NATIVE(AActor, execSetOwner)
    MAP_NATIVE(AActor, execSetBase)
    MAP_NATIVE(AActor, execSetRelativeLocation)
    MAP_NATIVE(AActor, execSetRelativeRotation)
    MAP_NATIVE(AActor, execAttachToBone)
    MAP_NATIVE(AActor, execDetachFromBone)
    MAP_NATIVE(AActor, execExtendedAttachment)
    MAP_NATIVE(AActor, execExtendedDetachment)
    MAP_NATIVE(AActor, execExtendedAttachmentNamedGroup)
    MAP_NATIVE(AActor, execGetExtendedAttachment)
    // Moving, spawning and destroying.
    MAP_NATIVE(AActor, execMove)
    MAP_NATIVE(AActor, execSetLocation)
    MAP_NATIVE(AActor, execSetRotation)
    MAP_NATIVE(AActor, execSpawn)
    MAP_NATIVE(AActor, execRespawn)
    MAP_NATIVE(AActor, execDestroy)
    // Physics.
    MAP_NATIVE(AActor, execSetPhysics)
    MAP_NATIVE(AActor, execAutonomousPhysics)
    MAP_NATIVE(AActor, execMoveSmooth)
    // Waits, timers, traces and iterators.
    MAP_NATIVE(AActor, execSleep)
    MAP_NATIVE(AActor, execPollSleep)
    MAP_NATIVE(AActor, execSetTimer)
    MAP_NATIVE(AActor, execTrace)
    MAP_NATIVE(AActor, execFastTrace)
    MAP_NATIVE(AActor, execTraceThisActor)
    MAP_NATIVE(AActor, execTraceHitBackDrop)
    MAP_NATIVE(AActor, execGetNearestNavpoint)
    MAP_NATIVE(AActor, execAllActors)
    MAP_NATIVE(AActor, execDynamicActors)
    MAP_NATIVE(AActor, execChildActors)
    MAP_NATIVE(AActor, execBasedActors)
    MAP_NATIVE(AActor, execTouchingActors)
    MAP_NATIVE(AActor, execTraceActors)
    MAP_NATIVE(AActor, execRadiusActors)
    MAP_NATIVE(AActor, execVisibleActors)
    MAP_NATIVE(AActor, execVisibleCollidingActors)
    MAP_NATIVE(AActor, execCollidingActors)
    MAP_NATIVE(AActor, execSuggestFallVelocity)
    // Seen by a player; noise.
    MAP_NATIVE(AActor, execPlayerCanSeeMe)
    MAP_NATIVE(AActor, execMakeNoise)
    // Colours, debug drawing, profiling, feedback and small queries.
    MAP_NATIVE(AActor, execLuminosityFromColor)
    MAP_NATIVE(AActor, execMultiply_ColorFloat)
    MAP_NATIVE(AActor, execMultiply_FloatColor)
    MAP_NATIVE(AActor, execAdd_ColorColor)
    MAP_NATIVE(AActor, execSubtract_ColorColor)
    MAP_NATIVE(AActor, execDrawDebugLine)
    MAP_NATIVE(AActor, execGetRenderBoundingSphere)
    MAP_NATIVE(AActor, execStopFeedbackEffect)
    // What is installed.
    MAP_NATIVE(AActor, execGetMapName)
    MAP_NATIVE(AActor, execGetNextSkin)
    MAP_NATIVE(AActor, execGetURLMap)
    MAP_NATIVE(AActor, execGetNextInt)
    MAP_NATIVE(AActor, execGetNextIntDesc)
    MAP_NATIVE(AActor, execGetCacheEntry)
    MAP_NATIVE(AActor, execMoveCacheEntry)
    MAP_NATIVE(AActor, execError)
    MAP_NATIVE(AActor, execConsoleCommand)
    MAP_NATIVE(AActor, execForceFeedbackSupported)
    MAP_NATIVE(AActor, execClock)
    MAP_NATIVE(AActor, execUnClock)
    MAP_NATIVE(AActor, execDebugClock)
    MAP_NATIVE(AActor, execDebugUnclock)
    MAP_NATIVE(AActor, execPerf_Begin)
    MAP_NATIVE(AActor, execPerf_End)
    MAP_NATIVE(AActor, execPerf_End_us)
    MAP_NATIVE(AActor, execPerf_Start)
    MAP_NATIVE(AActor, execPerf_Stop)
    MAP_NATIVE(AActor, execSetScriptedAudioEffect)
    MAP_NATIVE(AActor, execIncRenderRevision)
    MAP_NATIVE(AActor, execSetSkeletalBranchExclusion)
    MAP_NATIVE(AActor, execUnsetSkeletalBranchExclusion)
    MAP_NATIVE(AActor, execGetLanguage)
    MAP_NATIVE(AActor, execFindClassFromString)
    MAP_NATIVE(AActor, execSetAmbientSound)
    MAP_NATIVE(AActor, execPlaySoundCue)
    MAP_NATIVE(AActor, execPlayOwnedSound)
    MAP_NATIVE(AActor, execPlayOwnedSoundCue)
    MAP_NATIVE(AActor, execPlayLocalSound)
    MAP_NATIVE(AActor, execPlayLocalSoundCue)
    MAP_NATIVE(AActor, execPlayRemoteSound)
    MAP_NATIVE(AActor, execPlayRemoteSoundCue)
    MAP_NATIVE(AActor, execDemoPlaySound)
    MAP_NATIVE(AActor, execPlayMusic)
    MAP_NATIVE(AActor, execStopMusic)
    MAP_NATIVE(AActor, execStopAllMusic)
    MAP_NATIVE(AActor, execStopAllSounds)
    MAP_NATIVE(AActor, execStopSound)
    MAP_NATIVE(AActor, execStopCurrentStereoAmbientSound)
    MAP_NATIVE(AActor, execEnableSoundCategory)
    MAP_NATIVE(AActor, execSetCinematicFadeInTime)
    MAP_NATIVE(AActor, execSetCinematicFadeOutTime)
    MAP_NATIVE(AActor, execSetSoundGainDuringCinematic)
    MAP_NATIVE(AActor, execGetSoundDuration)
    MAP_NATIVE(AActor, execIsSplitscreen)
    MAP_NATIVE(AActor, execGetCueVariationFromSound)
    MAP_NATIVE(AActor, execLoadSound)
    MAP_NATIVE(AActor, execPlayFeedbackEffect)
    MAP_NATIVE(AActor, execClearScriptedAudioEffect)
    // Animation (Engine/Animation/AnimationNatives.cpp).
    MAP_NATIVE(AActor, execFinishAnim)
    MAP_NATIVE(AActor, execPollFinishAnim)
    MAP_NATIVE(AActor, execFinishInterpolation)
    MAP_NATIVE(AActor, execPollFinishInterpolation)
    MAP_NATIVE(AActor, execPlayAnim)
    MAP_NATIVE(AActor, execLoopAnim)
    MAP_NATIVE(AActor, execTweenAnim)
    MAP_NATIVE(AActor, execIsAnimating)
    MAP_NATIVE(AActor, execStopAnimating)
    MAP_NATIVE(AActor, execFreezeAnimAt)
    MAP_NATIVE(AActor, execPauseAnim)
    MAP_NATIVE(AActor, execResumeAnim)
    MAP_NATIVE(AActor, execSetAnimFrame)
    MAP_NATIVE(AActor, execIsTweening)
    MAP_NATIVE(AActor, execGetAnimParams)
    MAP_NATIVE(AActor, execAnimIsInGroup)
    MAP_NATIVE(AActor, execHasAnim)
    MAP_NATIVE(AActor, execAnimLength)
    MAP_NATIVE(AActor, execGetNextAnimName)
    MAP_NATIVE(AActor, execGetMeshName)
    MAP_NATIVE(AActor, execLinkSkelAnim)
    MAP_NATIVE(AActor, execUnlinkSkelAnim)
    MAP_NATIVE(AActor, execUnlinkSkelAnimByName)
    MAP_NATIVE(AActor, execGetSkelAnimByName)
    MAP_NATIVE(AActor, execDestroySkelAnimByIndex)
    MAP_NATIVE(AActor, execDestroySkelAnimByName)
    MAP_NATIVE(AActor, execDumpSkelAnim)
    MAP_NATIVE(AActor, execLinkMesh)
    MAP_NATIVE(AActor, execBoneRefresh)
    MAP_NATIVE(AActor, execBoneTagExists)
    MAP_NATIVE(AActor, execGetBoneCoords)
    MAP_NATIVE(AActor, execGetTagCoords)
    MAP_NATIVE(AActor, execGetBoneRotation)
    MAP_NATIVE(AActor, execGetRootLocation)
    MAP_NATIVE(AActor, execGetRootRotation)
    MAP_NATIVE(AActor, execGetRootLocationDelta)
    MAP_NATIVE(AActor, execGetRootRotationDelta)
    MAP_NATIVE(AActor, execLockRootMotion)
    MAP_NATIVE(AActor, execAnimBlendParams)
    MAP_NATIVE(AActor, execAnimBlendToAlpha)
    MAP_NATIVE(AActor, execGetNotifyChannel)
    MAP_NATIVE(AActor, execEnableChannelNotify)
    MAP_NATIVE(AActor, execSetBoneScale)
    MAP_NATIVE(AActor, execSetBoneLocation)
    MAP_NATIVE(AActor, execSetBoneRotation)
    MAP_NATIVE(AActor, execSetBoneDirection)
    // The rigid body (Engine/Physics/KineticBody.cpp).
    MAP_NATIVE(AActor, execKGetSimParams)
    MAP_NATIVE(AActor, execKSetSimParams)
    MAP_NATIVE(AActor, execKGetRBQuaternion)
    MAP_NATIVE(AActor, execKGetRigidBodyState)
    MAP_NATIVE(AActor, execKDrawRigidBodyState)
    MAP_NATIVE(AActor, execKRBVecToVector)
    MAP_NATIVE(AActor, execKRBVecFromVector)
    MAP_NATIVE(AActor, execKSetMass)
    MAP_NATIVE(AActor, execKGetMass)
    MAP_NATIVE(AActor, execKSetInertiaTensor)
    MAP_NATIVE(AActor, execKGetInertiaTensor)
    MAP_NATIVE(AActor, execKSetCOMOffset)
    MAP_NATIVE(AActor, execKGetCOMOffset)
    MAP_NATIVE(AActor, execKGetCOMPosition)
    MAP_NATIVE(AActor, execKSetDampingProps)
    MAP_NATIVE(AActor, execKGetDampingProps)
    MAP_NATIVE(AActor, execKSetRestitution)
    MAP_NATIVE(AActor, execKGetRestitution)
    MAP_NATIVE(AActor, execKSetFriction)
    MAP_NATIVE(AActor, execKGetFriction)
    MAP_NATIVE(AActor, execKSetImpactThreshold)
    MAP_NATIVE(AActor, execKGetImpactThreshold)
    MAP_NATIVE(AActor, execKSetActorGravScale)
    MAP_NATIVE(AActor, execKGetActorGravScale)
    MAP_NATIVE(AActor, execKSetBlockKinetic)
    MAP_NATIVE(AActor, execKWake)
    MAP_NATIVE(AActor, execKIsAwake)
    MAP_NATIVE(AActor, execKAddImpulse)
    MAP_NATIVE(AActor, execKAddAngularImpulse)
    MAP_NATIVE(AActor, execKSetStayUpright)
    MAP_NATIVE(AActor, execKSetStayUprightParams)
    MAP_NATIVE(AActor, execKDisableCollision)
    MAP_NATIVE(AActor, execKEnableCollision)
    MAP_NATIVE(AActor, execKSetSkelVel)
    MAP_NATIVE(AActor, execKAddBoneLifter)
    MAP_NATIVE(AActor, execKRemoveLifterFromBone)
    MAP_NATIVE(AActor, execKRemoveAllBoneLifters)
    MAP_NATIVE(AActor, execKGetSkelMass)
    MAP_NATIVE(AActor, execKFreezeRagdoll)
    MAP_NATIVE(AActor, execKIsRagdollAvailable)
    MAP_NATIVE(AActor, execKMakeRagdollAvailable)
    MAP_NATIVE(AActor, execKScaleJointLimits)
    {nullptr, nullptr},
};
IMPLEMENT_NATIVE_LOOKUP(Engine, AActor)

void RaiseScriptEvent(UObject* Object, FName Name, void* Parms) {
  // The lookup is by name on each call, so the script override of the object's class is the one
  // that runs. An object without such a function is skipped silently and Parms keeps what the
  // caller put there. Parms must have the layout declared in the event tables above, because
  // script reads its arguments from that memory and writes a return value back into it. Pass
  // nullptr only for an event without parameters.
  if (UFunction* Function = Object->FindFunction(Name))
    Object->ProcessEvent(Function, Parms);
}

// Life cycle.

AActor::~AActor() {
  // The Destroy chain has to run from this destructor. Once ~AActor has finished, the object
  // counts as a plain UObject and a virtual call would no longer reach AActor::Destroy, so
  // projectors, render data and the collision hash entry would be left behind. For the same reason
  // a call from here cannot reach an override in a derived class.
  ConditionalDestroy();
  // The matrix is raw memory from the engine allocator, so it goes back through appFree and not
  // delete. Destroy leaves it alone, which means it lives until the actor's own memory is
  // released.
  if (HardRelMatrix) {
    appFree(HardRelMatrix);
    HardRelMatrix = nullptr;
  }
}

// A refused event is lost, not queued: the function returns normally and Parms and Result stay
// untouched, so callers that read a return value must initialise it first. State events pass this
// way too. A GotoState made before the level is initialised therefore still switches the state,
// but its BeginState does not run later.
void AActor::ProcessEvent(UFunction* Function, void* Parms, void* Result) {
  // Events reach script only once the level's actors are initialised and
  // never while a collection runs.
  if (!LevelInfo || !(LevelInfo->LevelFlags & ALevelInfo::bActorsInitialized) || GIsGarbageCollecting)
    return;
  // Past the gate the call is qualified with UObject, so it runs the base version directly and
  // does not come back into this override.
  UObject::ProcessEvent(Function, Parms, Result);
}

// Releases what the actor holds outside its script properties, then takes it out of the structures
// that point to it. Pointers are cleared and lists emptied along the way, because the object's
// memory can outlive this call and a later pass must find nothing left to release twice.
void AActor::Destroy() {
  // Runs from the end so that removing entry i does not move the entries still to be visited. The
  // actor drops only its own reference; a projector's render information is counted and may still
  // be in use elsewhere.
  for (INT i = DynamicProjectors.Num() - 1; i >= 0; i--) {
    if (DynamicProjectors(i))
      DynamicProjectors(i)->RemoveReference();
    DynamicProjectors.Remove(i);
  }
  // Ownership differs from the dynamic list. The FStaticProjectorInfo record belongs to this actor
  // and is deleted, while the RenderInfo inside it is shared by reference count and is only
  // released. That release must come before the delete, since the pointer is read from the record.
  // The array keeps its size during the loop and is emptied afterwards.
  for (INT i = 0; i < StaticProjectors.Num(); i++) {
    FStaticProjectorInfo* Info = StaticProjectors(i);
    if (!Info)
      continue;
    if (Info->RenderInfo)
      Info->RenderInfo->RemoveReference();
    delete Info;
  }
  StaticProjectors.Empty();
  // Deleting a null pointer does nothing, so neither render record needs a test. Clearing the
  // pointers keeps a repeated Destroy from deleting them again.
  delete LightRenderData;
  LightRenderData = nullptr;
  delete ActorRenderData;
  ActorRenderData = nullptr;
  // The rigid body is taken down before the parameter object below is deleted, so the teardown can
  // still reach RigidBodyParams through the actor.
  KTermActorKinetic(this);
  // During a garbage collection the collector disposes of unreachable objects itself, in its own
  // order. The parameter object may be on its list or already gone, so it is deleted here only
  // when the actor is destroyed outside a collection.
  if (!GIsGarbageCollecting && RigidBodyParams) {
    delete RigidBodyParams;
    RigidBodyParams = nullptr;
  }
  // Goes by whether the actor is in the octree and not by its collision flags, unlike the undo
  // methods below. The flags say what the actor should do now, while this step must undo an
  // insertion that really took place, or the hash would keep a pointer to a dead actor.
  if (IsInOctree() && XLevel && XLevel->CollisionHash)
    XLevel->CollisionHash->RemoveActor(this);
  // Messages held by the manager can refer to this actor, so they are cleaned while its address is
  // still valid. The cast leaves the step out when the level's manager is of another class.
  if (LevelInfo)
    if (AzulMessageManager* Manager = Cast<AzulMessageManager>(LevelInfo->MessageManager))
      Manager->CleanupActorInMessages(this);
  // The cached matrices are pool entries, so they are not deleted here; each pool is told that its
  // user is gone. A pool that does not exist is passed over, and an actor that never cached a
  // matrix does not trouble the pools at all.
  if (CachedLocalToWorld)
    if (MatrixPool* Pool = MatrixPool::ExistingLocalToWorldPool())
      Pool->NotifyDeleted(this);
  if (CachedWorldToLocal)
    if (MatrixPool* Pool = MatrixPool::ExistingWorldToLocalPool())
      Pool->NotifyDeleted(this);
  // Cleared even when no pool was found, because an entry must not be used through this actor
  // after it has been handed back.
  CachedLocalToWorld = CachedWorldToLocal = nullptr;
  // The base class comes last: it takes down the script properties, and the steps above still need
  // LevelInfo, XLevel and the other links.
  UObject::Destroy();
}

// Sets the starting values that must differ from zero. The two trace bits are ORed in so that
// other bits already set in ActorFlags3 survive; a plain assignment would wipe them.
void AActor::StaticConstructor() {
  ActorFlags3 |= bStopsLineTraces | bStopsBoxTraces;
  Mass = 100.f;
  MaxLights = 8;
  SoundPitch = 64;
  LightingScale = 1.f;
}

// Runs when the object's data has been read, so links to other objects can be followed here, which
// Serialize cannot rely on. The base class goes first. The order below matters as well: the
// attachment list is put right before the rigid body is set up.
void AActor::PostLoad() {
  UObject::PostLoad();
  if (GetClass()->ClassFlags & CLASS_Localized)
    LoadLocalized();
  // Object flag 0x1 marks the brush and its polygons as the actor's.
  if (Brush) {
    // The brush and its polygon list are separate objects, so the flag has to be set on each;
    // marking the brush does not reach the polygons.
    Brush->SetFlags(0x1);
    if (UPolys* Polys = Brush->GetPolys())
      Polys->SetFlags(0x1);
  }
  // An attached actor's own Base is the authority and this list only mirrors it, so an entry is
  // dropped when it is null or now has another base. The index moves on only when an entry is
  // kept, since Remove shifts the rest down. With [A, null, C] the null at 1 is removed, C slides
  // into 1 and is tested there next.
  for (INT i = 0; i < AttachedActors.Num();) {
    if (!AttachedActors(i) || AttachedActors(i)->Base != this)
      AttachedActors.Remove(i);
    else
      i++;
  }
  // Counterpart of the KTermActorKinetic call in Destroy; what is set up here is taken down there.
  KInitActorKinetic(this);
  // For actors that ask for it, the surface type stored with the actor is replaced by that of the
  // mesh's first skin. DrawType 8 is the static mesh case, as in GetSortName, so a mesh that is
  // assigned but not drawn has no say. Without a skin 0 the stored value stays.
  if ((ActorFlags & bSurfaceTypeFromMesh) && DrawType == 8 && StaticMesh)
    if (UMaterial* Skin = StaticMesh->GetSkin(this, 0))
      SurfaceType = Skin->GetSurfaceType();
}

// Serves three kinds of archive: loading, saving, and those that do neither, such as the reference
// collector and the memory counter. The base class handles the fields in the property table. What
// follows covers native data that the table leaves out, and corrections that must come after the
// loaded values are in place.
void AActor::Serialize(FArchive& Ar) {
  UObject::Serialize(Ar);
  if (!Ar.IsLoading() && !Ar.IsSaving()) {
    // Reference collection: what the projections show.
    for (INT i = 0; i < DynamicProjectors.Num(); i++)
      if (FProjectorRenderInfo* Info = DynamicProjectors(i))
        Info->SerializeReferences(Ar);
    // These records are native only, so the property table does not lead the collector to them.
    // Without this pass the objects they use could be collected while a projection still shows
    // them.
    for (INT i = 0; i < StaticProjectors.Num(); i++)
      if (FStaticProjectorInfo* Info = StaticProjectors(i)) {
        if (Info->RenderInfo)
          Info->RenderInfo->SerializeReferences(Ar);
        // The archive operator takes a reference to a UObject pointer, so the field is
        // reinterpreted in place and not copied. This lets the archive change the field itself,
        // and it relies on the UObject part lying at the start of the material object.
        Ar << *(UObject**)&Info->BitmapMaterial;
      }
  }
  // Follows the base call, so that flag words just loaded cannot overwrite the added bits. On a
  // save the properties have already been written by then. The bits are ORed in, so running this
  // for each archive that passes changes nothing after the first time. 0x900 is two bits, 0x800
  // and 0x100.
  if (ActorFlags3 & bForcedStatic) {
    ActorFlags |= 0x900;
    ActorFlags2 |= 0x200000;
  }
  // The matrix is a separate allocation and is not part of the object's own size, so it is
  // reported on its own, and only when it exists. Loading and saving skip it.
  if (!Ar.IsLoading() && !Ar.IsSaving() && HardRelMatrix)
    Ar.CountBytes(sizeof(FMatrix), sizeof(FMatrix));
  // Placement fixes of one chapter's map, by object name (case-sensitive).
  if (Ar.IsLoading() && GCurrentMapID == 27) {
    static const TCHAR* const Turned[] = {"StaticMeshActor8",  "StaticMeshActor21", "StaticMeshActor30",
                                          "StaticMeshActor34", "StaticMeshActor46", "StaticMeshActor48",
                                          "StaticMeshActor57", "StaticMeshActor71", "StaticMeshActor72"};
    // The corrections replace values the base call has just read, so they have to stay behind it.
    // They also depend on GCurrentMapID being set before the actors of the map are loaded. The
    // name alone selects the actor; neither its class nor its package is looked at.
    const TCHAR* Name = GetName();
    if (appStrcmp(Name, "StaticMeshActor22") == 0) {
      // Clears one bit of the mask and keeps the other 31 as loaded.
      ProjectorMask &= ~0x04000000u;
      DynamicProjectors.Empty();
    }
    // A full turn is 65536 rotator units, so -16384 is a quarter turn in the negative direction,
    // -90 degrees. The yaw is assigned and not added, which gives the same result however often
    // the actor is loaded; pitch and roll keep their loaded values.
    for (const TCHAR* T : Turned)
      if (appStrcmp(Name, T) == 0)
        Rotation.Yaw = -16384;
  }
}

// Editing can leave empty slots in the attachment list. Only those are removed here; entries whose
// Base has changed stay until the stricter test in PostLoad. As there, the index stands still
// after a removal. The render data is dropped last because it may have been built from the values
// before the edit.
void AActor::PostEditChange() {
  UObject::PostEditChange();
  for (INT i = 0; i < AttachedActors.Num();) {
    if (!AttachedActors(i))
      AttachedActors.Remove(i);
    else
      i++;
  }
  ClearRenderData();
}

// The undo is about to overwrite fields such as the location, by which the hash files the actor.
// It therefore has to leave the hash while the old values still stand, and PostEditUndo puts it
// back under the restored ones.
void AActor::PreEditUndo() {
  if (CollidesWithActors() && XLevel && XLevel->CollisionHash)
    XLevel->CollisionHash->RemoveActor(this);
}

// The collision flag is tested again and not remembered from PreEditUndo, because the undo may
// have changed it: an actor can leave the hash there and rightly not return here, or the reverse.
void AActor::PostEditUndo() {
  // The node list is emptied before the actor is added, so that it holds only the nodes of the new
  // insertion and none from before the undo.
  OctreeNodes.Empty();
  if (CollidesWithActors() && XLevel && XLevel->CollisionHash)
    XLevel->CollisionHash->AddActor(this);
}

// Queries.

UMaterial* AActor::GetSkin(INT Index) { return Index >= 0 && Index < Skins.Num() ? Skins(Index) : nullptr; }

// Inverse of ToWorld. The operators apply from left to right, and turning and shifting do not
// commute, so this divides by rotation and then location where ToWorld multiplies by location and
// then rotation. Change the two together. Draw scale and pivot offset are in neither.
FCoords AActor::ToLocal() const { return GMath.UnitCoords / Rotation / Location; }
FCoords AActor::ToWorld() const { return GMath.UnitCoords * Location * Rotation; }

// Picks the shape that stands for the actor; the first one set wins, whatever DrawType says. An
// actor with both a Mesh and a StaticMesh is represented by the Mesh. The cylinder is one object
// shared by all actors that fall through to it, so it must not be changed for a single actor. The
// result can be null and callers have to test it.
UPrimitive* AActor::GetPrimitive() {
  if (Mesh)
    return Mesh;
  if (StaticMesh)
    return StaticMesh;
  if (ConvexVolume)
    return ConvexVolume;
  // The engine's shared cylinder; none outside a level with an engine.
  return XLevel && XLevel->Engine ? XLevel->Engine->Cylinder : nullptr;
}

void AActor::NotifyAnimEnd(INT Channel) { eventAnimEnd(Channel); }

// Advances the mesh instance whenever there is a mesh, without asking for DrawType, so an animated
// mesh that is not being drawn keeps its time. IsAnimating below is stricter.
void AActor::UpdateAnimation(FLOAT DeltaSeconds) {
  if (Mesh)
    if (UMeshInstance* Instance = Mesh->MeshGetInstance(this))
      Instance->UpdateAnimation(DeltaSeconds);
}

FLOAT AActor::GetAmbientVolume(FLOAT Attenuation) {
  const FLOAT Volume = SoundVolume / 255.f;
  return (ActorFlags2 & bFullAmbientVolume) ? Volume : Attenuation * Volume;
}

// Only the far end of the owner chain counts. A player controller that sits in the middle of the
// chain, with an owner of its own of another kind, gives null. The cast is valid because the kind
// was tested just before it.
APlayerController* AActor::GetTopPlayerController() {
  AActor* Top = GetTopOwner();
  return Top && Top->IsAPlayerController() ? (APlayerController*)Top : nullptr;
}

// These three ask for the kind of actor and for the data that goes with it, so a brush actor whose
// Brush is null answers 0. The kind test alone, IsABrush, would still accept it. A moving brush is
// recognised by its StaticMesh and not by Brush.
UBOOL AActor::IsBrush() { return Brush && IsABrush(); }
UBOOL AActor::IsVolumeBrush() { return Brush && IsAVolume(); }
UBOOL AActor::IsMovingBrush() { return StaticMesh && IsAMover(); }

// Tells whether the actor can push into others as it moves. Colliding with actors is required
// first. Movers and ragdolls then qualify, and so do other bodies under PHYS_Kinetic, except
// constraints, which link bodies. A mover with bCollidesWithActors clear answers 0.
UBOOL AActor::IsEncroacher() {
  if (!(ActorFlags2 & bCollidesWithActors))
    return 0;
  if (IsMovingBrush() || PhysicsMode == PHYS_KineticRagDoll)
    return 1;
  return PhysicsMode == PHYS_Kinetic && !IsKConstraint(this);
}

UBOOL IsKConstraint(const AActor* Actor) { return Actor->IsA(AKConstraint::StaticClass()); }

// The owner and base chains come from maps, saves and script; a chain that
// loops ends where its loop closes.

UBOOL AActor::IsJoinedTo(const AActor* Other) const {
  // Walks only this actor's Base chain, so the answer has a direction: with A standing on B, A is
  // joined to B, but B is not joined to A unless they share a rigid joint group. Group 0 means no
  // group and matches nothing. An actor is joined to itself, and a null Other gives 0.
  FChainGuard Guard;
  for (const AActor* A = this; A && Guard.Step(A); A = A->Base)
    if (A == Other || (Other && A->RigidJointGroup != 0 && A->RigidJointGroup == Other->RigidJointGroup))
      return 1;
  return 0;
}

// Looks at the Base links alone; the rigid joint groups that IsJoinedTo accepts play no part.
UBOOL AActor::IsBasedOn(const AActor* Other) const {
  return ChainReaches(this, Other, [](const AActor* A) { return A->Base; });
}

UBOOL AActor::IsOwnedBy(const AActor* Other) const {
  return ChainReaches(this, Other, [](const AActor* A) { return A->Owner; });
}

AActor* AActor::GetTopOwner() {
  return ChainEnd(this, [](AActor* A) { return A->Owner; });
}

// Needs DrawType 2, the case in which Mesh is what is drawn. An actor with a mesh but another draw
// type reports 0 even though UpdateAnimation still advances that mesh.
UBOOL AActor::IsAnimating(INT Channel) {
  if (DrawType != 2 || !Mesh)
    return 0;
  UMeshInstance* Instance = Mesh->MeshGetInstance(this);
  return Instance && Instance->IsAnimating(Channel);
}

// Names the asset that is drawn, so actors sharing a mesh or sprite get the same name and fall
// together when sorted. The draw type and its asset must both be there: DrawType 8 with a null
// StaticMesh does not try the other assets but falls through to the class name.
FName AActor::GetSortName() {
  if (DrawType == 2 && Mesh)
    return FName(Mesh->GetName());
  if (DrawType == 8 && StaticMesh)
    return FName(StaticMesh->GetName());
  if (DrawType == 1 && SpriteTexture)
    return FName(SpriteTexture->GetName());
  return GetClass()->GetFName();
}

// The bone's index on the actor's skeletal mesh instance; -1 without one or
// for an unknown bone, which changes nothing.
static INT ExcludedBranchBoneIndex(AActor* Actor, FName BoneName) {
  UMeshInstance* Instance = Actor->Mesh ? Actor->Mesh->MeshGetInstance(Actor) : nullptr;
  // The class test is what makes the cast below valid, since Mesh can hand out instances that are
  // not skeletal and have no reference bones to match.
  if (!Instance || !Instance->IsA(USkeletalMeshInstance::StaticClass()))
    return -1;
  return static_cast<USkeletalMeshInstance*>(Instance)->MatchRefBone(BoneName);
}

// The list stores bone indices as bytes, so a bone must have an index below 256 to be told apart.
// An index is added once only, which means repeated calls for a bone do not add up and a single
// UnsetSkeletalBranchExclusion takes it out again.
void AActor::SetSkeletalBranchExclusion(FName BoneName) {
  const INT Bone = ExcludedBranchBoneIndex(this, BoneName);
  if (Bone >= 0)
    ExcludedBoneBranches.AddUniqueItem((BYTE)Bone);
}

// Looks the name up on the mesh the actor has now. The list holds indices and not names, so it
// should be undone while the same skeleton is still in place.
void AActor::UnsetSkeletalBranchExclusion(FName BoneName) {
  const INT Bone = ExcludedBranchBoneIndex(this, BoneName);
  if (Bone >= 0)
    ExcludedBoneBranches.RemoveItem((BYTE)Bone);
}

// Timed flags.

FLOAT AActor::LevelTime() const { return LevelInfo ? LevelInfo->ElapsedTime : 0.f; }

// Marks and times change only when the value really flips. Set at time 10, the flag has SetTime 10
// and bJustSet 1; set again at 12, it keeps both; cleared at 15, it has ClearTime 15, SetTime 0
// and bJustCleared 1. Duration is reset on each call, so a time limit must be written after this
// call, and setting a timed flag again makes it unlimited.
void AActor::SetFlagValue(FFlag& Flag, UBOOL bValue) {
  const BYTE NewValue = bValue ? 1 : 0;
  if (NewValue && !Flag.Value) {
    Flag.bJustSet = 1;
    Flag.bJustCleared = 0;
    Flag.SetTime = LevelTime();
    Flag.ClearTime = 0.f;
  } else if (!NewValue && Flag.Value) {
    Flag.bJustCleared = 1;
    Flag.bJustSet = 0;
    Flag.ClearTime = LevelTime();
    Flag.SetTime = 0.f;
  }
  Flag.Value = NewValue;
  Flag.Duration = 0.f;
}

// Expiry is noticed only when someone asks. With SetTime 10 and Duration 2, the flag still holds
// at exactly 12 because the comparison is strict. If the next check comes at 15, it is cleared
// then and ClearTime reads 15, not 12. A Duration of zero, or as good as zero, means no limit.
void AActor::CheckFlagForDuration(FFlag& Flag) {
  if (Flag.Value && Flag.Duration > 0.00001f && LevelTime() - Flag.SetTime > Flag.Duration)
    SetFlagValue(Flag, 0);
}

// Not a pure read: it may clear an expired flag and move its marks, which is why the flag is taken
// by reference. Code that reads Flag.Value directly sees a timed flag as still set after its time
// has run out.
UBOOL AActor::IsTrue(FFlag& Flag) {
  CheckFlagForDuration(Flag);
  return Flag.Value > 0;
}

// Events.

FString AActor::eventGetHumanReadableName() {
  // No probe test comes first here. If the class has no such function, or ProcessEvent refuses the
  // event, ReturnValue stays as its constructor left it and that is what the caller gets.
  AActor_eventGetHumanReadableName_Parms Parms;
  RaiseScriptEvent(this, ENGINE_GetHumanReadableName, &Parms);
  return Parms.ReturnValue;
}

void AActor::eventAnimEnd(INT Channel) {
  // The mask test comes before the more costly function lookup. It lets a state that ignores the
  // event, or a script call to Disable, hold it back. An actor without a state frame passes the
  // test, as IsProbing then answers 1.
  if (!IsProbing(ENGINE_AnimEnd))
    return;
  AActor_eventAnimEnd_Parms Parms{Channel};
  RaiseScriptEvent(this, ENGINE_AnimEnd, &Parms);
}

// Generates the wrappers that take one other actor, each with the same probe test as eventAnimEnd.
// The event name is pasted into the function, the ENGINE_ name and the parameter struct, so a new
// event needs all of these. It also needs a line in the ACTOR_OTHER_EVENT_TABLE list, which
// describes the same struct to script.
#define ACTOR_OTHER_EVENT(EventName)                        \
  void AActor::event##EventName(AActor* Other) {            \
    if (!IsProbing(ENGINE_##EventName))                     \
      return;                                               \
    AActor_event##EventName##_Parms Parms{Other};           \
    RaiseScriptEvent(this, ENGINE_##EventName, &Parms);     \
  }
ACTOR_OTHER_EVENT(Touch)
ACTOR_OTHER_EVENT(UnTouch)
ACTOR_OTHER_EVENT(GainedChild)
ACTOR_OTHER_EVENT(LostChild)
ACTOR_OTHER_EVENT(Attach)
ACTOR_OTHER_EVENT(EncroachedBy)
ACTOR_OTHER_EVENT(RanInto)
ACTOR_OTHER_EVENT(Bump)
ACTOR_OTHER_EVENT(Detach)
#undef ACTOR_OTHER_EVENT

void AActor::eventTrigger(AActor* Other, APawn* EventInstigator) {
  // Unlike the wrappers above, this one makes no probe test, so the state's mask does not stop a
  // trigger at this point. Whether anything runs depends on the function lookup and on the gate in
  // ProcessEvent.
  AActor_eventTrigger_Parms Parms{Other, EventInstigator};
  RaiseScriptEvent(this, ENGINE_Trigger, &Parms);
}

void AActor::eventBaseChange() {
  // The event carries no arguments, so there is no struct to build and null is passed, matching
  // its SCRIPT_EVENT_NO_PARMS entry.
  if (IsProbing(ENGINE_BaseChange))
    RaiseScriptEvent(this, ENGINE_BaseChange, nullptr);
}

void AActor::eventKImpact(AActor* Other, FVector Pos, FVector ImpactVel, FVector ImpactNorm) {
  // The struct is filled by position. Three of the four values are vectors, so swapping two of
  // them would still compile and script would receive them under the wrong names; keep the order
  // of the KImpact table.
  AActor_eventKImpact_Parms Parms{Other, Pos, ImpactVel, ImpactNorm};
  RaiseScriptEvent(this, ENGINE_KImpact, &Parms);
}

void AActor::eventPostZULMessage(UObject* Message) {
  // The struct lives on the stack and holds only the pointer, so it is valid for the length of the
  // call, and script has to copy the reference to keep the message beyond that.
  AActor_eventPostZULMessage_Parms Parms{Message};
  RaiseScriptEvent(this, ENGINE_PostZULMessage, &Parms);
}
