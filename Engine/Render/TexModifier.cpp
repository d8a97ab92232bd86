/*
 * Computes the matrices that move, scale, turn or distort texture coordinates over time. Each
 * GetMatrix, apart from the environment map's, rebuilds the object's own Matrix from the given
 * time and returns its address, so the result holds only until the next call on that object. The
 * triggered variants merely remap the time and pass it to their base class. Offsets given in
 * texels are divided by the material's size, and most motion is a function of time alone; only the
 * variable panner and the jitter carry state between calls.
 */
#include "Engine/Render/TexModifier.h"

#include <cmath>

#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"

IMPLEMENT_CLASS(UTexModifier)
IMPLEMENT_CLASS(UTexPanner)
IMPLEMENT_CLASS(UTexPannerTriggered)
IMPLEMENT_CLASS(UVariableTexPanner)
IMPLEMENT_CLASS(UTexScaler)
IMPLEMENT_CLASS(UTexRotator)
IMPLEMENT_CLASS(UTexOscillator)
IMPLEMENT_CLASS(UTexOscillatorTriggered)
IMPLEMENT_CLASS(UTexEnvMap)
IMPLEMENT_CLASS(UTexMatrix)
IMPLEMENT_CLASS(UTexCoordSource)

BEGIN_SCRIPT_LAYOUT(UTexModifier)
  SCRIPT_PROPERTY(TexCoordSource, 0)
  SCRIPT_PROPERTY(TexModifierByte1, 0)
  SCRIPT_PROPERTY(TexModifierByte2, 0)
  SCRIPT_PROPERTY(TexModifierByte3, 0)
  SCRIPT_BOOL(TexModifierFlags, TexCoordProjected, UTexModifier::bTexCoordProjected, 0)
END_SCRIPT_LAYOUT(UTexModifier)
BEGIN_SCRIPT_LAYOUT(UTexPanner)
  SCRIPT_PROPERTY(PanDirection, 0)
  SCRIPT_PROPERTY(PanRate, 0)
  SCRIPT_PROPERTY(Matrix, CPF_Transient)
END_SCRIPT_LAYOUT(UTexPanner)
BEGIN_SCRIPT_LAYOUT(UTexPannerTriggered)
  SCRIPT_PROPERTY(TriggerTag, 0)
  SCRIPT_PROPERTY(PanDistance, 0)
  SCRIPT_PROPERTY(TriggeredTime, CPF_Transient)
  SCRIPT_BOOL(TriggerFlags, Reverse, UTexPannerTriggered::bReverse, CPF_Transient)
END_SCRIPT_LAYOUT(UTexPannerTriggered)
BEGIN_SCRIPT_LAYOUT(UVariableTexPanner)
  SCRIPT_PROPERTY(PanDirection, 0)
  SCRIPT_PROPERTY(PanRate, 0)
  SCRIPT_PROPERTY(Matrix, CPF_Transient)
  SCRIPT_PROPERTY(LastTime, CPF_Transient)
  SCRIPT_PROPERTY(PanOffset, CPF_Transient)
END_SCRIPT_LAYOUT(UVariableTexPanner)
BEGIN_SCRIPT_LAYOUT(UTexScaler)
  SCRIPT_PROPERTY(Matrix, CPF_Transient)
  SCRIPT_PROPERTY(UScale, 0)
  SCRIPT_PROPERTY(VScale, 0)
  SCRIPT_PROPERTY(UOffset, 0)
  SCRIPT_PROPERTY(VOffset, 0)
END_SCRIPT_LAYOUT(UTexScaler)
BEGIN_SCRIPT_LAYOUT(UTexRotator)
  SCRIPT_PROPERTY(Matrix, CPF_Transient)
  SCRIPT_PROPERTY(RotationType, 0)
  SCRIPT_PROPERTY(Rotation, 0)
  SCRIPT_PROPERTY(UOffset, 0)
  SCRIPT_PROPERTY(VOffset, 0)
  SCRIPT_PROPERTY(OscillationRate, 0)
  SCRIPT_PROPERTY(OscillationAmplitude, 0)
  SCRIPT_PROPERTY(OscillationPhase, 0)
