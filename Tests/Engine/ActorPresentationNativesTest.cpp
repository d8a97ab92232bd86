// The actor's sound, feedback, audio-effect, projector and branch-exclusion
// natives and the HUD's line native, called from assembled bytecode where
// script calls them; the owned sound heard on a network client.
#include <gtest/gtest.h>

#include <vector>

#include "Core/CoreInit.h"
#include "Core/Object/Class.h"
#include "Core/Object/Package.h"
#include "Core/Object/Property.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineActors.h"
#include "Engine/Actors/EngineClasses.h"
#include "Engine/Actors/ActorPresentation.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Animation/AnimPawn.h"
#include "Engine/Animation/SkeletalMesh.h"
#include "Engine/Client/AudioSubsystem.h"
#include "Tests/Support/Engine/TestClient.h"
#include "Engine/Client/Sound.h"
#include "Engine/Game/Level.h"
#include "Engine/Render/Projector.h"
#include "Tests/Support/Engine/GameEngineTestDoubles.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tests/Support/Engine/PresentationTestDoubles.h"
#include "Tests/Support/Engine/RecordingRenderInterface.h"
#include "Tests/Support/Engine/SceneTestDoubles.h"
#include "Tests/Support/EngineFixtures/SkeletalTestMeshes.h"
#include "Tests/Support/TestNativePackageScript.h"
#include "Tools/ScriptKit/ScriptAssembler.h"

namespace {

// These numbers serve two ends: they index GNatives in the first test, and NativeCall puts them
// into the assembled bytecode of the later ones. A changed number therefore has to agree with the
// slot the engine registers.
constexpr INT NATIVE_Subtract_ColorColor = 549;
constexpr INT NATIVE_Multiply_FloatColor = 550;
constexpr INT NATIVE_Add_ColorColor = 551;
constexpr INT NATIVE_Multiply_ColorFloat = 552;
constexpr INT NATIVE_PlayFeedbackEffect = 566;
constexpr INT NATIVE_StopFeedbackEffect = 567;
constexpr INT NATIVE_ForceFeedbackSupported = 568;

// Script reaches a native either through its slot in GNatives or through a lookup by name, and the
// test covers both ways. Registration comes first, before the table and the lookups are read.
TEST(ActorPresentationNatives, TheNumberedNativesSitAtTheirNumbersAndTheRestAreFoundByName) {
  RegisterEngineClasses();
  struct FCase {
    INT Number;
    Native Function;
  } Cases[] = {
      {NATIVE_Subtract_ColorColor, static_cast<Native>(&AActor::execSubtract_ColorColor)},
      {NATIVE_Multiply_FloatColor, static_cast<Native>(&AActor::execMultiply_FloatColor)},
      {NATIVE_Add_ColorColor, static_cast<Native>(&AActor::execAdd_ColorColor)},
      {NATIVE_Multiply_ColorFloat, static_cast<Native>(&AActor::execMultiply_ColorFloat)},
      {NATIVE_PlayFeedbackEffect, static_cast<Native>(&AActor::execPlayFeedbackEffect)},
      {NATIVE_StopFeedbackEffect, static_cast<Native>(&AActor::execStopFeedbackEffect)},
      {NATIVE_ForceFeedbackSupported, static_cast<Native>(&AActor::execForceFeedbackSupported)},
  };
  // The number is streamed so that a failure tells which slot holds the wrong function.
  for (const FCase& C : Cases)
    EXPECT_TRUE(GNatives[C.Number] == C.Function) << C.Number;
  // A lookup name is built from "int", the C++ class and the exec method, so AActor's execClock is
  // asked for as intAActorexecClock. HUD, volume and weapon natives are asked of their own class's
  // lookup function.
  for (const char* Name :
       {"intAActorexecSetAmbientSound", "intAActorexecLuminosityFromColor", "intAActorexecDrawDebugLine",
        "intAActorexecGetRenderBoundingSphere", "intAActorexecClock", "intAActorexecUnClock",
        "intAActorexecDebugClock", "intAActorexecDebugUnclock", "intAActorexecPerf_Begin", "intAActorexecPerf_End",
        "intAActorexecPerf_End_us", "intAActorexecPerf_Start", "intAActorexecPerf_Stop",
        "intAActorexecSetScriptedAudioEffect", "intAActorexecClearScriptedAudioEffect",
        "intAActorexecIncRenderRevision", "intAActorexecSetSkeletalBranchExclusion",
        "intAActorexecUnsetSkeletalBranchExclusion", "intAActorexecGetLanguage",
        "intAActorexecFindClassFromString"})
    EXPECT_NE(FindEngineAActorNative(Name), nullptr) << Name;
  EXPECT_NE(FindEngineAHUDNative("intAHUDexecDraw3DLine"), nullptr);
  EXPECT_NE(FindEngineAVolumeNative("intAVolumeexecEncompasses"), nullptr);
  EXPECT_NE(FindEngineAWeaponNative("intAWeaponexecRenderOverlays"), nullptr);
}

// Sets up an actor of a script class together with an engine, a client and an audio device that
// are test doubles, and puts the engine and the device into the globals. The tests assemble
// bytecode that calls a native, run it on the actor, then read the actor's fields or
// GGameEngineLog, the log the doubles write to.
class ActorPresentationNativesTest : public FEngineLevelTest {
public:
  UClass* Class = nullptr;
  // Its name, Presenter, shows up in the log line for ambient sounds, so renaming it breaks that
  // expectation.
  AActor* Actor = nullptr;
  UTestGameEngine* Engine = nullptr;
  UTestFrameClient* Client = nullptr;
  UTestRecordingAudio* Audio = nullptr;
  UEngine* SavedEngine = nullptr;
  UAudioSubsystem* SavedAudio = nullptr;

