// The host's audio outputs (none, WAV file, the device opener's) and the pacing of
// audio frames by the clock.
#include "Platform/AX/AXOutput.h"

#include "Platform/AX/AXState.h"
#include "Platform/Host/ByteOrder.h"
#include "Platform/Host/FrameClock.h"
#include "Platform/Host/HostError.h"
#include "Platform/Host/HostSettings.h"
#include "Platform/OS/OS.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace {

constexpr OSTime FrameTicks = OSMicrosecondsToTicks(3000);

class FNullOutput final : public FAXOutput {
public:
  void Write(const int16_t* Samples, uint32_t Frames) override {}
};

// 32 kHz stereo 16-bit PCM. The sizes in the header are rewritten after every
// write, so the file is complete whenever the process ends.
class FWavOutput final : public FAXOutput {
public:
  // DataBytes: the sound already in the file (a run's earlier lives), kept.
  FWavOutput(FILE* File, uint32_t DataBytes, std::string Path)
      : File(File), DataBytes(DataBytes), Path(std::move(Path)) {
    WriteHeader();
  }
  ~FWavOutput() override { std::fclose(File); }

  void Write(const int16_t* Samples, uint32_t Frames) override {
    uint8_t Bytes[AX_FRAME_SAMPLES * 4];
    while (Frames) {
      const uint32_t N = Frames < AX_FRAME_SAMPLES ? Frames : AX_FRAME_SAMPLES;
      for (uint32_t I = 0; I < N * 2; ++I) HostWriteLE16(Bytes + 2 * I, uint16_t(Samples[I]));
      if (std::fwrite(Bytes, 4, N, File) != N) Fail();
      DataBytes += N * 4;
      Samples += N * 2;
      Frames -= N;
    }
    WriteHeader();
  }

private:
  void WriteHeader() {
    uint8_t H[44];
    std::memcpy(H, "RIFF", 4);
    HostWriteLE32(H + 4, 36 + DataBytes);
    std::memcpy(H + 8, "WAVEfmt ", 8);
    HostWriteLE32(H + 16, 16);
    HostWriteLE16(H + 20, 1);  // PCM
    HostWriteLE16(H + 22, 2);
    HostWriteLE32(H + 24, AX_SAMPLE_RATE);
    HostWriteLE32(H + 28, AX_SAMPLE_RATE * 4);
    HostWriteLE16(H + 32, 4);
    HostWriteLE16(H + 34, 16);
    std::memcpy(H + 36, "data", 4);
    HostWriteLE32(H + 40, DataBytes);
    // A seek writes out what the stream holds: its failure is a failed write too.
    if (std::fseek(File, 0, SEEK_SET) != 0 || std::fwrite(H, 1, sizeof(H), File) != sizeof(H) ||
        std::fseek(File, 0, SEEK_END) != 0 || std::fflush(File) != 0 || std::ferror(File))
      Fail();
  }

  // A file that takes no more sound (a full disk) stops the run: going on would
  // lose the sound without a word. What is in the file stays as written.
  [[noreturn]] void Fail() {
    const int Error = errno;
    HostStop(HOST_EXIT_CANNOT_RUN, "--audio=wav:" + Path + ": the file " + Path + " cannot be written (" +
                                       std::strerror(Error) + ")");
  }

  FILE* File;
  uint32_t DataBytes = 0;
  std::string Path;
};

struct FOutputState {
  std::mutex Lock;  // guards the members; never held while mixing
  std::string Choice;
  FAXDeviceOutputOpener DeviceOpener = nullptr;
  std::unique_ptr<FAXOutput> Output;
  std::thread Pacer;
  std::atomic<bool> StopPacer{false};
  // Under the virtual clock: frames fall due from Start; Done of them have run.
  bool ClockDriven = false;
  OSTime Start = 0;
  uint64_t Done = 0;
};

FOutputState& OutputState() {
  static FOutputState State;
  return State;
}

std::unique_ptr<FAXOutput> OpenOutput(const std::string& Choice, FAXDeviceOutputOpener DeviceOpener) {
  std::string Error;
  if (Choice.rfind("wav:", 0) == 0) {
    if (auto Wav = AXHostOpenWavOutput(Choice.substr(4), Error, HostSettings().bLaterLife)) {
      OSReport("Init: Audio output: WAV file %s\n", Choice.c_str() + 4);
      return Wav;
    }
    OSReport("Init: Audio output %s cannot be opened (%s); sound is dropped\n", Choice.c_str(), Error.c_str());
  } else if (Choice == "sdl") {
    if (DeviceOpener) {
      if (auto Device = DeviceOpener(Error)) {
        OSReport("Init: Audio output: sound device\n");
        return Device;
      }
    } else {
      Error = "no sound device support";
    }
    OSReport("Init: Audio output: none (%s)\n", Error.c_str());
  } else {
    OSReport("Init: Audio output: none\n");
  }
  return std::make_unique<FNullOutput>();
}

