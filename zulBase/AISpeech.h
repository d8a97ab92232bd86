// The AI's speech (package "zulBase"): the level's speech manager, which
// decides which of the soldiers' speech requests is spoken and when (script
// plays the sounds through "ReallyPlaySpeech"), and one voice's sounds
// grouped by speech group. Main thread only; script reaches it through its
// natives, game code through PlaySpeech and UpdateSpeech.
#pragma once

#include <cstddef>

#include "Engine/Actors/EngineInterfaces.h"

class APawn;
class AzulPawn;

// One speech request.
struct FSpeechInfo {
  AzulPawn* Speaker;
  AzulPawn* Requester;  // the speaker, when queued
  AzulPawn* Listener;   // or none
  FName GroupName;
  INT UserValue;  // kept for script unchanged
  FName SoundName;
  FLOAT Priority;  // the group's
  FLOAT Delay;     // seconds after the request before the line may start
  UObject* Context;  // what the line is about, or none
  FLOAT MaxWait;     // above 0: dropped when not started within Delay + MaxWait
  FLOAT BlockTime;   // above 0: a finished line holds conflicting ones this long
  BYTE bStarted;     // set by script when the line starts
  BYTE bRepeatHeld;  // held back once for its group already playing or heard
  INT SpeechHandle;  // set by script; passed to the speaker's StopSpeech
  FLOAT RequestTime;  // level time of the request (refreshed by a duplicate)
  FLOAT StartTime;    // kept by script
  FLOAT EndTime;      // level time when the playing line ends (set by script)
};
static_assert(offsetof(FSpeechInfo, GroupName) == 3 * sizeof(void*), "FSpeechInfo's three pawns");
static_assert(offsetof(FSpeechInfo, Context) == 48 && offsetof(FSpeechInfo, EndTime) == 80 && sizeof(FSpeechInfo) == 88,
              "FSpeechInfo on this host");

struct AAISpeechManager_execPlaySpeech_Parms {
  AzulPawn* Speaker;
  AzulPawn* Listener;
  FName GroupName;
  INT UserValue;
  FString SoundName;
  FLOAT Delay;
  UObject* Context;
  FLOAT MaxWait;
  FLOAT BlockTime;
};
struct AAISpeechManager_eventReallyPlaySpeech_Parms {
  INT Index;
};

class AAISpeechManager : public AIAISpeechManager {
  DECLARE_CLASS(AAISpeechManager, AIAISpeechManager, 0x8, "zulBase")

public:
  static constexpr DWORD bSpeechDisabled = 0x40000000u;        // every request is ignored
  static constexpr DWORD bRejectShouldFlank = 0x20000000u;     // "ShouldFlank" is ignored
  static constexpr DWORD bRejectPlayerCallouts = 0x10000000u;  // "WarnPlayerGetDown", "PlayerWounded" too
  enum { PRIORITY_FAMILIES = 12 };
  // The family of the groups named after squad members (1-based).
  enum { MEMBER_FAMILY = 7 };

  FLOAT ConflictRadius;  // teammates closer than this conflict
  DWORD SpeechFlags;
  TArrayNoInit<FName> RejectedSpeakers;  // object names (without instance numbers) never heard
  // The priority of each family of groups (GetPriorityByGroupName).
  INT FamilyPriorities[PRIORITY_FAMILIES];
  TArrayNoInit<FSpeechInfo> SpeechQueue;      // waiting, highest priority first
  TArrayNoInit<FSpeechInfo> PlayingSpeeches;  // filled by script
  TArrayNoInit<FSpeechInfo> RecentSpeeches;   // finished, still holding others back
  // The groups named after individual squad members (voice data, empty by
  // default): each has the member family's priority.
  TArrayNoInit<FName> MemberGroupNames;

  virtual ~AAISpeechManager() { ConditionalDestroy(); }

  // Queues a request by its group's priority (a waiting duplicate of the same
  // group, speaker and context is refreshed instead), then drops queued
  // lines the new one makes wrong.
  void PlaySpeech(APawn* Speaker, APawn* Listener, FName GroupName, INT UserValue, const FString& SoundName,
                  FLOAT Delay, UObject* Context, FLOAT MaxWait, FLOAT BlockTime);
  // Ages the recent and playing lines and starts or drops queued ones.
  void UpdateSpeech();
  INT ShouldRejectPlayRequest(APawn* Speaker, FName GroupName);
  void RemoveSpeechesWithBadContext(FName GroupName, AzulPawn* Speaker, UObject* Context);
  INT GetPriorityByGroupName(FName GroupName);
  // 1 when A and B may not overlap; bSameGroup whether they share the group.
  INT IsSpeechConflict(const FSpeechInfo& A, const FSpeechInfo& B, INT& bSameGroup);
  // 1 when R is held back now; bDrop when it is to be dropped.
  INT IsBlocked(FSpeechInfo& R, INT& bDrop);
  INT IsSpeechFinished(const FSpeechInfo& R);

  // Script takes entry Index out of SpeechQueue when it plays it.
  void eventReallyPlaySpeech(INT Index);

  DECLARE_FUNCTION(execUpdateSpeech);
  DECLARE_FUNCTION(execPlaySpeech);

private:
  FLOAT Now() const;
};

// One sound of a voice.
struct FSpeechSoundInfo {
  FName GroupName;
  FName SoundName;
};
// The sounds of one speech group.
struct FSpeechGroupInfo {
  FName GroupName;
  INT LastSoundIndex;        // kept by script
  TArray<INT> SoundIndices;  // into the voice's Sounds
};

// One voice: its sounds and their grouping by speech group.
class UVoiceType : public UObject {
  DECLARE_CLASS(UVoiceType, UObject, 0xC, "zulBase")

public:
  static constexpr DWORD bSorted = 0x80000000u;  // Groups are built

  DWORD VoiceFlags;
  TArrayNoInit<FSpeechSoundInfo> Sounds;
  TArrayNoInit<FSpeechGroupInfo> Groups;

  virtual ~UVoiceType() { ConditionalDestroy(); }
  // Builds Groups from Sounds once (the first game's variant leaves out the
  // sounds whose names hold "Red").
  void SortSpeeches();

  DECLARE_FUNCTION(execSortSpeeches);
};

// Whether two group (or object) names are the same without their instance
// numbers.
UBOOL SameNameBase(FName A, FName B);

extern FNativeEntry GzulBaseAAISpeechManagerNatives[];
DECLARE_NATIVE_LOOKUP(zulBase, AAISpeechManager)
extern FNativeEntry GzulBaseUVoiceTypeNatives[];
DECLARE_NATIVE_LOOKUP(zulBase, UVoiceType)