  // The lookup sits in a static local, so it is added once per process although SetUp runs for
  // each test. The base SetUp has to come before the actor is filled in, because Level and Info
  // are taken from it.
  void SetUp() override {
    // The HUD's by-name natives bind as the packages load.
    static const INT HUDLookup = AddNativeLookup(FindEngineAHUDNative);
    (void)HUDLookup;
    FEngineLevelTest::SetUp();
    GGameEngineLog.clear();
    Class = MakeTestScriptClass("PresentationActor", AActor::StaticClass());
    Actor = (AActor*)Make(Class, "Presenter");
    Actor->XLevel = Level;
    Actor->LevelInfo = Info;
    Engine = (UTestGameEngine*)Make(UTestGameEngine::StaticClass());
    Client = (UTestFrameClient*)Make(UTestFrameClient::StaticClass());
    Audio = (UTestRecordingAudio*)Make(UTestRecordingAudio::StaticClass());
    // The doubles hang on the engine and the device is also made global below. Some natives go
    // through the engine and others through GAudioDevice, and tests clear one or the other to tell
    // them apart.
    Engine->Client = Client;
    Engine->AudioDevice = Audio;
    // The old values have to be read before the globals are overwritten, or TearDown would put the
    // doubles back.
    SavedEngine = GEngine;
    SavedAudio = GAudioDevice;
    GEngine = Engine;
    GAudioDevice = Audio;
  }
  // The globals are restored before the base class tears down, so during that step they no longer
  // point at this test's doubles. The log is a global too and is emptied so that the next test's
  // exact comparisons start from nothing.
  void TearDown() override {
    GEngine = SavedEngine;
    GAudioDevice = SavedAudio;
    GGameEngineLog.clear();
    FEngineLevelTest::TearDown();
  }
  // Runs the call in a new function of the actor's class.
  void Run(const std::function<void(FScriptAssembler&)>& Call) {
    // The INT result is discarded. Callers judge the native by what it changed or logged.
    Eval<UIntProperty, INT>(Actor, Class, Call);
  }
  // The search goes through the class's default object, so no instance of the owner is needed.
  // Several tests check the result for null before they put it into bytecode.
  static UFunction* Function(UClass* Owner, const char* Name) {
    return Owner->GetDefaultObject()->FindFunction(FName(Name));
  }
  // Runs "T = Start; Native(T); return T" for a native of one float by reference.
  FLOAT CallWithFloat(const char* Native, FLOAT Start) {
    // The counter gives each call its own function name within Class, FloatCall0, FloatCall1 and
    // so on, since one test may call this helper several times.
    FTestScriptFunction Builder(Class, *FString::Printf("FloatCall%d", FloatCalls++));
    Builder.Return<UFloatProperty>();
    UFloatProperty* Local = Builder.Local<UFloatProperty>("T");
    UFunction* F = Builder.Finish();
    FScriptAssembler A;
    // The start value is stored in a local first because a by-reference parameter needs a variable
    // to write to. The return statement then reads that same local, so the caller sees what the
    // native left there, or Start if it wrote nothing.
    A.Let().LocalVariable(O(Local)).FloatConst(Start);
    A.FinalFunction(O(Function(AActor::StaticClass(), Native))).LocalVariable(O(Local)).EndParms();
    A.Return().LocalVariable(O(Local));
    SetScript(F, A.MemoryForm());
    // The function takes no parameters, so its return value is the whole parameter block and a
    // single FLOAT is enough room for it.
    FLOAT Result = 0.f;
    Actor->ProcessEvent(F, &Result);
    return Result;
  }
  // The test framework builds a new fixture object for each test, so the count restarts at 0.
  INT FloatCalls = 0;
};

TEST_F(ActorPresentationNativesTest, TheClockAndProfilingNativesReportMillisecondsAndKeepTheirLevels) {
  // The cycle length is a global that is fixed here to make the conversion predictable, and it is
  // put back at the end of the test.
  const DOUBLE SavedSecondsPerCycle = GSecondsPerCycle;
  GSecondsPerCycle = 1e-6;
  EXPECT_FLOAT_EQ(CallWithFloat("Clock", 5.f), 5.f) << "Clock does nothing";
  // 2500 cycles at 1e-6 seconds are 0.0025 seconds, which is 2.5 milliseconds.
  EXPECT_FLOAT_EQ(CallWithFloat("UnClock", 2500.f), 2.5f) << "2500 cycles of a microsecond";
  GScriptProfiler.Reset();
  UFunction* Begin = Function(AActor::StaticClass(), "Perf_Begin");
  ASSERT_NE(Begin, nullptr);
  // Seventeen begins run into the profiler's limit: the level stops at 15 and the last two are not
  // counted. The two ends that follow therefore bring it to 13, not to 15.
  for (INT i = 0; i < 17; i++)
    Run([&](FScriptAssembler& A) { A.FinalFunction(O(Begin)).StringConst("Loop").EndParms(); });
  EXPECT_EQ(GScriptProfiler.Level, 15);
  for (const char* End : {"Perf_End", "Perf_End_us"}) {
    UFunction* F = Function(AActor::StaticClass(), End);
    ASSERT_NE(F, nullptr) << End;
    Run([&](FScriptAssembler& A) { A.FinalFunction(O(F)).EndParms(); });
  }
  EXPECT_EQ(GScriptProfiler.Level, 13);
  // Thirteen levels are still open here. The reset clears them, so that Perf_Start can be seen to
  // go to 1 and Perf_Stop back to 0.
  GScriptProfiler.Reset();
  UFunction* Start = Function(AActor::StaticClass(), "Perf_Start");
  Run([&](FScriptAssembler& A) { A.FinalFunction(O(Start)).EndParms(); });
  EXPECT_EQ(GScriptProfiler.Level, 1);
  // Starting from -1 shows that Perf_Stop really wrote the variable, since an untouched one would
  // fail the lower bound. The upper bound is loose because the time is measured, not set.
  const FLOAT Milliseconds = CallWithFloat("Perf_Stop", -1.f);
  EXPECT_GE(Milliseconds, 0.f);
  EXPECT_LT(Milliseconds, 5000.f);
  EXPECT_EQ(GScriptProfiler.Level, 0);
  GScriptProfiler.Reset();
  GSecondsPerCycle = SavedSecondsPerCycle;
}

TEST_F(ActorPresentationNativesTest, TheSmallQueriesAnswerThroughTheirNatives) {
  UFunction* IncRenderRevision = Function(AActor::StaticClass(), "IncRenderRevision");
  // Starting at 41 tells an increment from a plain assignment of 1.
  Actor->RenderRevision = 41;
  Run([&](FScriptAssembler& A) { A.FinalFunction(O(IncRenderRevision)).EndParms(); });
  EXPECT_EQ(Actor->RenderRevision, 42);
  UFunction* GetLanguage = Function(AActor::StaticClass(), "GetLanguage");
  // The two template arguments have to describe the same return value: the script property type
  // and the C++ type that receives it, here UStrProperty with FString.
  const FString Language = Eval<UStrProperty, FString>(
      Actor, Class, [&](FScriptAssembler& A) { A.FinalFunction(O(GetLanguage)).EndParms(); });
  EXPECT_STREQ(*Language, UObject::GetLanguage());
  UFunction* Luminosity = Function(AActor::StaticClass(), "LuminosityFromColor");
  // The colour argument is read from the actor's own LightingColor through its property, so the
  // field has to be set before the call runs.
  UStructProperty* Colour = FindField<UStructProperty>(AActor::StaticClass(), "LightingColor");
  Actor->LightingColor = FColor(255, 255, 255, 255);
  const FLOAT Bright = Eval<UFloatProperty, FLOAT>(Actor, Class, [&](FScriptAssembler& A) {
    A.FinalFunction(O(Luminosity)).InstanceVariable(O(Colour)).EndParms();
  });
  EXPECT_FLOAT_EQ(Bright, FColor(255, 255, 255, 255).FBrightness());
  // Loaded classes only: a class of a package that is not loaded is none,
  // and the package stays unloaded.
  UFunction* FindClass = Function(AActor::StaticClass(), "FindClassFromString");
  auto Find = [&](const char* Name) {
    return Eval<UObjectProperty, UClass*>(
        Actor, Class, [&](FScriptAssembler& A) { A.FinalFunction(O(FindClass)).StringConst(Name).EndParms(); },
        UClass::StaticClass());
  };
  // A bare class name and one qualified by its package lead to the same class.
  EXPECT_EQ(Find("Pawn"), APawn::StaticClass());
  EXPECT_EQ(Find("Engine.Pawn"), APawn::StaticClass());
  EXPECT_EQ(Find("EngineTestNeverLoaded.Thing"), nullptr);
  // Asking for the class must not create its package as a side effect, so the package is looked
  // for afterwards.
  EXPECT_EQ(UObject::StaticFindObject(UPackage::StaticClass(), nullptr, "EngineTestNeverLoaded"), nullptr);
}

// A mesh actor's sphere is carried by the mesh instance's transform, any
// other actor's by its own.
TEST_F(ActorPresentationNativesTest, TheRenderBoundingSphereIsInWorldSpace) {
  UFunction* Sphere = Function(AActor::StaticClass(), "GetRenderBoundingSphere");
  ASSERT_NE(Sphere, nullptr);
  // The mesh's origin lies 500 below its bones: its transform lifts them.
  USkeletalMesh* Mesh = MakeTestChainMesh(2, "Lifted");
  Mesh->MeshOrigin = FVector(0.f, 0.f, -500.f);
  Actor->Mesh = Mesh;
  // With a scale of 1, collision radius 3 and height 4 give a sphere radius of 5, the square root
  // of 9 + 16. Both cases below expect it as W.
  Actor->CollisionRadius = 3.f;
  Actor->CollisionHeight = 4.f;
  Actor->Location = FVector(10.f, 0.f, 0.f);
  Actor->DrawScale = 1.f;
  Actor->DrawScale3D = FVector(1.f, 1.f, 1.f);
  // Both draw types keep the actor's X of 10. Type 2 goes through the mesh instance, where an
  // origin of -500 raises the centre to Z 500; type 8 uses the actor's own transform and stays at
  // Z 0, although the mesh is still set.
  struct FCase {
    BYTE DrawType;
    FPlane Expected;
  } Cases[] = {{2, FPlane(10.f, 0.f, 500.f, 5.f)}, {8, FPlane(10.f, 0.f, 0.f, 5.f)}};
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.DrawType);
    Actor->DrawType = C.DrawType;
    FTestScriptFunction Builder(Class, *FString::Printf("Sphere%d", C.DrawType));
    UStructProperty* Return = Builder.Return<UStructProperty>();
    // A struct property does not say by itself which struct it holds, so it is pointed at Plane
    // before Finish completes the function.
    Return->Struct = FindObject<UStruct>(UObject::StaticClass(), "Plane");
    ASSERT_NE(Return->Struct, nullptr);
    UFunction* F = Builder.Finish();
    FScriptAssembler A;
    A.Return().FinalFunction(O(Sphere)).EndParms();
    SetScript(F, A.MemoryForm());
    // No expected component is 9, so a component the native leaves unwritten fails its check.
    FPlane Result(9.f, 9.f, 9.f, 9.f);
    Actor->ProcessEvent(F, &Result);
    EXPECT_NEAR(Result.X, C.Expected.X, 1e-3f);
    EXPECT_NEAR(Result.Y, C.Expected.Y, 1e-3f);
    EXPECT_NEAR(Result.Z, C.Expected.Z, 1e-3f);
    EXPECT_NEAR(Result.W, C.Expected.W, 1e-3f);
  }
  Actor->Mesh = nullptr;
}

