// Colour conversions between red-green-blue and hue-saturation-value space,
// and the colour blend that goes through hue space. Colours are vectors with
// X = red, Y = green, Z = blue, each nominally 0..1; an HSV triple is a vector
// with X = hue in degrees (0..360), Y = saturation and Z = value (0..1).
// HSV_to_RGB is declared with the math types.
#pragma once

#include "Core/Foundation/MathTypes.h"

// Out = the HSV triple of the colour In. A grey (no saturation) has hue 0.
void RGB_to_HSV(FVector& Out, const FVector& In);

// Out = the RGB colour of First's HSV weighted by Alpha plus Second's HSV
// weighted by 1 - Alpha. The hues are blended the shorter way round the
// circle.
void InterpolateColor(FVector& Out, const FVector& First, const FVector& Second, FLOAT Alpha);
