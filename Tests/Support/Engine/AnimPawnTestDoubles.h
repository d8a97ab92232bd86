// Doubles of the animated pawn's tests: a skeletal instance with a few named
// bones at fixed frames that records the sequences its channels play (its
// bone controllers, blend parameters and channel weights are the real
// instance's), and an animated pawn that records the events it raises and
// answers its rank name.
#pragma once

#include <string>
#include <vector>

#include "Engine/Animation/AnimPawn.h"
#include "Engine/Animation/SkeletalMesh.h"

class UTestBoneMeshInstance : public USkeletalMeshInstance {
  DECLARE_CLASS(UTestBoneMeshInstance, USkeletalMeshInstance, 0, "EngineTest")

public:
  enum { MaxBones = 8, NumChannels = 40 };
  INT NumBones;
  FName BoneNames[MaxBones];
  FCoords BoneFrames[MaxBones];  // world frames
  // Per channel: the last sequence played, its loop flag, how often it was
  // played and frozen.
  FName Played[NumChannels];
  INT Looped[NumChannels];
  INT PlayCount[NumChannels];
  INT FreezeCount[NumChannels];

  virtual ~UTestBoneMeshInstance() { ConditionalDestroy(); }
  // A bone at Origin with the unit axes; returns its index.
  INT AddBone(const TCHAR* Name, const FVector& Origin);
  INT MatchRefBone(FName Name) override;
  FCoords GetBoneCoords(DWORD BoneIndex) override;
  INT PlayAnim(INT Channel, FName Seq, FLOAT InRate, FLOAT TweenTime, INT bLoop, INT bRootMotion) override;
  INT FreezeAnimAt(FLOAT Time, INT Channel) override;
  // The rotation controller on Bone, or null.
  const MeshBoneDirector* Director(const TCHAR* Bone);
};

class ATestLookPawn : public AAnimPawn {
  DECLARE_CLASS(ATestLookPawn, AAnimPawn, 0, "EngineTest")

public:
  std::vector<std::string>* Events;  // the names of the events raised, when set
  const TCHAR* RankName;             // GetCharacterRankName's answer

  virtual ~ATestLookPawn() { ConditionalDestroy(); }
  void ProcessEvent(UFunction* Function, void* Parms, void* Result = nullptr) override;
};

