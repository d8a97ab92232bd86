// The engine's movie-player interface: what the console commands "PLAYMOVIE"
// and "PLAYMOVIECAPTIONED" ask of the platform's movie player. The start-up
// code makes the one player and stores it in GMoviePlayer; no movie player is
// built on the host yet, so it stays null and the commands play nothing.
// Engine code may include it; the platform's player implements it.
#pragma once

#include "Core/Foundation/String.h"

class UClient;
class URenderDevice;

class FMoviePlayer {
public:
  virtual ~FMoviePlayer() {}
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
  virtual void SetMoviePosition(FLOAT X, FLOAT Y, FLOAT Width, FLOAT Height) = 0;
};

// The movie player of this life, or null when there is none.
extern FMoviePlayer* GMoviePlayer;
