// Registration, script tables and events of the info actors.
#include "Engine/Actors/Info.h"

#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineInterfaces.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Actors/VoiceChatScriptStructs.h"
#include "Engine/Animation/Mesh.h"
#include "Engine/Game/Level.h"
#include "Engine/Render/CameraEffect.h"
#include "Engine/Render/RenderTypes.h"
#include "Engine/World/StaticMesh.h"

// Ties the info actors to script: registers their classes, describes the fields and event
// parameters script sees, lists the zone natives and raises script events from native code. An
// event method with parameters fills a record on its stack, passes its address to RaiseScriptEvent
// with the event's name, and reads any result back from that record. The records in Info.h, the
// parameter tables here and the initialisers must therefore agree in order. Struct tables stand
// before the layouts whose arrays hold them. A bool in a layout is one mask in a shared flag word:
// bTerrainZone is 0x20000000 in ZoneFlags.
IMPLEMENT_CLASS(AInfo)
SCRIPT_LAYOUT_EMPTY(AInfo)
IMPLEMENT_CLASS(AZoneInfo)
IMPLEMENT_CLASS(ALevelInfo)

void ALevelInfo::StaticConstructor() {
  // The scales set to 1 in this method are factors, so 1 leaves speed, light and gravity as they
  // are, while 0 would stop or darken what they multiply. TimeScale is editable, so a map can
  // carry a value of its own in place of this one.
  TimeScale = 1.f;
  // Zero would not do as the idle value, since only a negative time means that no autosave is
  // pending. The layout marks the field transient, so a saved game does not bring a pending
  // autosave back.
  AutoSaveTime = -1.f;
  // Unlike the time and gravity scales here, this one has no edit flag in the layout, so this
  // default is what a level starts from unless its stored data or code says otherwise.
  LightBrightnessScale = 1.f;
  PhysicsTimeScale = 1.f;
  RagdollTimeScale = 1.f;
  RigidBodyGravityScale = 1.f;
  // A count of ragdolls alive at the same time, not a factor like the values above it.
  MaxRagdolls = 4;
  // The four sleep thresholds are squared magnitudes. A value of 0.2 means a speed of about 0.45,
  // the root of 0.2, and the 20 used for acceleration means about 4.5. To halve the speed at which
  // a body may fall asleep, divide the threshold by four, giving 0.05. Raising a threshold lets
  // bodies come to rest sooner; lowering it keeps them simulated longer.
  AutoDisableVelocityThreshold = 0.2f;
  AutoDisableAccelerationThreshold = 20.f;
  // Spin starts from the same two numbers as straight motion but has fields of its own, so a map
  // can tune how rotating bodies settle without changing how sliding ones do.
  AutoDisableAngularVelocityThreshold = 0.2f;
  AutoDisableAngularAccelerationThreshold = 20.f;
}
// An empty layout tells script that the class adds no fields to those of its parent. A field added
// to such a class that script or saved data must see needs a real layout in place of the empty
// one, as AWarpZoneInfo has. There the frame WarpCoords is kept with the level, while the two
// links to the other side are transient and have to be made again after a load.
IMPLEMENT_CLASS(ASkyZoneInfo)
SCRIPT_LAYOUT_EMPTY(ASkyZoneInfo)
IMPLEMENT_CLASS(AWarpZoneInfo)
BEGIN_SCRIPT_LAYOUT(AWarpZoneInfo)
  SCRIPT_PROPERTY(WarpCoords, 0)
  SCRIPT_PROPERTY(OtherSideActor, CPF_Transient)
  SCRIPT_PROPERTY(OtherSideLevel, CPF_Transient)
END_SCRIPT_LAYOUT(AWarpZoneInfo)
SCRIPT_EVENT_NO_PARMS(AWarpZoneInfo, Generate, 0)

