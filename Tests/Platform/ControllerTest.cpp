// WPAD, KPAD and PAD fed by input scripts and by a source's inputs: samples at the
// host rate, edges and masks, connect callbacks, probe, battery, and the record
// of the game's calls.
#include "Platform/Host/TestClock.h"
#include "Platform/OS/OS.h"
#include "Platform/PAD/InputScript.h"
#include "Platform/PAD/KPAD.h"
#include "Platform/PAD/PAD.h"
#include "Platform/PAD/PadHost.h"
#include "Platform/PAD/WPAD.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// StartScript does not zero this count, so a test that checks it does so first. The starting
// reason 99 is none of the values the tests expect.
int GCallbacks = 0;
int32_t GLastChannel = -1, GLastReason = 99;
void CountConnect(int32_t Channel, int32_t Reason) {
  ++GCallbacks;
  GLastChannel = Channel;
  GLastReason = Reason;
}

// A parse error fails the test but does not stop it: the caller goes on with a null script, which
// HostPADStart takes as having no source.
std::unique_ptr<FInputScript> ParseOrFail(const std::string& Text) {
  std::string Error;
  std::unique_ptr<FInputScript> Script = FInputScript::Parse(Text, "test.script", &Error);
  EXPECT_TRUE(Script) << Error;
  return Script;
}

// Starts the libraries on a script under the virtual clock.
void StartScript(const std::string& Text, int32_t Rate = HOST_PAD_SAMPLE_RATE) {
  // Both libraries are initialised before the host side starts. Each start also begins a new
  // record of calls, which lets one test run several scripts and compare their records.
  KPADInit();
  PADInit();
  HostPADStart(EHostClock::Virtual, ParseOrFail(Text), Rate);
}

// Samples run from newest to oldest: S[0] is the latest and S[Count - 1] the first one made since
// the last read.
struct FRead {
  int32_t Count;
  KPADStatus S[KPAD_MAX_SAMPLES];
};

FRead Read(int32_t Channel) {
  // Zeroed so that entries past Count have defined values when fewer samples arrive than the array
  // can hold.
  FRead R = {};
  // A read uses up the samples it returns. A test therefore reads a channel once a frame and keeps
  // the result.
  R.Count = KPADRead(Channel, R.S, KPAD_MAX_SAMPLES);
  return R;
}

// Puts the sample's fields into one line, so two runs can be compared as plain text. The
// byte-sized fields are cast to int because a stream would print them as characters.
std::string Describe(const KPADStatus& S) {
  std::ostringstream O;
  O << S.Held << "/" << S.Pressed << "/" << S.Released << " acc " << S.Acc.x << "," << S.Acc.y << "," << S.Acc.z
    << " " << S.AccValue << " " << S.AccSpeed << " pos " << S.Pos.x << "," << S.Pos.y << " v" << int(S.PointerValid)
    << " dev" << int(S.DevType) << " stick " << S.Stick.x << "," << S.Stick.y << " nacc " << S.SideStickAcc.x << ","
    << S.SideStickAcc.y << "," << S.SideStickAcc.z << " " << S.SideStickAccValue << " " << S.SideStickAccSpeed;
  return O.str();
}

// A script with every kind of event.
const char* const EveryEvent = R"(# every event kind
0 connect 0
0 attach 0
0 pointer 0 0.5 -0.25 1
2 press 0 A B
3 release 0 A
3 stick 0 0.5 -1
4 acc 0 0.1 -0.9 1.2
4 sidestickacc 0 0 0 2.6
5 connect 1
5 pointer 0 0.5 -0.25 0
6 detach 0
6 press 0 Z
7 battery 0 0
7 probe 1 -2
8 probe 1 auto
8 padpress 2 A Start
9 padrelease 2 A
10 disconnect 1
)";

