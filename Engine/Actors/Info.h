// Info actors: zones, the level info, the game info, replication information
// and the other AInfo classes. Their fields are the ones native code uses;
// the rest of each script class follows the packages. Engine code may include
// it.
#pragma once

#include "Engine/Actors/Actor.h"

class UCameraEffectManager;
class AController;
class APawn;
class AGameInfo;
class APlayerController;
class APlayerReplicationInfo;
class AUnitReplicationInfo;
class UMaterial;
class UMesh;
class UStaticMesh;
class UIImpactManager;
class UISeeAndSuppressCache;

class AInfo : public AActor {
  DECLARE_CLASS(AInfo, AActor, 0, "Engine")

public:
  virtual ~AInfo() { ConditionalDestroy(); }
};

// AZoneInfo's event records.
typedef AActor_eventOther_Parms AZoneInfo_eventActorEntered_Parms;
typedef AActor_eventOther_Parms AZoneInfo_eventActorLeaving_Parms;

class AZoneInfo : public AInfo {
  DECLARE_CLASS(AZoneInfo, AInfo, 0, "Engine")

public:
  // The script defaults of the movement fields (Engine/Movement/MovementDefaults.cpp).
  void StaticConstructor();
  // First flag word.
  static constexpr DWORD bZoneFlags_80000000 = 0x80000000u;
  static constexpr DWORD bZoneFlags_40000000 = 0x40000000u;
  static constexpr DWORD bTerrainZone = 0x20000000u;  // the zone holds terrain
  static constexpr DWORD bDistanceFog = 0x10000000u;  // the view from inside is fogged
  static constexpr DWORD bClearToFogColor = 0x08000000u;
  static constexpr DWORD bSoftKillZ = 0x04000000u;    // KillZ is 2500 lower for what does not walk

  DWORD ZoneFlags;
  TArrayNoInit<AActor*> ZoneTerrains;  // the terrain actors lying in the zone
  FLOAT KillZ;          // below this height an actor falls out of the world
  BYTE KillZDamageType;
  // The view from inside: distance fog (blended over DistanceFogBlendTime
  // seconds when the viewer enters), alpha fog (its two distances times the
  // scale), and clip distances (0 = the view's own).
  FColor DistanceFogColor;
  FLOAT DistanceFogStart;
  FLOAT DistanceFogEnd;
  FLOAT DistanceFogBlendTime;
  // Multiplies the colours of particles that tint by their zone (/256).
  FColor ParticleTint;
  FLOAT AlphaFogStart;
  FLOAT AlphaFogEnd;
  // The near alpha fog of actors that fade in with distance
  // (bInverseDistanceFade): clear beyond the outer distance, faded out
  // towards the inner one.
  FLOAT NearAlphaFogInner;
  FLOAT NearAlphaFogOuter;
  FLOAT AlphaFogScale;
  // The terrain's distance fade (start and end) for views from this zone; the
  // end also widens the terrain's sector culling.
  FLOAT DistanceFadeStart;
  FLOAT DistanceFadeEnd;
  FLOAT ZoneNearClip;
  FLOAT ZoneFarClip;
  // Extra depth clip planes (times AlphaFogScale) for actors that ask for
  // them while drawn from this zone; 0 = no plane.
  FLOAT DepthClipNear;
  FLOAT DepthClipFar;
  // Wind and blasts that foliage shaders bend to: direction in degrees,
  // flutter, intensity, two periods (seconds); four blast factors and two
  // blast epicentres with their radii.
  FLOAT WindDirection;
  FLOAT WindFlutter;
  FLOAT WindIntensity;
  FLOAT WindPeriod1;
  FLOAT WindPeriod2;
  FPlane BlastFactors;
  FVector BlastEpicenter1;
  FLOAT BlastRadius1;
  FVector BlastEpicenter2;
  FLOAT BlastRadius2;
  // The sky seen from this zone, and zones never seen through its portals.
  AZoneInfo* SkyZone;
  TArrayNoInit<AZoneInfo*> ManualExcludes;

  virtual ~AZoneInfo() { ConditionalDestroy(); }

  void eventActorEntered(AActor* Other);
  void eventActorLeaving(AActor* Other);

  // The iterator over the actors in this zone (ActorIterators.cpp).
  DECLARE_FUNCTION(execZoneActors);
};

// ALevelInfo's event records.
struct ALevelInfo_eventGetPawnList_Parms {
  UObject* ReturnValue;
};
struct ALevelInfo_eventServerTravel_Parms {
  FString TravelURL;
  DWORD bItems;
};

