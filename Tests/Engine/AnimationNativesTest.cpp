// The actor's animation natives on a skeletal character in a level: their
// numbers and names, FinishAnim and FinishInterpolation in assembled state
// code (on the actor and on a controller), PlayAnim's root-offset modes,
// LinkMesh and mesh compatibility, and the natives script reaches by name.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Core/Foundation/CoreGlobals.h"
#include "Core/Object/Class.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineClasses.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Animation/MeshAnimation.h"
#include "Engine/Animation/SkeletalMesh.h"
#include "Engine/Game/Level.h"
#include "Tests/Support/Engine/AnimationTestDoubles.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tests/Support/EngineFixtures/SkeletalTestMeshes.h"

namespace {

// Checks what an actor's animation natives do to a pawn with a three-bone skeletal mesh, its mesh
// instance and an optional controller. The fixture builds the mesh, its sequences and the pawn,
// and each test drives them either directly from C++ or by assembling script bytecode and running
// it. Tests of latent waits alternate between advancing the mesh instance with UpdateAnimation and
// polling with ProcessState, because neither does the other's work. Tests of movement start at the
// origin, so a pawn's Location reads directly as the displacement that was applied.
constexpr INT NATIVE_PlayAnim = 259;
constexpr INT NATIVE_LoopAnim = 260;
constexpr INT NATIVE_FinishAnim = 261;
constexpr INT NATIVE_HasAnim = 263;
constexpr INT NATIVE_IsAnimating = 282;
constexpr INT NATIVE_TweenAnim = 294;
// A latent native and its poll have separate numbers: state code calls 301 or 261, and while it
// waits the state frame's LatentAction holds 302 or 385. The tests therefore compare LatentAction
// with the Poll constants.
constexpr INT NATIVE_FinishInterpolation = 301;
constexpr INT NATIVE_PollFinishInterpolation = 302;
constexpr INT NATIVE_PollFinishAnim = 385;

// PlayAnim is in both lists, so a native with a number must also be reachable by its exported
// name.
TEST(AnimationNatives, TheNumberedNativesSitAtTheirNumbersAndTheRestAreFoundByName) {
  // This test does not use the level fixture, so it registers the classes itself before it reads
  // the native tables.
  RegisterEngineClasses();
  struct FCase {
    INT Number;
    // The handlers are members of AActor, and the cast brings them to the table's common member
    // pointer type so that they can be compared with GNatives entries.
    Native Function;
  } Cases[] = {
      {NATIVE_PlayAnim, static_cast<Native>(&AActor::execPlayAnim)},
      {NATIVE_LoopAnim, static_cast<Native>(&AActor::execLoopAnim)},
      {NATIVE_FinishAnim, static_cast<Native>(&AActor::execFinishAnim)},
      {NATIVE_HasAnim, static_cast<Native>(&AActor::execHasAnim)},
      {NATIVE_IsAnimating, static_cast<Native>(&AActor::execIsAnimating)},
      {NATIVE_TweenAnim, static_cast<Native>(&AActor::execTweenAnim)},
      {NATIVE_FinishInterpolation, static_cast<Native>(&AActor::execFinishInterpolation)},
      {NATIVE_PollFinishInterpolation, static_cast<Native>(&AActor::execPollFinishInterpolation)},
      {NATIVE_PollFinishAnim, static_cast<Native>(&AActor::execPollFinishAnim)},
  };
  for (const FCase& C : Cases)
    EXPECT_TRUE(GNatives[C.Number] == C.Function) << C.Number;
  for (const char* Name :
       {"intAActorexecPlayAnim", "intAActorexecStopAnimating", "intAActorexecFreezeAnimAt",
        "intAActorexecGetAnimParams", "intAActorexecAnimIsInGroup", "intAActorexecAnimLength",
        "intAActorexecGetNextAnimName", "intAActorexecGetMeshName", "intAActorexecLinkSkelAnim",
        "intAActorexecUnlinkSkelAnimByName", "intAActorexecDestroySkelAnimByName", "intAActorexecLinkMesh",
        "intAActorexecGetBoneCoords", "intAActorexecGetTagCoords", "intAActorexecGetRootRotationDelta",
        "intAActorexecAnimBlendParams", "intAActorexecGetNotifyChannel", "intAActorexecSetBoneDirection"})
    EXPECT_NE(FindEngineAActorNative(Name), nullptr) << Name;
}

// The remainder keeps the sign of its input and divides by 65535, not by the 65536 units of a full
// turn. So 65535 gives 0, -65536 gives -1 and 70000 gives 70000 - 65535 = 4465.
TEST(AnimationNatives, RotatorClampTakesTheSignedRemainderOf65535) {
  EXPECT_EQ(FRotator(65535, -65536, 70000).Clamp(), FRotator(0, -1, 4465));
}

class AnimationNativesTest : public FEngineLevelTest {
public:
  // Script class derived from APawn. Call and BoneCoords compile their throwaway functions into
  // it, and RunState adds states to it when the actor is the pawn.
  UClass* PawnClass = nullptr;
  APawn* Pawn = nullptr;
  AController* Controller = nullptr;
  USkeletalMesh* Mesh = nullptr;
  UMeshAnimation* Anim = nullptr;
  USkeletalMeshInstance* Inst = nullptr;
  // Counter shared by RunState and BoneCoords that gives each generated state or function a name
  // of its own within the class.
  INT States = 0;