// Everything the libraries answer in each of frames 0 to 11.
std::string ReplayEveryEvent() {
  StartScript(EveryEvent);
  // Channel 1 connects at frame 5 and disconnects at frame 10. With a callback set, both changes
  // also enter the record of calls that the replay test compares.
  WPADSetConnectCallback(1, CountConnect);
  std::ostringstream O;
  for (uint32_t Frame = 0; Frame < 12; ++Frame) {
    // The frame end applies the script's events and makes the samples, so it comes before the
    // reads.
    HostPADFrameEnd(Frame);
    for (int32_t Channel = 0; Channel < 2; ++Channel) {
      const FRead R = Read(Channel);
      O << Frame << ":" << Channel << " n" << R.Count;
      for (int32_t i = 0; i < R.Count; ++i) O << " [" << Describe(R.S[i]) << "]";
      uint32_t Type = 0;
      WPADInfo Info = {};
      O << " probe " << WPADProbe(Channel, &Type) << "/" << Type << " info " << WPADGetInfo(Channel, &Info) << "/"
        << int(Info.Battery) << "\n";
    }
    PADStatus Pads[PAD_MAX_CONTROLLERS];
    PADRead(Pads);
    for (const PADStatus& P : Pads) O << " pad " << P.Button << "/" << int(P.Err);
    O << "\n";
  }
  return O.str();
}

}  // namespace

// Two full replays must agree in the text of all answers and in the recorded calls. This holds
// because the virtual clock takes time from frame numbers and not from the machine.
TEST(InputScriptTest, ReplaysEveryEventKindTheSameOnEveryRun) {
  const std::string First = ReplayEveryEvent();
  const std::vector<FPadCall> FirstCalls = HostPADCalls();
  EXPECT_EQ(ReplayEveryEvent(), First);
  EXPECT_EQ(HostPADCalls(), FirstCalls);
}

