// Where the host's audio frames go, and what paces them. The launcher chooses
// with AXHostChooseOutput before AX starts (the "--audio" host option):
//   "null"      frames are mixed and dropped, paced by the clock
//   "wav:FILE"  32 kHz stereo 16-bit WAV; the header is kept complete after
//               every write, so the file is valid however the program ends;
//               it holds the whole run (a soft reboot's life continues it)
//   "sdl"       the sound device, through the opener that Platform/SDL installs;
//               "null" when no device opens
// Pacing: under the real clock a thread of AX runs the frames as they fall due;
// under the virtual clock (Platform/Host/FrameClock.h) the frames that fall due
// are mixed on the thread that advances the clock, before the advance returns.
// Without a choice (tests) nothing paces AX: frames run only by AXHostRunFrames.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class FAXOutput {
public:
  virtual ~FAXOutput() = default;
  // Takes Frames stereo sample frames (left, right interleaved). Called by one
  // thread at a time, never under the interrupt lock.
  virtual void Write(const int16_t* Samples, uint32_t Frames) = 0;
};

// Opens the sound device; null (and Error set) when there is none.
typedef std::unique_ptr<FAXOutput> (*FAXDeviceOutputOpener)(std::string& Error);
void AXHostSetDeviceOutputOpener(FAXDeviceOutputOpener Opener);

// Sets the output that the next AXInitSpecifyMem opens; false (and Error set) for
// a text that is none of the above. An empty text clears the choice (no pacing).
bool AXHostChooseOutput(const std::string& Choice, std::string* Error = nullptr);

// The outputs that need no device. A WAV output that continues (a later life of
// the run: the file holds the whole run) writes after the sound the file holds
// when it is such a WAV file, else starts it anew.
std::unique_ptr<FAXOutput> AXHostOpenWavOutput(const std::string& Path, std::string& Error, bool bContinue = false);
