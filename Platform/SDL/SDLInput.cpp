/*
 * Turns SDL keyboard, mouse and game-controller events into remote input for the controller
 * libraries. The event pump calls Handle, which updates the state of one channel and appends a
 * timestamped copy of it to Queue; nothing reaches the libraries at that point. ApplyFrame later
 * replays the queue in order through the HostWPAD calls and empties it, so a press and release
 * between two frames both arrive. Connects are queued ahead of the input that belongs to them, and
 * that order must stay. HostSDLStartInput puts the source behind HostPADStart, or passes null when
 * SDL cannot serve it.
 */
#include "Platform/SDL/SDLInput.h"

#include "Platform/Host/HostDisplay.h"
#include "Platform/OS/OS.h"
#include "Platform/PAD/WPAD.h"
#include "Platform/SDL/SDLHost.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

constexpr uint32_t SDL_INPUT_SUBSYSTEMS = SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER;
// A trigger counts as pressed past half its travel.
constexpr Sint16 TRIGGER_PRESSED = 16384;

// Sint16 reaches one further below zero than above: -32768 / 32767 is just under -1, which the
// clamp brings back to -1.
float AxisValue(Sint16 Value) { return std::clamp(float(Value) / 32767.0f, -1.0f, 1.0f); }

uint8_t BatteryLevel(SDL_JoystickPowerLevel Level) {
  switch (Level) {
    case SDL_JOYSTICK_POWER_EMPTY:
      return 0;
    case SDL_JOYSTICK_POWER_LOW:
      return 1;
    case SDL_JOYSTICK_POWER_MEDIUM:
      return 2;
    default:  // full, wired, or not known
      return WPAD_BATTERY_FULL;
  }
}

class FSDLInput : public FPadSource {
public:
  explicit FSDLInput(const FInputMap& InMap) : Map(InMap) {
    // The handler captures this, so the object has to stay at its address until the destructor
    // removes the handler.
    HandlerId = HostSDLAddEventHandler([this](const SDL_Event& E) { Handle(E); });
    for (FChannel& C : Channels) C.In.SideStick = true;
  }

  ~FSDLInput() override {
    HostSDLRemoveEventHandler(HandlerId);
    for (FChannel& C : Channels)
      if (C.Pad) SDL_GameControllerClose(C.Pad);
  }

  void ApplyFrame(uint32_t Frame, double Time) override {
    const bool Virtual = HostPADClock() == EHostClock::Virtual;
    // Read once, so all events of the frame are dated against the same moment. SDL counts
    // milliseconds: with Time 10.0, Now 5000 and a Timestamp of 4990, the event is dated 9.99. The
    // min keeps the unsigned difference from wrapping should a timestamp lie ahead of Now.
    const Uint32 Now = SDL_GetTicks();
    for (const FQueued& Q : Queue) {
      // Under the virtual clock every event of the frame counts at its start.
      const double At = Virtual ? Time : Time - double(Now - std::min(Q.Timestamp, Now)) / 1000.0;
      switch (Q.Op) {
        case FQueued::Connect:
          HostWPADConnect(Q.Channel, At);
          break;
        case FQueued::Remove:
          HostWPADRemove(Q.Channel);
          break;
        case FQueued::SetBattery:
          HostWPADSetBattery(Q.Channel, Q.Battery);
          break;
        case FQueued::Input:
          HostWPADSetInput(Q.Channel, Q.In, At);
          break;
      }
    }
    Queue.clear();
  }

