// The Orb Remote input manager: the frame's order, buttons and pads, the
// SideStick's stick and movement modes, the controller check, rumble and the
// console commands. The pointer filter and aiming are in OrbPointer.cpp, the
// motion gestures in OrbGestures.cpp.
#include "OrbDrv/OrbInputManager.h"

#include <cmath>

#include "Core/CoreInit.h"
#include "Core/Foundation/CharUtils.h"
#include "Core/Foundation/Config.h"
#include "Core/Foundation/CoreGlobals.h"
#include "Core/Foundation/OutputDevice.h"
#include "Core/Foundation/Parse.h"
#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineNames.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Inventory.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Canvas/Input.h"
#include "OrbDrv/OrbClient.h"
#include "OrbDrv/OrbViewport.h"
#include "Platform/PAD/PAD.h"
#include "Platform/PAD/WPAD.h"

IMPLEMENT_CLASS(UOrbInputManager)

BEGIN_SCRIPT_LAYOUT(UOrbInputManager)
  SCRIPT_BOOL(VibrationFlags, bVibration, ThisClass::bVibration, CPF_Config)
  SCRIPT_NATIVE(SavedMovementMode)
END_SCRIPT_LAYOUT(UOrbInputManager)

UOrbInputManager* gpCurrInputManager = nullptr;

// Static, so shared by all managers: whether a press was sent without its release yet, indexed by
// key number less 200.
UBOOL UOrbInputManager::mButtonTriggered[NumButtons];
KPADStatus UOrbInputManager::SampleBuffer[KPAD_MAX_SAMPLES];
// Requests left by the ChangeViewDown and ChangeViewUp commands until HandleSideStick acts on
// them.
UBOOL UOrbInputManager::chviewDown = 0;
UBOOL UOrbInputManager::chviewUp = 0;
UBOOL UOrbInputManager::StartWaitDone = 0;
FLOAT UOrbInputManager::StartWaitTime = 0.f;
UBOOL UOrbInputManager::StartWaitTimeTaken = 0;

namespace {

struct FButtonMapEntry {
  DWORD Bit;
  INT Key;
};

// The remote's and SideStick's buttons in the order they are tested.
const FButtonMapEntry gInputMap[UOrbInputManager::NumButtons] = {
    {WPAD_BUTTON_MINUS, 202}, {WPAD_BUTTON_PLUS, 203}, {WPAD_BUTTON_Z, 207}, {WPAD_BUTTON_1, 204},
    {WPAD_BUTTON_2, 205},     {WPAD_BUTTON_A, 200},    {WPAD_BUTTON_B, 201}, {WPAD_BUTTON_LEFT, 210},
    {WPAD_BUTTON_RIGHT, 211}, {WPAD_BUTTON_UP, 208},   {WPAD_BUTTON_DOWN, 209}, {WPAD_BUTTON_HOME, 212},
    {WPAD_BUTTON_C, 206},
};

// A classic pad's buttons.
const FButtonMapEntry gPadMap[] = {
    {PAD_TRIGGER_L, 148}, {PAD_TRIGGER_R, 149}, {PAD_TRIGGER_Z, 150}, {PAD_BUTTON_START, 151},
    {PAD_BUTTON_Y, 152},  {PAD_BUTTON_X, 153},  {PAD_BUTTON_A, 154},  {PAD_BUTTON_B, 155},
    {PAD_BUTTON_LEFT, 156}, {PAD_BUTTON_RIGHT, 157}, {PAD_BUTTON_UP, 158}, {PAD_BUTTON_DOWN, 159},
};

// The gesture code passes the same press and release numbers, 1 and 3, as plain literals.
constexpr INT ACTION_Press = 1;
constexpr INT ACTION_Release = 3;
constexpr INT ACTION_Axis = 4;
// On this map the stick is ignored until STICK_WAIT_SECONDS of level time have passed; Tick does
// the counting.
constexpr INT CHAPTER_WITH_STICK_WAIT = 26;
constexpr FLOAT STICK_WAIT_SECONDS = 7.f;

}  // namespace

