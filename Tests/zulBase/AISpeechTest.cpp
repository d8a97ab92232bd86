// The AI's speech manager and voices: priority order, refreshed duplicates,
// hold-back of a group just heard, wound and death lines, sightings that
// make a pending all-clear wrong, the rejection rules, the scan of the
// queue, and the one-time sorting of a voice's sounds.
#include <gtest/gtest.h>

#include "Core/Foundation/FileManagerOrbNAND.h"
#include "Engine/Actors/Info.h"
#include "Tests/zulBase/zulBaseTestFixture.h"
#include "zulBase/AISpeech.h"
#include "zulBase/zulPawn.h"

namespace {

// Native 161 is AddEqual_IntInt. The manager counts ReallyPlaySpeech and
// sums the indices it was given, leaving the entries in the queue; a
// speaker counts StopSpeech, keeps the last handle and answers SameTeamAs
// from bSameTeam.
const char* const kSpeechDeclarations = R"(
package zulSpeechTest
class TestSpeechManager extends zulBase.AISpeechManager
  var int Played
  var int IndexSum
  event ReallyPlaySpeech
    code
      native 161
      instance Played
      intone
      endparms
      native 161
      instance IndexSum
      local Index
      endparms
      return
      nothing
    end

class TestSpeaker extends zulBase.zulPawn
  var bool bSameTeam
  var int Stops
  var int LastHandle
  event SameTeamAs
    code
      return
      instance bSameTeam
    end
  event StopSpeech
    code
      native 161
      instance Stops
      intone
      endparms
      let
      instance LastHandle
      local Handle
      return
      nothing
    end
)";

// The manager under test is a script subclass that only counts the lines it is told to play.
// Starting a line, which script would do, is left to StartPlaying, and the tests advance the clock
// by hand and call UpdateSpeech themselves.
class AISpeechTest : public FzulBaseTest {
public:
  AAISpeechManager* Manager = nullptr;

  void SetUp() override {
    FzulBaseTest::SetUp();
    ASSERT_NE(ComposeScriptPackage("zulSpeechTest", kSpeechDeclarations), nullptr) << Warn.All();
    Manager = (AAISpeechManager*)Place(SpeechClass("TestSpeechManager"), nullptr, FVector(0, 0, 0), 1.f, 1.f, 0, 0);
    Manager->SetCollision(0, 0, 0);
    Manager->ConflictRadius = 1000.f;
    // Family n gets 105 - 5n: 100 for family 1, 90 for family 3, 50 for family 11.
    for (INT i = 0; i < AAISpeechManager::PRIORITY_FAMILIES; i++)
      Manager->FamilyPriorities[i] = 100 - 5 * i;  // family 1 highest
    Info->ElapsedTime = 10.f;
  }
  UClass* SpeechClass(const char* Name) {
    return (UClass*)UObject::StaticFindObject(UClass::StaticClass(), nullptr,
                                              *(FString("zulSpeechTest.") + Name));
  }
  AzulPawn* Speaker(const FVector& Location = FVector(0, 0, 0), UBOOL bSameTeam = 1) {
    AzulPawn* Pawn = PlacePawn(nullptr, Location, SpeechClass("TestSpeaker"));
    Pawn->SetCollision(0, 0, 0);
    SetSameTeam(Pawn, bSameTeam);
    return Pawn;
  }
  void SetSameTeam(AzulPawn* Pawn, UBOOL bSameTeam) {
    UBoolProperty* Bool = FindField<UBoolProperty>(Pawn->GetClass(), "bSameTeam");
    ASSERT_NE(Bool, nullptr);
    DWORD& Word = *(DWORD*)((BYTE*)Pawn + Bool->Offset);
    Word = bSameTeam ? (Word | Bool->BitMask) : (Word & ~Bool->BitMask);
  }
  // BlockTime comes before MaxWait here but after it in PlaySpeech, so positional arguments must
  // not be copied from one call to the other. A MaxWait of 0 sets no limit.
  void Play(AzulPawn* Who, const char* Group, UObject* Context = nullptr, FLOAT BlockTime = 0.f, FLOAT MaxWait = 0.f) {
    Manager->PlaySpeech(Who, nullptr, FName(Group), 0, FString(""), 0.f, Context, MaxWait, BlockTime);
  }
  std::vector<std::string> QueuedGroups() {
    std::vector<std::string> Groups;
    for (INT i = 0; i < Manager->SpeechQueue.Num(); i++)
      Groups.push_back(*Manager->SpeechQueue(i).GroupName);
    return Groups;
  }
  // As script does when it plays entry Index: into the playing lines.
  FSpeechInfo& StartPlaying(INT Index, FLOAT EndTime, INT Handle = 0) {
    // The entry is copied before its removal, which shifts the queue. The returned reference lasts
    // only until PlayingSpeeches changes.
    FSpeechInfo Line = Manager->SpeechQueue(Index);
    Manager->SpeechQueue.Remove(Index);
    Line.bStarted = 1;
    Line.EndTime = EndTime;
    Line.SpeechHandle = Handle;
    Manager->PlayingSpeeches.AddItem(Line);
    return Manager->PlayingSpeeches.Last();
  }
  INT Played() { return Field<INT>(Manager, "Played"); }
};

