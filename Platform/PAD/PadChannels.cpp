// WPAD, KPAD and PAD on this host: per channel, the input a source set, the
// samples made from it at the host sample rate, the classic pads' buttons, and
// the record of the game's calls.
#include "Platform/PAD/KPAD.h"
#include "Platform/PAD/PAD.h"
#include "Platform/PAD/PadHost.h"
#include "Platform/PAD/WPAD.h"

#include "Platform/OS/OS.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <mutex>

namespace {

constexpr int32_t PROBE_FOLLOWS_CONNECTION = 1;

// An input and the time it takes effect.
struct FInputKey {
  double Time;
  FRemoteInput Input;
};

struct FChannel {
  bool Connected = false;
  int32_t ProbeResult = PROBE_FOLLOWS_CONNECTION;
  uint8_t Battery = WPAD_BATTERY_FULL;
  bool MotorOn = false;
  bool DPDOff = false;
  float PlayRadius = 0.0f;
  float Sensitivity = 1.0f;
  // Keys[0] holds the input of the next sample; later keys wait for their time.
  std::deque<FInputKey> Keys{FInputKey{0.0, FRemoteInput()}};
  // The sample maker's memory of the sample before.
  bool HaveSample = false;
  double LastSampleTime = 0.0;
  FRemoteInput LastInput;
  KPADStatus Last = {};
  uint32_t ThrustsSeen = 0;
  int32_t BurstLeft = 0;
  // The samples not read yet: Ring[(Head - i) % 16] is the i-th newest.
  KPADStatus Ring[KPAD_MAX_SAMPLES] = {};
  uint32_t Head = 0;
  uint32_t Pending = 0;
};

struct FPadState {
  std::mutex Lock;
  FChannel Channels[WPAD_MAX_CONTROLLERS];
  PADStatus Ports[PAD_MAX_CONTROLLERS];