  void SetMotor(int32_t Channel, bool On) override {
    // Channels without an open controller, such as a keyboard-only channel 0, have nothing to
    // rumble.
    if (Channel < 0 || Channel >= WPAD_MAX_CONTROLLERS || !Channels[Channel].Pad) return;
    // The game repeats the command every frame of an effect; a second covers the gap.
    SDL_GameControllerRumble(Channels[Channel].Pad, On ? 0xFFFF : 0, On ? 0xFFFF : 0, On ? 1000 : 0);
  }

private:
  // What one remote is made of. Keyboard, mouse and controller have a mask each, because channel 0
  // can be served by all three at once.
  struct FChannel {
    SDL_GameController* Pad = nullptr;
    SDL_JoystickID PadId = -1;
    bool Keyboard = false;  // the keyboard and mouse have been used on it
    uint32_t KeyHeld = 0, MouseHeld = 0, PadHeld = 0;
    // Bit positions are the FInputTarget kind values, not button bits.
    uint32_t StickKeys = 0;  // bits of the stick targets held
    FRemoteInput In;
  };
  struct FQueued {
    enum EOp { Connect, Remove, SetBattery, Input };
    EOp Op;
    int32_t Channel;
    Uint32 Timestamp;
    // A copy of the channel's input at the time of the push, so later events do not alter entries
    // already queued. ApplyFrame reads it for Input entries only, as it reads Battery for
    // SetBattery only.
    FRemoteInput In;
    uint8_t Battery;
  };

  // An own copy, so the caller's map need not outlive the source.
  const FInputMap Map;
  int HandlerId = 0;
  FChannel Channels[WPAD_MAX_CONTROLLERS];
  std::vector<FQueued> Queue;

  void Push(FQueued::EOp Op, int32_t Channel, Uint32 Timestamp, uint8_t Battery = 0) {
    Queue.push_back(FQueued{Op, Channel, Timestamp, Channels[Channel].In, Battery});
  }

  void InputChanged(int32_t Channel, Uint32 Timestamp) {
    FChannel& C = Channels[Channel];
    // A button counts as held while any device holds it: with the same bit set in KeyHeld and
    // PadHeld, releasing the key leaves it down.
    C.In.Held = C.KeyHeld | C.MouseHeld | C.PadHeld;
    Push(FQueued::Input, Channel, Timestamp);
  }

  // The keyboard and the mouse are channel 0's; their first use connects it.
  FChannel& KeyboardChannel(Uint32 Timestamp) {
    // Apply and MouseMoved queue their input after this, so the libraries see the connect first.
    if (!Channels[0].Keyboard) {
      Channels[0].Keyboard = true;
      Push(FQueued::Connect, 0, Timestamp);
      Push(FQueued::Input, 0, Timestamp);
    }
    return Channels[0];
  }

  int32_t PadChannel(SDL_JoystickID Id) const {
    for (int32_t i = 0; i < WPAD_MAX_CONTROLLERS; ++i)
      if (Channels[i].Pad && Channels[i].PadId == Id) return i;
    return -1;
  }

  // A mapped input went down or up on a channel; Held is that device's mask.
  void Apply(const FInputTarget& T, bool Down, int32_t Channel, uint32_t& Held, Uint32 Timestamp) {
    FChannel& C = Channels[Channel];
    switch (T.Kind) {
      case FInputTarget::None:
        // An unmapped key or button queues no input.
        return;
      case FInputTarget::Button:
        // Callers pass one of this channel's own masks by reference, so InputChanged below already
        // sees the new value.
        Held = Down ? (Held | T.Bit) : (Held & ~T.Bit);
        break;
      case FInputTarget::StickUp:
      case FInputTarget::StickDown:
      case FInputTarget::StickLeft:
      case FInputTarget::StickRight: {
        const uint32_t Bit = 1u << T.Kind;
        C.StickKeys = Down ? (C.StickKeys | Bit) : (C.StickKeys & ~Bit);
        auto HeldDir = [&](FInputTarget::EKind K) { return (C.StickKeys >> K) & 1 ? 1.0f : 0.0f; };
        // Opposite directions cancel: left and right together give 1 - 1 = 0. Right and up give
        // (1, 1), not scaled to unit length. This overwrites a position set by an analog stick,
        // and the next axis event overwrites this one in turn.
        C.In.Stick = {HeldDir(FInputTarget::StickRight) - HeldDir(FInputTarget::StickLeft),
                      HeldDir(FInputTarget::StickUp) - HeldDir(FInputTarget::StickDown)};
        break;
      }
      case FInputTarget::Thrust:
        // Thrusts is a running count raised on the press only; the release changes nothing and
        // queues nothing.
        if (!Down) return;
        C.In.Thrusts++;
        break;
      case FInputTarget::Shake:
        C.In.SideStickAcc = Down ? HOST_SDL_SHAKE_ACC : HOST_PAD_REST_ACC;
        break;
    }
    InputChanged(Channel, Timestamp);
  }

