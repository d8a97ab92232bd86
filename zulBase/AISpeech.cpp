// The AI's speech: the speech manager's queue, hold-back and stale-line
// rules, the voices' grouping of sounds, with natives and registration.
#include "zulBase/AISpeech.h"

#include <cstring>

#include "Core/Foundation/FileManagerOrbNAND.h"
#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Info.h"
#include "zulBase/AIPawnEvents.h"
#include "zulBase/zulBaseNames.h"
#include "zulBase/zulPawn.h"

// Speech requests wait in a queue sorted by group priority until they are played, held back or
// dropped. PlaySpeech files a request and clears out lines it makes wrong; UpdateSpeech ages the
// recent and playing lines, then walks the queue and raises a script event for a line that may
// start. The queue, the playing list and the recent list share one record type, and a finished
// line moves to the recent list to hold others back for its BlockTime. Group names are compared by
// base text without case. Voices separately index their sounds by group, once.
BEGIN_SCRIPT_STRUCT(FSpeechInfo, "SpeechInfo")
  SCRIPT_PROPERTY(Speaker, 0)
  SCRIPT_PROPERTY(Requester, 0)
  SCRIPT_PROPERTY(Listener, 0)
  SCRIPT_PROPERTY(GroupName, 0)
  SCRIPT_PROPERTY(UserValue, 0)
  SCRIPT_PROPERTY(SoundName, 0)
  SCRIPT_PROPERTY(Priority, 0)
  SCRIPT_PROPERTY(Delay, 0)
  SCRIPT_PROPERTY(Context, 0)
  SCRIPT_PROPERTY(MaxWait, 0)
  SCRIPT_PROPERTY(BlockTime, 0)
  SCRIPT_PROPERTY(bStarted, 0)
  SCRIPT_PROPERTY(bRepeatHeld, 0)
  SCRIPT_PROPERTY(SpeechHandle, 0)
  SCRIPT_PROPERTY(RequestTime, 0)
  SCRIPT_PROPERTY(StartTime, 0)
  SCRIPT_PROPERTY(EndTime, 0)
END_SCRIPT_STRUCT(FSpeechInfo)
SCRIPT_STRUCT_HOME(FSpeechInfo, AAISpeechManager)

IMPLEMENT_CLASS(AAISpeechManager)
BEGIN_SCRIPT_LAYOUT(AAISpeechManager)
  SCRIPT_PROPERTY(ConflictRadius, 0)
  SCRIPT_BOOL(SpeechFlags, bSpeechFlags_80000000, 0x80000000u, 0)
  SCRIPT_BOOL(SpeechFlags, bSpeechDisabled, ThisClass::bSpeechDisabled, 0)
  SCRIPT_BOOL(SpeechFlags, bRejectShouldFlank, ThisClass::bRejectShouldFlank, 0)
  SCRIPT_BOOL(SpeechFlags, bRejectPlayerCallouts, ThisClass::bRejectPlayerCallouts, 0)
  SCRIPT_PROPERTY(RejectedSpeakers, 0)
  SCRIPT_FIXED_ARRAY(FamilyPriorities, 0)
  SCRIPT_PROPERTY(SpeechQueue, 0)
  SCRIPT_PROPERTY(PlayingSpeeches, 0)
  SCRIPT_PROPERTY(RecentSpeeches, 0)
  SCRIPT_PROPERTY(MemberGroupNames, 0)
END_SCRIPT_LAYOUT(AAISpeechManager)

BEGIN_SCRIPT_STRUCT(FSpeechSoundInfo, "SpeechSoundInfo")
  SCRIPT_PROPERTY(GroupName, 0)
  SCRIPT_PROPERTY(SoundName, 0)
END_SCRIPT_STRUCT(FSpeechSoundInfo)
SCRIPT_STRUCT_HOME(FSpeechSoundInfo, UVoiceType)
BEGIN_SCRIPT_STRUCT(FSpeechGroupInfo, "SpeechGroupInfo")
  SCRIPT_PROPERTY(GroupName, 0)
  SCRIPT_PROPERTY(LastSoundIndex, 0)
  SCRIPT_PROPERTY(SoundIndices, 0)
END_SCRIPT_STRUCT(FSpeechGroupInfo)
SCRIPT_STRUCT_HOME(FSpeechGroupInfo, UVoiceType)

