// The Orb audio device on the host's AX: plays from a request to a running
// voice, loads from the disc, cues, and stops through the audio-frame
// callback. Frames run by hand (no output is chosen) under the test clock.
#include "Tests/OrbAudio/OrbAudioTestFixture.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <thread>

TEST(OrbAudioVoiceTest, HeadersMustKeepTheirAddressesInsideTheirData) {
  struct FCase {
    const char* What;
    uint16_t Format;
    uint32_t Count;
    uint32_t Current;
    bool Loop;
    uint32_t LoopStart;
    INT DataBytes;
    bool Fits;
  };
  const FCase Cases[] = {
      {"ADPCM, every nibble", AX_PB_FORMAT_ADPCM, 32, 2, false, 0, 96 + 16, true},
      {"ADPCM, one nibble past", AX_PB_FORMAT_ADPCM, 33, 2, false, 0, 96 + 16, false},
      {"PCM16 counted in samples", AX_PB_FORMAT_PCM16, 8, 0, false, 0, 96 + 16, true},
      {"PCM16 counted in nibbles", AX_PB_FORMAT_PCM16, 32, 0, false, 0, 96 + 16, false},
      {"PCM8", AX_PB_FORMAT_PCM8, 16, 0, true, 15, 96 + 16, true},
      {"loop start past the end", AX_PB_FORMAT_PCM8, 16, 0, true, 16, 96 + 16, false},
      {"start past the end", AX_PB_FORMAT_PCM8, 16, 16, false, 0, 96 + 16, false},
      {"unknown format", 3, 8, 0, false, 0, 96 + 16, false},
      {"no samples", AX_PB_FORMAT_PCM8, 0, 0, false, 0, 96 + 16, false},
      {"header only", AX_PB_FORMAT_PCM8, 1, 0, false, 0, 96, false},
  };
  for (const FCase& C : Cases) {
    std::vector<BYTE> H(SOUND_HEADER_BYTES, 0);
    HostWriteBE16(&H[SHO_Format], C.Format);
    HostWriteBE32(&H[SHO_NumNibbles], C.Count);
    HostWriteBE32(&H[SHO_CurrentAddress], C.Current);
    HostWriteBE16(&H[SHO_LoopFlag], C.Loop);
    HostWriteBE32(&H[SHO_LoopStart], C.LoopStart);
    EXPECT_EQ(SoundHeaderFitsData(H.data(), C.DataBytes) != 0, C.Fits) << C.What;
  }
}

TEST(OrbAudioVoiceTest, LevelsPrioritiesFadesAndConverterRatios) {
  EXPECT_EQ(VolumeFloatToDB(1.f), 60);
  EXPECT_EQ(VolumeFloatToDB(0.5f), 0);
  EXPECT_EQ(VolumeFloatToDB(0.f), -904);
  EXPECT_EQ(VolumeFloatToDB(4.f), 60);
  EXPECT_EQ(GetSoundPriority(SF_Ambient, 0.f), 30);
  EXPECT_EQ(GetSoundPriority(0, 0.f), 1);
  EXPECT_EQ(GetSoundPriority(0, 1.f), 30);
  EXPECT_EQ(GetFadeVolume(0, 1.f, 2.f), 1.f);
  EXPECT_EQ(GetFadeVolume(1, 1.f, 4.f), 0.25f);
  EXPECT_EQ(GetFadeVolume(2, 1.f, 4.f), 0.75f);
  EXPECT_EQ(OrbSrcRatio(1.f, 32000), 0x10000u);
  EXPECT_EQ(OrbSrcRatio(1.f, 16000), 0x8000u);
  EXPECT_EQ(OrbSrcRatio(0.f, 16000), 0u);
  EXPECT_EQ(OrbSrcRatio(2.f, 0xFFFFFFFFu), 0xFFFFFFFFu);
}