  void MouseMoved(const SDL_MouseMotionEvent& M) {
    SDL_Window* Window = SDL_GetWindowFromID(M.windowID);
    if (!Window) return;
    int W = 0, H = 0;
    SDL_GetWindowSize(Window, &W, &H);
    FChannel& C = KeyboardChannel(M.timestamp);
    // Sizes of 1 or less are refused because the mapping below divides by W - 1 and H - 1.
    const bool Inside = W > 1 && H > 1 && M.x >= 0 && M.y >= 0 && M.x < W && M.y < H;
    C.In.PointerSeen = Inside;
    // Maps the first pixel to -1 and the last to 1: in a window 640 wide, x = 0 gives -1 and x =
    // 639 gives 1. Y grows downwards, so the top edge is -1. Outside the window the last position
    // is kept and only PointerSeen goes false.
    if (Inside) C.In.Pointer = {2.0f * float(M.x) / float(W - 1) - 1.0f, 2.0f * float(M.y) / float(H - 1) - 1.0f};
    InputChanged(0, M.timestamp);
  }

  void PadAdded(int DeviceIndex, Uint32 Timestamp) {
    if (!SDL_IsGameController(DeviceIndex)) return;
    // SDL names a device by index when it is added but by instance id in its later events, so the
    // id is what PadChannel has to match.
    const SDL_JoystickID Id = SDL_JoystickGetDeviceInstanceID(DeviceIndex);
    // A controller that already has a channel is not opened a second time.
    if (PadChannel(Id) >= 0) return;
    int32_t Channel = 0;
    while (Channel < WPAD_MAX_CONTROLLERS && Channels[Channel].Pad) ++Channel;
    if (Channel == WPAD_MAX_CONTROLLERS) return;  // four remotes at most
    SDL_GameController* Pad = SDL_GameControllerOpen(DeviceIndex);
    if (!Pad) return;
    FChannel& C = Channels[Channel];
    C.Pad = Pad;
    C.PadId = Id;
    // Replayed in this order: the remote must be connected before its input and battery level are
    // set.
    Push(FQueued::Connect, Channel, Timestamp);
    Push(FQueued::Input, Channel, Timestamp);
    Push(FQueued::SetBattery, Channel, Timestamp,
         BatteryLevel(SDL_JoystickCurrentPowerLevel(SDL_GameControllerGetJoystick(Pad))));
  }

  void PadRemoved(SDL_JoystickID Id, Uint32 Timestamp) {
    const int32_t Channel = PadChannel(Id);
    if (Channel < 0) return;
    FChannel& C = Channels[Channel];
    SDL_GameControllerClose(C.Pad);
    C.Pad = nullptr;
    C.PadId = -1;
    // No release events will follow for buttons held at the unplugging, so they are let go here.
    // Keys and mouse buttons held on the channel stay down.
    C.PadHeld = 0;
    InputChanged(Channel, Timestamp);
    // Channel 0 stays while the keyboard serves it.
    if (Channel != 0 || !C.Keyboard) Push(FQueued::Remove, Channel, Timestamp);
  }

