// The package's natives found by name and bound from the composed package,
// its names registered once, and its event thunks (the probe events run only
// while the state probes Tick).
#include <gtest/gtest.h>

#include <vector>

#include "Core/Object/Class.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Controller.h"
#include "Tests/zulBase/zulBaseTestFixture.h"
#include "zulBase/zulWeapon.h"
#include "zulBase/zulBaseNames.h"
#include "zulBase/zulPawn.h"
#include "zulBase/zulPawnList.h"
#include "zulBase/zulPlayerController.h"

namespace {

using zulBaseRegistrationTest = FzulBaseTest;

TEST_F(zulBaseRegistrationTest, ALookupNameFindsItsNativeByteForByteOnly) {
  // Native is one type for the bodies of all classes, so each body is cast to it before it can be
  // compared with a table entry.
  const Native Expected = static_cast<Native>(&AzulPawn::execGetNextTeammate);
  // The lookup name is "int", the C++ class name, "exec" and the function name run together.
  Native* Found = FindzulBaseAzulPawnNative("intAzulPawnexecGetNextTeammate");
  ASSERT_NE(Found, nullptr);
  EXPECT_TRUE(*Found == Expected);
  // A name that differs only in case is unknown to the table, which answers with null.
  EXPECT_EQ(FindzulBaseAzulPawnNative("intazulpawnexecgetnextteammate"), nullptr);
  EXPECT_EQ(FindzulBaseAzulPawnListNative("intAzulPawnexecGetNextTeammate"), nullptr) << "another class's table";
  // Through the process-wide list, as a package asks.
  Native* ByList = FindNative("intAzulPawnListexecGetRespawnGerman");
  ASSERT_NE(ByList, nullptr);
  EXPECT_TRUE(*ByList == static_cast<Native>(&AzulPawnList::execGetRespawnGerman));
  Native* WeaponNative = FindzulBaseAzulWeaponNative("intAzulWeaponexecRenderOrbOverlays");
  ASSERT_NE(WeaponNative, nullptr);
  EXPECT_TRUE(*WeaponNative == static_cast<Native>(&AzulWeapon::execRenderOrbOverlays));
  EXPECT_NE(FindzulBaseAUnitNative("intAUnitexecCalculateDummyThreat"), nullptr);
}

TEST_F(zulBaseRegistrationTest, TheComposedClassesBindTheirNativesByNameWhenZulBaseLoads) {
  // One script function and the C++ body it must end up bound to.
  struct FCase {
    UClass* Class;
    const char* Function;
    Native Body;
  };
  const FCase Cases[] = {
      {AzulPawn::StaticClass(), "GetNextTeammate", static_cast<Native>(&AzulPawn::execGetNextTeammate)},
      {AzulPawn::StaticClass(), "CalcDrawOffset", static_cast<Native>(&AzulPawn::execCalcDrawOffset)},
      {AzulPawnList::StaticClass(), "GetZulPawnByTeam", static_cast<Native>(&AzulPawnList::execGetZulPawnByTeam)},
      {AzulPlayerController::StaticClass(), "CanSeeOrSuppress",
       static_cast<Native>(&AzulPlayerController::execCanSeeOrSuppress)},
      {UVeviraCamera::StaticClass(), "GetNearestScreenTarget",
       static_cast<Native>(&UVeviraCamera::execGetNearestScreenTarget)},
      {UFieldPromotionFlow::StaticClass(), "InitExecution", static_cast<Native>(&UFieldPromotionFlow::execInitExecution)},
  };
  for (const FCase& C : Cases) {
    UFunction* Function = FindField<UFunction>(C.Class, C.Function);
    ASSERT_NE(Function, nullptr) << C.Function;
    EXPECT_TRUE(Function->FunctionFlags & FUNC_Native) << C.Function;
    // Index 0 means the function has no number of its own in the native table, so its body can
    // only have been found by name.
    EXPECT_EQ(Function->NativeIndex, 0) << C.Function;
    // The flag alone would not show which body was bound; the entry must be this very function.
    EXPECT_TRUE(Function->NativeEntry == C.Body) << C.Function;
  }
}

TEST_F(zulBaseRegistrationTest, ASecondRegistrationChangesNoName) {
  zulBase_RegisterNames();
  std::vector<FName> First;
// ZULBASE_NAMES expands ZULBASE_NAME once for each name, so this collects them all in list order.
// The macro has to be undefined afterwards, since the second pass defines it anew.
#define ZULBASE_NAME(Name) First.push_back(ZULBASE_##Name);
  ZULBASE_NAMES
#undef ZULBASE_NAME
  ASSERT_EQ(First.size(), (size_t)ZULBASE_NAME_COUNT);
  const INT Count = GzulBaseRegisterNamesCount;
  zulBase_RegisterNames();
  // The counter shows that the second call was counted, so equal names below do not come from a
  // call that never happened.
  EXPECT_EQ(GzulBaseRegisterNamesCount, Count + 1);
  std::vector<FName> Second;
#define ZULBASE_NAME(Name) Second.push_back(ZULBASE_##Name);
  ZULBASE_NAMES
#undef ZULBASE_NAME
  EXPECT_EQ(First, Second);
  // No name may be None, and each is compared with all those before it, so two entries sharing one
  // name would fail here.
  for (size_t i = 0; i < First.size(); i++) {
    EXPECT_NE(First[i], FName(NAME_None)) << i;
    for (size_t j = 0; j < i; j++) EXPECT_NE(First[i], First[j]);
  }
  EXPECT_EQ(ZULBASE_Tick, FName("Tick"));
  EXPECT_STREQ(*ZULBASE_GetCamActorCentroid, "GetCamActorCentroid");
  EXPECT_STREQ(*ZULBASE_zulStopDriving, "zulStopDriving");
}

TEST_F(zulBaseRegistrationTest, AStateThatDoesNotProbeTickRunsNeitherProbeEventButEveryOtherThunk) {
  UVeviraCamera* Camera = (UVeviraCamera*)Make(TestClass("TestCamera"));
  UIAIDebugCamera* Debug = (UIAIDebugCamera*)Make(TestClass("TestDebugCamera"));
  AActor* Thing = Place(AActor::StaticClass(), "Thing", FVector(4, 5, 6));
  for (UObject* Object : {(UObject*)Camera, (UObject*)Debug}) {
    // Sets up the state execution that GotoState works on, so it has to come before the state
    // changes below.
    Object->InitExecution();
  }
  Camera->eventTick(0.1f);
  Debug->eventTick(0.1f);
  EXPECT_EQ(Field<INT>(Camera, "Ticks"), 1);
  EXPECT_EQ(Field<INT>(Debug, "Ticks"), 1);
  // Deaf ignores Tick, so from here on eventTick must leave the counters at 1.
  ASSERT_EQ(Camera->GotoState(FName("Deaf")), GOTOSTATE_Success);
  ASSERT_EQ(Debug->GotoState(FName("Deaf")), GOTOSTATE_Success);
  Camera->eventTick(0.1f);
  Debug->eventTick(0.1f);
  EXPECT_EQ(Field<INT>(Camera, "Ticks"), 1);
  EXPECT_EQ(Field<INT>(Debug, "Ticks"), 1);
  // The other thunks run in any state.
  EXPECT_EQ(Camera->eventGetCamActorCentroid(Thing), FVector(4, 5, 6));
  AzulPawn* Pawn = PlacePawn("Pawn", FVector(0, 0, 0), TestClass("TestPawn"));
  // Field returns a reference, so this writes straight into the object. Health is TestPawn's own
  // script property, separate from the HitPoints of 100 that PlacePawn sets, so 75 can only come
  // from the script event.
  Field<INT>(Pawn, "Health") = 75;
  EXPECT_EQ(Pawn->eventGetDefaultHealth(), 75);
}

}  // namespace
