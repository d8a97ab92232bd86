// The wheeled craft: registration; input to pedals, the gearbox and the
// drive model; the frame with the steering wheel, stunts and jumps.
#include "zulBase/zulWheeledCraft.h"

#include <cmath>

#include "Core/Foundation/MathUtils.h"
#include "Core/Foundation/Random.h"
#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Info.h"
#include "Engine/Animation/SkeletalMesh.h"
#include "Engine/Physics/SVehicle.h"
#include "Engine/Physics/KineticBody.h"
#include "Engine/Physics/SVehicleParts.h"
#include "zulBase/zulBaseNames.h"

// Turns a driver's input into pedals, a gear, wheel torques and body torques for a physics car.
// Tick measures the speed along the car's nose and, on the authority, has ProcessCarInput set gas,
// brake and gear from it. UpdateVehicle turns those outputs into each wheel's spin, grip and drive
// force, and leaves behind the engine speed that the next gear choice and the engine sound read.
// Tick then turns the steering wheel bone, scores stunts and runs the jump charge, which in turn
// straightens the wheels in UpdateVehicle and adds the squat force in preKineticStep.
BEGIN_SCRIPT_STRUCT(FSCarState, "SCarState")
  SCRIPT_PROPERTY(ChassisPosition, 0)
  SCRIPT_PROPERTY(ChassisQuaternion, 0)
  SCRIPT_PROPERTY(ChassisLinVel, 0)
  SCRIPT_PROPERTY(ChassisAngVel, 0)
  SCRIPT_PROPERTY(ServerSteering, 0)
  SCRIPT_PROPERTY(ServerThrottle, 0)
  SCRIPT_PROPERTY(ServerGear, 0)
END_SCRIPT_STRUCT(FSCarState)

IMPLEMENT_CLASS(AzulWheeledCraft)
SCRIPT_STRUCT_HOME(FSCarState, AzulWheeledCraft)