TEST_F(OrbAudioTest, AVoiceStartsSilentFadesInOverFiftyMillisecondsAndPlaysItsSamplesAsStored) {
  std::vector<int16_t> Samples;
  for (INT i = 0; i < 400; i++) Samples.push_back(int16_t(i * 37 - 7000));
  USound* Sound = LoadedSound("Ramp", Pcm16Data(Samples, 32000));
  ASSERT_EQ(Play(Sound, FVector(0, 0, 0), SF_NoPosition), 1);
  EXPECT_EQ(Device->CategoryVolume[3], 1.f);
  OrbVoice& V = Only();
  EXPECT_EQ(V.CurrentDb, -904);
  EXPECT_EQ(V.NeedsStart, 1);
  EXPECT_EQ(V.FadeMode, 1);
  EXPECT_FLOAT_EQ(V.FadeDuration, 0.05f);
  EXPECT_EQ(Sound->ActiveVoices, 1);
  EXPECT_EQ((uint32_t(V.Voice->pb.src.ratioHi) << 16) | V.Voice->pb.src.ratioLo, 0x10000u);
  // The addresses count samples: the whole data, no more.
  EXPECT_EQ(V.Voice->pb.addr.format, AX_PB_FORMAT_PCM16);
  EXPECT_EQ(V.Voice->pb.addr.endAddress - V.Voice->pb.addr.currentAddress + 1, Samples.size());
  Device->Update(nullptr);
  EXPECT_EQ(V.NeedsStart, 0);
  EXPECT_EQ(V.Voice->pb.state, AX_PB_STATE_RUN);
  EXPECT_EQ(V.CurrentDb, -904);
  UpdateAfter(25 * Ms);
  EXPECT_EQ(V.CurrentDb, 0);  // half way: half the level
  UpdateAfter(25 * Ms);
  EXPECT_EQ(V.FadeMode, 0);
  EXPECT_EQ(V.CurrentDb, 60);  // the cue's volume 1.0

  // At the cue's volume 0.5 (0 dB) and centred pan the samples come out as stored.
  USound* Half = LoadedSound("HalfRamp", Pcm16Data(Samples, 32000), "HalfCue", 10.f, -5);
  Device->StopSound(nullptr, Sound);
  Drain();
  AXHostRunFrames(2);
  ASSERT_EQ(Play(Half, FVector(0, 0, 0), SF_NoPosition), 1);
  Device->Update(nullptr);
  UpdateAfter(60 * Ms);
  EXPECT_EQ(Only().CurrentDb, 0);
  std::vector<int16_t> Out(4 * AX_FRAME_SAMPLES * 2);
  AXHostRunFrames(4, Out.data());
  const double Left = std::cos(std::numbers::pi * 63 / 254.0);
  for (size_t k = 0; k + 2 < 4 * AX_FRAME_SAMPLES && k < Samples.size(); k++)
    ASSERT_EQ(Out[2 * (k + 2)], int16_t(std::nearbyint(Samples[k] * Left))) << k;
}

TEST_F(OrbAudioTest, RequestsWithoutViewportCueNameOrHeaderAreRefused) {
  USound* NoCue = LoadedSound("NoCue", Pcm16Data(std::vector<int16_t>(64, 100), 32000), nullptr);
  EXPECT_EQ(Play(NoCue, FVector(0, 0, 0)), 0);
  USound* Fine = LoadedSound("Fine", Pcm16Data(std::vector<int16_t>(64, 100), 32000));
  Device->Viewport = nullptr;
  EXPECT_EQ(Play(Fine, FVector(0, 0, 0)), 0);
  Device->Viewport = Viewport;
  EXPECT_EQ(Play(nullptr, FVector(0, 0, 0)), 0);
  appFree(Fine->Data.Header);
  Fine->Data.Header = nullptr;
  EXPECT_EQ(Play(Fine, FVector(0, 0, 0)), 0);
  EXPECT_TRUE(Busy().empty());
}

// A positional sound marks its actor as emitting (3); music and unpositioned
// sounds, and a refused request, leave the mark as it was.
TEST_F(OrbAudioTest, APositionalSoundMarksItsActorAsEmitting) {
  USound* Sound = LoadedSound("Marker", Pcm16Data(std::vector<int16_t>(64, 100), 32000));
  USound* NoCue = LoadedSound("Unmarked", Pcm16Data(std::vector<int16_t>(64, 100), 32000), nullptr);
  struct FCase {
    const char* What;
    USound* Played;
    INT Flags;
    INT Accepted;
    BYTE Mark;
  };
  const FCase Cases[] = {
      {"positional", Sound, 0, 1, 3},
      {"ambient", Sound, SF_Ambient, 1, 3},
      {"music", Sound, SF_Music, 1, 0},
      {"unpositioned", Sound, SF_NoPosition, 1, 0},
      {"refused", NoCue, 0, 0, 0},
  };
  for (const FCase& C : Cases) {
    AActor* Source = (AActor*)Make(AActor::StaticClass());
    EXPECT_EQ(Source->SoundEmission, 0) << C.What;
    EXPECT_EQ(Play(C.Played, FVector(0, 0, 0), C.Flags, 0, 0, Source), C.Accepted) << C.What;
    EXPECT_EQ(Source->SoundEmission, C.Mark) << C.What;
  }
}

