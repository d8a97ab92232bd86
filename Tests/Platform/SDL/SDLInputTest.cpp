// The sdl input source on SDL's dummy video driver: keyboard, mouse and
// controller events pushed into SDL's queue reach KPAD as the mapping says;
// controllers connect, rumble and report their battery; no display falls back
// to no input.
#include "Platform/PAD/KPAD.h"
#include "Platform/PAD/PadHost.h"
#include "Platform/PAD/WPAD.h"
#include "Platform/SDL/InputMap.h"
#include "Platform/SDL/SDLHost.h"
#include "Platform/SDL/SDLInput.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// A global, because the connect callback has no parameter through which a test could pass its own
// counter.
int GCallbacks = 0;
void CountConnect(int32_t, int32_t Reason) {
  // Other reasons, such as a controller going away, are not counted.
  if (Reason == WPAD_ERR_NONE) ++GCallbacks;
}

// What a virtual controller was last told to do. SDL keeps a pointer to it, so it must outlive the
// attached controller.
struct FRumble {
  int Calls = 0;
  Uint16 Low = 0, High = 0;
};

// SDL calls this with the descriptor's userdata as User; returning 0 reports success.
int SDLCALL RecordRumble(void* User, Uint16 Low, Uint16 High) {
  FRumble* R = static_cast<FRumble*>(User);
  R->Calls++;
  R->Low = Low;
  R->High = High;
  return 0;
}

// Each test pushes events into SDL's queue, then calls Next, which pumps them into the input
// source, ends a frame and reads the resulting KPAD sample. Events pushed between two calls of
// Next land in the same frame.
class SDLInputTest : public testing::Test {
protected:
  SDL_Window* Window = nullptr;
  uint32_t Frame = 0;

  void SetUp() override {
    // Must come before SDL's video start, which reads the variable to choose its driver.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::string Error;
    ASSERT_TRUE(HostSDLInit(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER, &Error)) << Error;
    // The odd size makes the pointer values exact: the last pixel is (640, 480) and the middle one
    // is (320, 240).
    Window = SDL_CreateWindow("input test", 0, 0, 641, 481, SDL_WINDOW_HIDDEN);
    ASSERT_TRUE(Window) << SDL_GetError();
    KPADInit();
    Start(FInputMap());
  }

  // Installs a new SDL source with the given mapping. SetUp calls it with the defaults, and a test
  // may call it again to replace them.
  void Start(const FInputMap& Map) {
    HostPADStart(EHostClock::Virtual, HostSDLMakeInputSource(Map));
    HostSDLPumpEvents();  // drop what SDL queued on its own
    HostPADTakeNewCalls();
  }

  void TearDown() override {
    // Takes the SDL source out before the window goes. TearDown also runs when SetUp failed, hence
    // the check for a null window.
    HostPADStart(EHostClock::Virtual, nullptr);
    if (Window) SDL_DestroyWindow(Window);
  }

  // One frame end: the pump, then the libraries' samples.
  KPADStatus Next(int32_t Channel = 0) {
    // The pump comes first, so that events already pushed count in the frame ended by the next
    // line.
    HostSDLPumpEvents();
    HostPADFrameEnd(Frame++);
    // Zeroed, so that a read without samples fails the check below and still returns a defined
    // status.
    KPADStatus S[KPAD_MAX_SAMPLES] = {};
    const int32_t N = KPADRead(Channel, S, KPAD_MAX_SAMPLES);
    EXPECT_GT(N, 0);
    return S[0];
  }

  // Sets the key code but leaves the scan code 0, so a key is recognised here by its key code.
  void Key(SDL_Keycode Sym, bool Down) {
    SDL_Event E = {};
    E.type = Down ? SDL_KEYDOWN : SDL_KEYUP;
    E.key.windowID = SDL_GetWindowID(Window);
    E.key.state = Down ? SDL_PRESSED : SDL_RELEASED;
    E.key.keysym.sym = Sym;
    SDL_PushEvent(&E);
  }

  void MouseButton(uint8_t Button, bool Down) {
    SDL_Event E = {};
    E.type = Down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    E.button.windowID = SDL_GetWindowID(Window);
    E.button.button = Button;
    SDL_PushEvent(&E);
  }