// One entry of a level's preload list, known by kind only: the object's name.
struct FPreloadObject {
  FString PreloadName;
};

// A soldier walking to a navigation point for a scripted sequence, queued on
// the level info.
struct FMoveTowardStruct {
  APawn* Pawn;
  UActorLite* Destination;
  AActor* Focus;       // none: look where it walks
  UActorLite* NextNode;
  BYTE bDone;
  FLOAT NextAvoidTime;  // level seconds
  BYTE bAvoidPawns;     // 0 or 0xFF
};

// A vehicle driven through a list of tagged points, queued on the level info.
struct FVehicleMoveTowardStruct {
  APawn* Vehicle;
  INT PathIndex;
  TArrayNoInit<FName> Path;  // the point tags, copied from the script's array
  UActorLite* CurrentPoint;
  UActorLite* FinalPoint;
  BYTE bDone;
};

// Entry 0 of its level's actor list.
// The level's network mode (ALevelInfo::NetworkMode).
enum ENetMode : BYTE {
  NM_Standalone = 0,
  NM_DedicatedServer = 1,
  NM_ListenServer = 2,
  NM_Client = 3,
};

class ALevelInfo : public AZoneInfo {
  DECLARE_CLASS(ALevelInfo, AZoneInfo, 0x804, "Engine")

public:
  // Script defaults: the game runs at its own speed, and no autosave is
  // pending (the autosave time is transient, so a loaded level takes it from
  // here).
  void StaticConstructor();
  static constexpr DWORD bActorsInitialized = 0x80000000u;
  static constexpr DWORD bOnlyPlayersTick = 0x40000000u;
  static constexpr DWORD bForcePaused = 0x20000000u;
  static constexpr DWORD bBelowMinFrameRate = 0x10000000u;
  static constexpr DWORD bFarBelowMinFrameRate = 0x08000000u;
  static constexpr DWORD bAutoSaveSkipsCollect = 0x04000000u;
  static constexpr DWORD bAutoSaveSkipsProfileCopy = 0x02000000u;
  static constexpr DWORD bNextTravelCarriesItems = 0x01000000u;
  static constexpr DWORD bStartingUp = 0x00800000u;
  static constexpr DWORD bNoRigidBodyPhysics = 0x00400000u;
  static constexpr DWORD bAIDebugTracking = 0x00200000u;
  static constexpr DWORD bUseNetworkAccuracy = 0x00100000u;  // network games aim with the network error table
  static constexpr DWORD bSingleNodeCollisionHash = 0x00080000u;  // the collision octree stores each actor in one node
  static constexpr DWORD bAlternateFatigueRules = 0x00040000u;  // AI fatigue follows suppression, not movement
  static constexpr DWORD bScaleLongRangeError = 0x00020000u;    // AI aim error grows beyond LongRangeErrorDistance
  static constexpr DWORD bPhysicsFreeze = 0x00010000u;   // the rigid-body world steps only on "KSTEP"
  static constexpr DWORD bStaticFriction = 0x00008000u;  // rigid-body contacts use the static friction model

  // Second flag word: switches that script on the disc reads.
  static constexpr DWORD bDefenseDifficulty = 0x80000000u;  // toggled by "ToggleDefenseDifficulty"
  static constexpr DWORD bAlternateDamage = 0x40000000u;    // instant fire takes its alternative damage ranges

