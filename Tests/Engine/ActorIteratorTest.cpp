// The actor natives as script calls them, through assembled bytecode: the
// iterator loops over the level's list, a line's hits and a radius, the
// release of their memory however the loop ends, and state code that waits
// in Sleep.
#include <gtest/gtest.h>

#include <algorithm>

#include "Core/Foundation/MemStack.h"
#include "Core/Object/Class.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Info.h"
#include "Engine/Game/Level.h"
#include "Engine/Movement/CollisionHash.h"
#include "Engine/Movement/Model.h"
#include "Tests/Support/Engine/CollisionTestDoubles.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tests/Support/Engine/TickTestDoubles.h"
#include "Tests/Core/Script/ScriptTestUtil.h"
#include "Tests/Support/TestNativePackageScript.h"
#include "Tools/ScriptKit/ScriptAssembler.h"

namespace {

// These numbers are written into the assembled bytecode as the native to call, so each has to
// match the slot its native is registered under. With a wrong number the loop would run some other
// native, and the case would fail for a reason that has nothing to do with its scene.
constexpr INT NATIVE_AllActors = 304;
constexpr INT NATIVE_TraceActors = 309;
constexpr INT NATIVE_RadiusActors = 310;
constexpr INT NATIVE_ChildActors = 305;
constexpr INT NATIVE_BasedActors = 306;
constexpr INT NATIVE_TouchingActors = 307;
constexpr INT NATIVE_ZoneActors = 308;
constexpr INT NATIVE_VisibleActors = 311;
constexpr INT NATIVE_VisibleCollidingActors = 312;
constexpr INT NATIVE_DynamicActors = 313;
constexpr INT NATIVE_CollidingActors = 321;
constexpr INT NATIVE_PollSleep = 384;

// Base of the iterator, trace and state code tests. It supplies a walker of a script class made
// for the test, and the loop function that the iterator cases run. The loop body reports through
// the globals GWalkLog and GWalkHook and the state code through GStepLog, so a test compares these
// logs instead of reading script locals.
class ActorIteratorTest : public FEngineLevelTest {
public:
  UClass* Class = nullptr;
  ATestWalker* Walker = nullptr;

  void SetUp() override {
    FEngineLevelTest::SetUp();
    GEngineMem.Init(65536);
    // The logs and the hook are globals that outlive a test, so they are emptied here; otherwise
    // the visits of one test would show up in the next.
    GWalkLog.clear();
    GStepLog.clear();
    GWalkHook = nullptr;
    Info->TimeScale = 1.f;
    // The level info comes first when the list is walked, so a start of 1 leaves it out of the
    // dynamic actors and keeps every actor a test appends.
    Level->FirstDynamicIndex = 1;
    Class = MakeTestScriptClass("Walker", ATestWalker::StaticClass());
    // The walker is made directly and not spawned, so nothing has tied it to the level; the lines
    // below set its level, its level info and its role by hand. It is not in the level's list
    // either: a test that needs it there adds it.
    Walker = (ATestWalker*)Make(Class, "Walker");
    Walker->XLevel = Level;
    Walker->LevelInfo = Info;
    // Role 4 is the authority: state code runs under it without the simulated flag, while role 2
    // would need that flag.
    Walker->LocalNetRole = 4;
  }
  void TearDown() override {
    // A hook captures locals of the test body by reference, and these are gone by now. It is
    // dropped before the base tears down, so that nothing can call it any more.
    GWalkHook = nullptr;
    FEngineLevelTest::TearDown();
  }

  // A function of the walker with a local actor A: Head is the iterator's
  // call up to its out argument A; the body reports A, and with bBreak
  // leaves the loop after the first; after the loop A is reported again.
  UFunction* MakeLoop(const TCHAR* Name, const std::function<void(FScriptAssembler&, UProperty* A)>& Head,
                      const std::function<void(FScriptAssembler&)>& Rest, UBOOL bBreak = 0,
                      UClass* On = nullptr) {
    // The function must belong to the class of the object that will run it. With On null that is
    // the walker's class; the zone case passes a class of its own.
    FTestScriptFunction Builder(On ? On : Class, Name);
    UObjectProperty* A = Builder.Local<UObjectProperty>("A");
    A->PropertyClass = AActor::StaticClass();
    UFunction* Function = Builder.Finish();
    FScriptAssembler Code;
    // The iterator's call is put together in pieces: Head writes the native, its class argument
    // and the out actor, Rest the remaining arguments, and EndParms closes them. IteratorEnd names
    // the label where the loop goes on once there is nothing left to visit.
    Code.Iterator();
    Head(Code, A);
    Rest(Code);
    Code.EndParms().IteratorEnd("End");
    Code.NativeCall(TESTNATIVE_Visit).LocalVariable(O(A)).EndParms();
    // A break does its own IteratorExit and then jumps past the one at End, so the iterator is
    // left exactly once on either path. Falling through to End instead would leave it twice.
    if (bBreak)
      Code.IteratorExit().Jump("After");
    Code.IteratorNext();
    Code.Label("End").IteratorExit();
    // This second report tells the two ways out apart. With hits Near and Far a full loop logs
    // Near, Far, null, while a loop left by break logs Near, Near.
    Code.Label("After").NativeCall(TESTNATIVE_Visit).LocalVariable(O(A)).EndParms();
    Code.Return().Nothing();
    SetScript(Function, Code.MemoryForm());
    return Function;
  }

