// Program entry: sets up the display globals and the button callbacks, runs one
// life of the engine, and when that life ends with a reboot request starts the
// next one. The next life runs in a new process (the program runs itself again
// with the stored URL), so every static starts from its first-entry state.
#include "Core/CoreInit.h"
#include "Platform/AX/AXOutput.h"
#include "Platform/SDL/SDLAudioOutput.h"
#include "Platform/SDL/SDLWindowPresenter.h"
#include "Platform/DVD/DVD.h"
#include "Core/Foundation/DiscError.h"
#include "Platform/Host/FrameClock.h"
#include "Platform/Host/HostSettings.h"
#include "Platform/Host/RootChecks.h"
#include "Platform/Host/SignalWatcher.h"
#include "Launch/Buttons.h"
#include "Launch/ControllerInput.h"
#include "Launch/LaunchData.h"
#include "Launch/LaunchObjects.h"
#include "Launch/Life.h"
#include "Core/Foundation/CoreGlobals.h"
#include "Platform/OS/OS.h"
#include "Platform/SC/SC.h"
#include "Platform/VI/VI.h"
#include "Launch/StandIn/VideoBaseStandIn.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Runs the program again for the next life: the stored URL in place of the first
// engine argument, the reset and power requests still pending carried along.
// Returns (the error number) only when the program cannot be started.
int StartNextLife(const char* ProgramName, int Argc, char** Argv) {
  const int Level = OSDisableInterrupts();
  const bool bPendingReset = GOrbShouldRestart != 0;
  const bool bPendingPower = GOrbShouldShutdown != 0;
  OSReport("Exit: Reboot to %s\n", SavedLaunchData.URL);
  std::vector<std::string> Args = BuildRebootArguments(ProgramName, HostOptionsForNextLife(), Argc, Argv,
                                                       SavedLaunchData.URL, bPendingReset, bPendingPower);
  std::vector<char*> NextArgv;
  for (std::string& A : Args) NextArgv.push_back(A.data());
  NextArgv.push_back(nullptr);
  // Interrupts stay disabled up to the new run: a button pressed now stays
  // pending for it.
  HostExecSelf(NextArgv.data());
  const int Err = errno;
  OSRestoreInterrupts(Level);
  return Err;
}

}  // namespace

int main(int Argc, char** Argv) {
  // The callbacks only set flags. They are in place before the watcher starts, so
  // a button pressed as soon as the program reports it is ready is not lost.
  OSSetResetCallback(ResetCallback);
  OSSetPowerCallback(ShutdownCallback);
  HostStartSignalWatcher();
  std::string Error;
  if (!HostParseOptions(Argc, Argv, &Error)) {
    fprintf(stderr, "%s\n", Error.c_str());
    return 2;
  }
  if (HostSettings().Help) {
    fputs(HostUsage(), stdout);
    return 0;
  }
  // A disc or flash root that cannot be used stops start-up here, named.
  std::string Warning;
  if (!HostCheckDiscRoot(HostSettings().Disc, &Error, &Warning) || !HostPrepareFlashRoot(HostSettings().Nand, &Error)) {
    fprintf(stderr, "vmo: %s\n", Error.c_str());
    return 1;
  }
  HostStartClock();
  // Sound goes where --audio says; the sound device comes from SDL2.
  AXHostSetDeviceOutputOpener(SDLOpenAudioOutput);
  if (!AXHostChooseOutput(HostSettings().Audio, &Error)) {
    fprintf(stderr, "%s\n", Error.c_str());
    return 2;
  }
  OSReport("Init: Disc %s\n", HostSettings().Disc.c_str());
  OSReport("Init: Flash memory %s\n", HostSettings().Nand.c_str());
  if (!Warning.empty()) OSReport("Warning: %s\n", Warning.c_str());
  // The controllers' source; a bad input script or map stops the program here.
  if (!StartControllerInput(HostClockMode(), &Error)) {
    OSReport("Input: %s\n", Error.c_str());
    return 2;
  }
  // Requests pending when the last life handed over to this one.
  if (HostSettings().PendingReset) {
    GOrbShouldRestart = 1;
    OSReport("Init: Reset pending\n");
  }
  if (HostSettings().PendingPower) {
    GOrbShouldShutdown = 1;
    OSReport("Init: Power-off pending\n");
  }

  // The disc-error check serves the buttons while it waits for the drive.
  GDiscErrorServeRequests = MaybeShutdownOrb;

  SavedLaunchData.URL[0] = 0;
  // Frames go where --video says; the window comes from SDL2.
  VIHostSetWindowPresenterOpener(SDLOpenWindowPresenter);
  OrbBase::Init();
  VISetGamma(GCurrentGammaSetting);
  if ((SCGetAspectRatio() & 0xFF) == SC_ASPECT_RATIO_16x9) GPixelAspectRatio = 1.33333f;
  GSafeAreaWidthPct = GSafeAreaHeightPct = 0.95f;
  // The disc-error check shows the messages, not the disc library.
  DVDSetAutoFatalMessaging(false);
  OSReport("Init: Pixel aspect ratio %g\n", GPixelAspectRatio);
  if (!SaveElfExtents()) OSReport("Init: No static-data snapshot: each life runs in a new process\n");

  // The argument vector of every life: the start URL (the menu map's when the
  // command line gives none) and then the switches.
  std::vector<std::string> EngineArgs = BuildStartArguments(Argc, Argv);
  EngineArgs.insert(EngineArgs.begin(), Argc > 1 ? Argv[0] : "Vmo_Orb.elf");
  std::vector<char*> Args;
  for (std::string& A : EngineArgs) Args.push_back(A.data());
  Argc = int(EngineArgs.size());
  Args.push_back(nullptr);

  MaybeShutdownOrb();
  const int Status = original_main(Argc, Args.data());
  if (!SavedLaunchData.bRebootPending) return Status;
  const int Err = StartNextLife(Argv[0], Argc, Args.data());
  OSFatal(GXColor{255, 255, 255, 255}, GXColor{0, 0, 0, 255},
          (std::string("Cannot start the next life: ") + strerror(Err)).c_str());
}
