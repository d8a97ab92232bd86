// The trace natives, SetTimer and the nearest navigation point, called from
// assembled bytecode.
#include <gtest/gtest.h>

#include "Core/Object/Class.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/NavigationPoint.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Game/Level.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tests/Support/Engine/TickTestDoubles.h"
#include "Tests/Core/Script/ScriptTestUtil.h"
#include "Tests/Support/TestNativePackageScript.h"
#include "Tools/ScriptKit/ScriptAssembler.h"

namespace {

// NativeCall() writes these indexes into the bytecode, so each must agree with the number the
// engine registers that native under, or the script would run a different function.
constexpr INT NATIVE_Trace = 277;
constexpr INT NATIVE_SetTimer = 280;
constexpr INT NATIVE_FastTrace = 548;

// Gives each test a walker of a fresh script class. Eval() assembles a function into that class
// and runs it on the walker, so the natives are reached through the script interpreter and not by
// a C++ call.
class ActorTraceNativesTest : public FEngineLevelTest {
public:
  UClass* Class = nullptr;
  ATestWalker* Walker = nullptr;

  void SetUp() override {
    FEngineLevelTest::SetUp();
    Class = MakeTestScriptClass("Tracer", ATestWalker::StaticClass());
    Walker = (ATestWalker*)Make(Class, "Tracer");
    // The walker comes from Make() and not Place(), so its links to the level and the level info
    // are set by hand.
    Walker->XLevel = Level;
    Walker->LevelInfo = Info;
  }