// Runs the frames that have fallen due since Start, then sleeps until the next.
void Pace(FOutputState& S) {
  const OSTime Start = OSGetTime();
  uint64_t Done = 0;
  while (!S.StopPacer.load()) {
    const uint64_t Due = uint64_t((OSGetTime() - Start) / FrameTicks);
    // After a stall of over a second the lost frames are skipped, not rushed.
    if (Due > Done + 333) Done = Due - 1;
    if (Due > Done) {
      AXHostRunFrames(uint32_t(Due - Done));
      Done = Due;
    }
    const OSTime Next = Start + OSTime(Done + 1) * FrameTicks;
    const OSTime Now = OSGetTime();
    if (Next > Now) OSSleepTicks(Next - Now);
  }
}

// The virtual clock's advance listener: mixes the frames that have fallen due by
// To, on the advancing thread, before the advance returns.
void RunFramesDue(OSTime From, OSTime To, void* Context) {
  FOutputState& S = OutputState();
  uint64_t Count = 0;
  {
    std::lock_guard<std::mutex> Lock(S.Lock);
    if (!S.ClockDriven || To <= S.Start) return;
    const uint64_t Due = uint64_t((To - S.Start) / FrameTicks);
    if (Due <= S.Done) return;
    Count = Due - S.Done;
    S.Done = Due;
  }
  for (; Count > 0xffffffffu; Count -= 0xffffffffu) AXHostRunFrames(0xffffffffu);
  AXHostRunFrames(uint32_t(Count));
}

}  // namespace

void AXHostSetDeviceOutputOpener(FAXDeviceOutputOpener Opener) {
  std::lock_guard<std::mutex> Lock(OutputState().Lock);
  OutputState().DeviceOpener = Opener;
}

bool AXHostChooseOutput(const std::string& Choice, std::string* Error) {
  const bool Good = Choice.empty() || Choice == "null" || Choice == "sdl" || (Choice.rfind("wav:", 0) == 0 && Choice.size() > 4);
  if (!Good) {
    if (Error) *Error = "unknown audio output: " + Choice;
    return false;
  }
  std::lock_guard<std::mutex> Lock(OutputState().Lock);
  OutputState().Choice = Choice;
  return true;
}

std::unique_ptr<FAXOutput> AXHostOpenWavOutput(const std::string& Path, std::string& Error, bool bContinue) {
  if (bContinue) {
    // The sound of the run's earlier lives stays: this life's goes after it,
    // when the file is the WAV file this output writes (else it starts anew).
    if (FILE* File = std::fopen(Path.c_str(), "r+b")) {
      uint8_t H[44];
      const bool Read = std::fread(H, 1, sizeof(H), File) == sizeof(H);
      const bool Ours = Read && std::memcmp(H, "RIFF", 4) == 0 && std::memcmp(H + 8, "WAVEfmt ", 8) == 0 &&
                        HostReadLE32(H + 24) == AX_SAMPLE_RATE && HostReadLE16(H + 22) == 2 &&
                        HostReadLE16(H + 34) == 16 && std::memcmp(H + 36, "data", 4) == 0;
      std::fseek(File, 0, SEEK_END);
      const long Size = std::ftell(File);
      if (Ours && Size >= 44 && Size - 44 <= long(UINT32_MAX - 36)) {
        // Whole sample frames only: a torn last frame is dropped.
        const uint32_t Data = uint32_t(Size - 44) & ~3u;
        if (std::fflush(File) == 0 && ftruncate(fileno(File), off_t(44 + Data)) == 0)
          return std::make_unique<FWavOutput>(File, Data, Path);
      }
      std::fclose(File);
    }
  }
  FILE* File = std::fopen(Path.c_str(), "wb");
  if (!File) {
    Error = std::string("cannot write ") + Path;
    return nullptr;
  }
  return std::make_unique<FWavOutput>(File, 0, Path);
}

void AXHostStartOutput() {
  FOutputState& S = OutputState();
  // The clock's advance holds its listener lock while RunFramesDue takes the
  // output's: the listener is added before the output's lock is taken, never
  // under it (the two locks are always taken in that order).
  static std::once_flag Listening;
  if (HostClockMode() == EHostClock::Virtual)
    std::call_once(Listening, [] { HostClockAddAdvanceListener(RunFramesDue, nullptr); });
  std::lock_guard<std::mutex> Lock(S.Lock);
  if (S.Choice.empty()) return;
  S.Output = OpenOutput(S.Choice, S.DeviceOpener);
  if (HostClockMode() == EHostClock::Virtual) {
    S.ClockDriven = true;
    S.Start = OSGetTime();
    S.Done = 0;
    return;
  }
  S.StopPacer = false;
  S.Pacer = std::thread([&S] { Pace(S); });
}

void AXHostStopOutput() {
  FOutputState& S = OutputState();
  std::thread Pacer;
  {
    std::lock_guard<std::mutex> Lock(S.Lock);
    Pacer = std::move(S.Pacer);
    S.StopPacer = true;
    S.ClockDriven = false;
  }
  if (Pacer.joinable()) Pacer.join();
  std::lock_guard<std::mutex> Lock(S.Lock);
  S.Output.reset();
}

void AXHostWriteOutput(const int16_t* Samples, uint32_t Frames) {
  FOutputState& S = OutputState();
  std::lock_guard<std::mutex> Lock(S.Lock);
  if (S.Output) S.Output->Write(Samples, Frames);
}