const FOrbFeedbackFX FeedbackFX[ORB_NUM_FEEDBACK_FX] = {
    {1.0f, 1.0f, "Default"},         {1.0f, 0.2f, "DamageM"},          {1.0f, 0.2f, "DamageR"},
    {1.0f, 0.2f, "DamageL"},         {0.4f, 0.15f, "UIFeedback"},      {1.0f, 0.7f, "BlowedUp"},
    {1.0f, 0.1f, "RifleFire"},       {0.75f, 0.1f, "AssaultRifleFire"}, {0.65f, 0.1f, "SubMachineGunFire"},
    {0.5f, 0.2f, "MachineGunFire"},  {0.8f, 0.1f, "PistolFire"},       {0.2f, 0.2f, "Death"},
    {1.0f, 0.4f, "BigDeath"},        {0.65f, 0.1f, "Melee"},           {0.2f, 0.4f, "WarningShotR"},
    {0.2f, 0.4f, "WarningShotL"},    {0.2f, 0.4f, "WarningShotM"},     {0.5f, 0.1f, ""},
};

// Compares names without regard to case. The search stops at an entry with an empty name and
// returns it for an unknown name, so the table must end with such an entry or the loop would run
// past it.
const FOrbFeedbackFX& FindFeedbackFX(const TCHAR* Name) {
  INT i = 0;
  while (FeedbackFX[i].Name[0] && appStricmp(FeedbackFX[i].Name, Name ? Name : "") != 0)
    i++;
  return FeedbackFX[i];
}

UOrbInputManager::UOrbInputManager() {
  // -1 means that no Tick has read the remote yet, which Tick tests before its first read.
  SampleCount = -1;
  gpCurrInputManager = this;
  for (UBOOL& Flag : mButtonTriggered)
    Flag = 0;
}

// Vibration is on by default; LoadConfig in Init can then replace this with the player's saved
// choice.
void UOrbInputManager::StaticConstructor() { VibrationFlags |= bVibration; }

void UOrbInputManager::Destroy() {
  // A newer manager may have taken the global over, and its pointer must survive the end of this
  // one.
  if (gpCurrInputManager == this)
    gpCurrInputManager = nullptr;
  USubsystem::Destroy();
}

void UOrbInputManager::Init() {
  // The player's settings: the user configuration is up only now.
  if (GConfig)
    LoadConfig();
  InitTime = appSeconds();
  KPADSetAccParam(0, 0.f, 1.f);
  // The count is dropped on purpose: SampleCount stays -1, so the first Tick can still place the
  // pointer.
  KPADRead(0, SampleBuffer, KPAD_MAX_SAMPLES);
  // In unsigned arithmetic, a SampleCounter of 0 less this value is 10000, so an unused entry
  // reads as long past and not as sample 0.
  for (FOrbPointerEntry& Entry : PointerHistory)
    Entry.Sample = (DWORD)-10000;
  SampleCounter = 0;
  WarningState = 0;
  ErrorCheckTimer = 1.f;
  StickX = StickY = 0.f;
}

APlayerController* UOrbInputManager::Player() const {
  return CurrentViewport ? CurrentViewport->PlayerActor : nullptr;
}

UBOOL UOrbInputManager::LevelPaused(APlayerController* PC) const {
  return PC && PC->LevelInfo && PC->LevelInfo->PausingPlayer;
}

// The result tells whether the viewport took the event, and is 0 without a viewport. The analog
// functions use it to decide whether to go on to the axis itself.
UBOOL UOrbInputManager::RaiseKey(INT Key, INT Action, FLOAT Delta) {
  return CurrentViewport ? CurrentViewport->CauseInputEvent(Key, Action, Delta) : 0;
}

