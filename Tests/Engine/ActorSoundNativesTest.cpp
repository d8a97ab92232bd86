// The sound natives called from assembled bytecode: the offer's radius, the
// level's handles, music names, cue loading, the split-screen query, the
// results of plays that cannot happen and the voice-chat natives.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Core/Object/Class.h"
#include "Core/Object/Package.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineClasses.h"
#include "Engine/Actors/Info.h"
#include "Engine/Client/AudioSubsystem.h"
#include "Engine/Client/Sound.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/Level.h"
#include "Tests/Support/Engine/GameEngineTestDoubles.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tests/Support/Engine/SceneTestDoubles.h"
#include "Tests/Support/TestNativePackageScript.h"
#include "Tools/ScriptKit/ScriptAssembler.h"

// What the audio device below was asked.
std::vector<std::string> GSoundNativesLog;

// An audio device that registers every sound but those named "Stubborn" and
// records music requests and cues.
class UTestSoundNativesAudio : public UAudioSubsystem {
  DECLARE_CLASS(UTestSoundNativesAudio, UAudioSubsystem, CLASS_Transient, "EngineTest")

public:
  // ConditionalDestroy runs here, while the object still has this class's virtual functions.
  // Called from a base destructor, it would no longer reach overrides made in this class.
  virtual ~UTestSoundNativesAudio() { ConditionalDestroy(); }
  void RegisterSound(USound* Sound, INT) override {
    // Registration shows as the handle going from -1 to 0. "Stubborn" keeps its -1, which is how
    // the tests make a registration fail; a null sound is ignored.
    if (Sound && FString(Sound->GetName()) != FString("Stubborn"))
      Sound->Handle = 0;
  }
  void RegisterSoundCue(UCue* Cue, INT) override {
    GSoundNativesLog.push_back(std::string("RegisterSoundCue ") + Cue->GetName());
  }
  INT PlayMusic(FString Song, FLOAT FadeInTime, FLOAT* OutDuration, INT bLoop) override {
    GSoundNativesLog.push_back(std::string("PlayMusic ") + *Song + (OutDuration ? " with duration" : ""));
    // The log entry tells whether a duration pointer was passed, and the pointer is written only
    // when there is one. The fixed 42 lets a test see that the device's result gets back to
    // script.
    if (OutDuration) *OutDuration = 3.f;
    return 42;
  }
  INT GetNextVoiceChatterHandle() override {
    GSoundNativesLog.push_back("GetNextVoiceChatterHandle");
    return 9;
  }
  void ChangeVoiceChatter(FLumenAddr* Address, DWORD Handle, INT bFlagA, INT bFlagB) override {
    // The handle is printed as unsigned, so -2 from script appears as 4294967294. The address is
    // written out in full to show that both of its members arrived.
    GSoundNativesLog.push_back(*FString::Printf("ChangeVoiceChatter %d %s %u %d %d", Address->LumenAddrWord,
                                                *Address->LumenAddrString, Handle, bFlagA, bFlagB));
  }
  void LeaveVoiceChat() override { GSoundNativesLog.push_back("LeaveVoiceChat"); }
};
IMPLEMENT_CLASS(UTestSoundNativesAudio)
SCRIPT_LAYOUT_EMPTY(UTestSoundNativesAudio)

namespace {

// Index by which assembled bytecode calls PlaySound directly. The other actor sound functions here
// are called through their function objects instead.
constexpr INT NATIVE_PlaySound = 264;

// Fixture that runs sound natives as script would: a test assembles a call, Eval runs it on Actor,
// and the results are read from the returned value, from Heard, from Log and from the level's
// counter.
class ActorSoundNativesTest : public FEngineLevelTest {
public:
  UClass* Class = nullptr;
  AActor* Actor = nullptr;
  UTestGameEngine* Engine = nullptr;
  UTestFrameClient* Client = nullptr;
  UTestSoundNativesAudio* Audio = nullptr;
  ATestHearingController* Listener = nullptr;
  std::vector<FHeardSound> Heard;
  // A reference to the global log, because the device writes there without knowing the fixture.
  std::vector<std::string>& Log = GSoundNativesLog;
  USound* Sound = nullptr;