  FPadState() {
    for (PADStatus& P : Ports) P = PADStatus{0, PAD_ERR_NO_CONTROLLER};
  }
  EHostClock Clock = EHostClock::Real;
  int32_t SampleRate = HOST_PAD_SAMPLE_RATE;
  OSTime Origin = 0;
  uint64_t NextSample = 0;
  // The frame the last frame end was for, once there was one.
  bool HaveFrame = false;
  uint32_t LastFrame = 0;
  std::vector<FPadCall> Calls;
  size_t CallsTaken = 0;
  std::unique_ptr<FPadSource> Source;
};

FPadState& PadState() {
  static FPadState S;
  return S;
}

std::atomic<WPADAlloc> GAlloc{nullptr};
std::atomic<WPADFree> GFree{nullptr};
std::atomic<WPADConnectCallback> GConnect[WPAD_MAX_CONTROLLERS];
std::atomic<bool> GKPADInit{false};
std::atomic<bool> GPADInit{false};
std::atomic<uint32_t> GFrame{0};

bool ValidChannel(int32_t Channel) { return Channel >= 0 && Channel < WPAD_MAX_CONTROLLERS; }

void Record(EPadCall Kind, int32_t Channel, int32_t Value) {
  FPadState& S = PadState();
  std::lock_guard<std::mutex> Guard(S.Lock);
  S.Calls.push_back(FPadCall{GFrame.load(), Kind, Channel, Value});
}

float Length(const KPADVec3& V) { return std::sqrt(V.x * V.x + V.y * V.y + V.z * V.z); }
KPADVec3 Minus(const KPADVec3& A, const KPADVec3& B) { return {A.x - B.x, A.y - B.y, A.z - B.z}; }
KPADVec2 Lerp(const KPADVec2& A, const KPADVec2& B, double F) {
  return {float(A.x + (B.x - A.x) * F), float(A.y + (B.y - A.y) * F)};
}

// The channel's input at Time: the last key at or before it, with pointer and
// stick on the straight line towards the next key (from the sample before when
// that is later than the last key).
FRemoteInput InputAt(FChannel& C, double Time) {
  while (C.Keys.size() > 1 && C.Keys[1].Time <= Time) C.Keys.pop_front();
  FRemoteInput In = C.Keys[0].Input;
  if (C.Keys.size() > 1) {
    double FromTime = C.Keys[0].Time;
    FRemoteInput From = C.Keys[0].Input;
    if (C.HaveSample && C.LastSampleTime > FromTime) {
      FromTime = C.LastSampleTime;
      From = C.LastInput;
    }
    const FInputKey& To = C.Keys[1];
    const double F = To.Time > FromTime ? (Time - FromTime) / (To.Time - FromTime) : 1.0;
    if (From.PointerSeen && To.Input.PointerSeen && In.PointerSeen) In.Pointer = Lerp(From.Pointer, To.Input.Pointer, F);
    if (From.SideStick && To.Input.SideStick && In.SideStick) In.Stick = Lerp(From.Stick, To.Input.Stick, F);
  }
  return In;
}

// Makes the channel's sample at Time (one tick of the sample rate).
void MakeSample(FChannel& C, double Time, int32_t SampleRate) {
  const FRemoteInput In = InputAt(C, Time);
  KPADStatus S = {};
  S.Held = In.Held & (In.SideStick ? ~0u : ~WPAD_SIDESTICK_BUTTONS);
  const uint32_t Before = C.HaveSample ? C.Last.Held : 0;
  S.Pressed = S.Held & ~Before;
  S.Released = Before & ~S.Held;

  if (In.Thrusts != C.ThrustsSeen) {
    C.ThrustsSeen = In.Thrusts;
    C.BurstLeft = std::max(1, int32_t(std::lround(HOST_PAD_THRUST_SECONDS * SampleRate)));
  }
  KPADVec3 Raw = In.Acc;
  if (C.BurstLeft > 0) {
    Raw = HOST_PAD_THRUST_ACC;
    --C.BurstLeft;
  }
  // The acceleration filter of KPADSetAccParam.
  S.Acc = Raw;
  if (C.HaveSample) {
    const KPADVec3 Change = Minus(Raw, C.Last.Acc);
    if (Length(Change) <= C.PlayRadius) {
      S.Acc = C.Last.Acc;
    } else {
      S.Acc = {C.Last.Acc.x + Change.x * C.Sensitivity, C.Last.Acc.y + Change.y * C.Sensitivity,
               C.Last.Acc.z + Change.z * C.Sensitivity};
    }
  }
  S.AccValue = Length(S.Acc);
  S.AccSpeed = C.HaveSample ? Length(Minus(S.Acc, C.Last.Acc)) : 0.0f;

  S.PointerValid = In.PointerSeen && !C.DPDOff;
  S.Pos = S.PointerValid ? In.Pointer : C.Last.Pos;

  S.DevType = In.SideStick ? WPAD_DEV_SIDESTICK : WPAD_DEV_CORE;
  if (In.SideStick) {
    S.Stick = In.Stick;
    S.SideStickAcc = In.SideStickAcc;
    S.SideStickAccValue = Length(In.SideStickAcc);
    S.SideStickAccSpeed = C.HaveSample && C.Last.DevType == WPAD_DEV_SIDESTICK
                            ? Length(Minus(In.SideStickAcc, C.Last.SideStickAcc))
                            : 0.0f;
  }

  C.Head = (C.Head + 1) % KPAD_MAX_SAMPLES;
  C.Ring[C.Head] = S;
  C.Pending = std::min(C.Pending + 1, KPAD_MAX_SAMPLES);
  C.Last = S;
  C.LastInput = In;
  C.LastSampleTime = Time;
  C.HaveSample = true;
}

double Now(const FPadState& S) { return double(OSGetTime() - S.Origin) / double(OS_TIMER_CLOCK); }

// Makes every connected channel's samples up to sample Until (exclusive).
void MakeSamples(FPadState& S, uint64_t Until) {
  for (; S.NextSample < Until; ++S.NextSample) {
    const double Time = double(S.NextSample) / S.SampleRate;
    for (FChannel& C : S.Channels)
      if (C.Connected) MakeSample(C, Time, S.SampleRate);
  }
}

}  // namespace

// Host side

void HostPADStart(EHostClock Clock, std::unique_ptr<FPadSource> Source, int32_t SampleRate) {
  FPadState& S = PadState();
  std::unique_ptr<FPadSource> Old;
  {
    std::lock_guard<std::mutex> Guard(S.Lock);
    for (FChannel& C : S.Channels) {
      const bool DPDOff = C.DPDOff;
      C = FChannel();
      C.DPDOff = DPDOff;
    }
    for (PADStatus& P : S.Ports) P = PADStatus{0, PAD_ERR_NO_CONTROLLER};
    S.Clock = Clock;
    S.SampleRate = SampleRate > 0 ? SampleRate : HOST_PAD_SAMPLE_RATE;
    S.Origin = OSGetTime();
    S.NextSample = 0;
    S.HaveFrame = false;
    S.LastFrame = 0;
    S.Calls.clear();
    S.CallsTaken = 0;
    Old = std::move(S.Source);
    S.Source = std::move(Source);
  }
  GFrame.store(0);
}