TEST(InputScriptTest, EventsReachSamplesEdgesAndMasksAtTheirFrames) {
  GCallbacks = 0;
  StartScript(EveryEvent);
  WPADSetConnectCallback(1, CountConnect);
  // What the newest sample of channel 0 shows in a frame, and the frame's edges
  // (pressed and released over all its samples).
  struct Expect {
    // Counts follow from samples every 5 ms and frames of 16.67 ms. Frame 0 holds 0, 5, 10 and 15
    // ms, which is 4; frame 1 holds 20, 25 and 30 ms, which is 3; frame 3 starts at 50 ms and
    // again holds 4.
    uint32_t Frame;
    int32_t Count;
    uint32_t Held, Pressed, Released;
    uint8_t Valid, DevType;
    // SideStickAccValue is the length of the SideStick's acceleration: 1 at rest, and 2.6 once
    // frame 4 sets (0, 0, 2.6).
    float StickY, AccZ, SideStickAccValue;
  };
  const Expect Table[] = {
      {0, 4, 0, 0, 0, 1, 1, 0, 0, 1},
      {1, 3, 0, 0, 0, 1, 1, 0, 0, 1},
      {2, 3, WPAD_BUTTON_A | WPAD_BUTTON_B, WPAD_BUTTON_A | WPAD_BUTTON_B, 0, 1, 1, 0, 0, 1},
      {3, 4, WPAD_BUTTON_B, 0, WPAD_BUTTON_A, 1, 1, -1, 0, 1},
      {4, 3, WPAD_BUTTON_B, 0, 0, 1, 1, -1, 1.2f, 2.6f},
      {5, 3, WPAD_BUTTON_B, 0, 0, 0, 1, -1, 1.2f, 2.6f},
      // Without the SideStick its Z is not held, its stick reads 0.
      {6, 4, WPAD_BUTTON_B, 0, 0, 0, 0, 0, 1.2f, 0},
  };
  for (const Expect& E : Table) {
    SCOPED_TRACE(E.Frame);
    HostPADFrameEnd(E.Frame);
    const FRead R = Read(0);
    // Stops the test on a wrong count, since the checks below would then look at the wrong
    // samples.
    ASSERT_EQ(R.Count, E.Count);
    const KPADStatus& N = R.S[0];
    EXPECT_EQ(N.Held, E.Held);
    // Edges are gathered over all samples because the newest one, S[0], does not carry them when a
    // frame has several.
    uint32_t Pressed = 0, Released = 0;
    for (int32_t i = 0; i < R.Count; ++i) {
      Pressed |= R.S[i].Pressed;
      Released |= R.S[i].Released;
    }
    EXPECT_EQ(Pressed, E.Pressed);
    EXPECT_EQ(Released, E.Released);
    // An edge is in the first sample of its frame (the oldest, read last) only.
    for (int32_t i = 0; i + 1 < R.Count; ++i) EXPECT_EQ(R.S[i].Pressed | R.S[i].Released, 0u) << i;
    EXPECT_EQ(N.PointerValid, E.Valid);
    EXPECT_FLOAT_EQ(N.Pos.x, 0.5f);  // an invalid pointer keeps its last position
    EXPECT_FLOAT_EQ(N.Pos.y, -0.25f);
    EXPECT_EQ(N.DevType, E.DevType);
    EXPECT_FLOAT_EQ(N.Stick.y, E.StickY);
    EXPECT_FLOAT_EQ(N.Acc.z, E.AccZ);
    EXPECT_FLOAT_EQ(N.SideStickAccValue, E.SideStickAccValue);
    EXPECT_EQ(KPADRead(0, const_cast<KPADStatus*>(R.S), 1), 0) << "a second read finds nothing new";
  }
  EXPECT_EQ(GCallbacks, 1) << "channel 1 connected at frame 5";

  WPADInfo Info = {};
  uint32_t Type = 0;
  // The script's "probe 1 -2" makes channel 1 answer busy to both WPADProbe and WPADGetInfo
  // although it is still connected. The battery event of the same frame touches channel 0 only.
  HostPADFrameEnd(7);
  EXPECT_EQ(WPADGetInfo(0, &Info), WPAD_ERR_NONE);
  EXPECT_EQ(Info.Battery, 0);
  EXPECT_EQ(WPADProbe(1, &Type), WPAD_ERR_BUSY);
  EXPECT_EQ(WPADGetInfo(1, &Info), WPAD_ERR_BUSY);
  // "probe 1 auto" ends the forced answer, and the probe reports the real state again: a connected
  // remote with nothing attached.
  HostPADFrameEnd(8);
  EXPECT_EQ(WPADProbe(1, &Type), WPAD_ERR_NONE);
  EXPECT_EQ(Type, WPAD_DEV_CORE);
  PADStatus Pads[PAD_MAX_CONTROLLERS];
  PADRead(Pads);
  EXPECT_EQ(Pads[2].Button, PAD_BUTTON_A | PAD_BUTTON_START);
  EXPECT_EQ(Pads[2].Err, PAD_ERR_NONE);
  EXPECT_EQ(Pads[0].Err, PAD_ERR_NO_CONTROLLER);
  HostPADFrameEnd(9);
  PADRead(Pads);
  EXPECT_EQ(Pads[2].Button, PAD_BUTTON_START);
  // The disconnect empties the channel at once: no type, no samples, and a second callback with
  // the no-controller reason.
  HostPADFrameEnd(10);
  EXPECT_EQ(WPADProbe(1, &Type), WPAD_ERR_NO_CONTROLLER);
  EXPECT_EQ(Type, WPAD_DEV_NONE);
  EXPECT_EQ(Read(1).Count, 0);
  EXPECT_EQ(GCallbacks, 2);
  EXPECT_EQ(GLastReason, WPAD_ERR_NO_CONTROLLER);
  // Only the two callbacks are recorded. Channel 0's connect at frame 0 leaves no entry, nor do
  // the probes and reads made above.
  const std::vector<FPadCall> Calls = HostPADCalls();
  const std::vector<FPadCall> Want = {{5, EPadCall::ConnectCallback, 1, WPAD_ERR_NONE},
                                      {10, EPadCall::ConnectCallback, 1, WPAD_ERR_NO_CONTROLLER}};
  EXPECT_EQ(Calls, Want);
}

// A sample belongs to the frame in which its time falls. At 30 a second they come at 0, 33.3 and
// 66.7 ms, so frame 1, from 16.7 to 33.3 ms, gets none. At 1200 a second 20 are made per frame and
// 16 can be read, giving 60 * 16 = 960.
TEST(InputScriptTest, SamplesPerFrameFollowTheHostRate) {
  struct Case {
    int32_t Rate;
    int32_t First3[3];  // samples read in frames 0, 1, 2
    int32_t In60Frames;  // samples made in frames 0 to 59
  } Cases[] = {
      {200, {4, 3, 3}, 200},
      {120, {2, 2, 2}, 120},
      {30, {1, 0, 1}, 30},
      // More than 16 in a frame: the oldest are lost, as on the console.
      {1200, {16, 16, 16}, 960},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Rate);
    // Starting again for each rate sets the frame count and sample times back to zero.
    StartScript("0 connect 0\n", C.Rate);
    int32_t Total = 0;
    for (uint32_t Frame = 0; Frame < 60; ++Frame) {
      HostPADFrameEnd(Frame);
      const int32_t N = Read(0).Count;
      if (Frame < 3) {
        EXPECT_EQ(N, C.First3[Frame]) << Frame;
      }
      Total += N;
    }
    EXPECT_EQ(Total, C.In60Frames);
  }
}

