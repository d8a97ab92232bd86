// The input manager's pointer: the ring of valid positions, the weighted line
// fit with extrapolation and edge pin, the canvas mapping, turning the view
// with the pointer, the sticky aim assist and zoomed aiming.
#include <cmath>

#include "Core/Foundation/CoreGlobals.h"
#include "Core/Foundation/MathUtils.h"
#include "Core/Foundation/MathCheckResult.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Inventory.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Game/Level.h"
#include "OrbDrv/OrbInputManager.h"
#include "OrbDrv/OrbViewport.h"

// Speed of the fitted pointer line, in position units per sample on its faster axis. It is updated
// only while the newest sample is valid, so during a loss it keeps the last good value, which sets
// how soon extrapolation expires.
FLOAT UOrbInputManager::mLastValidPointerSpeed = 0.f;

namespace {

constexpr DWORD RECENT_SAMPLES = 10000;
constexpr FLOAT EDGE_PIN_SAMPLES = 32.f;
// One above the 32 that HandleOrbRemotePointer tests against, so a pinned pointer can go on
// turning the view.
constexpr BYTE EDGE_PIN_CONFIDENCE = 33;
constexpr FLOAT AIM_TRACE_LENGTH = 30000.f;
constexpr DWORD AIM_TRACE_FLAGS = 0xBF;
// Controller flag bits that keep a pawn out of the aim assist.
constexpr DWORD CONTROLLER_NoAimAssist = 0x40000000u;
constexpr DWORD CONTROLLER_NoAimAssistWhenAlone = 0x10000000u;
constexpr FLOAT ROTATION_35_DEGREES = 6371.5557f;
// The game camera's state bit that turns the pointer off.
constexpr DWORD GAMECAMERA_PointerOff = 0x10000000u;

FLOAT Sign(FLOAT V) { return V < 0.f ? -1.f : 1.f; }

}  // namespace

// Runs from the highest sample index down, so index 0 becomes the newest entry. SampleCounter
// advances for invalid samples too, which makes a gap count as age later on. The head is a byte
// and wraps from 255 to 0.
void UOrbInputManager::HandlePointerBlend() {
  for (INT i = SampleCount - 1; i >= 0; i--) {
    SampleCounter++;
    if (Samples[i].PointerValid) {
      PointerHistoryHead = (BYTE)(PointerHistoryHead + 1);
      PointerHistory[PointerHistoryHead] = {Samples[i].Pos.x, Samples[i].Pos.y, SampleCounter};
    }
  }
}