  DWORD LevelFlags;
  BYTE NetworkMode;       // ENetMode
  BYTE ConnectionMode;    // 0 local, 1 split screen, 2 system link, 3 online
  BYTE DetailLevel;       // 0 low
  BYTE PhysicsDetailLevel;
  BYTE ActivityState;     // 0 none, 2 saving, 4 precaching
  BYTE AssistLevel;       // the aim assist's level, 0 to 3 (the player's tables' index)
  FLOAT ElapsedTime;
  FLOAT RealElapsedTime;
  FLOAT TimeScale;
  FLOAT PauseStartTime;
  INT VeviraPauseCount;
  FLOAT AutoSaveTime;     // negative: none pending
  FLOAT NextTravelDelay;
  INT PushedLevelCount;
  INT TriListBufferCount;
  // The rigid-body world: factors on the frame time, on the step of a
  // partition holding a ragdoll and on each body's gravity; the ragdolls
  // alive at once; and the squared speeds and accelerations (kit units)
  // below which a resting body goes to sleep.
  FLOAT PhysicsTimeScale;
  FLOAT RagdollTimeScale;
  FLOAT RigidBodyGravityScale;
  INT MaxRagdolls;
  FLOAT AutoDisableVelocityThreshold;
  FLOAT AutoDisableAccelerationThreshold;
  FLOAT AutoDisableAngularVelocityThreshold;
  FLOAT AutoDisableAngularAccelerationThreshold;
  DWORD LevelFlags2;
  INT Year, Month, Day, DayOfWeek, Hour, Minute, Second, Millisecond;
  AActor* MessageManager;
  UActorLite* FirstNavigationPoint;
  APlayerReplicationInfo* PausingPlayer;
  AController* FirstController;
  APlayerController* FirstPlayerController;
  APlayerController* CachedLocalPlayerController;
  // The first player controller of the actor list, as the game pawn's tick
  // found it (any controller, a viewport or not).
  APlayerController* CachedPlayerController;
  AGameInfo* GameInfo;
  UObject* SaveCallbackObject;
  FStringNoInit NextTravelURL;
  FStringNoInit DefaultGameClass;
  FStringNoInit ComputerName;
  FStringNoInit EngineVersionText;
  FStringNoInit CompatibleVersionText;
  FStringNoInit BuildLabel;
  // Released by the destructor; known by kind and order only.
  FStringNoInit LevelInfoString1;
  FStringNoInit LevelInfoString2;
  FStringNoInit LevelInfoString3;
  FStringNoInit LevelInfoString4;
  FStringNoInit LevelInfoString5;
  FStringNoInit LevelInfoString6;
  FStringNoInit LevelInfoString7;
  FStringNoInit LevelInfoString8;
  FStringNoInit LevelInfoString9;
  FStringNoInit LevelInfoString10;
  // What the texture precache loads, as the script fills them.
  TArrayNoInit<UMaterial*> PrecacheMaterials;
  TArrayNoInit<UStaticMesh*> PrecacheStaticMeshes;
  TArrayNoInit<UMesh*> PrecacheMeshes;
  TArrayNoInit<FPreloadObject> PreloadObjects;
  FStringNoInit LevelInfoString11;
  FStringNoInit LevelInfoString12;
  // The scripted sequences' move queues, shared by every triggered script.
  TArrayNoInit<FMoveTowardStruct> MoveTowardQueue;
  TArrayNoInit<FVehicleMoveTowardStruct> VehicleMoveQueue;
  FLOAT LightBrightnessScale;  // multiplies every light's colour (1.0)
  // The AI's aim error beyond this distance is scaled by LongRangeErrorScale
  // (with bScaleLongRangeError).
  FLOAT LongRangeErrorDistance;
  FLOAT LongRangeErrorScale;
  // The camera-effect manager of each player view, and the one the view being
  // drawn uses (set by the player's view each frame).
  UCameraEffectManager* CameraEffectManagers[2];
  INT ActiveCameraEffectManager;
  INT NorthYaw;  // the map's north as a yaw; the HUD compass's rose turns to it
  UIImpactManager* ImpactManager;  // the game's bullet impacts; none: impacts show nothing
  // AI infantry turn-fatigue checks use their alternative threshold.
  static constexpr DWORD bAlternativeTurnThreshold = 0x80000000u;
  DWORD LevelTurnFlags;
  FStringNoInit MapIdentifier;  // the map's own name for itself, as its designer set it
  // Shot statistics that instant fire counts: by the player, and by American
  // soldiers not under a player.
  INT PlayerShotsFired;
  INT PlayerShotsHit;
  INT AmericanShotsFired;
  INT AmericanShotsHit;

  virtual ~ALevelInfo() { ConditionalDestroy(); }

  // The level info is the default zone: no zone or volume of its own.
  void SetZone(UBOOL bTest, UBOOL bForceRefresh) override;
  void SetVolumes() override {}
  void SetVolumes(const TArray<AVolume*>& Volumes) override {}
  // The physics volume of highest priority at Location; with
  // bFromTouchList, among the volumes Actor touches.
  APhysicsVolume* GetPhysicsVolume(FVector Location, AActor* Actor, UBOOL bFromTouchList);
  // The level's default physics volume.
  APhysicsVolume* GetDefaultPhysicsVolume();

  // The first player controller of the list whose player is a viewport,
  // cached; none on a dedicated server (LevelTick.cpp).
  APlayerController* GetLocalPlayerController();

  // The level's pawn list object as the script gives it (none when it gives
  // none or lacks the event).
  UObject* eventGetPawnList();
  void eventServerTravel(const FString& TravelURL, UBOOL bItems);
  // The texture precache asks the script for what to load.
  void eventFillPrecacheMaterialsArray();
  void eventFillPrecacheStaticMeshesArray();

