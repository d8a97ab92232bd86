// Level-of-detail, skeletal and extended skeletal meshes as far as the
// actor's attachment code reads them. Stand-ins until the animation subsystem
// lands: no bone is ever found and placing an attachment at a bone does
// nothing. Engine code may include it.
#pragma once

#include "Core/Foundation/String.h"
#include "Engine/Animation/Mesh.h"

class AActor;
class UMaterial;

// Where a part goes on an extended skeletal mesh.
struct FExtSkelMeshAttachmentSocketDescription {
  FName SocketName;
  FName MaterialName;  // the base mesh's material slot the part replaces
  INT SocketUnused;
  INT bAttachToBone;   // non-zero: the part hangs at BoneName
  FName BoneName;
  FRotator Rotation;
  FVector Scale;
  FVector Location;
};

// A part that can be attached: its mesh and the material slot it brings.
struct FExtSkelMeshAttachmentPartDescription {
  FName PartName;
  FName MaterialName;  // the part mesh's material slot
  INT PartUnused;
  FName MeshName;      // a ULodMesh
};

// A named outfit: the part names that make it up.
struct FExtSkelMeshAttachmentGroups {
  FString GroupName;
  TArray<FString> Names;
};

// One part attached to an extended skeletal mesh's instance.
struct FExtSkelMeshAttachmentInstance {
  AActor* Attachment;
  FExtSkelMeshAttachmentSocketDescription Socket;
  FExtSkelMeshAttachmentPartDescription Part;
  INT BaseMaterialIndex;  // -1: none found
  INT PartMaterialIndex;  // -1: none found
};

class ULodMesh : public UMesh {
  DECLARE_CLASS(ULodMesh, UMesh, 0, "Engine")

public:
  TArrayNoInit<UMaterial*> Materials;

  virtual ~ULodMesh() { ConditionalDestroy(); }
};

class USkeletalMesh : public ULodMesh {
  DECLARE_CLASS(USkeletalMesh, ULodMesh, 0, "Engine")

public:
  virtual ~USkeletalMesh() { ConditionalDestroy(); }
  // Places Attachment at its AttachBoneName bone of Base's mesh.
  virtual void SetAttachmentLocation(AActor* Base, AActor* Attachment) {}
};

class USkeletalMeshInstance : public UMeshInstance {
  DECLARE_CLASS(USkeletalMeshInstance, UMeshInstance, 0, "Engine")

public:
  virtual ~USkeletalMeshInstance() { ConditionalDestroy(); }
  // The index of the bone named BoneName; negative when there is none.
  virtual INT MatchRefBone(FName BoneName) { return -1; }
  // The bone's frame in world space (its origin is the bone's location) and
  // its rotation; ForceBoneRefresh recomputes the pose.
  virtual FCoords GetBoneCoords(DWORD BoneIndex) { return FCoords(FVector(0.f, 0.f, 0.f)); }
  virtual FRotator GetBoneRotation(DWORD BoneIndex, INT Space) { return FRotator(0, 0, 0); }
  virtual void ForceBoneRefresh(bool bFull) {}
  // Channel operations: blend weights, rates (GetAnimRateOnChannel answers
  // the sequence's frames per second, 30 when the channel or the rate is
  // missing), sequences and frames.
  virtual void SetBlendAlpha(INT Channel, FLOAT Alpha) {}
  virtual FLOAT GetBlendAlpha(INT Channel) { return 0.f; }
  // Moves the channel's weight toward Target by Step.
  virtual void UpdateBlendAlpha(INT Channel, FLOAT Target, FLOAT Step) {}
  virtual void SetAnimRate(INT Channel, FLOAT Rate) {}
  virtual FLOAT GetAnimRateOnChannel(INT Channel) { return 30.f; }
  virtual void SetAnimSequence(INT Channel, FName Sequence, INT bRootMotion) {}
  virtual FName GetAnimSequence(INT Channel) { return NAME_None; }
  virtual void CopyAnimation(INT From, INT To) {}
  virtual void SetAnimFrame(INT Channel, FLOAT Frame, INT bFrameUnits) {}
  // Root motion: whether the root bone's motion moves the actor, and how far
  // it moved since last asked. No motion until animation is built.
  virtual UBOOL IsRootMotion() { return 0; }
  virtual FVector GetRootLocationDelta() { return FVector(0.f, 0.f, 0.f); }
};

class UExtendedSkeletalMesh : public USkeletalMesh {
  DECLARE_CLASS(UExtendedSkeletalMesh, USkeletalMesh, 0, "Engine")

public:
  TArrayNoInit<FExtSkelMeshAttachmentSocketDescription> Sockets;
  TArrayNoInit<FExtSkelMeshAttachmentPartDescription> Parts;
  TArrayNoInit<FExtSkelMeshAttachmentGroups> Groups;

  virtual ~UExtendedSkeletalMesh() { ConditionalDestroy(); }
};

class UExtendedSkeletalMeshInstance : public USkeletalMeshInstance {
  DECLARE_CLASS(UExtendedSkeletalMeshInstance, USkeletalMeshInstance, 0, "Engine")

public:
  TArrayNoInit<FExtSkelMeshAttachmentInstance> Attachments;

  virtual ~UExtendedSkeletalMeshInstance() { ConditionalDestroy(); }
};