// The requests arrive out of order and the queue ends up sorted by falling priority, with the two
// lines of family 9 still in request order. A group without a family gets 0 and goes last.
TEST_F(AISpeechTest, RequestsQueueByFamilyPriorityAndEqualOnesKeepRequestOrder) {
  AzulPawn* A = Speaker();
  Play(A, "Reloading");        // family 11
  Play(A, "EnemySighted");     // family 3
  Play(A, "Commentary");       // family 12
  Play(A, "ConfirmedKill");    // family 9
  Play(A, "EnemyKilled");      // family 9, after the first
  Play(Speaker(), "Wounded");  // family 1 (another speaker: a wound stops A's lines)
  Play(A, "SomethingElse");    // no family: 0
  EXPECT_EQ(QueuedGroups(), (std::vector<std::string>{"Wounded", "EnemySighted", "ConfirmedKill", "EnemyKilled",
                                                      "Reloading", "Commentary", "SomethingElse"}));
  EXPECT_EQ(Manager->SpeechQueue(0).Priority, 100.f);
  EXPECT_EQ(Manager->SpeechQueue(6).Priority, 0.f);
  EXPECT_EQ(Manager->SpeechQueue(1).Requester, A);
  EXPECT_EQ(Manager->SpeechQueue(0).RequestTime, 10.f);
}

TEST_F(AISpeechTest, PriorityByGroupNameIgnoresInstanceNumbersAndKnowsTheMemberGroups) {
  EXPECT_EQ(Manager->GetPriorityByGroupName(FName("Death")), 100);
  // A trailing number in an FName is its instance number, not part of the text, so this is
  // EnemySighted of family 3: 100 - 5 * 2 = 90.
  EXPECT_EQ(Manager->GetPriorityByGroupName(FName("EnemySighted3")), 90);
  // An unknown group has priority 0 until it is listed as a member group, which gives it the 70 of
  // family 7, the same as BuddyDown.
  EXPECT_EQ(Manager->GetPriorityByGroupName(FName("Sergeant")), 0);
  Manager->MemberGroupNames.AddItem(FName("Sergeant"));
  EXPECT_EQ(Manager->GetPriorityByGroupName(FName("Sergeant")), 70);
  EXPECT_EQ(Manager->GetPriorityByGroupName(FName("BuddyDown")), 70);
  EXPECT_EQ(Manager->GetPriorityByGroupName(FName("")), 0);
}