void AWarpZoneInfo::eventGenerate() {
  // The event is raised only while this actor probes for it, a check the other event methods in
  // this file leave out. When it is skipped, OtherSideActor and OtherSideLevel stay as they were,
  // so a caller must still test both links afterwards. The null record matches the event's
  // declaration without parameters.
  if (IsProbing(ENGINE_Generate))
    RaiseScriptEvent(this, ENGINE_Generate, nullptr);
}
// Only the registration is here. The layout of AGameInfo comes further down, after the tables of
// FVoiceChatter and FVoiceChannel, the element types of its two voice arrays.
IMPLEMENT_CLASS(AGameInfo)
IMPLEMENT_CLASS(AInternetInfo)
SCRIPT_LAYOUT_EMPTY(AInternetInfo)
IMPLEMENT_CLASS(AMutator)
SCRIPT_LAYOUT_EMPTY(AMutator)
IMPLEMENT_CLASS(APotentialClimbWatcher)
SCRIPT_LAYOUT_EMPTY(APotentialClimbWatcher)
IMPLEMENT_CLASS(ASavedMove)
SCRIPT_LAYOUT_EMPTY(ASavedMove)
IMPLEMENT_CLASS(AReplicationInfo)
SCRIPT_LAYOUT_EMPTY(AReplicationInfo)
IMPLEMENT_CLASS(AGameReplicationInfo)
SCRIPT_LAYOUT_EMPTY(AGameReplicationInfo)
IMPLEMENT_CLASS(APlayerReplicationInfo)
SCRIPT_LAYOUT_EMPTY(APlayerReplicationInfo)
IMPLEMENT_CLASS(ATeamInfo)
SCRIPT_LAYOUT_EMPTY(ATeamInfo)
IMPLEMENT_CLASS(AUnitReplicationInfo)
SCRIPT_LAYOUT_EMPTY(AUnitReplicationInfo)

BEGIN_SCRIPT_LAYOUT(AZoneInfo)
  SCRIPT_BOOL(ZoneFlags, bZoneFlags_80000000, ThisClass::bZoneFlags_80000000, 0)
  SCRIPT_BOOL(ZoneFlags, bZoneFlags_40000000, ThisClass::bZoneFlags_40000000, 0)
  SCRIPT_BOOL(ZoneFlags, bTerrainZone, ThisClass::bTerrainZone, 0)
  SCRIPT_BOOL(ZoneFlags, bDistanceFog, ThisClass::bDistanceFog, CPF_Edit)
  SCRIPT_BOOL(ZoneFlags, bClearToFogColor, ThisClass::bClearToFogColor, CPF_Edit)
  SCRIPT_BOOL(ZoneFlags, bSoftKillZ, ThisClass::bSoftKillZ, CPF_Edit)
  SCRIPT_PROPERTY(ZoneTerrains, CPF_Transient)
  SCRIPT_PROPERTY(KillZ, CPF_Edit)
  SCRIPT_PROPERTY(KillZDamageType, CPF_Edit)
  SCRIPT_PROPERTY(DistanceFogColor, CPF_Edit)
  SCRIPT_PROPERTY(DistanceFogStart, CPF_Edit)
  SCRIPT_PROPERTY(DistanceFogEnd, CPF_Edit)
  SCRIPT_PROPERTY(DistanceFogBlendTime, CPF_Edit)
  SCRIPT_PROPERTY(ParticleTint, CPF_Edit)
  SCRIPT_PROPERTY(AlphaFogStart, CPF_Edit)
  SCRIPT_PROPERTY(AlphaFogEnd, CPF_Edit)
  SCRIPT_PROPERTY(NearAlphaFogInner, CPF_Edit)
  SCRIPT_PROPERTY(NearAlphaFogOuter, CPF_Edit)
  SCRIPT_PROPERTY(AlphaFogScale, CPF_Edit)
  SCRIPT_PROPERTY(DistanceFadeStart, CPF_Edit)
  SCRIPT_PROPERTY(DistanceFadeEnd, CPF_Edit)
  SCRIPT_PROPERTY(ZoneNearClip, CPF_Edit)
  SCRIPT_PROPERTY(ZoneFarClip, CPF_Edit)
  SCRIPT_PROPERTY(DepthClipNear, CPF_Edit)
  SCRIPT_PROPERTY(DepthClipFar, CPF_Edit)
  SCRIPT_PROPERTY(WindDirection, CPF_Edit)
  SCRIPT_PROPERTY(WindFlutter, CPF_Edit)
  SCRIPT_PROPERTY(WindIntensity, CPF_Edit)
  SCRIPT_PROPERTY(WindPeriod1, CPF_Edit)
  SCRIPT_PROPERTY(WindPeriod2, CPF_Edit)
  SCRIPT_PROPERTY(BlastFactors, CPF_Edit)
  SCRIPT_PROPERTY(BlastEpicenter1, CPF_Edit)
  SCRIPT_PROPERTY(BlastRadius1, CPF_Edit)
  SCRIPT_PROPERTY(BlastEpicenter2, CPF_Edit)
  SCRIPT_PROPERTY(BlastRadius2, CPF_Edit)
  SCRIPT_PROPERTY(SkyZone, CPF_Edit)
  SCRIPT_PROPERTY(ManualExcludes, CPF_Edit)
