/*
 * Stands in for a skeletal mesh and its pawn with fixed bones and plain records, so that a test
 * can compare what animation code asked for. Bones are added first; lookups by name then give the
 * index that the frame lookup takes. Play requests stop at the record, while freezes are counted
 * and still reach the real instance.
 */
#include "Tests/Support/Engine/AnimPawnTestDoubles.h"

#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"

IMPLEMENT_CLASS(UTestBoneMeshInstance)
BEGIN_SCRIPT_LAYOUT(UTestBoneMeshInstance)
  SCRIPT_NATIVE(FreezeCount)
END_SCRIPT_LAYOUT(UTestBoneMeshInstance)
IMPLEMENT_CLASS(ATestLookPawn)
BEGIN_SCRIPT_LAYOUT(ATestLookPawn)
  SCRIPT_NATIVE(RankName)
END_SCRIPT_LAYOUT(ATestLookPawn)

INT UTestBoneMeshInstance::AddBone(const TCHAR* Name, const FVector& Origin) {
  check(NumBones < MaxBones);
  BoneNames[NumBones] = FName(Name);
  BoneFrames[NumBones] = FCoords(Origin);
  return NumBones++;
}

INT UTestBoneMeshInstance::MatchRefBone(FName Name) {
  // An unused slot may hold NAME_None, so that name never matches; of two bones with one name, the
  // first added wins.
  for (INT i = 0; i < NumBones; i++)
    if (Name != NAME_None && BoneNames[i] == Name)
      return i;
  return -1;
}

FCoords UTestBoneMeshInstance::GetBoneCoords(DWORD BoneIndex) {
  // The cast makes a negative index huge: the -1 of a failed MatchRefBone becomes 4294967295,
  // fails the range test and gives the frame at the world origin.
  return BoneIndex < (DWORD)NumBones ? BoneFrames[BoneIndex] : FCoords(FVector(0.f, 0.f, 0.f));
}

INT UTestBoneMeshInstance::PlayAnim(INT Channel, FName Seq, FLOAT InRate, FLOAT TweenTime, INT bLoop,
                                    INT bRootMotion) {
  // A channel outside 0 to 39 is refused with 0 and leaves no record.
  if (Channel < 0 || Channel >= NumChannels)
    return 0;
  Played[Channel] = Seq;
  Looped[Channel] = bLoop;
  PlayCount[Channel]++;
  return 1;
}

INT UTestBoneMeshInstance::FreezeAnimAt(FLOAT Time, INT Channel) {
  if (Channel >= 0 && Channel < NumChannels)
    FreezeCount[Channel]++;
  return USkeletalMeshInstance::FreezeAnimAt(Time, Channel);
}

const MeshBoneDirector* UTestBoneMeshInstance::Director(const TCHAR* Bone) {
  for (INT i = 0; i < DirectionDirectors.Num(); i++)
    if (DirectionDirectors(i).BoneName == FName(Bone))
      return &DirectionDirectors(i);
  return nullptr;
}

void ATestLookPawn::ProcessEvent(UFunction* Function, void* Parms, void* Result) {
  const std::string Name = Function->GetName();
  if (Events)
    Events->push_back(Name);
  // The base class is not called, so this is the only answer given; without a RankName the
  // caller's ReturnValue stays as it was.
  if (Name == "GetCharacterRankName" && RankName)
    ((AAnimPawn_eventGetCharacterRankName_Parms*)Parms)->ReturnValue = RankName;
}