TEST_F(ActorPresentationNativesTest, PlayFeedbackEffectPassesTheNameToTheClientAndAnyOtherClientIgnoresIt) {
  Run([](FScriptAssembler& A) { A.NativeCall(NATIVE_PlayFeedbackEffect).StringConst("Grenade").EndParms(); });
  EXPECT_EQ(GGameEngineLog, std::vector<std::string>{"PlayFeedbackEffect Grenade"});
  // A client that is not the platform's, and no client at all.
  UClient* Headless = (UClient*)Make(UTestClient::StaticClass());
  // The same bytecode runs with both clients and must add nothing to the log, so its size stays at
  // the one entry from the first call.
  for (UClient* Other : {Headless, (UClient*)nullptr}) {
    Engine->Client = Other;
    Run([](FScriptAssembler& A) { A.NativeCall(NATIVE_PlayFeedbackEffect).StringConst("Grenade").EndParms(); });
  }
  EXPECT_EQ(GGameEngineLog.size(), 1u);
  // The loop has left the engine without a client, and the native still answers true. A true
  // result arrives with the top bit of the DWORD set, so comparing it with 1 would fail.
  const DWORD Supported = Eval<UBoolProperty, DWORD>(
      Actor, Class, [](FScriptAssembler& A) { A.NativeCall(NATIVE_ForceFeedbackSupported).EndParms(); });
  EXPECT_EQ(Supported, 0x80000000u);
}

