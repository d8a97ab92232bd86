/*
 * Turns the events raised on a pawn into text records and hands each to an optional callback; the
 * events go no further, as the base class is not called.
 */
#include "Tests/Support/Engine/AnimationTestDoubles.h"

#include <cstdio>

#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"

IMPLEMENT_CLASS(ATestAnimPawn)
BEGIN_SCRIPT_LAYOUT(ATestAnimPawn)
  SCRIPT_NATIVE(OnEvent)
END_SCRIPT_LAYOUT(ATestAnimPawn)

void ATestAnimPawn::ProcessEvent(UFunction* Function, void* Parms, void* Result) {
  // Without a list the callback is not run either.
  if (!Events)
    return;
  std::string Name = Function->GetName();
  // The parameters of these three events are read as starting with a float; 1.5 is recorded as
  // ":1.5" and 300 as ":300".
  if (Name == "PlayLandingAnimation" || Name == "VelocitySetToWalking" || Name == "VelocitySetToRunning") {
    char Text[32];
    std::snprintf(Text, sizeof(Text), ":%g", (double)*(FLOAT*)Parms);
    Name += Text;
  }
  Events->push_back(Name);
  if (OnEvent)
    (*OnEvent)(Name);
}
