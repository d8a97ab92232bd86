// A movie player that records what the engine asks of it, in order:
// "Open <name> <captioned>", "Position <x> <y> <w> <h>", "Play <a> <b> <c>",
// "PlayThreaded <a> <b> <c>", "PlayCaptioned <threaded> <a> <b> <c> <text>
// <colour> <colour>" (colours in hex), "Close".
#pragma once

#include <string>
#include <vector>

#include "Engine/Client/MoviePlayer.h"

class FTestRecordingMoviePlayer : public FMoviePlayer {
public:
  std::vector<std::string> Calls;
  bool bOpens = true;   // OpenHandlingOrbErrors succeeds
  INT PlayResult = 7;   // what every play returns

  INT OpenHandlingOrbErrors(UClient* Client, URenderDevice* RenderDevice, const FString& Name,
                            INT Captioned) override;
  void Close() override { Calls.push_back("Close"); }
  INT Play(INT Unused, INT Skippable, INT Flag) override;
  INT PlayThreaded(INT Unused, INT Skippable, INT Flag) override;
  INT PlayCaptioned(INT Threaded, INT Unused, INT Skippable, INT Flag, FString& Captions, DWORD BackColor,
                    DWORD CaptionColor) override;
  void SetMoviePosition(FLOAT X, FLOAT Y, FLOAT Width, FLOAT Height) override;
};
