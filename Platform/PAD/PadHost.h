// The host side of the controller libraries (WPAD, KPAD, PAD): what an input
// source tells them, how they turn it into samples, and what they record of the
// game's calls.
//
// A source sets each channel's input (buttons, pointer, stick, accelerations,
// SideStick) at a time on the sample timeline. At each frame end the launch calls
// HostPADFrameEnd on the main thread: the source applies its events for the
// next frame, then every connected channel gets its samples at the host sample
// rate (default 200 a second). Pointer and stick move in a straight line between
// two inputs set at different times; buttons and accelerations change at the
// time they are set.
//
// Clocks (Platform/Host/FrameClock.h): under the real clock the timeline is the
// OS clock since HostPADStart. Under the virtual clock frame F covers [F/60, (F+1)/60) seconds
// and holds exactly the samples whose times fall there; a source's events for
// frame F take effect at its start, so a script replays the same every run; the
// frames between two frame ends (two retraces in one loop) end one by one.
#pragma once

#include "Platform/Host/FrameClock.h"
#include "Platform/PAD/KPAD.h"

#include <cstdint>
#include <memory>
#include <vector>

constexpr int32_t HOST_PAD_SAMPLE_RATE = 200;
// The remote's acceleration lying still, in g; what an input starts with.
constexpr KPADVec3 HOST_PAD_REST_ACC = {0.0f, -1.0f, 0.0f};

// What a remote (and its SideStick) reports at an instant.
struct FRemoteInput {
  uint32_t Held = 0;              // WPAD_BUTTON_* bits (C and Z count only with a SideStick)
  KPADVec3 Acc = HOST_PAD_REST_ACC;
  KPADVec2 Pointer = {0.0f, 0.0f};
  bool PointerSeen = false;       // the remote sees the screen
  bool SideStick = false;           // a SideStick is attached
  KPADVec2 Stick = {0.0f, 0.0f};
  KPADVec3 SideStickAcc = HOST_PAD_REST_ACC;
  uint32_t Thrusts = 0;           // each increase starts a thrust burst (below)
};

// A thrust burst: for this long the remote's acceleration reads
// HOST_PAD_THRUST_ACC, then the input's own again.
constexpr double HOST_PAD_THRUST_SECONDS = 0.05;
constexpr KPADVec3 HOST_PAD_THRUST_ACC = {0.0f, -1.0f, 1.5f};

// Where input comes from. Called on the main thread only.
class FPadSource {
public:
  virtual ~FPadSource() = default;
  // At a frame end, before the samples of Frame are made: set what the source has
  // for it. Time is the frame's start on the timeline (virtual clock) or now (real).
  virtual void ApplyFrame(uint32_t Frame, double Time) {}
  // The game switched a channel's motor.
  virtual void SetMotor(int32_t Channel, bool On) {}
};

// Starts the libraries' host side afresh: no channel or port connected, the
// given clock and sample rate, the timeline at 0, Source (may be null: no input)
// in place of any before, the record emptied.
void HostPADStart(EHostClock Clock, std::unique_ptr<FPadSource> Source, int32_t SampleRate = HOST_PAD_SAMPLE_RATE);
EHostClock HostPADClock();
// The frame end: Frame is the number of the frame about to run. See above.
void HostPADFrameEnd(uint32_t Frame);
// The frame number the record gives calls made now (the last HostPADFrameEnd's).
uint32_t HostPADFrame();

// What a source sets (main thread)
// A remote connects (the connect callback runs with reason 0) or goes away
// (reason -1). Connecting a connected channel or dropping an empty one does nothing.
void HostWPADConnect(int32_t Channel, double Time);
void HostWPADRemove(int32_t Channel);
bool HostWPADConnected(int32_t Channel);
// The channel's input from Time on. A time before the last one set counts as that one.
void HostWPADSetInput(int32_t Channel, const FRemoteInput& Input, double Time);
// The last input set on the channel.
FRemoteInput HostWPADInput(int32_t Channel);
// What WPADProbe and WPADGetInfo answer: Code fixes the result (WPAD_ERR_*);
// HostWPADProbeFollowsConnection goes back to the default (0 when a remote is on
// the channel, else -1).
void HostWPADSetProbeResult(int32_t Channel, int32_t Code);
void HostWPADProbeFollowsConnection(int32_t Channel);
void HostWPADSetBattery(int32_t Channel, uint8_t Level);
// A classic pad's buttons; a port counts as connected once set.
void HostPADSetButtons(int32_t Port, uint16_t Buttons);

// The record of the game's calls
enum class EPadCall { Motor, PointerOn, PointerOff, Disconnect, ConnectCallback };
struct FPadCall {
  uint32_t Frame;   // HostPADFrame() when the call was made
  EPadCall Kind;
  int32_t Channel;
  int32_t Value;    // Motor: the command; ConnectCallback: the reason; else 0
  bool operator==(const FPadCall&) const = default;
};
// Every call since HostPADStart.
std::vector<FPadCall> HostPADCalls();
// The calls recorded since the last HostPADTakeNewCalls.
std::vector<FPadCall> HostPADTakeNewCalls();
// "motor on", "pointer off", "connect callback" and the like.
const char* HostPADCallName(const FPadCall& Call);
