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

  virtual ~ATriggeredScript() { ConditionalDestroy(); }

  // The script's notion of the current time; 0 when it answers nothing.
  FLOAT eventGetAbsoluteTime();

  // The first navigation point of the level's list whose tag is Tag (an
  // actor point's actor tag, a light point's own name), or null.
  UActorLite* GetNavigationPointMatchesTag(FName Tag);
  // Sets (bBlock) or clears the closed flag of every point tagged Tag.
  void BlockNavigationPointsMatchingTag(FName Tag, UBOOL bBlock);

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
};

extern FNativeEntry GzulScriptedATriggeredScriptNatives[];
DECLARE_NATIVE_LOOKUP(zulScripted, ATriggeredScript)