// Frame ends a caller passed over still end one by one under the virtual
// clock: a one-frame tap whose press and release fall between two frame ends
// reaches the samples as a press and a release, at the times of its frames.
TEST(InputScriptTest, FramesPassedOverKeepAOneFrameTap) {
  struct Case {
    uint32_t Ends[2];  // the frame ends after frame 0
  } Cases[] = {
      {{10, 12}},  // two retraces in one loop: frame 11 is passed over
      {{9, 13}},   // a loading screen: several frames at once
      {{11, 12}},  // frame by frame, as before
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Ends[0]);
    StartScript("0 connect 0\n11 press 0 Home\n12 release 0 Home\n");
    HostPADFrameEnd(0);
    uint32_t Pressed = 0, Released = 0, HeldCount = 0;
    // With ends 9 and 13, the second call makes frames 10 to 13 in one go: 3 + 3 + 4 + 3 = 13
    // samples. That is below the 16 that are kept, so the samples of the tap in frame 11 are all
    // still there to read.
    for (uint32_t End : C.Ends) {
      HostPADFrameEnd(End);
      // The current frame is the one last ended, not the number of calls made.
      EXPECT_EQ(HostPADFrame(), End);
      const FRead R = Read(0);
      for (int32_t i = 0; i < R.Count; ++i) {
        Pressed |= R.S[i].Pressed;
        Released |= R.S[i].Released;
        // Counts samples rather than frames, to show that the button was down for exactly one
        // frame's worth of time.
        HeldCount += (R.S[i].Held & WPAD_BUTTON_HOME) != 0;
      }
    }
    EXPECT_EQ(Pressed, WPAD_BUTTON_HOME);
    EXPECT_EQ(Released, WPAD_BUTTON_HOME);
    // Frame 11's samples at 200 a second: 185, 190 and 195 ms.
    EXPECT_EQ(HeldCount, 3u);
  }
}

// Connecting a channel that is already connected, as at frame 4, raises no second callback. The
// callback is set on channels 1 to 3, so a call for a wrong channel would show in the count or in
// GLastChannel.
TEST(InputScriptTest, SecondRemoteRaisesTheConnectCallbackOnce) {
  GCallbacks = 0;
  StartScript("0 connect 0\n3 connect 1\n4 connect 1\n");
  for (int32_t Channel = 1; Channel < 4; ++Channel) WPADSetConnectCallback(Channel, CountConnect);
  for (uint32_t Frame = 0; Frame < 6; ++Frame) HostPADFrameEnd(Frame);
  EXPECT_EQ(GCallbacks, 1);
  EXPECT_EQ(GLastChannel, 1);
  EXPECT_EQ(GLastReason, WPAD_ERR_NONE);
  // The game drops it: the callback tells so, and the channel stays empty.
  WPADDisconnect(1);
  // WPADDisconnect runs the callback before it returns; no frame end is needed in between.
  EXPECT_EQ(GCallbacks, 2);
  EXPECT_EQ(GLastReason, WPAD_ERR_NO_CONTROLLER);
  EXPECT_EQ(WPADProbe(1, nullptr), WPAD_ERR_NO_CONTROLLER);
  WPADDisconnect(1);
  EXPECT_EQ(GCallbacks, 2) << "an empty channel has nothing to drop";
}

