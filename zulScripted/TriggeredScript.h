// The triggered script (package "zulScripted"): the level-placed actor whose
// script states run a chapter's scripted sequences. Native code gives it its
// latent waits (each wait stores its poll's number in the state frame, and
// the state code runs the poll once per tick until it clears it), the natives
// that find and block navigation points by tag, the input waits
// (TriggeredScriptInput.cpp) and the move queues its Tick steps
// (TriggeredScriptMoves.cpp). Main thread only.
#pragma once

#include "Engine/Actors/Actor.h"

class AController;
class APawn;
class APlayerController;
class AUnit;
class USound;

// One entry of the script's actor cache: two script fields and a list of
// actors. Native code only constructs and destroys it.
struct FActorCacheEntry {
  INT CacheKey;
  INT CacheFlags;
  TArrayNoInit<AActor*> Actors;
};

// The fixed numbers of the waits' polls (fixed by compiled scripts).
enum ETriggeredScriptPoll {
  NATIVE_PollWaitForEvent = 570,
  NATIVE_PollWaitForPawnMoveTo = 571,
  NATIVE_PollWaitForPawnRotateToward = 572,
  NATIVE_PollWaitForTankMoveTo = 573,
  NATIVE_PollWaitForTankRotateToward = 574,
  NATIVE_PollWaitForAnimEnd = 579,
  NATIVE_PollWaitForAbsoluteTime = 581,
  NATIVE_PollWaitForUnitMoveTo = 582,
  NATIVE_PollWaitForInterceptedActionKeys = 583,
  NATIVE_PollWaitForLumenInterceptedButtons = 584,
  NATIVE_PollWaitForAnyKey = 585,
};

struct ATriggeredScript_eventGetAbsoluteTime_Parms {
  FLOAT ReturnValue;
};

class ATriggeredScript : public AActor {
  DECLARE_CLASS(ATriggeredScript, AActor, 0, "zulScripted")

public:
  enum { NUM_INTERCEPTED_KEYS = 32, NUM_ACTOR_CACHE = 20 };
  // ScriptFlags.
  static constexpr DWORD bEnabled = 0x80000000u;
  // WaitFlags: two bools of script's own, then bSkipTimeWaits.
  static constexpr DWORD bWaitFlags_80000000 = 0x80000000u;
  static constexpr DWORD bWaitFlags_40000000 = 0x40000000u;
  static constexpr DWORD bSkipTimeWaits = 0x20000000u;
  // InterceptFlags.
  static constexpr DWORD bSilentIntercept = 0x80000000u;

  DWORD ScriptFlags;
  FLOAT KeyWaitDeadline;  // level real seconds; 0: no limit
  INT InterceptedKeys[NUM_INTERCEPTED_KEYS];  // key codes of the key wait; 0: empty
  FLOAT ButtonWaitDeadline;  // level real seconds; 0: no limit
  INT ButtonMask;
  DWORD WaitFlags;
  FActorCacheEntry ActorCache[NUM_ACTOR_CACHE];
  FName SavedTag;  // the script's tag before ACTION_WaitForEvent
  APawn* WaitPawn;
  INT UnitMemberCount;
  AUnit* WaitUnit;
  APlayerController* WaitController;
  FLOAT WaitUntilTime;
  FStringNoInit ScriptText[4];  // script's own texts
  USound* InterceptSound;
  FStringNoInit InterceptSoundName;
  DWORD InterceptFlags;

  // The one map's rule in Tick (TriggeredScriptMoves.cpp): it has acted,
  // it is armed, and the level game time of its next test. Plain statics:
  // each life of the program starts them at 0.
  static BYTE fDontTestForHighGroundHack;
  static BYTE fTestForHighGroundHack;
  static FLOAT flNextHighGroundHackTest;

  virtual ~ATriggeredScript() { ConditionalDestroy(); }

  // Runs the one map's rule, the actor tick, then steps every queued pawn
  // and vehicle move of the level (every ticking triggered script steps the
  // same queues).
  UBOOL Tick(FLOAT DeltaTime, INT TickType) override;

  // The script's notion of the current time; 0 when it answers nothing.
  FLOAT eventGetAbsoluteTime();

  // The first navigation point of the level's list whose tag is Tag (an
  // actor point's actor tag, a light point's own name), or null.
  UActorLite* GetNavigationPointMatchesTag(FName Tag);
  // Sets (bBlock) or clears the closed flag of every point tagged Tag.
  void BlockNavigationPointsMatchingTag(FName Tag, UBOOL bBlock);

  // Input waits (TriggeredScriptInput.cpp). The controller is the level's
  // local player controller; without one the natives do nothing.
  // Clears every key's intercept flag, hold time (-1) and press time (0).
  static void ClearInterceptedActionKeys(APlayerController* PC);
  // Starts a key wait on the keys bound to Mask's actions (a press when
  // HoldTime <= 0, else a hold that long); no wait when no key is bound.
  void WaitForInterceptedActionKeys(INT Mask, FLOAT HoldTime, UBOOL bKeepIntercepted, FLOAT Timeout, UBOOL bSilent);