// Taking a new viewport marks its player controller's flag when the word
// beside it is set; the same viewport again changes nothing, and a clear
// word leaves the flag as it was.
TEST_F(OrbAudioTest, TakingAViewportMarksItsPlayerWhenTheWordIsSet) {
  const struct {
    INT Word;
    BYTE Flag, Marked;
  } Cases[] = {{0, 0, 0}, {1, 0, 1}, {-7, 0, 1}, {0, 1, 1}, {5, 1, 1}};
  for (const auto& C : Cases) {
    UViewport* Other = (UViewport*)Make(UViewport::StaticClass());
    APlayerController* Listener = (APlayerController*)Make(APlayerController::StaticClass());
    Other->PlayerActor = Listener;
    Listener->AudioViewportWord = C.Word;
    Listener->AudioViewportFlag = C.Flag;
    Device->SetViewport(Other);
    EXPECT_EQ(Device->Viewport, Other);
    EXPECT_EQ(Listener->AudioViewportFlag, C.Marked) << C.Word << " " << (int)C.Flag;
  }
  // The viewport it already has: nothing is marked.
  APlayerController* Listener = Device->Viewport->PlayerActor;
  Listener->AudioViewportWord = 1;
  Listener->AudioViewportFlag = 0;
  Device->SetViewport(Device->Viewport);
  EXPECT_EQ(Listener->AudioViewportFlag, 0);
  Device->SetViewport(Viewport);
}

TEST_F(OrbAudioTest, ADamagedHeaderIsRefusedWithOneWarningNamingTheSound) {
  std::vector<BYTE> Bytes = Pcm16Data(std::vector<int16_t>(64, 100), 32000);
  HostWriteBE32(&Bytes[SHO_NumNibbles], 65);
  USound* Sound = LoadedSound("Broken", Bytes);
  Warn.Lines.clear();
  EXPECT_EQ(Play(Sound, FVector(0, 0, 0)), 0);
  EXPECT_TRUE(Busy().empty());
  ASSERT_EQ(Warn.Lines.size(), 1u) << Warn.All();
  EXPECT_NE(Warn.Lines[0].find("Broken"), std::string::npos) << Warn.All();
}

TEST_F(OrbAudioTest, ASecondPlayOnTheSameSlotFadesTheFirstOutOverATenth) {
  USound* Sound = LoadedSound("Loop", Pcm16Data(std::vector<int16_t>(6400, 100), 32000, true));
  const INT Id = 5 * 16 + 2;  // slot 1
  OrbVoice& First = PlayedToFullLevel(Sound, FVector(0, 0, 0), 0, Id);
  const INT FirstSlot = (INT)First.Voice->index;
  // With the no-override bit the playing voice stays and the request is refused.
  EXPECT_EQ(Play(Sound, FVector(0, 0, 0), 0, Id | 1), 0);
  EXPECT_EQ(Busy().size(), 1u);
  EXPECT_EQ(Play(Sound, FVector(0, 0, 0), 0, Id), 1);
  EXPECT_EQ(Busy().size(), 2u);
  const OrbVoice& Old = Device->Voices[FirstSlot];
  EXPECT_EQ(Old.FadeMode, 2);
  EXPECT_FLOAT_EQ(Old.FadeDuration - Old.FadeTime, 0.1f);
  // The fading-out voice no longer blocks a no-override request; the new one does.
  EXPECT_EQ(Play(Sound, FVector(0, 0, 0), 0, Id | 1), 0);
  Device->StopVoice((INT)Device->Voices[Busy()[0] == FirstSlot ? Busy()[1] : Busy()[0]].Voice->index, 0.f);
  EXPECT_EQ(Play(Sound, FVector(0, 0, 0), 0, Id | 1), 1);
}

TEST_F(OrbAudioTest, SlotFourPlaysAtPriorityThirtyAndTheRadiusBoundsTheStart) {
  USound* Sound = LoadedSound("Hum", Pcm16Data(std::vector<int16_t>(6400, 100), 32000));
  ASSERT_EQ(Play(Sound, FVector(990, 0, 0), 0, 3 * 16 + 8), 1);
  EXPECT_EQ(Sound->Radius, 1000.f);  // the cue's 10 × 100, taken at registration
  EXPECT_EQ(Only().Voice->priority, 30u);
  EXPECT_TRUE(Only().Flags & SF_Ambient);
  Device->StopSound(nullptr, nullptr);
  Drain();
  EXPECT_TRUE(Busy().empty());
  ASSERT_EQ(Play(Sound, FVector(0, 1000, 0)), 1);  // exactly at the radius: level 0
  EXPECT_EQ(Only().CurrentDb, -904);
  EXPECT_EQ(Only().Voice->priority, 1u);
  Device->StopAllSounds(0.f);
  Drain();
  EXPECT_EQ(Play(Sound, FVector(0, 1000.5f, 0)), 1);  // accepted, not started
  EXPECT_TRUE(Busy().empty());
}

TEST_F(OrbAudioTest, TheConverterRatioFollowsTheSampleRate) {
  USound* Low = LoadedSound("Low", Pcm16Data(std::vector<int16_t>(64, 1), 16000), "LowCue");
  ASSERT_EQ(Play(Low, FVector(0, 0, 0)), 1);
  const AXPBSRC& Src = Only().Voice->pb.src;
  EXPECT_EQ((uint32_t(Src.ratioHi) << 16) | Src.ratioLo, 0x8000u);
}