  // Save-game natives (SaveGameNatives.cpp): through the load/save manager
  // of the level's engine's client.
  DECLARE_FUNCTION(execSaveGameCreateObject);
  DECLARE_FUNCTION(execSaveGameGetManifest);
  DECLARE_FUNCTION(execSaveGameLoadPackage);
  DECLARE_FUNCTION(execSaveGameSavePackage);
  DECLARE_FUNCTION(execSaveGameUnloadPackage);
  DECLARE_FUNCTION(execSaveGameDeletePackage);
  DECLARE_FUNCTION(execSaveGameIsDirty);

  // Detail, URL and platform natives (LevelGameInfoNatives.cpp).
  DECLARE_FUNCTION(execDetailChange);
  DECLARE_FUNCTION(execGetLocalURL);
  DECLARE_FUNCTION(execGetAddressURL);
  DECLARE_FUNCTION(execIsEntry);
  DECLARE_FUNCTION(execIsDemoBuild);
  DECLARE_FUNCTION(execIsLumen);
  DECLARE_FUNCTION(execIsOrb);
  DECLARE_FUNCTION(execIsGWF42);
};

class ASkyZoneInfo : public AZoneInfo {
  DECLARE_CLASS(ASkyZoneInfo, AZoneInfo, 0, "Engine")

public:
  virtual ~ASkyZoneInfo() { ConditionalDestroy(); }
};

class AWarpZoneInfo : public AZoneInfo {
  DECLARE_CLASS(AWarpZoneInfo, AZoneInfo, 0, "Engine")

public:
  FCoords WarpCoords;  // the warp frame: world to the other side by its transpose
  // The two links to the other side: its warp zone and its level. Its
  // Generate event makes them; a view through it needs both.
  AWarpZoneInfo* OtherSideActor;
  ULevel* OtherSideLevel;

  virtual ~AWarpZoneInfo() { ConditionalDestroy(); }

  void eventGenerate();

  // Natives that map a location, velocity and rotation through the warp
  // (ActorMoveNatives.cpp).
  DECLARE_FUNCTION(execWarp);
  DECLARE_FUNCTION(execUnWarp);
};

struct AGameInfo_eventBroadcast_Parms {
  AActor* Sender;
  FString Msg;
  FName Type;
};

struct AGameInfo_eventLogin_Parms {
  FString Portal;
  FString Options;
  FString Error;
  APlayerController* ReturnValue;
};
struct AGameInfo_eventPostLogin_Parms {
  APlayerController* NewPlayer;
};
struct AGameInfo_eventAcceptInventory_Parms {
  APawn* PlayerPawn;
  DWORD bTravelled;
};
struct AGameInfo_eventInitGame_Parms {
  FString Options;
  FString Error;
};

// A voice-chat peer's address, known by kind and order only: a plain word,
// then a string.
struct FLumenAddrMirror {
  INT LumenAddrWord;
  FString LumenAddrString;
};
// A player in voice chat: a plain word, then the address.
struct FVoiceChatter {
  INT VoiceChatterWord;
  FLumenAddrMirror Address;
};
// A voice-chat channel: plain data only.
struct FVoiceChannel {
  INT VoiceChannelWord;
};

class AGameInfo : public AInfo {
  DECLARE_CLASS(AGameInfo, AInfo, 0x4, "Engine")

public:
  static constexpr DWORD bTeamPlay = 0x80000000u;  // players of one team do not target each other

  FLOAT FearCostFallOff;
  DWORD GameInfoFlags;
  // Released by the destructor; known by kind and order only: fourteen strings
  // before the feared nodes, five after, then the voice lists and further
  // strings.
  FStringNoInit GameInfoString1;
  FStringNoInit GameInfoString2;
  FStringNoInit GameInfoString3;
  FStringNoInit GameInfoString4;
  FStringNoInit GameInfoString5;
  FStringNoInit GameInfoString6;
  FStringNoInit GameInfoString7;
  FStringNoInit GameInfoString8;
  FStringNoInit GameInfoString9;
  FStringNoInit GameInfoString10;
  FStringNoInit GameInfoString11;
  FStringNoInit GameInfoString12;
  FStringNoInit GameInfoString13;
  FStringNoInit GameInfoString14;
  TArrayNoInit<UActorLite*> FearedNodes;
  FStringNoInit GameInfoString15;
  FStringNoInit GameInfoString16;
  FStringNoInit GameInfoString17;
  FStringNoInit GameInfoString18;
  FStringNoInit GameInfoString19;
  TArrayNoInit<FVoiceChatter> VoiceChatters;
  TArrayNoInit<FVoiceChannel> VoiceChannels;
  FStringNoInit GameInfoString20;
  FStringNoInit GameInfoString21;
  FStringNoInit GameInfoString22;
  FStringNoInit GameInfoString23;
  FStringNoInit GameInfoStringList1[11];
  FStringNoInit GameInfoStringList2[2];
  FLOAT Difficulty;  // 3 and above: the hardest settings (no pawn markers on the HUD)
  // The soldier AI's shared cache of see-and-suppress answers (the game's
  // object, or none).
  UISeeAndSuppressCache* SeeAndSuppressCache;
  INT MaxFearCost;  // the ceiling of a navigation point's fear cost

