// The car or truck (package "zulBase"): a rigid body on wheels with an
// engine, a gearbox, a self-locking sharing of drive torque, brakes, a hand
// brake, speed-dependent steering and a little air control; per frame the
// speed readout, the steering-wheel bone, stunt tracking for player drivers
// and charged jumps. Main thread only.
#pragma once

#include "zulBase/zulSVehicle.h"

// A car state record for replication; native code only constructs it.
struct FSCarState {
  FVector ChassisPosition;
  FQuat ChassisQuaternion;
  FVector ChassisLinVel;
  FVector ChassisAngVel;
  FLOAT ServerSteering;
  FLOAT ServerThrottle;
  INT ServerGear;
};

class AzulWheeledCraft : public AzulSVehicle {
  DECLARE_CLASS(AzulWheeledCraft, AzulSVehicle, 0x804, "zulBase")

public:
  enum { NumGearRatios = 5 };  // reverse and four forward gears
  // The output flag word.
  static constexpr DWORD bOutputHandbrake = 0x80000000u;
  // The state flag word.
  static constexpr DWORD bIsInverted = 0x80000000u;       // up axis below 0.2 in world Z
  static constexpr DWORD bThrottleForward = 0x40000000u;  // accelerating forward: backward input brakes first
  // The car flag word.
  static constexpr DWORD bDoStunts = 0x80000000u;
  static constexpr DWORD bWasOnGround = 0x40000000u;   // touching the ground at the previous frame
  static constexpr DWORD bTrackStunts = 0x20000000u;   // stunt tracking enabled
  static constexpr DWORD bAirControl = 0x10000000u;    // the driver can pitch, yaw or roll the car in the air
  static constexpr DWORD bAllowJump = 0x08000000u;     // jumps enabled
  // Steering in the air rolls instead of yawing. The pawn's own flag in the
  // original layout; kept with the car's bools here.
  static constexpr DWORD bAirRoll = 0x04000000u;
  static constexpr DWORD bJumpCharging = 0x02000000u;  // a jump is being charged

  FLOAT LongFrictionScale;
  FLOAT LatFrictionScale;
  FLOAT ChassisTorqueScale;
  FLOAT BrakeFriction;
  FInterpCurve MaxSteerAngleCurve;  // speed -> largest steering angle (degrees)
  FInterpCurve TorqueCurve;         // engine speed -> engine torque
  FLOAT GearRatios[NumGearRatios];  // 0 reverse, 1..4 forward
  INT NumForwardGears;
  FLOAT TransRatio;
  FLOAT ChangeUpPoint;
  FLOAT ChangeDownPoint;
  FLOAT LSDFactor;
  FLOAT EngineBrakeFactor;
  FLOAT EngineBrakeRPMScale;
  FLOAT MaxBrakeTorque;
  FLOAT SteerSpeed;  // degrees per second
  FLOAT TurnDamping;
  FLOAT StopThreshold;
  FLOAT EngineInertia;
  FLOAT EngineSoundOffset;
  FLOAT EngineSoundRange;
  FName SteerBoneName;
  BYTE SteerBoneAxis;
  FLOAT SteerBoneMaxAngle;
  FLOAT OutputBrake;  // 0..1
  FLOAT OutputGas;    // 0..1
  DWORD CarOutputFlags;
  INT Gear;  // 0 reverse, 1..NumForwardGears forward
  FLOAT ForwardVel;
  DWORD CarStateFlags;
  FLOAT WheelCount;
  FLOAT TotalWheelSpin;
  FLOAT EngineRPM;
  FLOAT CarMPH;
  FLOAT ActualSteering;  // degrees
  FRotator OldRotation;
  FVector TakeoffLocation;
  FLOAT TakeoffTime;
  FLOAT TotalSpin;
  FLOAT TotalPitch;
  FLOAT TotalRoll;
  FLOAT AirTime;
  FLOAT JumpDistance;
  INT StuntScore;
  FLOAT SpinStep;
  FLOAT PitchStep;
  FLOAT RollStep;
  FLOAT AirTimeStep;
  FLOAT DistanceStep;
  FSCarState CarState;
  FSCarState OldCarState;
  DWORD CarFlags;
  FLOAT MaxJumpForce;
  FLOAT JumpCharge;
  FLOAT MaxJumpSpin;
  FLOAT JumpSpin;
  FLOAT JumpChargeTime;
  FLOAT AIJumpChargeTarget;
  FLOAT RiseInput;
  FLOAT AirYawTorque;
  FLOAT AirPitchTorque;
  FLOAT AirPitchDamping;
  FLOAT AirRollTorque;
  FLOAT AirRollDamping;
  FLOAT AirInputDamping;

  virtual ~AzulWheeledCraft() { ConditionalDestroy(); }

  INT* GetOptimizedRepList(BYTE* InDefault, void* Retire, INT* Ptr, void* Map, void* Channel) override {
    return Ptr;
  }
  // The base's frame, then speed, engine sound, input, steering wheel, stunts
  // and jumps.
  UBOOL Tick(FLOAT DeltaTime, INT TickType) override;
  // The ambient-sound pitch byte for an engine speed: (RPM + Offset) / Range
  // of 255, clamped to 0..255.
  static BYTE EngineSoundPitch(FLOAT RPM, FLOAT Offset, FLOAT Range);
  void PostNetReceive() override {}
  // The base's, then the squat while a jump charges.
  void preKineticStep(FLOAT DeltaTime) override;
  // The drive model: steering, engine, wheels, body torques.
  void UpdateVehicle(FLOAT DeltaTime) override;

  // Operations the car adds, in slot order.
  // Throttle, Steering and Rise to gas, brake, hand brake and gear.
  virtual void ProcessCarInput();
  virtual void ChangeGear(UBOOL bReverse);
  virtual void PackState() {}

  void eventJumping();

protected:
  // The ratio of the current gear (a gear outside the table counts as the
  // nearest one in it).
  FLOAT GearRatio() const;
  // The stunt pass of a player-driven car.
  void TrackStunts(class UKineticParams* Params);
  // The jump pass.
  void UpdateJump(FLOAT DeltaTime, const FVector& Up);
};
