// Music streams: the localised file, the first read and the end of a short
// file, seamless looping through the ring, stops while the header loads, and
// pauses. Audio frames run by hand; each frame's disc reads are completed
// before the next.
#include "Tests/OrbAudio/OrbAudioTestFixture.h"

#include <filesystem>
#include <fstream>
#include <limits>

#include "Platform/AX/MIX.h"
#include "Tests/Support/CaptureWarn.h"

namespace {

class OrbAudioMusicTest : public OrbAudioTest {
public:
  void SetUp() override {
    OrbAudioTest::SetUp();
    std::filesystem::create_directories(std::string(DiscDir.Path()) + "/Music");
  }
  void Write(const std::string& Name, const std::vector<BYTE>& Bytes) {
    std::ofstream(std::string(DiscDir.Path()) + "/Music/" + Name, std::ios::binary)
        .write((const char*)Bytes.data(), (std::streamsize)Bytes.size());
  }
  OrbMusic* Stream(INT Handle) {
    for (OrbMusic& M : Device->Music)
      if (M.Handle == Handle && M.State != 0) return &M;
    return nullptr;
  }
  // Runs audio frames, completing the reads each one issues.
  void Frames(INT Count, int16_t* Out = nullptr) {
    for (INT i = 0; i < Count; i++) {
      AXHostRunFrames(1, Out ? Out + 2 * i * AX_FRAME_SAMPLES : nullptr);
      HostDVDWaitIdle();
    }
  }
};

}  // namespace

TEST_F(OrbAudioMusicTest, ALocalisedTrackIsPreferredOverThePlainOne) {
  const TCHAR* Language = UObject::GetLanguage();
  UObject::SetLanguage("frt");
  Write("Theme.dsp", Pcm16Data(std::vector<int16_t>(20000, 1), 32000, true));
  FLOAT Duration = -1.f;
  INT Handle = Device->PlayMusic("Theme", 0.f, &Duration, 0);
  ASSERT_GT(Handle, 0);
  EXPECT_EQ(DVDGetLength(&Stream(Handle)->FileInfo), 96u + 40000u);
  Device->StopMusicHandle(Handle, 0.f);
  Frames(2);
  Write("Theme-frt.dsp", Pcm16Data(std::vector<int16_t>(16000, 1), 32000, true));
  Handle = Device->PlayMusic("Theme", 0.f, &Duration, 0);
  ASSERT_NE(Stream(Handle), nullptr);
  EXPECT_EQ(DVDGetLength(&Stream(Handle)->FileInfo), 96u + 32000u);
  // Neither file: no stream.
  EXPECT_EQ(Device->PlayMusic("Missing", 0.f, 0), -1);
  // An empty name only counts.
  EXPECT_EQ(Device->PlayMusic("", 0.f, 0), Handle + 2);
  UObject::SetLanguage(Language);
}

TEST_F(OrbAudioMusicTest, AShortFileReadsWholeThirtyTwoByteBlocksAndEndsAfterTwoEmptyRefills) {
  // 20000 bytes (625 blocks of 32): a header and 9952 samples of 16-bit PCM;
  // then a file 24 bytes longer, whose last partial block is never read.
  std::vector<BYTE> Bytes = Pcm16Data(std::vector<int16_t>(9952, 1000), 32000);
  ASSERT_EQ(Bytes.size(), 20000u);
  Write("Short.dsp", Bytes);
  std::vector<BYTE> Longer = Pcm16Data(std::vector<int16_t>(9964, 1000), 32000);
  Write("Longer.dsp", Longer);
  OrbMusic& M = Device->Music[0];
  memset(M.Buffer, 0x55, 0x10000);
  FLOAT Duration = -1.f;
  INT Handle = Device->PlayMusic("Longer", 0.f, &Duration, 0);
  ASSERT_NE(Stream(Handle), nullptr);
  EXPECT_EQ(M.FileOffset, 20000);
  EXPECT_EQ(M.BytesLeft, 24);
  Device->StopMusicHandle(Handle, 0.f);
  Frames(1);
  ASSERT_EQ(M.State, 0);
  memset(M.Buffer, 0x55, 0x10000);
  Handle = Device->PlayMusic("Short", 0.f, &Duration, 0);
  ASSERT_NE(Stream(Handle), nullptr);
  EXPECT_EQ(Duration, 0.f);  // 9952 / 32000 in whole seconds
  EXPECT_EQ(M.State, 3);
  EXPECT_EQ(M.FileOffset, 20000);
  EXPECT_EQ(M.BytesLeft, 0);
  EXPECT_EQ(memcmp(M.Buffer, Bytes.data(), 20000), 0);
  for (INT i = 20000; i < 0x8000; i++) ASSERT_EQ(M.Buffer[i], 0) << i;
  AXVPB* Voice = M.Voice;
  INT FramesRun = 0;
  while (M.State != 0 && FramesRun < 1000) {
    Frames(1);
    FramesRun++;
  }
  EXPECT_EQ(M.State, 0);
  EXPECT_EQ(M.EmptyReads, 2);
  EXPECT_EQ(M.Voice, nullptr);
  // The first empty refill at once, the second on entering the second half.
  EXPECT_NEAR(FramesRun, (0x8000 - 96) / 192, 3);
  EXPECT_EQ(MIXHostGetInput(Voice), -904);
}