TEST(InputScriptTest, BadLinesRefuseTheScriptWithTheirLineNumber) {
  struct Case {
    const char* Text;
    const char* Error;
  } Cases[] = {
      {"0 connect 0\nx connect 0\n", "test.script:2: \"x\" is not a frame number"},
      {"0 jump 0\n", "test.script:1: unknown command \"jump\""},
      {"# comment\n\n0 press 0 A Q\n", "test.script:3: unknown button \"Q\""},
      {"0 press 0\n", "test.script:1: press: button names expected"},
      {"0 padpress 0 Plus\n", "test.script:1: unknown button \"Plus\""},
      {"0 connect 4\n", "test.script:1: connect: channel 0 to 3 expected"},
      {"0 stick 0 1.5 0\n", "test.script:1: \"1.5\" is outside -1 to 1"},
      {"0 stick 0 1\n", "test.script:1: stick: 2 values expected after the channel"},
      {"0 pointer 0 0 0 2\n", "test.script:1: pointer: valid must be 0 or 1"},
      {"0 acc 0 nan 0 0\n", "test.script:1: \"nan\" is not a number"},
      {"0 battery 0 5\n", "test.script:1: battery: level 0 to 4 expected"},
      {"0 probe 0 1\n", "test.script:1: probe: 0, -1, -2 or auto expected"},
      {"5 connect 0\n3 connect 1\n", "test.script:2: frame 3 comes after frame 5"},
      {"0\n", "test.script:1: a command must follow the frame number"},
  };
  for (const Case& C : Cases) {
    // Declared inside the loop so that no message from an earlier row can satisfy a later one.
    std::string Error;
    EXPECT_FALSE(FInputScript::Parse(C.Text, "test.script", &Error)) << C.Text;
    EXPECT_EQ(Error, C.Error);
  }
  std::string Error;
  EXPECT_FALSE(FInputScript::Load("/nonexistent/input.script", &Error));
  // Only this part of the message is checked; the text around it is left open.
  EXPECT_NE(Error.find("/nonexistent/input.script: cannot be read"), std::string::npos) << Error;
}

// An entry holds the frame last ended when the call was made, or 0 before the first frame end.
// Entries stay in call order within a frame.
TEST(ControllerTest, MotorPointerAndDisconnectCallsAreRecordedWithTheirFrames) {
  StartScript("0 connect 0\n");
  KPADDisableDPD(0);
  HostPADFrameEnd(0);
  HostPADFrameEnd(3);
  WPADControlMotor(0, WPAD_MOTOR_RUMBLE);
  WPADInfo Info = {};
  ASSERT_EQ(WPADGetInfo(0, &Info), WPAD_ERR_NONE);
  // WPADGetInfo reflects the motor and pointer calls at once, without another frame end.
  EXPECT_EQ(Info.Motor, 1);
  EXPECT_EQ(Info.DPD, 0);
  HostPADFrameEnd(4);
  WPADControlMotor(0, WPAD_MOTOR_STOP);
  KPADEnableDPD(0);
  // Channel 2 is empty, so there is nothing to drop, yet the game's call is still recorded.
  WPADDisconnect(2);
  const std::vector<FPadCall> Want = {
      {0, EPadCall::PointerOff, 0, 0}, {3, EPadCall::Motor, 0, 1},      {4, EPadCall::Motor, 0, 0},
      {4, EPadCall::PointerOn, 0, 0},  {4, EPadCall::Disconnect, 2, 0},
  };
  EXPECT_EQ(HostPADCalls(), Want);
  // Taking the new calls hands each entry out once, so a second take straight after is empty.
  EXPECT_EQ(HostPADTakeNewCalls(), Want);
  EXPECT_TRUE(HostPADTakeNewCalls().empty());
  EXPECT_STREQ(HostPADCallName(Want[1]), "motor on");
}

// Switching the pointer off overrides the script's valid flag for samples made from then on.
// Switching it on brings the scripted pointer back without a new pointer event.
TEST(ControllerTest, PointerOffMakesEverySampleInvalid) {
  StartScript("0 connect 0\n0 pointer 0 0.25 0.75 1\n");
  HostPADFrameEnd(0);
  EXPECT_EQ(Read(0).S[0].PointerValid, 1);
  KPADDisableDPD(0);
  HostPADFrameEnd(1);
  const FRead R = Read(0);
  for (int32_t i = 0; i < R.Count; ++i) EXPECT_EQ(R.S[i].PointerValid, 0);
  KPADEnableDPD(0);
  HostPADFrameEnd(2);
  EXPECT_EQ(Read(0).S[0].PointerValid, 1);
}

