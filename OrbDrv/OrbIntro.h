// The boot intro: before the menu map at boot (without "SKIPLOGOS") the
// loading-screen thread plays the Remote hint, the SideStick hint, the legal
// screen and then three logo movies, while the main thread creates the engine
// and loads the menu. Everything is opened on the main thread before the thread
// starts (Start); the end call's destruction waits until the whole intro has
// played (Cleanup).
#pragma once

#include "OrbDrv/OrbLoadingSequence.h"
#include "OrbDrv/OrbMoviePlayer.h"

#include <atomic>

class FIntroLTE : public FVmoLoadingSequence {
public:
  // The three sequences' settings and the three players.
  FIntroLTE();
  // Cleanup; then the players and sequences go.
  ~FIntroLTE();

  // Loads the three sequences (no music), opens the three movies and prepares
  // them for frame-by-frame play (not skippable, wide on a 16:9 console).
  // Non-zero when all six are ready.
  INT Start();
  // Waits (testing the drive every 50 ms) until the intro thread is done, then
  // releases the sequences and movies.
  void Cleanup();

  // The names by the console's aspect ratio.
  static const char* RemoteHintName();
  static const char* LogoMovieName(INT Index);

  FVmoLoadingSequence LegalSequence;
  FVmoLoadingSequence SideStickSequence;
  FOrbMoviePlayer LogoMovies[3];
  std::atomic<INT> IntroThreadActive{0};
};

// The intro while it exists (from StartIntroLoadTimeEntertainment to the end call).
extern FIntroLTE* GIntroLTE;

// The loading-screen thread's entry for the intro: GX taken as for a level's
// sequence, the three sequences in order each to its end and closing fade, then
// the movies frame by frame; IntroThreadActive falls as its last act.
void* StartIntroLTEThread(void* Intro);
// Creates and starts GIntroLTE and, when it started, the loading-screen thread
// on it. Non-zero when a thread runs.
INT StartIntroLoadTimeEntertainment();
// Destroys GIntroLTE (waiting for the intro to end), then EndLoadTimeEntertainment.
void EndIntroLoadTimeEntertainment(INT FadeFrames);