BEGIN_SCRIPT_LAYOUT(AzulWheeledCraft)
  SCRIPT_PROPERTY(LongFrictionScale, 0)
  SCRIPT_PROPERTY(LatFrictionScale, 0)
  SCRIPT_PROPERTY(ChassisTorqueScale, 0)
  SCRIPT_PROPERTY(BrakeFriction, 0)
  SCRIPT_PROPERTY(MaxSteerAngleCurve, 0)
  SCRIPT_PROPERTY(TorqueCurve, 0)
  SCRIPT_FIXED_ARRAY(GearRatios, 0)
  SCRIPT_PROPERTY(NumForwardGears, 0)
  SCRIPT_PROPERTY(TransRatio, 0)
  SCRIPT_PROPERTY(ChangeUpPoint, 0)
  SCRIPT_PROPERTY(ChangeDownPoint, 0)
  SCRIPT_PROPERTY(LSDFactor, 0)
  SCRIPT_PROPERTY(EngineBrakeFactor, 0)
  SCRIPT_PROPERTY(EngineBrakeRPMScale, 0)
  SCRIPT_PROPERTY(MaxBrakeTorque, 0)
  SCRIPT_PROPERTY(SteerSpeed, 0)
  SCRIPT_PROPERTY(TurnDamping, 0)
  SCRIPT_PROPERTY(StopThreshold, 0)
  SCRIPT_PROPERTY(EngineInertia, 0)
  SCRIPT_PROPERTY(EngineSoundOffset, 0)
  SCRIPT_PROPERTY(EngineSoundRange, 0)
  SCRIPT_PROPERTY(SteerBoneName, 0)
  SCRIPT_PROPERTY(SteerBoneAxis, 0)
  SCRIPT_PROPERTY(SteerBoneMaxAngle, 0)
  SCRIPT_PROPERTY(OutputBrake, 0)
  SCRIPT_PROPERTY(OutputGas, 0)
  SCRIPT_BOOL(CarOutputFlags, bOutputHandbrake, ThisClass::bOutputHandbrake, 0)
  SCRIPT_PROPERTY(Gear, 0)
  SCRIPT_PROPERTY(ForwardVel, 0)
  SCRIPT_BOOL(CarStateFlags, bIsInverted, ThisClass::bIsInverted, 0)
  SCRIPT_BOOL(CarStateFlags, bThrottleForward, ThisClass::bThrottleForward, 0)
  SCRIPT_PROPERTY(WheelCount, 0)
  SCRIPT_PROPERTY(TotalWheelSpin, 0)
  SCRIPT_PROPERTY(EngineRPM, 0)
  SCRIPT_PROPERTY(CarMPH, 0)
  SCRIPT_PROPERTY(ActualSteering, 0)
  SCRIPT_PROPERTY(OldRotation, 0)
  SCRIPT_PROPERTY(TakeoffLocation, 0)
  SCRIPT_PROPERTY(TakeoffTime, 0)
  SCRIPT_PROPERTY(TotalSpin, 0)
  SCRIPT_PROPERTY(TotalPitch, 0)
  SCRIPT_PROPERTY(TotalRoll, 0)
  SCRIPT_PROPERTY(AirTime, 0)
  SCRIPT_PROPERTY(JumpDistance, 0)
  SCRIPT_PROPERTY(StuntScore, 0)
  SCRIPT_PROPERTY(SpinStep, 0)
  SCRIPT_PROPERTY(PitchStep, 0)
  SCRIPT_PROPERTY(RollStep, 0)
  SCRIPT_PROPERTY(AirTimeStep, 0)
  SCRIPT_PROPERTY(DistanceStep, 0)
  SCRIPT_PROPERTY(CarState, 0)
  SCRIPT_PROPERTY(OldCarState, 0)
  SCRIPT_BOOL(CarFlags, bDoStunts, ThisClass::bDoStunts, 0)
  SCRIPT_BOOL(CarFlags, bWasOnGround, ThisClass::bWasOnGround, 0)
  SCRIPT_BOOL(CarFlags, bTrackStunts, ThisClass::bTrackStunts, 0)
  SCRIPT_BOOL(CarFlags, bAirControl, ThisClass::bAirControl, 0)
  SCRIPT_BOOL(CarFlags, bAllowJump, ThisClass::bAllowJump, 0)
  SCRIPT_BOOL(CarFlags, bAirRoll, ThisClass::bAirRoll, 0)
  SCRIPT_BOOL(CarFlags, bJumpCharging, ThisClass::bJumpCharging, 0)
  SCRIPT_PROPERTY(MaxJumpForce, 0)
  SCRIPT_PROPERTY(JumpCharge, 0)
  SCRIPT_PROPERTY(MaxJumpSpin, 0)
  SCRIPT_PROPERTY(JumpSpin, 0)
  SCRIPT_PROPERTY(JumpChargeTime, 0)
  SCRIPT_PROPERTY(AIJumpChargeTarget, 0)
  SCRIPT_PROPERTY(RiseInput, 0)
  SCRIPT_PROPERTY(AirYawTorque, 0)
  SCRIPT_PROPERTY(AirPitchTorque, 0)
  SCRIPT_PROPERTY(AirPitchDamping, 0)
  SCRIPT_PROPERTY(AirRollTorque, 0)
  SCRIPT_PROPERTY(AirRollDamping, 0)
  SCRIPT_PROPERTY(AirInputDamping, 0)
END_SCRIPT_LAYOUT(AzulWheeledCraft)

SCRIPT_EVENT_NO_PARMS(AzulWheeledCraft, Jumping, 0)

void AzulWheeledCraft::eventJumping() {
  // The names are registered before ZULBASE_Jumping is used to raise the event.
  zulBase_RegisterNames();
  RaiseScriptEvent(this, ZULBASE_Jumping, nullptr);
}

namespace {

constexpr FLOAT TwoPi = 6.28318530718f;

// Sets or clears Mask in Word.
void SetFlag(DWORD& Word, DWORD Mask, UBOOL bOn) { Word = bOn ? (Word | Mask) : (Word & ~Mask); }

}  // namespace

// Gear 0 is reverse and 1 upward are the forward gears. The ratio is wheel speed over engine
// speed, so reverse needs a negative one for its torque and engine speed to come out with the
// right sign.
FLOAT AzulWheeledCraft::GearRatio() const { return GearRatios[Clamp(Gear, 0, NumGearRatios - 1)]; }

// Input.

