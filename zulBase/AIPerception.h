// The soldier AI's perception (package "zulBase"): the game's AI controller
// base with its see, suppress and exposure questions, the shared cache of
// see-and-suppress answers and node-to-node lines of sight, and the interface
// of the AI debug camera. Main thread only; game code and the AI package may
// include it.
#pragma once

#include "Core/Foundation/Map.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineInterfaces.h"

class AzulPawn;
class UActorLite;

// The exposure levels the perception answers.
namespace AIExposure {
constexpr FLOAT Full = 1.0f;     // the whole target is in view
constexpr FLOAT Head = 0.5f;     // only the head is in view
constexpr FLOAT Standing = 0.25f;  // a crouched target would be in view standing up
constexpr FLOAT None = 0.0f;
// The exposure of Target to Viewer's eye point From by lines of TraceFlags:
// a blocked head counts as hidden unless the block lies within
// VisibilityRange of the target and beyond it from the viewer, and then only
// a crouched soldier that would be seen standing is exposed (Standing).
FLOAT Measure(const FVector& From, APawn* Viewer, APawn* Target, FLOAT VisibilityRange, DWORD TraceFlags);
}  // namespace AIExposure

// One cached see-and-suppress answer.
struct FCSSCacheRecord {
  static constexpr DWORD bHasSeeLocation = 0x80000000u;  // the target was seen
  static constexpr DWORD bSuppressOnly = 0x40000000u;    // it could only be suppressed
  static constexpr DWORD bSeen = 0x20000000u;            // the query's bSeen out-value
  FLOAT Time;  // level time when stored
  DWORD RecordFlags;
  FVector SeeLocation;
  FVector SuppressLocation;
  FVector BlockLocation;
};

struct USeeAndSuppressCache_execNeedNewRecord_Parms {
  AzulPawn* Viewer;
  AzulPawn* Target;
  INT Posture;
  FCSSCacheRecord Record;
  DWORD bFound;       // a script bool
  DWORD ReturnValue;  // a script bool
};
struct USeeAndSuppressCache_execAddToCache_Parms {
  AzulPawn* Viewer;
  AzulPawn* Target;
  INT Posture;
  FCSSCacheRecord Record;
  DWORD bFound;  // a script bool
};

// The AI's shared cache of see-and-suppress answers; one per game, in the
// game info's SeeAndSuppressCache.
class USeeAndSuppressCache : public UISeeAndSuppressCache {
  DECLARE_CLASS(USeeAndSuppressCache, UISeeAndSuppressCache, 0x8, "zulBase")

public:
  static constexpr DWORD bCacheDisabled = 0x80000000u;  // nothing is looked up or stored

  // Keys are unique per (viewer, target, posture) and per pair of points on
  // this host, whatever the pawn numbers and object indices.
  TMap<QWORD, FCSSCacheRecord> Records;
  TMap<QWORD, INT> VantageRecords;
  INT VantageRecordCount;  // stores, replacements included
  FLOAT RecordLifetime;
  FLOAT SuppressMaxDistFromTarget;
  FLOAT SuppressMinDistFromViewer;
  FLOAT CornerAimOffset;
  DWORD CacheFlags;

  virtual ~USeeAndSuppressCache() { ConditionalDestroy(); }
  // The tuning fields: records live 1 s; suppression uses hits within 1000 of
  // the target and beyond 700 of the viewer; corner fire aims 150 aside.
  void NativeInitialize() override;

  static QWORD RecordKey(AzulPawn* Viewer, AzulPawn* Target, INT Posture);
  static QWORD VantageKey(UActorLite* A, UActorLite* B);

  // Whether Viewer can see or suppress Target at Posture (-1: the viewer's
  // own), through the cache. See: SeeLocation aims at the target, bSeen 1.
  // Suppress only: SuppressLocation. Neither: BlockLocation where the line
  // was stopped.
  UBOOL CanSeeOrSuppress(AzulPawn* Viewer, AzulPawn* Target, FVector& SeeLocation, INT& bSeen,
                         FVector& SuppressLocation, FVector& BlockLocation, INT Posture);
  // The same, uncached, from the eye of Posture above Base.
  UBOOL CanSeeOrSuppressFromPosture(const FVector& Base, AzulPawn* Viewer, AzulPawn* Target, FVector& SeeLocation,
                                    INT& bSeen, FVector& SuppressLocation, FVector& BlockLocation, INT Posture);
  // The same from the eye point Eye.
  UBOOL CanSeeOrSuppressCore(const FVector& Eye, AzulPawn* Viewer, AzulPawn* Target, FVector& SeeLocation,
                             INT& bSeen, FVector& SuppressLocation, FVector& BlockLocation);
  // 1 when there is no fresh record; Record and bFound from the stored one.
  UBOOL NeedNewRecord(AzulPawn* Viewer, AzulPawn* Target, INT Posture, FCSSCacheRecord& Record, INT& bFound);
  void AddToCache(AzulPawn* Viewer, AzulPawn* Target, INT Posture, const FCSSCacheRecord& Record, INT bFound);
  // Whether a soldier of Pawn's class standing on A sees B (kept for the
  // level; A to B and B to A share one answer).
  INT HasLineOfSightToNode(APawn* Pawn, UActorLite* A, UActorLite* B);
  UBOOL VantageRecordExists(QWORD Key, INT& Answer);
  void AddToVantageCache(QWORD Key, INT Answer);