TEST_F(OrbAudioMusicTest, ALoopingTrackWrapsThreeTimesWithNoSampleRepeatedOrMissing) {
  // Samples in the file, and the loop's length in samples: a file of whole
  // 32-byte blocks loops whole; one whose tail after the second refill is
  // under a block (16 bytes) wraps at that tail, which is never played.
  const struct {
    const char* What;
    INT Samples;
    INT Period;
  } Cases[] = {{"40096 bytes: whole blocks", 20000, 20000}, {"65552 bytes: a 16-byte tail", 32728, 32720}};
  Device->MasterVolume = 0.5f;  // 0 dB: the samples pass unscaled but for the pan
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    const INT N = C.Samples, P = C.Period;
    std::vector<int16_t> Source(N);
    for (INT i = 0; i < N; i++) Source[i] = int16_t((i * 7919) % 20000 - 10000);
    Write("Loop.dsp", Pcm16Data(Source, 32000, true));
    const INT Handle = Device->PlayMusic("Loop", 0.f, 0);
    ASSERT_GT(Handle, 0);
    HostDVDWaitIdle();
    ASSERT_EQ(Stream(Handle)->State, 3);
    EXPECT_EQ(Stream(Handle)->Loop, 1);  // from the header
    const INT Count = 3 * P / AX_FRAME_SAMPLES + 40;
    std::vector<int16_t> Out(2 * Count * AX_FRAME_SAMPLES);
    Frames(Count, Out.data());
    ASSERT_EQ(Stream(Handle)->State, 3);
    const double Left = std::cos(std::numbers::pi * 64 / 254.0);
    // After the fade-in (0.05 s), find the converter's delay once, then every
    // sample must follow the source around the loop.
    const INT From = 20 * AX_FRAME_SAMPLES;
    INT Delay = -1;
    for (INT d = 0; d < 8 && Delay < 0; d++) {
      bool bAll = true;
      for (INT k = From; k < From + 64 && bAll; k++)
        bAll = std::abs(Out[2 * k] - Source[(k - d) % P] * Left) <= 1.0;
      if (bAll) Delay = d;
    }
    ASSERT_GE(Delay, 0);
    for (INT k = From; k < Count * (INT)AX_FRAME_SAMPLES; k++)
      ASSERT_LE(std::abs(Out[2 * k] - Source[(k - Delay) % P] * Left), 1.0) << k;
    EXPECT_GT(Count * (INT)AX_FRAME_SAMPLES - Delay, 3 * P);
    Device->StopMusicHandle(Handle, 0.f);
    Frames(2);
    ASSERT_EQ(Stream(Handle), nullptr);
  }
}