  void SetUp() override {
    FEngineLevelTest::SetUp();
    Class = MakeTestScriptClass("SoundMaker", AActor::StaticClass());
    Actor = (AActor*)Make(Class, "Maker");
    Actor->XLevel = Level;
    Actor->LevelInfo = Info;
    Engine = (UTestGameEngine*)Make(UTestGameEngine::StaticClass());
    Client = (UTestFrameClient*)Make(UTestFrameClient::StaticClass());
    Audio = (UTestSoundNativesAudio*)Make(UTestSoundNativesAudio::StaticClass());
    // The log outlives a single test, so it is emptied before the device can be used.
    Log.clear();
    Engine->Client = Client;
    Engine->AudioDevice = Audio;
    // The natives reach the audio device and the client through the level's engine. With this link
    // in place, clearing AudioDevice later is enough to test the case without a device.
    Level->Engine = Engine;
    Listener = (ATestHearingController*)Make(ATestHearingController::StaticClass());
    Listener->Heard = &Heard;
    Info->FirstController = Listener;
    Sound = (USound*)Make(USound::StaticClass(), "Bang");
    // Chosen to differ clearly from what script passes: a hundredth of it is 30.
    Sound->Radius = 3000.f;
    // Marks the sound as not yet registered, so that a change to 0 proves that the play registered
    // it.
    Sound->Handle = -1;
  }
  void TearDown() override {
    // Heard and Engine are unlinked from objects that the base fixture handles, before the members
    // they point to go away.
    Listener->Heard = nullptr;
    Info->FirstController = nullptr;
    Level->Engine = nullptr;
    FEngineLevelTest::TearDown();
  }
  // Looks the function up on the class's default object, so no instance is needed. It is static so
  // that the lambda without captures in the voice-chat test can use it too.
  static UFunction* Function(UClass* Owner, const char* Name) {
    return Owner->GetDefaultObject()->FindFunction(FName(Name));
  }
  // Runs one assembled call on Actor and gives its integer result.
  INT Int(const std::function<void(FScriptAssembler&)>& Call) { return Eval<UIntProperty, INT>(Actor, Class, Call); }
  // Writes just the start of a call and returns the assembler for the arguments. The caller must
  // finish with EndParms, even when it passes no arguments.
  FScriptAssembler& Call(FScriptAssembler& A, const char* Name) {
    return A.FinalFunction(O(Function(AActor::StaticClass(), Name)));
  }
};

}  // namespace

TEST_F(ActorSoundNativesTest, PlaySoundOffersAHundredthOfTheSoundsRadiusWhateverRadiusScriptGives) {
  Level->NextSoundHandle = 12;
  const INT Handle = Int([this](FScriptAssembler& A) {
    // The arguments are the sound, slot 2, volume 0.5, the no-override switch off and radius 50.
    // The pitch is left out and arrives as 1.
    A.NativeCall(NATIVE_PlaySound).ObjectConst(O(Sound)).ByteConst(2).FloatConst(0.5f).False().FloatConst(50.f).EndParms();
  });
  EXPECT_EQ(Handle, 12);
  ASSERT_EQ(Heard.size(), 1u);
  // The middle value is 3000 / 100 = 30; the 50 given by script has no effect.
  EXPECT_EQ(Heard[0].Parameters, FVector(0.5f, 30.f, 1.f));
  // Slot 2 with the switch off: 2 * 2 + 0 = 4 on top of the actor's index * 16.
  EXPECT_EQ(Heard[0].Id, Actor->GetIndex() * 16 + 2 * 2);
  EXPECT_EQ(Heard[0].Handle, 12);
  EXPECT_EQ(Sound->Handle, 0) << "registered on the way";
  EXPECT_EQ(Level->NextSoundHandle, 13);
}

// Owned, local and remote plays draw from one counter, so a handle names one play whatever its
// kind. Only who is offered the sound differs.
TEST_F(ActorSoundNativesTest, OwnedPlaysTakeConsecutiveHandlesAndALocalPlayBetweenTakesTheNext) {
  Level->NextSoundHandle = 100;
  auto Owned = [this](FScriptAssembler& A) { Call(A, "PlayOwnedSound").ObjectConst(O(Sound)).EndParms(); };
  auto Local = [this](FScriptAssembler& A) { Call(A, "PlayLocalSound").ObjectConst(O(Sound)).EndParms(); };
  EXPECT_EQ(Int(Owned), 100);
  EXPECT_EQ(Int(Owned), 101);
  // Handle 102 is used up although Heard gains nothing, which is why the next owned play gets 103
  // and not 102.
  EXPECT_EQ(Int(Local), 102);
  EXPECT_EQ(Int(Owned), 103);
  // The local play reached no controller of the list; the owned ones did, with
  // the default slot 1.
  ASSERT_EQ(Heard.size(), 3u);
  EXPECT_EQ(Heard[2].Handle, 103);
  // With slot and switch left out the identity adds 1 * 2 + 0 = 2.
  EXPECT_EQ(Heard[0].Id, Actor->GetIndex() * 16 + 2);
  // Remote plays reach the list only.
  EXPECT_EQ(Int([this](FScriptAssembler& A) { Call(A, "PlayRemoteSound").ObjectConst(O(Sound)).EndParms(); }), 104);
  EXPECT_EQ(Heard.size(), 4u);
}

