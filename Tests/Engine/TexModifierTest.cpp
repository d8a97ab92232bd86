// Texture modifiers: each modifier's matrix over time and the coordinate
// sources they select.
#include <gtest/gtest.h>

#include <cmath>

#include "Engine/Render/TexModifier.h"
#include "Engine/Render/Texture.h"
#include "Tests/Support/Engine/MaterialTestFixture.h"

namespace {

// Drives each texture modifier directly and checks the numbers that GetMatrix returns, without
// drawing anything. A test creates a modifier with New, sets its public fields and asks for the
// matrix at chosen times, reading the offset through U and V. Some modifiers remember the time or
// offset of earlier calls, so in the variable panner and jitter tests the order of the GetMatrix
// calls is part of what is tested. The last test covers modifiers that return no matrix and choose
// a coordinate source instead.
class TexModifierTest : public FMaterialTest {};

// The offset sits in row 2, not row 3, because a texture coordinate is transformed as (u, v, 1). M
// must not be null, which rules out the coordinate sources tested last.
FLOAT U(const FMatrix* M) { return M->M[2][0]; }
FLOAT V(const FMatrix* M) { return M->M[2][1]; }

TEST_F(TexModifierTest, APannerStaysWithin1024EvenAfterAMillionSeconds) {
  UTexPanner* Panner = New<UTexPanner>();
  Panner->PanDirection = FRotator(0, 8192, 0);  // 45 degrees
  Panner->PanRate = 300.f;
  // At a million seconds the raw distance is 3e8, where neighbouring floats lie 32 apart, so only
  // the range is checked and no exact value.
  for (FLOAT T : {0.f, 1.f, 1000.f, 1.0e6f}) {
    const FMatrix* M = Panner->GetMatrix(T);
    EXPECT_GE(U(M), 0.f) << T;
    EXPECT_LT(U(M), 1024.f) << T;
    EXPECT_GE(V(M), 0.f) << T;
    EXPECT_LT(V(M), 1024.f) << T;
  }
  // Zero yaw pans along U alone, and 300 x 2 = 600 is still below 1024, so this value shows the
  // plain rate without wrapping.
  Panner->PanDirection = FRotator(0, 0, 0);
  EXPECT_NEAR(U(Panner->GetMatrix(2.f)), 600.f, 1e-2f);
}

TEST_F(TexModifierTest, AVariablePannerAccumulatesAndRestartsWhenTimeGoesBack) {
  UVariableTexPanner* Panner = New<UVariableTexPanner>();
  Panner->PanDirection = FRotator(0, 0, 0);
  Panner->PanRate = 0.25f;
  // The first call only sets the time from which the next one measures; each later call adds the
  // rate times the seconds since the call before.
  Panner->GetMatrix(0.f);
  EXPECT_NEAR(U(Panner->GetMatrix(1.f)), 0.25f, 1e-5f);
  EXPECT_NEAR(U(Panner->GetMatrix(3.f)), 0.75f, 1e-5f);
  // 0.75 plus one more second at 0.25 makes 1, which wraps to 0.
  EXPECT_NEAR(U(Panner->GetMatrix(4.f)), 0.f, 1e-5f);
  Panner->GetMatrix(0.5f);  // a new level
  EXPECT_FLOAT_EQ(Panner->PanOffset, 0.f);
  // One second after the restart at 0.5, so the old offset and the old time have both been
  // dropped.
  EXPECT_NEAR(U(Panner->GetMatrix(1.5f)), 0.25f, 1e-5f);
}

TEST_F(TexModifierTest, ATriggeredPannerShowsItsStartUntilTriggeredAndRunsBackWhenReversed) {
  UTexPannerTriggered* Panner = New<UTexPannerTriggered>();
  Panner->PanDirection = FRotator(0, 0, 0);
  Panner->PanRate = 10.f;
  Panner->PanDistance = 20.f;  // two seconds of panning
  // A negative trigger time means not triggered yet, so even time 50 shows the start.
  Panner->TriggeredTime = -1.f;
  EXPECT_FLOAT_EQ(U(Panner->GetMatrix(50.f)), 0.f);
  Panner->TriggeredTime = 10.f;
  EXPECT_NEAR(U(Panner->GetMatrix(11.f)), 10.f, 1e-3f);
  // Twenty seconds after the trigger would be 200 units, but the pan stops at PanDistance.
  EXPECT_NEAR(U(Panner->GetMatrix(30.f)), 20.f, 1e-3f);
  Panner->TriggerFlags |= UTexPannerTriggered::bReverse;
  // Halfway through, both directions give 10 (20 - 10 here), so it is the check at 30 that tells
  // reverse from forward.
  EXPECT_NEAR(U(Panner->GetMatrix(11.f)), 10.f, 1e-3f);
  EXPECT_NEAR(U(Panner->GetMatrix(30.f)), 0.f, 1e-3f);
}

TEST_F(TexModifierTest, RotatorsTurnByTheirRateAndWholePhasesChangeNothing) {
  UTexRotator* Rotator = New<UTexRotator>();
  Rotator->RotationType = 1;
  Rotator->Rotation = FRotator(0, 16384, 0);
  // The matrix is copied, not held by pointer, so a later GetMatrix on the same rotator cannot
  // change it. 16384 units a second for one second is a quarter turn.
  const FMatrix Quarter = *Rotator->GetMatrix(1.f);
  const FMatrix Expected = FRotationMatrix(FRotator(0, 16384, 0));
  for (INT r = 0; r < 4; r++)
    for (INT c = 0; c < 4; c++)
      EXPECT_NEAR(Quarter.M[r][c], Expected.M[r][c], 1e-5f);

  Rotator->RotationType = 2;
  Rotator->Rotation = FRotator(0, 0, 0);
  Rotator->OscillationRate = FRotator(0, 20000, 0);
  Rotator->OscillationAmplitude = FRotator(0, 4000, 0);
  Rotator->OscillationPhase = FRotator(0, 0, 0);
  const FMatrix PhaseZero = *Rotator->GetMatrix(0.7f);
  Rotator->OscillationPhase = FRotator(0, 3, 0);
  const FMatrix PhaseThree = *Rotator->GetMatrix(0.7f);
  for (INT r = 0; r < 4; r++)
    for (INT c = 0; c < 4; c++)
      EXPECT_NEAR(PhaseZero.M[r][c], PhaseThree.M[r][c], 1e-5f);
}

TEST_F(TexModifierTest, ScalersAndRecentredModifiersOverASizelessMaterialAddNoOffset) {
  UTexScaler* Scaler = New<UTexScaler>();
  Scaler->UScale = 2.f;
  Scaler->VScale = 4.f;
  Scaler->UOffset = 8.f;
  Scaler->VOffset = 8.f;
  const FMatrix* M = Scaler->GetMatrix(0.f);
  EXPECT_FLOAT_EQ(M->M[0][0], 0.5f);
  EXPECT_FLOAT_EQ(M->M[1][1], 0.25f);
  // With no material there is no size to divide the offset of 8 by, so it is left out, while the
  // scales are still inverted to 1/2 and 1/4.
  EXPECT_FLOAT_EQ(U(M), 0.f);
  EXPECT_FLOAT_EQ(V(M), 0.f);
  Scaler->Material = Texture(16, 32);
  M = Scaler->GetMatrix(0.f);
  // Offsets are in texels and become fractions of the material's size: 8 / 16 = 0.5 and 8 / 32 =
  // 0.25.
  EXPECT_FLOAT_EQ(U(M), 0.5f);
  EXPECT_FLOAT_EQ(V(M), 0.25f);

  UTexRotator* Rotator = New<UTexRotator>();
  Rotator->Rotation = FRotator(0, 0, 0);
  Rotator->UOffset = 4.f;
  M = Rotator->GetMatrix(0.f);
  // Dividing by a missing material's size of zero would show up here as an infinity or a NaN.
  for (INT r = 0; r < 4; r++)
    for (INT c = 0; c < 4; c++)
      EXPECT_TRUE(std::isfinite(M->M[r][c]));
  EXPECT_FLOAT_EQ(U(M), 0.f);
}

TEST_F(TexModifierTest, AJitterOscillatorHoldsItsOffsetForACycle) {
  UTexOscillator* Osc = New<UTexOscillator>();
  Osc->UOscillationType = 3;
  Osc->VOscillationType = 4;  // no effect
  Osc->UOscillationRate = 1.f;
  Osc->UOscillationAmplitude = 1.f;
  Osc->GetMatrix(1.2f);
  // At a rate of 1 the cycles start on whole seconds, so 2.5 and 2.9 share a cycle and must share
  // an offset.
  const FLOAT First = U(Osc->GetMatrix(2.5f));
  EXPECT_FLOAT_EQ(U(Osc->GetMatrix(2.9f)), First);
  EXPECT_FLOAT_EQ(V(Osc->GetMatrix(2.9f)), 0.f);
  Osc->GetMatrix(3.5f);
  EXPECT_FLOAT_EQ(Osc->LastUJitterTime, 3.f) << "a new offset after the next cycle boundary";

  Osc->UOscillationType = 1;  // stretch
  Osc->UOscillationPhase = 0.25f;
  // A quarter phase at time 0 puts the sine at its peak of 1; with the amplitude of 1 set above,
  // the scale is 1 + 1 = 2.
  EXPECT_NEAR(Osc->GetMatrix(0.f)->M[0][0], 2.f, 1e-5f);
}

TEST_F(TexModifierTest, CoordinateSourcesReachTheUVMask) {
  UTexEnvMap* Env = New<UTexEnvMap>();
  Env->EnvMapType = 1;
  EXPECT_EQ(Env->GetMatrix(0.f), nullptr);
  // TexCoordSource is brought up to date by GetMatrix, so it is read after the call even though
  // the matrix itself is null.
  EXPECT_EQ(Env->TexCoordSource, TCS_CameraEnvMapCoords);
  Env->EnvMapType = 0;
  Env->GetMatrix(0.f);
  EXPECT_EQ(Env->TexCoordSource, TCS_WorldEnvMapCoords);
  EXPECT_EQ(Env->RequiredUVStreams(), 1);

  UTexCoordSource* Source = New<UTexCoordSource>();
  Source->SourceChannel = 12;
  Source->PostEditChange();
  // PostEditChange limits channel 12 to 7, the highest one. The mask then has bit 7 for that
  // channel and bit 0 as well, which gives 0x81.
  EXPECT_EQ(Source->SourceChannel, 7);
  EXPECT_EQ(Source->TexCoordSource, 7);
  EXPECT_EQ(Source->RequiredUVStreams(), 0x81);
  EXPECT_EQ(Source->GetMatrix(0.f), nullptr);
}

}  // namespace