EHostClock HostPADClock() {
  FPadState& S = PadState();
  std::lock_guard<std::mutex> Guard(S.Lock);
  return S.Clock;
}

namespace {

// One frame's end: the source's events of frames up to Frame at Time, then the
// samples up to the end of the frame.
void EndOneFrame(FPadState& S, uint32_t Frame) {
  GFrame.store(Frame);
  double Time;
  {
    std::lock_guard<std::mutex> Guard(S.Lock);
    Time = S.Clock == EHostClock::Virtual ? double(int64_t(Frame) * HOST_FRAME_TICKS) / double(OS_TIMER_CLOCK) : Now(S);
  }
  // The source runs unlocked: it sets inputs and raises connect callbacks.
  if (S.Source) S.Source->ApplyFrame(Frame, Time);
  std::lock_guard<std::mutex> Guard(S.Lock);
  if (S.Clock == EHostClock::Virtual) {
    // Frame F holds the samples k with F frames <= k / rate < F + 1 frames.
    const uint64_t End = (uint64_t(Frame) + 1) * uint64_t(HOST_FRAME_TICKS) * uint64_t(S.SampleRate);
    MakeSamples(S, (End + OS_TIMER_CLOCK - 1) / OS_TIMER_CLOCK);
  } else {
    MakeSamples(S, uint64_t(std::floor(Now(S) * S.SampleRate)) + 1);
  }
}

}  // namespace

void HostPADFrameEnd(uint32_t Frame) {
  FPadState& S = PadState();
  uint32_t First = Frame;
  {
    std::lock_guard<std::mutex> Guard(S.Lock);
    // Under the virtual clock the frames a caller passed over (two retraces in
    // one loop, a loading screen) end one by one, each with its own time: a
    // press and its release a frame later then stay two inputs, where at one
    // time the release would replace the press before any sample saw it.
    if (S.Clock == EHostClock::Virtual && S.HaveFrame && Frame > S.LastFrame + 1) First = S.LastFrame + 1;
    S.HaveFrame = true;
    S.LastFrame = std::max(S.LastFrame, Frame);
  }
  for (uint32_t F = First; F <= Frame; ++F) EndOneFrame(S, F);
}

uint32_t HostPADFrame() { return GFrame.load(); }

void HostWPADConnect(int32_t Channel, double Time) {
  if (!ValidChannel(Channel)) return;
  FPadState& S = PadState();
  {
    std::lock_guard<std::mutex> Guard(S.Lock);
    FChannel& C = S.Channels[Channel];
    if (C.Connected) return;
    C.Connected = true;
    C.HaveSample = false;
    C.Pending = 0;
    C.BurstLeft = 0;
    const FRemoteInput In = C.Keys.back().Input;
    C.Keys.assign(1, FInputKey{Time, In});
    C.ThrustsSeen = In.Thrusts;
  }
  HostWPADSignalConnect(Channel, WPAD_ERR_NONE);
}

void HostWPADRemove(int32_t Channel) {
  if (!ValidChannel(Channel)) return;
  FPadState& S = PadState();
  {
    std::lock_guard<std::mutex> Guard(S.Lock);
    FChannel& C = S.Channels[Channel];
    if (!C.Connected) return;
    C.Connected = false;
    C.Pending = 0;
    C.MotorOn = false;
  }
  HostWPADSignalConnect(Channel, WPAD_ERR_NO_CONTROLLER);
}

bool HostWPADConnected(int32_t Channel) {
  if (!ValidChannel(Channel)) return false;
  FPadState& S = PadState();
  std::lock_guard<std::mutex> Guard(S.Lock);
  return S.Channels[Channel].Connected;
}