TEST(ControllerTest, RealClockInterpolatesPointerAndStickBetweenInputs) {
  // The real clock mode reads this test clock, so it must be in place before the start; time then
  // moves only by HostAdvanceTestClock.
  HostUseTestClock(0);
  KPADInit();
  HostPADStart(EHostClock::Real, nullptr);
  // Times given with inputs are in seconds on the same clock: 0.05 below matches the advance of 50
  // ms.
  HostWPADConnect(0, 0.0);
  FRemoteInput In;
  In.PointerSeen = In.SideStick = true;
  In.Pointer = {-1, 0};
  In.Stick = {0, -1};
  In.Held = WPAD_BUTTON_A;
  HostWPADSetInput(0, In, 0.0);
  HostPADFrameEnd(0);
  FRead R = Read(0);
  ASSERT_EQ(R.Count, 1);  // the sample at time 0
  In.Pointer = {1, 0};
  In.Stick = {0, 1};
  In.Held = 0;
  HostWPADSetInput(0, In, 0.05);
  HostAdvanceTestClock(OSMillisecondsToTicks(50));
  HostPADFrameEnd(1);
  R = Read(0);
  ASSERT_EQ(R.Count, 10);  // 5 ms apart, up to 50 ms
  for (int32_t i = 0; i < 10; ++i) {
    // i = 0 is the sample at 50 ms, which has reached the new input: -1 + 2 * 10 / 10 = 1. i = 9
    // is the one at 5 ms, a tenth of the way: -1 + 2 * 1 / 10 = -0.8.
    const float Want = -1.0f + 2.0f * float(10 - i) / 10.0f;
    EXPECT_NEAR(R.S[i].Pos.x, Want, 1e-5) << i;
    EXPECT_NEAR(R.S[i].Stick.y, Want, 1e-5) << i;
    // The button changes at its time, not in between.
    EXPECT_EQ(R.S[i].Held, i == 0 ? 0u : WPAD_BUTTON_A) << i;
  }
  // The release edge sits in the newest sample here, because the button changed exactly at that
  // sample's time.
  EXPECT_EQ(R.S[0].Released, WPAD_BUTTON_A);
}

TEST(ControllerTest, ThrustBurstAndAccelerationFilter) {
  StartScript("0 connect 0\n");
  HostPADFrameEnd(0);
  // Takes frame 0's samples out of the way before the burst is counted.
  Read(0);
  // Starts from the current input so that only the fields changed here differ from what the script
  // set.
  FRemoteInput In = HostWPADInput(0);
  // Thrusts is a running count: a rise starts one burst, and nothing has to be set back
  // afterwards.
  In.Thrusts++;
  HostWPADSetInput(0, In, 1.0 / 60);
  int32_t Burst = 0;
  // The burst runs from 16.7 to 66.7 ms, which takes in the samples at 20, 25 and so on up to 65
  // ms: 10 in all. Seven frames leave room to notice one that lasts too long.
  for (uint32_t Frame = 1; Frame < 8; ++Frame) {
    HostPADFrameEnd(Frame);
    const FRead R = Read(0);
    for (int32_t i = 0; i < R.Count; ++i) Burst += R.S[i].Acc.z == HOST_PAD_THRUST_ACC.z;
  }
  EXPECT_EQ(Burst, 10) << "50 ms at 200 samples a second";

  // A change inside the play radius keeps the value; sensitivity scales the rest.
  KPADSetAccParam(0, 0.2f, 0.5f);
  // The change from 0 to 0.1 is within the radius of 0.2, so x stays 0.
  In.Acc = {0.1f, -1.0f, 0.0f};
  HostWPADSetInput(0, In, 8.0 / 60);
  HostPADFrameEnd(8);
  FRead R = Read(0);
  EXPECT_FLOAT_EQ(R.S[0].Acc.x, 0.0f);
  In.Acc = {1.0f, -1.0f, 0.0f};
  HostWPADSetInput(0, In, 9.0 / 60);
  HostPADFrameEnd(9);
  R = Read(0);
  // The oldest sample is the first to see the change. It moves by 1.0 * 0.5 = 0.5, so the radius
  // is not subtracted first, and AccSpeed is the size of that step.
  EXPECT_FLOAT_EQ(R.S[R.Count - 1].Acc.x, 0.5f);
  EXPECT_FLOAT_EQ(R.S[R.Count - 1].AccSpeed, 0.5f);
}

// A null source is a valid start: frame ends still work, and the calls answer as if nothing were
// plugged in.
TEST(ControllerTest, NoSourceMeansNoRemotesAndNoPads) {
  KPADInit();
  HostPADStart(EHostClock::Virtual, nullptr);
  HostPADFrameEnd(0);
  EXPECT_EQ(Read(0).Count, 0);
  EXPECT_EQ(WPADProbe(0, nullptr), WPAD_ERR_NO_CONTROLLER);
  PADStatus Pads[PAD_MAX_CONTROLLERS];
  PADRead(Pads);
  for (const PADStatus& P : Pads) EXPECT_EQ(P.Err, PAD_ERR_NO_CONTROLLER);
}