TEST_F(AISpeechTest, ASecondSightingOfTheSameEnemyRefreshesTheWaitingOne) {
  AzulPawn* A = Speaker();
  AzulPawn* Enemy = Speaker(FVector(2000, 0, 0), 0);
  Play(A, "EnemySighted", Enemy, 0.f, 2.f);
  Info->ElapsedTime = 11.f;
  // Speaker, group and context are the same, so the waiting entry takes the new time and wait
  // instead of a second one being queued.
  Manager->PlaySpeech(A, nullptr, FName("EnemySighted"), 0, FString(""), 0.f, Enemy, 5.f, 0.f);
  ASSERT_EQ(Manager->SpeechQueue.Num(), 1);
  EXPECT_EQ(Manager->SpeechQueue(0).RequestTime, 11.f);
  EXPECT_EQ(Manager->SpeechQueue(0).MaxWait, 5.f);
  Play(A, "EnemySighted", A);  // another context queues
  Play(Speaker(), "EnemySighted", Enemy);  // another speaker queues
  EXPECT_EQ(Manager->SpeechQueue.Num(), 3);
}

TEST_F(AISpeechTest, RejectedRequestsAreNeverQueued) {
  AzulPawn* A = Speaker();
  Play(nullptr, "EnemySighted");
  Manager->PlaySpeech(A, nullptr, NAME_None, 0, FString(""), 0.f, nullptr, 0.f, 0.f);
  EXPECT_EQ(Manager->SpeechQueue.Num(), 0);
  Manager->SpeechFlags = AAISpeechManager::bRejectShouldFlank | AAISpeechManager::bRejectPlayerCallouts;
  Play(A, "ShouldFlank");
  Play(A, "WarnPlayerGetDown");
  Play(A, "PlayerWounded");
  EXPECT_EQ(Manager->SpeechQueue.Num(), 0);
  Manager->RejectedSpeakers.AddItem(FName(*FString(A->GetName())));
  Play(A, "Flank");
  EXPECT_EQ(Manager->SpeechQueue.Num(), 0);
  Manager->RejectedSpeakers.Empty();
  Manager->SpeechFlags = AAISpeechManager::bSpeechDisabled;
  Play(A, "Flank");
  EXPECT_EQ(Manager->SpeechQueue.Num(), 0);
  Manager->SpeechFlags = 0;
  // The request refused twice above is accepted once the rules are lifted, so the refusals came
  // from the rules and not from the request.
  Play(A, "Flank");
  EXPECT_EQ(Manager->SpeechQueue.Num(), 1);
}

TEST_F(AISpeechTest, UpdatePlaysEveryDueFreeRequestOnceWhenScriptLeavesItQueued) {
  AzulPawn* A = Speaker(FVector(0, 0, 0));
  AzulPawn* B = Speaker(FVector(5000, 0, 0));
  AzulPawn* C = Speaker(FVector(-5000, 0, 0));
  Play(C, "Commentary");
  Play(A, "Wounded");
  Play(B, "EnemySighted");
  // Index 2 is Commentary: it was requested first, but priority sorts it behind Wounded and
  // EnemySighted.
  Manager->SpeechQueue(2).Delay = 5.f;  // not due yet
  Info->ElapsedTime = 10.5f;
  Manager->UpdateSpeech();
  EXPECT_EQ(Played(), 2);
  // Indices 0 and 1 were played once each. Because the event leaves its entries in the queue, an
  // update that started again from the front would count them twice or never end.
  EXPECT_EQ(Field<INT>(Manager, "IndexSum"), 0 + 1);
  EXPECT_EQ(Manager->SpeechQueue.Num(), 3);
}