  // Coordinates are relative to the window and may lie outside it.
  void MouseTo(int X, int Y) {
    SDL_Event E = {};
    E.type = SDL_MOUSEMOTION;
    E.motion.windowID = SDL_GetWindowID(Window);
    E.motion.x = X;
    E.motion.y = Y;
    SDL_PushEvent(&E);
  }

  // A virtual game controller; returns its instance id.
  SDL_JoystickID AttachPad(FRumble* Rumble) {
    // The descriptor declares the full range of controller axes and buttons, so any of them can
    // appear in a pushed event.
    SDL_VirtualJoystickDesc Desc = {};
    Desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    Desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    Desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    Desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    Desc.userdata = Rumble;
    Desc.Rumble = RecordRumble;
    // Attaching returns a device index, which can shift as devices come and go. Controller events
    // carry the instance id, which stays the same, so that is what the caller gets.
    const int Index = SDL_JoystickAttachVirtualEx(&Desc);
    EXPECT_GE(Index, 0) << SDL_GetError();
    return SDL_JoystickGetDeviceInstanceID(Index);
  }

  // The event goes straight into the queue and the virtual device itself is not changed, so SDL's
  // polled state still shows the button as up.
  void PadButton(SDL_JoystickID Id, SDL_GameControllerButton Button, bool Down) {
    SDL_Event E = {};
    E.type = Down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    E.cbutton.which = Id;
    E.cbutton.button = Uint8(Button);
    SDL_PushEvent(&E);
  }

  // Sticks run from -32768 to 32767 with Y positive downwards; triggers rest at 0 and go up to
  // 32767.
  void PadAxis(SDL_JoystickID Id, SDL_GameControllerAxis Axis, Sint16 Value) {
    SDL_Event E = {};
    E.type = SDL_CONTROLLERAXISMOTION;
    E.caxis.which = Id;
    E.caxis.axis = Uint8(Axis);
    E.caxis.value = Value;
    SDL_PushEvent(&E);
  }
};

}  // namespace