// Both a null sound and one whose handle stays at -1 end the play before a handle is taken, so the
// counter stays at 5 and no controller is offered anything. The natives answer -1 here, while a
// direct PlayOwnedSound call with null returns 0.
TEST_F(ActorSoundNativesTest, PlaysWithoutASoundOrWithOneThatCannotRegisterGiveMinusOne) {
  USound* Stubborn = (USound*)Make(USound::StaticClass(), "Stubborn");
  Stubborn->Handle = -1;
  Level->NextSoundHandle = 5;
  for (USound* S : {(USound*)nullptr, Stubborn}) {
    EXPECT_EQ(Int([this, S](FScriptAssembler& A) { A.NativeCall(NATIVE_PlaySound).ObjectConst(O(S)).EndParms(); }), -1);
    EXPECT_EQ(Int([this, S](FScriptAssembler& A) { Call(A, "PlayOwnedSound").ObjectConst(O(S)).EndParms(); }), -1);
  }
  EXPECT_TRUE(Heard.empty());
  EXPECT_EQ(Level->NextSoundHandle, 5);
}

TEST_F(ActorSoundNativesTest, PlayMusicChangesDotsToUnderscoresAndAlwaysAsksForTheDuration) {
  // Script passes the song alone. The log still says "with duration", so the native supplies its
  // own place for the value.
  EXPECT_EQ(Int([this](FScriptAssembler& A) { Call(A, "PlayMusic").StringConst("Chapter1.Intro").EndParms(); }), 42);
  ASSERT_EQ(Log.size(), 1u);
  EXPECT_EQ(Log[0], "PlayMusic Chapter1_Intro with duration");
  // Without a device the native gives 0, and not the -1 that a failed sound play gives.
  Engine->AudioDevice = nullptr;
  EXPECT_EQ(Int([this](FScriptAssembler& A) { Call(A, "PlayMusic").StringConst("Theme").EndParms(); }), 0);
}

TEST_F(ActorSoundNativesTest, LoadSoundLoadsTheCueOfTheSoundPackageWithItsFirstDotAnUnderscore) {
  // The cue has to live in this package under this name, because LoadSound turns "Weapons.Rifle"
  // into "Weapons_Rifle" and looks for it there.
  UPackage* Everything = UObject::CreatePackage(nullptr, "EVERYTHING");
  UCue* Cue = (UCue*)UObject::StaticConstructObject(UCue::StaticClass(), Everything, FName("Weapons_Rifle"), 0,
                                                    nullptr, GError, nullptr);
  USound* Entry = (USound*)Make(USound::StaticClass(), "RifleShot");
  // Starts unregistered, so the 0 checked below shows that loading a cue registers the sounds in
  // it as well as the cue itself.
  Entry->Handle = -1;
  FCueSound Item{Entry};
  Cue->Sounds.AddItem(Item);
  auto Load = [this](const char* Name) {
    // The result is an object property, so Eval also needs the class the property may hold, here
    // UCue.
    return Eval<UObjectProperty, UObject*>(
        Actor, Class, [this, Name](FScriptAssembler& A) { Call(A, "LoadSound").StringConst(Name).EndParms(); },
        UCue::StaticClass());
  };
  EXPECT_EQ(Load("Weapons.Rifle"), Cue);
  ASSERT_EQ(Log.size(), 1u);
  EXPECT_EQ(Log[0], "RegisterSoundCue Weapons_Rifle");
  EXPECT_EQ(Entry->Handle, 0) << "its sounds are registered";
  EXPECT_EQ(Load(""), nullptr);
  // No cue has this name, so the result is null.
  EXPECT_EQ(Load("Rifle"), nullptr);
}

TEST_F(ActorSoundNativesTest, IsSplitscreenCountsTheClientsViewports) {
  // The result is compared with zero and not with 1, because a script bool may be returned as a
  // set bit of another value.
  auto Split = [this] {
    return Eval<UBoolProperty, DWORD>(Actor, Class,
                                      [this](FScriptAssembler& A) { Call(A, "IsSplitscreen").EndParms(); });
  };
  // One viewport is not split-screen; the second one makes it so.
  Client->NewViewport(NAME_None);
  EXPECT_EQ(Split(), 0u);
  Client->NewViewport(NAME_None);
  EXPECT_NE(Split(), 0u);
}