// Fits a weighted least-squares line through the history, then decides from the samples missed
// since the newest entry whether to use, extrapolate, pin or drop the pointer. The resulting
// position goes to HandleOrbRemotePointer.
void UOrbInputManager::HandleOrbRemoteInput() {
  APlayerController* PC = CurrentViewport ? CurrentViewport->PlayerActor : nullptr;
  if (!PC)
    return;
  // Spread of the recent entries and the fit's weight constant.
  INT N = 0;
  DOUBLE MX = 0.0, MY = 0.0;
  for (const FOrbPointerEntry& E : PointerHistory)
    if (SampleCounter - E.Sample <= RECENT_SAMPLES) {
      N++;
      MX += E.X;
      MY += E.Y;
    }
  DOUBLE Spread = 0.0;
  if (N) {
    MX /= N;
    MY /= N;
    for (const FOrbPointerEntry& E : PointerHistory)
      if (SampleCounter - E.Sample <= RECENT_SAMPLES)
        Spread += (MX - E.X) * (MX - E.X) + (MY - E.Y) * (MY - E.Y);
  }
  // K sets how fast weight falls with age. A pointer at rest has little spread, giving a large K
  // and nearly even weights; a moving one gives a small K that favours fresh samples. At K 65536
  // an entry of age 256 still has about half the weight of age 1; at K 1 an entry of age 10 has
  // about a tenth.
  DOUBLE K = 65536.0;
  if (N && Spread > 0.0)
    K = Clamp(std::round(PC->PointerSmoothing * N / Spread), 1.0, 65536.0);
  else if (N && PC->PointerSmoothing <= 0.f)
    K = 1.0;
  PC->PlayerControllerFlags &= ~APlayerController::PointerValid;
  PC->PointerConfidence = 0;

  // Weighted line fit of position against age.
  const FOrbPointerEntry& Newest = PointerHistory[PointerHistoryHead];
  DOUBLE S0 = 0, Sa = 0, Sx = 0, Sy = 0, Saa = 0, Sxa = 0, Sya = 0;
  INT Used = 0;
  for (const FOrbPointerEntry& E : PointerHistory) {
    // The newest entry has age 1, whatever was missed since. Samples lost after it are added
    // further down through L, not here.
    const DWORD Age = (Newest.Sample + 1) - E.Sample;
    if (Age > RECENT_SAMPLES)
      continue;
    const DOUBLE A = Age, W = 256.0 / (K + 256.0 * A);
    S0 += W;
    Sa += W * A;
    Sx += W * E.X;
    Sy += W * E.Y;
    Saa += W * A * A;
    Sxa += W * E.X * A;
    Sya += W * E.Y * A;
    Used++;
    PC->PlayerControllerFlags |= APlayerController::PointerValid;
  }
  // VX and VY are changes per unit of age, so they run backwards in time: a pointer whose X is
  // growing has a negative VX.
  DOUBLE VX = 0, VY = 0, BX = Newest.X, BY = Newest.Y;
  // The fitted line at age 1 is the newest position when the sums are degenerate.
  if (Used && Sa != 0.0 && S0 != 0.0) {
    // D is 0 for a single entry, as both products are then equal. The slopes stay 0 and the newest
    // position stands.
    const DOUBLE D = S0 * Saa - Sa * Sa;
    if (D != 0.0) {
      VX = (S0 * Sxa - Sa * Sx) / D;
      VY = (S0 * Sya - Sa * Sy) / D;
      BX = (Sx - VX * Sa) / S0;
      BY = (Sy - VY * Sa) / S0;
    }
  } else {
    BX = Newest.X - VX;
    BY = Newest.Y - VY;
  }
  // Zero when the latest sample itself was valid, since invalid samples advance the counter
  // without adding an entry.
  const DWORD Lost = SampleCounter - Newest.Sample;
  const FLOAT L = (FLOAT)Lost;

  // Lost pointer and confidence.
  if (Lost > 0 && PC->Pawn && PC->Pawn->AccelRate == 0.f) {
    // Confidence stays at the 0 set above, so nothing is extrapolated here, though the edge pin
    // below can still bring the pointer back.
    PC->PlayerControllerFlags &= ~APlayerController::PointerValid;
  } else if (Lost > 0) {
    // A faster pointer expires sooner. With a scale of 100, a last speed of 0.01 and a limit of
    // 60, F is 2: after 15 lost samples the confidence is 128, and at 30 the pointer is dropped.
    const FLOAT F = PC->PointerExtrapolationSpeedScale * mLastValidPointerSpeed + 1.f;
    const UBOOL Valid = L * F < PC->PointerExtrapolationLimit;
    if (Valid) {
      PC->PlayerControllerFlags |= APlayerController::PointerValid;
      PC->PointerConfidence = (BYTE)Clamp((INT)std::lround(255.f * (1.f - L * F / PC->PointerExtrapolationLimit)), 0, 255);
    } else {
      PC->PlayerControllerFlags &= ~APlayerController::PointerValid;
      PC->PointerConfidence = 0;
    }
  } else {
    PC->PointerConfidence = 255;
    mLastValidPointerSpeed = (FLOAT)Max(std::fabs(VY), std::fabs(VX));
  }
  FLOAT OutX = Newest.X, OutY = Newest.Y;
  if (PC->PlayerControllerFlags & APlayerController::PointerValid) {
    // The line is read at age 1 - L: with L 0 that is the newest entry, with L 5 it is age -4,
    // five samples past it.
    OutX = (FLOAT)(VX * (1.0 - L) + BX);
    OutY = (FLOAT)(VY * (1.0 - L) + BY);
  }

  // Edge pin: a pointer lost on its way to an edge stays on that edge.
  const FLOAT UX = (FLOAT)-VX, UY = (FLOAT)-VY, SX = Sign(UX), SY = Sign(UY);
  if (PC->PointerConfidence < 255 && EdgePinTime < PC->PointerEdgePinLimit) {
    // Samples left until the edge at the present speed. At X 0.8 moving 0.01 per sample, 0.2 /
    // 0.01 is 20, below 32, so X is pinned to 1. The first test also keeps a motionless axis from
    // dividing by zero.
    const UBOOL HeadX = SX * UX > 0.f && (1.f - SX * OutX) / (SX * UX) < EDGE_PIN_SAMPLES;
    const UBOOL HeadY = SY * UY > 0.f && (1.f - SY * OutY) / (SY * UY) < EDGE_PIN_SAMPLES;
    if (HeadX || HeadY) {
      PC->PointerConfidence = EDGE_PIN_CONFIDENCE;
      PC->PlayerControllerFlags |= APlayerController::PointerValid;
      if (HeadX)
        OutX = SX;
      if (HeadY)
        OutY = SY;
      // Pinned time adds up over frames and is cleared only by a return to full confidence, so the
      // limit covers the whole loss, not one stretch of pinning.
      EdgePinTime += DeltaTime;
    }
  } else if (PC->PointerConfidence == 255) {
    EdgePinTime = 0.f;
  }
  OutX = Clamp(OutX, -1.f, 1.f);
  OutY = Clamp(OutY, -1.f, 1.f);

  HandleGrenadeThrowIcon();
  // Has to come before the zoomed mode, which steers by the AimDirection set in this call.
  HandleOrbRemotePointer(OutX, OutY);
  if (!LevelPaused(CurrentViewport ? CurrentViewport->PlayerActor : nullptr))
    HandleOrbRemoteZoomedMode();
}