  void SetUp() override {
    FEngineLevelTest::SetUp();
    Mesh = MakeTestChainMesh(3, "Character");
    Anim = MakeTestChainSet(3);
    AddTestSequence(Anim, "Walk", 20);
    // The root walks 100 forward and rises 20 over a second, turning 90 degrees.
    AddTestRootMotionSequence(Anim, "Step", 10, FVector(0.f, 0.f, 0.f), FVector(100.f, 0.f, 20.f), 90.f);
    // The root stands 10 forward of where Step starts.
    AddTestRootMotionSequence(Anim, "Stand", 10, FVector(10.f, 0.f, 0.f), FVector(10.f, 0.f, 0.f));
    // Set before MeshGetInstance creates the instance. No test links the set by hand, so the
    // sequences are found through this default.
    Mesh->DefaultAnimation = Anim;
    PawnClass = MakeTestScriptClass("AnimatedPawn", APawn::StaticClass());
    Pawn = (APawn*)Place(PawnClass, "Animated", FVector(0.f, 0.f, 0.f), 20.f, 40.f, 0, 0);
    Pawn->Mesh = Mesh;
    Pawn->DrawType = 2;
    Pawn->DrawScale = 1.f;
    Pawn->DrawScale3D = FVector(1.f, 1.f, 1.f);
    Pawn->LocalNetRole = ROLE_Authority;
    Pawn->ActorFlags2 |= AActor::bMoveAllowed;
    Inst = Cast<USkeletalMeshInstance>(Mesh->MeshGetInstance(Pawn));
    ASSERT_NE(Inst, nullptr);
  }

  // Links pawn and controller in both directions: a wait on the controller looks at its Pawn, and
  // PlayAnim on the pawn turns its Controller. The controller comes from Make and not Place, so
  // its level and info are filled in here.
  void MakeController() {
    UClass* Class = MakeTestScriptClass("AnimatedController", AController::StaticClass());
    Controller = (AController*)Make(Class, "Director");
    Controller->XLevel = Level;
    Controller->LevelInfo = Info;
    Controller->LocalNetRole = ROLE_Authority;
    Controller->Pawn = Pawn;
    Controller->ActorFlags2 |= AActor::bMoveAllowed;
    Pawn->Controller = Controller;
  }

  // State code of Actor's class: Code, then FinishInterpolation (so that a
  // wait that ends shows by the next latent action), then stop.
  void RunState(AActor* Actor, const std::function<void(FScriptAssembler&)>& Code) {
    UState* State = AddTestState(Actor->GetClass(), *FString::Printf("Waiting%d", States++));
    FScriptAssembler A;
    A.Label("Begin");
    Code(A);
    A.NativeCall(NATIVE_FinishInterpolation).EndParms();
    A.Stop();
    // Taken before LabelTable is written, because writing moves the offset. The extra 1 passes
    // over the opcode byte, so the state points at the first table entry.
    const INT TableOffset = A.Offset() + 1;
    A.LabelTable({{FScriptName("Begin", FName("Begin").GetIndex()), "Begin"}});
    SetScript(State, A.MemoryForm());
    State->LabelTableOffset = (_WORD)TableOffset;
    // An actor that already has a state frame keeps it; InitExecution runs only when there is
    // none.
    if (!Actor->GetStateFrame())
      Actor->InitExecution();
    // The state must be entered before the label, which is looked up in the current state's table.
    // ProcessState then runs the code up to its first latent action, so a test can read Latent as
    // soon as this returns.
    ASSERT_EQ(Actor->GotoState(State->GetFName()), GOTOSTATE_Success);
    ASSERT_TRUE(Actor->GotoLabel(FName("Begin")));
    Actor->ProcessState(0.1f);
  }
  // Number of the poll native being waited on, or 0 when there is no wait. The actor needs a state
  // frame, so RunState has to come first.
  static INT Latent(AActor* Actor) { return Actor->GetStateFrame()->LatentAction; }