TEST_F(OrbAudioTest, AnImmediateStopIsSilencedInTheNextCallbackAndFreedInTheOneAfter) {
  USound* Sound = LoadedSound("Tone", Pcm16Data(std::vector<int16_t>(6400, 8000), 32000, true));
  OrbVoice& V = PlayedToFullLevel(Sound, FVector(0, 0, 0), SF_NoPosition);
  AXVPB* Voice = V.Voice;
  const INT Slot = (INT)Voice->index;
  std::vector<int16_t> Out(AX_FRAME_SAMPLES * 2);
  AXHostRunFrames(1, Out.data());
  EXPECT_NE(Out[20], 0);
  Device->StopVoice(Slot, 0.f);
  EXPECT_EQ(Device->Voices[Slot].Voice, nullptr);
  EXPECT_EQ(Sound->ActiveVoices, 0);
  EXPECT_EQ(GOrbPendingStops.Count[GOrbPendingStops.Active], 1);
  AXHostRunFrames(1, Out.data());
  EXPECT_EQ(Out[20], 0);               // silenced
  EXPECT_NE(Voice->priority, 0u);      // not yet given back
  AXHostRunFrames(1, Out.data());
  EXPECT_EQ(Voice->priority, 0u);      // freed
  EXPECT_EQ(GOrbPendingStops.Count[0] + GOrbPendingStops.Count[1], 0);
}

TEST_F(OrbAudioTest, FadesOutKeepAShorterFadeAndOtherwiseFallFromThePresentLevel) {
  USound* Sound = LoadedSound("Tone", Pcm16Data(std::vector<int16_t>(6400, 8000), 32000, true));
  OrbVoice& V = PlayedToFullLevel(Sound, FVector(0, 0, 0), 0, 0, 77);
  EXPECT_EQ(Device->StopSoundHandle(78, 0.f), 0);
  EXPECT_EQ(Device->StopSoundHandle(77, 0.f), 1);
  EXPECT_EQ(V.FadeMode, 2);
  EXPECT_FLOAT_EQ(V.FadeDuration - V.FadeTime, 0.05f);  // never at once
  // A fade with 1.0 s left, at level 0.5.
  V.FadeDuration = 2.f;
  V.FadeTime = 1.f;
  Device->StopVoice((INT)V.Voice->index, 2.f);
  EXPECT_FLOAT_EQ(V.FadeDuration, 2.f);
  EXPECT_FLOAT_EQ(V.FadeTime, 1.f);
  Device->StopVoice((INT)V.Voice->index, 0.5f);
  EXPECT_FLOAT_EQ(V.FadeDuration - V.FadeTime, 0.5f);
  EXPECT_FLOAT_EQ(GetFadeVolume(V.FadeMode, V.FadeTime, V.FadeDuration), 0.5f);
  // The update finishes the fade, then the callback frees the voice.
  UpdateAfter(600 * Ms);
  UpdateAfter(10 * Ms);
  EXPECT_TRUE(Busy().empty());
  EXPECT_EQ(Sound->ActiveVoices, 0);
}

TEST_F(OrbAudioTest, ADestroyedSourceLeavesOrdinaryVoicesWhereTheyWereAndFadesAmbientOnes) {
  USound* Sound = LoadedSound("Tone", Pcm16Data(std::vector<int16_t>(6400, 8000), 32000, true));
  AActor* Source = (AActor*)Make(AActor::StaticClass());
  Source->Location = FVector(100, 0, 0);
  Source->AmbientSound = Sound;  // the update keeps its ambient voice playing
  ASSERT_EQ(Play(Sound, Source->Location, 0, 0, 0, Source), 1);
  ASSERT_EQ(Play(Sound, Source->Location, 0, Source->GetIndex() * 16 + 8, 0, Source), 1);  // slot 4: ambient
  ASSERT_EQ(Busy().size(), 2u);
  Device->Update(nullptr);
  UpdateAfter(60 * Ms);
  Device->NoteDestroy(Source);
  INT Ordinary = 0, Ambient = 0;
  for (INT Slot : Busy()) {
    const OrbVoice& V = Device->Voices[Slot];
    EXPECT_EQ(V.Actor, nullptr);
    EXPECT_EQ(V.Location, FVector(100, 0, 0));
    if (V.Flags & SF_Ambient) {
      Ambient++;
      EXPECT_EQ(V.FadeMode, 2);
    } else {
      Ordinary++;
      EXPECT_EQ(V.FadeMode, 0);
    }
  }
  EXPECT_EQ(Ordinary, 1);
  EXPECT_EQ(Ambient, 1);
}