TEST_F(OrbAudioMusicTest, AFileTooShortForItsHeaderPlaysNothingOfWhatTheRingHeld) {
  // A track played before leaves its header in the ring; a file whose first
  // read cannot bring a whole header (under one block, or under 96 bytes) is
  // refused, with or without the duration asked, and leaves no stream.
  Write("Theme.dsp", Pcm16Data(std::vector<int16_t>(20000, 1000), 32000, true));
  const INT Before = Device->PlayMusic("Theme", 0.f, 0);
  HostDVDWaitIdle();
  ASSERT_NE(Stream(Before), nullptr);
  Device->StopMusicHandle(Before, 0.f);
  Frames(2);
  const struct {
    const char* What;
    size_t Bytes;
    bool bDuration;
  } Cases[] = {{"20 bytes", 20, false}, {"20 bytes, duration asked", 20, true},
               {"64 bytes", 64, false}, {"64 bytes, duration asked", 64, true}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    std::vector<BYTE> Bytes = Pcm16Data(std::vector<int16_t>(20000, 1000), 32000, true);
    Bytes.resize(C.Bytes);
    Write("Short.dsp", Bytes);
    FLOAT Duration = -1.f;
    EXPECT_EQ(Device->PlayMusic("Short", 0.f, C.bDuration ? &Duration : nullptr, 0), -1);
    HostDVDWaitIdle();
    Frames(2);
    for (const OrbMusic& M : Device->Music) {
      EXPECT_EQ(M.State, 0);
      EXPECT_EQ(M.Voice, nullptr);
    }
    if (C.bDuration) {
      EXPECT_EQ(Duration, 0.f);
    }
  }
  // The device still plays a whole file afterwards.
  const INT After = Device->PlayMusic("Theme", 0.f, 0);
  HostDVDWaitIdle();
  ASSERT_NE(Stream(After), nullptr);
  EXPECT_EQ(Stream(After)->State, 3);
}

TEST_F(OrbAudioMusicTest, StoppingWhileTheHeaderLoadsFreesTheVoiceAtOnceAndClosesTheFileAfterTheRead) {
  Write("Theme.dsp", Pcm16Data(std::vector<int16_t>(20000, 1), 32000));
  HostDVDHoldCommands(true);
  const INT Handle = Device->PlayMusic("Theme", 0.f, 0);
  OrbMusic* M = Stream(Handle);
  ASSERT_NE(M, nullptr);
  EXPECT_EQ(M->State, 2);
  EXPECT_EQ(Device->StopMusicHandle(Handle, 1.f), 1);
  EXPECT_EQ(M->Voice, nullptr);
  EXPECT_EQ(M->State, 5);
  AXHostRunFrames(2);
  EXPECT_EQ(M->State, 5);  // the read is still out
  HostDVDHoldCommands(false);
  HostDVDWaitIdle();
  EXPECT_EQ(M->State, 5);
  EXPECT_EQ(M->ReadPending, 0);
  AXHostRunFrames(1);
  EXPECT_EQ(M->State, 0);
  EXPECT_EQ(Device->StopMusicHandle(Handle, 0.f), 0);
}

TEST_F(OrbAudioMusicTest, StreamsPauseNestedAndUnpausingOneNeverPausedFadesItOutOverATenth) {
  Write("Theme.dsp", Pcm16Data(std::vector<int16_t>(40000, 1), 32000, true));
  const INT Handle = Device->PlayMusic("Theme", 0.f, 0);
  HostDVDWaitIdle();
  OrbMusic* M = Stream(Handle);
  ASSERT_NE(M, nullptr);
  Frames(20);
  EXPECT_EQ(M->FadeMode, 0);
  Device->PauseAllSounds(1);
  Device->PauseAllSounds(1);
  EXPECT_EQ(M->PauseCount, 2);
  EXPECT_EQ(M->Voice->pb.src.ratioHi, 0);
  const uint64_t Frozen = M->Voice->pb.addr.currentAddress;
  Frames(3);
  EXPECT_EQ(M->Voice->pb.addr.currentAddress, Frozen);
  Device->UnpauseAllSounds(1);
  Device->UnpauseAllSounds(1);
  EXPECT_EQ(M->PauseCount, 0);
  EXPECT_EQ(M->Voice->pb.src.ratioHi, 1);
  {
    const int Level = OSDisableInterrupts();
    Device->UnpauseAllStreams();
    OSRestoreInterrupts(Level);
  }
  EXPECT_EQ(M->FadeMode, 2);
  EXPECT_NEAR(M->FadeDuration - M->FadeTime, 0.1f, 1e-5);
  Frames(40);
  EXPECT_EQ(M->State, 0);
  // A stop with a fade, and a stop of all music.
  const INT Again = Device->PlayMusic("Theme", 0.f, 0);
  HostDVDWaitIdle();
  Frames(20);
  EXPECT_EQ(Device->StopAllMusicCount(0.5f), 1);
  EXPECT_EQ(Stream(Again)->FadeMode, 2);
  EXPECT_EQ(Device->StopAllMusicCount(0.f), 1);
  EXPECT_EQ(Stream(Again)->State, 5);
}