// Walks through the default mapping on one source, so each step releases what it pressed before a
// later check could see it.
TEST_F(SDLInputTest, KeyboardAndMouseFollowTheDefaultMapping) {
  // Channel 0 is connected from the first frame, before any key is pressed.
  EXPECT_EQ(Next().Held, 0u);
  uint32_t Type = 0;
  EXPECT_EQ(WPADProbe(0, &Type), WPAD_ERR_NONE);
  EXPECT_EQ(Type, WPAD_DEV_SIDESTICK);
  struct Case {
    SDL_Keycode Sym;
    uint32_t Button;
  } Buttons[] = {
      {SDLK_SPACE, WPAD_BUTTON_C}, {SDLK_LSHIFT, WPAD_BUTTON_Z},    {SDLK_UP, WPAD_BUTTON_UP},
      {SDLK_DOWN, WPAD_BUTTON_DOWN}, {SDLK_LEFT, WPAD_BUTTON_LEFT}, {SDLK_RIGHT, WPAD_BUTTON_RIGHT},
      {SDLK_1, WPAD_BUTTON_1},     {SDLK_2, WPAD_BUTTON_2},         {SDLK_e, WPAD_BUTTON_PLUS},
      {SDLK_q, WPAD_BUTTON_MINUS}, {SDLK_ESCAPE, WPAD_BUTTON_HOME},
  };
  // Held is compared as a whole, so a key that set a second bit, or one that stayed down after its
  // release, would fail.
  for (const Case& C : Buttons) {
    SCOPED_TRACE(SDL_GetKeyName(C.Sym));
    Key(C.Sym, true);
    KPADStatus S = Next();
    EXPECT_EQ(S.Held, C.Button);
    Key(C.Sym, false);
    S = Next();
    EXPECT_EQ(S.Held, 0u);
  }
  EXPECT_EQ(WPADProbe(0, &Type), WPAD_ERR_NONE);
  EXPECT_EQ(Type, WPAD_DEV_SIDESTICK);

  // Left button B, right button A.
  MouseButton(SDL_BUTTON_LEFT, true);
  EXPECT_EQ(Next().Held, WPAD_BUTTON_B);
  // The press and the release fall in one frame, which must end with A alone.
  MouseButton(SDL_BUTTON_RIGHT, true);
  MouseButton(SDL_BUTTON_LEFT, false);
  EXPECT_EQ(Next().Held, WPAD_BUTTON_A);
  MouseButton(SDL_BUTTON_RIGHT, false);

  // W/A/S/D: the stick.
  Key(SDLK_w, true);
  Key(SDLK_d, true);
  KPADStatus S = Next();
  EXPECT_FLOAT_EQ(S.Stick.x, 1.0f);
  EXPECT_FLOAT_EQ(S.Stick.y, 1.0f);
  Key(SDLK_w, false);
  Key(SDLK_d, false);
  // Pressed in the same frame in which W and D are released, so the stick swings from 1 to -1 with
  // no frame at rest between.
  Key(SDLK_s, true);
  Key(SDLK_a, true);
  S = Next();
  EXPECT_FLOAT_EQ(S.Stick.x, -1.0f);
  EXPECT_FLOAT_EQ(S.Stick.y, -1.0f);
  Key(SDLK_s, false);
  Key(SDLK_a, false);
  S = Next();
  EXPECT_FLOAT_EQ(S.Stick.x, 0.0f);

  // The pointer: the window's corners and centre map to -1, 1 and 0; outside it is invalid.
  const struct {
    // The expected position is the pixel scaled over 640 by 480: x = 320 gives 320 / 640 * 2 - 1 =
    // 0. Y grows downwards, so the top edge is -1. Pixel 700 lies beyond 640 and makes the pointer
    // invalid.
    int X, Y;
    float PX, PY;
    uint8_t Valid;
  } Pointer[] = {{0, 0, -1, -1, 1}, {640, 480, 1, 1, 1}, {320, 240, 0, 0, 1}, {700, 100, 0, 0, 0}};
  for (const auto& P : Pointer) {
    MouseTo(P.X, P.Y);
    S = Next();
    EXPECT_EQ(S.PointerValid, P.Valid) << P.X;
    EXPECT_FLOAT_EQ(S.Pos.x, P.PX) << P.X;
    EXPECT_FLOAT_EQ(S.Pos.y, P.PY) << P.Y;
  }

  // F: a thrust burst; G held: the SideStick shaken.
  Key(SDLK_f, true);
  S = Next();
  EXPECT_FLOAT_EQ(S.Acc.z, HOST_PAD_THRUST_ACC.z);
  Key(SDLK_f, false);
  // The burst is given three more frames to run out before the acceleration is back at rest.
  for (int i = 0; i < 3; ++i) S = Next();
  EXPECT_FLOAT_EQ(S.Acc.z, HOST_PAD_REST_ACC.z);
  // Unlike the burst, the shake ends with the key: one frame after the release the value is 1
  // again.
  Key(SDLK_g, true);
  S = Next();
  EXPECT_FLOAT_EQ(S.SideStickAccValue, 2.6f);
  Key(SDLK_g, false);
  EXPECT_FLOAT_EQ(Next().SideStickAccValue, 1.0f);
}

