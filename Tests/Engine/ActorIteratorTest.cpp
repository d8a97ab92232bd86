// The actor natives as script calls them, through assembled bytecode: the
// iterator loops over the level's list, a line's hits and a radius, the
// release of their memory however the loop ends, and state code that waits
// in Sleep.
#include <gtest/gtest.h>

#include "Core/Foundation/MemStack.h"
#include "Core/Object/Class.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Info.h"
#include "Engine/Game/Level.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tests/Support/Engine/TickTestDoubles.h"
#include "Tests/Core/Script/ScriptTestUtil.h"
#include "Tests/Support/TestNativePackageScript.h"
#include "Tools/ScriptKit/ScriptAssembler.h"

namespace {

constexpr INT NATIVE_AllActors = 304;
constexpr INT NATIVE_TraceActors = 309;
constexpr INT NATIVE_RadiusActors = 310;
constexpr INT NATIVE_PollSleep = 384;

class ActorIteratorTest : public FEngineLevelTest {
public:
  UClass* Class = nullptr;
  ATestWalker* Walker = nullptr;

  void SetUp() override {
    FEngineLevelTest::SetUp();
    GEngineMem.Init(65536);
    GWalkLog.clear();
    GStepLog.clear();
    GWalkHook = nullptr;
    Info->TimeScale = 1.f;
    Level->FirstDynamicIndex = 1;
    Class = MakeTestScriptClass("Walker", ATestWalker::StaticClass());
    Walker = (ATestWalker*)Make(Class, "Walker");
    Walker->XLevel = Level;
    Walker->LevelInfo = Info;
    Walker->LocalNetRole = 4;
  }
  void TearDown() override {
    GWalkHook = nullptr;
    FEngineLevelTest::TearDown();
  }

  // A function of the walker with a local actor A: Head is the iterator's
  // call up to its out argument A; the body reports A, and with bBreak
  // leaves the loop after the first; after the loop A is reported again.
  UFunction* MakeLoop(const TCHAR* Name, const std::function<void(FScriptAssembler&, UProperty* A)>& Head,
                      const std::function<void(FScriptAssembler&)>& Rest, UBOOL bBreak = 0) {
    FTestScriptFunction Builder(Class, Name);
    UObjectProperty* A = Builder.Local<UObjectProperty>("A");
    A->PropertyClass = AActor::StaticClass();
    UFunction* Function = Builder.Finish();
    FScriptAssembler Code;
    Code.Iterator();
    Head(Code, A);
    Rest(Code);
    Code.EndParms().IteratorEnd("End");
    Code.NativeCall(TESTNATIVE_Visit).LocalVariable(O(A)).EndParms();
    if (bBreak)
      Code.IteratorExit().Jump("After");
    Code.IteratorNext();
    Code.Label("End").IteratorExit();
    Code.Label("After").NativeCall(TESTNATIVE_Visit).LocalVariable(O(A)).EndParms();
    Code.Return().Nothing();
    SetScript(Function, Code.MemoryForm());
    return Function;
  }

  void Run(UFunction* Function) { Walker->ProcessEvent(Function, nullptr); }