  // The loop function has neither parameters nor a return value, so no parameter block is needed.
  // It must have been made on the walker's class.
  void Run(UFunction* Function) { Walker->ProcessEvent(Function, nullptr); }

  // The actor enters the collision hash but not the level's list. That is enough for a trace; a
  // case whose iterator walks the list has to add the actor itself.
  ATestTickActor* Placed(const TCHAR* Name, const FVector& Location) {
    return (ATestTickActor*)Place(ATestTickActor::StaticClass(), Name, Location);
  }
};

TEST_F(ActorIteratorTest, AllActorsVisitsTheLevelInfoFirstAndActorsAddedDuringTheLoop) {
  AActor* A = (AActor*)Make(ATestTickActor::StaticClass(), "A");
  AActor* B = (AActor*)Make(ATestTickActor::StaticClass(), "B");
  // Made but not listed, so the loop can meet it only if the hook's append during the walk is
  // seen.
  AActor* Late = (AActor*)Make(ATestTickActor::StaticClass(), "Late");
  Level->Actors.AddItem(A);
  Level->Actors.AddItem(nullptr);  // a destroyed actor's empty entry
  Level->Actors.AddItem(B);
  // The hook runs inside the loop body while the iterator is still active. Appending can grow the
  // list and move its storage, so the iterator has to look at the list afresh at each step and not
  // keep the length or the address it started with.
  GWalkHook = [&](AActor* Visited) {
    if (Visited == A)
      Level->Actors.AddItem(Late);
  };
  UFunction* Walk = MakeLoop(
      "WalkAll", [&](FScriptAssembler& Code, UProperty* Out) { Code.NativeCall(NATIVE_AllActors).ObjectConst(O(AActor::StaticClass())).LocalVariable(O(Out)); },
      [](FScriptAssembler& Code) { Code.Nothing(); });
  Run(Walk);
  // Late comes after B because it was appended at the end, although that happened while A was
  // being visited. The empty entry between A and B leaves no trace in the log; the null at the end
  // is the report made after the loop.
  EXPECT_EQ(GWalkLog, (std::vector<AActor*>{Info, A, B, Late, nullptr}));
}

TEST_F(ActorIteratorTest, AllActorsVisitsAnActorSpawnedDuringTheLoop) {
  AActor* A = (AActor*)Make(ATestTickActor::StaticClass(), "A");
  Level->Actors.AddItem(A);
  AActor* Spawned = nullptr;
  // Spawned is captured by reference and stays null if the loop never reaches A, which the
  // assertion after the run catches before the log is compared.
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
  // Asserted before the indexing below, which would read past the end of a shorter log. The size
  // is a lower bound, so further visits after Spawned do not fail the test.
  ASSERT_GE(GWalkLog.size(), 4u);
  EXPECT_EQ(GWalkLog[0], (AActor*)Info);
  EXPECT_EQ(GWalkLog[1], A);
  EXPECT_EQ(GWalkLog[2], Spawned) << "appended to the level's list, so the loop reaches it";
  EXPECT_EQ(GWalkLog.back(), nullptr) << "the out actor is none after the loop";
}

TEST_F(ActorIteratorTest, TraceActorsVisitsOnlyTheMatchingHitsInOrderAndLeavesNone) {
  // The trace runs from the origin to (400, 0, 0). Near and Far lie on that line and have the
  // wanted class; Between is on the line but of another class, and Aside is of the right class but
  // 100 units off the line. So two hits remain, in order of distance from the start.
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
  // The point is (50, 0, 0): Holding's axis is 5 units away from it and Outside's is 50. With a
  // radius of 0 the actor's own cylinder has to reach the point, so only Holding counts, although
  // Outside comes first in the list.
  ATestTickActor* Holding = Placed("Holding", FVector(55, 0, 0));
  Level->Actors.AddItem(Placed("Outside", FVector(100, 0, 0)));
  Level->Actors.AddItem(Holding);
  UFunction* Walk = MakeLoop(
      "WalkRadius",
      [&](FScriptAssembler& Code, UProperty* Out) {
        // Nothing in place of the class sets no filter, so the cylinder test alone decides who is
        // visited.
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
  // The iterator keeps its hits on the memory stack GMem for as long as the loop lasts. The chunk
  // is noted along with the top, so that a chunk opened for the loop and not given back would be
  // noticed too.
  BYTE* const Top = GMem.Top;
  FMemStack::FTaggedMemory* const Chunk = GMem.TopChunk;
  Run(Walk);
  // Left after the first: A still holds it.
  EXPECT_EQ(GWalkLog, (std::vector<AActor*>{Near, Near}));
  // The body left through its own IteratorExit and never reached End, so the memory has to be
  // given back by the exit itself and not by the iterator running out.
  EXPECT_EQ(GMem.Top, Top);
  EXPECT_EQ(GMem.TopChunk, Chunk);
  // And when the loop runs to its end.
  UFunction* Full = MakeLoop(
      "FullTrace",
      [&](FScriptAssembler& Code, UProperty* Out) {
        Code.NativeCall(NATIVE_TraceActors).Nothing().LocalVariable(O(Out));
      },
      [](FScriptAssembler& Code) { Code.Nothing().Nothing().VectorConst(400, 0, 0).VectorConst(0, 0, 0).Nothing(); });
  // The same stack marks serve for the second run, because the first has just been shown to
  // restore them.
  Run(Full);
  EXPECT_EQ(GMem.Top, Top);
  EXPECT_EQ(GMem.TopChunk, Chunk);
}

// One iterator loop as a case builds it: who runs it, the iterator and its
// class filter, the arguments after the out actor, and the actors the body
// must see (in order, unless they come from the collision hash, whose order
// is its own).
struct FIteratorRun {
  // The object whose ProcessEvent runs the loop. It must be an instance of RunnerClass, as the
  // loop function is added to that class.
  UObject* Runner;
  UClass* RunnerClass;
  INT Native;
  UClass* Filter;  // none: any actor
  // Writes the arguments that follow the out actor; it writes nothing for an iterator that takes
  // no more.
  std::function<void(FScriptAssembler&)> Rest;
  std::vector<AActor*> Expected;
  // When set, the log and Expected are both sorted before they are compared; otherwise the order
  // of the visits counts.
  bool bHashOrder;
};

// Declared ahead because the two types need each other: a case's Build takes the fixture, and the
// fixture takes the case as its test parameter.
class ActorIteratorTableTest;
struct FIteratorCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* Name;
  // A plain function pointer, so the lambdas in the table cannot capture anything; they reach the
  // level and the walker through T. The scene is thus built when the test runs, after SetUp, and
  // not when the table is initialised.
  FIteratorRun (*Build)(ActorIteratorTableTest& T);
};

class ActorIteratorTableTest : public ActorIteratorTest, public testing::WithParamInterface<FIteratorCase> {
public:
  // An actor of the level's list, colliding in the hash.
  AActor* Listed(UClass* Class, const TCHAR* Name, const FVector& Location) {
    AActor* Actor = Place(Class, Name, Location);
    // Placing alone only reaches the collision hash; with this line the actor can be found both by
    // iterators that walk the list and by those that ask the hash.
    Level->Actors.AddItem(Actor);
    return Actor;
  }
  AActor* Listed(const TCHAR* Name, const FVector& Location) {
    return Listed(ATestTickActor::StaticClass(), Name, Location);
  }
  // Around the runner within 250 units: one actor in plain view, a hidden
  // one, one behind a wall and one near; one further out.
  struct FRadiusScene {
    AActor* Seen;
    AActor* Hidden;
    AActor* Behind;
    AActor* Near;
  };
  // The runner stands at the origin. Seen and Hidden are 100 units away, Near 150 and Behind 200,
  // all inside 250, while Far at 400 is outside. The wall at 100 units stands between the runner
  // and Behind. Wall and Far are not returned, since no case expects a visit to them.
  FRadiusScene RadiusScene() {
    FRadiusScene Scene;
    Scene.Seen = Listed("Seen", FVector(100, 0, 0));
    Scene.Hidden = Listed("Hidden", FVector(0, 100, 0));
    Scene.Hidden->ActorFlags |= AActor::bHidden;
    Wall("Wall", FVector(0, -100, 0));
    Scene.Behind = Listed("Behind", FVector(0, -200, 0));
    Scene.Near = Listed("Near", FVector(-150, 0, 0));
    Listed("Far", FVector(400, 0, 0));
    return Scene;
  }
  // A wall of level geometry (another class, so no iterator visits it).
  AActor* Wall(const TCHAR* Name, const FVector& Location) {
    AActor* Actor = Listed(ATestToucher::StaticClass(), Name, Location);
    Actor->CollisionRadius = 20.f;
    Actor->CollisionHeight = 100.f;
    Actor->ActorFlags |= AActor::bLevelGeometry;
    // Placing has already entered the actor in the hash with its former size. It is taken out and
    // entered again so that the hash files it under the larger cylinder; otherwise a line could
    // miss part of the wall.
    Level->CollisionHash->RemoveActor(Actor);
    Level->CollisionHash->AddActor(Actor);
    return Actor;
  }
};

const FIteratorCase IteratorCases[] = {
    {"DynamicActorsStartsAtTheFirstDynamicIndexAndMatchesTheTag",
     [](ActorIteratorTableTest& T) {
       T.Listed("Static", FVector(0, 500, 0));
       AActor* A = T.Listed("A", FVector(0, 600, 0));
       AActor* Untagged = T.Listed("Untagged", FVector(0, 700, 0));
       AActor* B = T.Listed("B", FVector(0, 800, 0));
       // With the level info as entry 0, Static is entry 1 and A entry 2, so the walk begins at A.
       T.Level->FirstDynamicIndex = 2;
       // Untagged lies between the two in the dynamic part of the list and has the right class, so
       // the tag alone keeps it out.
       A->Tag = B->Tag = FName("Squad");
       (void)Untagged;
       return FIteratorRun{T.Walker, T.Class, NATIVE_DynamicActors, ATestTickActor::StaticClass(),
                           [](FScriptAssembler& Code) { Code.NameConst(FScriptName("Squad", FName("Squad").GetIndex())); },
                           {A, B}, false};
     }},
    {"ChildActorsVisitsEveryActorOwnedThroughTheChainAndTheRunnerItself",
     [](ActorIteratorTableTest& T) {
       AActor* Child = T.Listed("Child", FVector(0, 500, 0));
       // The walker has to be listed to be visited at all. It is added between Child and Stranger,
       // which is why Expected has it in the middle.
       T.Level->Actors.AddItem(T.Walker);
       AActor* Stranger = T.Listed("Stranger", FVector(0, 600, 0));
       AActor* Grandchild = T.Listed("Grandchild", FVector(0, 700, 0));
       Child->Owner = T.Walker;
       // Grandchild reaches the walker in two steps, through Child, so the iterator has to follow
       // the owners upwards and not compare the direct owner alone.
       Grandchild->Owner = Child;
       (void)Stranger;
       return FIteratorRun{T.Walker, T.Class, NATIVE_ChildActors, nullptr,
                           [](FScriptAssembler& Code) {}, {Child, T.Walker, Grandchild}, false};
     }},
    {"BasedActorsVisitsOnlyWhatStandsOnTheRunner",
     [](ActorIteratorTableTest& T) {
       AActor* Rider = T.Listed("Rider", FVector(0, 500, 0));
       AActor* Elsewhere = T.Listed("Elsewhere", FVector(0, 600, 0));
       AActor* Second = T.Listed("Second", FVector(0, 700, 0));
       Rider->Base = Second->Base = T.Walker;
       // Elsewhere stands on Rider, which stands on the walker. It is not expected, so the base is
       // followed for one step only, unlike the owner chain of the case above.
       Elsewhere->Base = Rider;
       return FIteratorRun{T.Walker, T.Class, NATIVE_BasedActors, nullptr, [](FScriptAssembler& Code) {},
                           {Rider, Second}, false};
     }},
    {"TouchingActorsWalksTheTouchListSkippingEmptiesAndOtherClasses",
     [](ActorIteratorTableTest& T) {
       // These actors are made and neither placed nor listed: the iterator must find them through
       // the walker's touch list alone.
       AActor* First = (AActor*)T.Make(ATestTickActor::StaticClass(), "First");
       AActor* Other = (AActor*)T.Make(ATestToucher::StaticClass(), "Other");
       AActor* Last = (AActor*)T.Make(ATestTickActor::StaticClass(), "Last");
       // The null needs its cast so that the braces hold a single type. Both the empty entry and
       // Other, which has the wrong class, are to be skipped without ending the walk before Last.
       for (AActor* A : {First, (AActor*)nullptr, Other, Last})
         T.Walker->TouchList.AddItem(A);
       return FIteratorRun{T.Walker, T.Class, NATIVE_TouchingActors, ATestTickActor::StaticClass(),
                           [](FScriptAssembler& Code) {}, {First, Last}, false};
     }},
    {"VisibleActorsSkipsHiddenActorsAndThoseBehindLevelGeometry",
     [](ActorIteratorTableTest& T) {
       AActor* Seen = T.Listed("Seen", FVector(100, 0, 0));
       AActor* Hidden = T.Listed("Hidden", FVector(0, 100, 0));
       Hidden->ActorFlags |= AActor::bHidden;
       // The wall has a radius of 20, so it covers x from 180 to 220: past Seen at 100 and in
       // front of Behind at 300.
       T.Wall("Wall", FVector(200, 0, 0));
       T.Listed("Behind", FVector(300, 0, 0));
       // Side is as far from the runner as Behind, 300 units, but has nothing in between. So it is
       // the wall and not the distance that keeps Behind out.
       AActor* Side = T.Listed("Side", FVector(0, -300, 0));
       // Radius 0 sets no limit; the location is the runner's.
       return FIteratorRun{T.Walker, T.Class, NATIVE_VisibleActors, ATestTickActor::StaticClass(),
                           [](FScriptAssembler& Code) { Code.FloatConst(0.f); }, {Seen, Side}, false};
     }},
    {"VisibleCollidingActorsTakesTheHashsActorsInTheRadiusThatCanBeSeen",
     [](ActorIteratorTableTest& T) {
       const ActorIteratorTableTest::FRadiusScene Scene = T.RadiusScene();
       // Of the four actors inside 250 units, Hidden drops out by its flag and Behind because of
       // the wall, which leaves Seen and Near. The arguments are the radius, no location, so the
       // runner's own is used, and a true flag.
       return FIteratorRun{T.Walker, T.Class, NATIVE_VisibleCollidingActors, ATestTickActor::StaticClass(),
                           [](FScriptAssembler& Code) { Code.FloatConst(250.f).Nothing().True(); },
                           {Scene.Seen, Scene.Near}, true};
     }},
    {"CollidingActorsTakesEveryHashedActorInTheRadius",
     [](ActorIteratorTableTest& T) {
       const ActorIteratorTableTest::FRadiusScene Scene = T.RadiusScene();
       // The same scene as above but with no test of sight, so Hidden and Behind count as well.
       // The wall is also within the radius, but the class filter leaves it out.
       return FIteratorRun{T.Walker, T.Class, NATIVE_CollidingActors, ATestTickActor::StaticClass(),
                           [](FScriptAssembler& Code) { Code.FloatConst(250.f); },
                           {Scene.Seen, Scene.Hidden, Scene.Behind, Scene.Near}, true};
     }},
    {"ZoneActorsVisitsTheZonesActorsAndThoseInNoParticularZone",
     [](ActorIteratorTableTest& T) {
       // The zone itself runs this loop, and the loop function has to be added to the runner's
       // class. A script class of its own keeps that function off the engine's zone class.
       UClass* ZoneClass = MakeTestScriptClass("ZoneWalker", AZoneInfo::StaticClass());
       AZoneInfo* Zone = (AZoneInfo*)T.Make(ZoneClass, "Zone");
       AZoneInfo* OtherZone = (AZoneInfo*)T.Make(AZoneInfo::StaticClass(), "OtherZone");
       // Like the walker, the zone is made and not spawned, so its level and level info have to be
       // set before the iterator can walk the level's list.
       Zone->XLevel = T.Level;
       Zone->LevelInfo = T.Info;
       AActor* Anywhere = T.Listed("Anywhere", FVector(0, 500, 0));
       AActor* Inside = T.Listed("Inside", FVector(0, 600, 0));
       AActor* Outside = T.Listed("Outside", FVector(0, 700, 0));
       // The level info in an actor's region stands for no particular zone, so Anywhere is visited
       // along with Inside; Outside names another zone and is passed over.
       Anywhere->Region.Zone = T.Info;
       Inside->Region.Zone = Zone;
       Outside->Region.Zone = OtherZone;
       return FIteratorRun{Zone, ZoneClass, NATIVE_ZoneActors, ATestTickActor::StaticClass(),
                           [](FScriptAssembler& Code) {}, {Anywhere, Inside}, false};
     }},
};

TEST_P(ActorIteratorTableTest, VisitsWhatItsCandidatesAndFiltersGive) {
  // Build runs first, because it creates the actors and may also change the level, as the case
  // with FirstDynamicIndex does.
  FIteratorRun R = GetParam().Build(*this);
  UFunction* Walk = MakeLoop(
      "Walk",
      [&](FScriptAssembler& Code, UProperty* Out) {
        Code.NativeCall(R.Native);
        if (R.Filter)
          Code.ObjectConst(O(R.Filter));
        else
          Code.Nothing();
        Code.LocalVariable(O(Out));
      },
      R.Rest, 0, R.RunnerClass);
  BYTE* const Top = GMem.Top;
  // Called on the case's own runner and not through Run, which uses the walker; in the zone case
  // the runner is the zone.
  R.Runner->ProcessEvent(Walk, nullptr);
  // Asserted, as back and pop_back below are undefined on an empty vector.
  ASSERT_FALSE(GWalkLog.empty());
  EXPECT_EQ(GWalkLog.back(), nullptr) << "the out actor is none after the loop";
  // The last entry is the report made after the loop. It is checked and removed so that what
  // remains is just the visits.
  GWalkLog.pop_back();
  if (R.bHashOrder) {
    // Sorting by address takes the order out of the comparison but keeps repeats, so an actor
    // visited twice still fails the case.
    std::sort(GWalkLog.begin(), GWalkLog.end());
    std::sort(R.Expected.begin(), R.Expected.end());
  }
  EXPECT_EQ(GWalkLog, R.Expected);
  EXPECT_EQ(GMem.Top, Top) << "the loop's memory is released";
}

INSTANTIATE_TEST_SUITE_P(Iterators, ActorIteratorTableTest, testing::ValuesIn(IteratorCases),
                         [](const testing::TestParamInfo<FIteratorCase>& Info) { return Info.param.Name; });

// TraceThisActor and TraceHitBackDrop as script calls them.
struct FTraceCase {
  const char* Name;
  // Looked up by name on AActor. It also decides which arguments are assembled, since only
  // TraceThisActor takes the two out vectors.
  const char* Native;
  // The end comes before the start, the same order in which the natives take them.
  FVector End, Start;
  // The scene: 0 none, 1 the runner as an engine cylinder of radius 10,
  // 2 a backdrop solid ahead, 3 a plain solid ahead.
  INT Scene;
  // The natives answer in opposite senses: TraceThisActor gives 1 for a miss and 0 for a hit,
  // TraceHitBackDrop gives 1 when the line meets a backdrop surface.
  UBOOL bResult;
  FVector HitLocation;  // TraceThisActor's out location afterwards
};

// In the cylinder hit the line runs from x = 100 to the origin and meets the radius of 10 at (10,
// 0, 0). The line at y = 50 passes 40 units clear of it. A location of (7, 7, 7) means the native
// left the out vector as the script had set it.
const FTraceCase TraceCases[] = {
    {"TraceThisActorWithoutAPrimitiveMissesAndLeavesTheOuts", "TraceThisActor", FVector(0, 0, 0),
     FVector(100, 0, 0), 0, 1, FVector(7, 7, 7)},
    {"TraceThisActorHitsTheRunnersCylinder", "TraceThisActor", FVector(0, 0, 0), FVector(100, 0, 0), 1, 0,
     FVector(10, 0, 0)},
    // A miss still writes the record's location (none: the origin).
    {"TraceThisActorPassingBesideTheCylinderMisses", "TraceThisActor", FVector(-100, 50, 0), FVector(100, 50, 0), 1,
     1, FVector(0, 0, 0)},
    {"TraceHitBackDropOnABackdropSurface", "TraceHitBackDrop", FVector(1000, 0, 0), FVector(0, 0, 0), 2, 1,
     FVector()},
    {"TraceHitBackDropOnAPlainSurface", "TraceHitBackDrop", FVector(1000, 0, 0), FVector(0, 0, 0), 3, 0, FVector()},
    {"TraceHitBackDropMissingTheSolid", "TraceHitBackDrop", FVector(0, 1000, 0), FVector(0, 0, 0), 2, 0, FVector()},
};

class ActorTraceTableTest : public ActorIteratorTest, public testing::WithParamInterface<FTraceCase> {};

TEST_P(ActorTraceTableTest, AnswersAsTheSceneSays) {
  const FTraceCase& C = GetParam();
  // Made for every case but given to the level only in scene 1, where its cylinder primitive is
  // what the trace hits.
  UTestEngine* Engine = (UTestEngine*)Make(UTestEngine::StaticClass());
  if (C.Scene == 0)
    Level->Engine = nullptr;  // no engine cylinder: the traced actor has no primitive
  if (C.Scene == 1) {
    Engine->Cylinder = (UPrimitive*)Make(UPrimitive::StaticClass());
    Level->Engine = Engine;
    Walker->CollisionRadius = Walker->CollisionHeight = 10.f;
  }
  // The solid spans x from 500 to 600 and y from -100 to 100. It therefore blocks the line to
  // (1000, 0, 0), while the line to (0, 1000, 0) never comes near it. Scenes 2 and 3 differ in
  // nothing but the surface flag.
  if (C.Scene >= 2)
    Model->AddSolid(FBox(FVector(500, -100, -100), FVector(600, 100, 100)), 0, C.Scene == 2 ? 0x80u : 0u);  // 0x80: the backdrop surface flag
  UFunction* Native = AActor::StaticClass()->GetDefaultObject()->FindFunction(FName(C.Native));
  ASSERT_NE(Native, nullptr);
  // A function of the runner with locals for the two out vectors, which
  // start at (7, 7, 7); it returns the native's answer.
  FTestScriptFunction Builder(Class, *FString::Printf("Run%s", C.Name));
  UBoolProperty* Return = Builder.Return<UBoolProperty>();
  UStructProperty* HitLocation = Builder.Local<UStructProperty>("HitLocation");
  UStructProperty* HitNormal = Builder.Local<UStructProperty>("HitNormal");
  for (UStructProperty* P : {HitLocation, HitNormal})
    P->Struct = FindObject<UStruct>(ANY_PACKAGE, "Vector");
  UFunction* Function = Builder.Finish();
  (void)Return;
  FScriptAssembler A;
  // TraceHitBackDrop takes the end and the start alone; writing the out locals for it too would
  // shift its arguments.
  const bool bThis = std::string(C.Native) == "TraceThisActor";
  for (UStructProperty* P : {HitLocation, HitNormal})
    A.Let().LocalVariable(O(P)).VectorConst(7, 7, 7);
  // The call is the operand of the return, so the native's answer becomes the function's own
  // result. It is called by function object and not by number, as the table of cases knows it by
  // name.
  A.Return().FinalFunction(O(Native));
  if (bThis)
    A.LocalVariable(O(HitLocation)).LocalVariable(O(HitNormal));
  A.VectorConst(C.End.X, C.End.Y, C.End.Z).VectorConst(C.Start.X, C.Start.Y, C.Start.Z).EndParms();
  SetScript(Function, A.MemoryForm());
  // The locals are not seen from outside; the out location comes back
  // through a second function that returns it.
  DWORD Result = 0;
  Walker->ProcessEvent(Function, &Result);
  // Both sides are reduced to true or false, because a bool result need not be exactly 1.
  EXPECT_EQ(Result != 0, C.bResult != 0);
  if (bThis) {
    FTestScriptFunction Where(Class, *FString::Printf("Where%s", C.Name));
    UStructProperty* Out = Where.Return<UStructProperty>();
    Out->Struct = FindObject<UStruct>(ANY_PACKAGE, "Vector");
    UStructProperty* Location = Where.Local<UStructProperty>("HitLocation");
    UStructProperty* Normal = Where.Local<UStructProperty>("HitNormal");
    for (UStructProperty* P : {Location, Normal})
      P->Struct = FindObject<UStruct>(ANY_PACKAGE, "Vector");
    UFunction* WhereFunction = Where.Finish();
    FScriptAssembler W;
    // These are the second function's own locals, so they are set to (7, 7, 7) again. Without that
    // a native that writes nothing could not be told from one that writes the origin.
    for (UStructProperty* P : {Location, Normal})
      W.Let().LocalVariable(O(P)).VectorConst(7, 7, 7);
    // Here the call is a statement whose answer is dropped; the function returns the out location
    // instead.
    W.FinalFunction(O(Native))
        .LocalVariable(O(Location))
        .LocalVariable(O(Normal))
        .VectorConst(C.End.X, C.End.Y, C.End.Z)
        .VectorConst(C.Start.X, C.Start.Y, C.Start.Z)
        .EndParms();
    W.Return().LocalVariable(O(Location));
    SetScript(WhereFunction, W.MemoryForm());
    FVector Hit(0, 0, 0);
    Walker->ProcessEvent(WhereFunction, &Hit);
    EXPECT_NEAR(Hit.X, C.HitLocation.X, 0.2f);
    EXPECT_NEAR(Hit.Y, C.HitLocation.Y, 0.2f);
    EXPECT_NEAR(Hit.Z, C.HitLocation.Z, 0.2f);
  }
  // Scene 1 left the test's engine on the level; it is taken off before the fixture tears the
  // level down.
  Level->Engine = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Traces, ActorTraceTableTest, testing::ValuesIn(TraceCases),
                         [](const testing::TestParamInfo<FTraceCase>& Info) { return Info.param.Name; });

// Compiled script reaches Sleep and its poll by number: 256 and 384 of the
// numbered table; an actor native sits at 233 among the object natives'
// numbers; unregistered numbers stay undefined.
TEST_F(ActorIteratorTest, SleepAndItsPollSitAtTheirNumbers) {
  // The cast brings members of AActor to the pointer type that the table of natives holds, so the
  // two can be compared. The last slot is among the cases to show that the table is filled right
  // to its end.
  struct FCase {
    INT Number;
    Native Function;
  } Cases[] = {
      {NATIVE_Sleep, static_cast<Native>(&AActor::execSleep)},
      {NATIVE_PollSleep, static_cast<Native>(&AActor::execPollSleep)},
      {233, static_cast<Native>(&AActor::execError)},
      {3, static_cast<Native>(&UObject::execUndefined)},
      {MAX_NATIVES - 1, static_cast<Native>(&UObject::execUndefined)},
  };
  for (const FCase& C : Cases)
    EXPECT_TRUE(GNatives[C.Number] == C.Function) << C.Number;
}

class ActorStateCodeTest : public ActorIteratorTest {
public:
  // A state whose code reports 1, sleeps Seconds, reports 2 and stops.
  UState* MakeSleeper(DWORD StateFlags, FLOAT Seconds) {
    UState* State = AddTestState(Class, "Sleeping", nullptr, StateFlags);
    FScriptAssembler A;
    // The label marks where GotoLabel starts the code; the label table written below ties the name
    // to this place.
    A.Label("Begin").NativeCall(TESTNATIVE_Step).IntConst(1).EndParms();
    A.NativeCall(NATIVE_Sleep).FloatConst(Seconds).EndParms();
    A.NativeCall(TESTNATIVE_Step).IntConst(2).EndParms();
    A.Stop();
    // The offset is taken before the table is written, plus 1 to step over the table's own opcode
    // byte. The state must point at the first entry; pointing at the opcode would make the search
    // for Begin read the wrong bytes.
    const INT TableOffset = A.Offset() + 1;
    A.LabelTable({{FScriptName("Begin", FName("Begin").GetIndex()), "Begin"}});
    SetScript(State, A.MemoryForm());
    State->LabelTableOffset = (_WORD)TableOffset;
    // The order matters: the walker needs its state frame before it can enter a state, and the
    // label is looked up in the state it has entered.
    Walker->InitExecution();
    // These are EXPECT and not ASSERT because a fatal assertion can only be used in a function
    // that returns void.
    EXPECT_EQ(Walker->GotoState(FName("Sleeping")), GOTOSTATE_Success);
    EXPECT_TRUE(Walker->GotoLabel(FName("Begin")));
    return State;
  }
};

TEST_F(ActorStateCodeTest, StateCodeWaitsInSleepAndContinuesThroughTheLevelTick) {
  MakeSleeper(0, 1.f);
  // The level's tick reaches the actors through its list, and the fixture leaves the walker out of
  // it.
  Level->Actors.AddItem(Walker);
  // The first tick reports 1 and enters Sleep. The full second is still ahead afterwards, so this
  // tick's 0.25 does not count towards the wait.
  Level->Tick(LEVELTICK_All, 0.25f);
  EXPECT_EQ(GStepLog, (std::vector<INT>{1}));
  // While code waits, the frame holds the number of the native that is polled; 0 means nothing is
  // awaited and the code may go on.
  EXPECT_EQ(Walker->GetStateFrame()->LatentAction, NATIVE_PollSleep);
  EXPECT_FLOAT_EQ(Walker->LatentSeconds, 1.f);
  // Each tick polls once; the wait ends on the tick nearest to one second.
  for (INT i = 0; i < 3; i++)
    Level->Tick(LEVELTICK_All, 0.25f);
  EXPECT_EQ(GStepLog, (std::vector<INT>{1}));
  // The fourth poll makes up the second, 4 x 0.25. The code continues within the same tick, so 2
  // is logged and the latent action is back at 0.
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
  // Role 4 runs with no flag, role 2 does not, and roles 2 and 1 both run once the state is marked
  // simulated.
  const FCase Cases[] = {{4, 0, 1}, {2, 0, 0}, {2, STATE_Simulated, 1}, {1, STATE_Simulated, 1}};
  INT n = 0;
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(n);
    // MakeSleeper works on the fixture's Class and Walker, so both are replaced for each case. A
    // new class with a numbered name is needed because a state called Sleeping is added to it
    // every time.
    Class = MakeTestScriptClass(*FString::Printf("Walker%d", n++), ATestWalker::StaticClass());
    Walker = (ATestWalker*)Make(Class);
    Walker->XLevel = Level;
    Walker->LevelInfo = Info;
    Walker->LocalNetRole = Case.Role;
    MakeSleeper(Case.StateFlags, 1.f);
    // Emptied right before ProcessState, so the count belongs to that call alone. One step at most
    // is logged, because the sleep of a second outlasts it.
    GStepLog.clear();
    Walker->ProcessState(0.1f);
    EXPECT_EQ(GStepLog.size(), Case.bRuns ? 1u : 0u);
  }
  // A destroyed actor runs no state code.
  Walker->ActorFlags |= AActor::bDestroyed;
  // The walker of the last case did run and now waits in Sleep. With the wait cleared its code
  // would go on to report 2, so an empty log can come only from the destroyed flag.
  Walker->GetStateFrame()->LatentAction = 0;
  GStepLog.clear();
  Walker->ProcessState(0.1f);
  EXPECT_TRUE(GStepLog.empty());
}

}  // namespace