// Maps -1..1 on both axes to the canvas inside the player's margin. OutX is in units widened by
// PixelAspect, so it must be divided by that ratio before it is used as a viewport pixel.
void UOrbInputManager::OrbPointerToCanvas(UViewport* Viewport, FLOAT& OutX, FLOAT& OutY, FLOAT PX, FLOAT PY,
                                          FLOAT Unused1, FLOAT Unused2, FLOAT PixelAspect) {
  if (!Viewport)
    return;
  const INT W = (INT)(Viewport->SizeX * PixelAspect), H = Viewport->SizeY;
  // Without a width both limits stay at the centre, so every position maps there.
  INT LoX = W / 2, HiX = W / 2, LoY = H / 2, HiY = H / 2;
  if (W > 0) {
    const INT M = Viewport->PlayerActor ? Viewport->PlayerActor->PointerMargin : 0;
    LoX = LoY = M;
    HiX = W - M;
    HiY = H - M;
  }
  auto Map = [](FLOAT P, INT Lo, INT Hi) {
    if (P < -1.f)
      return (FLOAT)Lo;
    if (P > 1.f)
      return (FLOAT)Hi;
    // With a width of 640 and a margin of 20 the limits are 20 and 620 and Half is 300, so P 0.5
    // gives 150 + 320 = 470.
    const INT Half = (Hi - Lo) / 2;
    return P * Half + (FLOAT)(Lo + Half);
  };
  OutX = Map(PX, LoX, HiX);
  OutY = Map(PY, LoY, HiY);
}

// Leaves both outputs as they were when there is no viewport or player, so callers fill them with
// a fallback first.
void UOrbInputManager::GetWorldAimDirection(UViewport* Viewport, FLOAT CanvasX, FLOAT CanvasY, FVector& Direction,
                                            FVector& CameraLocation) {
  if (!Viewport)
    return;
  // The camera is the one the player's PlayerCalcView gives (behind the
  // pawn, a scripted camera), as the scene is drawn from it.
  if (Viewport->PlayerActor)
    Direction = Viewport->ScreenToWorld(FVector(CanvasX, CanvasY, 0.f), &CameraLocation).SafeNormal();
}