void AzulWheeledCraft::ProcessCarInput() {
  // With a positive StopThreshold this rules out reverse gear and the standstill brake below. Tick
  // measures ForwardVel afresh each frame, so the override does not last.
  if (CarStateFlags & bIsInverted)
    ForwardVel = 2.f * StopThreshold;  // on its side or roof it behaves as if rolling forward
  // An empty car brakes fully and leaves reverse. It returns before KWake, so this path does not
  // keep a parked car awake.
  if (!Driver) {
    OutputBrake = 1.f;
    OutputGas = 0.f;
    ChangeGear(0);
    return;
  }
  UBOOL bReverse = 0;
  const FLOAT T = Throttle;
  if (T > 0.01f) {
    // Forward throttle while rolling backward brakes first and stays in reverse, because
    // UpdateVehicle zeroes any spin against the engaged gear. With a threshold of 30, a speed of
    // -100 and throttle 0.5, brake is 0.5 and gas 0; from -30 upward, brake is 0 and gas 0.5 in a
    // forward gear.
    if (ForwardVel < -StopThreshold) {
      bReverse = 1;
      OutputBrake = Abs(T);
      CarStateFlags &= ~bThrottleForward;
    } else {
      OutputBrake = 0.f;
      CarStateFlags |= bThrottleForward;
    }
  } else if (T < -0.01f) {
    // bThrottleForward is still set on the first frame after forward throttle, so that frame goes
    // to the braking branch, which clears it. Reverse can engage from the next frame on, once the
    // car is slower than the threshold.
    if (ForwardVel < StopThreshold && !(CarStateFlags & bThrottleForward)) {
      bReverse = 1;
      OutputBrake = 0.f;
    } else {
      // An AI car slower than the threshold keeps last frame's brake.
      if (ForwardVel >= StopThreshold || IsHumanControlled())
        OutputBrake = Abs(T);
      CarStateFlags &= ~bThrottleForward;
    }
  } else {
    // Without throttle, a nearly stopped car is held by the full brake; a rolling one coasts in
    // the gear that matches its direction.
    if (Abs(ForwardVel) < StopThreshold) {
      OutputBrake = 1.f;
    } else if (ForwardVel < -StopThreshold) {
      bReverse = 1;
      OutputBrake = 0.f;
    } else {
      OutputBrake = 0.f;
    }
    CarStateFlags &= ~bThrottleForward;
  }
  RiseInput = Rise;
  SetFlag(CarOutputFlags, bOutputHandbrake, Rise > 0.f);
  // The handbrake replaces the brake chosen above with the throttle's size, so no gas is left
  // while it is held. The loss of side grip comes in UpdateVehicle.
  if (CarOutputFlags & bOutputHandbrake)
    OutputBrake = Abs(T);
  // Gas and brake exclude each other, and gas carries no sign: the gear alone gives the direction.
  OutputGas = OutputBrake > 0.f ? 0.f : Abs(T);
  ChangeGear(bReverse);
  KWake();
}

// Moves at most one gear per call, judging by the engine speed that UpdateVehicle last stored. A
// change of direction takes precedence over the shift points.
void AzulWheeledCraft::ChangeGear(UBOOL bReverse) {
  if (bReverse && Gear > 0) {
    Gear = 0;
    return;
  }
  if (!bReverse && Gear == 0) {
    Gear = 1;
    return;
  }
  if (Gear == 0)
    return;
  // The ratio table holds four forward gears; more count as four.
  const INT TopGear = Min(NumForwardGears, NumGearRatios - 1);
  // The two points must lie far enough apart. Going from ratio 0.1 to 0.2 drops 3000 revolutions
  // to 1500 at the same wheel speed, so a down point above 1500 would shift straight back.
  if (EngineRPM > ChangeUpPoint && Gear < TopGear)
    Gear++;
  else if (EngineRPM < ChangeDownPoint && Gear >= 2)
    Gear--;
}

// The drive model.