TEST_F(ActorSoundNativesTest, ARecordedPlayGoesToThisLevelsViewportPlayersWithItsOwnHandleAndRadius) {
  // Viewport players are offered the sound when they belong to the actor's level, so the listener
  // needs its level set.
  Listener->XLevel = Level;
  // The listener is now reachable through the viewport and through the controller list. Exactly
  // one entry in Heard shows that it is not offered the sound twice.
  Client->NewViewport(NAME_None)->PlayerActor = Listener;
  Level->NextSoundHandle = 30;
  Int([this](FScriptAssembler& A) {
    Call(A, "DemoPlaySound").ObjectConst(O(Sound)).ByteConst(3).FloatConst(0.5f).True().EndParms();
  });
  ASSERT_EQ(Heard.size(), 1u);
  // The radius is a fixed 100000, not the 30 that PlaySound would work out from this sound's 3000.
  EXPECT_EQ(Heard[0].Parameters, FVector(0.5f, 100000.f, 1.f));
  // Slot 3 with the switch on adds 3 * 2 + 1 = 7.
  EXPECT_EQ(Heard[0].Id, Actor->GetIndex() * 16 + 3 * 2 + 1);
  EXPECT_EQ(Heard[0].Handle, 0);
  EXPECT_EQ(Level->NextSoundHandle, 30) << "the level's counter is not used";
}

TEST_F(ActorSoundNativesTest, TheVoiceChatNativesPassStraightToTheDevice) {
  // The voice-chat natives belong to the player controller, so the calling script class must
  // derive from it and not from the plain actor class.
  UClass* TalkerClass = MakeTestScriptClass("VoiceTalker", APlayerController::StaticClass());
  APlayerController* Talker = (APlayerController*)Make(TalkerClass, "Talker");
  Talker->XLevel = Level;
  Talker->LevelInfo = Info;
  // The controller's natives bound by name, as a life's start binds them.
  static const INT Lookup = AddNativeLookup(FindEngineAPlayerControllerNative);
  ASSERT_GE(Lookup, 0);
  auto Native = [](const char* Name) {
    UFunction* F = Function(APlayerController::StaticClass(), Name);
    // A function that has no native entry yet is bound here, after the lookup above was added.
    // Binding it earlier could not have found its native through that lookup.
    if (F && !F->NativeEntry)
      F->Bind();
    EXPECT_TRUE(F && F->NativeEntry) << Name;
    return O(F);
  };
  // A function with a local address record, filled member by member, that
  // changes a chatter, leaves voice chat and returns the next chatter handle.
  UStruct* AddressStruct = FindObject<UStruct>(ANY_PACKAGE, "LumenAddrMirror");
  ASSERT_NE(AddressStruct, nullptr);
  FTestScriptFunction Builder(TalkerClass, "Talk");
  Builder.Return<UIntProperty>();
  UStructProperty* Address = Builder.Local<UStructProperty>("Address");
  Address->Struct = AddressStruct;
  UFunction* Talk = Builder.Finish();
  FScriptAssembler A;
  // A Let writes its target first and its value second. The target here is a member inside the
  // local record, so the member comes before the variable that holds it.
  A.Let().StructMember(O(FindField<UProperty>(AddressStruct, "LumenAddrWord"))).LocalVariable(O(Address)).IntConst(77);
  A.Let()
      .StructMember(O(FindField<UProperty>(AddressStruct, "LumenAddrString")))
      .LocalVariable(O(Address))
      .StringConst("peer:3074");
  // The arguments are the address record, handle -2, then true and false. The handle is unsigned
  // in the device, so -2 becomes 4294967296 - 2 = 4294967294.
  A.FinalFunction(Native("ChangeVoiceChatter"))
      .LocalVariable(O(Address))
      .IntConst(-2)
      .True()
      .False()
      .EndParms();
  A.FinalFunction(Native("LeaveVoiceChat")).EndParms();
  A.Return().FinalFunction(Native("GetNextVoiceChatterHandle")).EndParms();
  SetScript(Talk, A.MemoryForm());
  // Preset to a value that neither run returns, so 9 and later 0 can only have been written by the
  // script.
  INT Result = -1;
  Talker->ProcessEvent(Talk, &Result);
  EXPECT_EQ(Result, 9) << "the device's handle";
  EXPECT_EQ(Log, (std::vector<std::string>{"ChangeVoiceChatter 77 peer:3074 4294967294 1 0", "LeaveVoiceChat",
                                           "GetNextVoiceChatterHandle"}));
  // Without a device nothing is called and the handle is 0.
  Engine->AudioDevice = nullptr;
  Log.clear();
  Result = -1;
  // The same bytecode runs again. All three natives must cope with a missing device, and only the
  // last one has a result to give.
  Talker->ProcessEvent(Talk, &Result);
  EXPECT_EQ(Result, 0);
  EXPECT_TRUE(Log.empty());
}