  // Move queues (TriggeredScriptMoves.cpp), held by the level info.
  // Queues Mover's walk to Dest unless it is there; a later request for the
  // same pawn overwrites its entry.
  void ACTION_MoveToward(APawn* Mover, UActorLite* Dest, INT bAvoidPawns, AActor* Focus);
  // Queues Vehicle's drive through the points tagged Path, in order; the
  // entry keeps its own copy of the names.
  void ACTION_VehicleFollowPath(APawn* Vehicle, const TArray<FName>& Path);
  // One step of the queued pawn move at Index.
  void DoMove(INT Index);

  DECLARE_FUNCTION(execACTION_WaitForEvent);
  DECLARE_FUNCTION(execPollACTION_WaitForEvent);
  DECLARE_FUNCTION(execACTION_WaitForPawnMoveTo);
  DECLARE_FUNCTION(execPollACTION_WaitForPawnMoveTo);
  DECLARE_FUNCTION(execACTION_WaitForPawnRotateToward);
  DECLARE_FUNCTION(execPollACTION_WaitForPawnRotateToward);
  DECLARE_FUNCTION(execACTION_WaitForTankMoveTo);
  DECLARE_FUNCTION(execPollACTION_WaitForTankMoveTo);
  DECLARE_FUNCTION(execACTION_WaitForTankRotateToward);
  DECLARE_FUNCTION(execPollACTION_WaitForTankRotateToward);
  DECLARE_FUNCTION(execACTION_WaitForAnimEnd);
  DECLARE_FUNCTION(execPollACTION_WaitForAnimEnd);
  DECLARE_FUNCTION(execWaitForAbsoluteTime);
  DECLARE_FUNCTION(execPollWaitForAbsoluteTime);
  DECLARE_FUNCTION(execACTION_WaitForUnitMoveTo);
  DECLARE_FUNCTION(execPollACTION_WaitForUnitMoveTo);
  DECLARE_FUNCTION(execGetNavigationPointMatchesTag);
  DECLARE_FUNCTION(execBlockNavigationPointMatchesTag);
  DECLARE_FUNCTION(execUnBlockNavigationPointMatchesTag);
  DECLARE_FUNCTION(execACTION_SetAlwaysTick);
  DECLARE_FUNCTION(execCleanupDestroyedActors);
  DECLARE_FUNCTION(execACTION_BlockActionKeys);
  DECLARE_FUNCTION(execACTION_UnblockActionKeys);
  DECLARE_FUNCTION(execACTION_ClearInterceptedActionKeys);
  DECLARE_FUNCTION(execACTION_CheckForInterceptedActionKeys);
  DECLARE_FUNCTION(execACTION_WaitForInterceptedActionKeys);
  DECLARE_FUNCTION(execACTION_WaitForInterceptedActionKeysHeld);
  DECLARE_FUNCTION(execPollACTION_WaitForInterceptedActionKeys);
  DECLARE_FUNCTION(execACTION_WaitForAnyKey);
  DECLARE_FUNCTION(execPollACTION_WaitForAnyKey);
  DECLARE_FUNCTION(execPollACTION_WaitForLumenInterceptedButtons);
  DECLARE_FUNCTION(execACTION_BlockLumenButtons);
  DECLARE_FUNCTION(execACTION_UnblockLumenButtons);
  DECLARE_FUNCTION(execACTION_ClearLumenInterceptedButtons);
  DECLARE_FUNCTION(execACTION_CheckForLumenInterceptedButton);
  DECLARE_FUNCTION(execACTION_WaitForLumenInterceptedButton);
  DECLARE_FUNCTION(execACTION_WaitForLumenInterceptedButtonHeld);
  DECLARE_FUNCTION(execACTION_MoveToward);
  DECLARE_FUNCTION(execACTION_MoveTowardTag);
  DECLARE_FUNCTION(execPawnIsAtDestination);
  DECLARE_FUNCTION(execACTION_VehicleFollowPath);
  DECLARE_FUNCTION(execVehicleIsAtDestination);

private:
  // The key wait's sound, loaded once from InterceptSoundName.
  void LoadInterceptSound();
  // Plays the key wait's sound on WaitController's pawn unless silenced.
  void PlayInterceptSound();
  // Steps the level's pawn and vehicle queues, last entry first.
  void StepPawnMoves();
  void StepVehicleMoves();
  // The one map's rule: a scripted fallback once the counted squads are gone.
  void TestForHighGround();
};

extern FNativeEntry GzulScriptedATriggeredScriptNatives[];
DECLARE_NATIVE_LOOKUP(zulScripted, ATriggeredScript)
