#include "Tests/Support/Engine/AnimationTestDoubles.h"

#include <cstdio>

#include "Core/Foundation/MathUtils.h"
#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"

IMPLEMENT_CLASS(UTestRecordingMeshInstance)
BEGIN_SCRIPT_LAYOUT(UTestRecordingMeshInstance)
  SCRIPT_NATIVE(RootDelta)
END_SCRIPT_LAYOUT(UTestRecordingMeshInstance)
IMPLEMENT_CLASS(UTestRecordingMesh)
BEGIN_SCRIPT_LAYOUT(UTestRecordingMesh)
  SCRIPT_NATIVE(Instance)
END_SCRIPT_LAYOUT(UTestRecordingMesh)
IMPLEMENT_CLASS(ATestAnimPawn)
BEGIN_SCRIPT_LAYOUT(ATestAnimPawn)
  SCRIPT_NATIVE(OnEvent)
END_SCRIPT_LAYOUT(ATestAnimPawn)

INT UTestRecordingMeshInstance::PlayAnim(INT Channel, FName Seq, FLOAT InRate, FLOAT TweenTime, INT bLoop,
                                           INT bRootMotion) {
  PlayAnimCalls++;
  Sequence[Channel] = Seq;
  Rate[Channel] = InRate;
  return 1;
}

void UTestRecordingMeshInstance::UpdateBlendAlpha(INT Channel, FLOAT Target, FLOAT Step) {
  FLOAT& A = Alpha[Channel];
  if (Abs(A - Target) <= Step)
    A = Target;
  else
    A += A < Target ? Step : -Step;
}

FLOAT UTestRecordingMeshInstance::GetAnimRateOnChannel(INT Channel) {
  if (Channel < 0 || Channel >= NumChannels)
    return 30.f;
  return Sequence[Channel] != NAME_None && Sequence[Channel] == FastSequence ? 60.f : 30.f;
}

void UTestRecordingMeshInstance::CopyAnimation(INT From, INT To) {
  Sequence[To] = Sequence[From];
  Alpha[To] = Alpha[From];
  Rate[To] = Rate[From];
  CopiedFrom[To] = Sequence[From];
}

FCoords UTestRecordingMeshInstance::GetBoneCoords(DWORD BoneIndex) {
  return FCoords(BoneLocation);
}

void ATestAnimPawn::ProcessEvent(UFunction* Function, void* Parms, void* Result) {
  if (!Events)
    return;
  std::string Name = Function->GetName();
  if (Name == "PlayLandingAnimation" || Name == "VelocitySetToWalking" || Name == "VelocitySetToRunning") {
    char Text[32];
    std::snprintf(Text, sizeof(Text), ":%g", (double)*(FLOAT*)Parms);
    Name += Text;
  }
  Events->push_back(Name);
  if (OnEvent)
    (*OnEvent)(Name);
}