// Searches the client's viewports afresh at each call, so callers see one closed by an earlier
// event as null. The class is checked before the cast because PortIndex belongs to UOrbViewport.
UOrbViewport* UOrbInputManager::GetViewportForDevice(INT Port) {
  UClient* Client = Cast<UClient>(GetOuter());
  if (!Client)
    return nullptr;
  for (INT i = 0; i < Client->Viewports.Num(); i++) {
    UViewport* Viewport = Client->Viewports(i);
    if (Viewport && Viewport->IsA(UOrbViewport::StaticClass()) && ((UOrbViewport*)Viewport)->PortIndex == Port)
      return (UOrbViewport*)Viewport;
  }
  return nullptr;
}

// Runs one frame of input. The samples are read once and shared by the pointer, gesture, button
// and stick steps, so CurrentViewport, DeltaTime and Samples must be set before those steps raise
// keys.
void UOrbInputManager::Tick(FLOAT InDeltaTime) {
  if (GKickOrbRemotes) {
    for (INT Channel = 1; Channel < WPAD_MAX_CONTROLLERS; Channel++)
      WPADDisconnect(Channel);
    GKickOrbRemotes = 0;
  }
  DeltaTime = InDeltaTime;
  ErrorCheckTimer -= InDeltaTime;
  if (ErrorCheckTimer < 0.f) {
    DetectErrors();
    // Restarting from a full second, without carrying the remainder over, keeps checks at least a
    // second apart.
    ErrorCheckTimer = 1.f;
  }
  HandlePads();

  // Any other map ends the wait at once. The flag is static and Tick does not clear it, so the
  // wait happens at most once.
  if (!StartWaitDone && GCurrentMapID != CHAPTER_WITH_STICK_WAIT)
    StartWaitDone = 1;
  CurrentViewport = GetViewportForDevice(0);
  // Mode 0 means not chosen yet. Setup is tried again on each tick until there is a player whose
  // setting gives a mode.
  if (MovementMode == 0)
    SetupMovementModes();
  APlayerController* PC = Player();
  // Before the first read there is no pointer reading, so the canvas position is worked out from
  // zeros.
  if (SampleCount == -1 && PC)
    OrbPointerToCanvas(CurrentViewport, PC->PointerCanvasX, PC->PointerCanvasY, 0.f, 0.f, 0.f, 0.f,
                       GPixelAspectRatio);
  SampleCount = KPADRead(0, SampleBuffer, KPAD_MAX_SAMPLES);
  Samples = SampleBuffer;
  HandlePointerBlend();
  HandleOrbRemoteMotion();
  HandleSideStickMotion();
  HandleButtons();
  // Suspending input stops the pointer input and the stick; the gestures and buttons above still
  // run.
  if (InputSuspended == 0 && SampleCount > 0) {
    HandleOrbRemoteInput();
    // The events raised above can run commands that change the viewport or its player, so the
    // pointer taken earlier may be out of date.
    PC = Player();
    if (!StartWaitDone && PC && PC->XLevel) {
      const FLOAT Now = PC->LevelTime();
      // The wait counts from the first level time seen here, not from zero: if that is 12.0, the
      // stick is let through once the time passes 19.0.
      if (!StartWaitTimeTaken) {
        StartWaitTime = Now;
        StartWaitTimeTaken = 1;
      }
      if (Now - StartWaitTime > STICK_WAIT_SECONDS)
        StartWaitDone = 1;
    }
    if (StartWaitDone)
      HandleSideStick();
  }
  // Runs even while input is suspended, so a rumble under way still reaches its end and the motor
  // stops.
  HandleRumble();
}