END_SCRIPT_LAYOUT(AZoneInfo)

BEGIN_SCRIPT_EVENT(AZoneInfo, ActorEntered, 0)
  SCRIPT_PARM(Other, 0)
END_SCRIPT_EVENT(AZoneInfo, ActorEntered)
BEGIN_SCRIPT_EVENT(AZoneInfo, ActorLeaving, 0)
  SCRIPT_PARM(Other, 0)
END_SCRIPT_EVENT(AZoneInfo, ActorLeaving)

BEGIN_SCRIPT_STRUCT(FPreloadObject, "PreloadObject")
  SCRIPT_PROPERTY(PreloadName, 0)
END_SCRIPT_STRUCT(FPreloadObject)
SCRIPT_STRUCT_HOME(FPreloadObject, ALevelInfo)

BEGIN_SCRIPT_STRUCT(FMoveTowardStruct, "MoveTowardStruct")
  SCRIPT_PROPERTY(Pawn, 0)
  SCRIPT_PROPERTY(Destination, 0)
  SCRIPT_PROPERTY(Focus, 0)
  SCRIPT_PROPERTY(NextNode, 0)
  SCRIPT_PROPERTY(bDone, 0)
  SCRIPT_PROPERTY(NextAvoidTime, 0)
  SCRIPT_PROPERTY(bAvoidPawns, 0)
END_SCRIPT_STRUCT(FMoveTowardStruct)
SCRIPT_STRUCT_HOME(FMoveTowardStruct, ALevelInfo)

BEGIN_SCRIPT_STRUCT(FVehicleMoveTowardStruct, "VehicleMoveTowardStruct")
  SCRIPT_PROPERTY(Vehicle, 0)
  SCRIPT_PROPERTY(PathIndex, 0)
  SCRIPT_PROPERTY(Path, 0)
  SCRIPT_PROPERTY(CurrentPoint, 0)
  SCRIPT_PROPERTY(FinalPoint, 0)
  SCRIPT_PROPERTY(bDone, 0)
END_SCRIPT_STRUCT(FVehicleMoveTowardStruct)
SCRIPT_STRUCT_HOME(FVehicleMoveTowardStruct, ALevelInfo)

