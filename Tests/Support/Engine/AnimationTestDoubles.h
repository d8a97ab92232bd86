// Doubles of the movement-animation tests: a skeletal mesh instance that
// records its channels (answering rates as the mesh instance does: the
// sequence's frames per second, 30 when the channel or rate is missing) and
// answers root motion as told, a mesh that hands it out, and a pawn that
// records its events.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Engine/Actors/Pawn.h"
#include "Engine/Animation/SkeletalMesh.h"

class UTestRecordingMeshInstance : public USkeletalMeshInstance {
  DECLARE_CLASS(UTestRecordingMeshInstance, USkeletalMeshInstance, 0, "EngineTest")

public:
  enum { NumChannels = 16 };
  FLOAT Alpha[NumChannels];
  FLOAT Rate[NumChannels];       // the last SetAnimRate argument
  FLOAT Frame[NumChannels];
  FName Sequence[NumChannels];
  INT PlayAnimCalls;
  FName FastSequence;            // a sequence of 60 frames per second; others have none (30)
  FName CopiedFrom[NumChannels]; // the sequence CopyAnimation put on a channel
  // One bone for the bone camera: its name, location and rotation, and how
  // often the pose was refreshed.
  FName BoneName;
  FVector BoneLocation;
  FRotator BoneRotation;
  INT BoneRefreshes;
  // The mesh-to-world transform: a translation by MeshOrigin.
  FVector MeshOrigin;
  // Root motion: the switch and the root bone's move since the last ask.
  UBOOL bRootMotion;
  FVector RootDelta;

  virtual ~UTestRecordingMeshInstance() { ConditionalDestroy(); }
  INT PlayAnim(INT Channel, FName Seq, FLOAT InRate, FLOAT TweenTime, INT bLoop, INT bRootMotion) override;
  void SetBlendAlpha(INT Channel, FLOAT A) override { Alpha[Channel] = Clamp(A, 0.f, 1.f); }
  FLOAT GetBlendAlpha(INT Channel) override { return Alpha[Channel]; }
  void UpdateBlendAlpha(INT Channel, FLOAT Target, FLOAT Step) override;
  void SetAnimRate(INT Channel, FLOAT InRate) override { Rate[Channel] = InRate; }
  FLOAT GetAnimRateOnChannel(INT Channel) override;
  void SetAnimSequence(INT Channel, FName Seq, INT bRootMotion) override { Sequence[Channel] = Seq; }
  FName GetAnimSequence(INT Channel) override { return Sequence[Channel]; }
  void CopyAnimation(INT From, INT To) override;
  void SetAnimFrame(INT Channel, FLOAT F, INT bFrameUnits) override { Frame[Channel] = F; }
  INT MatchRefBone(FName Name) override { return Name != NAME_None && Name == BoneName ? 0 : -1; }
  FCoords GetBoneCoords(DWORD BoneIndex) override;
  FRotator GetBoneRotation(DWORD BoneIndex, INT Space) override { return BoneRotation; }
  void ForceBoneRefresh(bool bFull) override { BoneRefreshes++; }
  void MeshToWorld(FMatrix& M) override { M = FTranslationMatrix(MeshOrigin); }
  UBOOL IsRootMotion() override { return bRootMotion; }
  FVector GetRootLocationDelta() override { return RootDelta; }
};

class UTestRecordingMesh : public USkeletalMesh {
  DECLARE_CLASS(UTestRecordingMesh, USkeletalMesh, 0, "EngineTest")

public:
  UMeshInstance* Instance;

  virtual ~UTestRecordingMesh() { ConditionalDestroy(); }
  UMeshInstance* MeshGetInstance(const AActor* Owner) override { return Instance; }
};

// Records "<Event>" or "<Event>:<float argument>" for the movement events.
class ATestAnimPawn : public APawn {
  DECLARE_CLASS(ATestAnimPawn, APawn, 0, "EngineTest")

public:
  std::vector<std::string>* Events;
  // Called after each recorded event with its record, when set.
  std::function<void(const std::string&)>* OnEvent;

  virtual ~ATestAnimPawn() { ConditionalDestroy(); }
  void ProcessEvent(UFunction* Function, void* Parms, void* Result = nullptr) override;
};