// First a map that applies, then a table of maps that must be refused with the file's name, the
// line counted from 1 and the reason.
TEST_F(SDLInputTest, MapFileOverridesTheDefaultMapping) {
  FInputMap Map;
  std::string Error;
  // Covers a comment line, a target of None and a key name that contains a space.
  ASSERT_TRUE(Map.Apply("# swap\nkey Space = A\nmouse Left = None\nkey Left Shift = StickUp\npad b = Home\n", "my.map",
                        &Error))
      << Error;
  Start(Map);
  Key(SDLK_SPACE, true);
  MouseButton(SDL_BUTTON_LEFT, true);
  Key(SDLK_LSHIFT, true);
  Key(SDLK_e, true);  // untouched by the file
  const KPADStatus S = Next();
  // Space now gives A, and E keeps its default. The left button's B and Left Shift's Z are gone,
  // or their bits would show here.
  EXPECT_EQ(S.Held, WPAD_BUTTON_A | WPAD_BUTTON_PLUS);
  EXPECT_FLOAT_EQ(S.Stick.y, 1.0f);

  const struct {
    const char* Text;
    const char* Error;
  } Bad[] = {
      {"key Space A\n", "my.map:1: \"DEVICE NAME = TARGET\" expected"},
      {"\nkey Nosuchkey = A\n", "my.map:2: unknown key \"Nosuchkey\""},
      {"key Space = Jump\n", "my.map:1: unknown target \"Jump\""},
      {"mouse Left = StickUp\n", "my.map:1: the stick targets are for keys only"},
      {"mouse Fourth = A\n", "my.map:1: unknown mouse button \"Fourth\""},
      {"pad leftx = A\n", "my.map:1: unknown controller button \"leftx\""},
      {"joystick a = A\n", "my.map:1: unknown device \"joystick\" (key, mouse or pad)"},
      {"key Space = B\nkey = A\n", "my.map:2: \"DEVICE NAME = TARGET\" expected"},
  };
  for (const auto& B : Bad) {
    FInputMap Refused;
    EXPECT_FALSE(Refused.Apply(B.Text, "my.map", &Error)) << B.Text;
    EXPECT_EQ(Error, B.Error);
    EXPECT_EQ(Refused.Key(SDLK_SPACE).Bit, WPAD_BUTTON_C) << "nothing of a refused map applies";
  }
}