TEST_F(ActorPresentationNativesTest, ClearScriptedAudioEffectReachesTheEnginesAudioDeviceWhenThereIsOne) {
  UFunction* Clear = Function(AActor::StaticClass(), "ClearScriptedAudioEffect");
  ASSERT_NE(Clear, nullptr);
  UFunction* Set = Function(AActor::StaticClass(), "SetScriptedAudioEffect");
  ASSERT_NE(Set, nullptr);
  // The native has no effect but is still given its string and three floats, since script passes
  // them and the bytecode after them has to be reached.
  Run([&](FScriptAssembler& A) {
    A.FinalFunction(O(Set)).StringConst("Cave").FloatConst(1.f).FloatConst(2.f).FloatConst(3.f).EndParms();
  });
  EXPECT_TRUE(GGameEngineLog.empty()) << "setting an effect does nothing";
  Run([&](FScriptAssembler& A) { A.FinalFunction(O(Clear)).EndParms(); });
  EXPECT_EQ(GGameEngineLog, std::vector<std::string>{"ClearScriptedI3DL2Effect"});
  // Only the engine's own pointer is cleared; GAudioDevice still holds the recording device. The
  // unchanged log shows that the native goes through the engine and copes with a null device
  // there.
  Engine->AudioDevice = nullptr;
  Run([&](FScriptAssembler& A) { A.FinalFunction(O(Clear)).EndParms(); });
  EXPECT_EQ(GGameEngineLog.size(), 1u);
}

