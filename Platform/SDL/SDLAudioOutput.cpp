#include "Platform/SDL/SDLAudioOutput.h"

#include "Platform/AX/AX.h"

#include <SDL2/SDL.h>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Standard error sent to /dev/null for the life of the object. The sound
// libraries beneath SDL (ALSA) print their own lines there while SDL probes for
// a device, eight of them on a machine without sound; the one line the program
// logs instead says what happened. Only start-up's thread writes to standard
// error at that point.
class FQuietStandardError {
public:
  FQuietStandardError() {
    fflush(stderr);
    Saved = dup(STDERR_FILENO);
    const int Null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (Saved >= 0 && Null >= 0) dup2(Null, STDERR_FILENO);
    if (Null >= 0) close(Null);
  }
  ~FQuietStandardError() {
    if (Saved < 0) return;
    dup2(Saved, STDERR_FILENO);
    close(Saved);
  }
  FQuietStandardError(const FQuietStandardError&) = delete;
  FQuietStandardError& operator=(const FQuietStandardError&) = delete;

private:
  int Saved = -1;
};

// Frames queued beyond half a second are dropped: a clock that runs faster than
// the device (the virtual clock) must not make the queue grow without end.
constexpr Uint32 MaxQueuedBytes = AX_SAMPLE_RATE * 4 / 2;

class FSDLAudioOutput final : public FAXOutput {
public:
  explicit FSDLAudioOutput(SDL_AudioDeviceID Device) : Device(Device) { SDL_PauseAudioDevice(Device, 0); }
  ~FSDLAudioOutput() override {
    SDL_CloseAudioDevice(Device);
    // SDL counts the starts of a subsystem: this ends only ours.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  void Write(const int16_t* Samples, uint32_t Frames) override {
    if (SDL_GetQueuedAudioSize(Device) > MaxQueuedBytes) return;
    SDL_QueueAudio(Device, Samples, Frames * 4);
  }

private:
  SDL_AudioDeviceID Device;
};

}  // namespace

std::unique_ptr<FAXOutput> SDLOpenAudioOutput(std::string& Error) {
  FQuietStandardError Quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Error = SDL_GetError();
    return nullptr;
  }
  SDL_AudioSpec Want = {};
  Want.freq = int(AX_SAMPLE_RATE);
  Want.format = AUDIO_S16SYS;
  Want.channels = 2;
  Want.samples = 512;
  SDL_AudioSpec Have;
  // SDL converts when the device wants another rate or format.
  const SDL_AudioDeviceID Device = SDL_OpenAudioDevice(nullptr, 0, &Want, &Have, 0);
  if (!Device) {
    Error = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  return std::make_unique<FSDLAudioOutput>(Device);
}
