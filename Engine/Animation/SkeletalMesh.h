// The skeletal mesh asset (reference skeleton, level-of-detail models with
// skin sections, vertex streams and index buffers, bone tags, collision
// spheres and boxes on bones) and its stored form with the conversions of
// older tool output; the skeletal mesh instance; and the extended skeletal
// mesh's attachment records. The instance's bone and channel operations and
// the extended classes' behaviour are inert until they land: no bone is ever
// found and placing an attachment at a bone does nothing. Engine code may
// include it.
#pragma once

#include <cstdio>

#include "Core/Foundation/LazyArray.h"
#include "Core/Foundation/String.h"
#include "Engine/Animation/Mesh.h"
#include "Engine/Animation/SkinStream.h"
#include "Engine/Render/IndexBuffer.h"

class AActor;
class FRenderInterface;
class UKMeshProps;
class UMaterial;
class UMeshAnimation;
class UModel;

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

// A bone's rest pose relative to its parent.
struct VJointPos {
  FQuat Orientation;
  FVector Position;
  FLOAT Length, XSize, YSize, ZSize;  // kept for the tools
};

struct FMeshBone {
  FName Name;
  DWORD Flags;
  VJointPos BonePos;
  INT ParentIndex;  // the root is its own parent (0); parents precede children
  INT ChildExtra;
  // Stored: name, flags, the eleven floats, ChildExtra, then ParentIndex.
  friend FArchive& operator<<(FArchive& Ar, FMeshBone& B);
};

struct FSkelBoneSphere {
  FName BoneName;
  FVector Offset;  // centre in the bone's frame
  FLOAT Radius;
  FName HitName;   // None before licensee version 20
  friend FArchive& operator<<(FArchive& Ar, FSkelBoneSphere& S);
};

struct FSkelBoneBox {
  FName BoneName;
  FLOAT BoxData[6];  // kept; the box is tested through its collision model
  FName HitName;     // reported as a hit's bone name; None before licensee 20
  friend FArchive& operator<<(FArchive& Ar, FSkelBoneBox& B);
};

// Eight vertex influence indices; never filled here.
struct VertInfIndex {
  _WORD Index[8];
  friend FArchive& operator<<(FArchive& Ar, VertInfIndex& V) {
    for (INT i = 0; i < 8; i++)
      Ar << V.Index[i];
    return Ar;
  }
};

// One draw batch of a section in one variant.
class FBoneRemapTable {
public:
  DWORD FirstIndex = 0;  // into the variant's index buffer
  DWORD NumIndices = 0;
  DWORD MinVertex = 0, MaxVertex = 0;  // recomputed after load
  TArray<BYTE> Bones;    // the palette of the batch
  friend FArchive& operator<<(FArchive& Ar, FBoneRemapTable& T) {
    return Ar << T.FirstIndex << T.NumIndices << T.MinVertex << T.MaxVertex << T.Bones;
  }
};

// Per-vertex tool data: loaded, stored, copied, never read.
struct FSkelMeshWedge {
  DWORD Values[15];
  FLOAT UV[8];
  FColor Color;  // stored from licensee version 22; white before
  friend FArchive& operator<<(FArchive& Ar, FSkelMeshWedge& W);
};
static_assert(sizeof(FSkelMeshWedge) == 96, "the in-memory wedge is 96 bytes");

struct FMeshFace {
  _WORD Values[4];
  friend FArchive& operator<<(FArchive& Ar, FMeshFace& F) {
    return Ar << F.Values[0] << F.Values[1] << F.Values[2] << F.Values[3];
  }
};

// Render variants of a model's skin data: 0 to 2 by the device's skinning
// capability, 3 never drawn here.
constexpr INT SKIN_VARIANTS = 4;
constexpr INT DRAWN_VARIANT = 2;
// The most bones the skinning palette holds.
constexpr INT MAX_SKELETAL_BONES = 128;

class FSkelMeshSection {
public:
  _WORD MaterialIndex = 0;  // into the mesh's MeshMaterials
  _WORD SectionExtra = 0;
  _WORD NumTriangles = 0;   // 0: empty, skipped
  TArray<FBoneRemapTable> BatchLists[SKIN_VARIANTS];
  FDisplayList DisplayList;