TEST_F(ActorPresentationNativesTest, AnAmbientSoundIsTrackedWhenAnActorWithoutOneGetsOne) {
  UFunction* SetAmbient = Function(AActor::StaticClass(), "SetAmbientSound");
  ASSERT_NE(SetAmbient, nullptr);
  USound* Hum = (USound*)Make(USound::StaticClass());
  USound* Buzz = (USound*)Make(USound::StaticClass());
  // Sends the sound through bytecode, with null written as the "no object" token because there is
  // no object to name in a constant.
  auto SetTo = [&](USound* Sound) {
    Run([&](FScriptAssembler& A) {
      A.FinalFunction(O(SetAmbient));
      if (Sound)
        A.ObjectConst(O(Sound));
      else
        A.NoObject();
      A.EndParms();
    });
  };
  // The device is told when the actor goes from no sound to a sound. None to Hum logs once, Hum to
  // Buzz and Buzz to none log nothing, and none to Hum logs the second entry.
  SetTo(Hum);
  EXPECT_EQ(Actor->AmbientSound, Hum);
  EXPECT_EQ(GGameEngineLog, std::vector<std::string>{"AddAmbientActor Presenter"});
  SetTo(Buzz);
  EXPECT_EQ(Actor->AmbientSound, Buzz);
  SetTo(nullptr);
  EXPECT_EQ(Actor->AmbientSound, nullptr);
  EXPECT_EQ(GGameEngineLog.size(), 1u) << "a change or none does not register again, nor unregister";
  SetTo(Hum);
  EXPECT_EQ(GGameEngineLog.size(), 2u);
  // Here the global is cleared while the engine keeps its device. The sound is set to none first
  // so that setting Buzz is again a change that would register.
  GAudioDevice = nullptr;
  Actor->SetAmbientSound(nullptr);
  Actor->SetAmbientSound(Buzz);
  EXPECT_EQ(Actor->AmbientSound, Buzz) << "without a device the sound is still set";
}