void UOrbInputManager::HandlePads() {
  PADStatus Status[PAD_MAX_CONTROLLERS] = {};
  PADRead(Status);
  for (INT Port = 0; Port < PAD_MAX_CONTROLLERS; Port++) {
    // A port without a viewport is passed over before its masks are updated, so it keeps the
    // buttons it last had.
    if (!GetViewportForDevice(Port))
      continue;
    FOrbPadPort& Pad = PadPorts[Port];
    // Both masks are stored before any event goes out. A button held over two reads is set in both
    // and raises nothing; a change in either direction raises one event.
    Pad.PrevButtons = Pad.Buttons;
    Pad.Buttons = Status[Port].Button;
    for (const FButtonMapEntry& Entry : gPadMap) {
      const UBOOL Now = (Pad.Buttons & Entry.Bit) != 0, Before = (Pad.PrevButtons & Entry.Bit) != 0;
      if (Now == Before)
        continue;
      // An event may run a bound command that closes the viewport
      // ("CLEARSPLIT"): each event finds it again.
      UOrbViewport* Viewport = GetViewportForDevice(Port);
      if (!Viewport)
        break;
      Viewport->CauseInputEvent(Entry.Key, Now ? ACTION_Press : ACTION_Release, 0.f);
    }
  }
}

void UOrbInputManager::HandleButtons() {
  for (const FButtonMapEntry& Entry : gInputMap) {
    // Keys 200 to 212 fall on slots 0 to 12, so a key added to the table must stay within the
    // array's range.
    UBOOL& Triggered = mButtonTriggered[Entry.Key - 200];
    UBOOL Pressed = 0, Released = 0;
    // Sample 0 is the newest, so counting down replays the presses and releases in the order they
    // happened. Each button gets at most one of each per tick from this loop.
    for (INT i = SampleCount - 1; i >= 0; i--) {
      if (!Pressed && (Samples[i].Pressed & Entry.Bit)) {
        RaiseKey(Entry.Key, ACTION_Press);
        Triggered = 1;
        Pressed = 1;
      }
      if (!Released && (Samples[i].Released & Entry.Bit)) {
        RaiseKey(Entry.Key, ACTION_Release);
        Triggered = 0;
        Released = 1;
      }
    }
    // A release the samples missed: the newest held mask lacks the button.
    if (Triggered && !(SampleBuffer[0].Held & Entry.Bit)) {
      RaiseKey(Entry.Key, ACTION_Release);
      Triggered = 0;
    }
  }
}

UBOOL UOrbInputManager::DoOrbAnalogInput(FLOAT Value, INT Key, FLOAT Scale) {
  const FLOAT V = Value / Scale;
  // The viewport is offered the axis event first; the bound axis is driven directly when nothing
  // took it. Scale divides the value, so it must not be zero.
  if (RaiseKey(Key, ACTION_Axis, V))
    return 1;
  if (!CurrentViewport || !CurrentViewport->Input)
    return 0;
  return CurrentViewport->Input->HandleOrbDirectAxis((EInputKey)Key, V, DeltaTime, nullptr, nullptr);
}

UBOOL UOrbInputManager::DoOrbAnalogInputWithSpeed(FLOAT Value, INT Key, FLOAT Scale, FLOAT Speed, FLOAT DeadZone) {
  const FLOAT V = Value / Scale;
  if (RaiseKey(Key, ACTION_Axis, V))
    return 1;
  if (!CurrentViewport || !CurrentViewport->Input)
    return 0;
  // Speed is handed over by address, and a dead zone of 0 or less is passed as null, meaning none
  // was given.
  return CurrentViewport->Input->HandleOrbDirectAxis((EInputKey)Key, V, DeltaTime, &Speed,
                                                      DeadZone > 0.f ? &DeadZone : nullptr);
}

UBOOL UOrbInputManager::IsTurnModeRequired() {
  APlayerController* PC = Player();
  if (!PC || !PC->LevelInfo)
    return 0;
  // Pausing settles the answer without the script call below.
  if (PC->LevelInfo->PausingPlayer)
    return 1;
  // The script function writes its result into this block, so its layout must match the function's
  // parameters. It starts at 0, which reads as not a menu map.
  struct {
    UBOOL ReturnValue;
  } Parms = {0};
  RaiseScriptEvent(PC->LevelInfo, ENGINE_IsMenuMap, &Parms);
  return Parms.ReturnValue != 0;
}