void AzulWheeledCraft::UpdateVehicle(FLOAT DeltaTime) {
  // Steering follows the input at SteerSpeed; straight while a jump charges.
  const FLOAT MaxSteer = MaxSteerAngleCurve.Eval(Velocity.Size());
  // Positive steering input gives negative wheel degrees.
  const FLOAT TargetSteer = (CarFlags & bJumpCharging) ? 0.f : -Steering * MaxSteer;
  const FLOAT SteerStep = SteerSpeed * DeltaTime;
  // The step limit works both ways and cannot overshoot. At a SteerSpeed of 100 and 0.02 s the
  // wheels move 2 degrees per call, so 15 degrees take eight calls.
  ActualSteering += Clamp(TargetSteer - ActualSteering, -SteerStep, SteerStep);

  // Engine torque through the gearbox; a ratio of 0 gives none.
  const FLOAT Ratio = TransRatio * GearRatio();
  const FLOAT EngineBrake = EngineBrakeFactor * Square(EngineRPM * EngineBrakeRPMScale);
  // Gas blends pull against engine braking: at 0.25 the wheels get a quarter of the curve's torque
  // less three quarters of the engine brake. Dividing by a ratio of 0.1 makes that ten times
  // larger at the wheels.
  const FLOAT EngineTorque =
      Ratio != 0.f ? (OutputGas * TorqueCurve.Eval(EngineRPM) - (1.f - OutputGas) * EngineBrake) / Ratio : 0.f;
  const FLOAT EngineInertiaSeen = Ratio != 0.f ? EngineInertia / Abs(Ratio) : 0.f;
  // The even share; the self-locking share needs two wheels or more.
  const FLOAT Count = Max(WheelCount, 1.f);
  const FLOAT EvenShare = 1.f / Count;
  const UBOOL bHandbrake = (CarOutputFlags & bOutputHandbrake) != 0;
  FLOAT RPM = 0.f, SpinSum = 0.f;
  for (INT i = 0; i < Wheels.Num(); i++) {
    USVehicleWheel* W = Wheels(i);
    if (!W)
      continue;
    const FLOAT Spin = W->SpinRate;
    FLOAT LockShare = EvenShare;
    // The slower a wheel spins, the more torque it gets, measured against the total of the
    // previous call. Spins of 10, 10, 10 and 30 total 60, giving 50/180 to each slow wheel and
    // 30/180 to the fast one, which add up to 1. A total of 0.1 or less, as in reverse, falls back
    // to the even share.
    if (WheelCount > 1.f && TotalWheelSpin > 0.1f)
      LockShare = (TotalWheelSpin - Spin) / ((WheelCount - 1.f) * TotalWheelSpin);
    const FLOAT Drive = ((1.f - LSDFactor) * EvenShare + LSDFactor * LockShare) * EngineTorque;
    // Tyre friction torque.
    const FLOAT Radius = TireRadiusScale * W->TyreRadius;
    FLOAT Friction = LongFrictionScale * W->GroundLoad * Radius * W->LongFrictionFunc.Eval(Abs(W->SpinSlipSpeed));
    // Friction takes the sign of the slip and is subtracted from the spin below.
    if (W->SpinSlipSpeed < 0.f)
      Friction = -Friction;
    const FLOAT Inertia = W->WheelInertia + EngineInertiaSeen;
    // The brake stops the wheel but does not reverse it.
    const FLOAT BrakeLimit = DeltaTime > 0.f ? Inertia * Abs(Spin) / DeltaTime : 0.f;
    // The limit is the torque that uses up the whole spin in this step. With inertia 2, spin 10
    // and 0.02 s it is 1000, so a brake of 3000 is cut to 1000 and takes off exactly 10.
    const FLOAT Brake = Clamp(OutputBrake * MaxBrakeTorque * (Spin > 0.f ? -1.f : 1.f), -BrakeLimit, BrakeLimit);
    const FLOAT Ground = Radius != 0.f ? Friction / Radius : 0.f;
    // A wheel that is braked, or whose net torque opposes its spin, as under engine braking,
    // resists through grip; otherwise it pushes with the ground force. Just one of the two outputs
    // is in use at a time.
    if (OutputBrake > 0.f || Spin * (Drive + Brake) < 0.f) {
      W->WheelDriveForce = 0.f;
      W->ForwardGrip = Abs(Ground) + OutputBrake * BrakeFriction;
    } else {
      W->WheelDriveForce = Ground;
      W->ForwardGrip = 0.f;
    }
    // The chassis feels the opposite of the wheel's torque, on flagged wheels only.
    W->AxleTorque = (W->WheelFlags & USVehicleWheel::bReactionTorque) ? ChassisTorqueScale * -(Drive + Brake) : 0.f;
    if (Inertia != 0.f)
      W->SpinRate = Spin + (Drive + Brake - Friction) / Inertia * DeltaTime;
    // A wheel never spins against the engaged gear.
    if ((Gear == 0 && W->SpinRate > 0.f) || (Gear > 0 && W->SpinRate < 0.f))
      W->SpinRate = 0.f;
    // Each wheel's spin is converted back to engine speed and averaged after the loop. Wheels at
    // 10 radians per second with ratio 0.1 mean 100 at the engine, about 955 revolutions per
    // minute.
    if (Ratio != 0.f)
      RPM += W->SpinRate / Ratio;
    SpinSum += W->SpinRate;
    W->SideGrip = LatFrictionScale * W->GroundLoad;
    W->SideSlipFactor = W->LatSlipFunc.Eval(W->DriftAngle);
    // Must follow the two assignments above, since it scales their results.
    if (bHandbrake && (W->WheelFlags & USVehicleWheel::bHandbrakeWheel)) {
      W->SideGrip *= W->HandbrakeFrictionFactor;
      W->SideSlipFactor *= W->HandbrakeSlipFactor;
    }
    // Type 1 wheels steer, type 2 wheels steer the opposite way, and others stay straight.
    W->SteerDegrees = W->SteerType == 1 ? ActualSteering : W->SteerType == 2 ? -ActualSteering : 0.f;
  }
  // Radians per second to revolutions per minute.
  EngineRPM = Max(RPM / Count / TwoPi * 60.f, 0.01f);
  // Stored only after the loop, because every wheel's locking share must use the same old total.
  TotalWheelSpin = SpinSum;

  // Body torques.
  const FMatrix ToWorld = LocalToWorld();
  const FVector Forward = ToWorld.TransformNormal(FVector(1, 0, 0)).SafeNormal();
  const FVector Right = ToWorld.TransformNormal(FVector(0, 1, 0)).SafeNormal();
  const FVector Up = ToWorld.TransformNormal(FVector(0, 0, 1)).SafeNormal();
  _FKRigidBodyState State;
  KGetRigidBodyState(&State);
  const FVector W = KRBVecToVector(State.AngVel);
  const UBOOL bInAir = !(SVehicleFlags & bVehicleOnGround);
  const UBOOL bControl = bInAir && (CarFlags & bAirControl);
  // Damping weakens as the input grows, down to AirInputDamping at full input. With
  // AirInputDamping at 0.2, half input leaves 1 - 0.8 * 0.5 = 0.6.
  auto Held = [this](FLOAT Input) { return 1.f - (1.f - AirInputDamping) * Abs(Input); };
  // Opposes the spin about the car's up axis. Without air control, full steering removes this
  // damping entirely so that it does not fight the turn.
  FVector Torque = Up * (-TurnDamping * (bControl ? Held(Steering) : 1.f - Abs(Steering)) * (W | Up));
  if (bControl) {
    Torque += Right * (-AirPitchTorque * RiseInput);
    // The same steering input either rolls or yaws the car in the air, depending on bAirRoll.
    Torque += (CarFlags & bAirRoll) ? Forward * (-AirRollTorque * Steering) : Up * (-AirYawTorque * Steering);
    Torque += Forward * (-AirRollDamping * Held(Steering) * (W | Forward));
    Torque += Right * (-AirPitchDamping * Held(RiseInput) * (W | Right));
  } else if (bInAir) {
    Torque += Right * (-AirPitchDamping * (W | Right));
  }
  KAddForces(FVector(0, 0, 0), Torque);
}