TEST_F(ActorPresentationNativesTest, TheColourOperatorsRunAtTheirNumbers) {
  UStructProperty* Colour = FindField<UStructProperty>(AActor::StaticClass(), "LightingColor");
  ASSERT_NE(Colour, nullptr);
  // The results are clamped: 200 times 1.5 is 300 and becomes 255, 100 becomes 150, and a scale of
  // -1 gives 0. The fourth component stays 7 whatever the scale.
  Actor->LightingColor = FColor(200, 100, 0, 7);
  struct FCase {
    INT Native;
    FLOAT Scale;
    FColor Expected;
  } Cases[] = {{NATIVE_Multiply_ColorFloat, 1.5f, FColor(255, 150, 0, 7)},
               {NATIVE_Multiply_ColorFloat, -1.f, FColor(0, 0, 0, 7)},
               {NATIVE_Multiply_FloatColor, 0.5f, FColor(100, 50, 0, 7)}};
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.Native);
    // The scale is part of the name because one operator appears twice in the table, and two
    // functions of the class must not share a name.
    FTestScriptFunction Builder(Class, *FString::Printf("Colour%d_%g", C.Native, (double)C.Scale));
    UStructProperty* Return = Builder.Return<UStructProperty>();
    Return->Struct = Colour->Struct;
    UFunction* F = Builder.Finish();
    FScriptAssembler A;
    A.Return().NativeCall(C.Native);
    // Operands are read in the order they are written in the bytecode, so the float comes second
    // for one operator and first for the other.
    if (C.Native == NATIVE_Multiply_ColorFloat)
      A.InstanceVariable(O(Colour)).FloatConst(C.Scale);
    else
      A.FloatConst(C.Scale).InstanceVariable(O(Colour));
    A.EndParms();
    SetScript(F, A.MemoryForm());
    // The starting value matches none of the expected colours, so a result that is not written is
    // noticed.
    FColor Result(1, 2, 3, 4);
    Actor->ProcessEvent(F, &Result);
    EXPECT_EQ(Result, C.Expected);
  }
}

// On a network client the sound is offered to the controllers of the
// client's viewports that are in the actor's level, with one handle.
TEST_F(ActorPresentationNativesTest, ANetworkClientOffersTheSoundToItsViewportsPlayersInThisLevel) {
  std::vector<FHeardSound> Heard;
  // Three controllers cover the cases: Here has a viewport and is in the level, Elsewhere has a
  // viewport but is not put in the level, and Listed is a player in the level's controller list
  // without a viewport. Only Here should hear the sound.
  ATestHearingController* Here = (ATestHearingController*)Make(ATestHearingController::StaticClass());
  ATestHearingController* Elsewhere = (ATestHearingController*)Make(ATestHearingController::StaticClass());
  ATestHearingController* Listed = (ATestHearingController*)Make(ATestHearingController::StaticClass());
  for (ATestHearingController* C : {Here, Elsewhere, Listed})
    C->Heard = &Heard;
  Here->XLevel = Level;
  Listed->XLevel = Level;
  Listed->ControllerFlags = AController::bIsPlayer;
  Info->FirstController = Listed;
  Client->NewViewport(NAME_None)->PlayerActor = Here;
  Client->NewViewport(NAME_None)->PlayerActor = Elsewhere;
  // A viewport without a player has to be passed over.
  Client->NewViewport(NAME_None);
  Info->NetworkMode = NM_Client;
  // The call hands out 7 and moves the counter to 8, so one handle is used up however many
  // viewports are looked at.
  Level->NextSoundHandle = 7;
  USound* Sound = (USound*)Make(USound::StaticClass());
  EXPECT_EQ(Actor->PlayOwnedSound(Sound, 1, 1.f, 0, 100.f, 1.f, 0, 0, NAME_None), 7);
  ASSERT_EQ(Heard.size(), 1u) << "only the viewport's controller in this level; the controller list is not asked";
  EXPECT_EQ(Heard[0].Handle, 7);
  EXPECT_EQ(Level->NextSoundHandle, 8);
  Info->NetworkMode = NM_Standalone;
  Info->FirstController = nullptr;
  // Heard is a local vector, so the controllers must let go of its address before the test
  // returns.
  for (ATestHearingController* C : {Here, Elsewhere, Listed})
    C->Heard = nullptr;
}