UBOOL UOrbInputManager::IsStrafeModeRequired() {
  // A zoomed game weapon whose flag word says so forces strafing.
  APlayerController* PC = Player();
  AWeapon* Weapon = PC && PC->Pawn ? PC->Pawn->Weapon : nullptr;
  return Weapon && (Weapon->WeaponFlags & AWeapon::bZoomed) && Weapon->StrafesWhenZoomed();
}

// Turns the player's settings into modes, where 1 turns with the stick and 2 strafes. The numbers
// are crossed: setting 2 gives mode 1 and setting 1 gives mode 2. Any other stick setting leaves
// MovementMode as it was, so a 0 stays 0 and Tick tries again.
void UOrbInputManager::SetupMovementModes() {
  APlayerController* PC = Player();
  if (!PC)
    return;
  if (PC->StickModeSetting == 2)
    MovementMode = DefaultMovementMode = 1;
  else if (PC->StickModeSetting == 1)
    MovementMode = DefaultMovementMode = 2;
  if (PC->ChangeViewSetting == 1) {
    ChangeViewMode = 2;
  } else if (PC->ChangeViewSetting == 2) {
    ChangeViewMode = 1;
  } else if (PC->ChangeViewSetting == 0) {
    // With this setting the change-view button leads back to the default mode. The default must
    // therefore be set before this block.
    ChangeViewMode = DefaultMovementMode;
    PC->PlayerControllerFlags &= ~APlayerController::ChangeViewToggles;
  }
}