TEST_F(OrbAudioTest, AVoiceThatAXTakesWhileItWaitsInAPendingListIsNotFreedByTheCallback) {
  USound* Sound = LoadedSound("Tone", Pcm16Data(std::vector<int16_t>(6400, 8000), 32000, true));
  OrbVoice& V = PlayedToFullLevel(Sound, FVector(0, 0, 0));
  AXVPB* Voice = V.Voice;
  Device->StopVoice((INT)Voice->index, 0.f);
  // Every other voice goes to a louder user; the next request takes ours.
  std::vector<AXVPB*> Others;
  for (INT i = 0; i < ORB_AUDIO_VOICES - 1; i++) Others.push_back(AXAcquireVoice(31, nullptr, 0));
  AXVPB* Taken = AXAcquireVoice(31, nullptr, 0);
  ASSERT_EQ(Taken, Voice);
  EXPECT_EQ(GOrbPendingStops.Count[0] + GOrbPendingStops.Count[1], 0);
  AXHostRunFrames(2);
  EXPECT_EQ(Voice->priority, 31u);  // still the new owner's
  for (AXVPB* Other : Others) AXFreeVoice(Other);
  AXFreeVoice(Taken);
}

TEST_F(OrbAudioTest, APlayingVoiceThatAXTakesLeavesTheTable) {
  USound* Sound = LoadedSound("Tone", Pcm16Data(std::vector<int16_t>(6400, 8000), 32000, true));
  PlayedToFullLevel(Sound, FVector(0, 0, 0));
  std::vector<AXVPB*> Others;
  for (INT i = 0; i < ORB_AUDIO_VOICES; i++) Others.push_back(AXAcquireVoice(31, nullptr, 0));
  EXPECT_TRUE(Busy().empty());
  EXPECT_EQ(Sound->ActiveVoices, 0);
  for (AXVPB* Other : Others) AXFreeVoice(Other);
}

TEST_F(OrbAudioTest, ASoundLoadsFromItsAlignedPositionAndThenPlays) {
  std::vector<BYTE> Bytes = Pcm16Data(std::vector<int16_t>(100, 1234), 32000);
  std::string File(1001, 'x');
  File.append(Bytes.begin(), Bytes.end());
  File.append(500, 'y');
  DiscDir.WriteFile("System/Sounds.u", File);
  FEntryArchive Package;
  Package.Entry = DVDConvertPathToEntrynum("/System/Sounds.u");
  ASSERT_GE(Package.Entry, 0);
  USound* Sound = LoadedSound("Disc", Bytes);
  Sound->Data.UnloadAsyncData();
  Sound->Data.DataPosition = 1001;
  Sound->Data.SavedAr = &Package;
  ASSERT_EQ(Play(Sound, FVector(0, 0, 0)), 1);
  EXPECT_TRUE(Busy().empty());
  ASSERT_EQ(Device->PendingLoads.Num(), 1);
  EXPECT_EQ(Device->PendingLoads(0)->Voice.Sound, Sound);
  // A second play while it loads is dropped.
  EXPECT_EQ(Play(Sound, FVector(0, 0, 0)), 1);
  EXPECT_EQ(Device->PendingLoads.Num(), 1);
  ASSERT_TRUE(HostDVDWaitIdle());
  Device->Update(nullptr);
  EXPECT_EQ(Device->PendingLoads.Num(), 0);
  ASSERT_NE(Sound->Data.GetAsyncData(), nullptr);
  EXPECT_EQ(Sound->Data.GetAsyncData(), Sound->Data.AsyncBuffer);
  EXPECT_EQ(memcmp(Sound->Data.GetAsyncData(), Bytes.data(), Bytes.size()), 0);
  EXPECT_EQ(Device->ResidentSounds.Num(), 1);
  EXPECT_EQ(Busy().size(), 1u);
}

TEST_F(OrbAudioTest, TwoMegabytesOfRoundedDataLoadAndThirtyTwoBytesMoreDoNot) {
  DiscDir.WriteFile("System/Big.u", std::string(0x200000 + 256, '\0'));
  FEntryArchive Package;
  Package.Entry = DVDConvertPathToEntrynum("/System/Big.u");
  for (const INT Size : {0x200000, 0x200020}) {
    std::vector<BYTE> Bytes = Pcm16Data(std::vector<int16_t>(64, 1), 32000);
    USound* Sound = LoadedSound(Size == 0x200000 ? "Fits" : "TooBig", Bytes, Size == 0x200000 ? "FitsCue" : "TooBigCue");
    Sound->Data.UnloadAsyncData();
    Sound->Data.AsyncOffset = -1;
    Sound->Data.DataSize = Size;
    Sound->Data.DataPosition = 0;
    Sound->Data.SavedAr = &Package;
    const INT Before = Device->PendingLoads.Num();
    EXPECT_EQ(Play(Sound, FVector(0, 0, 0)), 1);
    EXPECT_EQ(Device->PendingLoads.Num() - Before, Size == 0x200000 ? 1 : 0) << Size;
  }
  ASSERT_TRUE(HostDVDWaitIdle());
  Device->Update(nullptr);
}