  FVector Root() { return Inst->GetBoneCoords(0).Origin; }

  // Evaluates one assembled expression on the pawn and returns its value. TProperty is the script
  // return type and TValue the C++ type that receives it, so the two must match, as UBoolProperty
  // does with DWORD.
  template <class TProperty, class TValue>
  TValue Call(const std::function<void(FScriptAssembler&)>& Code) {
    return Eval<TProperty, TValue>(Pawn, PawnClass, Code);
  }
  DWORD CallBool(const std::function<void(FScriptAssembler&)>& Code) { return Call<UBoolProperty, DWORD>(Code); }
  static FScriptName N(const char* Name) { return FScriptName(Name, FName(Name).GetIndex()); }
  // GetBoneCoords(Bone) as script sees it.
  FCoords BoneCoords(const char* Bone) {
    FTestScriptFunction Builder(PawnClass, *FString::Printf("Coords%d", States++));
    UStructProperty* Return = Builder.Return<UStructProperty>();
    // A struct property takes its size from Struct, so this is set before Finish completes the
    // function.
    Return->Struct = FindObject<UStruct>(ANY_PACKAGE, "Coords");
    UFunction* F = Builder.Finish();
    FScriptAssembler A;
    A.Return().FinalFunction(O(Function("GetBoneCoords"))).NameConst(N(Bone)).EndParms();
    SetScript(F, A.MemoryForm());
    FCoords Result;
    // The function has no parameters, so the return value is its whole parameter block and
    // ProcessEvent can write straight into Result.
    Pawn->ProcessEvent(F, &Result);
    return Result;
  }
  static UFunction* Function(const char* Name) {
    return AActor::StaticClass()->GetDefaultObject()->FindFunction(FName(Name));
  }
};

// ---- Latent waits ---------------------------------------------------------------

TEST_F(AnimationNativesTest, FinishAnimStopsALoopAndWaitsForTheLastFrame) {
  ASSERT_TRUE(Inst->PlayAnim(0, FName("Walk"), 1.f, 0.f, 1, 0));
  // Keeps the trailing FinishInterpolation waiting. Without the flag that wait would end at its
  // first poll, and the later checks could not tell it from finished code.
  Pawn->ActorFlags3 |= AActor::bInterpolating;
  RunState(Pawn, [](FScriptAssembler& A) { A.NativeCall(NATIVE_FinishAnim).IntConst(0).EndParms(); });
  EXPECT_EQ(Latent(Pawn), NATIVE_PollFinishAnim);
  EXPECT_FALSE(Inst->IsAnimLooping(0)) << "the wait ends with the current cycle";
  // LatentSeconds carries the channel number for the poll here, not a time: 0 in this test, 2 and
  // 1 in the two that follow.
  EXPECT_FLOAT_EQ(Pawn->LatentSeconds, 0.f);
  Inst->UpdateAnimation(1.f);  // half-way through 20 frames at 10 per second
  // UpdateAnimation only moves the animation; the wait is tested again when ProcessState polls.
  Pawn->ProcessState(0.1f);
  EXPECT_EQ(Latent(Pawn), NATIVE_PollFinishAnim);
  Inst->UpdateAnimation(1.f);  // on the last frame
  Pawn->ProcessState(0.1f);
  EXPECT_EQ(Latent(Pawn), NATIVE_PollFinishInterpolation) << "the code went on to FinishInterpolation";
  Pawn->ProcessState(0.1f);
  EXPECT_EQ(Latent(Pawn), NATIVE_PollFinishInterpolation);
  // With the flag cleared the next poll succeeds, the code runs on to Stop and no latent action is
  // left.
  Pawn->ActorFlags3 &= ~AActor::bInterpolating;
  Pawn->ProcessState(0.1f);
  EXPECT_EQ(Latent(Pawn), 0);
}

TEST_F(AnimationNativesTest, FinishAnimWithNothingToWaitForGoesOnAtOnce) {
  Pawn->ActorFlags3 |= AActor::bInterpolating;
  // Channel 2 plays nothing.
  RunState(Pawn, [](FScriptAssembler& A) { A.NativeCall(NATIVE_FinishAnim).IntConst(2).EndParms(); });
  // An idle channel starts no wait, so the first ProcessState already gets past FinishAnim.
  // LatentSeconds still shows the channel that was asked for.
  EXPECT_EQ(Latent(Pawn), NATIVE_PollFinishInterpolation);
  EXPECT_FLOAT_EQ(Pawn->LatentSeconds, 2.f);
}

TEST_F(AnimationNativesTest, FinishAnimOnAControllerWaitsForItsPawn) {
  MakeController();
  // The sequence plays on the pawn's instance while the state code runs on the controller, so the
  // wait has to reach through Controller->Pawn.
  ASSERT_TRUE(Inst->PlayAnim(1, FName("Walk"), 1.f, 0.f, 0, 0));
  RunState(Controller, [](FScriptAssembler& A) { A.NativeCall(NATIVE_FinishAnim).IntConst(1).EndParms(); });
  EXPECT_EQ(Latent(Controller), NATIVE_PollFinishAnim);
  EXPECT_FLOAT_EQ(Controller->LatentSeconds, 1.f);
  // Walk lasts 20 / 10 = 2 seconds, so 3 seconds takes this unlooped play past its end.
  Inst->UpdateAnimation(3.f);
  Controller->ProcessState(0.1f);
  // FinishInterpolation becomes the latent action even though bInterpolating was not set here. It
  // takes one more ProcessState to poll it and clear it.
  EXPECT_EQ(Latent(Controller), NATIVE_PollFinishInterpolation);
  Controller->ProcessState(0.1f);
  EXPECT_EQ(Latent(Controller), 0) << "no interpolation to wait for";
  // A controller without a pawn has nothing to wait for.
  Controller->Pawn = nullptr;
  EXPECT_TRUE(Controller->CheckAnimFinished(1));
}

// ---- PlayAnim and its root-offset modes -------------------------------------------

TEST_F(AnimationNativesTest, ModeOneCarriesTheOldRootOffsetIntoTheActorAndTurnsItAndItsController) {
  MakeController();
  ASSERT_TRUE(Pawn->PlayAnim(0, FName("Step"), 1.f, 0.f, 0, 0, 0));
  Inst->UpdateAnimation(0.5f);  // half of Step: the root is at (50, 0, 10), turned 45 degrees
  const FVector Before = Root();
  ASSERT_NEAR(Before.X, 50.f, 0.5f);
  const FRotator Turned = Inst->GetBoneRotation(0, 1);
  // A full turn is 65536 units, so 45 degrees is 8192. The absolute value leaves the direction of
  // the turn open.
  ASSERT_NEAR(std::abs(Turned.Yaw), 8192, 60);
  // A starting yaw other than zero shows that the controller's old rotation is replaced: the
  // result below is twice the turn, with no trace of the 1000.
  Controller->Rotation = FRotator(0, 1000, 0);
  // A tween of 0.4 is asked for on purpose. Mode 1 moves the actor by the root offset instead of
  // blending, and the TweenRate of 0 below shows that the request was dropped.
  EXPECT_TRUE(Pawn->PlayAnim(0, FName("Stand"), 1.f, 0.4f, 0, 0, 1));
  // Moved by the offset built up (50, 0, 10) less Stand's start (10, 0, 0).
  EXPECT_NEAR(Pawn->Location.X, 40.f, 0.5f);
  EXPECT_NEAR(Pawn->Location.Y, 0.f, 0.5f);
  EXPECT_NEAR(Pawn->Location.Z, 10.f, 0.5f);
  EXPECT_NEAR(Pawn->Rotation.Yaw, Turned.Yaw, 2);
  EXPECT_NEAR(Controller->Rotation.Yaw, 2 * Turned.Yaw, 4) << "the pawn's new rotation turned once more";
  EXPECT_FLOAT_EQ(Inst->Channels(0).TweenRate, 0.f) << "no tween";
  EXPECT_EQ(Inst->GetAnimSequence(0), FName("Stand"));
  EXPECT_EQ(Pawn->AnimUpdateCountdown, 0);
}

// The height is kept back only when the map is 35 and the pawn has an AnimPawn name. The second
// and fourth rows meet one condition each and still rise by 10; the lower-case name in the third
// shows that case does not matter.
TEST_F(AnimationNativesTest, ModeTwoMovesWithoutTurningAndKeepsTheHeightOfMap35sAnimPawns) {
  struct FCase {
    INT MapID;
    const char* Name;
    FLOAT Z;
  } Cases[] = {{0, "Animated", 10.f}, {35, "Animated", 10.f}, {35, "animpawn10", 0.f}, {34, "AnimPawn10", 10.f}};
  const INT SavedMap = GCurrentMapID;
  for (const FCase& C : Cases) {
    SCOPED_TRACE(std::string(C.Name) + " on " + std::to_string(C.MapID));
    // Each row gets a fresh pawn at the origin, so displacement from one case cannot add to the
    // next.
    APawn* P = (APawn*)Place(PawnClass, *FString::Printf("%s", C.Name), FVector(0.f, 0.f, 0.f), 20.f, 40.f, 0, 0);
    P->Mesh = Mesh;
    P->DrawType = 2;
    P->DrawScale = 1.f;
    P->DrawScale3D = FVector(1.f, 1.f, 1.f);
    P->ActorFlags2 |= AActor::bMoveAllowed;
    USkeletalMeshInstance* I = Cast<USkeletalMeshInstance>(Mesh->MeshGetInstance(P));
    ASSERT_TRUE(P->PlayAnim(0, FName("Step"), 1.f, 0.f, 0, 0, 0));
    I->UpdateAnimation(0.5f);
    // The map number is global, so it is changed only around this call. The ASSERT that could
    // leave the test early comes before the change, and the old value is back before the checks.
    GCurrentMapID = C.MapID;
    EXPECT_TRUE(P->PlayAnim(0, FName("Stand"), 1.f, 0.f, 0, 0, 2));
    GCurrentMapID = SavedMap;
    EXPECT_NEAR(P->Location.X, 40.f, 0.5f);
    EXPECT_NEAR(P->Location.Z, C.Z, 0.5f);
    EXPECT_EQ(P->Rotation, FRotator(0, 0, 0));
    P->ConditionalDestroy();
  }
}

TEST_F(AnimationNativesTest, ModesOneAndTwoWithoutASequenceOnTheChannelPlayAsAsked) {
  EXPECT_TRUE(Pawn->PlayAnim(1, FName("Walk"), 1.f, 0.5f, 1, 0, 1));
  EXPECT_EQ(Pawn->Location, FVector(0.f, 0.f, 0.f));
  // The rate is 1 / (0.5 seconds x 20 frames) = 0.1. With no sequence on channel 1 there is no old
  // root offset to carry over, so mode 1 tweens like an ordinary play.
  EXPECT_FLOAT_EQ(Inst->Channels(1).TweenRate, 0.1f) << "the tween time is used";
  EXPECT_FALSE(Pawn->PlayAnim(1, FName("Missing"), 1.f, 0.f, 0, 0, 0)) << "the instance's result";
  Pawn->Mesh = nullptr;
  EXPECT_FALSE(Pawn->PlayAnim(0, FName("Walk"), 1.f, 0.f, 0, 0, 0));
}

// The end is sampled at frame 1, where a plain channel is back at its first
// key; a root-motion channel carries its root's whole move there, its height
// and turn (the root stays pinned across the ground).
TEST_F(AnimationNativesTest, ModeThreeMovesAndTurnsByTheNewSequencesWholeDisplacement) {
  MakeController();
  // Starts at a value other than zero so that the check for 0 below shows PlayAnim resetting it.
  Pawn->AnimUpdateCountdown = 3;
  EXPECT_TRUE(Pawn->PlayAnim(0, FName("Step"), 1.f, 0.3f, 0, 1, 3));
  EXPECT_NEAR(Pawn->Location.X, 0.f, 0.5f);
  EXPECT_NEAR(Pawn->Location.Z, 20.f, 0.5f);
  // 90 degrees is a quarter of 65536, or 16384. The controller takes the pawn's new yaw and is
  // turned by the same amount again, which gives exactly twice the pawn's yaw.
  EXPECT_NEAR(std::abs(Pawn->Rotation.Yaw), 16384, 60);
  EXPECT_EQ(Controller->Rotation.Yaw, 2 * Pawn->Rotation.Yaw);
  EXPECT_FLOAT_EQ(Inst->GetAnimFrame(0), 0.001f) << "the start restored, without a tween";
  EXPECT_EQ(Pawn->AnimUpdateCountdown, 0);
  // Mode 4 moves without turning; a plain channel has no displacement.
  const FRotator Rotation = Pawn->Rotation;
  // The pawn is already 20 up from mode 3, so a second rise of 20 gives 40. The next call plays
  // Step without root motion and must leave it there.
  EXPECT_TRUE(Pawn->PlayAnim(0, FName("Step"), 1.f, 0.f, 0, 1, 4));
  EXPECT_NEAR(Pawn->Location.Z, 40.f, 0.5f);
  EXPECT_EQ(Pawn->Rotation, Rotation);
  EXPECT_TRUE(Pawn->PlayAnim(0, FName("Step"), 1.f, 0.f, 0, 0, 4));
  EXPECT_NEAR(Pawn->Location.Z, 40.f, 0.5f);
}

// ---- Meshes ---------------------------------------------------------------------

TEST_F(AnimationNativesTest, MeshesAreCompatibleWithTheSameParentsBoneByBone) {
  USkeletalMesh* Same = MakeTestChainMesh(3);
  USkeletalMesh* Longer = MakeTestChainMesh(4);
  USkeletalMesh* Branched = MakeTestChainMesh(3);
  // Bone 2 now hangs from the root instead of bone 1. The bone count still matches, so only a
  // comparison of parents can tell this mesh apart.
  Branched->RefSkeleton(2).ParentIndex = 0;
  EXPECT_TRUE(MeshIsCompatible(Mesh, Same));
  EXPECT_FALSE(MeshIsCompatible(Mesh, Longer));
  EXPECT_FALSE(MeshIsCompatible(Mesh, Branched));
  EXPECT_FALSE(MeshIsCompatible(Mesh, nullptr));
}

TEST_F(AnimationNativesTest, LinkMeshOfTheCurrentMeshChangesNothingAndANewOneKeepsTheAnimationWhenAsked) {
  // Cleared first, so that the flag can be set afterwards only by LinkMesh.
  Pawn->RuntimeFlags &= ~AActor::bTransformChanged;
  Pawn->LinkMesh(Mesh, 1);
  EXPECT_FALSE(Pawn->RuntimeFlags & AActor::bTransformChanged);
  ASSERT_TRUE(Inst->PlayAnim(0, FName("Walk"), 1.f, 0.f, 1, 0));
  // The same three-bone chain under another name, so Walk's tracks still fit and the playing
  // channel can carry over to the new mesh.
  USkeletalMesh* Other = MakeTestChainMesh(3, "Other");
  Pawn->LinkMesh(Other, 1);
  EXPECT_EQ(Pawn->Mesh, Other);
  EXPECT_TRUE(Pawn->RuntimeFlags & AActor::bTransformChanged);
  EXPECT_EQ(Inst->GetMesh(), Other) << "the same instance goes on";
  EXPECT_EQ(Inst->GetAnimSequence(0), FName("Walk"));
  Pawn->LinkMesh(nullptr, 0);
  EXPECT_EQ(Pawn->Mesh, nullptr);
}

TEST_F(AnimationNativesTest, ARagdollRefusesAnIncompatibleMeshOnly) {
  // The ragdoll needs both parts here: a bone driven by physics and the ragdoll physics mode. A
  // refused link is silent and simply leaves Pawn->Mesh as it was.
  Inst->PhysicsDrivenBones.AddItem(1);
  Pawn->PhysicsMode = PHYS_KineticRagDoll;
  USkeletalMesh* Longer = MakeTestChainMesh(4);
  Pawn->LinkMesh(Longer, 0);
  EXPECT_EQ(Pawn->Mesh, Mesh);
  USkeletalMesh* Same = MakeTestChainMesh(3);
  Pawn->LinkMesh(Same, 0);
  EXPECT_EQ(Pawn->Mesh, Same);
}

TEST_F(AnimationNativesTest, LinkMeshReappliesAHeadScaleOtherThanOne) {
  std::vector<std::string> Events;
  ATestAnimPawn* Recorder = (ATestAnimPawn*)Place(ATestAnimPawn::StaticClass(), "Recorder", FVector(0.f, 0.f, 0.f));
  Recorder->Events = &Events;
  EXPECT_FLOAT_EQ(Recorder->HeadScale, 1.f);
  Recorder->LinkMesh(Mesh, 0);
  EXPECT_TRUE(Events.empty());
  Recorder->HeadScale = 1.5f;
  // A new mesh is needed here, since linking the one the pawn already has would change nothing and
  // the scale would not be applied again.
  Recorder->LinkMesh(MakeTestChainMesh(3), 0);
  EXPECT_EQ(Events, (std::vector<std::string>{"SetHeadScale"}));
}

// ---- Natives by name ---------------------------------------------------------------

TEST_F(AnimationNativesTest, ScriptPlaysAndQueriesThroughTheNatives) {
  // Nothing stands for an optional argument left out. It keeps the later ones in place, so the 1
  // is read as the channel and not as the tween time.
  Call<UIntProperty, INT>([](FScriptAssembler& A) {
    A.NativeCall(NATIVE_LoopAnim).NameConst(N("Walk")).FloatConst(2.f).Nothing().IntConst(1).Nothing().Nothing()
        .EndParms();
  });
  EXPECT_TRUE(Inst->IsAnimLooping(1));
  EXPECT_FLOAT_EQ(Inst->Channels(1).AnimRate, 1.f) << "twice 10 per second over 20 frames";
  EXPECT_EQ(CallBool([](FScriptAssembler& A) { A.NativeCall(NATIVE_IsAnimating).IntConst(1).EndParms(); }), 1u);
  EXPECT_EQ(CallBool([](FScriptAssembler& A) { A.NativeCall(NATIVE_HasAnim).NameConst(N("Step")).EndParms(); }), 1u);
  const FLOAT Length = Call<UFloatProperty, FLOAT>(
      [](FScriptAssembler& A) { A.FinalFunction(O(Function("AnimLength"))).NameConst(N("Walk")).EndParms(); });
  // 20 frames at 10 per second. The length belongs to the sequence, so the doubled rate on channel
  // 1 does not shorten it.
  EXPECT_FLOAT_EQ(Length, 2.f);
  // GetBoneCoords of bone B2: 20 above the actor; an unknown name gives the root.
  EXPECT_NEAR(BoneCoords("B2").Origin.Z, 20.f, 1e-3f);
  EXPECT_NEAR(BoneCoords("Nose").Origin.Z, 0.f, 1e-3f);
  // The default set stays linked unless forced.
  Call<UIntProperty, INT>([&](FScriptAssembler& A) {
    // With the second argument left out the unlink is not forced and the mesh's default set stays.
    // The same call with True removes it.
    A.FinalFunction(O(Function("UnlinkSkelAnim"))).ObjectConst(O(Anim)).Nothing().EndParms();
  });
  EXPECT_EQ(Inst->AnimLinkups.Num(), 1);
  Call<UIntProperty, INT>([&](FScriptAssembler& A) {
    A.FinalFunction(O(Function("UnlinkSkelAnim"))).ObjectConst(O(Anim)).True().EndParms();
  });
  EXPECT_EQ(Inst->AnimLinkups.Num(), 0);
  Call<UIntProperty, INT>([](FScriptAssembler& A) {
    A.FinalFunction(O(Function("StopAnimating"))).Nothing().EndParms();
  });
  EXPECT_FALSE(Inst->IsAnimating(1));
}

// Collects the script machine's reports.
struct FScriptReports : public FOutputDevice {
  std::string All;
  void Serialize(const TCHAR* Text, EName Event) override { All += std::string(Text) + "\n"; }
};

TEST_F(AnimationNativesTest, WithoutAMeshTheNativesAnswerZeroAndTheQueriesSaySo) {
  FScriptReports Reports;
  FFrame::LogDevice.Forward = &Reports;
  Pawn->Mesh = nullptr;
  EXPECT_EQ(CallBool([](FScriptAssembler& A) { A.NativeCall(NATIVE_HasAnim).NameConst(N("Walk")).EndParms(); }), 0u);
  // Forward points at a local object, so it is cleared before the test ends. Only the HasAnim call
  // is captured; GetMeshName below is checked by its empty result alone.
  FFrame::LogDevice.Forward = nullptr;
  EXPECT_NE(Reports.All.find("HasAnim: No mesh"), std::string::npos) << Reports.All;
  const FString Name =
      Call<UStrProperty, FString>([](FScriptAssembler& A) { A.FinalFunction(O(Function("GetMeshName"))).EndParms(); });
  EXPECT_EQ(Name, FString());
}

}  // namespace
