// The root object's natives on vectors and rotators, their constant tokens and
// their casts.
#include "ScriptArithmetic.h"

#include "CharUtils.h"
#include "MathTypes.h"

void ScriptGetAxes(const FRotator& R, FVector& X, FVector& Y, FVector& Z) {
  const FCoords Coords = GMath.UnitCoords / R;
  X = Coords.XAxis;
  Y = Coords.YAxis;
  Z = Coords.ZAxis;
}

void ScriptGetUnAxes(const FRotator& R, FVector& X, FVector& Y, FVector& Z) {
  const FCoords Coords = GMath.UnitCoords * R;
  X = Coords.XAxis;
  Y = Coords.YAxis;
  Z = Coords.ZAxis;
}

void ScriptInvertAxes(FVector& X, FVector& Y, FVector& Z) {
  const FCoords Inverse = FCoords(FVector(0.f, 0.f, 0.f), X, Y, Z).Inverse();
  X = Inverse.XAxis;
  Y = Inverse.YAxis;
  Z = Inverse.ZAxis;
}

FVector ScriptVRand() {
  FVector V;
  FLOAT SquareSum;
  do {
    V.X = 2.f * appFrand() - 1.f;
    V.Y = 2.f * appFrand() - 1.f;
    V.Z = 2.f * appFrand() - 1.f;
    SquareSum = V.SizeSquared();
  } while (SquareSum > 1.f);
  return V * (1.f / appSqrt(SquareSum));
}

FRotator ScriptRotRand(bool bRoll) {
  FRotator R;
  R.Yaw = (2 * appRand()) % 65535;
  R.Pitch = (2 * appRand()) % 65535;
  R.Roll = bRoll ? (2 * appRand()) % 65535 : 0;
  return R;
}

FVector ScriptMirrorVectorByNormal(const FVector& V, const FVector& N) {
  const FVector Unit = N.SafeNormal();
  return V - Unit * (2.f * (V | Unit));
}

FVector ScriptStringToVector(const TCHAR* Text) {
  FVector V(0.f, 0.f, 0.f);
  V.X = appAtof(Text);
  if (const TCHAR* Comma = appStrchr(Text, ',')) {
    V.Y = appAtof(Comma + 1);
    if ((Comma = appStrchr(Comma + 1, ',')) != nullptr) V.Z = appAtof(Comma + 1);
  }
  return V;
}

FRotator ScriptStringToRotator(const TCHAR* Text) {
  FRotator R(0, 0, 0);
  R.Pitch = appAtoi(Text);
  if (const TCHAR* Comma = appStrchr(Text, ',')) {
    R.Yaw = appAtoi(Comma + 1);
    if ((Comma = appStrchr(Comma + 1, ',')) != nullptr) R.Roll = appAtoi(Comma + 1);
  }
  return R;
}