void UOrbInputManager::HandleSideStick() {
  APlayerController* PC = Player();
  if (!PC)
    return;
  // Operating a vehicle or a mounted weapon counts as driving.
  const UBOOL Driving = PC->Pawn && PC->Pawn->IsMounted();
  if (!Driving)
    AnimateMovementIcon(PC);
  else
    PC->MovementIconAlpha = 0;
  // A paused game is not driving here, so the stick sends its ordinary axes to a menu even from a
  // vehicle. The icon above goes by Driving alone and stays hidden.
  const UBOOL DrivingActive = Driving && !LevelPaused(PC);
  // Cleared first, so the early returns below leave a centred stick behind.
  StickX = StickY = 0.f;
  const KPADStatus& Newest = SampleBuffer[0];
  if (Newest.DevType != WPAD_DEV_SIDESTICK)
    return;

  UBOOL Forced = 0;
  const UBOOL TurnRequired = IsTurnModeRequired();
  // Turning wins when both modes are required.
  if (TurnRequired || IsStrafeModeRequired()) {
    const BYTE Mode = TurnRequired ? 1 : 2;
    // The player's mode is saved on the first forced frame alone; saving again would store the
    // forced mode. From mode 2, a pause saves 2 and sets 1, and the first unforced frame brings 2
    // back.
    if (!SavedMovementMode)
      SavedMovementMode = MovementMode;
    MovementMode = Mode;
    Forced = 1;
  } else if (SavedMovementMode) {
    MovementMode = SavedMovementMode;
    SavedMovementMode = 0;
  }

  // A change-view request made while a mode is forced or the player is driving keeps its flag and
  // is carried out afterwards.
  if (!Forced && !DrivingActive && SampleCount > 0) {
    const UBOOL Toggles = (PC->PlayerControllerFlags & APlayerController::ChangeViewToggles) != 0;
    if (chviewDown) {
      if (Toggles) {
        MovementMode = MovementMode == 2 ? 1 : 2;
        // Shows the icon for one second, starting bright and fading first. AnimateMovementIcon
        // counts the time down and then hides it.
        MovementIconTime = 1.f;
        MovementIconPhase = 0.f;
        MovementIconDelta = -200;
        PC->MovementIconAlpha = 225;
        if (MovementMode == 2)
          PC->PlayerControllerFlags |= APlayerController::StrafeIconMode;
        else
          PC->PlayerControllerFlags &= ~APlayerController::StrafeIconMode;
      } else {
        // Without toggling, the other view lasts as long as the button is held: down sets
        // ChangeViewMode and up goes back to the default.
        MovementMode = ChangeViewMode;
      }
      PC->PlayerControllerFlags |= APlayerController::ViewChanged;
      chviewDown = 0;
    } else if (chviewUp) {
      if (!Toggles) {
        MovementMode = DefaultMovementMode;
        PC->PlayerControllerFlags |= APlayerController::ViewChanged;
      }
      chviewUp = 0;
    }
  }
  // Set again from the mode on each pass, so forced and restored modes reach the player's flags
  // too.
  if (MovementMode == 2)
    PC->PlayerControllerFlags |= APlayerController::StrafeMode;
  else
    PC->PlayerControllerFlags &= ~APlayerController::StrafeMode;

  // A vehicle takes sideways movement as axis 224 and the negated forward movement as 233. StickX
  // and StickY stay 0 while driving.
  if (DrivingActive) {
    DoOrbAnalogInputWithSpeed(Newest.Stick.x, 224, 1.f, 1.f, 0.f);
    DoOrbAnalogInput(-Newest.Stick.y, 233, 1.f);
    return;
  }
  const AGameInfo* Game = PC->LevelInfo ? PC->LevelInfo->GameInfo : nullptr;
  // Sideways movement goes to the strafe axis 232 in strafe mode, in grenade mode or when the game
  // type asks for it, and otherwise to the turn axis 224. StickX is filled in the strafing case
  // alone.
  if (MovementMode == 2 || (PC->ActionFlags & APlayerController::GrenadeMode) ||
      (Game && (Game->GameInfoFlags & GameStickStrafes))) {
    StickX = Newest.Stick.x;
    DoOrbAnalogInput(StickX, 232, 1.f);
  } else {
    DoOrbAnalogInputWithSpeed(Newest.Stick.x, 224, 1.f, 1.f, 0.f);
  }
  StickY = Newest.Stick.y;
  DoOrbAnalogInput(StickY, 225, 1.f);
}

// Called by Tick about once a second. A missing remote is tested before a missing SideStick,
// because the device type counts only when the probe succeeded. The dialog is asked for again at
// each check while the fault lasts.
void UOrbInputManager::DetectErrors() {
  if (!GDoControllerWarnings)
    return;
  uint32_t Type = WPAD_DEV_NONE;
  INT Result = WPADProbe(0, &Type);
  // The warning asked for again each check while it lasts is logged once.
  const INT StateBefore = WarningState;
  // Starts as shown, so the warnings also appear when there is no configuration.
  UBOOL Show = 1;
  if (GConfig)
    GConfig->GetBool("OrbDrv.OrbInputManager", "ShowControllerWarnings", Show);
  const TCHAR* Message = "";
  if (Show && Result == WPAD_ERR_NO_CONTROLLER) {
    Message = "WARNING_LOST_CONTROLLER";
    WarningState = 1;
  } else if (Show && Result == WPAD_ERR_NONE && Type != WPAD_DEV_SIDESTICK) {
    Message = "WARNING_LOST_SIDESTICK";
    WarningState = 2;
  } else if (Result == WPAD_ERR_NONE && !BatteryWarned) {
    const INT Now = (INT)appSeconds();
    // Spaces the battery queries out: after one at second 100, the next can come at 131.
    // BatteryWarned then stops them for good after one warning.
    if (Now > LastBatteryCheck + 30) {
      LastBatteryCheck = Now;
      WPADInfo Info = {};
      Result = WPADGetInfo(0, &Info);
      if (Result == WPAD_ERR_NONE && Info.Battery == 0) {
        BatteryWarned = 1;
        Message = "WARNING_BATTERY_CRITICAL";
        WarningState = 3;
      }
    }
  }
  if (*Message) {
    if (GLog && WarningState != StateBefore)
      GLog->Logf("Controller warning %s", Message);
    if (UClient* Client = Cast<UClient>(GetOuter())) {
      TCHAR One[16];
      appSprintf(One, "%d", 1);
      Client->DialogMenu(WarningState == 3 ? "GUI.zul_DlgControllerLowBattery" : "GUI.zul_DlgControllerLost", One,
                         Message, nullptr, 0);
    }
  }
  // The two lost states clear on their own once the remote answers or the SideStick is back. The
  // battery state, 3, is not cleared here.
  if (WarningState == 1 && Result == WPAD_ERR_NONE)
    WarningState = 0;
  if (WarningState == 2 && Type == WPAD_DEV_SIDESTICK)
    WarningState = 0;
}