BEGIN_SCRIPT_LAYOUT(ALevelInfo)
  // Saved: a saved game arrives with it set and resumes without starting its actors.
  SCRIPT_BOOL(LevelFlags, bActorsInitialized, ThisClass::bActorsInitialized, 0)
  SCRIPT_BOOL(LevelFlags, bOnlyPlayersTick, ThisClass::bOnlyPlayersTick, 0)
  SCRIPT_BOOL(LevelFlags, bForcePaused, ThisClass::bForcePaused, 0)
  SCRIPT_BOOL(LevelFlags, bBelowMinFrameRate, ThisClass::bBelowMinFrameRate, CPF_Transient)
  SCRIPT_BOOL(LevelFlags, bFarBelowMinFrameRate, ThisClass::bFarBelowMinFrameRate, CPF_Transient)
  SCRIPT_BOOL(LevelFlags, bAutoSaveSkipsCollect, ThisClass::bAutoSaveSkipsCollect, CPF_Transient)
  SCRIPT_BOOL(LevelFlags, bAutoSaveSkipsProfileCopy, ThisClass::bAutoSaveSkipsProfileCopy, CPF_Transient)
  SCRIPT_BOOL(LevelFlags, bNextTravelCarriesItems, ThisClass::bNextTravelCarriesItems, CPF_Transient)
  SCRIPT_BOOL(LevelFlags, bStartingUp, ThisClass::bStartingUp, CPF_Transient)
  SCRIPT_BOOL(LevelFlags, bNoRigidBodyPhysics, ThisClass::bNoRigidBodyPhysics, CPF_Edit)
  SCRIPT_BOOL(LevelFlags, bAIDebugTracking, ThisClass::bAIDebugTracking, CPF_Transient)
  SCRIPT_BOOL(LevelFlags, bUseNetworkAccuracy, ThisClass::bUseNetworkAccuracy, 0)
  SCRIPT_BOOL(LevelFlags, bSingleNodeCollisionHash, ThisClass::bSingleNodeCollisionHash, CPF_Edit)
  SCRIPT_BOOL(LevelFlags, bAlternateFatigueRules, ThisClass::bAlternateFatigueRules, CPF_Edit)
  SCRIPT_BOOL(LevelFlags, bScaleLongRangeError, ThisClass::bScaleLongRangeError, CPF_Edit)
  SCRIPT_BOOL(LevelFlags, bPhysicsFreeze, ThisClass::bPhysicsFreeze, 0)
  SCRIPT_BOOL(LevelFlags, bStaticFriction, ThisClass::bStaticFriction, CPF_Edit)
  SCRIPT_PROPERTY(NetworkMode, 0)
  SCRIPT_PROPERTY(ConnectionMode, 0)
  SCRIPT_PROPERTY(DetailLevel, 0)
  SCRIPT_PROPERTY(PhysicsDetailLevel, 0)
  SCRIPT_PROPERTY(ActivityState, CPF_Transient)
  SCRIPT_PROPERTY(AssistLevel, CPF_Edit)
  SCRIPT_PROPERTY(ElapsedTime, CPF_Transient)
  SCRIPT_PROPERTY(RealElapsedTime, CPF_Transient)
  SCRIPT_PROPERTY(TimeScale, CPF_Edit)
  SCRIPT_PROPERTY(PauseStartTime, CPF_Transient)
  SCRIPT_PROPERTY(VeviraPauseCount, CPF_Transient)
  SCRIPT_PROPERTY(AutoSaveTime, CPF_Transient)
  SCRIPT_PROPERTY(NextTravelDelay, CPF_Transient)
  SCRIPT_PROPERTY(PushedLevelCount, CPF_Transient)
  SCRIPT_PROPERTY(TriListBufferCount, CPF_Edit)
  SCRIPT_PROPERTY(PhysicsTimeScale, CPF_Edit)
  SCRIPT_PROPERTY(RagdollTimeScale, CPF_Edit)
  SCRIPT_PROPERTY(RigidBodyGravityScale, CPF_Edit)
  SCRIPT_PROPERTY(MaxRagdolls, CPF_Edit)
  SCRIPT_PROPERTY(AutoDisableVelocityThreshold, CPF_Edit)
  SCRIPT_PROPERTY(AutoDisableAccelerationThreshold, CPF_Edit)
  SCRIPT_PROPERTY(AutoDisableAngularVelocityThreshold, CPF_Edit)
  SCRIPT_PROPERTY(AutoDisableAngularAccelerationThreshold, CPF_Edit)
  SCRIPT_BOOL(LevelFlags2, bDefenseDifficulty, ThisClass::bDefenseDifficulty, 0)
  SCRIPT_BOOL(LevelFlags2, bAlternateDamage, ThisClass::bAlternateDamage, 0)
  SCRIPT_PROPERTY(Year, CPF_Transient)
  SCRIPT_PROPERTY(Month, CPF_Transient)
  SCRIPT_PROPERTY(Day, CPF_Transient)
  SCRIPT_PROPERTY(DayOfWeek, CPF_Transient)
  SCRIPT_PROPERTY(Hour, CPF_Transient)
  SCRIPT_PROPERTY(Minute, CPF_Transient)
  SCRIPT_PROPERTY(Second, CPF_Transient)
  SCRIPT_PROPERTY(Millisecond, CPF_Transient)
  SCRIPT_PROPERTY(MessageManager, CPF_Transient)
  SCRIPT_PROPERTY(FirstNavigationPoint, 0)
  SCRIPT_PROPERTY(PausingPlayer, CPF_Transient)
  SCRIPT_PROPERTY(FirstController, CPF_Transient)
  SCRIPT_PROPERTY(FirstPlayerController, CPF_Transient)
  SCRIPT_PROPERTY(CachedLocalPlayerController, CPF_Transient)
  SCRIPT_PROPERTY(CachedPlayerController, CPF_Transient)
  SCRIPT_PROPERTY(GameInfo, CPF_Transient)
  SCRIPT_PROPERTY(SaveCallbackObject, CPF_Transient)
  SCRIPT_PROPERTY(NextTravelURL, CPF_Transient)
  SCRIPT_PROPERTY(DefaultGameClass, CPF_Edit)
  SCRIPT_PROPERTY(ComputerName, CPF_Transient)
  SCRIPT_PROPERTY(EngineVersionText, CPF_Transient)
  SCRIPT_PROPERTY(CompatibleVersionText, CPF_Transient)
  SCRIPT_PROPERTY(BuildLabel, CPF_Transient)
  SCRIPT_PROPERTY(LevelInfoString1, 0)
  SCRIPT_PROPERTY(LevelInfoString2, 0)
  SCRIPT_PROPERTY(LevelInfoString3, 0)
  SCRIPT_PROPERTY(LevelInfoString4, 0)
  SCRIPT_PROPERTY(LevelInfoString5, 0)
  SCRIPT_PROPERTY(LevelInfoString6, 0)
  SCRIPT_PROPERTY(LevelInfoString7, 0)
  SCRIPT_PROPERTY(LevelInfoString8, 0)
  SCRIPT_PROPERTY(LevelInfoString9, 0)
  SCRIPT_PROPERTY(LevelInfoString10, 0)
  SCRIPT_PROPERTY(PrecacheMaterials, CPF_Transient)
  SCRIPT_PROPERTY(PrecacheStaticMeshes, CPF_Transient)
  SCRIPT_PROPERTY(PrecacheMeshes, CPF_Transient)
  SCRIPT_PROPERTY(PreloadObjects, 0)
  SCRIPT_PROPERTY(LevelInfoString11, 0)
  SCRIPT_PROPERTY(LevelInfoString12, 0)
  SCRIPT_PROPERTY(MoveTowardQueue, CPF_Transient)
  SCRIPT_PROPERTY(VehicleMoveQueue, CPF_Transient)
  SCRIPT_PROPERTY(LightBrightnessScale, 0)
  SCRIPT_PROPERTY(LongRangeErrorDistance, CPF_Edit)
  SCRIPT_PROPERTY(LongRangeErrorScale, CPF_Edit)
  SCRIPT_PROPERTY(CameraEffectManagers, 0)
  SCRIPT_PROPERTY(ActiveCameraEffectManager, CPF_Transient)
  SCRIPT_PROPERTY(NorthYaw, CPF_Edit)
  SCRIPT_PROPERTY(ImpactManager, 0)
  SCRIPT_BOOL(LevelTurnFlags, bAlternativeTurnThreshold, ThisClass::bAlternativeTurnThreshold, CPF_Edit)
  SCRIPT_PROPERTY(MapIdentifier, CPF_Edit)
  SCRIPT_PROPERTY(PlayerShotsFired, 0)
  SCRIPT_PROPERTY(PlayerShotsHit, 0)
  SCRIPT_PROPERTY(AmericanShotsFired, 0)
  SCRIPT_PROPERTY(AmericanShotsHit, 0)
