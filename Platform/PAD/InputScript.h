// An input script: the input source behind --input=script:FILE. Each line is
// "FRAME COMMAND ARGUMENTS" (frame numbers never go down; "#" starts a comment):
//
//   connect CH | disconnect CH          a remote comes (connect callback, reason 0) or goes (-1)
//   press CH BUTTON... | release CH BUTTON...
//   stick CH X Y                        the SideStick stick, -1 to 1
//   pointer CH X Y VALID                the pointer, -1 to 1, VALID 1 or 0
//   acc CH X Y Z | sidestickacc CH X Y Z  accelerations in g
//   attach CH | detach CH               the SideStick
//   probe CH CODE                       what WPADProbe and WPADGetInfo answer: 0, -1, -2,
//                                       or "auto" (0 with a remote on the channel, else -1)
//   battery CH LEVEL                    0 (empty) to 4 (full)
//   padpress PORT BUTTON... | padrelease PORT BUTTON...   a classic pad
//
// CH and PORT are 0 to 3; button names as Platform/PAD/ButtonNames.h gives them.
// The events of frame N take effect at the start of frame N, in file order. A
// remote starts disconnected, at rest, without SideStick, its pointer unseen.
#pragma once

#include "Platform/PAD/PadHost.h"

#include <memory>
#include <string>
#include <vector>

class FInputScript : public FPadSource {
public:
  struct FEvent {
    enum EKind {
      Connect, Disconnect, Press, Release, Stick, Pointer, Acc, SideStickAcc,
      Attach, Detach, Probe, ProbeAuto, Battery, PadPress, PadRelease,
    };
    uint32_t Frame;
    EKind Kind;
    int32_t Channel;   // or port
    uint32_t Buttons;  // Press, Release, PadPress, PadRelease
    float Value[3];    // Stick, Pointer (x, y, valid), Acc, SideStickAcc; Probe and Battery in [0]
  };

  // Parses the whole script. A bad line refuses the script: null, and Error is
  // "NAME:LINE: what is wrong" for the first bad line.
  static std::unique_ptr<FInputScript> Parse(const std::string& Text, const std::string& Name, std::string* Error);
  // Reads and parses the file.
  static std::unique_ptr<FInputScript> Load(const std::string& Path, std::string* Error);

  // Applies the events of every frame up to Frame not applied yet.
  void ApplyFrame(uint32_t Frame, double Time) override;

private:
  std::vector<FEvent> Events;
  size_t Next = 0;
  uint16_t PadButtons[4] = {};
};
