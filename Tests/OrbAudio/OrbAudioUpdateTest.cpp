// The device's per-frame update: time steps, ducking, categories, pan, the
// master volume command, the resident-data budget, pauses and the home-menu
// fade.
#include "Tests/OrbAudio/OrbAudioTestFixture.h"

#include "Core/CoreInit.h"
#include "Core/Foundation/MallocOrb.h"
#include "Engine/Actors/Info.h"
#include "Engine/Animation/AnimPawn.h"
#include "Engine/Game/Level.h"
#include "Platform/AX/MIX.h"
#include "Platform/Host/FrameClock.h"

namespace {

class OrbAudioUpdateTest : public OrbAudioTest {
public:
  USound* Tone(const TCHAR* Name = "Tone", FLOAT CueRadius = 100.f) {
    return LoadedSound(Name, Pcm16Data(std::vector<int16_t>(64000, 100), 32000, true), Name, CueRadius);
  }
  // An animated pawn in the level, to speak.
  AAnimPawn* Talker() {
    AAnimPawn* Pawn = (AAnimPawn*)Make(AAnimPawn::StaticClass(), "Talker");
    Pawn->XLevel = Level;
    Pawn->LevelInfo = Info;
    return Pawn;
  }
  // A tone with a lip-sync track of two phonemes.
  USound* LipSyncedSpeech() {
    USound* Sound = Tone("Speech");
    for (BYTE B : {200, 0, 0, 0, 7, 0, 0, 0, 144, 1, 0, 0, 9, 0, 0, 0})
      Sound->LipSyncData.AddItem(B);
    return Sound;
  }
};

}  // namespace

TEST_F(OrbAudioUpdateTest, AFrameStepIsTheClockStepWithinZeroAndOneSecond) {
  Device->EnableSoundCategory(SOUNDCAT_Effects, false, 10.f);
  ASSERT_FLOAT_EQ(Device->CategoryFadeTime[3], 0.01f);
  Device->Update(nullptr);
  struct FStep {
    int64_t Ticks;
    FLOAT Advance;
  };
  // A step back in the clock moves nothing (and the clock it fell back to is
  // the base of the next step).
  const FStep Steps[] = {{500 * Ms, 0.5f}, {3000 * Ms, 1.f}, {-2000 * Ms, 0.f}, {250 * Ms, 0.25f}};
  for (const FStep& S : Steps) {
    const FLOAT Before = Device->CategoryFadeTime[3];
    UpdateAfter(S.Ticks);
    EXPECT_NEAR(Device->CategoryFadeTime[3] - Before, S.Advance, 1e-4) << S.Ticks / Ms;
  }
}

TEST_F(OrbAudioUpdateTest, HalfwayThroughADuckDownOtherCategoriesPlayAtTheirMidLevel) {
  USound* Speech = Tone("Speech");
  ASSERT_EQ(Play(Speech, FVector(0, 0, 0), SF_Cinematic | SF_NoPosition), 1);
  EXPECT_EQ(Device->DuckState, 1);
  EXPECT_EQ(Device->DuckActive, 1);
  Device->Update(nullptr);
  UpdateAfter(25 * Ms);
  EXPECT_FLOAT_EQ(Device->GetCategorizedVolume(0), 0.925f);
  EXPECT_FLOAT_EQ(Device->GetCategorizedVolume(SF_Ambient), 0.925f);
  EXPECT_FLOAT_EQ(Device->GetCategorizedVolume(SF_Cinematic), 1.f);
  EXPECT_FLOAT_EQ(Device->GetCategorizedVolume(SF_NoDuck), 1.f);
  UpdateAfter(25 * Ms);
  EXPECT_EQ(Device->DuckState, 0);
  EXPECT_FLOAT_EQ(Device->GetCategorizedVolume(0), 0.85f);
  // When the cinematic voice ends the others come back over the release time.
  Device->StopSound(nullptr, Speech);
  Drain();
  EXPECT_EQ(Device->DuckActive, 0);
  EXPECT_EQ(Device->DuckState, 2);
  UpdateAfter(60 * Ms);
  EXPECT_FLOAT_EQ(Device->GetCategorizedVolume(0), 1.f);
}