  virtual ~AGameInfo() { ConditionalDestroy(); }

  void eventDetailChange();
  void eventBroadcast(AActor* Sender, const FString& Msg, FName Type);
  // Logging a player in (LevelLogin.cpp): the new player controller, or none
  // with Error as the script left it.
  APlayerController* eventLogin(const FString& Portal, const FString& Options, FString& Error);
  void eventPostLogin(APlayerController* NewPlayer);
  void eventAcceptInventory(APawn* PlayerPawn, UBOOL bTravelled);
  // The game's start with the map's options; Error as the script left it.
  void eventInitGame(const FString& Options, FString& Error);

  // Kill messages and fear costs (LevelGameInfoNatives.cpp).
  // Message with the first "%k" replaced by Killer, then the first "%o" by
  // Victim; a message without either comes back as it is.
  static FString ParseKillMessage(const FString& Killer, const FString& Victim, const FString& Message);
  // Adds a navigation point (full or light) to FearedNodes unless it is there.
  void AddFearedNode(UActorLite* Node);
  // Scales every feared node's two fear costs by FearCostFallOff, dropping
  // the nodes whose costs both reach zero.
  void UpdateFearCostFallOff();
  DECLARE_FUNCTION(execGetNetworkNumber);
  DECLARE_FUNCTION(execPreServerTravel);
  DECLARE_FUNCTION(execParseKillMessage);
  DECLARE_FUNCTION(execUpdateFearCostFallOff);
};

// A text file that script opens, appends lines to and closes
// (FileLogNatives.cpp). The log is a file of the file-manager chain, named
// after the script's text with its path steps flattened.
class AFileLog : public AInfo {
  DECLARE_CLASS(AFileLog, AInfo, 0, "Engine")

public:
  FArchive* LogWriter;    // the open log; null when none is open
  FStringNoInit LogPath;  // the name of the log opened last

  virtual ~AFileLog() { ConditionalDestroy(); }

  // Destroying the actor, in the level or as an object, closes its log.
  void PostScriptDestroyed() override;
  void Destroy() override;
  // Closes the open log, if any.
  void CloseLog();

  DECLARE_FUNCTION(execOpenLog);
  DECLARE_FUNCTION(execCloseLog);
  DECLARE_FUNCTION(execLogf);
};

// Answers a statistics script's questions about the map and the players
// (FileLogNatives.cpp).
class AGameStats : public AInfo {
  DECLARE_CLASS(AGameStats, AInfo, 0, "Engine")

public:
  virtual ~AGameStats() { ConditionalDestroy(); }

  DECLARE_FUNCTION(execGetMapFileName);
  DECLARE_FUNCTION(execGetStatsIdentifier);
};
ENGINE_PLAIN_CLASS(AInternetInfo, AInfo, 0x8)
ENGINE_PLAIN_CLASS(AMutator, AInfo, 0)
ENGINE_PLAIN_CLASS(APotentialClimbWatcher, AInfo, 0)
ENGINE_PLAIN_CLASS(ASavedMove, AInfo, 0)

class AReplicationInfo : public AInfo {
  DECLARE_CLASS(AReplicationInfo, AInfo, 0, "Engine")

public:
  virtual ~AReplicationInfo() { ConditionalDestroy(); }
};

ENGINE_PLAIN_CLASS(AGameReplicationInfo, AReplicationInfo, 0x804)
ENGINE_PLAIN_CLASS(APlayerReplicationInfo, AReplicationInfo, 0x800)
ENGINE_PLAIN_CLASS(ATeamInfo, AReplicationInfo, 0x800)
ENGINE_PLAIN_CLASS(AUnitReplicationInfo, AReplicationInfo, 0)