TEST_F(OrbAudioTest, UnregisteringTheFirstOfThreeSoundsGivesTheThirdHandleZero) {
  std::vector<USound*> Three;
  for (const TCHAR* Name : {"A", "B", "C"}) {
    Three.push_back(LoadedSound(Name, Pcm16Data(std::vector<int16_t>(64, 1), 32000), nullptr));
    Device->RegisterSound(Three.back(), 0);
  }
  EXPECT_EQ(Three[2]->Handle, 2);
  EXPECT_FLOAT_EQ(Three[0]->Duration, 64.f / 32000.f);
  Device->UnregisterSound(Three[0]);
  EXPECT_EQ(Three[0]->Handle, -1);
  EXPECT_EQ(Three[2]->Handle, 0);
  EXPECT_EQ(Device->GetNumRegisteredSounds(), 2);
  EXPECT_EQ(Three[0]->Data.GetAsyncData(), nullptr);  // unloaded
}

// Unloading data frees the buffer that voices read: its voices stop reading it
// first, also one that waits in a pending list (the sanitizer build would catch
// a read of freed memory).
TEST_F(OrbAudioTest, UnregisteringAPlayingSoundStopsItsVoicesBeforeItsDataGoes) {
  USound* Sound = LoadedSound("Tone", Pcm16Data(std::vector<int16_t>(6400, 8000), 32000, true));
  USound* Other = LoadedSound("Other", Pcm16Data(std::vector<int16_t>(6400, 8000), 32000, true), "OtherCue");
  PlayedToFullLevel(Sound, FVector(0, 0, 0));
  Device->StopVoice(Busy()[0], 0.f);  // in a pending list
  ASSERT_EQ(Play(Sound, FVector(0, 0, 0)), 1);
  ASSERT_EQ(Play(Other, FVector(0, 0, 0)), 1);
  Device->Update(nullptr);
  UpdateAfter(60 * Ms);
  ASSERT_EQ(Busy().size(), 2u);
  Device->UnregisterSound(Sound);
  EXPECT_EQ(Sound->Data.GetAsyncData(), nullptr);
  ASSERT_EQ(Busy().size(), 1u);
  EXPECT_EQ(Only().Sound, Other);
  EXPECT_EQ(Sound->ActiveVoices, 0);
  std::vector<int16_t> Out(3 * AX_FRAME_SAMPLES * 2);
  AXHostRunFrames(3, Out.data());
  EXPECT_NE(Out[2 * AX_FRAME_SAMPLES * 2 + 20], 0);  // the other sound plays on
}

// The audio thread mixes a frame from voices it took under the lock, reading
// their samples outside it: a sound unregistered meanwhile keeps its buffer
// until that frame ends.
namespace {
std::atomic<int> GMixPhase{0};  // 1: a frame holds the voices, 2: that frame ended
void SlowMix() {
  int Expected = 0;
  if (!GMixPhase.compare_exchange_strong(Expected, 1)) return;
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  GMixPhase = 2;
}
}  // namespace

TEST_F(OrbAudioTest, ASoundUnregisteredWhileAFrameIsMixedKeepsItsDataUntilTheFrameEnds) {
  USound* Sound = LoadedSound("Tone", Pcm16Data(std::vector<int16_t>(6400, 8000), 32000, true));
  PlayedToFullLevel(Sound, FVector(0, 0, 0));
  GMixPhase = 0;
  AXHostSetMixHook(&SlowMix);
  std::thread Mixer([] { AXHostRunFrames(1); });
  while (GMixPhase.load() == 0) std::this_thread::yield();
  Device->UnregisterSound(Sound);
  EXPECT_EQ(GMixPhase.load(), 2);  // the data went only after the frame
  EXPECT_EQ(Sound->Data.GetAsyncData(), nullptr);
  Mixer.join();
  AXHostSetMixHook(nullptr);
}