void UOrbInputManager::StartRumbling(FLOAT Strength, FLOAT Time) {
  // The player's vibration setting and a running effect both refuse a new one.
  if (RumbleActive || !(VibrationFlags & bVibration))
    return;
  RumbleActive = 1;
  RumbleDuration = Time;
  RumbleStrength = Strength;
  RumbleElapsed = 0.f;
  // Starting at a full unit makes the first HandleRumble step switch the motor on, however weak
  // the effect.
  RumbleAccumulator = 1.f;
}

void UOrbInputManager::HandleRumble() {
  if (!RumbleActive)
    return;
  if (RumbleElapsed < RumbleDuration) {
    // The motor knows on and off alone, so strength becomes the share of ticks it is on. At 0.4
    // the sum goes 1.4 (on, 0.4 left), 0.8 (off), 1.2 (on, 0.2 left). At 1.0 it is on for each
    // tick.
    RumbleAccumulator += RumbleStrength;
    if (RumbleAccumulator >= 1.f) {
      WPADControlMotor(0, WPAD_MOTOR_RUMBLE);
      RumbleMotorOn = 1;
      RumbleAccumulator -= 1.f;
    } else {
      WPADControlMotor(0, WPAD_MOTOR_STOP);
      RumbleMotorOn = 0;
    }
    // Counted after the comparison, so an effect of zero length is ended by the next step without
    // starting the motor.
    RumbleElapsed += DeltaTime;
  } else {
    KillRumbling();
  }
}

void UOrbInputManager::KillRumbling() {
  if (!RumbleActive)
    return;
  WPADControlMotor(0, WPAD_MOTOR_STOP);
  // Clearing RumbleActive is what lets StartRumbling accept another effect.
  RumbleActive = RumbleMotorOn = 0;
  RumbleDuration = RumbleElapsed = RumbleStrength = RumbleAccumulator = 0.f;
}