TEST_F(SDLInputTest, ControllersAreRemotesWithSideSticksAndRumble) {
  for (int32_t Channel = 1; Channel < 4; ++Channel) WPADSetConnectCallback(Channel, CountConnect);
  // The counter is shared by the whole program, so it is set to 0 before the controllers are
  // attached.
  GCallbacks = 0;
  FRumble Rumble0, Rumble1;
  // The keyboard already holds channel 0, and the first controller joins it there instead of
  // taking a channel of its own.
  const SDL_JoystickID First = AttachPad(&Rumble0);
  KPADStatus S = Next();
  EXPECT_EQ(S.DevType, WPAD_DEV_SIDESTICK);
  EXPECT_EQ(GCallbacks, 0) << "channel 0 has no callback";

  struct Case {
    SDL_GameControllerButton Button;
    uint32_t Remote;
  } Buttons[] = {
      {SDL_CONTROLLER_BUTTON_A, WPAD_BUTTON_A},          {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, WPAD_BUTTON_C},
      {SDL_CONTROLLER_BUTTON_X, WPAD_BUTTON_1},          {SDL_CONTROLLER_BUTTON_Y, WPAD_BUTTON_2},
      {SDL_CONTROLLER_BUTTON_START, WPAD_BUTTON_PLUS},   {SDL_CONTROLLER_BUTTON_BACK, WPAD_BUTTON_MINUS},
      {SDL_CONTROLLER_BUTTON_GUIDE, WPAD_BUTTON_HOME},   {SDL_CONTROLLER_BUTTON_DPAD_UP, WPAD_BUTTON_UP},
      {SDL_CONTROLLER_BUTTON_DPAD_DOWN, WPAD_BUTTON_DOWN}, {SDL_CONTROLLER_BUTTON_DPAD_LEFT, WPAD_BUTTON_LEFT},
      {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, WPAD_BUTTON_RIGHT},
  };
  for (const Case& C : Buttons) {
    SCOPED_TRACE(SDL_GameControllerGetStringForButton(C.Button));
    PadButton(First, C.Button, true);
    EXPECT_EQ(Next().Held, C.Remote);
    PadButton(First, C.Button, false);
    EXPECT_EQ(Next().Held, 0u);
  }
  // Triggers: right B, left Z, pressed past half their travel.
  PadAxis(First, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 30000);
  PadAxis(First, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 10000);
  EXPECT_EQ(Next().Held, WPAD_BUTTON_B);
  PadAxis(First, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 20000);
  PadAxis(First, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
  EXPECT_EQ(Next().Held, WPAD_BUTTON_Z);
  // Left stick: the SideStick stick (up positive); right stick: the pointer.
  PadAxis(First, SDL_CONTROLLER_AXIS_LEFTX, 32767);
  // Up is negative in SDL and positive in KPAD, so -32767 is expected as a stick y of 1.
  PadAxis(First, SDL_CONTROLLER_AXIS_LEFTY, -32767);
  PadAxis(First, SDL_CONTROLLER_AXIS_RIGHTX, -32767);
  PadAxis(First, SDL_CONTROLLER_AXIS_RIGHTY, 0);
  S = Next();
  EXPECT_FLOAT_EQ(S.Stick.x, 1.0f);
  EXPECT_FLOAT_EQ(S.Stick.y, 1.0f);
  EXPECT_EQ(S.PointerValid, 1);
  EXPECT_FLOAT_EQ(S.Pos.x, -1.0f);
  EXPECT_FLOAT_EQ(S.Pos.y, 0.0f);

  // Rumble goes to the controller.
  WPADControlMotor(0, WPAD_MOTOR_RUMBLE);
  // Checked without a frame in between, so the motor call has to reach the controller at once.
  EXPECT_EQ(Rumble0.Calls, 1);
  EXPECT_EQ(Rumble0.Low, 0xFFFF);
  WPADControlMotor(0, WPAD_MOTOR_STOP);
  EXPECT_EQ(Rumble0.High, 0);

  // The battery as SDL reports it.
  WPADInfo Info = {};
  ASSERT_EQ(WPADGetInfo(0, &Info), WPAD_ERR_NONE);
  EXPECT_EQ(Info.Battery, WPAD_BATTERY_FULL) << "not known: full";
  SDL_Event E = {};
  E.type = SDL_JOYBATTERYUPDATED;
  E.jbattery.which = First;
  E.jbattery.level = SDL_JOYSTICK_POWER_EMPTY;
  SDL_PushEvent(&E);
  // The battery event is still in the queue until this frame's pump delivers it.
  Next();
  ASSERT_EQ(WPADGetInfo(0, &Info), WPAD_ERR_NONE);
  EXPECT_EQ(Info.Battery, 0);

  // A second controller is the remote on channel 1: its callback runs once.
  const SDL_JoystickID Second = AttachPad(&Rumble1);
  Next();
  // A second frame with the controller still there must not report the connection again.
  Next();
  EXPECT_EQ(GCallbacks, 1);
  PadButton(Second, SDL_CONTROLLER_BUTTON_A, true);
  EXPECT_EQ(Next(1).Held, WPAD_BUTTON_A);
  WPADControlMotor(1, WPAD_MOTOR_RUMBLE);
  EXPECT_EQ(Rumble1.Calls, 1);
  // Still the start and the stop from above, so the rumble on channel 1 did not reach the first
  // controller.
  EXPECT_EQ(Rumble0.Calls, 2);

  // Unplugged: the channel is empty.
  SDL_JoystickDetachVirtual(1);
  Next();
  EXPECT_EQ(WPADProbe(1, nullptr), WPAD_ERR_NO_CONTROLLER);
  SDL_JoystickDetachVirtual(0);
  HostSDLPumpEvents();
  HostPADFrameEnd(Frame++);
  EXPECT_EQ(WPADProbe(0, nullptr), WPAD_ERR_NONE) << "the window's keyboard still serves channel 0";
}

// Does without the fixture, which would choose the dummy driver and so provide a display.
TEST(SDLInputNoDisplayTest, FallsBackToNoInputWithOneLogLine) {
  // The fixture's setenv lasts for the whole process, so an earlier test may have left the dummy
  // driver chosen. Without the two display variables SDL finds neither X11 nor Wayland.
  unsetenv("SDL_VIDEODRIVER");
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  KPADInit();
  testing::internal::CaptureStdout();
  EXPECT_FALSE(HostSDLStartInput(EHostClock::Virtual, FInputMap()));
  const std::string Out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(std::count(Out.begin(), Out.end(), '\n'), 1) << Out;
  // Only the start of the line is compared, because the text in the brackets is the reason for the
  // failure.
  EXPECT_EQ(Out.rfind("Input: No display for SDL input (", 0), 0u) << Out;
  HostPADFrameEnd(0);
  // With no window there is no keyboard to serve channel 0, so it stays empty even after a frame.
  EXPECT_EQ(WPADProbe(0, nullptr), WPAD_ERR_NO_CONTROLLER);
}
