// What the actor's colour, profiling and class-lookup natives compute, for
// the natives and their tests (ActorPresentationNatives.cpp).
#pragma once

#include "Core/Foundation/MathTypes.h"
#include "Core/Foundation/String.h"

class UClass;

// Blue, green and red times Scale, truncated toward zero and kept to 0..255;
// alpha unchanged.
FColor MultiplyColorFloat(FColor A, FLOAT Scale);
// Blue, green and red summed (at most 255) or subtracted (at least 0); A's alpha.
FColor AddColorColor(FColor A, FColor B);
FColor SubtractColorColor(FColor A, FColor B);

// A loaded class of that name in any package, or none; nothing is loaded.
UClass* FindLoadedClass(const FString& ClassName);

// The script's nested profiling intervals, timed by the OS clock (appCycles,
// GSecondsPerCycle). Levels run 0..15; a 17th Begin reuses the deepest.
struct FScriptProfiler {
  enum { MaxLevels = 16 };
  INT Level = 0;
  FString Labels[MaxLevels];
  DWORD StartCycles[MaxLevels] = {};
  UBOOL bRatesKnown = 0;
  DOUBLE CyclesPerMillisecond = 0.0;
  DOUBLE CyclesPerMicrosecond = 0.0;

  void Reset();
  // Stores the label at the current level and starts its interval.
  void Begin(const FString& Label);
  // Steps a level back and answers its interval in milliseconds (or
  // microseconds); Message takes three spaces per level and the label.
  DOUBLE End(UBOOL bMicroseconds, FString* Message);
};
extern FScriptProfiler GScriptProfiler;