  void Handle(const SDL_Event& E) {
    switch (E.type) {
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        // Auto-repeat would otherwise count a new thrust for each repeat of a held key.
        if (E.key.repeat) return;
        // The argument KeyboardChannel(...) runs before Apply's body, so a first key press queues
        // the connect ahead of its own input. Even an unmapped key connects the channel.
        Apply(Map.Key(E.key.keysym.sym), E.type == SDL_KEYDOWN, 0, KeyboardChannel(E.key.timestamp).KeyHeld,
              E.key.timestamp);
        return;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        Apply(Map.Mouse(E.button.button), E.type == SDL_MOUSEBUTTONDOWN, 0,
              KeyboardChannel(E.button.timestamp).MouseHeld, E.button.timestamp);
        return;
      case SDL_MOUSEMOTION:
        MouseMoved(E.motion);
        return;
      case SDL_WINDOWEVENT:
        // No motion event reports the mouse once it has left, so the pointer is invalidated here.
        // Before the first keyboard or mouse use there is no pointer to drop.
        if (E.window.event == SDL_WINDOWEVENT_LEAVE && Channels[0].Keyboard) {
          Channels[0].In.PointerSeen = false;
          InputChanged(0, E.window.timestamp);
        }
        return;
      case SDL_CONTROLLERDEVICEADDED:
        PadAdded(E.cdevice.which, E.cdevice.timestamp);
        return;
      case SDL_CONTROLLERDEVICEREMOVED:
        PadRemoved(E.cdevice.which, E.cdevice.timestamp);
        return;
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP: {
        const int32_t Channel = PadChannel(E.cbutton.which);
        // Controllers that found no free channel have no entry and are ignored.
        if (Channel < 0) return;
        Apply(Map.PadButton(SDL_GameControllerButton(E.cbutton.button)), E.type == SDL_CONTROLLERBUTTONDOWN,
              Channel, Channels[Channel].PadHeld, E.cbutton.timestamp);
        return;
      }
      case SDL_CONTROLLERAXISMOTION: {
        const int32_t Channel = PadChannel(E.caxis.which);
        if (Channel < 0) return;
        FChannel& C = Channels[Channel];
        const float V = AxisValue(E.caxis.value);
        switch (E.caxis.axis) {
          case SDL_CONTROLLER_AXIS_LEFTX:
            C.In.Stick.x = V;
            break;
          case SDL_CONTROLLER_AXIS_LEFTY:
            C.In.Stick.y = -V;  // SDL's down is positive, the stick's up
            break;
          case SDL_CONTROLLER_AXIS_RIGHTX:
            C.In.Pointer.x = V;
            C.In.PointerSeen = true;
            break;
          case SDL_CONTROLLER_AXIS_RIGHTY:
            // Not negated, unlike the left stick: the pointer's y grows downwards, as SDL's does.
            C.In.Pointer.y = V;
            C.In.PointerSeen = true;
            break;
          case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
          case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
            // A trigger acts as a button and shares the controller's mask. Apply queues the change
            // itself, hence the return before the InputChanged below.
            Apply(Map.PadTrigger(SDL_GameControllerAxis(E.caxis.axis)), E.caxis.value > TRIGGER_PRESSED, Channel,
                  C.PadHeld, E.caxis.timestamp);
            return;
          default:
            return;
        }
        InputChanged(Channel, E.caxis.timestamp);
        return;
      }
      case SDL_JOYBATTERYUPDATED: {
        const int32_t Channel = PadChannel(E.jbattery.which);
        if (Channel >= 0) Push(FQueued::SetBattery, Channel, E.jbattery.timestamp, BatteryLevel(E.jbattery.level));
        return;
      }
      default:
        return;
    }
  }
};

}  // namespace

std::unique_ptr<FPadSource> HostSDLMakeInputSource(const FInputMap& Map) { return std::make_unique<FSDLInput>(Map); }

bool HostSDLStartInput(EHostClock Clock, const FInputMap& Map) {
  std::string Error;
  // Without a display SDL would still start its off-screen driver, which has no
  // keyboard or mouse; a driver named in SDL_VIDEODRIVER (tests: "dummy") counts.
  if (!HostDisplayReachable(&Error)) {
  } else if (HostSDLInit(SDL_INPUT_SUBSYSTEMS, &Error)) {
    // The libraries are started on both paths, here with the source and below with null, so the
    // caller need not start them after a false return.
    HostPADStart(Clock, HostSDLMakeInputSource(Map));
    return true;
  }
  OSReport("Input: No display for SDL input (%s): no controller input\n", Error.c_str());
  HostPADStart(Clock, nullptr);
  return false;
}
