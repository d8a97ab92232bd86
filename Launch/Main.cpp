// Program entry: sets up the display globals and the button callbacks, runs one
// life of the engine, and when that life ends with a reboot request starts the
// next one. The next life runs in a new process (the program runs itself again
// with the stored URL), so every static starts from its first-entry state.
#include "Core/CoreInit.h"
#include "Platform/AX/AXOutput.h"
#include "Platform/SDL/SDLAudioOutput.h"
#include "Platform/SDL/SDLWindowPresenter.h"
#include "Platform/DVD/DVD.h"
#include "Platform/GX/GXBackEnd.h"
#include "Platform/GX/Soft/GXSoftBackEnd.h"
#include "Core/Foundation/DiscError.h"
#include "Platform/Host/FrameClock.h"
#include "Platform/Host/HostDisplay.h"
#include "Platform/Host/HostError.h"
#include "Platform/Host/HostSettings.h"
#include "Platform/Host/RootChecks.h"
#include "Platform/Host/SignalWatcher.h"
#include "Launch/BuildCommit.h"
#include "Launch/Buttons.h"
#include "Launch/DetailLog.h"
#include "Launch/ControllerInput.h"
#include "Launch/LaunchData.h"
#include "Launch/LaunchObjects.h"
#include "Launch/Life.h"
#include "Core/Foundation/CoreGlobals.h"
#include "Platform/OS/OS.h"
#include "Platform/OS/OSFont.h"
#include "Platform/SC/SC.h"
#include "Platform/VI/VI.h"
#include "GXRender/VideoBase.h"
#include "OrbDrv/OrbDVDError.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <strings.h>
#include <unistd.h>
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

// An output the user chose that cannot open ends the run: the window and the
// sound device are opened when the life needs them, so their openers stop there.
std::unique_ptr<VIPresenter> OpenWindow(std::string& Error) {
  std::unique_ptr<VIPresenter> Window = SDLOpenWindowPresenter(Error);
  if (!Window && HostSettings().bVideoChosen) HostStop(HOST_EXIT_CANNOT_RUN, "--video=window: no window (" + Error + ")");
  return Window;
}

std::unique_ptr<FAXOutput> OpenSoundDevice(std::string& Error) {
  std::unique_ptr<FAXOutput> Device = SDLOpenAudioOutput(Error);
  if (!Device && HostSettings().bAudioChosen) HostStop(HOST_EXIT_CANNOT_RUN, "--audio=sdl: no sound device (" + Error + ")");
  return Device;
}

// Checks, before anything starts, the outputs and input the user chose: a PNG
// folder that can be made and written, a WAV file that can be written, a display
// for a window or for SDL input, a sound device for sdl audio, an input script
// and input map that read without fault. False with Error naming the option or
// file and what failed.
bool CheckChosenOutputs(std::string* Error) {
  const FHostSettings& S = HostSettings();
  std::string Why;
  if (S.bVideoChosen && S.Video.rfind("png:", 0) == 0) {
    const std::string Dir = S.Video.substr(4);
    std::error_code Ec;
    std::filesystem::create_directories(Dir, Ec);
    if (Ec || access(Dir.c_str(), W_OK | X_OK) != 0) {
      *Error = "--video=" + S.Video + ": the folder " + Dir + " cannot be written (" +
               (Ec ? Ec.message() : std::string(strerror(errno))) + ")";
      return false;
    }
  }
  if (S.bVideoChosen && S.Video == "window" && !HostDisplayReachable(&Why)) {
    *Error = "--video=window: no display to open a window on (" + Why + "); use --video=null or png:DIR";
    return false;
  }
  if (S.bAudioChosen && S.Audio.rfind("wav:", 0) == 0) {
    const std::string Path = S.Audio.substr(4);
    FILE* File = fopen(Path.c_str(), "ab");
    if (!File) {
      *Error = "--audio=" + S.Audio + ": the file " + Path + " cannot be written (" + strerror(errno) + ")";
      return false;
    }
    fclose(File);
  }
  if (S.bAudioChosen && S.Audio == "sdl" && !SDLOpenAudioOutput(Why)) {
    *Error = "--audio=sdl: no sound device (" + Why + "); use --audio=null or wav:FILE";
    return false;
  }
  if (S.bInputChosen && S.Input == "sdl" && !HostDisplayReachable(&Why)) {
    *Error = "--input=sdl: no display to read the keyboard and mouse from (" + Why + "); use --input=none or script:FILE";
    return false;
  }
  return ReadControllerInputFiles(Error);
}