TEST_F(OrbAudioTest, AMissingCueIsLoadedOnceAndRadiiFallBackToTheirDefault) {
  USound* Sound = LoadedSound("Lonely", Pcm16Data(std::vector<int16_t>(64, 1), 32000), nullptr);
  Sound->CueName = FName("NoSuchCue");
  EXPECT_EQ(Device->RegisterSoundCue(Sound), nullptr);
  EXPECT_EQ(Device->CueMap.Num(), 1);
  EXPECT_EQ(Device->RegisterSoundCue(Sound), nullptr);
  EXPECT_EQ(Device->CueMap.Num(), 1);
  EXPECT_EQ(Device->GetSoundCueRadius(Sound), 100000.f);
  // A cue radius that is not positive counts as none.
  USound* Flat = LoadedSound("Flat", Pcm16Data(std::vector<int16_t>(64, 1), 32000), "FlatCue", 0.f);
  Flat->Radius = 0.f;
  EXPECT_EQ(Device->GetSoundCueRadius(Flat), 100000.f);
  Flat->Radius = 250.f;
  EXPECT_EQ(Device->GetSoundCueRadius(Flat), 250.f);
  // The newest pair of a name is found first; unregistering removes them all.
  UCue* Newer = (UCue*)UObject::StaticConstructObject(UCue::StaticClass(), UObject::CreatePackage(nullptr, "OtherCues"),
                                                      FName("FlatCue"));
  Device->RegisterSoundCue(Newer, 0);
  EXPECT_NE(Device->RegisterSoundCue(Flat), Newer);
  Device->RegisterSoundCue(Newer, 1);
  EXPECT_EQ(Device->RegisterSoundCue(Flat), Newer);
  Device->UnregisterSoundCue(Newer);
  EXPECT_EQ(Device->CueMap.Find(FName("FlatCue")), nullptr);
}

// A reference walk through the device reaches into its registered sounds and
// cues but takes none of them as referenced: a map's cues and sounds go with
// their package at the next collection, and going, they leave the device.
TEST_F(OrbAudioTest, TheDeviceHoldsNoReferenceToItsSoundsAndCues) {
  struct FReferences : public FArchive {
    std::vector<UObject*> Seen;
    FArchive& operator<<(UObject*& Object) override {
      Seen.push_back(Object);
      return *this;
    }
  };
  UPackage* Map = UObject::CreatePackage(nullptr, "CueMapPackage");
  USound* Sound = (USound*)UObject::StaticConstructObject(USound::StaticClass(), Map, FName("Footstep"));
  Sound->CueName = FName("FootstepCue");
  UCue* Cue = (UCue*)UObject::StaticConstructObject(UCue::StaticClass(), Map, FName("FootstepCue"));
  FCueSound Entry{Sound};
  Cue->Sounds.AddItem(Entry);
  USound* Lone = (USound*)UObject::StaticConstructObject(USound::StaticClass(), Map, FName("Lone"));
  Device->RegisterSoundCue(Cue, 1);
  Device->RegisterSound(Sound, 0);
  Device->RegisterSound(Lone, 0);
  ASSERT_EQ(Device->RegisterSoundCue(Sound), Cue);
  ASSERT_NE(Lone->Handle, -1);

  // The cue's own references are reached (its sound); neither the cue nor a
  // sound only the device knows is.
  FReferences Walk;
  Device->Serialize(Walk);
  EXPECT_EQ(std::count(Walk.Seen.begin(), Walk.Seen.end(), (UObject*)Cue), 0);
  EXPECT_EQ(std::count(Walk.Seen.begin(), Walk.Seen.end(), (UObject*)Lone), 0);
  EXPECT_EQ(std::count(Walk.Seen.begin(), Walk.Seen.end(), (UObject*)Sound), 1) << "through its cue";
  // What takes them away unregisters them.
  Cue->ConditionalDestroy();
  Sound->ConditionalDestroy();
  Lone->ConditionalDestroy();
  EXPECT_EQ(Device->CueMap.Find(FName("FootstepCue")), nullptr);
  for (INT i = 0; i < Device->RegisteredSounds.Num(); i++) {
    EXPECT_NE(Device->RegisteredSounds(i), Sound);
    EXPECT_NE(Device->RegisteredSounds(i), Lone);
  }
}

// A disc-loaded sound stopped while its read is in flight plays nothing when
// the read completes, however often it was stopped and by which stop: a
// cancelled play stays cancelled (the ninth cancel must not wrap the request's
// pause count round to a positive one and start a frozen voice).
TEST_F(OrbAudioTest, APlayCancelledWhileItsDataLoadsStaysCancelled) {
  const struct {
    const char* Name;
    INT Stops;
    bool bByName;
  } Cases[] = {{"Once", 1, false}, {"NineTimes", 9, false}, {"ByName", 1, true}, {"NineTimesByName", 9, true}};
  std::vector<BYTE> Bytes = Pcm16Data(std::vector<int16_t>(100, 1234), 32000);
  DiscDir.WriteFile("System/Sounds.u", std::string(Bytes.begin(), Bytes.end()));
  FEntryArchive Package;
  Package.Entry = DVDConvertPathToEntrynum("/System/Sounds.u");
  ASSERT_GE(Package.Entry, 0);
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    USound* Sound = LoadedSound(C.Name, Bytes, nullptr);
    Sound->CueName = FName("NoCueForThis");
    Sound->Data.UnloadAsyncData();
    Sound->Data.SavedAr = &Package;
    HostDVDHoldCommands(true);
    ASSERT_EQ(Play(Sound, FVector(0, 0, 0)), 1);
    ASSERT_EQ(Device->PendingLoads.Num(), 1);
    for (INT i = 0; i < C.Stops; i++) {
      if (C.bByName)
        EXPECT_TRUE(Device->StopSoundName(nullptr, C.Name));
      else
        EXPECT_TRUE(Device->StopSound(nullptr, Sound));
    }
    // Every other stop and a pause and unpause reach the pending play too.
    Device->StopAllSounds(0.f);
    Device->PauseAllSounds(0);
    Device->UnpauseAllSounds(0);
    HostDVDHoldCommands(false);
    ASSERT_TRUE(HostDVDWaitIdle());
    Device->Update(nullptr);
    UpdateAfter(60 * Ms);
    EXPECT_EQ(Device->PendingLoads.Num(), 0);
    EXPECT_NE(Sound->Data.GetAsyncData(), nullptr) << "the data loaded";
    EXPECT_TRUE(Busy().empty());
    EXPECT_EQ(Sound->ActiveVoices, 0);
    Device->UnregisterSound(Sound);
  }
}