TEST_F(OrbAudioUpdateTest, ACategoryDisabledAtOnceIsSilentAndEnablingFadesInFromAHundredthOfItsTime) {
  Device->EnableSoundCategory(SOUNDCAT_Ambient, false, 0.f);
  EXPECT_FLOAT_EQ(Device->GetCategorizedVolume(SF_Ambient), 0.f);
  EXPECT_FLOAT_EQ(Device->GetCategorizedVolume(0), 1.f);
  Device->EnableSoundCategory(SOUNDCAT_Ambient, false, 3.f);  // already disabling: nothing changes
  EXPECT_FLOAT_EQ(Device->GetCategorizedVolume(SF_Ambient), 0.f);
  Device->EnableSoundCategory(SOUNDCAT_Ambient, true, 2.f);
  EXPECT_FLOAT_EQ(Device->GetCategorizedVolume(SF_Ambient), 0.005f);
  Device->Update(nullptr);
  UpdateAfter(990 * Ms);
  EXPECT_NEAR(Device->GetCategorizedVolume(SF_Ambient), 0.5f, 1e-4);
  UpdateAfter(1000 * Ms);
  EXPECT_EQ(Device->CategoryState[1], 0);
  EXPECT_FLOAT_EQ(Device->GetCategorizedVolume(SF_Ambient), 1.f);
  // While voices are paused only the master volume counts.
  Device->EnableSoundCategory(SOUNDCAT_Ambient, false, 0.f);
  Device->PauseAllSounds(0);
  EXPECT_FLOAT_EQ(Device->GetCategorizedVolume(SF_Ambient), 1.f);
  Device->UnpauseAllSounds(0);
  EXPECT_FLOAT_EQ(Device->GetCategorizedVolume(SF_Ambient), 0.f);
}

TEST_F(OrbAudioUpdateTest, PanFollowsTheAngleFromStraightAheadAndNarrowsNearTheListener) {
  struct FCase {
    FVector Where;
    INT Pan;
  };
  // Radius 10000 units; the listener at the origin looks along +X, +Y is right.
  const FCase Cases[] = {{FVector(5000, 0, 0), 63},    {FVector(0, 5000, 0), 118},  {FVector(0, -5000, 0), 7},
                         {FVector(-5000, 0, 0), 63},   {FVector(0, 500, 0), 90},    {FVector(0, 0, 0), 63}};
  USound* Sound = Tone();
  for (const FCase& C : Cases) {
    OrbVoice& V = PlayedToFullLevel(Sound, C.Where);
    EXPECT_EQ(MIXHostGetPan(V.Voice), C.Pan) << C.Where.X << "," << C.Where.Y;
    Device->StopSound(nullptr, nullptr);
    Drain();
  }
}

TEST_F(OrbAudioUpdateTest, SetMasterVolumeTakesTenthsWithinZeroAndOne) {
  struct FCase {
    const char* Command;
    UBOOL Handled;
    FLOAT Volume;
  };
  const FCase Cases[] = {{"SetMasterVolume 7", 1, 0.7f}, {"SetMasterVolume 15", 1, 1.f},
                         {"SetMasterVolume 3", 1, 0.3f}, {"SetMasterVolume", 1, 0.3f},
                         {"SetMasterVolume -2", 1, 0.f}, {"SetMasterVolume 5", 1, 0.5f},
                         {"SetMasterVolume loud", 1, 0.f}, {"SetMasterVolume 4", 1, 0.4f},
                         {"SetMasterVolume nan", 1, 0.f},  {"SetMasterVolume 1e39", 1, 1.f},
                         {"SetVolume 9", 0, 1.f}};
  for (const FCase& C : Cases) {
    EXPECT_EQ(Device->Exec(C.Command, *GLog), C.Handled) << C.Command;
    EXPECT_FLOAT_EQ(Device->MasterVolume, C.Volume) << C.Command;
  }
}