// The help's last lines: the maps a start URL can name on the disc the run
// would use (the files of its "Maps" folder with the map extension), wrapped
// to 80 columns; or why there are none.
std::string DiscMapsHelp(const std::string& Disc) {
  std::vector<std::string> Maps;
  std::error_code Ec;
  for (const auto& Folder : std::filesystem::directory_iterator(Disc, Ec)) {
    if (strcasecmp(Folder.path().filename().c_str(), "Maps") != 0) continue;
    for (const auto& File : std::filesystem::directory_iterator(Folder.path(), Ec))
      if (strcasecmp(File.path().extension().c_str(), ".zulmap") == 0) Maps.push_back(File.path().stem().string());
  }
  std::sort(Maps.begin(), Maps.end());
  std::string Text = "\nMaps on the disc " + Disc + ":\n";
  if (Maps.empty()) return Text + "  none (no Maps folder with .zulmap files there)\n";
  // Built by appending (assigning a literal trips GCC 12's false -Wrestrict
  // warning at -O3).
  std::string Line(1, ' ');
  for (size_t i = 0; i < Maps.size(); ++i) {
    std::string Word(1, ' ');
    Word.append(Maps[i]);
    if (i + 1 < Maps.size()) Word.push_back(',');
    if (Line.size() + Word.size() > 80) {
      Text.append(Line).push_back('\n');
      Line.assign(1, ' ');
    }
    Line.append(Word);
  }
  return Text.append(Line).append("\n");
}

}  // namespace

// The ROM font image, generated at build time (ScreenMedia --rom-font-source).
extern const uint8_t GROMFontImage[];
extern const uint32_t GROMFontImageSize;

int main(int Argc, char** Argv) {
  // The callbacks only set flags. They are in place before the watcher starts, so
  // a button pressed as soon as the program reports it is ready is not lost.
  OSSetResetCallback(ResetCallback);
  OSSetPowerCallback(ShutdownCallback);
  GSetResetCallbackTarget = SetResetCallbackTarget;
  GSetShutdownCallbackTarget = SetShutdownCallbackTarget;
  GInstallOrbCallbacks = [] {
    OSSetResetCallback(ResetCallback);
    OSSetPowerCallback(ShutdownCallback);
  };
  HostStartSignalWatcher();
  std::string Error;
  if (!HostParseOptions(Argc, Argv, &Error)) {
    HostErrorLine(Error);
    return HOST_EXIT_USAGE;
  }
  if (HostSettings().Help) {
    fputs((HostUsage() + DiscMapsHelp(HostSettings().Disc)).c_str(), stdout);
    return 0;
  }
  if (HostSettings().Version) {
    printf("vmo %s\n", BuildCommit());
    return 0;
  }
  if (const std::string Fault = StartURLFault(BuildStartArguments(Argc, Argv)[0]); !Fault.empty()) {
    HostErrorLine(Fault);
    return HOST_EXIT_USAGE;
  }
  // A disc or flash root that cannot be used stops start-up here, named; so does
  // an output or input the user asked for that cannot be opened.
  std::string Warning;
  if (!HostCheckDiscRoot(HostSettings().Disc, &Error, &Warning) || !HostPrepareFlashRoot(HostSettings().Nand, &Error) ||
      !CheckChosenOutputs(&Error)) {
    HostErrorLine(Error);
    return HOST_EXIT_CANNOT_RUN;
  }
  HostAnnounceSignalWatcher();
  HostStartClock();
  // Sound goes where --audio says; the sound device comes from SDL2.
  AXHostSetDeviceOutputOpener(OpenSoundDevice);
  if (!AXHostChooseOutput(HostSettings().Audio, &Error)) {
    HostErrorLine(Error);
    return HOST_EXIT_USAGE;
  }
  OSReport("Init: Disc %s; flash memory %s; %s\n", HostSettings().Disc.c_str(), HostSettings().Nand.c_str(),
           HostDescribeOutputs().c_str());
  if (!Warning.empty()) OSReport("Warning: %s\n", Warning.c_str());
  // The controllers' source; a bad input script or map stops the program here.
  if (!StartControllerInput(HostClockMode(), &Error)) {
    HostErrorLine(Error);
    return HOST_EXIT_CANNOT_RUN;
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
  // It shows the platform's error screens, whose frames end as the main loop's do.
  InstallOrbDVDError();
  HostSetROMFont(GROMFontImage, GROMFontImageSize);
  GOrbSystemScreenFrameEnd = [] { ControllerFrameEnd(uint32_t(HostFrameCount())); };

  SavedLaunchData.URL[0] = 0;
  // Frames go where --video says; the window comes from SDL2.
  VIHostSetWindowPresenterOpener(OpenWindow);
  OrbBase::Init();
  // Draws become pixels only when frames are presented somewhere.
  GXSetBackEnd(HostVIPresenterTakesFrames() ? &GXGetSoftBackEnd() : nullptr);
  VISetGamma(GCurrentGammaSetting);
  if ((SCGetAspectRatio() & 0xFF) == SC_ASPECT_RATIO_16x9) GPixelAspectRatio = 1.33333f;
  GSafeAreaWidthPct = GSafeAreaHeightPct = 0.95f;
  // The disc-error check shows the messages, not the disc library.
  DVDSetAutoFatalMessaging(false);
  LogDetail("Pixel aspect ratio %g", GPixelAspectRatio);
  if (!SaveElfExtents()) LogDetail("No static-data snapshot: each life runs in a new process");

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