// Script hands the device a sound's location (ClientHearSound) and a stop's
// fade time: a location that is no number starts nothing (it has no distance
// to attenuate by), a voice whose source moves to one plays silent at the
// lowest priority and in the centre, and a fade time that is no finite number
// stops at once instead of holding the voice for ever.
TEST_F(OrbAudioTest, LocationsAndFadeTimesThatAreNoNumbersNeverHoldAVoice) {
  const FLOAT NaN = std::numeric_limits<FLOAT>::quiet_NaN(), Inf = std::numeric_limits<FLOAT>::infinity();
  USound* Sound = LoadedSound("Tone", Pcm16Data(std::vector<int16_t>(6400, 8000), 32000, true));
  for (const FVector& Where : {FVector(NaN, 0, 0), FVector(0, Inf, 0), FVector(0, 0, -Inf)}) {
    EXPECT_EQ(Play(Sound, Where), 1) << "accepted";
    EXPECT_TRUE(Busy().empty()) << "nothing starts";
  }
  AActor* Source = (AActor*)Make(AActor::StaticClass());
  Source->Location = FVector(100, 0, 0);
  OrbVoice& V = PlayedToFullLevel(Sound, Source->Location, 0, 0, 5, Source);
  Source->Location = FVector(NaN, NaN, NaN);
  UpdateAfter(10 * Ms);
  ASSERT_EQ(Busy().size(), 1u);
  EXPECT_EQ(V.Voice->priority, 1u);
  EXPECT_EQ(V.CurrentDb, ORB_AUDIO_DB_SILENT);
  EXPECT_EQ(Device->StopSoundHandle(5, Inf), 1);
  Drain();
  EXPECT_TRUE(Busy().empty());
  EXPECT_EQ(Sound->ActiveVoices, 0);
  for (const FLOAT Fade : {NaN, Inf}) {
    PlayedToFullLevel(Sound, FVector(0, 0, 0));
    Device->StopVoice(Busy()[0], Fade);
    Drain();
    EXPECT_TRUE(Busy().empty()) << Fade;
  }
}

// A sound's handle is a signed 16-bit index into the registered list: a
// registration past the largest index is refused (the handle would wrap and
// the sound could never leave the list again, keeping a pointer to it after
// it is gone).
TEST_F(OrbAudioTest, RegistrationsStopAtTheLargestHandle) {
  // The list already holds 32767 entries (one sound standing in for them).
  USound* Filler = (USound*)Make(USound::StaticClass(), "Filler");
  Device->RegisterSound(Filler, 0);
  const INT First = Device->RegisteredSounds.Add(32767 - Device->RegisteredSounds.Num());
  for (INT i = First; i < Device->RegisteredSounds.Num(); i++) Device->RegisteredSounds(i) = Filler;
  USound* Last = (USound*)Make(USound::StaticClass(), "Last");
  USound* Beyond = (USound*)Make(USound::StaticClass(), "Beyond");
  Device->RegisterSound(Last, 0);
  Device->RegisterSound(Beyond, 0);
  EXPECT_EQ(Last->Handle, 32767);
  EXPECT_EQ(Beyond->Handle, -1);
  EXPECT_EQ(Device->GetNumRegisteredSounds(), 32768);
  // What is refused is not played either.
  Beyond->CueName = FName("BeyondCue");
  EXPECT_EQ(Play(Beyond, FVector(0, 0, 0)), 0);
  Beyond->ConditionalDestroy();
  Last->ConditionalDestroy();
  EXPECT_EQ(Device->GetNumRegisteredSounds(), 32767);
  for (INT i = 0; i < Device->RegisteredSounds.Num(); i++) EXPECT_EQ(Device->RegisteredSounds(i), Filler);
  Device->RegisteredSounds.Empty();
  Filler->Handle = -1;
}
