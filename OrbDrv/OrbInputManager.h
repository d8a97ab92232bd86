// The Orb Remote input manager (package "OrbDrv", configuration "User"): made
// by the client, ticked by the viewport of port 0 for every port. Each frame
// it reads the first remote (with its SideStick) and the four classic pads and
// raises key and axis events into the viewport of the matching port; it
// filters the remote's pointer and turns the view with it, detects motion
// gestures, warns of lost controllers and empty batteries, drives the rumble
// motor and answers the controller console commands. Main thread only.
#pragma once

#include "Core/Foundation/MathTypes.h"
#include "Core/Object/Subsystem.h"
#include "Platform/PAD/KPAD.h"

class APlayerController;
class UOrbViewport;
class UViewport;

// One classic pad port: its buttons now and the frame before.
struct FOrbPadPort {
  DWORD Buttons;
  DWORD PrevButtons;
};

// One entry of the pointer ring: a valid position and the sample it came from.
struct FOrbPointerEntry {
  FLOAT X, Y;
  DWORD Sample;
};

// One rumble effect of the client's table.
struct FOrbFeedbackFX {
  FLOAT Strength;
  FLOAT Time;
  char Name[64];
};
constexpr INT ORB_NUM_FEEDBACK_FX = 18;
extern const FOrbFeedbackFX FeedbackFX[ORB_NUM_FEEDBACK_FX];
// The entry of Name (case-blind); the empty-name entry for an unknown name.
const FOrbFeedbackFX& FindFeedbackFX(const TCHAR* Name);

class UOrbInputManager : public USubsystem {
  DECLARE_CLASS(UOrbInputManager, USubsystem, CLASS_Config | CLASS_Transient, "OrbDrv")

public:
  static const TCHAR* StaticConfigName() { return "User"; }
  static constexpr INT NumButtons = 13;
  static constexpr INT RingSize = 256;
  static constexpr DWORD bVibration = 0x80000000u;  // of VibrationFlags
  // Bit 31 of the game info's flag word: the stick strafes and the pointer
  // never turns the view.
  static constexpr DWORD GameStickStrafes = 0x80000000u;

  // Configuration: the player lets the remote rumble (saved with "User").
  DWORD VibrationFlags;
  DOUBLE InitTime;
  FOrbPadPort PadPorts[4];
  INT InputSuspended;  // non-zero: pointer and stick are skipped
  INT RemoteGestureHeld, GrenadeGestureHeld;
  INT RumbleActive, RumbleMotorOn;
  FLOAT RumbleDuration, RumbleElapsed, RumbleStrength, RumbleAccumulator;
  FOrbPointerEntry PointerHistory[RingSize];
  DWORD SampleCounter;  // samples seen; wraps at 2^32
  FLOAT EdgePinTime;
  BYTE PointerHistoryHead;
  INT WarningState;  // 0 none, 1 lost remote, 2 lost SideStick, 3 battery critical
  FLOAT ErrorCheckTimer;
  INT ZoomActive;
  FLOAT LastPointerX, LastPointerY;
  FLOAT StickX, StickY;
  UOrbViewport* CurrentViewport;
  FLOAT DeltaTime;
  KPADStatus* Samples;  // this frame's, index 0 the newest
  INT SampleCount;      // -1 before the first read
  // The SideStick shake.
  INT ShakeActive;
  FLOAT ShakeTime, ShakeQuietTime, ShakeStillTime;
  INT ShakeHeld166, ShakeHeld167;
  FLOAT ShakeCoolDown;
  INT LastBatteryCheck, BatteryWarned;
  BYTE MovementMode, DefaultMovementMode, ChangeViewMode;  // 0 unset, 1 turn, 2 strafe
  FLOAT MovementIconTime, MovementIconPhase;
  INT MovementIconDelta;
  FLOAT GrenadeIconPhase;
  INT GrenadeIconDelta;
  BYTE SavedMovementMode;  // the mode a forced mode replaced; 0 none

  // Program-wide state.
  static UBOOL mButtonTriggered[NumButtons];
  static KPADStatus SampleBuffer[KPAD_MAX_SAMPLES];
  static UBOOL chviewDown, chviewUp;
  static UBOOL StartWaitDone;       // the chapter-26 stick wait is over
  static FLOAT StartWaitTime;       // level time the wait started
  static UBOOL StartWaitTimeTaken;
  static FLOAT mLastValidPointerSpeed;

  UOrbInputManager();
  void StaticConstructor();
  virtual ~UOrbInputManager() { ConditionalDestroy(); }
  void Destroy() override;

  virtual void Init();
  void Tick(FLOAT DeltaTime) override;
  UBOOL Exec(const TCHAR* Cmd, FOutputDevice& Ar) override;

  // The first viewport of the client that is an Orb viewport of Port.
  UOrbViewport* GetViewportForDevice(INT Port);
  UBOOL DoOrbAnalogInput(FLOAT Value, INT Key, FLOAT Scale);
  UBOOL DoOrbAnalogInputWithSpeed(FLOAT Value, INT Key, FLOAT Scale, FLOAT Speed, FLOAT DeadZone);
  UBOOL IsTurnModeRequired();
  UBOOL IsStrafeModeRequired();
  void SetupMovementModes();

  // The pointer filter.
  void HandlePointerBlend();
  void HandleOrbRemoteInput();
  // Canvas pixels of a pointer position (-1 to 1) on the viewport.
  static void OrbPointerToCanvas(UViewport* Viewport, FLOAT& OutX, FLOAT& OutY, FLOAT PX, FLOAT PY, FLOAT Unused1,
                                 FLOAT Unused2, FLOAT PixelAspect);

  // Motion gestures.
  void HandleOrbRemoteMotion();
  void HandleSideStickMotion();
  void HandleGrenadeThrowIcon();

  // The once-a-second controller check.
  void DetectErrors();

  // Rumble.
  void StartRumbling(FLOAT Strength, FLOAT Time);
  void HandleRumble();
  void KillRumbling();

  // Pointer turning and aiming.
  void HandleOrbRemotePointer(FLOAT X, FLOAT Y);
  static void GetWorldAimDirection(UViewport* Viewport, FLOAT CanvasX, FLOAT CanvasY, FVector& Direction,
                                   FVector& CameraLocation);
  void HandleOrbRemoteZoomedMode();
  // Cubic response limited to 35 degrees; returns the square factor.
  static FLOAT StabilizeRotation(INT& R);
  static void CenterRotation(INT& R);
  // The pointer's turning speeds: horizontal by the zoom (the field of view
  // below its default), vertical by how far the view already looks the way
  // the pointer points (PitchFraction, the aim's pitch over 90 degrees);
  // both halved for a game weapon that asks for it (bHalved).
  static void PointerTurnSpeeds(FLOAT DefaultFOV, FLOAT FOV, FLOAT Y, FLOAT PitchFraction, FLOAT& Horizontal,
                                FLOAT& Vertical, UBOOL bHalved = 0);
  // The pointer's turning dead zones for the player's setting on a W by H view.
  static void PointerDeadZones(INT Setting, INT W, INT H, FLOAT& Horizontal, FLOAT& Vertical);

private:
  APlayerController* Player() const;
  UBOOL RaiseKey(INT Key, INT Action, FLOAT Delta = 0.f);
  void HandleButtons();
  void HandlePads();
  void HandleSideStick();
  void AnimateMovementIcon(APlayerController* PC);
  UBOOL LevelPaused(APlayerController* PC) const;
};

// The one input manager (null before the client makes it).
extern UOrbInputManager* gpCurrInputManager;
