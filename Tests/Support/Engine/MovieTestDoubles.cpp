/*
 * Takes the place of a movie player by appending one formatted line per call to Calls, without
 * opening or playing anything. The return values are fixed by the test: bOpens for opening,
 * PlayResult for the three play calls, whatever the arguments.
 */
#include "Tests/Support/Engine/MovieTestDoubles.h"

INT FTestRecordingMoviePlayer::OpenHandlingOrbErrors(UClient* Client, URenderDevice* RenderDevice,
                                                     const FString& Name, INT Captioned) {
  // Client and RenderDevice are left out of the line, so a test cannot check them here.
  Calls.push_back(std::string(*FString::Printf("Open %s %d", *Name, Captioned)));
  return bOpens;
}

INT FTestRecordingMoviePlayer::Play(INT Unused, INT Skippable, INT Flag) {
  Calls.push_back(std::string(*FString::Printf("Play %d %d %d", Unused, Skippable, Flag)));
  return PlayResult;
}

INT FTestRecordingMoviePlayer::PlayThreaded(INT Unused, INT Skippable, INT Flag) {
  Calls.push_back(std::string(*FString::Printf("PlayThreaded %d %d %d", Unused, Skippable, Flag)));
  return PlayResult;
}

INT FTestRecordingMoviePlayer::PlayCaptioned(INT Threaded, INT Unused, INT Skippable, INT Flag, FString& Captions,
                                             DWORD BackColor, DWORD CaptionColor) {
  // Colours are padded to eight hex digits: 0xFF is logged as 000000FF.
  Calls.push_back(std::string(*FString::Printf("PlayCaptioned %d %d %d %d %s %08X %08X", Threaded, Unused, Skippable,
                                               Flag, *Captions, BackColor, CaptionColor)));
  return PlayResult;
}

void FTestRecordingMoviePlayer::SetMoviePosition(FLOAT X, FLOAT Y, FLOAT Width, FLOAT Height) {
  Calls.push_back(std::string(*FString::Printf("Position %g %g %g %g", X, Y, Width, Height)));
}