  ATestTickActor* Placed(const TCHAR* Name, const FVector& Location) {
    return (ATestTickActor*)Place(ATestTickActor::StaticClass(), Name, Location);
  }
};

TEST_F(ActorIteratorTest, AllActorsVisitsTheLevelInfoFirstAndActorsAddedDuringTheLoop) {
  AActor* A = (AActor*)Make(ATestTickActor::StaticClass(), "A");
  AActor* B = (AActor*)Make(ATestTickActor::StaticClass(), "B");
  AActor* Late = (AActor*)Make(ATestTickActor::StaticClass(), "Late");
  Level->Actors.AddItem(A);
  Level->Actors.AddItem(nullptr);  // a destroyed actor's empty entry
  Level->Actors.AddItem(B);
  GWalkHook = [&](AActor* Visited) {
    if (Visited == A)
      Level->Actors.AddItem(Late);
  };
  UFunction* Walk = MakeLoop(
      "WalkAll", [&](FScriptAssembler& Code, UProperty* Out) { Code.NativeCall(NATIVE_AllActors).ObjectConst(O(AActor::StaticClass())).LocalVariable(O(Out)); },
      [](FScriptAssembler& Code) { Code.Nothing(); });
  Run(Walk);
  EXPECT_EQ(GWalkLog, (std::vector<AActor*>{Info, A, B, Late, nullptr}));
}

TEST_F(ActorIteratorTest, AllActorsVisitsAnActorSpawnedDuringTheLoop) {
  AActor* A = (AActor*)Make(ATestTickActor::StaticClass(), "A");
  Level->Actors.AddItem(A);
  AActor* Spawned = nullptr;
  GWalkHook = [&](AActor* Visited) {
    if (Visited == A)
      Spawned = Level->SpawnActor(ATestTickActor::StaticClass(), FName("Spawned"), FVector(0, 0, 0),
                                  FRotator(0, 0, 0), nullptr, 1);
  };
  UFunction* Walk = MakeLoop(
      "WalkSpawned", [&](FScriptAssembler& Code, UProperty* Out) { Code.NativeCall(NATIVE_AllActors).ObjectConst(O(AActor::StaticClass())).LocalVariable(O(Out)); },
      [](FScriptAssembler& Code) { Code.Nothing(); });
  Run(Walk);
  ASSERT_NE(Spawned, nullptr);
  ASSERT_GE(GWalkLog.size(), 4u);
  EXPECT_EQ(GWalkLog[0], (AActor*)Info);
  EXPECT_EQ(GWalkLog[1], A);
  EXPECT_EQ(GWalkLog[2], Spawned) << "appended to the level's list, so the loop reaches it";
  EXPECT_EQ(GWalkLog.back(), nullptr) << "the out actor is none after the loop";
}

TEST_F(ActorIteratorTest, TraceActorsVisitsOnlyTheMatchingHitsInOrderAndLeavesNone) {
  ATestTickActor* Near = Placed("Near", FVector(100, 0, 0));
  Place(ATestToucher::StaticClass(), "Between", FVector(200, 0, 0));
  ATestTickActor* Far = Placed("Far", FVector(300, 0, 0));
  Placed("Aside", FVector(200, 100, 0));
  UFunction* Walk = MakeLoop(
      "WalkTrace",
      [&](FScriptAssembler& Code, UProperty* Out) {
        Code.NativeCall(NATIVE_TraceActors).ObjectConst(O(ATestTickActor::StaticClass())).LocalVariable(O(Out));
      },
      [](FScriptAssembler& Code) {
        // Hit location and normal go to locals of their own: none given here,
        // so the native writes into its own copies.
        Code.Nothing().Nothing().VectorConst(400, 0, 0).VectorConst(0, 0, 0).Nothing();
      });
  Run(Walk);
  EXPECT_EQ(GWalkLog, (std::vector<AActor*>{Near, Far, nullptr}));
}

TEST_F(ActorIteratorTest, RadiusActorsWithRadiusZeroVisitsTheCylindersHoldingThePoint) {
  ATestTickActor* Holding = Placed("Holding", FVector(55, 0, 0));
  Level->Actors.AddItem(Placed("Outside", FVector(100, 0, 0)));
  Level->Actors.AddItem(Holding);
  UFunction* Walk = MakeLoop(
      "WalkRadius",
      [&](FScriptAssembler& Code, UProperty* Out) {
        Code.NativeCall(NATIVE_RadiusActors).Nothing().LocalVariable(O(Out));
      },
      [](FScriptAssembler& Code) { Code.FloatConst(0.f).VectorConst(50, 0, 0); });
  Run(Walk);
  EXPECT_EQ(GWalkLog, (std::vector<AActor*>{Holding, nullptr}));
}

TEST_F(ActorIteratorTest, ALoopLeftByBreakReleasesItsMemory) {
  ATestTickActor* Near = Placed("Near", FVector(100, 0, 0));
  Placed("Far", FVector(300, 0, 0));
  UFunction* Walk = MakeLoop(
      "BreakTrace",
      [&](FScriptAssembler& Code, UProperty* Out) {
        Code.NativeCall(NATIVE_TraceActors).Nothing().LocalVariable(O(Out));
      },
      [](FScriptAssembler& Code) { Code.Nothing().Nothing().VectorConst(400, 0, 0).VectorConst(0, 0, 0).Nothing(); },
      1);
  BYTE* const Top = GMem.Top;
  FMemStack::FTaggedMemory* const Chunk = GMem.TopChunk;
  Run(Walk);
  // Left after the first: A still holds it.
  EXPECT_EQ(GWalkLog, (std::vector<AActor*>{Near, Near}));
  EXPECT_EQ(GMem.Top, Top);
  EXPECT_EQ(GMem.TopChunk, Chunk);
  // And when the loop runs to its end.
  UFunction* Full = MakeLoop(
      "FullTrace",
      [&](FScriptAssembler& Code, UProperty* Out) {
        Code.NativeCall(NATIVE_TraceActors).Nothing().LocalVariable(O(Out));
      },
      [](FScriptAssembler& Code) { Code.Nothing().Nothing().VectorConst(400, 0, 0).VectorConst(0, 0, 0).Nothing(); });
  Run(Full);
  EXPECT_EQ(GMem.Top, Top);
  EXPECT_EQ(GMem.TopChunk, Chunk);
}

class ActorStateCodeTest : public ActorIteratorTest {
public:
  // A state whose code reports 1, sleeps Seconds, reports 2 and stops.
  UState* MakeSleeper(DWORD StateFlags, FLOAT Seconds) {
    UState* State = AddTestState(Class, "Sleeping", nullptr, StateFlags);
    FScriptAssembler A;
    A.Label("Begin").NativeCall(TESTNATIVE_Step).IntConst(1).EndParms();
    A.NativeCall(NATIVE_Sleep).FloatConst(Seconds).EndParms();
    A.NativeCall(TESTNATIVE_Step).IntConst(2).EndParms();
    A.Stop();
    const INT TableOffset = A.Offset() + 1;
    A.LabelTable({{FScriptName("Begin", FName("Begin").GetIndex()), "Begin"}});
    SetScript(State, A.MemoryForm());
    State->LabelTableOffset = (_WORD)TableOffset;
    Walker->InitExecution();
    EXPECT_EQ(Walker->GotoState(FName("Sleeping")), GOTOSTATE_Success);
    EXPECT_TRUE(Walker->GotoLabel(FName("Begin")));
    return State;
  }
};

TEST_F(ActorStateCodeTest, StateCodeWaitsInSleepAndContinuesThroughTheLevelTick) {
  MakeSleeper(0, 1.f);
  Level->Actors.AddItem(Walker);
  Level->Tick(LEVELTICK_All, 0.25f);
  EXPECT_EQ(GStepLog, (std::vector<INT>{1}));
  EXPECT_EQ(Walker->GetStateFrame()->LatentAction, NATIVE_PollSleep);
  EXPECT_FLOAT_EQ(Walker->LatentSeconds, 1.f);
  // Each tick polls once; the wait ends on the tick nearest to one second.
  for (INT i = 0; i < 3; i++)
    Level->Tick(LEVELTICK_All, 0.25f);
  EXPECT_EQ(GStepLog, (std::vector<INT>{1}));
  Level->Tick(LEVELTICK_All, 0.25f);
  EXPECT_EQ(GStepLog, (std::vector<INT>{1, 2}));
  EXPECT_EQ(Walker->GetStateFrame()->LatentAction, 0);
}

TEST_F(ActorStateCodeTest, StateCodeRunsWhereTheActorIsNotTheAuthorityOnlyWhenItsStateSaysSo) {
  struct FCase {
    BYTE Role;
    DWORD StateFlags;
    UBOOL bRuns;
  };
  const FCase Cases[] = {{4, 0, 1}, {2, 0, 0}, {2, STATE_Simulated, 1}, {1, STATE_Simulated, 1}};
  INT n = 0;
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(n);
    Class = MakeTestScriptClass(*FString::Printf("Walker%d", n++), ATestWalker::StaticClass());
    Walker = (ATestWalker*)Make(Class);
    Walker->XLevel = Level;
    Walker->LevelInfo = Info;
    Walker->LocalNetRole = Case.Role;
    MakeSleeper(Case.StateFlags, 1.f);
    GStepLog.clear();
    Walker->ProcessState(0.1f);
    EXPECT_EQ(GStepLog.size(), Case.bRuns ? 1u : 0u);
  }
  // A destroyed actor runs no state code.
  Walker->ActorFlags |= AActor::bDestroyed;
  Walker->GetStateFrame()->LatentAction = 0;
  GStepLog.clear();
  Walker->ProcessState(0.1f);
  EXPECT_TRUE(GStepLog.empty());
}

}  // namespace
