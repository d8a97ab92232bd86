// The game player controller's tick with and without its cameras, its
// see-or-suppress and exposure answers, and the oracle camera's screen pick.
#include <gtest/gtest.h>

#include "Core/Object/Class.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Info.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/Level.h"
#include "Tests/Support/Engine/TickTestDoubles.h"
#include "Tests/zulBase/zulBaseTestFixture.h"
#include "zulBase/zulWeapon.h"
#include "zulBase/zulPawn.h"
#include "zulBase/zulPlayerController.h"

// A viewport whose screen is the world's X and Y (depth 0).
class UzulTestFlatViewport : public UViewport {
  DECLARE_CLASS(UzulTestFlatViewport, UViewport, 0, "zulBaseTest")

public:
  // Called from this destructor, while virtual calls still resolve to this class.
  virtual ~UzulTestFlatViewport() { ConditionalDestroy(); }
  // Dropping Z makes screen distance equal to world distance in X and Y: an actor at (10, 0, 0)
  // shows at (10, 0).
  FVector WorldToScreen(const FVector& World) override { return FVector(World.X, World.Y, 0.f); }
};
IMPLEMENT_CLASS(UzulTestFlatViewport)

namespace {

// A controller with authority, joined to a flat viewport whose input object records its reads. The
// cameras and the pawn are left unset, so each test adds just the ones it is about.
class zulPlayerControllerTest : public FzulBaseTest {
public:
  AzulPlayerController* Me = nullptr;
  UzulTestFlatViewport* Viewport = nullptr;

