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
#include "Engine/Canvas/Canvas.h"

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

// A canvas that records the marker calls: what was drawn, where and in which
// colour. Every point projects to ProjectTo; every text measures 40 x 10.
class UTestMarkerCanvas : public UCanvas {
  DECLARE_CLASS(UTestMarkerCanvas, UCanvas, 0, "EngineTest")

public:
  std::vector<std::string>* Calls;  // "Tile x y w h alpha" and "Text <text> x y alpha"
  FVector ProjectTo;

  virtual ~UTestMarkerCanvas() { ConditionalDestroy(); }
  void NativeDrawTile(UMaterial* Material, FLOAT XL, FLOAT YL, FLOAT U, FLOAT V, FLOAT UL, FLOAT VL) override;
  void NativeStrLen(const FString& Text, FLOAT& XL, FLOAT& YL, FLOAT ScaleX, FLOAT ScaleY) override;
  void DrawTextBounded(const TCHAR* Text, BYTE AlignX, BYTE AlignY, FLOAT& X, FLOAT& Y, FLOAT& XL, FLOAT& YL,
                       FLOAT ScaleX, FLOAT ScaleY, INT Flags) override;
  FVector ScreenProject(const FVector& Location) override { return ProjectTo; }
};