TEST_F(OrbAudioMusicTest, TheAudioFramePausesMusicByWhatTheMainThreadsUpdateTookAndNeverReadsThePlayer) {
  Write("Theme.dsp", Pcm16Data(std::vector<int16_t>(40000, 1), 32000, true));
  const INT Handle = Device->PlayMusic("Theme", 0.f, 0);
  HostDVDWaitIdle();
  OrbMusic* M = Stream(Handle);
  ASSERT_NE(M, nullptr);
  Device->Update(nullptr);
  Frames(2);
  EXPECT_EQ(M->PauseCount, 0);
  // The game stops running: the audio frame learns it from the next update.
  Player->ShowFlags &= ~UViewport::SHOW_RealTime;
  Frames(2);
  EXPECT_EQ(M->PauseCount, 0) << "the audio frame read the player itself";
  Device->Update(nullptr);
  Frames(1);
  EXPECT_EQ(M->PauseCount, 1);
  // A map load takes the player away: the music keeps what the last update
  // took, whatever the viewport holds meanwhile.
  Viewport->PlayerActor = nullptr;
  Device->Update(nullptr);
  Frames(2);
  EXPECT_EQ(M->PauseCount, 1);
  Viewport->PlayerActor = Player;
  Player->ShowFlags |= UViewport::SHOW_RealTime;
  Device->Update(nullptr);
  Frames(1);
  EXPECT_EQ(M->PauseCount, 0);
  EXPECT_EQ(M->State, 3);
}

// A damaged music file is named in one warning, however often it is played:
// one cut short of the samples its header counts still plays; one whose
// header names no format, or too short for a header, does not.
TEST_F(OrbAudioMusicTest, ADamagedMusicFileIsNamedInOneWarningHoweverOftenItIsPlayed) {
  FCaptureWarn Capture;
  FFeedbackContext* Saved = GWarn;
  GWarn = &Capture;
  const std::vector<BYTE> Whole = Pcm16Data(std::vector<int16_t>(20000, 1000), 32000, true);
  std::vector<BYTE> Cut = Whole;
  Cut.resize(Cut.size() * 6 / 10);
  std::vector<BYTE> NoFormat = Whole;
  NoFormat[0x0E] = NoFormat[0x0F] = 0xEE;
  std::vector<BYTE> Header = Whole;
  Header.resize(64);
  const struct {
    const char* Name;
    const std::vector<BYTE>& Bytes;
    bool bPlays;
    const char* Said;
  } Cases[] = {{"Whole", Whole, true, nullptr},
               {"Cut", Cut, true, "Music file /Music/Cut.dsp is damaged: shorter than the samples its header counts"},
               {"NoFormat", NoFormat, false, "Music file /Music/NoFormat.dsp is damaged: its header names no sample format"},
               {"Header", Header, false, "Music file /Music/Header.dsp is damaged: too short for its header"}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Write(std::string(C.Name) + ".dsp", C.Bytes);
    for (INT Play = 0; Play < 2; Play++) {
      Capture.Lines.clear();
      const INT Handle = Device->PlayMusic(C.Name, 0.f, 0);
      HostDVDWaitIdle();
      Frames(1);
      Device->TellDamagedMusic();
      EXPECT_EQ(Stream(Handle) != nullptr && Stream(Handle)->State == 3, C.bPlays);
      const bool bSaid = C.Said && Play == 0;
      ASSERT_EQ(Capture.Lines.size(), bSaid ? 1u : 0u) << Capture.All();
      if (bSaid) {
        EXPECT_EQ(Capture.Lines[0].rfind(C.Said, 0), 0u) << Capture.All();
      }
      Device->StopAllMusicCount(0.f);
      Frames(2);
    }
  }
  GWarn = Saved;
}

// A stop whose fade time is no finite number (script's) releases the stream at
// once: a fade towards it would never end and the stream would stay taken.
TEST_F(OrbAudioMusicTest, AStopWithAFadeTimeThatIsNoNumberReleasesTheStream) {
  Write("Theme.dsp", Pcm16Data(std::vector<int16_t>(40000, 1), 32000, true));
  for (const FLOAT Fade : {std::numeric_limits<FLOAT>::quiet_NaN(), std::numeric_limits<FLOAT>::infinity()}) {
    const INT Handle = Device->PlayMusic("Theme", 0.f, 0);
    HostDVDWaitIdle();
    OrbMusic* M = Stream(Handle);
    ASSERT_NE(M, nullptr);
    Frames(20);
    EXPECT_EQ(Device->StopMusicHandle(Handle, Fade), 1);
    Frames(40);
    EXPECT_EQ(M->State, 0) << Fade;
  }
}
