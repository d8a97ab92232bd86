// The engine's movie-player interface: what the console commands "PLAYMOVIE"
// and "PLAYMOVIECAPTIONED" and the boot intro ask of the platform's movie
// player (OrbDrv/OrbMoviePlayer.h). The start-up code makes the one player and
// stores it in GMoviePlayer. Engine code may include it; the platform's player
// implements it. The operations beyond the commands' have defaults that do
// nothing, so test doubles implement only what the commands use.
#pragma once

#include "Core/Foundation/String.h"

class UClient;
class URenderDevice;

class FMoviePlayer {
public:
  virtual ~FMoviePlayer() {}
  // Opens a movie file (Captioned: captions may be drawn); non-zero when open.
  virtual INT Open(UClient* Client, URenderDevice* RenderDevice, const FString& Name, INT Captioned) { return 0; }
  virtual INT OpenToMemory(UClient* Client, URenderDevice* RenderDevice, const FString& Name, INT Captioned) {
    return Open(Client, RenderDevice, Name, Captioned);
  }
  // Opens a movie file, retrying while the player's disc-error test asks for
  // it; non-zero when the movie is open.
  virtual INT OpenHandlingOrbErrors(UClient* Client, URenderDevice* RenderDevice, const FString& Name,
                                    INT Captioned) = 0;
  virtual void Close() = 0;
  // Plays the open movie to its end on the calling thread; a skippable one
  // (Skippable 1) ends early when A or B is pressed.
  virtual INT Play(INT Unused, INT Skippable, INT Flag) = 0;
  // Starts playing on the player's own thread and returns at once.
  virtual INT PlayThreaded(INT Unused, INT Skippable, INT Flag) = 0;
  // Plays with the caption script Captions (text), drawn in CaptionColor.
  virtual INT PlayCaptioned(INT Threaded, INT Unused, INT Skippable, INT Flag, FString& Captions,
                            DWORD BackColor, DWORD CaptionColor) = 0;
  // Frame-by-frame play: prepare, one frame per call (0 when over), release.
  virtual INT InitAsyncPlay(INT Unused, INT Skippable, INT Flag, INT Wide) { return 0; }
  virtual void CloseAsyncPlay() {}
  virtual INT DoAsyncPlay() { return 0; }
  virtual void StopThreaded() {}
  virtual void SetMoviePosition(FLOAT X, FLOAT Y, FLOAT Width, FLOAT Height) = 0;
  virtual INT IsComplete() { return 1; }
  virtual INT GetCompletionCode() { return 0; }
  virtual INT GetWidth() { return 0; }
  virtual INT GetHeight() { return 0; }
  // Plays the open movie to its end on the calling thread.
  virtual INT DoPlayWork() { return 0; }
  // Reads the named file through once (the disc-error screen shows meanwhile if
  // the disc fails); non-zero when it could be opened.
  virtual INT TestForError(const char* Name) { return 0; }
  virtual void CloseThreaded() {}
};

// The movie player of this life, or null when there is none.
extern FMoviePlayer* GMoviePlayer;