void HostWPADSetInput(int32_t Channel, const FRemoteInput& Input, double Time) {
  if (!ValidChannel(Channel)) return;
  FPadState& S = PadState();
  std::lock_guard<std::mutex> Guard(S.Lock);
  FChannel& C = S.Channels[Channel];
  Time = std::max(Time, C.Keys.back().Time);
  // A key at or before the next sample replaces the ones it makes stale.
  if (C.Keys.back().Time == Time)
    C.Keys.back().Input = Input;
  else
    C.Keys.push_back(FInputKey{Time, Input});
}

FRemoteInput HostWPADInput(int32_t Channel) {
  if (!ValidChannel(Channel)) return FRemoteInput();
  FPadState& S = PadState();
  std::lock_guard<std::mutex> Guard(S.Lock);
  return S.Channels[Channel].Keys.back().Input;
}

void HostWPADSetProbeResult(int32_t Channel, int32_t Code) {
  if (!ValidChannel(Channel)) return;
  FPadState& S = PadState();
  std::lock_guard<std::mutex> Guard(S.Lock);
  S.Channels[Channel].ProbeResult = Code;
}

void HostWPADProbeFollowsConnection(int32_t Channel) { HostWPADSetProbeResult(Channel, PROBE_FOLLOWS_CONNECTION); }

void HostWPADSetBattery(int32_t Channel, uint8_t Level) {
  if (!ValidChannel(Channel)) return;
  FPadState& S = PadState();
  std::lock_guard<std::mutex> Guard(S.Lock);
  S.Channels[Channel].Battery = std::min(Level, WPAD_BATTERY_FULL);
}

std::vector<FPadCall> HostPADCalls() {
  FPadState& S = PadState();
  std::lock_guard<std::mutex> Guard(S.Lock);
  return S.Calls;
}

std::vector<FPadCall> HostPADTakeNewCalls() {
  FPadState& S = PadState();
  std::lock_guard<std::mutex> Guard(S.Lock);
  std::vector<FPadCall> New(S.Calls.begin() + S.CallsTaken, S.Calls.end());
  S.CallsTaken = S.Calls.size();
  return New;
}

const char* HostPADCallName(const FPadCall& Call) {
  switch (Call.Kind) {
    case EPadCall::Motor:
      return Call.Value ? "motor on" : "motor off";
    case EPadCall::PointerOn:
      return "pointer on";
    case EPadCall::PointerOff:
      return "pointer off";
    case EPadCall::Disconnect:
      return "disconnect";
    case EPadCall::ConnectCallback:
      return Call.Value == WPAD_ERR_NONE ? "connect callback (connected)" : "connect callback (gone)";
  }
  return "?";
}

// WPAD

uint32_t WPADGetWorkMemorySize() { return 32768; }

void WPADRegisterAllocator(WPADAlloc Alloc, WPADFree Free) {
  GAlloc.store(Alloc);
  GFree.store(Free);
}

WPADConnectCallback WPADSetConnectCallback(int32_t Channel, WPADConnectCallback Callback) {
  return ValidChannel(Channel) ? GConnect[Channel].exchange(Callback) : nullptr;
}

namespace {
// The result of a probe or information request; fills Info on success.
int32_t Answer(int32_t Channel, uint32_t* Type, WPADInfo* Info) {
  if (Type) *Type = WPAD_DEV_NONE;
  if (!ValidChannel(Channel)) return WPAD_ERR_NO_CONTROLLER;
  FPadState& S = PadState();
  std::lock_guard<std::mutex> Guard(S.Lock);
  const FChannel& C = S.Channels[Channel];
  const int32_t Code = C.ProbeResult != PROBE_FOLLOWS_CONNECTION ? C.ProbeResult
                       : C.Connected                              ? WPAD_ERR_NONE
                                                                  : WPAD_ERR_NO_CONTROLLER;
  if (Code != WPAD_ERR_NONE) return Code;
  const bool SideStick = C.Keys.back().Input.SideStick;
  if (Type) *Type = SideStick ? WPAD_DEV_SIDESTICK : WPAD_DEV_CORE;
  if (Info) *Info = WPADInfo{C.Battery, uint8_t(SideStick), uint8_t(C.MotorOn), uint8_t(!C.DPDOff)};
  return Code;
}
}  // namespace

int32_t WPADProbe(int32_t Channel, uint32_t* Type) { return Answer(Channel, Type, nullptr); }

int32_t WPADGetInfo(int32_t Channel, WPADInfo* Info) { return Answer(Channel, nullptr, Info); }

