/*
 * Plays the boot intro on two threads that share one object. The main thread builds GIntroLTE,
 * loads every sequence and movie, raises IntroThreadActive and only then starts the loading-screen
 * thread, which plays them and drops the flag. Cleanup polls that flag before it releases what the
 * thread may still be reading. The end call deletes the object, also after a failed start.
 */
#include "OrbDrv/OrbIntro.h"

#include "Core/Foundation/DiscError.h"
#include "Engine/Render/RenderDevice.h"
#include "OrbDrv/OrbDVDError.h"
#include "OrbDrv/OrbLoadingThread.h"
#include "Platform/DVD/DVD.h"
#include "Platform/Host/FrameClock.h"
#include "Platform/SC/SC.h"

FIntroLTE* GIntroLTE = nullptr;

namespace {

bool Wide() { return SCGetAspectRatio() == 1; }

// Opens the three movies in order, stopping at the first failure; its index, or -1.
INT OpenMovies(FIntroLTE& Intro) {
  for (INT i = 0; i < 3; ++i)
    if (!Intro.LogoMovies[i].OpenToMemory(nullptr, GRenderDevice, FIntroLTE::LogoMovieName(i), 1)) return i;
  return -1;
}

}  // namespace

FIntroLTE::FIntroLTE() {
  // The object is itself the Remote hint's sequence, so the unqualified fields are that hint's
  // settings.
  SkipOnButton = 1, StopAtEnd = 1, MaxSeconds = 25, FadeOutFrames = 25, UseBanIcon = 0;
  LegalSequence.SkipOnButton = 0, LegalSequence.StopAtEnd = 1, LegalSequence.MaxSeconds = -1;
  LegalSequence.FadeOutFrames = 0, LegalSequence.UseBanIcon = 1;
  SideStickSequence.SkipOnButton = 0, SideStickSequence.StopAtEnd = 1, SideStickSequence.MaxSeconds = 3;
  SideStickSequence.FadeOutFrames = 25, SideStickSequence.UseBanIcon = 1;
  NoWideYScale = LegalSequence.NoWideYScale = SideStickSequence.NoWideYScale = 0;
}

FIntroLTE::~FIntroLTE() { Cleanup(); }

const char* FIntroLTE::RemoteHintName() { return Wide() ? "OrbRemote_Widescreen" : "OrbRemote"; }

const char* FIntroLTE::LogoMovieName(INT Index) {
  static const char* const Names[2][3] = {
      {"/media/WexLogo.flk", "/media/ZulLogo.flk", "/media/VmoLogo.flk"},
      {"/media/WexLogoWide.flk", "/media/ZulLogoWide.flk", "/media/VmoLogoWide.flk"},
  };
  // On a 16:9 console Index 1 gives "/media/ZulLogoWide.flk"; Index must be 0 to 2.
  return Names[Wide() ? 1 : 0][Index];
}

INT FIntroLTE::Start() {
  if (!FVmoLoadingSequence::Start(RemoteHintName(), nullptr) || !LegalSequence.Start("legal", nullptr) ||
      !SideStickSequence.Start("SideStick", nullptr))
    return 0;
  const INT Failed = OpenMovies(*this);
  // If the second movie fails, Failed is 1: only that player runs the error test, but the
  // reopening starts again from movie 0.
  if (Failed >= 0) {
    // A disc that failed is dealt with by the test's error screen, then all three
    // are opened again; a missing or damaged file, or one that opens no better,
    // ends the intro.
    if (!FlickOpenFailedOnRead() || !LogoMovies[Failed].TestForError(LogoMovieName(Failed)) || OpenMovies(*this) >= 0)
      return 0;
  }
  for (FOrbMoviePlayer& Movie : LogoMovies)
    if (!Movie.InitAsyncPlay(0, 0, 0, Wide() ? 1 : 0)) return 0;
  return 1;
}

void FIntroLTE::Cleanup() {
  // Once the flag is down the thread no longer uses the sequences or movies. If no thread was
  // started it is already 0 and there is no wait.
  while (IntroThreadActive) {
    FOrbDVDError().TestForError(DVDGetDriveStatus());
    OSSleepTicks(OSMillisecondsToTicks(50));
  }
  FVmoLoadingSequence::Cleanup();
  LegalSequence.Cleanup();
  for (FOrbMoviePlayer& Movie : LogoMovies) Movie.CloseAsyncPlay();
}

void* StartIntroLTEThread(void* Arg) {
  FIntroLTE& Intro = *static_cast<FIntroLTE*>(Arg);
  HostSetThreadPacesOnRealTime(true);
  TakeGXForLoadingScreen();
  for (FVmoLoadingSequence* Sequence :
       {static_cast<FVmoLoadingSequence*>(&Intro), &Intro.SideStickSequence, &Intro.LegalSequence}) {
    Sequence->ThreadActive = 1;
    PlayLoadingSequence(*Sequence);
    Sequence->ThreadActive = 0;
  }
  for (FOrbMoviePlayer& Movie : Intro.LogoMovies)
    while (Movie.DoAsyncPlay()) OSCheckActiveThreads();
  Intro.IntroThreadActive = 0;
  OSCheckActiveThreads();
  return nullptr;
}

INT StartIntroLoadTimeEntertainment() {
  GIntroLTE = new FIntroLTE();
  if (!GIntroLTE->Start()) return 0;
  // Raised before the thread exists. Raised afterwards, it could overwrite the thread's own
  // clearing, and Cleanup would wait forever.
  GIntroLTE->IntroThreadActive = 1;
  if (!StartLoadTimeThread(StartIntroLTEThread, GIntroLTE)) {
    // No thread will drop the flag now, so it is dropped here, or the later delete would never
    // return.
    GIntroLTE->IntroThreadActive = 0;
    EndLoadTimeEntertainment(0);
  }
  return GIsLTERunning != 0;
}

void EndIntroLoadTimeEntertainment(INT FadeFrames) {
  if (GIntroLTE) {
    // Host: the wait for the intro is real time and moves neither clock nor count.
    const bool Was = HostSetThreadPacesOnRealTime(true);
    delete GIntroLTE;
    HostSetThreadPacesOnRealTime(Was);
    GIntroLTE = nullptr;
  }
  EndLoadTimeEntertainment(FadeFrames);
}