// Horizontal speed grows with zoom: a default view of 80 narrowed to 40 gives Zoom 0.5 and a speed
// of 0.5. Vertical speed rises when Y and the aim pitch share a sign, from 1.5 up to 3.48 at the
// clamped fraction of 0.33.
void UOrbInputManager::PointerTurnSpeeds(FLOAT DefaultFOV, FLOAT FOV, FLOAT Y, FLOAT PitchFraction,
                                         FLOAT& Horizontal, FLOAT& Vertical, UBOOL bHalved) {
  const FLOAT Zoom = DefaultFOV > 0.f ? Clamp((DefaultFOV - FOV) / DefaultFOV, 0.f, 0.6f) : 0.f;
  const FLOAT P = Clamp(PitchFraction, -0.33f, 0.33f);
  Horizontal = 0.25f + 0.5f * Zoom;
  Vertical = (Y < 0.f) == (P < 0.f) ? 1.5f + 6.f * std::fabs(P) : 1.5f;
  if (bHalved) {
    Horizontal *= 0.5f;
    Vertical *= 0.5f;
  }
}

// Returns the dead zones as fractions of the half screen. At 640x480, setting 2 gives 0.75 down
// and 0.5625 across, the same distance in pixels; setting 4 gives 0.8125 across, leaving a band of
// 60 pixels at the sides as at top and bottom. Setting 3 takes the midpoint, 0.6875.
void UOrbInputManager::PointerDeadZones(INT Setting, INT W, INT H, FLOAT& Horizontal, FLOAT& Vertical) {
  if (W <= 0) {
    Horizontal = Vertical = 0.f;
    return;
  }
  const FLOAT FW = (FLOAT)W, FH = (FLOAT)H;
  if (Setting <= 2) {
    Vertical = 0.25f * (Setting + 1);
    Horizontal = Vertical * FH / FW;
  } else if (Setting == 4) {
    Vertical = 0.75f;
    Horizontal = (FW - 0.25f * FH) / FW;
  } else {
    Vertical = 0.75f;
    Horizontal = 0.5f * (0.75f * FH / FW + (FW - 0.25f * FH) / FW);
  }
}

// Shifts by one full turn at most, so the input must lie within 98304 units of zero to end up in
// -32768..32768. For example, 40000 becomes -25536.
void UOrbInputManager::CenterRotation(INT& R) {
  if (R > 32768)
    R -= 65536;
  else if (R < -32768)
    R += 65536;
}

FLOAT UOrbInputManager::StabilizeRotation(INT& R) {
  CenterRotation(R);
  if (std::fabs((FLOAT)R) > ROTATION_35_DEGREES)
    R = R < 0 ? -6371 : 6371;
  const FLOAT Factor = std::fabs((FLOAT)R) / ROTATION_35_DEGREES;
  const FLOAT Square = Factor * Factor;
  // The response is cubic: 3186, half the limit, shrinks to 796, while offsets up to 343 truncate
  // to 0 and so form a small dead zone.
  R = (INT)(R * Square);
  return Square;
}