TEST_F(ActorPresentationNativesTest, AttachingDropsExpiredProjectionsAndHoldsEachProjectionOnce) {
  AProjector* Projector = (AProjector*)Make(AProjector::StaticClass());
  // Records on the stack: each keeps one reference of the test's, so that
  // no drop releases them.
  FProjectorRenderInfo Old, New;
  // One reference stands for the test and one for the entry in the actor's list. Dropping the
  // entry therefore takes the count from 2 to 1, not to 0.
  Old.AddReference();
  Old.AddReference();
  Old.Expires = 10.0;
  Actor->DynamicProjectors.AddItem(&Old);
  New.AddReference();
  // At 12.5 the old projection, which expires at 10, is past its time. New starts with the test's
  // single reference.
  Info->ElapsedTime = 12.5f;
  Projector->RenderInfo = &New;
  // The attach goes over the entries already held, drops Old without stamping its render time, and
  // then adds New with a reference of its own. New joins after that pass, so its render time is
  // still 0.
  Actor->AttachProjector(Projector);
  EXPECT_EQ(Old.LastRenderTime, 0.0);
  EXPECT_EQ(Old.ReferenceCount, 1) << "the expired projection dropped the actor's reference";
  ASSERT_EQ(Actor->DynamicProjectors.Num(), 1);
  EXPECT_EQ(Actor->DynamicProjectors(0), &New);
  EXPECT_EQ(New.ReferenceCount, 2);
  EXPECT_EQ(New.LastRenderTime, 0.0);
  // Now New is found in the list, which stamps it with 12.5 and leaves both the list and its count
  // of 2 as they were.
  Actor->AttachProjector(Projector);
  EXPECT_EQ(Actor->DynamicProjectors.Num(), 1);
  EXPECT_EQ(New.ReferenceCount, 2) << "a second attach takes no reference that no entry would drop";
  EXPECT_EQ(New.LastRenderTime, 12.5) << "the held projection was asked once";
  // A projector without render info and a null projector both leave the list alone.
  Projector->RenderInfo = nullptr;
  Actor->AttachProjector(Projector);
  Actor->AttachProjector(nullptr);
  EXPECT_EQ(Actor->DynamicProjectors.Num(), 1);
  // The list holds plain pointers to records on this stack, so it is emptied before they go out of
  // scope. Emptying it does not touch their counts.
  Actor->DynamicProjectors.Empty();
}

TEST_F(ActorPresentationNativesTest, BranchExclusionKeepsEachKnownBoneOnceAndRemovesItWhole) {
  // Bone 0 is the jaw.
  USkeletalMesh* Mesh = MakeTestChainMesh(2, "Jawed");
  Mesh->RefSkeleton(0).Name = FName("jaw");
  Actor->Mesh = Mesh;
  // Naming the same bone twice gives one entry, and a bone the mesh does not have gives none. The
  // entry is the bone's index, 0, not its name.
  Actor->SetSkeletalBranchExclusion(FName("jaw"));
  Actor->SetSkeletalBranchExclusion(FName("jaw"));
  Actor->SetSkeletalBranchExclusion(FName("tail"));
  ASSERT_EQ(Actor->ExcludedBoneBranches.Num(), 1);
  EXPECT_EQ(Actor->ExcludedBoneBranches(0), 0);
  // The duplicate is added to the array directly, because the setter refuses to make one. It lets
  // the removal below show that it does not stop at the first match.
  Actor->ExcludedBoneBranches.AddItem(0);
  Actor->UnsetSkeletalBranchExclusion(FName("tail"));
  EXPECT_EQ(Actor->ExcludedBoneBranches.Num(), 2) << "an unknown bone changes nothing";
  Actor->UnsetSkeletalBranchExclusion(FName("jaw"));
  EXPECT_EQ(Actor->ExcludedBoneBranches.Num(), 0) << "every occurrence goes";
  Actor->Mesh = nullptr;
  // Bone names are resolved through the mesh, so without one even a name that worked before adds
  // nothing.
  Actor->SetSkeletalBranchExclusion(FName("jaw"));
  EXPECT_EQ(Actor->ExcludedBoneBranches.Num(), 0) << "no skeletal mesh";
}