void AzulWheeledCraft::preKineticStep(FLOAT DeltaTime) {
  AzulSVehicle::preKineticStep(DeltaTime);
  // The car squats before a jump.
  if (CarFlags & bJumpCharging)
    KAddForces(LocalToWorld().TransformNormal(FVector(0, 0, 1)).SafeNormal() * -75.f, FVector(0, 0, 0));
}

// The frame.

BYTE AzulWheeledCraft::EngineSoundPitch(FLOAT RPM, FLOAT Offset, FLOAT Range) {
  // For example, 2000 revolutions with offset 500 and range 5000 give 127.5, cut to 127.
  const FLOAT Pitch = (RPM + Offset) / Range * 255.f;
  // A range of 0 gives an infinity (clamped) or, with no speed either, no number: pitch 0.
  return Pitch >= 0.f ? (BYTE)Min(Pitch, 255.f) : 0;
}

UBOOL AzulWheeledCraft::Tick(FLOAT DeltaTime, INT TickType) {
  if (!AzulSVehicle::Tick(DeltaTime, TickType))
    return 0;
  const FMatrix ToWorld = LocalToWorld();
  const FVector Forward = ToWorld.TransformNormal(FVector(1, 0, 0)).SafeNormal();
  const FVector Up = ToWorld.TransformNormal(FVector(0, 0, 1)).SafeNormal();
  ForwardVel = Velocity | Forward;
  CarMPH = Abs(ForwardVel * 3600.f / 140800.f);
  // The up axis falls below 0.2 at a tilt of about 78 degrees, so lying on a side counts as well.
  SetFlag(CarStateFlags, bIsInverted, Up.Z < 0.2f);
  // The engine sound follows the engine speed (no sound on a dedicated server).
  if (!LevelInfo || LevelInfo->NetworkMode != NM_DedicatedServer)
    SoundPitch = EngineSoundPitch(EngineRPM, EngineSoundOffset, EngineSoundRange);
  // Runs after ForwardVel and bIsInverted are refreshed, which the input code reads; PackState
  // follows so that it sees this frame's pedals and gear.
  if (LocalNetRole == ROLE_Authority) {
    ProcessCarInput();
    PackState();
  }
  // The steering wheel turns with the wheels, in proportion to full lock.
  USkeletalMeshInstance* Inst =
      Cast<USkeletalMesh>(Mesh) ? Cast<USkeletalMeshInstance>(Mesh->MeshGetInstance(this)) : nullptr;
  if (Inst && SteerBoneName != NAME_None) {
    // The same curve limits the steering in UpdateVehicle, so full lock turns the bone by
    // SteerBoneMaxAngle at any speed. At half lock and 90 degrees the angle is about 8192 rotation
    // units, an eighth of a turn.
    const FLOAT MaxSteer = MaxSteerAngleCurve.Eval(Velocity.Size());
    // No lock at this speed: the wheel stays straight (no division by 0).
    const INT Angle = MaxSteer != 0.f ? appFastTruncate(182.0417f * SteerBoneMaxAngle * (ActualSteering / MaxSteer)) : 0;
    Inst->SetBoneDirection(SteerBoneName, WheelAxisRotation(SteerBoneAxis, Angle), FVector(0, 0, 0), 1.f, 0);
  }
  if (CarFlags & bTrackStunts) {
    UKineticParams* Params = Cast<UKineticParams>(RigidBodyParams);
    if (Params && Cast<APlayerController>(Controller))
      TrackStunts(Params);
    else
      CarFlags |= bWasOnGround;  // AI drivers never score
  }
  if (CarFlags & bAllowJump)
    UpdateJump(DeltaTime, Up);
  return 1;
}

