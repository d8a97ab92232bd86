// RGB_to_HSV and InterpolateColor, and the round trip with HSV_to_RGB.
#include "Core/Foundation/MathColor.h"

#include <gtest/gtest.h>

namespace {

struct FHsvCase {
  FVector Rgb;
  FVector Hsv;
};

const FHsvCase HsvCases[] = {
    {{1, 0, 0}, {0, 1, 1}},          // red
    {{0, 1, 0}, {120, 1, 1}},        // green
    {{0, 0, 1}, {240, 1, 1}},        // blue
    {{1, 0, 1}, {300, 1, 1}},        // magenta: (r - g) / delta past blue
    {{1, 0, 0.5f}, {330, 1, 1}},     // a negative hue wraps to below 360
    {{1, 1, 0}, {60, 1, 1}},         // yellow: red wins the tie for the largest
    {{0.5f, 0.5f, 0.5f}, {0, 0, 0.5f}},  // grey: no hue, no saturation
    {{0, 0, 0}, {0, 0, 0}},          // black: no division by a zero maximum
    {{0.2f, 0.4f, 0.8f}, {220, 0.75f, 0.8f}},
};

TEST(ColorSpaceTest, RgbToHsv) {
  for (const FHsvCase& Case : HsvCases) {
    FVector Out;
    RGB_to_HSV(Out, Case.Rgb);
    EXPECT_NEAR(Out.X, Case.Hsv.X, 1e-3) << Case.Rgb.X << "," << Case.Rgb.Y << "," << Case.Rgb.Z;
    EXPECT_NEAR(Out.Y, Case.Hsv.Y, 1e-6);
    EXPECT_NEAR(Out.Z, Case.Hsv.Z, 1e-6);
    FVector Back;
    HSV_to_RGB(Back, Out);
    EXPECT_NEAR(Back.X, Case.Rgb.X, 1e-5);
    EXPECT_NEAR(Back.Y, Case.Rgb.Y, 1e-5);
    EXPECT_NEAR(Back.Z, Case.Rgb.Z, 1e-5);
  }
}

TEST(ColorSpaceTest, InterpolateTakesTheShorterWayRoundTheHueCircle) {
  const FVector Red(1, 0, 0), Blue(0, 0, 1), Green(0, 1, 0);
  FVector Out;
  // Hues 0 and 240 lie more than 180 apart: red counts as 360, the blend 300.
  InterpolateColor(Out, Red, Blue, 0.5f);
  EXPECT_NEAR(Out.X, 1.f, 1e-6);
  EXPECT_NEAR(Out.Y, 0.f, 1e-6);
  EXPECT_NEAR(Out.Z, 1.f, 1e-6);
  InterpolateColor(Out, Blue, Red, 0.5f);
  EXPECT_NEAR(Out.X, 1.f, 1e-6);
  EXPECT_NEAR(Out.Z, 1.f, 1e-6);
  // Hues 0 and 120 blend directly: 60 is yellow.
  InterpolateColor(Out, Red, Green, 0.5f);
  EXPECT_NEAR(Out.X, 1.f, 1e-6);
  EXPECT_NEAR(Out.Y, 1.f, 1e-6);
  EXPECT_NEAR(Out.Z, 0.f, 1e-6);
  // Alpha weighs the first colour.
  InterpolateColor(Out, Red, Green, 1.f);
  EXPECT_NEAR(Out.X, 1.f, 1e-6);
  EXPECT_NEAR(Out.Y, 0.f, 1e-6);
  InterpolateColor(Out, Red, Green, 0.f);
  EXPECT_NEAR(Out.X, 0.f, 1e-6);
  EXPECT_NEAR(Out.Y, 1.f, 1e-6);
}

TEST(ColorSpaceTest, BlendingFromGreyStartsAtRedHue) {
  // A grey's hue is 0, so half-way from grey to green passes hue 60 (yellow
  // side), at half saturation.
  FVector Out, Hsv;
  InterpolateColor(Out, FVector(1, 1, 1), FVector(0, 1, 0), 0.5f);
  RGB_to_HSV(Hsv, Out);
  EXPECT_NEAR(Hsv.X, 60.f, 1e-3);
  EXPECT_NEAR(Hsv.Y, 0.5f, 1e-6);
  EXPECT_NEAR(Hsv.Z, 1.f, 1e-6);
}

TEST(ColorSpaceTest, BlendPastAFullTurnWrapsTheHue) {
  // Hues 350 and 10: 10 becomes 370; three quarters of the way to it is 365,
  // which wraps to 5.
  FVector A, B, Out, Hsv;
  HSV_to_RGB(A, FVector(350, 1, 1));
  HSV_to_RGB(B, FVector(10, 1, 1));
  InterpolateColor(Out, A, B, 0.25f);
  RGB_to_HSV(Hsv, Out);
  EXPECT_NEAR(Hsv.X, 5.f, 1e-2);
}

}  // namespace