TEST_F(OrbAudioUpdateTest, SilentResidentDataBeyondTheBudgetGoesLeastRecentlyUsedFirst) {
  std::vector<USound*> Resident;
  for (INT i = 0; i < 3; i++) {
    USound* Sound = LoadedSound(*FString::Printf("Big%d", i), Pcm16Data(std::vector<int16_t>(150000, 1), 32000),
                                *FString::Printf("BigCue%d", i));
    Device->ResidentSounds.AddItem(Sound);
    Resident.push_back(Sound);
  }
  // Big1 was used last, Big0 longest ago.
  const DWORD Now = OSGetTick();
  Resident[0]->LastUseTick = Now - 300;
  Resident[1]->LastUseTick = Now - 100;
  Resident[2]->LastUseTick = Now - 200;
  ASSERT_GT(Resident[0]->Data.GetAsyncDataSize(), 0x80000 / 2);
  Device->Update(nullptr);
  EXPECT_EQ(Resident[0]->Data.GetAsyncData(), nullptr);
  EXPECT_NE(Resident[1]->Data.GetAsyncData(), nullptr);
  EXPECT_EQ(Resident[2]->Data.GetAsyncData(), nullptr);
  EXPECT_EQ(Device->ResidentSounds.Num(), 1);
  // Out of memory everything silent goes; data a voice reads stays.
  USound* Playing = Tone("Playing");
  Device->ResidentSounds.AddItem(Playing);
  Play(Playing, FVector(0, 0, 0), SF_NoPosition);
  ASSERT_EQ(GMallocFlushMemory != nullptr, true);
  GMallocFlushMemory();
  EXPECT_EQ(Resident[1]->Data.GetAsyncData(), nullptr);
  EXPECT_NE(Playing->Data.GetAsyncData(), nullptr);
}

TEST_F(OrbAudioUpdateTest, AGameNotRunningPausesVoicesAndResumesThemAtTheirOwnRate) {
  OrbVoice& V = PlayedToFullLevel(Tone(), FVector(0, 0, 0), SF_NoPosition);
  Player->ShowFlags &= ~UViewport::SHOW_RealTime;
  Device->Update(nullptr);
  EXPECT_EQ(Device->PauseDepth, 1);
  EXPECT_EQ(V.PauseCount, 1);
  EXPECT_EQ(V.Voice->pb.src.ratioHi, 0);
  EXPECT_EQ(V.Voice->pb.src.ratioLo, 0);
  Player->ShowFlags |= UViewport::SHOW_RealTime;
  Info->LevelFlags |= ALevelInfo::bForcePaused;
  Device->Update(nullptr);
  EXPECT_EQ(Device->PauseDepth, 1);
  Info->LevelFlags &= ~ALevelInfo::bForcePaused;
  Device->Update(nullptr);
  EXPECT_EQ(Device->PauseDepth, 0);
  EXPECT_EQ(V.PauseCount, 0);
  EXPECT_EQ(V.Voice->pb.src.ratioHi, 1);
  // Unpausing what was never paused stops the voice.
  Device->UnpauseAllVoices();
  EXPECT_EQ(V.FadeMode, 2);
  Device->PauseDepth = 0;
}