TEST_F(AISpeechTest, ALineOfAGroupJustHeardIsHeldOnceThenDropped) {
  AzulPawn* A = Speaker(FVector(0, 0, 0));
  AzulPawn* B = Speaker(FVector(300, 0, 0));
  Play(A, "EnemyKilled", nullptr, 4.f);
  Info->ElapsedTime = 10.5f;
  // The line ends at 11, so the update at 12 moves it from the playing to the recent lines, where
  // its block time of 4 s keeps it.
  StartPlaying(0, 11.f);
  Info->ElapsedTime = 12.f;
  Manager->UpdateSpeech();  // finished: kept as recent for its block time
  ASSERT_EQ(Manager->RecentSpeeches.Num(), 1);
  ASSERT_EQ(Manager->PlayingSpeeches.Num(), 0);

  Play(B, "EnemyKilled");
  Info->ElapsedTime = 12.5f;
  // B stands 300 from A, inside the conflict radius of 1000, so the repeat is marked as held on
  // this update and removed on the next.
  Manager->UpdateSpeech();
  ASSERT_EQ(Manager->SpeechQueue.Num(), 1) << "held once";
  EXPECT_TRUE(Manager->SpeechQueue(0).bRepeatHeld);
  EXPECT_EQ(Played(), 0);
  Manager->UpdateSpeech();
  EXPECT_EQ(Manager->SpeechQueue.Num(), 0) << "then dropped";
  EXPECT_EQ(Played(), 0);

  // A teammate beyond the conflict radius is not held.
  Play(Speaker(FVector(5000, 0, 0)), "EnemyKilled");
  Info->ElapsedTime = 12.6f;
  Manager->UpdateSpeech();
  EXPECT_EQ(Played(), 1);
  Manager->SpeechQueue.Empty();
  // Once the block time has run out the line is forgotten.
  Info->ElapsedTime = 15.5f;
  // By now 4.5 s have passed since the line ended at 11, more than its block time.
  Manager->UpdateSpeech();
  EXPECT_EQ(Manager->RecentSpeeches.Num(), 0);
}

TEST_F(AISpeechTest, AHitSoldiersOtherLinesStopAndHisDeathLineOutlivesHim) {
  AzulPawn* A = Speaker();
  Play(A, "Reloading");
  Play(A, "Commentary");
  Info->ElapsedTime = 10.5f;
  // Entry 0 is Reloading, with priority 50 against 45 for Commentary; the handle 42 lets the test
  // see which line was stopped.
  StartPlaying(0, 20.f, 42);
  Play(A, "Flank");
  // The death line clears the speaker's other lines: the playing one, stopped through its handle,
  // and the two waiting ones, Commentary and Flank.
  Play(A, "Death");
  EXPECT_EQ(Manager->PlayingSpeeches.Num(), 0);
  EXPECT_EQ(Field<INT>(A, "Stops"), 1);
  EXPECT_EQ(Field<INT>(A, "LastHandle"), 42);
  EXPECT_EQ(QueuedGroups(), (std::vector<std::string>{"Death"}));

  A->HitPoints = 0;
  StartPlaying(0, 20.f, 7);
  // The line is requested by a living speaker and then handed to A, so the update meets a waiting
  // entry whose speaker has died.
  Play(Speaker(), "Commentary");
  Manager->SpeechQueue(0).Speaker = A;  // a dead speaker's waiting line
  Manager->UpdateSpeech();
  EXPECT_EQ(Manager->SpeechQueue.Num(), 0) << "dropped with its speaker";
  ASSERT_EQ(Manager->PlayingSpeeches.Num(), 1) << "the death line plays on";
  EXPECT_EQ(Field<INT>(A, "Stops"), 1);
}