  void SetUp() override {
    FzulBaseTest::SetUp();
    // The record is global and outlives a test, so it has to be emptied before each one.
    GInputReads.clear();
    Me = (AzulPlayerController*)Place(AzulPlayerController::StaticClass(), "Me", FVector(0, 0, 0));
    Me->LocalNetRole = ROLE_Authority;
    Viewport = (UzulTestFlatViewport*)Make(UzulTestFlatViewport::StaticClass());
    Viewport->Input = (UInput*)Make(UTestRecordingInput::StaticClass());
    // The link is made in both directions: the viewport knows its controller, and the controller
    // reaches the viewport through Player.
    Viewport->PlayerActor = Me;
    Me->Player = Viewport;
  }
};

TEST_F(zulPlayerControllerTest, WithoutCamerasTheTickIsTheBaseTickAndClearsNoInput) {
  EXPECT_TRUE(Me->Tick(0.1f, LEVELTICK_All));
  EXPECT_FLOAT_EQ(Me->TickTimeTotal, 0.1f) << "the base tick ran";
  EXPECT_TRUE(GInputReads.empty());
  // Only the refusal is checked; what these two hold afterwards is not fixed by the test.
  DWORD State = 7;
  FVector Centroid(1, 2, 3);
  EXPECT_FALSE(Me->GetOracleCamera(State, Centroid));
  EXPECT_EQ(Me->GetGameCameraState(), 0u);
}

TEST_F(zulPlayerControllerTest, PausedForAnActiveOracleTheCamerasAloneTakeTheInputThenItIsCleared) {
  UVeviraCamera* Camera = (UVeviraCamera*)Make(TestClass("TestCamera"));
  Camera->VeviraFlags = UVeviraCamera::bVeviraActive;
  Me->VeviraCamera = Camera;
  UPlayerInput* Input = (UPlayerInput*)Make(TestClass("TestPlayerInput"));
  Me->PlayerInput = Input;
  // A nonzero pause count together with an active camera selects the path on which the cameras
  // tick and the base tick is left out.
  Info->VeviraPauseCount = 1;
  EXPECT_TRUE(Me->Tick(0.25f, LEVELTICK_All));
  // The order matters: first the read with the tick's own 0.25, then the -1 that clears the input.
  // Clearing first would leave the cameras nothing to act on.
  EXPECT_EQ(GInputReads, (std::vector<FLOAT>{0.25f, -1.f}));
  EXPECT_EQ(Field<INT>(Input, "Calls"), 1);
  EXPECT_FLOAT_EQ(Field<FLOAT>(Input, "LastDelta"), 0.25f);
  EXPECT_EQ(Field<INT>(Camera, "Ticks"), 1);
  EXPECT_FLOAT_EQ(Me->TickTimeTotal, 0.f) << "the base tick did not run";
  // The scene code and the audio device see the camera's state word.
  EXPECT_EQ(Me->GetGameCameraState(), UVeviraCamera::bVeviraActive);
  Me->SetViewTarget(Me);
  DWORD State = 0;
  FVector Centroid;
  EXPECT_TRUE(Me->GetOracleCamera(State, Centroid));
  EXPECT_EQ(State, UVeviraCamera::bVeviraActive);
  // Running again: the base tick, and the camera still ticks.
  Info->VeviraPauseCount = 0;
  GInputReads.clear();
  Camera->VeviraFlags = 0;
  EXPECT_TRUE(Me->Tick(0.25f, LEVELTICK_All));
  // The count runs on from the paused tick: one tick there and one here.
  EXPECT_EQ(Field<INT>(Camera, "Ticks"), 2);
  // Just this tick's 0.25, which confirms again that the paused tick added nothing.
  EXPECT_FLOAT_EQ(Me->TickTimeTotal, 0.25f);
}

// The scene code's view zone asks the oracle camera's script for its point
// only while the camera is in use and not taking input; in any other state
// the point is left alone and the answer is "no active camera".
TEST_F(zulPlayerControllerTest, TheOracleCentroidIsAskedOnlyWhileTheCameraIsActive) {
  UVeviraCamera* Camera = (UVeviraCamera*)Make(TestClass("TestCamera"));
  Me->VeviraCamera = Camera;
  // The point expected back while the camera is active is this actor's location, chosen to differ
  // from Untouched.
  Me->SetViewTarget(Place(AActor::StaticClass(), "Watched", FVector(5, 6, 7)));
  const FVector Untouched(-1, -1, -1);
  // All four combinations of the two bits. The input bit turns the answer to false even when the
  // active bit is set.
  const struct {
    DWORD Flags;
    bool bActive;
  } Cases[] = {{0u, false},
               {UVeviraCamera::bVeviraActive, true},
               {UVeviraCamera::bVeviraActive | UVeviraCamera::bVeviraInput, false},
               {UVeviraCamera::bVeviraInput, false}};
  for (const auto& C : Cases) {
    Camera->VeviraFlags = C.Flags;
    DWORD State = 0;
    FVector Centroid = Untouched;
    EXPECT_EQ(Me->GetOracleCamera(State, Centroid) != 0, C.bActive) << std::hex << C.Flags;
    // The state word is handed over in each case, refused or not, so a caller can read it after a
    // false answer.
    EXPECT_EQ(State, C.Flags);
    EXPECT_EQ(Centroid, C.bActive ? FVector(5, 6, 7) : Untouched) << std::hex << C.Flags;
  }
}

TEST_F(zulPlayerControllerTest, ATargetThatIsNoGamePawnCannotBeSeenAndZeroesTheThreeVectors) {
  Me->Pawn = PlacePawn("MyPawn");
  AGameInfo* Game = (AGameInfo*)Make(AGameInfo::StaticClass());
  Game->SeeAndSuppressCache = (UISeeAndSuppressCache*)Make(USeeAndSuppressCache::StaticClass());
  Info->GameInfo = Game;
  // A plain engine pawn, not a game pawn, which is the property that makes the call refuse it.
  APawn* Plain = (APawn*)Place(APawn::StaticClass(), "Plain", FVector(100, 0, 0));
  UFunction* Native = FindField<UFunction>(AzulPlayerController::StaticClass(), "CanSeeOrSuppress");
  ASSERT_NE(Native, nullptr);
  auto Prop = [](const char* Name) { return O(FindField<UProperty>(AzulPlayerController::StaticClass(), Name)); };
  // The controller's own fields serve as out variables. They start nonzero, so that being zeroed
  // differs from being left alone.
  Me->AdjustLocation = Me->Destination = Me->FocusPoint = FVector(1, 2, 3);
  // Stands in for the bCanSee argument; any write of 0 or 1 would show against the 5.
  Me->SelectedSubUnit = 5;
  const DWORD Seen = Eval<UBoolProperty, DWORD>(Me, AzulPlayerController::StaticClass(), [&](FScriptAssembler& A) {
    // The integer goes between the first and second vectors, in the order of the native's
    // parameters. A changed order would send a vector into the integer field.
    A.FinalFunction(O(Native)).ObjectConst(O(Plain)).InstanceVariable(Prop("AdjustLocation"))
        .InstanceVariable(Prop("SelectedSubUnit")).InstanceVariable(Prop("Destination"))
        .InstanceVariable(Prop("FocusPoint")).EndParms();
  });
  EXPECT_EQ(Seen, 0u);
  EXPECT_EQ(Me->AdjustLocation, FVector(0, 0, 0));
  EXPECT_EQ(Me->Destination, FVector(0, 0, 0));
  EXPECT_EQ(Me->FocusPoint, FVector(0, 0, 0));
  EXPECT_EQ(Me->SelectedSubUnit, 5) << "bCanSee keeps its value";
}

TEST_F(zulPlayerControllerTest, ACrouchedTargetBehindAWallIsAQuarterExposedWithinAThousand) {
  AzulPawn* Viewer = PlacePawn("Viewer", FVector(0, 0, 0));
  Viewer->EyeHeight = 50.f;
  AzulPawn* Target = PlacePawn("Target", FVector(2000, 0, 0));
  Target->PawnFlags |= APawn::bCrouched;
  Target->EyeHeight = 50.f;
  Target->LiveEyeHeight = 20.f;
  Target->CrouchEyeDrop = 30.f;
  // GetTargetExposure takes no viewer, so the controller's pawn has to be set for it to measure
  // from.
  Me->Pawn = Viewer;
  EXPECT_FLOAT_EQ(Me->CalculateExposure(Viewer, Target), 1.f) << "nothing between";
  EXPECT_FLOAT_EQ(Me->CalculateExposure(Viewer, nullptr), 0.f);
  // The way is just as open from here, but a viewer that is no game pawn gets 0.
  EXPECT_FLOAT_EQ(Me->CalculateExposure((APawn*)Place(APawn::StaticClass(), "Plain", FVector(0, 50, 0)), Target), 0.f);
  struct FCase {
    FLOAT WallX;
    FLOAT Exposure;
  };
  // The wall reaches z 40: above the line to the crouched head, below the
  // line to its standing eye.
  const FCase Cases[] = {{1200.f, 0.25f}, {800.f, 0.f}};
  // From the eye at z 50 to the head at z 20 the line is down to 32 at X 1200 and to 38 at X 800.
  // Both are under the wall's top of 40, so the head is hidden each time. The wall is about 800
  // from the target in the first case and 1200 in the second, and only the nearer one earns the
  // quarter.
  for (const FCase& C : Cases) {
    // Without emptying, the wall of the last case would stay and block as well.
    Model->Solids.Empty();
    Model->AddSolid(FBox(FVector(C.WallX - 5, -200, -100), FVector(C.WallX + 5, 200, 40)));
    EXPECT_FLOAT_EQ(Me->GetTargetExposure(Target), C.Exposure) << C.WallX;
  }
  Target->PawnFlags &= ~APawn::bCrouched;
  EXPECT_FLOAT_EQ(Me->GetTargetExposure(Target), 0.f) << "standing: only the head counts";
}

TEST_F(zulPlayerControllerTest, TheNearestScreenTargetIsWithinRangeAndATieKeepsTheLaterEntry) {
  UVeviraCamera* Camera = (UVeviraCamera*)Make(TestClass("TestCamera"));
  // The camera reaches the viewport, and so the screen positions, through its controller.
  Camera->Controller = Me;
  EXPECT_EQ(Camera->GetNearestScreenTarget(0.f, 0.f), nullptr) << "no targets";
  // The squared distance is 160000, over the limit of 100000; the reach is about 316.
  AActor* Far = Place(AActor::StaticClass(), "Far", FVector(400, 0, 0));
  Camera->Targets.AddItem(Far);
  EXPECT_EQ(Camera->GetNearestScreenTarget(0.f, 0.f), nullptr) << "farther than the square root of 100000";
  // First and Second are both 10 from the origin, which makes the tie. From (9, 0) they are 1 and
  // 19 away, so distance decides again.
  AActor* First = Place(AActor::StaticClass(), "First", FVector(10, 0, 0));
  AActor* Second = Place(AActor::StaticClass(), "Second", FVector(-10, 0, 0));
  Camera->Targets.AddItem(First);
  Camera->Targets.AddItem(Second);
  EXPECT_EQ(Camera->GetNearestScreenTarget(0.f, 0.f), Second);
  EXPECT_EQ(Camera->GetNearestScreenTarget(9.f, 0.f), First);
  // The targets are still in range, so the null answer comes from the missing controller alone.
  Camera->Controller = nullptr;
  EXPECT_EQ(Camera->GetNearestScreenTarget(9.f, 0.f), nullptr) << "no viewport";
}

}  // namespace
