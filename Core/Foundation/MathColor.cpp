/*
 * Converts a colour to hue, saturation and value, and blends two colours by mixing their HSV
 * triples and converting the mix back.
 */
#include "Core/Foundation/MathColor.h"

void RGB_to_HSV(FVector& Out, const FVector& In) {
  const FLOAT R = In.X, G = In.Y, B = In.Z;
  FLOAT Max = G >= B ? G : B;
  if (R >= Max) Max = R;
  FLOAT Min = G <= B ? G : B;
  if (R <= Min) Min = R;

  const FLOAT V = Max;
  const FLOAT Delta = Max - Min;
  const FLOAT S = Max != 0.f ? Delta / Max : 0.f;
  if (S == 0.f) {
    Out = FVector(0.f, 0.f, V);
    return;
  }
  // The largest channel picks the base hue in 60-degree steps: pure blue gives 4 + 0, hence 240.
  FLOAT H = 0.f;
  if (R == Max)
    H = (G - B) / Delta;
  else if (G == Max)
    H = 2.f + (B - R) / Delta;
  else if (B == Max)
    H = 4.f + (R - G) / Delta;
  H *= 60.f;
  if (H < 0.f) H += 360.f;
  Out = FVector(H, S, V);
}

void InterpolateColor(FVector& Out, const FVector& First, const FVector& Second, FLOAT Alpha) {
  FVector HF, HS;
  RGB_to_HSV(HF, First);
  RGB_to_HSV(HS, Second);
  // The shorter way round the hue circle: lift the smaller hue by a turn.
  if (fabsf(HF.X - HS.X) > 180.f) {
    if (HF.X > HS.X)
      HS.X += 360.f;
    else
      HF.X += 360.f;
  }
  FVector Blend = HF * Alpha + HS * (1.f - Alpha);
  // Hues 350 and 10 at Alpha 0.5 become 350 and 370 and blend to 360, which HSV_to_RGB treats as
  // 0.
  if (Blend.X > 360.f) Blend.X -= 360.f;
  HSV_to_RGB(Out, Blend);
}