  // Lists of the variants not drawn here are emptied once read or written.
  friend FArchive& operator<<(FArchive& Ar, FSkelMeshSection& S);
};

class FStaticLODModel {
public:
  TArray<FSkelMeshSection> Sections;
  FSkelMeshVertexStream SkinStreams[3];
  FSkelMeshVertexStream_LUMEN AltSkinStream;
  FStaticIndexBuffer IndexBuffers[SKIN_VARIANTS];
  FRemappedSkelMeshVertexStream ProjectorStreams[3];
  FRemappedSkelMeshVertexStream_LUMEN AltProjectorStream;
  TLazyArray<FSkelMeshWedge> Wedges;
  TLazyArray<FMeshFace> Faces;

  FStaticLODModel() { PointProjectorStreams(); }
  // Points each projector stream at its variant's skin stream.
  void PointProjectorStreams();
  // Loads the variant the device's skinning capability selects, its index
  // buffer and every section's display list into RI.
  void Precache(FRenderInterface* RI);
  // Drops the data of the variants not drawn here.
  void ReleaseUndrawnVariants();

  friend FArchive& operator<<(FArchive& Ar, FStaticLODModel& M);
};

class USkeletalMesh : public ULodMesh {
  DECLARE_CLASS(USkeletalMesh, ULodMesh, 0x40, "Engine")

public:
  TArrayNoInit<FMeshBone> RefSkeleton;
  INT SkeletonExtra;
  TArrayNoInit<FStaticLODModel> LODModels;
  UMeshAnimation* DefaultAnimation;
  USkeletalMesh* DefaultAnimationMesh;  // only old packages store it
  TArrayNoInit<FCoords> RefBasesInverse;  // filled by the first pose evaluation
  TArrayNoInit<VertInfIndex> InfluenceIndex;
  TArrayNoInit<FName> TagNames;
  TArrayNoInit<FName> TagBoneNames;
  TArrayNoInit<FCoords> TagCoords;
  TArrayNoInit<FSkelBoneSphere> BoneSpheres;
  TArrayNoInit<FSkelBoneBox> BoneBoxes;
  INT CollisionExtra;
  TArrayNoInit<UModel*> BoneBoxModels;  // one per bone box; owned
  UKMeshProps* MeshProps;               // owned
  INT PropsExtra;

  virtual ~USkeletalMesh() { ConditionalDestroy(); }
  void PostLoad() override;
  void Destroy() override;
  // The stored form after the LOD mesh's, at the archive's licensee version;
  // damaged data (counts, indices and ranges that do not fit) sets the
  // archive's error flag.
  void Serialize(FArchive& Ar) override;
  void FixOuterReferences() override;
  UBOOL UseCylinderCollision(const AActor* Owner) override;
  UClass* MeshGetInstanceClass() override;
  INT MemFootprint(INT bSkipLazy) override;
  virtual void ReportMemoryFootprint(FILE* File, INT Arg) {}
  void Precache(FRenderInterface* RI);
  // Places Attachment at its AttachBoneName bone of Base's mesh.
  virtual void SetAttachmentLocation(AActor* Base, AActor* Attachment) {}
};

// One animation set linked to an instance, with its bone map for a mesh.
struct MeshAnimLinkup {
  UMeshAnimation* Anim;     // null in the linkup of a mesh its owner animates
  USkeletalMesh* LinkedMesh;  // the mesh CachedLinks was built for
  TArray<INT> CachedLinks;  // per mesh bone: the set's track of that name, or -1
};