// Publishes the pointer and aim on the controller, then either turns the view or reports the
// movement as a key event, and last updates the aim assist. The assist either builds up on a pawn
// hit by the aim trace or decays on the target already held.
void UOrbInputManager::HandleOrbRemotePointer(FLOAT X, FLOAT Y) {
  APlayerController* PC = CurrentViewport ? CurrentViewport->PlayerActor : nullptr;
  if (!PC)
    return;
  // A game controller's state word with bit 28 set turns the pointer off;
  // the state object is taken to be the game camera, whose word the
  // controller reports (0 for a plain controller).
  if (PC->GetGameCameraState() & GAMECAMERA_PointerOff) {
    PC->PlayerControllerFlags &= ~APlayerController::PointerValid;
    PC->PointerConfidence = 0;
    return;
  }
  APawn* Pawn = PC->Pawn;
  const UBOOL Paused = LevelPaused(PC);
  const AGameInfo* Game = PC->LevelInfo ? PC->LevelInfo->GameInfo : nullptr;
  const UBOOL GameNoTurn = Game && (Game->GameInfoFlags & GameStickStrafes);

  // Position and aim.
  PC->PointerX = X;
  PC->PointerY = Y;
  // Kept before the mapping overwrites them, for the canvas delta further down.
  const FLOAT PrevX = PC->PointerCanvasX, PrevY = PC->PointerCanvasY;
  OrbPointerToCanvas(CurrentViewport, PC->PointerCanvasX, PC->PointerCanvasY, X, Y, 0.f, 0.f, GPixelAspectRatio);
  // Fallback for the trace start, should the call below leave it unset.
  FVector CameraLocation = PC->Location;
  GetWorldAimDirection(CurrentViewport, PC->PointerCanvasX / GPixelAspectRatio, PC->PointerCanvasY, PC->AimDirection,
                       CameraLocation);

  // Turning the view with the pointer.
  const UBOOL MountedActive = Pawn && Pawn->IsMounted() && !Paused;
  const UBOOL Zoomed = Pawn && Pawn->Weapon && (Pawn->Weapon->WeaponFlags & AWeapon::bZoomed);
  // Besides a mounted pawn, movement mode 2 turns the view, but not while the weapon is zoomed,
  // when HandleOrbRemoteZoomedMode does the turning.
  const UBOOL Turns = !GameNoTurn && PC->PointerConfidence > 32 && !Paused &&
                      (MountedActive || (MovementMode == 2 && Pawn && !Zoomed));
  if (Turns) {
    INT AimPitch = PC->AimDirection.Rotation().Pitch;
    CenterRotation(AimPitch);
    FLOAT Sh = 0.f, Sv = 0.f, Dh = 0.f, Dv = 0.f;
    PointerTurnSpeeds(PC->DefaultFieldOfView, PC->FieldOfView, Y, AimPitch / 16384.f, Sh, Sv,
                      Pawn && Pawn->Weapon && Pawn->Weapon->HalvesPointerTurn());
    PointerDeadZones(PC->PlayerInput ? PC->PlayerInput->DeadZoneSetting : 0,
                     (INT)(CurrentViewport->SizeX * GPixelAspectRatio), CurrentViewport->SizeY, Dh, Dv);
    // The Y axis is sent only if the X call returns non-zero; a zero from either one invalidates
    // the pointer for this frame.
    UBOOL Handled = DoOrbAnalogInputWithSpeed(X, 224, 1.f, Sh, Dh);
    if (Handled)
      Handled = DoOrbAnalogInputWithSpeed(Y, 233, 1.f, Sv, Dv);
    if (!Handled) {
      PC->PlayerControllerFlags &= ~APlayerController::PointerValid;
      PC->PointerConfidence = 0;
    }
    // While turning, the controller gets the newest measured position in place of the fitted or
    // pinned one; the canvas position keeps the latter.
    PC->PointerX = PointerHistory[PointerHistoryHead].X;
    PC->PointerY = PointerHistory[PointerHistoryHead].Y;
  } else if (X != LastPointerX || Y != LastPointerY) {
    LastPointerX = X;
    LastPointerY = Y;
    RaiseKey(244, 4, 0.f);
  }

  // Canvas delta.
  PC->PointerCanvasDeltaX = PC->PointerCanvasX - PrevX;
  PC->PointerCanvasDeltaY = PC->PointerCanvasY - PrevY;
  if (!Pawn) {
    PC->AimAssistTarget = nullptr;
    PC->AimAssistStrength = 0.f;
    return;
  }

  // Aim-assist parameters: the level's assist level, blended towards the
  // moving player's entry by the stick's deflection while the pawn moves.
  const INT Level = PC->LevelInfo ? Clamp((INT)PC->LevelInfo->AssistLevel, 0, 3) : 0;
  // M stays 0 for purely vertical motion, since only X and Y velocity count. With M 0.5 and table
  // entries of 0.2 for the level and 0.6 for index 3, Blend gives 0.4.
  FLOAT M = 0.f;
  if (Pawn->Velocity.X != 0.f || Pawn->Velocity.Y != 0.f)
    M = Clamp(std::sqrt(StickX * StickX + StickY * StickY), 0.f, 1.f);
  auto Blend = [M, Level](const FLOAT* Table) { return (1.f - M) * Table[Level] + M * Table[3]; };
  const FLOAT A1 = Blend(PC->AimAcquireRate), A2 = Blend(PC->AimAcquireRange), A3 = Blend(PC->AimDecayBase),
              A4 = Blend(PC->AimDecayByDistance);

  // Target search.
  APawn* Target = PC->AimAssistTarget;
  if (Pawn->Weapon && Pawn->XLevel) {
    // From the camera, the mounted gun's muzzle, or the pawn's view point.
    FVector Start = CameraLocation;
    if (!GameNoTurn && !(Pawn->IsMounted() && Pawn->MountedMuzzleLocation(Start)))
      Start = Pawn->Location + FVector(0.f, 0.f, Pawn->EyeHeight) + Pawn->ViewOffset;
    FCheckResult Hit(1.f);
    Pawn->XLevel->SingleLineCheck(Hit, Pawn, Start + PC->AimDirection * AIM_TRACE_LENGTH, Start, AIM_TRACE_FLAGS);
    APawn* Candidate = Hit.Actor && Hit.Actor->IsA(APawn::StaticClass()) ? (APawn*)Hit.Actor : nullptr;
    if (Candidate && (Candidate->IsDead() || Candidate->TeamIndex == 0 ||
                      (Target && Target->TeamIndex == Candidate->TeamIndex)))
      Candidate = nullptr;
    // The controller's flags keep some pawns out of the assist: the first
    // always, the second while the pawn's count is at most 1.
    if (Candidate && Candidate->Controller) {
      const DWORD Flags = Candidate->Controller->ControllerFlags;
      if ((Flags & CONTROLLER_NoAimAssist) ||
          ((Flags & CONTROLLER_NoAimAssistWhenAlone) && Candidate->AimAssistCount <= 1))
        Candidate = nullptr;
    }
    // The game's squad pawns and vehicles keep their own rules.
    if (Candidate && !Candidate->AcceptsAimAssistFrom(Pawn))
      Candidate = nullptr;
    if (Candidate) {
      FLOAT G = 1.f;
      if (A1 > 0.f) {
        const FLOAT Distance = (Candidate->Location - Pawn->Location).Size();
        // Far targets build up more slowly. At a 45 degree view the tangent is 1, so a range of
        // 1000 gives G 0.5 at distance 2000 and 1 at 1000 or nearer.
        const FLOAT Tan = std::tan(PC->FieldOfView * 0.0174533f);
        G = Distance * Tan != 0.f ? Clamp(A2 / (Distance * Tan), 0.f, 1.f) : 1.f;
      }
      PC->AimAssistTarget = Candidate;
      // Grows per second, not per frame: a rate of 2 with G 0.5 takes one second from 0 to full
      // strength.
      PC->AimAssistStrength = Min(PC->AimAssistStrength + DeltaTime * A1 * G, 1.f);
      // A negative acquire rate can bring the strength below zero, which releases the target.
      if (PC->AimAssistStrength < 0.f) {
        PC->AimAssistTarget = nullptr;
        PC->AimAssistStrength = 0.f;
      }
      if ((Pawn->TeamIndex == Candidate->TeamIndex))
        PC->PlayerControllerFlags |= APlayerController::TargetFriendly;
      else
        PC->PlayerControllerFlags &= ~APlayerController::TargetFriendly;
      // While the trace finds a candidate, the assist follows the pointer's own aim; the decay
      // below is skipped.
      PC->AimAssistRotation = PC->AimDirection.Rotation();
      PC->AimAssistCanvasX = PC->PointerCanvasX;
      PC->AimAssistCanvasY = PC->PointerCanvasY;
      return;
    }
  }
  if (!Target)
    return;

  // Decay towards the target's nearest screen point.
  const FVector Bottom = CurrentViewport->WorldToScreen(Target->Location - FVector(0.f, 0.f, Target->CollisionHeight));
  const FVector Top = CurrentViewport->WorldToScreen(Target->Location + FVector(0.f, 0.f, Target->CollisionHeight));
  const FVector Axis = Top - Bottom;
  const FLOAT AxisLength = Axis.Size();
  // Scales the collision radius to the screen by the projected axis, which spans twice
  // CollisionHeight. An axis of 100 pixels with height 50 and radius 20 gives 20 pixels.
  FLOAT R = Target->CollisionHeight > 0.f ? Target->CollisionRadius * AxisLength / (2.f * Target->CollisionHeight) : 0.f;
  const FVector P(PC->PointerCanvasX, PC->PointerCanvasY, 1.f);
  const FVector N = AxisLength > 0.f ? Axis / AxisLength : FVector(0.f, 0.f, 0.f);
  // Distance along the axis from Bottom; below 0 or beyond AxisLength the pointer is past one end
  // of the target.
  const FLOAT T = (P - Bottom) | N;
  const FVector Foot = Bottom + N * T;
  const FVector Q = T < 0.f ? Bottom : T > AxisLength ? Top : Foot;
  const FVector E = Foot - P;
  const FLOAT ELength = E.Size();
  if (ELength <= R)
    R = ELength;
  const FVector C = ELength > 0.f ? Q + E * (R / ELength) : Q;
  const FLOAT W = CurrentViewport->SizeX > 0 ? (FLOAT)CurrentViewport->SizeX : 1.f;
  const FLOAT H = CurrentViewport->SizeY > 0 ? (FLOAT)CurrentViewport->SizeY : 1.f;
  const FVector Dist = C - P;
  // X and Y are taken as fractions of the viewport, so decay does not depend on resolution: 64
  // pixels of 640 add 0.01.
  const FLOAT D2 = (Dist.X / W) * (Dist.X / W) + (Dist.Y / H) * (Dist.Y / H) + Dist.Z * Dist.Z;
  PC->AimAssistStrength -= DeltaTime * (A4 * D2 + A3);
  // Released at 0.05 rather than 0. With a base decay of 0.5 and no distance part, a strength of
  // 0.3 lasts about half a second.
  if (PC->AimAssistStrength < 0.05f) {
    PC->AimAssistTarget = nullptr;
    PC->AimAssistStrength = 0.f;
    return;
  }
  // Camera is a throwaway copy, as this call is needed for the direction alone.
  FVector Direction = PC->AimDirection, Camera = CameraLocation;
  GetWorldAimDirection(CurrentViewport, C.X / GPixelAspectRatio, C.Y, Direction, Camera);
  PC->AimAssistRotation = Direction.Rotation();
  PC->AimAssistCanvasX = C.X;
  PC->AimAssistCanvasY = C.Y;
}