IMPLEMENT_CLASS(UVoiceType)
BEGIN_SCRIPT_LAYOUT(UVoiceType)
  SCRIPT_BOOL(VoiceFlags, bSorted, ThisClass::bSorted, 0)
  SCRIPT_PROPERTY(Sounds, 0)
  SCRIPT_PROPERTY(Groups, 0)
END_SCRIPT_LAYOUT(UVoiceType)

BEGIN_SCRIPT_NATIVE_FUNCTION(AAISpeechManager, PlaySpeech, -1, 0)
  SCRIPT_PARM(Speaker, 0)
  SCRIPT_PARM(Listener, 0)
  SCRIPT_PARM(GroupName, 0)
  SCRIPT_PARM(UserValue, CPF_OptionalParm)
  SCRIPT_PARM(SoundName, CPF_OptionalParm)
  SCRIPT_PARM(Delay, CPF_OptionalParm)
  SCRIPT_PARM(Context, CPF_OptionalParm)
  SCRIPT_PARM(MaxWait, CPF_OptionalParm)
  SCRIPT_PARM(BlockTime, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(AAISpeechManager, PlaySpeech, -1)
SCRIPT_NATIVE_FUNCTION_NO_PARMS(AAISpeechManager, UpdateSpeech, -1, 0)
SCRIPT_NATIVE_FUNCTION_NO_PARMS(UVoiceType, SortSpeeches, -1, 0)
BEGIN_SCRIPT_EVENT(AAISpeechManager, ReallyPlaySpeech, 0)
  SCRIPT_PARM(Index, 0)
END_SCRIPT_EVENT(AAISpeechManager, ReallyPlaySpeech)

FNativeEntry GzulBaseAAISpeechManagerNatives[] = {
    MAP_NATIVE(AAISpeechManager, execUpdateSpeech)
    MAP_NATIVE(AAISpeechManager, execPlaySpeech)
    {nullptr, nullptr},
};
IMPLEMENT_NATIVE_LOOKUP(zulBase, AAISpeechManager)
FNativeEntry GzulBaseUVoiceTypeNatives[] = {
    MAP_NATIVE(UVoiceType, execSortSpeeches)
    {nullptr, nullptr},
};
IMPLEMENT_NATIVE_LOOKUP(zulBase, UVoiceType)

namespace {

// The groups of each priority family, in family order (the member-named
// groups of family 7 are the manager's MemberGroupNames).
const char* const GWoundGroups[] = {"LowImpactWound", "Wounded", "Death", nullptr};
// PlayerWounded is also refused by bRejectPlayerCallouts, so with that flag set a request for it
// ends before its priority is looked up.
const char* const GDangerGroups[] = {"IncomingGrenade", "PlayerWounded", "NearMiss", "AlliesDying", "OuttaTheWay",
                                     "Flanked", nullptr};
// This list only sets a priority. The clearing of stale lines after a sighting reads
// GSightingGroups, which has just EnemySighted and RocketLauncherSighted in common with it.
const char* const GSightingCalloutGroups[] = {"EnemySighted", "EnemyFireTeam", "SeeMG42", "SeeAT", "SeeEnemyTank",
                                              "RocketLauncherSighted", "EnemyUnsuppressed", nullptr};
const char* const GLeaderOrderGroups[] = {"MoveOutLeader", "TargetOrderLeader", nullptr};
const char* const GResponseGroups[] = {"OrderResponse", "TargetOrderResponse", "CantHitTarget", nullptr};
const char* const GGrenadeThrowGroups[] = {"ThrowingGrenade", nullptr};
// These groups hold index 6 and share its priority with the names in MemberGroupNames.
const char* const GBuddyGroups[] = {"BuddyWounded", "BuddyDown", nullptr};
const char* const GSquadClearGroups[] = {"AllEnemiesDead", "SquadKilled", nullptr};
const char* const GKillGroups[] = {"ConfirmedKill", "EnemyKilled", "TankKilled", "MG42Killed",
                                   "EnemyRocketLauncherKilled", "EnemySuppressed", "Flank", nullptr};
const char* const GCoveringFireGroups[] = {"CoveringFire", nullptr};
const char* const GReloadGroups[] = {"Reloading", nullptr};
const char* const GCommentaryGroups[] = {"Commentary", "CommentaryUpperHand", "CommentaryLowerHand", nullptr};
// The position in this table is the index into FamilyPriorities, so moving a row gives its groups
// another priority. Reloading is in row 10 and gets FamilyPriorities[10].
const char* const* const GFamilyGroups[AAISpeechManager::PRIORITY_FAMILIES] = {
    GWoundGroups,        GDangerGroups,     GSightingCalloutGroups, GLeaderOrderGroups,
    GResponseGroups,     GGrenadeThrowGroups, GBuddyGroups,         GSquadClearGroups,
    GKillGroups,         GCoveringFireGroups, GReloadGroups,        GCommentaryGroups,
};

// The groups that report a new enemy, and the lines a sighting makes wrong.
const char* const GSightingGroups[] = {"EnemySighted", "MGSighted",    "ATSighted", "TankSighted",
                                       "MortarSighted", "RocketLauncherSighted", nullptr};
// A sighting removes lines of these groups only while they wait; it does not stop one that is
// already playing.
const char* const GAllClearGroups[] = {"AllEnemiesDead", "AllEnemiesDeadGuys", "CommentaryUpperHand", nullptr};

// A name without an entry or text yields an empty string rather than null, because the result goes
// straight into appStricmp.
const TCHAR* BaseText(FName Name) {
  FNameEntry* Entry = FName::GetEntry(Name.GetIndex());
  return Entry && Entry->BaseText ? Entry->BaseText : "";
}

// Whether Name's base text is Text, ignoring case as names do.
UBOOL IsGroup(FName Name, const char* Text) { return appStricmp(BaseText(Name), Text) == 0; }

// Texts must end with a null pointer, which is what stops the walk; a list without one would be
// read past its end.
UBOOL IsAnyGroup(FName Name, const char* const* Texts) {
  for (; *Texts; Texts++)
    if (IsGroup(Name, *Texts))
      return 1;
  return 0;
}

// LowImpactWound has the same priority family but does not count here, so it silences nothing and
// can itself be silenced by the other two.
UBOOL IsWoundOrDeath(FName Group) { return IsGroup(Group, "Wounded") || IsGroup(Group, "Death"); }

// A live game pawn (not being destroyed), or none.
AzulPawn* LivePawn(APawn* Pawn) {
  // Health is not looked at: a pawn at zero HitPoints still passes until it is destroyed, which
  // lets it ask for its Death line.
  AzulPawn* Soldier = Cast<AzulPawn>(Pawn);
  return Soldier && !(Soldier->ActorFlags & AActor::bDestroyed) && !Soldier->IsPendingKill() ? Soldier : nullptr;
}

// A missing speaker counts as dead, so a stored record can be tested without a null check first.
UBOOL IsDead(AzulPawn* Speaker) {
  return !Speaker || (Speaker->ActorFlags & AActor::bDestroyed) || Speaker->HitPoints <= 0;
}

}  // namespace

// Equal names return at once; the text comparison is for names that differ in instance number or
// case.
UBOOL SameNameBase(FName A, FName B) { return A == B || appStricmp(BaseText(A), BaseText(B)) == 0; }

// Without level info the clock stands at 0. A request made then with a Delay of 0 or more does not
// come due, because its start needs a strictly later time.
FLOAT AAISpeechManager::Now() const { return LevelInfo ? LevelInfo->ElapsedTime : 0.f; }

// Index is the entry's place in SpeechQueue at the moment of the call and goes stale once the
// queue changes. The names are registered first because the event is raised by one of them.
void AAISpeechManager::eventReallyPlaySpeech(INT Index) {
  zulBase_RegisterNames();
  AAISpeechManager_eventReallyPlaySpeech_Parms Parms{Index};
  RaiseScriptEvent(this, ZULBASE_ReallyPlaySpeech, &Parms);
}

// Fixed groups are searched before member names, so a member name that equals a fixed group gets
// the fixed family's priority.
INT AAISpeechManager::GetPriorityByGroupName(FName GroupName) {
  for (INT Family = 0; Family < PRIORITY_FAMILIES; Family++)
    if (IsAnyGroup(GroupName, GFamilyGroups[Family]))
      return FamilyPriorities[Family];
  // MEMBER_FAMILY counts from 1, hence index 7 - 1 = 6.
  for (INT i = 0; i < MemberGroupNames.Num(); i++)
    if (SameNameBase(GroupName, MemberGroupNames(i)))
      return FamilyPriorities[MEMBER_FAMILY - 1];
  // An unlisted group gets 0, which queues it behind groups with a positive priority.
  return 0;
}

// A nonzero answer makes PlaySpeech discard the request before anything is queued or cleared out.
INT AAISpeechManager::ShouldRejectPlayRequest(APawn* Speaker, FName GroupName) {
  if ((SpeechFlags & bRejectShouldFlank) && IsGroup(GroupName, "ShouldFlank"))
    return 1;
  if ((SpeechFlags & bRejectPlayerCallouts) &&
      (IsGroup(GroupName, "WarnPlayerGetDown") || IsGroup(GroupName, "PlayerWounded")))
    return 1;
  // One entry silences all speakers whose object names differ only in the instance number: Soldier
  // would cover both Soldier_3 and Soldier_8.
  if (Speaker)
    for (INT i = 0; i < RejectedSpeakers.Num(); i++)
      if (SameNameBase(Speaker->GetFName(), RejectedSpeakers(i)))
        return 1;
  return 0;
}

void AAISpeechManager::PlaySpeech(APawn* SpeakerPawn, APawn* ListenerPawn, FName GroupName, INT UserValue,
                                  const FString& SoundName, FLOAT Delay, UObject* Context, FLOAT MaxWait,
                                  FLOAT BlockTime) {
  if (GroupName == NAME_None || !SpeakerPawn)
    return;
  AzulPawn* Speaker = LivePawn(SpeakerPawn);
  if (!Speaker || (SpeechFlags & bSpeechDisabled) || ShouldRejectPlayRequest(Speaker, GroupName))
    return;
  FSpeechInfo Request{};
  Request.Speaker = Request.Requester = Speaker;
  // A listener that is being destroyed is dropped, but the request itself goes on without one.
  Request.Listener = LivePawn(ListenerPawn);
  Request.GroupName = GroupName;
  Request.UserValue = UserValue;
  Request.SoundName = SoundName.Len() ? FName(*SoundName) : FName(NAME_None);
  // The priority is fixed here; a later change to FamilyPriorities does not move an entry that
  // already waits.
  Request.Priority = (FLOAT)GetPriorityByGroupName(GroupName);
  Request.Delay = Delay;
  Request.Context = Context;
  Request.MaxWait = MaxWait;
  Request.BlockTime = BlockTime;
  Request.RequestTime = Now();
  INT i = 0;
  // One pass finds both a waiting duplicate and the insertion point. It stops at the first lower
  // priority, so a request lands behind its equals: with 9, 5, 5, 2 waiting, a new 5 goes in at
  // index 3. A duplicate of the same group has the same priority as long as FamilyPriorities is
  // unchanged, and so is met before that stop.
  for (; i < SpeechQueue.Num(); i++) {
    FSpeechInfo& Queued = SpeechQueue(i);
    if (Queued.Priority < Request.Priority)
      break;
    if (Queued.Speaker == Speaker && Queued.Context == Context && SameNameBase(Queued.GroupName, GroupName)) {
      // A new RequestTime restarts both the Delay and the MaxWait periods. The entry keeps its
      // place, its own Delay, BlockTime, Listener and SoundName.
      Queued.RequestTime = Request.RequestTime;
      Queued.MaxWait = MaxWait;
      // The value -1 marks the request as merged, so the insertion below is skipped.
      i = -1;
      break;
    }
  }
  if (i >= 0) {
    SpeechQueue.Insert(i);
    SpeechQueue(i) = Request;
  }
  // This runs after a merge too. It cannot remove the new request, since no sighting group is also
  // an all-clear group and wound and death lines are spared.
  RemoveSpeechesWithBadContext(GroupName, Speaker, Context);
}

// Removal shifts later entries down, so in these loops i advances only past an entry that stays.
void AAISpeechManager::RemoveSpeechesWithBadContext(FName GroupName, AzulPawn* Speaker, UObject* Context) {
  if (IsAnyGroup(GroupName, GSightingGroups)) {
    for (INT i = 0; i < SpeechQueue.Num();) {
      const FSpeechInfo& Queued = SpeechQueue(i);
      if (IsAnyGroup(Queued.GroupName, GAllClearGroups) &&
          (Queued.Context == Context || AzulPawnEvents::SameTeamAs(Queued.Speaker, Speaker)))
        SpeechQueue.Remove(i);
      else
        i++;
    }
  } else if (IsWoundOrDeath(GroupName)) {
    // A line cut off here leaves PlayingSpeeches without entering RecentSpeeches, so its BlockTime
    // holds nobody back.
    for (INT i = 0; i < PlayingSpeeches.Num();) {
      const FSpeechInfo& Playing = PlayingSpeeches(i);
      if (Playing.Speaker == Speaker && !IsWoundOrDeath(Playing.GroupName)) {
        AzulPawnEvents::StopSpeech(Speaker, Playing.SpeechHandle);
        PlayingSpeeches.Remove(i);
      } else {
        i++;
      }
    }
    for (INT i = 0; i < SpeechQueue.Num();) {
      const FSpeechInfo& Queued = SpeechQueue(i);
      if (Queued.Speaker == Speaker && !IsWoundOrDeath(Queued.GroupName))
        SpeechQueue.Remove(i);
      else
        i++;
    }
  }
}

// Two lines conflict when they share a group, a context or a speaker and could also be heard
// together. With ConflictRadius 1000, teammates 800 apart who both call Reloading conflict; at
// 1200 apart, or on different teams, they do not. A missing speaker on either side conflicts at
// any distance. bSameGroup is set even when the answer is 0, so it means something to the caller
// only after a conflict.
INT AAISpeechManager::IsSpeechConflict(const FSpeechInfo& A, const FSpeechInfo& B, INT& bSameGroup) {
  bSameGroup = SameNameBase(A.GroupName, B.GroupName);
  const UBOOL bShared = bSameGroup || (A.Context && A.Context == B.Context) || (A.Speaker && A.Speaker == B.Speaker);
  if (!bShared)
    return 0;
  if (!A.Speaker || !B.Speaker || A.Speaker == B.Speaker)
    return 1;
  return AzulPawnEvents::SameTeamAs(A.Speaker, B.Speaker) &&
         (A.Speaker->Location - B.Speaker->Location).Size() <= ConflictRadius;
}

// A playing line holds R whatever the priorities, a recent one only if its priority is equal or
// higher. bRepeatHeld is written into the queued entry itself and so carries over to later
// updates.
INT AAISpeechManager::IsBlocked(FSpeechInfo& R, INT& bDrop) {
  bDrop = 0;
  INT bSameGroup = 0;
  // A second hold for the same group drops the request: the other line was
  // itself a repeat, or this request was held for its group before.
  for (INT i = 0; i < PlayingSpeeches.Num(); i++) {
    const FSpeechInfo& Playing = PlayingSpeeches(i);
    if (!IsSpeechConflict(R, Playing, bSameGroup))
      continue;
    // Traced: a Reloading request conflicts with a Reloading line now playing. The first update
    // sets R.bRepeatHeld and holds it; if the two still conflict at the next update, the flag is
    // found set and bDrop becomes 1.
    if (bSameGroup) {
      if (Playing.bRepeatHeld || R.bRepeatHeld)
        bDrop = 1;
      R.bRepeatHeld = 1;
    }
    // The first conflicting playing line decides, and the recent list is not consulted.
    return 1;
  }
  for (INT i = 0; i < RecentSpeeches.Num(); i++) {
    const FSpeechInfo& Recent = RecentSpeeches(i);
    if (!IsSpeechConflict(R, Recent, bSameGroup) || Recent.Priority < R.Priority)
      continue;
    if (bSameGroup) {
      if (Recent.bRepeatHeld || R.bRepeatHeld)
        bDrop = 1;
      else {
        R.bRepeatHeld = 1;
        return 1;
      }
    }
    // A request already held once for its group passes recent lines of other groups, while one not
    // yet held waits for them to expire.
    if (bDrop || !R.bRepeatHeld)
      return 1;
  }
  return 0;
}

// A record that has not started is not finished, whatever its EndTime holds.
INT AAISpeechManager::IsSpeechFinished(const FSpeechInfo& R) { return R.bStarted && R.EndTime < Now(); }

// The order matters: expired holds go first, then lines that have just ended join RecentSpeeches,
// so the queue is tested against the state of this moment.
void AAISpeechManager::UpdateSpeech() {
  const FLOAT Time = Now();
  for (INT i = 0; i < RecentSpeeches.Num();) {
    // A line that ended at 20 with BlockTime 5 holds others up to and including time 25.
    if (RecentSpeeches(i).EndTime + RecentSpeeches(i).BlockTime < Time)
      RecentSpeeches.Remove(i);
    else
      i++;
  }
  for (INT i = 0; i < PlayingSpeeches.Num();) {
    // This is a copy because the record is still used after Remove has taken it out of the list.
    const FSpeechInfo Playing = PlayingSpeeches(i);
    if (IsSpeechFinished(Playing)) {
      PlayingSpeeches.Remove(i);
      if (Playing.BlockTime > 0.f)
        RecentSpeeches.AddItem(Playing);
    } else if (IsDead(Playing.Speaker) && !IsGroup(Playing.GroupName, "Death")) {
      // A line broken off by its speaker's death leaves no hold in RecentSpeeches. Death lines are
      // exempt and play out.
      PlayingSpeeches.Remove(i);
      AzulPawnEvents::StopSpeech(Playing.Speaker, Playing.SpeechHandle);
    } else {
      i++;
    }
  }
  for (INT i = 0; i < SpeechQueue.Num();) {
    FSpeechInfo& Queued = SpeechQueue(i);
    if (IsDead(Queued.Speaker) && !IsGroup(Queued.GroupName, "Death")) {
      SpeechQueue.Remove(i);
      continue;
    }
    // Requested at 10 with Delay 1 and MaxWait 2, a line is dropped once the time passes 13. A
    // MaxWait of 0 lets it wait without limit.
    if (!Queued.bStarted && Queued.MaxWait > 0.f && Queued.RequestTime + Queued.Delay + Queued.MaxWait < Time) {
      SpeechQueue.Remove(i);
      continue;
    }
    // The comparison is strict, so even with Delay 0 a line does not start at the level time it
    // was requested.
    if (!(Queued.RequestTime + Queued.Delay < Time)) {
      i++;
      continue;
    }
    INT bDrop = 0;
    if (!IsBlocked(Queued, bDrop)) {
      // Script takes the entry out as it plays it; one it leaves is passed.
      const INT Count = SpeechQueue.Num();
      // Script may change the queue here, so Queued must not be used afterwards. If the entry was
      // taken out, the next one has moved to i and i stays put.
      eventReallyPlaySpeech(i);
      if (SpeechQueue.Num() >= Count)
        i++;
    } else if (bDrop) {
      SpeechQueue.Remove(i);
    } else {
      i++;
    }
  }
}

// Parameters are read in the order they were declared to script, and P_FINISH must close the list
// before the call.
void AAISpeechManager::execPlaySpeech(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(APawn, Speaker);
  P_GET_OBJECT(APawn, Listener);
  P_GET_NAME(GroupName);
  P_GET_INT_OPTX(UserValue, 0);
  P_GET_STR_OPTX(SoundName, "");
  P_GET_FLOAT_OPTX(Delay, 0.f);
  P_GET_OBJECT_OPTX(UObject, Context, nullptr);
  P_GET_FLOAT_OPTX(MaxWait, 0.f);
  P_GET_FLOAT_OPTX(BlockTime, 0.f);
  P_FINISH;
  PlaySpeech(Speaker, Listener, GroupName, UserValue, SoundName, Delay, Context, MaxWait, BlockTime);
}
IMPLEMENT_FUNCTION(AAISpeechManager, -1, execPlaySpeech)

void AAISpeechManager::execUpdateSpeech(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  UpdateSpeech();
}
IMPLEMENT_FUNCTION(AAISpeechManager, -1, execUpdateSpeech)

// Voices.

void UVoiceType::SortSpeeches() {
  // A second run would append the same indices to the groups again.
  if (VoiceFlags & bSorted)
    return;
  for (INT i = 0; i < Sounds.Num(); i++) {
    // The groups store i itself, so a sound left out below makes a gap in the indices and does not
    // renumber later ones.
    const FSpeechSoundInfo& Sound = Sounds(i);
    // The first game's voices leave out their "Red" sounds.
    if (GIsGWF42 && std::strstr(*Sound.SoundName, "Red"))
      continue;
    INT g = 0;
    // This compares whole names, unlike SameNameBase, so group names with different instance
    // numbers form separate groups.
    while (g < Groups.Num() && Groups(g).GroupName != Sound.GroupName)
      g++;
    if (g == Groups.Num()) {
      // Zeroed memory is a valid empty SoundIndices array and starts LastSoundIndex at 0.
      Groups.AddZeroed();
      Groups(g).GroupName = Sound.GroupName;
    }
    // Sounds of groups A, B, A give A the indices 0 and 2 and B the index 1. Reordering Sounds
    // later would make them point at other sounds.
    Groups(g).SoundIndices.AddItem(i);
  }
  VoiceFlags |= bSorted;
}

void UVoiceType::execSortSpeeches(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  SortSpeeches();
}
IMPLEMENT_FUNCTION(UVoiceType, -1, execSortSpeeches)