TEST_F(OrbAudioUpdateTest, AmbientSoundsPlayWithinTheirRadiusAndFadeBeyondIt) {
  USound* Hum = Tone("Hum", 10.f);  // 1000 units
  AActor* Near = Place(AActor::StaticClass(), "Near", FVector(500, 0, 0), 10.f, 10.f, 0, 0);
  AActor* Far = Place(AActor::StaticClass(), "Far", FVector(1500, 0, 0), 10.f, 10.f, 0, 0);
  ASSERT_TRUE(Near && Far);
  Level->Actors.AddItem(Near);
  Level->Actors.AddItem(Far);
  Near->AmbientSound = Far->AmbientSound = Hum;
  Near->SoundVolume = Far->SoundVolume = 255;
  Device->Update(nullptr);
  const OrbVoice& V = Only();
  EXPECT_EQ(V.Actor, Near);
  EXPECT_EQ(V.Flags & SF_Ambient, SF_Ambient);
  EXPECT_EQ(V.Id, Near->GetIndex() * 16 + 9);
  EXPECT_EQ(Near->SoundEmission, 3);
  EXPECT_EQ(Far->SoundEmission, 0);
  UpdateAfter(60 * Ms);
  EXPECT_EQ(Busy().size(), 1u);  // still the one voice
  Near->Location = FVector(2000, 0, 0);
  UpdateAfter(10 * Ms);
  EXPECT_EQ(Only().FadeMode, 2);
  UpdateAfter(150 * Ms);
  UpdateAfter(10 * Ms);
  EXPECT_TRUE(Busy().empty());
}

TEST_F(OrbAudioUpdateTest, TheHomeMenuFadeReachesSilenceInAThirdOfASecondAndPausesEverything) {
  OrbVoice& V = PlayedToFullLevel(Tone(), FVector(0, 0, 0), SF_NoPosition);
  Device->BeginHomeMenuFadeOut();
  AXHostRunFrames(50);
  EXPECT_NEAR(MIXHostGetInput(V.Voice), VolumeFloatToDB(0.5f), 1);
  AXHostRunFrames(50);
  EXPECT_EQ(MIXHostGetInput(V.Voice), -904);
  EXPECT_EQ(Device->PauseDepth, 0);
  AXHostRunFrames(1);
  EXPECT_EQ(Device->GlobalFadeMode, 0);
  EXPECT_EQ(Device->PauseDepth, 1);
  EXPECT_EQ(V.PauseCount, 1);
  Device->BeginHomeMenuFadeIn();
  EXPECT_EQ(Device->PauseDepth, 0);
  EXPECT_EQ(V.PauseCount, 0);
  EXPECT_EQ(Device->GlobalFadeMode, 1);
  AXHostRunFrames(101);
  EXPECT_EQ(Device->GlobalFadeMode, 0);
  // A fade-in during the fade-out turns back from the present level.
  Device->BeginHomeMenuFadeOut();
  AXHostRunFrames(25);
  Device->BeginHomeMenuFadeIn();
  EXPECT_NEAR(GetFadeVolume(Device->GlobalFadeMode, Device->GlobalFadeTime, Device->GlobalFadeDuration), 0.75f, 0.01f);
  EXPECT_NEAR(Device->GlobalFadeDuration - Device->GlobalFadeTime, 0.3f, 1e-4);
}

TEST_F(OrbAudioUpdateTest, WaitingForTheHomeMenuFadeEndsUnderTheVirtualClock) {
  Device->ConditionalDestroy();
  HostSettings().Clock = EHostClock::Virtual;
  AXHostChooseOutput("null");
  Device = (UOrbAudioSubsystem*)Make(UOrbAudioSubsystem::StaticClass());
  ASSERT_TRUE(Device->Init());
  Device->Viewport = Viewport;
  const OSTime Start = OSGetTime();
  Device->BeginHomeMenuFadeOut();
  Device->WaitForHomeMenuFade();
  EXPECT_EQ(Device->PauseDepth, 1);
  const double Seconds = double(OSGetTime() - Start) / OS_TIMER_CLOCK;
  EXPECT_GE(Seconds, 0.3);
  EXPECT_LT(Seconds, 0.32);
  Device->BeginHomeMenuFadeIn();
  Device->WaitForHomeMenuFade();
  EXPECT_EQ(Device->PauseDepth, 0);
  Device->ConditionalDestroy();
  Device = nullptr;
  AXHostChooseOutput("");
  HostSettings().Clock = EHostClock::Real;
}