// Measures the turn since the last frame as three signed angles in the old frame's axes and sums
// them while airborne, so turning back cancels turning forth. The landing frame converts the sums
// to a score.
void AzulWheeledCraft::TrackStunts(UKineticParams* Params) {
  const FRotationMatrix Old(OldRotation), New(Rotation);
  const FVector OldForward = Old.TransformNormal(FVector(1, 0, 0)), OldRight = Old.TransformNormal(FVector(0, 1, 0)),
                OldUp = Old.TransformNormal(FVector(0, 0, 1));
  const FVector NewForward = New.TransformNormal(FVector(1, 0, 0)), NewRight = New.TransformNormal(FVector(0, 1, 0));
  // The new nose flattened into the old floor plane, so that pitching does not count as yaw.
  const FVector V = (NewForward - OldUp * (NewForward | OldUp)).SafeNormal();
  // Rounding can push the dot product just past 1, where acosf returns no number and would spoil
  // the running sum.
  FLOAT YawChange = acosf(Clamp(V | OldForward, -1.f, 1.f));
  if ((V | OldRight) < 0.f)
    YawChange = -YawChange;
  const FLOAT PitchChange = asinf(Clamp(NewForward | OldUp, -1.f, 1.f));
  const FLOAT RollChange = asinf(Clamp(NewRight | OldUp, -1.f, 1.f));
  // Body contact counts too, so landing on the roof also ends the jump.
  const UBOOL bTouching =
      (SVehicleFlags & bVehicleOnGround) || (Params->CollisionFlags & UKineticParamsCollision::bContactingWorld);
  const FLOAT T = Now();
  // The score is nonzero for the landing frame alone.
  StuntScore = 0;
  if (bTouching) {
    if (!(CarFlags & bWasOnGround)) {
      // Just landed: score the jump.
      AirTime = T - TakeoffTime;
      JumpDistance = 0.01875f * (Location - TakeoffLocation).Size2D();
      // Counts half steps and drops the first, so points start at one full step. With a step of
      // 180, a spin of 170 gives 0, 180 gives 1 and 400 gives 3, each worth 10 points. A step of 0
      // turns that item off.
      auto Units = [](FLOAT Amount, FLOAT Step) {
        return Step > 0.f ? Max(appFastTruncate(floorf(Abs(Amount) / (0.5f * Step))) - 1, 0) : 0;
      };
      StuntScore = 10 * (Units(TotalSpin, SpinStep) + Units(TotalPitch, PitchStep) + Units(TotalRoll, RollStep) +
                         Units(AirTime, AirTimeStep) + Units(JumpDistance, DistanceStep));
    }
    // Renewed on every frame of contact, after any scoring, so that in the air it holds the last
    // place and time on the ground.
    TakeoffLocation = Location;
    TakeoffTime = T;
    TotalSpin = TotalPitch = TotalRoll = 0.f;
  } else {
    TotalSpin += 57.29578f * YawChange;
    TotalPitch += 57.29578f * PitchChange;
    TotalRoll += 57.29578f * RollChange;
  }
  OldRotation = Rotation;
  SetFlag(CarFlags, bWasOnGround, bTouching);
}

