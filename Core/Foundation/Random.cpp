#include "Core/Foundation/Random.h"

#include <cstring>

#include "Core/Foundation/MathUtils.h"

namespace {

DWORD RandState = 1;
INT SRandSeed = 0;
// Sign and exponent donor of appSRand (1.0f), never written.
const FLOAT SRandTemp = 1.0f;

} // namespace

void appRandInit(INT Seed) { RandState = (DWORD)Seed; }

INT appRand() {
  RandState = RandState * 1103515245u + 12345u;
  return (INT)((RandState >> 16) & 0x7FFF);
}

FLOAT appFrand() { return (FLOAT)appRand() / 32767.0f; }

void appSRandInit(INT Seed) { SRandSeed = Seed; }

FLOAT appSRand() {
  SRandSeed = (INT)((DWORD)SRandSeed * 196314165u + 907633515u);
  DWORD Bits;
  memcpy(&Bits, &SRandTemp, 4);
  Bits = (Bits & 0xFF800000u) | ((DWORD)SRandSeed & 0x007FFFFFu);
  FLOAT Result;
  memcpy(&Result, &Bits, 4);
  // A float in [1, 2); its fractional part is the mantissa over 2^23.
  return appFractional(Result);
}