END_SCRIPT_LAYOUT(ALevelInfo)

BEGIN_SCRIPT_EVENT(ALevelInfo, GetPawnList, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_EVENT(ALevelInfo, GetPawnList)
BEGIN_SCRIPT_EVENT(ALevelInfo, ServerTravel, 0)
  SCRIPT_PARM(TravelURL, 0)
  SCRIPT_BOOL_PARM(bItems, 0)
END_SCRIPT_EVENT(ALevelInfo, ServerTravel)

SCRIPT_STRUCT_HOME(FLumenAddrMirror, AGameInfo)

BEGIN_SCRIPT_STRUCT(FVoiceChatter, "VoiceChatter")
  SCRIPT_PROPERTY(VoiceChatterWord, 0)
  SCRIPT_PROPERTY(Address, 0)
END_SCRIPT_STRUCT(FVoiceChatter)
SCRIPT_STRUCT_HOME(FVoiceChatter, AGameInfo)

BEGIN_SCRIPT_STRUCT(FVoiceChannel, "VoiceChannel")
  SCRIPT_PROPERTY(VoiceChannelWord, 0)
END_SCRIPT_STRUCT(FVoiceChannel)
SCRIPT_STRUCT_HOME(FVoiceChannel, AGameInfo)

BEGIN_SCRIPT_LAYOUT(AGameInfo)
  SCRIPT_PROPERTY(FearCostFallOff, CPF_Config)
  SCRIPT_BOOL(GameInfoFlags, bTeamPlay, ThisClass::bTeamPlay, 0)
  SCRIPT_PROPERTY(GameInfoString1, 0)
  SCRIPT_PROPERTY(GameInfoString2, 0)
  SCRIPT_PROPERTY(GameInfoString3, 0)
  SCRIPT_PROPERTY(GameInfoString4, 0)
  SCRIPT_PROPERTY(GameInfoString5, 0)
  SCRIPT_PROPERTY(GameInfoString6, 0)
  SCRIPT_PROPERTY(GameInfoString7, 0)
  SCRIPT_PROPERTY(GameInfoString8, 0)
  SCRIPT_PROPERTY(GameInfoString9, 0)
  SCRIPT_PROPERTY(GameInfoString10, 0)
  SCRIPT_PROPERTY(GameInfoString11, 0)
  SCRIPT_PROPERTY(GameInfoString12, 0)
  SCRIPT_PROPERTY(GameInfoString13, 0)
  SCRIPT_PROPERTY(GameInfoString14, 0)
  SCRIPT_PROPERTY(FearedNodes, CPF_Transient)
  SCRIPT_PROPERTY(GameInfoString15, 0)
  SCRIPT_PROPERTY(GameInfoString16, 0)
  SCRIPT_PROPERTY(GameInfoString17, 0)
  SCRIPT_PROPERTY(GameInfoString18, 0)
  SCRIPT_PROPERTY(GameInfoString19, 0)
  SCRIPT_PROPERTY(VoiceChatters, CPF_Transient)
  SCRIPT_PROPERTY(VoiceChannels, CPF_Transient)
  SCRIPT_PROPERTY(GameInfoString20, 0)
  SCRIPT_PROPERTY(GameInfoString21, 0)
  SCRIPT_PROPERTY(GameInfoString22, 0)
  SCRIPT_PROPERTY(GameInfoString23, 0)
  SCRIPT_PROPERTY(GameInfoStringList1, 0)
  SCRIPT_PROPERTY(GameInfoStringList2, 0)
  SCRIPT_PROPERTY(Difficulty, 0)
  SCRIPT_PROPERTY(SeeAndSuppressCache, 0)
  SCRIPT_PROPERTY(MaxFearCost, 0)
END_SCRIPT_LAYOUT(AGameInfo)

SCRIPT_EVENT_NO_PARMS(AGameInfo, DetailChange, 0)
BEGIN_SCRIPT_EVENT(AGameInfo, Broadcast, 0)
  SCRIPT_PARM(Sender, 0)
  SCRIPT_PARM(Msg, 0)
  SCRIPT_PARM(Type, 0)
END_SCRIPT_EVENT(AGameInfo, Broadcast)

FNativeEntry GEngineAZoneInfoNatives[] = {
    MAP_NATIVE(AZoneInfo, execZoneActors)
    {nullptr, nullptr},
};
// The table's name is built from the two names given here, G, Engine, AZoneInfo and Natives, so
// renaming one means renaming the other. A new native goes above the null pair that closes the
// table.
IMPLEMENT_NATIVE_LOOKUP(Engine, AZoneInfo)
FNativeEntry GEngineAWarpZoneInfoNatives[] = {
    MAP_NATIVE(AWarpZoneInfo, execWarp)
    MAP_NATIVE(AWarpZoneInfo, execUnWarp)
    {nullptr, nullptr},
};
// execWarp and execUnWarp are listed under AWarpZoneInfo itself, while execZoneActors stays in its
// parent's table, so each class lists just the natives it declares.
IMPLEMENT_NATIVE_LOOKUP(Engine, AWarpZoneInfo)

UObject* ALevelInfo::eventGetPawnList() {
  // The result starts as null, so when script does not write a return value the caller gets null
  // and not stack garbage.
  ALevelInfo_eventGetPawnList_Parms Parms{nullptr};
  // The address of the whole record is passed, and script's return value lands in its ReturnValue
  // member.
  RaiseScriptEvent(this, ENGINE_GetPawnList, &Parms);
  // The record dies with this call, but only the pointer is copied out of it. The type is plain
  // UObject, so a caller has to check the class before casting, and has to allow for null.
  return Parms.ReturnValue;
}

// Hands a travel request to script; this method itself changes no level state, so what follows
// depends on the script's ServerTravel event.
void ALevelInfo::eventServerTravel(const FString& TravelURL, UBOOL bItems) {
  // A script bool parameter is a whole word whose top bit holds the value, as with the first flag
  // of each flag word. Any non-zero bItems is therefore turned into 0x80000000: 1 and 4 both give
  // 0x80000000, and 0 gives 0. Passing 1 straight through would set the lowest bit, which that
  // mask does not cover. The URL goes into the record's own FString, so script works on that and
  // not on the caller's constant string.
  ALevelInfo_eventServerTravel_Parms Parms{TravelURL, bItems ? 0x80000000u : 0u};
  // The record must stay alive until this returns; its string is released when the method ends.
  RaiseScriptEvent(this, ENGINE_ServerTravel, &Parms);
}

// Sender and Type are passed on as they come, without a test, so a null Sender reaches script as
// none.
void AGameInfo::eventBroadcast(AActor* Sender, const FString& Msg, FName Type) {
  // The initialiser goes by position: Sender, Msg, Type must keep the order of the record in
  // Info.h and of the Broadcast parameter table above. Reordering one of the three calls for the
  // same change in the others.
  AGameInfo_eventBroadcast_Parms Parms{Sender, Msg, Type};
  RaiseScriptEvent(this, ENGINE_Broadcast, &Parms);
}

// Only tells script about the arrival; the actor's zone is not changed here, so the code that
// moves actors between zones has to do that itself.
void AZoneInfo::eventActorEntered(AActor* Other) {
  // This record and the one for leaving are typedefs of the same AActor record with a single
  // actor, so a parameter added to either event needs a record type of its own.
  AZoneInfo_eventActorEntered_Parms Parms{Other};
  RaiseScriptEvent(this, ENGINE_ActorEntered, &Parms);
}

// The counterpart of eventActorEntered, with the same record shape but another event name. The two
// are independent: nothing here checks that an entry was reported before a leave.
void AZoneInfo::eventActorLeaving(AActor* Other) {
  AZoneInfo_eventActorLeaving_Parms Parms{Other};
  RaiseScriptEvent(this, ENGINE_ActorLeaving, &Parms);
}

// No record is built because DetailChange is declared without parameters; adding one would need a
// record type, a parameter table and an argument here in place of the null.
void AGameInfo::eventDetailChange() { RaiseScriptEvent(this, ENGINE_DetailChange, nullptr); }
