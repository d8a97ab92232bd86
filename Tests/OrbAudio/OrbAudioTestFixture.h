// The fixture of the Orb audio device's tests: a device on the host's AX with
// a viewport and a player at the origin, sounds made in memory, frames run by
// hand under the test clock.
#pragma once

#include "OrbAudio/OrbAudioSubsystem.h"
#include "Core/Object/Class.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>
#include "Core/Foundation/Malloc.h"
#include "Engine/Actors/Actor.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Client/Viewport.h"
#include "OrbAudio/OrbAudioVoice.h"
#include "Platform/AX/AX.h"
#include "Platform/AX/AXOutput.h"
#include "Platform/DVD/DVD.h"
#include "Platform/Host/ByteOrder.h"
#include "Platform/Host/HostSettings.h"
#include "Platform/Host/TestClock.h"
#include "Platform/OS/OS.h"
#include "Core/Object/Package.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tests/Support/TempDir.h"

constexpr int64_t Ms = OS_TIMER_CLOCK / 1000;

// A DSPADPCM header for 16-bit PCM: addresses in samples.
inline std::vector<BYTE> Pcm16Header(uint32_t Samples, uint32_t Rate, bool Loop = false) {
  std::vector<BYTE> H(SOUND_HEADER_BYTES, 0);
  HostWriteBE32(&H[SHO_NumSamples], Samples);
  HostWriteBE32(&H[SHO_NumNibbles], Samples);
  HostWriteBE32(&H[SHO_SampleRate], Rate);
  HostWriteBE16(&H[SHO_LoopFlag], Loop ? 1 : 0);
  HostWriteBE16(&H[SHO_Format], AX_PB_FORMAT_PCM16);
  return H;
}

inline std::vector<BYTE> Pcm16Data(const std::vector<int16_t>& Samples, uint32_t Rate, bool Loop = false) {
  std::vector<BYTE> Bytes = Pcm16Header((uint32_t)Samples.size(), Rate, Loop);
  for (int16_t S : Samples) {
    Bytes.push_back(BYTE(uint16_t(S) >> 8));
    Bytes.push_back(BYTE(S));
  }
  return Bytes;
}

// An archive that names a disc file, as a package reader does.
class FEntryArchive : public FArchive {
public:
  INT Entry = INDEX_NONE;
  INT GetOrbEntryNum() override { return Entry; }
};

class OrbAudioTest : public FEngineLevelTest {
public:
  FTempDir DiscDir;
  UOrbAudioSubsystem* Device = nullptr;
  UViewport* Viewport = nullptr;
  APlayerController* Player = nullptr;
  std::vector<USound*> Sounds;

  void SetUp() override {
    FEngineLevelTest::SetUp();
    HostUseTestClock(0);
    HostSettings().Disc = DiscDir.Path();
    HostDVDReset();
    AXHostChooseOutput("");
    Device = (UOrbAudioSubsystem*)Make(UOrbAudioSubsystem::StaticClass());
    ASSERT_TRUE(Device->Init());
    Viewport = (UViewport*)Make(UViewport::StaticClass());
    Player = (APlayerController*)Make(APlayerController::StaticClass());
    Player->Location = FVector(0, 0, 0);
    Player->XLevel = Level;
    Player->LevelInfo = Info;
    Player->ShowFlags |= UViewport::SHOW_RealTime;  // a running game: sounds are not paused
    Viewport->PlayerActor = Player;
    Device->Viewport = Viewport;
  }
  void TearDown() override {
    for (USound* Sound : Sounds) Sound->Data.SavedAr = nullptr;
    if (Device) Device->ConditionalDestroy();
    EXPECT_FALSE(AXIsInit());
    HostDVDWaitIdle();
    HostUseRealClock();
    FEngineLevelTest::TearDown();
  }

  // A sound of cue Cue (a new cue of one entry, volume 1.0, pitch 1.0, radius
  // 1000 world units unless given) whose data is loaded.
  USound* LoadedSound(const TCHAR* Name, const std::vector<BYTE>& Bytes, const TCHAR* Cue = "TestCue",
                      FLOAT CueRadius = 10.f, INT VolumeDb = 1) {
    USound* Sound = (USound*)Make(USound::StaticClass(), Name);
    Sounds.push_back(Sound);
    FSoundData& Data = Sound->Data;
    Data.DataSize = (INT)Bytes.size();
    Data.DataPosition = 0;
    Data.Header = (BYTE*)appMalloc(SOUND_HEADER_BYTES);
    memcpy(Data.Header, Bytes.data(), SOUND_HEADER_BYTES);
    void* Buffer = nullptr;
    INT Offset = 0, Length = 0;
    Data.AllocAsyncBuffer(&Buffer, &Offset, &Length);
    memcpy(Buffer, Bytes.data(), Bytes.size());
    Data.FinishAsyncLoad();
    if (Cue) {
      Sound->CueName = FName(Cue);
      UCue* TheCue = (UCue*)Make(UCue::StaticClass(), Cue);
      FCueSound Entry{Sound};
      TheCue->Sounds.AddItem(Entry);
      TheCue->VolumeDb = (BYTE)VolumeDb;
      TheCue->PitchStep = 85;
      TheCue->Radius = CueRadius;
      Device->RegisterSoundCue(TheCue, 1);
    }
    return Sound;
  }
  INT Play(USound* Sound, const FVector& Location, INT Flags = 0, INT Id = 0, INT Handle = 0,
           AActor* Actor = nullptr, FLOAT FadeIn = 0.f) {
    return Device->PlaySound(Actor, Id, Sound, Location, 1.f, 0.f, 1.f, Flags, FadeIn, 0.f, 0, 0, Handle, 0, NAME_None);
  }
  // The table slots in use.
  std::vector<INT> Busy() const {
    std::vector<INT> Slots;
    for (INT i = 0; i < ORB_AUDIO_VOICES; i++)
      if (Device->Voices[i].Voice) Slots.push_back(i);
    return Slots;
  }
  OrbVoice& Only() {
    const std::vector<INT> Slots = Busy();
    EXPECT_EQ(Slots.size(), 1u);
    return Device->Voices[Slots.empty() ? 0 : Slots[0]];
  }
  void UpdateAfter(int64_t Ticks) {
    HostAdvanceTestClock(Ticks);
    Device->Update(nullptr);
  }
  // Lets every fade end and every stopped voice leave the table.
  void Drain() {
    UpdateAfter(100 * Ms);
    UpdateAfter(100 * Ms);
  }
  // Plays until the fade-in has ended.
  OrbVoice& PlayedToFullLevel(USound* Sound, const FVector& Location, INT Flags = 0, INT Id = 0, INT Handle = 0,
                              AActor* Actor = nullptr) {
    EXPECT_EQ(Play(Sound, Location, Flags, Id, Handle, Actor), 1);
    Device->Update(nullptr);
    UpdateAfter(60 * Ms);
    return Only();
  }
};
