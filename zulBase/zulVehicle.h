// The game's vehicle pawn (package "zulBase"): a game pawn driven by three
// inputs, Throttle, Steering and Rise (each -1 to 1), that every craft's
// physics model reads. Its AI driving layer overrides the pawn's locomotion
// operations (moveToward, rotateToward, the move timer, the stuck test) so
// that an AI controller drives by writing those inputs instead of an
// acceleration. Main thread only; the AI controllers and scripted sequences
// call it.
#pragma once

#include "zulBase/zulPawn.h"

class USound;

struct AzulVehicle_eventKDriverLeave_Parms {
  DWORD bForceLeave;  // a script bool
  DWORD ReturnValue;  // a script bool
};
struct AzulVehicle_eventNeedsFlip_Parms {
  DWORD ReturnValue;  // a script bool
};
struct AzulVehicle_eventSetWheelsScale_Parms {
  FLOAT NewScale;
};

class AzulVehicle : public AzulPawn {
  DECLARE_CLASS(AzulVehicle, AzulPawn, 0x804, "zulBase")

public:
  // First flag word (script-only bools keep their places).
  static constexpr DWORD bEnterable = 0x80000000u;
  static constexpr DWORD bDriving = 0x40000000u;     // being driven, lights on; replicated
  static constexpr DWORD bOldDriving = 0x20000000u;  // bDriving as the receive hook last saw it
  // With Team 2 and health below DisabledHealth the vehicle counts as
  // disabled (the soldier AI reads it).
  static constexpr DWORD bCanBeDisabled = 0x10000000u;
  static constexpr DWORD bDriverVisible = 0x08000000u;
  static constexpr DWORD bHasHorn = 0x04000000u;
  static constexpr DWORD bShowDamage = 0x02000000u;
  static constexpr DWORD bPlayerDriveable = 0x01000000u;
  static constexpr DWORD bAIDriveable = 0x00800000u;
  static constexpr DWORD bEjectDriver = 0x00400000u;
  // Turns on the spot and does not drive forward while turning (a tracked
  // vehicle); apart from the animated pawn's own turn-in-place flag.
  static constexpr DWORD bVehicleTurnInPlace = 0x00200000u;
  // Steering and throttle follow the target's direction; the body faces the
  // focal point directly.
  static constexpr DWORD bDirectSteering = 0x00100000u;
  // Second flag word.
  static constexpr DWORD bAutoGear = 0x80000000u;
  static constexpr DWORD bHeadlightsOn = 0x40000000u;
  static constexpr DWORD bDriverHidden = 0x20000000u;
  static constexpr DWORD bLockedByScript = 0x10000000u;
  static constexpr DWORD bPassengerSeats = 0x08000000u;
  static constexpr DWORD bCanCrush = 0x04000000u;
  static constexpr DWORD bExplodes = 0x02000000u;
  // Brakes (Rise -1) and cuts the throttle in sharp turns at speed.
  static constexpr DWORD bSlowInTurns = 0x01000000u;
  // Brakes (Rise +1) for obstacles ahead and when stuck instead of reversing.
  static constexpr DWORD bStopForObstacles = 0x00800000u;

  DWORD VehicleFlags;
  INT VehicleSeatCount;
  DWORD VehicleFlags2;
  BYTE StuckCount;  // consecutive stuck detections
  BYTE Team;        // replicated
  BYTE OldTeam;     // Team as the receive hook last saw it
  BYTE VehicleKind;
  FLOAT DisabledHealth;  // health under which a vehicle that can be disabled is
  FLOAT Steering;        // -1..1; positive steers toward forward ^ (0,0,1)
  FLOAT Throttle;        // -1..1; forward (+) or reverse (-)
  FLOAT Rise;            // -1..1; climb for fliers, hand brake (+) or jump charge (-) for cars
  INT DriverViewPitch;   // the driver's view, the heading hover craft and choppers seek
  INT DriverViewYaw;
  FLOAT LastUnstuckTime;     // last time it moved faster than 100 units/s or was not asked to move
  FLOAT LastStuckTime;       // time of the last stuck detection
  FLOAT LastMoveTowardTime;  // time of the last moveToward call
  FLOAT EntryRadius;
  TArrayNoInit<FVector> ExitPositions;
  FVector DestinationOffset;  // added to the location by GetDestination
  FStringNoInit VehicleName;
  APawn* Driver;  // null when empty: the AI does not drive then
  AActor* DriverWeapon;
  FLOAT VehicleHeight;  // half height for the AI's clearance tests
  FLOAT VehicleRadius;  // radius for the AI's arrival and clearance tests
  FStringNoInit DriverEnterMessage;
  FStringNoInit DriverLeaveMessage;
  FStringNoInit LockedMessage;
  FStringNoInit DisabledMessage;
  FStringNoInit CrushedMessage;
  FStringNoInit DestroyedMessage;
  FLOAT LastThrottle;        // the throttle the previous SteerVehicle chose
  FLOAT LastRouteCheckTime;  // last time of the throttled (0.2 s) route and obstacle probes
  FLOAT WheelsScale;         // scale of the wheel meshes; replicated
  TArrayNoInit<USound*> EngineSounds;
  TArrayNoInit<USound*> DamageSounds;

  // WheelsScale as PreNetReceive found it (receives run one actor at a time).
  static FLOAT SavedWheelsScale;

  virtual ~AzulVehicle() { ConditionalDestroy(); }

  INT* GetOptimizedRepList(BYTE* InDefault, void* Retire, INT* Ptr, void* Map, void* Channel) override {
    return Ptr;
  }
  void PreNetReceive() override;
  // Raises TeamChanged, DrivingStatusChanged and SetWheelsScale for what the
  // receive changed.
  void PostNetReceive() override;
  void performPhysics(FLOAT DeltaSeconds) override;
  // The location plus DestinationOffset.
  FVector GetDestination() override { return Location + DestinationOffset; }
  // Writes the inputs toward Dest for one tick; true when arrived.
  UBOOL moveToward(const FVector& Dest, UActorLite* ViaActor) override;
  // The pawn's reach flags with the vehicle's constant part 0x1100.
  INT calcMoveFlags() override;
  // The player's aim assist takes a vehicle only for a weapon that targets
  // vehicles.
  UBOOL AcceptsAimAssistFrom(APawn* Player) override;

  // The walking pawn's forms stay callable beside the vehicle's.
  using APawn::rotateToward;
  using APawn::setMoveTimer;
  // Operations the vehicle adds, in slot order.
  virtual void rotateToward(AActor* FaceActor, FVector FocalPoint);
  // True while a stuck episode lasts (at least one second).
  virtual UBOOL IsStuck();
  // The rigid-body reach test toward Dest.
  virtual INT Reachable(FVector Dest, UActorLite* GoalActor);
  // The pawn's move timer for the distance, plus 2 s, plus 2 s more when
  // the destination lies behind.
  virtual void setMoveTimer(FVector MoveDelta);

  // Sets Throttle, Steering (and Rise for the stuck and turn rules) toward
  // Dir, the vector from the vehicle to its target.
  void SteerVehicle(FVector Dir);

  UBOOL eventKDriverLeave(UBOOL bForceLeave);
  UBOOL eventNeedsFlip();
  void eventSetWheelsScale(FLOAT NewScale);
  void eventTeamChanged();
  void eventDrivingStatusChanged();

protected:
  FLOAT Now() const;
  // The forward vector with the pitch set to 0.
  FVector FlatForward() const;
  // Refreshes LastUnstuckTime when not asked to move or faster than 100.
  void NoteProgress();
};