END_SCRIPT_LAYOUT(UTexRotator)
BEGIN_SCRIPT_LAYOUT(UTexOscillator)
  SCRIPT_PROPERTY(UOscillationRate, 0)
  SCRIPT_PROPERTY(VOscillationRate, 0)
  SCRIPT_PROPERTY(UOscillationPhase, 0)
  SCRIPT_PROPERTY(VOscillationPhase, 0)
  SCRIPT_PROPERTY(UOscillationAmplitude, 0)
  SCRIPT_PROPERTY(VOscillationAmplitude, 0)
  SCRIPT_PROPERTY(UOscillationType, 0)
  SCRIPT_PROPERTY(VOscillationType, 0)
  SCRIPT_PROPERTY(UOffset, 0)
  SCRIPT_PROPERTY(VOffset, 0)
  SCRIPT_PROPERTY(Matrix, CPF_Transient)
  SCRIPT_PROPERTY(LastUJitterTime, CPF_Transient)
  SCRIPT_PROPERTY(LastVJitterTime, CPF_Transient)
  SCRIPT_PROPERTY(CurrentUJitter, CPF_Transient)
  SCRIPT_PROPERTY(CurrentVJitter, CPF_Transient)
END_SCRIPT_LAYOUT(UTexOscillator)
BEGIN_SCRIPT_LAYOUT(UTexOscillatorTriggered)
  SCRIPT_PROPERTY(TriggerTag, 0)
  SCRIPT_PROPERTY(StopAfterPeriod, 0)
  SCRIPT_PROPERTY(TriggeredTime, CPF_Transient)
  SCRIPT_BOOL(TriggerFlags, Reverse, UTexOscillatorTriggered::bReverse, CPF_Transient)
END_SCRIPT_LAYOUT(UTexOscillatorTriggered)
BEGIN_SCRIPT_LAYOUT(UTexEnvMap)
  SCRIPT_PROPERTY(EnvMapType, 0)
END_SCRIPT_LAYOUT(UTexEnvMap)
BEGIN_SCRIPT_LAYOUT(UTexMatrix)
  SCRIPT_PROPERTY(Matrix, 0)
END_SCRIPT_LAYOUT(UTexMatrix)
BEGIN_SCRIPT_LAYOUT(UTexCoordSource)
  SCRIPT_PROPERTY(SourceChannel, 0)
END_SCRIPT_LAYOUT(UTexCoordSource)

namespace {

constexpr DOUBLE TwoPi = 6.283185307179586;

// The texture translation by (U, V): its third row.
FMatrix TranslationT(FLOAT U, FLOAT V) {
  // A coordinate is taken as the row (u, v, 1), so the third row is added to it: the result is (u
  // + U, v + V).
  FMatrix M = FMatrix::Identity;
  M.M[2][0] = U;
  M.M[2][1] = V;
  return M;
}

// Rounding down rather than towards zero keeps negative input in range too: -0.25 gives 0.75.
FLOAT Frac(DOUBLE X) { return (FLOAT)(X - std::floor(X)); }

// The time a triggered modifier shows: the start until triggered, then
// running for Length seconds (backwards to the start when reversed).
FLOAT TriggeredTimeAt(FLOAT Time, FLOAT TriggeredTime, FLOAT Length, UBOOL bReverse) {
  // A negative TriggeredTime stands for not triggered yet.
  if (TriggeredTime < 0.f)
    return 0.f;
  const FLOAT Elapsed = Time - TriggeredTime;
  // With a Length of 2, half a second after the trigger gives 0.5 forwards or 1.5 reversed; after
  // 3 seconds the two rest at 2 and 0.
  return bReverse ? Max(Length - Elapsed, 0.f) : Min(Elapsed, Length);
}

}  // namespace

BYTE UTexModifier::RequiredUVStreams() {
  // Without a material below, stream 0 is assumed.
  BYTE Mask = Material ? Material->RequiredUVStreams() : 1;
  // Sources below TCS_WorldCoords are stream numbers and become bits: source 2 over a mask of 1
  // gives 5. Later sources add no stream.
  if (TexCoordSource < TCS_WorldCoords)
    Mask |= (BYTE)(1 << TexCoordSource);
  return Mask;
}

// Makes Matrix act about a texel point instead of the texture's corner; with both offsets 0 it is
// left untouched.
void UTexModifier::Recenter(FMatrix& Matrix, FLOAT UOffset, FLOAT VOffset) {
  if (UOffset == 0.f && VOffset == 0.f)
    return;
  // Over a material without a size there is no texel point to turn about.
  const INT W = MaterialUSize(), H = MaterialVSize();
  const FLOAT U = W ? UOffset / (FLOAT)W : 0.f;
  const FLOAT V = H ? VOffset / (FLOAT)H : 0.f;
  // Read from left to right: move the point to the origin, apply the matrix, move back. An offset
  // of 128 on a width of 256 is 0.5, so a scale by 2 maps 0.5 to 0, 0 and back to 0.5, and that
  // point stays still.
  Matrix = TranslationT(-U, -V) * Matrix * TranslationT(U, V);
}