  // Runs "return <Call>" in a function of the walker returning a T.
  template <class TProperty, class TValue>
  TValue Eval(const std::function<void(FScriptAssembler&)>& Call, UClass* ResultClass = nullptr) {
    // The base class name is needed because this two-argument Eval() hides the inherited one, and
    // an unqualified call with four arguments would not compile.
    return FEngineLevelTest::Eval<TProperty, TValue>(Walker, Class, Call, ResultClass);
  }
  // Finds a function by name, for calls made through its UFunction and not through a native index.
  UFunction* ActorFunction(const char* Name) {
    return AActor::StaticClass()->GetDefaultObject()->FindFunction(FName(Name));
  }
};

TEST_F(ActorTraceNativesTest, TraceReturnsTheFirstActorHitOrOnlyTheWorld) {
  AActor* Target = Place(ATestTickActor::StaticClass(), "Target", FVector(100, 0, 0));
  auto Trace = [&](UBOOL bTraceActors) {
    return Eval<UObjectProperty, AActor*>(
        [&](FScriptAssembler& A) {
          // The first two parameters are left out with Nothing(). The end of the trace comes
          // before its start, so this one runs from the origin to X 400.
          A.NativeCall(NATIVE_Trace).Nothing().Nothing().VectorConst(400, 0, 0).VectorConst(0, 0, 0);
          if (bTraceActors)
            A.True();
          else
            A.False();
          A.EndParms();
        },
        AActor::StaticClass());
  };
  // The target at X 100 lies on the line. With actors left out there is no solid in the model to
  // hit, so the same trace returns null.
  EXPECT_EQ(Trace(1), Target);
  EXPECT_EQ(Trace(0), nullptr);
}

TEST_F(ActorTraceNativesTest, FastTraceIsClearUnlessTheWorldIsInTheWay) {
  Place(ATestTickActor::StaticClass(), "Actor", FVector(100, 0, 0));
  auto Fast = [&](FVector End) {
    return Eval<UBoolProperty, DWORD>([&](FScriptAssembler& A) {
      A.NativeCall(NATIVE_FastTrace).VectorConst(End.X, End.Y, End.Z).VectorConst(0, 0, 0).EndParms();
    });
  };
  EXPECT_NE(Fast(FVector(0, 0, 0)), 0u) << "from a point to itself";
  EXPECT_NE(Fast(FVector(400, 0, 0)), 0u) << "an ordinary actor does not block it";
  // The slab spans X 200 to 220 and cuts the line from 0 to 400. It is added after the clear cases
  // because it stays in the model.
  Model->AddSolid(FBox(FVector(200, -500, -500), FVector(220, 500, 500)));
  EXPECT_EQ(Fast(FVector(400, 0, 0)), 0u);
}

TEST_F(ActorTraceNativesTest, SetTimerSetsAndStopsTheTimer) {
  // Starts from a non-zero elapsed time, so that the reset to 0 below can be seen.
  Walker->TimerElapsed = 0.7f;
  // The int return type just gives Eval() a function to build. The result is dropped and the
  // checks read the walker's fields.
  Eval<UIntProperty, INT>([](FScriptAssembler& A) { A.NativeCall(NATIVE_SetTimer).FloatConst(1.f).True().EndParms(); });
  EXPECT_FLOAT_EQ(Walker->TimerInterval, 1.f);
  EXPECT_FLOAT_EQ(Walker->TimerElapsed, 0.f);
  EXPECT_TRUE(Walker->ActorFlags & AActor::bTimerRepeats);
  Eval<UIntProperty, INT>([](FScriptAssembler& A) { A.NativeCall(NATIVE_SetTimer).FloatConst(0.f).False().EndParms(); });
  EXPECT_FLOAT_EQ(Walker->TimerInterval, 0.f);
  EXPECT_FALSE(Walker->ActorFlags & AActor::bTimerRepeats);
}

TEST_F(ActorTraceNativesTest, TheNearestNavigationPointSkipsFormationFreeNodesAndHonoursItsSwitches) {
  ANavigationPoint* Far = (ANavigationPoint*)Make(APathNode::StaticClass(), "Far");
  ANavigationPoint* Excluded = (ANavigationPoint*)Make(APathNode::StaticClass(), "Excluded");
  UNavigationPointLite* Claimed = (UNavigationPointLite*)Make(UPathNodeLite::StaticClass(), "Claimed");
  Far->Location = FVector(100, 0, 0);
  Excluded->Location = FVector(50, 0, 0);
  // This is the nearest node of all at 50, but the flag rules it out, so no case below expects it.
  Excluded->NavFlags = ANavigationPoint::bNoFormation;
  Claimed->Location = FVector(0, 70, 0);
  Claimed->ClaimedBy = (APawn*)Make(APawn::StaticClass(), "Claimer");
  // The node at 70 is both claimed and not a destination, so either switch alone is enough to drop
  // it.
  Claimed->NavFlags = ANavigationPoint::bNotDestination;
  // The search starts from the level info, so the nodes must be chained from here. The chain is
  // deliberately not in order of distance.
  Info->FirstNavigationPoint = Far;
  Far->NextNavigationPoint = Excluded;
  Excluded->NextNavigationPoint = Claimed;
  UFunction* Nearest = ActorFunction("GetNearestNavpoint");
  ASSERT_NE(Nearest, nullptr);

  struct FCase {
    FLOAT MaxDistance;
    UBOOL bSkipNotDestination, bSkipClaimed;
    UActorLite* Expected;
  };
  // A limit of -1 means no limit: without Claimed at 70 the answer is Far at 100. With a limit of
  // 80, Claimed still fits but Far does not, so skipping Claimed leaves null.
  const FCase Cases[] = {
      {-1.f, 0, 0, Claimed},
      {-1.f, 1, 0, Far},
      {-1.f, 0, 1, Far},
      {80.f, 0, 0, Claimed},
      {80.f, 0, 1, nullptr},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(testing::Message() << Case.MaxDistance << Case.bSkipNotDestination << Case.bSkipClaimed);
    UActorLite* Found = Eval<UObjectProperty, UActorLite*>(
        [&](FScriptAssembler& A) {
          // The search starts at the origin. The two False() arguments are held off in all cases,
          // and just the next two vary.
          A.FinalFunction(O(Nearest)).VectorConst(0, 0, 0).FloatConst(Case.MaxDistance).False().False();
          Case.bSkipNotDestination ? A.True() : A.False();
          Case.bSkipClaimed ? A.True() : A.False();
          A.Nothing().EndParms();
        },
        UActorLite::StaticClass());
    EXPECT_EQ(Found, Case.Expected);
  }
}

}  // namespace