// A HUD draws its line through the viewport of the player controller whose
// HUD it is, and only while that viewport holds a render interface.
TEST_F(ActorPresentationNativesTest, Draw3DLineBatchesOneLineOnThePlayersViewport) {
  UClass* HUDClass = MakeTestScriptClass("PresentationHUD", AHUD::StaticClass());
  AHUD* HUD = (AHUD*)Make(HUDClass, "TestHUD");
  HUD->LevelInfo = Info;
  HUD->LightingColor = FColor(10, 20, 30, 255);
  // The HUD holds no link to its player here. The link runs the other way, from the level's first
  // controller through HudObject, and the steps below complete that chain piece by piece.
  APlayerController* PC = (APlayerController*)Make(APlayerController::StaticClass());
  PC->HudObject = HUD;
  Info->FirstController = PC;
  UViewport* Viewport = (UViewport*)Make(UViewport::StaticClass());
  FRecordingRenderInterface RI;
  UFunction* Draw3DLine = Function(AHUD::StaticClass(), "Draw3DLine");
  ASSERT_NE(Draw3DLine, nullptr);
  UStructProperty* Colour = FindField<UStructProperty>(AActor::StaticClass(), "LightingColor");
  // Runs on the HUD and its own class, which is why it calls Eval itself and not the fixture's
  // Run. LightingColor is declared on AActor, so the same property also reads the HUD's colour.
  auto Draw = [&] {
    Eval<UIntProperty, INT>(HUD, HUDClass, [&](FScriptAssembler& A) {
      A.FinalFunction(O(Draw3DLine)).VectorConst(1, 2, 3).VectorConst(4, 5, 6).InstanceVariable(O(Colour)).EndParms();
    });
  };
  Draw();  // no player
  PC->Player = Viewport;
  Draw();  // a viewport that is not being drawn
  EXPECT_TRUE(RI.Calls.empty());
  Viewport->RenderInterface = &RI;
  Draw();
  // One line costs four calls on the interface. The last number of the draw call counts lines: it
  // is 1 here and 2 in the batcher test that draws two.
  EXPECT_EQ(RI.Calls, (std::vector<std::string>{"SetDynamicStream", "SetIndexBuffer None 0",
                                                "SetMaterial 5 " + std::string(FBuiltInShaders::GetFinalBlend()->GetName()),
                                                "DrawPrimitive 4 1"}));
  ASSERT_EQ(RI.Lines.size(), 2u);
  EXPECT_EQ(RI.Lines[0].Position, FVector(1, 2, 3));
  EXPECT_EQ(RI.Lines[1].Position, FVector(4, 5, 6));
  EXPECT_EQ(RI.Lines[1].Color, FColor(10, 20, 30, 255));
  // The controller keeps its viewport and render interface, so the missing HUD link alone has to
  // stop the draw.
  PC->HudObject = nullptr;
  Draw();
  EXPECT_EQ(RI.Calls.size(), 4u) << "not this controller's HUD";
  Info->FirstController = nullptr;
}

TEST(LineBatcher, AnEmptyBatchLeavesTheInterfaceAloneAndAFlushEmptiesTheBatch) {
  FRecordingRenderInterface RI;
  {
    // The inner scope ends the batcher's life before the check, so its destructor is covered as
    // well.
    FLineBatcher Empty(&RI);
  }
  EXPECT_TRUE(RI.Calls.empty());
  // Declared after the interface it writes to, so it is destroyed first and its destructor still
  // finds that interface alive.
  FLineBatcher Batcher(&RI);
  Batcher.DrawLine(FVector(0, 0, 0), FVector(1, 0, 0), FColor(1, 2, 3, 4));
  Batcher.DrawLine(FVector(0, 0, 0), FVector(0, 1, 0), FColor(1, 2, 3, 4));
  // Two lines are four vertices of 16 bytes, 12 for the position and 4 for the colour, which makes
  // 64.
  EXPECT_EQ(Batcher.GetSize(), 64);
  FVertexComponent Components[4];
  ASSERT_EQ(Batcher.GetComponents(Components), 2);
  EXPECT_EQ(Components[0].Function, FVF_Position);
  EXPECT_EQ(Components[1].Type, CT_Color);
  Batcher.Flush();
  EXPECT_EQ(RI.Calls.back(), "DrawPrimitive 4 2");
  EXPECT_EQ(Batcher.NumVerts(), 0);
  // The first flush emptied the batch, so the second adds nothing and the total stays at four
  // calls.
  Batcher.Flush();
  EXPECT_EQ(RI.Calls.size(), 4u);
}

}  // namespace

// The HUD's list of animated pawns holds animated pawns, as script sees it too.
TEST(ActorPresentationNatives, TheHUDsAnimatedPawnsAreAnimatedPawns) {
  const FScriptClassLayout* Layout = FindScriptClassLayout("Engine", "HUD");
  ASSERT_NE(Layout, nullptr);
  const FScriptMember* Member = nullptr;
  // A member may have no name, so that is tested before the comparison, which ignores case.
  for (INT i = 0; i < Layout->NumMembers; i++)
    if (Layout->Members[i].Name && appStricmp(Layout->Members[i].Name, "AnimatedPawns") == 0)
      Member = &Layout->Members[i];
  ASSERT_NE(Member, nullptr);
  // The kind is checked before the inner type is followed, since it is the array's element type
  // that the test is after.
  ASSERT_EQ(Member->Type->Kind, SK_Array);
  ASSERT_NE(Member->Type->Inner, nullptr);
  // The layout stores the address of the StaticClass function, not a class object, so the two
  // function addresses are compared and no class has to be registered first.
  EXPECT_EQ(Member->Type->Inner->Class, &AAnimPawn::StaticClass);
}