void AzulWheeledCraft::UpdateJump(FLOAT DeltaTime, const FVector& Up) {
  const UBOOL bAI = Cast<AAIController>(Controller) != nullptr;
  // Must come before the charging flag is recomputed: the zeroed input is what makes this call see
  // a release.
  if (bAI && (CarFlags & bJumpCharging) && JumpCharge >= AIJumpChargeTarget)
    Rise = RiseInput = 0.f;  // the AI lets go
  const UBOOL bWasCharging = (CarFlags & bJumpCharging) != 0;
  // A player charges with negative rise, since positive rise is the handbrake; for an AI either
  // sign charges.
  SetFlag(CarFlags, bJumpCharging, bAI ? RiseInput != 0.f : RiseInput < 0.f);
  // The share of a full charge gained this call: 0.05 s of a 2 s charge is 0.025, full after 40
  // calls. Without a charge time it fills at once.
  const FLOAT Rate = JumpChargeTime > 0.f ? DeltaTime / JumpChargeTime : 1.f;
  if (!(SVehicleFlags & bVehicleOnGround)) {
    // Leaving the ground cancels the charge.
    CarFlags &= ~bJumpCharging;
    JumpCharge = JumpSpin = 0.f;
  } else if (CarFlags & bJumpCharging) {
    // A new random target is drawn once, as the charge begins, so AI jumps vary in height.
    if (!bWasCharging && bAI)
      AIJumpChargeTarget = MaxJumpForce * appFrand();
    JumpCharge = Clamp(JumpCharge + MaxJumpForce * Rate, 0.f, MaxJumpForce);
    // Spin builds only while steering is held; letting go drops it to 0 at once but keeps the jump
    // charge.
    if (Abs(Steering) > 0.01f)
      JumpSpin = Clamp(JumpSpin - Steering * MaxJumpSpin * Rate, -MaxJumpSpin, MaxJumpSpin);
    else
      JumpSpin = 0.f;
  } else if (bWasCharging) {
    // Released on the ground.
    eventJumping();
    // The event goes out wherever this runs, the impulses only on the authority. JumpCharge and
    // JumpSpin are cleared last, so the event handler and the impulses still find their values.
    if (LocalNetRole == ROLE_Authority) {
      KAddImpulse(Up * JumpCharge, FVector(0, 0, 0), NAME_None);
      KAddAngularImpulse(Up * JumpSpin);
    }
    JumpCharge = JumpSpin = 0.f;
  }
}