// A lip-synced voice drives its animated pawn on the main thread: the track
// starts with the voice, pauses and resumes with it, and a voice that AX
// drops on the audio thread has the pawn's reset run by the next update.
TEST_F(OrbAudioUpdateTest, ALipSyncedVoiceDrivesItsPawnAndADroppedOneResetsItAtTheNextUpdate) {
  AAnimPawn* Pawn = Talker();
  USound* Speech = LipSyncedSpeech();
  // Without the request, or from an actor that is no animated pawn, no lip sync.
  ASSERT_EQ(Device->PlaySound(Player, 0, Speech, FVector(0, 0, 0), 1.f, 0.f, 1.f, SF_NoPosition, 0.f, 0.f, 0, 1, 0, 0,
                              NAME_None),
            1);
  EXPECT_FALSE(Only().Flags & SF_LipSync);
  Device->StopAllSounds(0.f);
  Drain();
  ASSERT_EQ(Device->PlaySound(Pawn, 0, Speech, FVector(0, 0, 0), 1.f, 0.f, 1.f, SF_NoPosition, 0.f, 0.f, 0, 1, 0, 0,
                              NAME_None),
            1);
  OrbVoice& V = Only();
  EXPECT_TRUE(V.Flags & SF_LipSync);
  EXPECT_EQ(V.LipSyncCount, 16);
  Device->Update(nullptr);
  EXPECT_EQ(Pawn->LipSyncData, Speech->LipSyncData.GetData());
  EXPECT_EQ(Pawn->PhonemeCount, 2);

  UpdateAfter(100 * Ms);
  Player->ShowFlags &= ~UViewport::SHOW_RealTime;
  Device->Update(nullptr);
  EXPECT_DOUBLE_EQ(Pawn->LipSyncPauseTime, appSeconds());
  const DOUBLE BaseBefore = Pawn->LipSyncBaseTime;
  UpdateAfter(500 * Ms);
  Player->ShowFlags |= UViewport::SHOW_RealTime;
  Device->Update(nullptr);
  EXPECT_NEAR(Pawn->LipSyncBaseTime - BaseBefore, 0.5, 1e-6);

  SoundDroppedCallback(V.Voice);
  EXPECT_NE(Pawn->LipSyncData, nullptr);  // posted, not run on the audio thread
  Device->Update(nullptr);
  EXPECT_EQ(Pawn->LipSyncData, nullptr);
  EXPECT_EQ(Pawn->PhonemeCount, 0);
}

// A lip-synced voice that is stopped, at once (as one that ends) or with a
// fade, resets its pawn there and then: the mouth rests and the pawn no longer
// points into the sound's data.
TEST_F(OrbAudioUpdateTest, StoppingALipSyncedVoiceResetsItsPawn) {
  AAnimPawn* Pawn = Talker();
  USound* Speech = LipSyncedSpeech();
  const struct {
    const char* What;
    FLOAT Fade;
  } Cases[] = {{"stopped at once", 0.f}, {"faded out", 0.5f}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    ASSERT_EQ(Device->PlaySound(Pawn, 0, Speech, FVector(0, 0, 0), 1.f, 0.f, 1.f, SF_NoPosition, 0.f, 0.f, 0, 1, 0, 0,
                                NAME_None),
              1);
    const INT Slot = (INT)(&Only() - Device->Voices);
    Device->Update(nullptr);
    ASSERT_EQ(Pawn->LipSyncData, Speech->LipSyncData.GetData());
    ASSERT_EQ(Pawn->PhonemeCount, 2);
    Device->StopVoice(Slot, C.Fade);
    EXPECT_EQ(Pawn->LipSyncData, nullptr);
    EXPECT_EQ(Pawn->PhonemeCount, 0);
    EXPECT_FALSE(Device->Voices[Slot].Flags & SF_LipSync);
    EXPECT_EQ(Device->Voices[Slot].Actor, nullptr);
    Drain();
    EXPECT_TRUE(Busy().empty());
  }
}