// Turns the controller's rotation towards the pointer's aim by a step that grows with the offset
// and the frame time. ZoomActive tells whether that happened in this call.
void UOrbInputManager::HandleOrbRemoteZoomedMode() {
  APlayerController* PC = CurrentViewport ? CurrentViewport->PlayerActor : nullptr;
  AWeapon* Weapon = PC && PC->Pawn ? PC->Pawn->Weapon : nullptr;
  if (!Weapon || !(Weapon->WeaponFlags & AWeapon::bZoomed) || Weapon->WeaponState == 7) {
    ZoomActive = 0;
    return;
  }
  FRotator Aim = PC->AimDirection.Rotation();
  CenterRotation(Aim.Yaw);
  CenterRotation(Aim.Pitch);
  CenterRotation(Aim.Roll);
  // Rotator units wrap modulo 2^32; the rate and the factors are script's,
  // so a step no integer holds saturates as the console's conversion does.
  auto Wrapped = [](INT A, INT B) { return INT(DWORD(A) - DWORD(B)); };
  // The raw difference may cross the half turn: an aim of -32000 against a rotation of 32000 gives
  // -64000, which StabilizeRotation first centres to 1536 and then shrinks to 89.
  INT DYaw = Wrapped(Aim.Yaw, PC->Rotation.Yaw), DPitch = Wrapped(Aim.Pitch, PC->Rotation.Pitch);
  const FLOAT F = Weapon->ZoomTurnScale();  // 1 for a plain weapon
  StabilizeRotation(DYaw);
  // The 0.75 makes yaw follow more slowly than pitch for the same offset.
  DYaw = appSaturatedTrunc(0.75f * DYaw * F * DeltaTime * PC->ZoomTurnRate);
  StabilizeRotation(DPitch);
  DPitch = appSaturatedTrunc(DPitch * F * DeltaTime * PC->ZoomTurnRate);
  PC->Rotation.Yaw = INT(DWORD(PC->Rotation.Yaw) + DWORD(DYaw));
  PC->Rotation.Pitch = INT(DWORD(PC->Rotation.Pitch) + DWORD(DPitch));
  CenterRotation(PC->Rotation.Yaw);
  CenterRotation(PC->Rotation.Pitch);
  CenterRotation(PC->Rotation.Roll);
  ZoomActive = 1;
}