void WPADControlMotor(int32_t Channel, uint32_t Command) {
  if (!ValidChannel(Channel)) return;
  const bool On = Command != WPAD_MOTOR_STOP;
  FPadState& S = PadState();
  {
    std::lock_guard<std::mutex> Guard(S.Lock);
    S.Channels[Channel].MotorOn = On && S.Channels[Channel].Connected;
  }
  Record(EPadCall::Motor, Channel, int32_t(Command));
  // Only the main thread drives the source; the motor calls come from it.
  if (S.Source) S.Source->SetMotor(Channel, On);
}

void WPADDisconnect(int32_t Channel) {
  if (!ValidChannel(Channel)) return;
  Record(EPadCall::Disconnect, Channel, 0);
  HostWPADRemove(Channel);
}

WPADAlloc HostWPADGetAlloc() { return GAlloc.load(); }

WPADFree HostWPADGetFree() { return GFree.load(); }

void HostWPADSignalConnect(int32_t Channel, int32_t Reason) {
  if (!ValidChannel(Channel)) return;
  const int Level = OSDisableInterrupts();
  if (WPADConnectCallback Callback = GConnect[Channel].load()) {
    Record(EPadCall::ConnectCallback, Channel, Reason);
    Callback(Channel, Reason);
  }
  OSRestoreInterrupts(Level);
}

// KPAD

void KPADInit() { GKPADInit.store(true); }

int32_t KPADRead(int32_t Channel, KPADStatus* Samples, uint32_t Length) {
  if (!ValidChannel(Channel) || !Samples || Length == 0 || !GKPADInit.load()) return 0;
  FPadState& S = PadState();
  std::lock_guard<std::mutex> Guard(S.Lock);
  FChannel& C = S.Channels[Channel];
  if (!C.Connected) return 0;
  const uint32_t N = std::min({C.Pending, Length, KPAD_MAX_SAMPLES});
  for (uint32_t i = 0; i < N; ++i) Samples[i] = C.Ring[(C.Head + KPAD_MAX_SAMPLES - i) % KPAD_MAX_SAMPLES];
  C.Pending = 0;
  return int32_t(N);
}

void KPADSetAccParam(int32_t Channel, float PlayRadius, float Sensitivity) {
  if (!ValidChannel(Channel)) return;
  FPadState& S = PadState();
  std::lock_guard<std::mutex> Guard(S.Lock);
  S.Channels[Channel].PlayRadius = std::max(0.0f, PlayRadius);
  S.Channels[Channel].Sensitivity = std::clamp(Sensitivity, 0.0f, 1.0f);
}

void KPADEnableDPD(int32_t Channel) {
  if (!ValidChannel(Channel)) return;
  {
    FPadState& S = PadState();
    std::lock_guard<std::mutex> Guard(S.Lock);
    S.Channels[Channel].DPDOff = false;
  }
  Record(EPadCall::PointerOn, Channel, 0);
}

void KPADDisableDPD(int32_t Channel) {
  if (!ValidChannel(Channel)) return;
  {
    FPadState& S = PadState();
    std::lock_guard<std::mutex> Guard(S.Lock);
    S.Channels[Channel].DPDOff = true;
  }
  Record(EPadCall::PointerOff, Channel, 0);
}

bool HostKPADInitialised() { return GKPADInit.load(); }

bool HostKPADDPDEnabled(int32_t Channel) {
  if (!ValidChannel(Channel)) return false;
  FPadState& S = PadState();
  std::lock_guard<std::mutex> Guard(S.Lock);
  return !S.Channels[Channel].DPDOff;
}

// PAD

void PADInit() { GPADInit.store(true); }

void PADRead(PADStatus Status[PAD_MAX_CONTROLLERS]) {
  FPadState& S = PadState();
  std::lock_guard<std::mutex> Guard(S.Lock);
  for (int32_t Port = 0; Port < PAD_MAX_CONTROLLERS; ++Port) Status[Port] = S.Ports[Port];
}

bool HostPADInitialised() { return GPADInit.load(); }

void HostPADSetButtons(int32_t Port, uint16_t Buttons) {
  if (Port < 0 || Port >= PAD_MAX_CONTROLLERS) return;
  FPadState& S = PadState();
  std::lock_guard<std::mutex> Guard(S.Lock);
  S.Ports[Port] = PADStatus{Buttons, PAD_ERR_NONE};
}