  DECLARE_FUNCTION(execNativeInitialize);
  DECLARE_FUNCTION(execNeedNewRecord);
  DECLARE_FUNCTION(execAddToCache);
};

struct AzulAIController_execCanSeeOrSuppress_Parms {
  APawn* Target;
  FVector SeeLocation;
  INT bSeen;
  FVector SuppressLocation;
  FVector BlockLocation;
  INT Posture;
  DWORD ReturnValue;  // a script bool
};
struct AzulAIController_execCanSeeOrSuppressFromPoint_Parms {
  APawn* Target;
  FVector Point;
  FVector SeeLocation;
  INT bSeen;
  FVector SuppressLocation;
  FVector BlockLocation;
  INT Posture;
  DWORD ReturnValue;  // a script bool
};
struct AzulAIController_execHasLineOfSightToNode_Parms {
  UActorLite* A;
  UActorLite* B;
  DWORD ReturnValue;  // a script bool
};

// One pawn the controller reported seen, and when.
struct FRecentlySeenPawn {
  APawn* Pawn;
  FLOAT Time;
};

// The game's AI controller base: of soldier minds and tank controllers.
class AzulAIController : public AAIController {
  DECLARE_CLASS(AzulAIController, AAIController, 0x4, "zulBase")

public:
  enum { RECENTLY_SEEN_PAWNS = 12 };
  // How long an enemy in view stays reported, in seconds.
  static constexpr FLOAT SeenReportInterval = 3.0f;

  // Limits how far from the viewer and the target a blocking hit may lie in
  // the exposure tests.
  FLOAT VisibilityRange;
  FRecentlySeenPawn RecentlySeenPawns[RECENTLY_SEEN_PAWNS];

  virtual ~AzulAIController() { ConditionalDestroy(); }

  // Reports an enemy in view at most every 3 s.
  UBOOL CanSeePawn(APawn* Other) override;
  // The operation AzulAIController adds: how much of Target Viewer sees (0,
  // 0.25, 0.5 or 1).
  virtual FLOAT CalculateExposure(APawn* Viewer, APawn* Target);

  // Through the game's cache; 0 with cleared outputs without one.
  virtual UBOOL CanSeeOrSuppress(APawn* Target, FVector& SeeLocation, INT& bSeen, FVector& SuppressLocation,
                                 FVector& BlockLocation, INT Posture);
  virtual UBOOL CanSeeOrSuppressFromPoint(APawn* Target, const FVector& Point, FVector& SeeLocation, INT& bSeen,
                                          FVector& SuppressLocation, FVector& BlockLocation, INT Posture);
  INT HasLineOfSightToNode(UActorLite* A, UActorLite* B);
  // The game's cache, or none.
  USeeAndSuppressCache* GetSeeAndSuppressCache();

  DECLARE_FUNCTION(execHasLineOfSightToNode);
  DECLARE_FUNCTION(execCanSeeOrSuppressFromPoint);
  DECLARE_FUNCTION(execCanSeeOrSuppress);
  DECLARE_FUNCTION(execInitializeEvents);

protected:
  // The exposure of Target from the eye point From (the steps after the
  // choice of eye point).
  FLOAT ExposureFrom(const FVector& From, APawn* Viewer, APawn* Target);
};

struct UIAIDebugCamera_eventTick_Parms {
  FLOAT DeltaTime;
};

// The AI debug camera as engine code asks about it.
class UIAIDebugCamera : public UObject {
  DECLARE_CLASS(UIAIDebugCamera, UObject, 0x8, "zulBase")

public:
  virtual ~UIAIDebugCamera() { ConditionalDestroy(); }
  // The first operation after UObject's: whether the camera is in use (never:
  // the game's debug camera keeps this answer).
  virtual UBOOL IsActive() { return 0; }
  // A probe event: runs only when the object's state probes Tick.
  void eventTick(FLOAT DeltaTime);
};

extern FNativeEntry GzulBaseAzulAIControllerNatives[];
DECLARE_NATIVE_LOOKUP(zulBase, AzulAIController)
extern FNativeEntry GzulBaseUSeeAndSuppressCacheNatives[];
DECLARE_NATIVE_LOOKUP(zulBase, USeeAndSuppressCache)