// One animation channel; new channels are all zeros. Frames are normalised
// (0 to 1 over the sequence), negative while tweening in.
struct MeshAnimChannel {
  INT LinkupIndex;  // into AnimLinkups; -1 or out of range: none
  FName AnimSequence;
  FLOAT AnimRate;   // normalised units per second; negative: movement-driven
  FLOAT AnimFrame;
  FLOAT AnimLast;   // 1 - 1/frame count
  FLOAT TweenRate;
  FLOAT OldAnimRate;
  FLOAT RateFactor;  // the sequence's rate over its frame count
  FLOAT PausedAnimRate, PausedTweenRate;
  INT bAnimLoop;
  INT bAnimNotify;
  INT bBlending;
  INT bNotifyDisabled;
  INT bGlobalPose;
  FLOAT BlendAlpha;
  FLOAT BlendInTime;
  FLOAT BlendOutTime;
  FLOAT BlendTimeLeft;
  FLOAT BlendTarget;
  FLOAT TweenAlpha;
  INT StartBone;
  FLOAT TweenStartFrame;
  FName TweenSequence;
  INT bRootMotion;
  // Root-motion bookkeeping of the key-track reader.
  FVector LastRootKeyLocation;
  FQuat LastRootKeyRotation;
  FVector RootDelta;
  FQuat RootKeyRotation;
  FLOAT LastRootKeyTime;
};

// A bone controller: a rotation and offset applied to a bone, found by name.
struct MeshBoneDirector {
  INT Bone;
  FName BoneName;
  FRotator Rotation;
  FVector Offset;
  INT bWorldSpace;  // direction controllers: a world-space direction
  FLOAT RotationAlpha;
  FLOAT OffsetAlpha;
};

// A per-bone scaling slot.
struct MeshBoneScaler {
  INT Bone;  // -1: empty slot
  FName BoneName;
  FVector Scale;
  FCoords ScalerExtra;  // not read
};

class USkeletalMeshInstance : public ULodMeshInstance {
  DECLARE_CLASS(USkeletalMeshInstance, ULodMeshInstance, 0x8, "Engine")

public:
  TArrayNoInit<MeshAnimLinkup> AnimLinkups;  // searched in this order
  TArrayNoInit<FCoords> SpaceBases;          // the pose, one mesh-space frame per bone
  FCoords MeshCoords;
  INT LODIndex;
  FLOAT LODLevel;
  TArrayNoInit<MeshAnimChannel> Channels;    // channel 0 is the base channel
  TArrayNoInit<MeshBoneScaler> BoneScalers;
  TArrayNoInit<MeshBoneDirector> BoneDirectors;
  TArrayNoInit<MeshBoneDirector> DirectionDirectors;
  INT NotifyChannel;  // the channel whose notify is being fired
  INT AnimEndChannel;  // the channel whose end is being reported
  TArrayNoInit<FQuat> LocalRotations;
  TArrayNoInit<FVector> LocalPositions;
  INT bPoseEvaluated;
  TArrayNoInit<FVector> DebugJointPositions;
  TArrayNoInit<INT> DebugJointParents;
  INT bForceRefPose;
  INT RootMotionLock;
  FVector RootLocation;
  FRotator RootRotation;
  FVector LastRootLocation;
  FCoords RootReferenceCoords;
  INT bRootDirty;
  FCoords PinnedRootCoords;
  FCoords RootCoords;
  FVector RootMotionDelta;
  FQuat RootMotionRotation;
  TArrayNoInit<INT> PhysicsDrivenBones;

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
  // Root motion: whether the root bone's motion moves the actor, and how far
  // it moved since last asked. No motion until animation is built.
  virtual UBOOL IsRootMotion() { return 0; }
  virtual FVector GetRootLocationDelta() { return FVector(0.f, 0.f, 0.f); }
};

class UExtendedSkeletalMesh : public USkeletalMesh {
  DECLARE_CLASS(UExtendedSkeletalMesh, USkeletalMesh, 0x40, "Engine")

public:
  TArrayNoInit<FExtSkelMeshAttachmentSocketDescription> Sockets;
  TArrayNoInit<FExtSkelMeshAttachmentPartDescription> Parts;
  TArrayNoInit<FExtSkelMeshAttachmentGroups> Groups;

  virtual ~UExtendedSkeletalMesh() { ConditionalDestroy(); }
};

class UExtendedSkeletalMeshInstance : public USkeletalMeshInstance {
  DECLARE_CLASS(UExtendedSkeletalMeshInstance, USkeletalMeshInstance, 0x8, "Engine")

public:
  TArrayNoInit<FExtSkelMeshAttachmentInstance> Attachments;

  virtual ~UExtendedSkeletalMeshInstance() { ConditionalDestroy(); }
};