TEST_F(AISpeechTest, ASightingRemovesAPendingAllClearAboutThatEnemyOrFromThatTeam) {
  AzulPawn* A = Speaker(FVector(0, 0, 0), 0);
  AzulPawn* Friend = Speaker(FVector(0, 0, 0), 0);
  AzulPawn* Enemy = Speaker(FVector(0, 0, 0), 0);
  AzulPawn* Other = Speaker(FVector(0, 0, 0), 0);
  Play(Friend, "AllEnemiesDead", Enemy);
  Play(Friend, "AllEnemiesDead", Other);
  Play(Friend, "ConfirmedKill", Enemy);
  // Removal needs both the all-clear group and the sighted enemy as context, so the one about
  // Other and the ConfirmedKill about Enemy remain. The speakers all answer that they are not on
  // the same team, which keeps the team rule out of this step.
  Play(A, "EnemySighted", Enemy);
  EXPECT_EQ(QueuedGroups(), (std::vector<std::string>{"EnemySighted", "AllEnemiesDead", "ConfirmedKill"}))
      << "only the line about that enemy goes";
  SetSameTeam(Friend, 1);
  // The context is A himself, not Other, so the remaining all-clear can go only by the team rule.
  Play(A, "MortarSighted", A);
  EXPECT_EQ(QueuedGroups(), (std::vector<std::string>{"EnemySighted", "ConfirmedKill", "MortarSighted"}))
      << "a teammate's all-clear goes too";
}

TEST_F(AISpeechTest, AStaleRequestIsDroppedAfterItsWait) {
  AzulPawn* A = Speaker();
  Play(A, "Reloading", nullptr, 0.f, 1.f);
  Play(Speaker(FVector(5000, 0, 0)), "Flank");
  Info->ElapsedTime = 11.5f;
  // Reloading has waited 1.5 s against a limit of 1 s. Flank was queued with a wait of 0 and is
  // the one line played.
  Manager->UpdateSpeech();
  EXPECT_EQ(QueuedGroups(), (std::vector<std::string>{"Flank"})) << "the one without a wait stays";
  EXPECT_EQ(Played(), 1);
}

TEST_F(AISpeechTest, SortSpeechesGroupsTheSoundsOnce) {
  UVoiceType* Voice = (UVoiceType*)Make(UVoiceType::StaticClass());
  // The two groups alternate, so grouping must collect indices that are not adjacent: Death gets 0
  // and 2, Flank gets 3 alone, as index 1 is FlankRed.
  const char* const Sounds[][2] = {{"Death", "Death1"}, {"Flank", "FlankRed"}, {"Death", "Death2"}, {"Flank", "Flank1"}};
  for (const auto& S : Sounds) {
    const INT i = Voice->Sounds.AddZeroed();
    Voice->Sounds(i).GroupName = FName(S[0]);
    Voice->Sounds(i).SoundName = FName(S[1]);
  }
  // GIsGWF42 is global, so it is saved here and put back for the tests that follow.
  const INT Variant = GIsGWF42;
  GIsGWF42 = 1;  // the first game leaves out "Red"
  Voice->SortSpeeches();
  Voice->SortSpeeches();
  GIsGWF42 = Variant;
  EXPECT_TRUE(Voice->VoiceFlags & UVoiceType::bSorted);
  ASSERT_EQ(Voice->Groups.Num(), 2);
  EXPECT_EQ(Voice->Groups(0).GroupName, FName("Death"));
  ASSERT_EQ(Voice->Groups(0).SoundIndices.Num(), 2);
  EXPECT_EQ(Voice->Groups(0).SoundIndices(0), 0);
  EXPECT_EQ(Voice->Groups(0).SoundIndices(1), 2);
  EXPECT_EQ(Voice->Groups(1).GroupName, FName("Flank"));
  ASSERT_EQ(Voice->Groups(1).SoundIndices.Num(), 1);
  EXPECT_EQ(Voice->Groups(1).SoundIndices(0), 3);

  // A new voice is needed, because the first is already marked as sorted and would not be grouped
  // again.
  UVoiceType* Other = (UVoiceType*)Make(UVoiceType::StaticClass());
  Other->Sounds.AddZeroed();
  Other->Sounds(0).GroupName = FName("Flank");
  Other->Sounds(0).SoundName = FName("FlankRed");
  GIsGWF42 = 0;
  Other->SortSpeeches();
  GIsGWF42 = Variant;
  ASSERT_EQ(Other->Groups.Num(), 1) << "the second game keeps it";
}

}  // namespace