// Only X and Y of the direction are used, so a direction pitched out of the texture plane pans
// more slowly.
FMatrix* UTexPanner::GetMatrix(FLOAT TimeSeconds) {
  const FVector D = PanDirection.Vector();
  // Kept within 0..1024 so that precision does not decay over a long level.
  const DOUBLE Distance = (DOUBLE)TimeSeconds * PanRate / 1024.0;
  // Whole multiples of 1024 tiles are dropped, which a repeating texture does not show. At time
  // 3000, rate 1 and D.X 1, the fraction of 3000 / 1024 times 1024 is 952, which is 3000 - 2048.
  Matrix = TranslationT(1024.f * Frac(D.X * Distance), 1024.f * Frac(D.Y * Distance));
  return &Matrix;
}

FMatrix* UTexPannerTriggered::GetMatrix(FLOAT TimeSeconds) {
  // The seconds needed to cover the distance: 2 at a rate of 0.5 takes 4. A rate of 0 gives 0 and
  // the texture stays at its start.
  const FLOAT Length = PanRate != 0.f ? PanDistance / PanRate : 0.f;
  return UTexPanner::GetMatrix(TriggeredTimeAt(TimeSeconds, TriggeredTime, Length, (TriggerFlags & bReverse) != 0));
}

// Adds up the distance step by step, so a changed PanRate affects only motion from then on. Rate 1
// for 10 seconds and then 2 gives 12 at second 11, where rate times time would jump to 22. A
// second call at the same time adds nothing.
FMatrix* UVariableTexPanner::GetMatrix(FLOAT TimeSeconds) {
  // The clock has run backwards, so the pan starts over instead of taking a negative step.
  if (TimeSeconds < LastTime)
    PanOffset = 0.f;
  else
    PanOffset += PanRate * (TimeSeconds - LastTime);
  LastTime = TimeSeconds;
  const FVector D = PanDirection.Vector();
  // Unlike Frac, fmod keeps the sign, so a backward pan gives offsets between -1 and 0; on a
  // repeating texture these look the same as their positive counterparts.
  Matrix = TranslationT(std::fmod(PanOffset * D.X, 1.0f), std::fmod(PanOffset * D.Y, 1.0f));
  return &Matrix;
}

FMatrix* UTexScaler::GetMatrix(FLOAT TimeSeconds) {
  const INT W = MaterialUSize(), H = MaterialVSize();
  Matrix = FMatrix::Identity;
  // The reciprocal makes a larger scale enlarge the image: UScale 2 halves the coordinates, so the
  // texture covers twice the length. The offset is added after the scaling and is not a centre as
  // in Recenter.
  Matrix.M[0][0] = 1.f / UScale;
  Matrix.M[1][1] = 1.f / VScale;
  // Over a material without a size the offset has no texel scale: none is added.
  Matrix.M[2][0] = W ? UOffset / (FLOAT)W : 0.f;
  Matrix.M[2][1] = H ? VOffset / (FLOAT)H : 0.f;
  return &Matrix;
}

FMatrix* UTexRotator::GetMatrix(FLOAT TimeSeconds) {
  FRotator R = Rotation;
  if (RotationType == 1) {
    R = Rotation * TimeSeconds;
    // A full turn is 65536 units, so the mask drops whole turns. A yaw rate of 16384 per second
    // gives 81920 after 5 seconds, which masks to 16384, a quarter turn.
    R = FRotator(R.Pitch & 0xFFFF, R.Yaw & 0xFFFF, R.Roll & 0xFFFF);
  } else if (RotationType == 2) {
    auto Offset = [&](INT Rate, INT Amplitude, INT Phase) {
      // F counts swings: a rate of 65535 makes one per second. A quarter of the way through a
      // swing the sine is 1 and the offset equals the full amplitude, in rotation units.
      const DOUBLE F = (DOUBLE)TimeSeconds * Rate / 65535.0;
      const DOUBLE Angle = TwoPi * ((DOUBLE)Phase + Frac(F));
      return (INT)(Amplitude * std::sin(Angle));
    };
    // The swing is added to Rotation, which is thus its middle position.
    R = Rotation + FRotator(Offset(OscillationRate.Pitch, OscillationAmplitude.Pitch, OscillationPhase.Pitch),
                            Offset(OscillationRate.Yaw, OscillationAmplitude.Yaw, OscillationPhase.Yaw),
                            Offset(OscillationRate.Roll, OscillationAmplitude.Roll, OscillationPhase.Roll));
  }
  Matrix = FRotationMatrix(R);
  Recenter(Matrix, UOffset, VOffset);
  return &Matrix;
}