// Answers 1 for a command it knows, even when its arguments are missing, and 0 for anything else
// so the caller can try elsewhere.
UBOOL UOrbInputManager::Exec(const TCHAR* Cmd, FOutputDevice& Ar) {
  const TCHAR* Str = Cmd;
  INT Port = -1;
  if (ParseCommand(&Str, "ControllerAvailable")) {
    // A missing PORT= asks about no port.
    if (!Parse(Str, "PORT=", Port))
      Port = -1;
    // The answer comes from the state left by the last DetectErrors check and does not probe the
    // remote. The port number is only tested to be from 0 to 3.
    Ar.Logf("%s", Port >= 0 && Port < 4 && WarningState != 1 ? "TRUE" : "FALSE");
    return 1;
  }
  if (ParseCommand(&Str, "SideStickAvailable")) {
    if (!Parse(Str, "PORT=", Port))
      Port = -1;
    Ar.Logf("%s", Port >= 0 && Port < 4 && WarningState != 2 ? "TRUE" : "FALSE");
    return 1;
  }
  // These are recognised so that they count as handled, but they change nothing and give no
  // answer.
  if (ParseCommand(&Str, "ControllerLost") || ParseCommand(&Str, "SideStickLost") ||
      ParseCommand(&Str, "ControllerBatteryWarn")) {
    Parse(Str, "PORT=", Port);
    return 1;
  }
  if (ParseCommand(&Str, "EnableVibration")) {
    VibrationFlags |= bVibration;
    // Written out at once, so the LoadConfig in a later Init finds the choice.
    SaveConfig();
    return 1;
  }
  if (ParseCommand(&Str, "DisableVibration")) {
    VibrationFlags &= ~bVibration;
    SaveConfig();
    return 1;
  }
  if (ParseCommand(&Str, "VibrationEnabled")) {
    Ar.Logf("%s", (VibrationFlags & bVibration) ? "True" : "False");
    return 1;
  }
  if (ParseCommand(&Str, "GetBind")) {
    FString KeyName;
    Parse(Str, "Port=", Port);
    Parse(Str, "KeyName=", KeyName);
    UOrbViewport* Viewport = GetViewportForDevice(Port);
    EInputKey Key;
    // One line is logged in either case, so the asker gets an empty answer for an unknown port or
    // key.
    if (Viewport && Viewport->Input && Viewport->Input->FindKeyName(*KeyName, Key))
      Ar.Logf("%s", *Viewport->Input->Bindings[Key]);
    else
      Ar.Logf("%s", "");
    return 1;
  }
  if (ParseCommand(&Str, "SetBind")) {
    FString KeyName, Command;
    Parse(Str, "Port=", Port);
    Parse(Str, "KeyName=", KeyName);
    Parse(Str, "Command=", Command);
    UOrbViewport* Viewport = GetViewportForDevice(Port);
    EInputKey Key;
    // Changes the binding in memory; SaveBind is the command that writes it out. With no Command=
    // given, an empty command replaces the old one.
    if (Viewport && Viewport->Input && Viewport->Input->FindKeyName(*KeyName, Key))
      Viewport->Input->Bindings[Key] = Command;
    return 1;
  }
  if (ParseCommand(&Str, "SaveBind")) {
    Parse(Str, "Port=", Port);
    UOrbViewport* Viewport = GetViewportForDevice(Port);
    if (Viewport && Viewport->Input)
      Viewport->Input->SaveConfig();
    return 1;
  }
  if (ParseCommand(&Str, "ChangeViewDown")) {
    // Each request cancels the opposite one, so the later of the two wins when both arrive before
    // HandleSideStick looks.
    chviewDown = 1;
    chviewUp = 0;
    return 1;
  }
  if (ParseCommand(&Str, "ChangeViewUp")) {
    chviewUp = 1;
    chviewDown = 0;
    return 1;
  }
  if (ParseCommand(&Str, "ToggleUseGrenadeMotion")) {
    UOrbViewport* Viewport = GetViewportForDevice(0);
    // Flips whether a grenade throw needs the thrust, which HandleOrbRemoteMotion reads on its
    // next run.
    if (Viewport && Viewport->PlayerActor)
      Viewport->PlayerActor->ActionFlags ^= APlayerController::UseGrenadeMotion;
    return 1;
  }
  if (ParseCommand(&Str, "InvalidateMovementMode")) {
    // Drops the saved mode too, or the end of a forced mode would bring the old one back over the
    // new settings. Without a player the mode stays 0 and Tick sets it up later.
    MovementMode = 0;
    SavedMovementMode = 0;
    // The command can come before the first Tick has found a viewport, and the setup needs the
    // player behind it.
    if (!CurrentViewport)
      CurrentViewport = GetViewportForDevice(0);
    SetupMovementModes();
    return 1;
  }
  return 0;
}