FMatrix* UTexOscillator::GetMatrix(FLOAT TimeSeconds) {
  Matrix = FMatrix::Identity;
  // Handles one axis: Column 0 is U and 1 is V. Each call writes only its own column, so the two
  // axes can use different types and rates.
  auto Axis = [&](BYTE Type, FLOAT Rate, FLOAT Phase, FLOAT Amplitude, FLOAT& LastJitterTime, FLOAT& CurrentJitter,
                  INT Column) {
    const DOUBLE Cycles = (DOUBLE)TimeSeconds * Rate;
    switch (Type) {
      // Slides the texture to and fro: an amplitude of 0.1 shifts it by at most 0.1 of its size
      // either way.
      case 0: Matrix.M[2][Column] = Amplitude * (FLOAT)std::sin(TwoPi * (Phase + Frac(Cycles))); break;
      // Stretches about a scale of 1: an amplitude of 0.1 swings between 0.9 and 1.1.
      case 1: Matrix.M[Column][Column] = 1.f + Amplitude * (FLOAT)std::sin(TwoPi * (Phase + Frac(Cycles))); break;
      case 2:
        // Runs through only a quarter of the sine in each cycle. With phase 0 the scale climbs
        // from 1 towards 1 + Amplitude, then snaps back to 1.
        Matrix.M[Column][Column] = 1.f + Amplitude * (FLOAT)std::sin(TwoPi * Phase + (TwoPi / 4.0) * Frac(Cycles));
        break;
      case 3:
        // LastJitterTime counts cycles, not seconds. A value below 1 means it was never set or has
        // been reset, and one more than a cycle ahead means the clock went back; either way it is
        // set again from the current cycle.
        if (LastJitterTime < 1.f || LastJitterTime > 1.f + Cycles)
          LastJitterTime = Phase + (FLOAT)std::floor(Cycles);
        // A new random shift is drawn once more than one cycle has passed, and held until then. At
        // rate 2 and phase 0, time 3.1 is cycle 6.2 and sets the mark to 6; time 3.55 is cycle
        // 7.1, so a new shift is drawn and the mark becomes 7.
        if (Cycles - LastJitterTime > 1.0) {
          CurrentJitter = Amplitude * appFrand();
          LastJitterTime = Phase + (FLOAT)std::floor(Cycles);
        }
        Matrix.M[2][Column] = CurrentJitter;
        break;
      default: break;
    }
  };
  Axis(UOscillationType, UOscillationRate, UOscillationPhase, UOscillationAmplitude, LastUJitterTime, CurrentUJitter,
       0);
  Axis(VOscillationType, VOscillationRate, VOscillationPhase, VOscillationAmplitude, LastVJitterTime, CurrentVJitter,
       1);
  // Matters for the stretching types; a pure shift comes out of Recenter unchanged.
  Recenter(Matrix, UOffset, VOffset);
  return &Matrix;
}

void UTexOscillator::PostEditChange() {
  UModifier::PostEditChange();
  // Zero lies below the threshold of 1 that the jitter tests, so the next GetMatrix sets its marks
  // anew from the edited rates.
  LastUJitterTime = LastVJitterTime = 0.f;
}

FMatrix* UTexOscillatorTriggered::GetMatrix(FLOAT TimeSeconds) {
  // The faster axis sets the running time. With rates 0.5 and 0.25 and StopAfterPeriod 2, the
  // length is 4 seconds: two cycles on one axis, one on the other.
  const FLOAT Rate = Max(UOscillationRate, VOscillationRate);
  const FLOAT Length = Rate != 0.f ? StopAfterPeriod / Rate : 0.f;
  return UTexOscillator::GetMatrix(
      TriggeredTimeAt(TimeSeconds, TriggeredTime, Length, (TriggerFlags & bReverse) != 0));
}

// Works through TexCoordSource instead of a matrix, so that field matches EnvMapType only once
// this has been called; other types leave it as it was.
FMatrix* UTexEnvMap::GetMatrix(FLOAT TimeSeconds) {
  if (EnvMapType == 0)
    TexCoordSource = TCS_WorldEnvMapCoords;
  else if (EnvMapType == 1)
    TexCoordSource = TCS_CameraEnvMapCoords;
  return nullptr;
}

void UTexCoordSource::PostEditChange() {
  UModifier::PostEditChange();
  // Channel 7 is the highest whose bit (1 << 7, or 128) still fits the BYTE mask of
  // RequiredUVStreams. The clamped value is written back, so the edited property shows it.
  SourceChannel = Clamp(SourceChannel, 0, 7);
  TexCoordSource = (BYTE)SourceChannel;
}
