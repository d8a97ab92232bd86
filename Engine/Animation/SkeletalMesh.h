// The skeletal mesh asset (reference skeleton, level-of-detail models with
// skin sections, vertex streams and index buffers, bone tags, collision
// spheres and boxes on bones) and its stored form with the conversions of
// older tool output; the skeletal mesh instance; and the extended skeletal
// mesh's attachment records. Engine code may include it.
#pragma once

#include <cstdio>

#include "Core/Foundation/LazyArray.h"
#include "Core/Foundation/String.h"
#include "Engine/Animation/Mesh.h"
#include "Engine/Animation/SkinStream.h"
#include "Engine/Physics/KineticGlue.h"
#include "Engine/Render/IndexBuffer.h"

class AActor;
class FRenderInterface;
class UKMeshProps;
class UMaterial;
class UMeshAnimation;
class UModel;
class USkeletalMeshInstance;

// Where a part goes on an extended skeletal mesh.
struct FExtSkelMeshAttachmentSocketDescription {
  FName SocketName;
  FName BaseMaterialName;  // the base mesh's material slot the part replaces
  INT SocketUnused;        // reserved: stored and saved, read by nothing
  INT bAttachToBone;       // non-zero: the part hangs at BoneName
  FName BoneName;
  FRotator AttachRotation;
  FVector AttachScale;     // nearly zero: (1, 1, 1)
  FVector AttachOffset;
};

// A part that can be attached: its mesh and the material slot it brings.
struct FExtSkelMeshAttachmentPartDescription {
  FName PartName;
  FName PartMaterialName;  // the part mesh's material slot
  INT PartUnused;          // reserved: stored and saved, read by nothing
  FName MeshName;          // a ULodMesh
};

// A named outfit: the part names that make it up, socket by socket.
struct FExtSkelMeshAttachmentGroups {
  FString GroupName;
  TArray<FString> PartNames;
};

// One part attached to an extended skeletal mesh's instance.
struct FExtSkelMeshAttachmentInstance {
  AActor* AttachedActor;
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
  // Collision (SkeletalMeshCollision.cpp): with bone spheres or boxes, the
  // boxes' models are tested at their bones (a line only when the trace asks
  // with 0x10000 or the owner uses bone collision); a ragdoll's bodies take
  // zero-extent lines; otherwise the owner's cylinder.
  UBOOL PointCheck(FCheckResult& Result, AActor* Owner, const FVector& Location, const FVector& Extent,
                   DWORD ExtraNodeFlags) override;
  UBOOL LineCheck(FCheckResult& Result, AActor* Owner, const FVector& End, const FVector& Start,
                  const FVector& Extent, DWORD ExtraNodeFlags, DWORD TraceFlags) override;
  // The bone boxes' and spheres' world box; the cylinder's without either.
  FBox GetCollisionBoundingBox(const AActor* Owner) const override;
  // The world box of the bone boxes' models and the bone spheres, posed.
  FBox CalcPrimBox(USkeletalMeshInstance* Instance);
  UClass* MeshGetInstanceClass() override;
  INT MemFootprint(INT bSkipLazy) override;
  virtual void ReportMemoryFootprint(FILE* File, INT Arg) {}
  void Precache(FRenderInterface* RI);
  // The bone named Name (a tag stands for its bone); -1 when none.
  INT MatchRefBone(FName Name);
  // Places Attachment at the bone or tag of Base's mesh that its
  // AttachBoneName names; 0 when nothing matches.
  virtual INT SetAttachmentLocation(AActor* Base, AActor* Attachment);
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
  // The ragdoll that drives the physics bones (Engine/Physics/KineticRagdoll.cpp).
  FKineticRagdoll KRagdoll;

  virtual ~USkeletalMeshInstance() { ConditionalDestroy(); }
  // Ends the ragdoll, then the object's destroy; the destructor frees every
  // array.
  void Destroy() override;
  // The base's data; on archives that are not persistent also the linkups'
  // objects, channels, scalers, rotation and offset controllers, the local
  // pose, debug joints and SpaceBases. Packages store none of it.
  void Serialize(FArchive& Ar) override;

  // ---- The mesh-instance interface (SkeletalMeshInstance.cpp) ----
  // Empties the pose, scalers and controllers; relinks the sets to Mesh.
  void SetMesh(UMesh* InMesh) override;
  void ResetMesh() override;
  // Advances every channel: blends, tweens, frames, notifies (one a pass, at
  // most four passes) and end events. The instance may delete itself at the
  // end when its actor's mesh replaced it meanwhile: callers must not touch
  // it after a call that ran notifies.
  INT UpdateAnimation(FLOAT DeltaTime) override;
  INT PlayAnim(INT Channel, FName Sequence, FLOAT Rate, FLOAT TweenTime, INT bLoop, INT bRootMotion) override;
  INT GetAnimCount() override;
  void* GetAnimIndexed(INT Index) override;
  void* GetAnimNamed(FName Name) override;
  FName AnimGetName(void* Seq) override;
  FName AnimGetGroup(void* Seq) override;
  INT AnimIsInGroup(void* Seq, FName Group) override;
  FLOAT AnimGetFrameCount(void* Seq) override;
  FLOAT AnimGetRate(void* Seq) override;
  INT AnimGetNotifyCount(void* Seq) override;
  FLOAT AnimGetNotifyTime(void* Seq, INT Index) override;
  FString AnimGetNotifyText(void* Seq, INT Index) override;
  UAnimNotify* AnimGetNotifyObject(void* Seq, INT Index) override;
  INT IsAnimating(INT Channel) override;
  using UMeshInstance::StopAnimating;
  INT FreezeAnimAt(FLOAT Time, INT Channel) override;
  void PauseAnim() override;
  void ResumeAnim() override;
  INT IsAnimTweening(INT Channel) override;
  INT IsAnimLooping(INT Channel) override;
  INT IsAnimPastLastFrame(INT Channel) override;
  INT AnimStopLooping(INT Channel) override;
  FName GetActiveAnimSequence(INT Channel) override;
  FLOAT GetActiveAnimRate(INT Channel) override;
  FLOAT GetActiveAnimFrame(INT Channel) override;
  FName GetFirstAnimSeqName() override;
  FName GetNextAnimSeqName(FName Name) override;
  void SetAnimFrame(INT Channel, FLOAT Frame, INT bFrameUnits) override;
  INT AnimForcePose(FName Sequence, FLOAT Frame, FLOAT Delta, INT Channel) override;
  // Evaluates the pose into SpaceBases (SkeletalPose.cpp). Task: 0 render,
  // 1 joint query, 2 bone or tag query, 3 root only, 4 forced refresh.
  void GetFrame(AActor* Owner, FLevelSceneNode* SceneNode, FVector* ResultVerts, INT Size, INT& LODRequest,
                DWORD Task) override;
  void MeshToWorld(FMatrix& M) override;
  // Sets the mesh's scale (shared by every instance of it).
  void SetScale(FVector Scale) override;
  void GetMeshVerts(AActor* Owner, FVector* Verts, INT Size, INT& LODRequest) override { LODRequest = 0; }
  // The material of slot Index (SkeletalRender.cpp): Owner's skin for it;
  // else a nonzero slot's mesh material; else Owner's first skin; else the
  // slot's mesh material, the first for a slot past the end, or null.
  UMaterial* GetMaterial(INT Index, AActor* Owner) override;
  // Draws the instance for Actor's record (SkeletalRender.cpp): the pose
  // brought up to date, the skinning palette, then every section of the
  // first level-of-detail model in batches, with its material and each
  // projector.
  void Render(FDynamicActor* Actor, FLevelSceneNode* SceneNode, TList<FDynamicLight*>* Lights,
              TList<FProjectorRenderInfo*>* Projectors, FRenderInterface* RI) override;

  // ---- Linking animation sets ----
  // Links Anim (for RefMesh's bones) unless it is linked; 1.
  INT SetSkelAnim(UMeshAnimation* Anim, USkeletalMesh* RefMesh);
  // Rebuilds the bone links of every linkup built for another mesh.
  void ActualizeAnimLinkups();
  UMeshAnimation* FindAnimObjectForSequence(FName Sequence);
  UMeshAnimation* CurrentSkelAnim(INT Channel);
  UMeshAnimation* GetSkelAnim(const FString& Name);
  INT RemoveSkelAnim(UMeshAnimation* Anim);
  // By name; an empty name removes every linkup but the first and Keep.
  UMeshAnimation* RemoveSkelAnim(const FString& Name, UMeshAnimation* Keep);
  // As RemoveSkelAnim, destroying the removed sets; the number removed.
  INT DestroySkelAnim(const FString& Name, UMeshAnimation* Keep);
  INT DestroySkelAnim(INT Index, UMeshAnimation* Keep);
  void DumpSkelAnim() {}
  // Links the mesh's default set when nothing is linked.
  void VerifyAnimationPresent();

  // ---- Channels ----
  // 0 outside 0..256; otherwise grows Channels (zeroed) to hold Channel.
  INT ValidateAnimChannel(INT Channel);
  UBOOL IsExistingChannel(INT Channel) const { return Channel >= 0 && Channel < Channels.Num(); }
  // Zeroes the rates of every channel; with bClearAll also the controllers
  // and every upper channel's weight and sequence.
  INT StopAnimating(INT bClearAll);
  INT StopAnimating() override { return StopAnimating(0); }
  virtual void SetAnimSequence(INT Channel, FName Sequence, INT bRootMotion);
  virtual FName GetAnimSequence(INT Channel);
  FLOAT GetAnimFrame(INT Channel);
  virtual void SetAnimRate(INT Channel, FLOAT Rate);
  // The frames per second of the channel's sequence; 30 when missing.
  virtual FLOAT GetAnimRateOnChannel(INT Channel);
  INT EnableChannelNotify(INT Channel, INT bEnable);
  INT LockRootMotion(INT bLock);
  INT SetBlendParams(INT Channel, FLOAT Alpha, FLOAT InTime, FLOAT OutTime, FName BoneName, INT bGlobalPose);
  virtual void SetBlendAlpha(INT Channel, FLOAT Alpha);
  virtual FLOAT GetBlendAlpha(INT Channel);
  // Moves the channel's weight toward Target by Step.
  virtual void UpdateBlendAlpha(INT Channel, FLOAT Target, FLOAT Step);
  void BlendToAlpha(INT Channel, FLOAT Target, FLOAT Time);
  virtual void CopyAnimation(INT From, INT To);

  // ---- Bones (BoneControllers.cpp) ----
  // The bone named BoneName (a tag stands for its bone); -1 when none.
  virtual INT MatchRefBone(FName BoneName);
  INT SetBoneRotation(FName BoneName, FRotator Rotation, INT Space, FLOAT Alpha);
  INT SetBoneLocation(FName BoneName, FVector Offset, FLOAT Alpha);
  INT SetBoneDirection(FName BoneName, FRotator Rotation, FVector Offset, FLOAT Alpha, INT Space);
  INT SetBoneScale(INT Slot, FVector Scale, FName BoneName);
  // The bone's frame in world space (its origin is the bone's location) and
  // its rotation; both refresh a stale pose first.
  virtual FCoords GetBoneCoords(DWORD BoneIndex);
  virtual FRotator GetBoneRotation(DWORD BoneIndex, INT Space);
  FCoords GetTagCoords(FName Tag);
  // Two vectors per bone from bone 1: its mesh-space origin and the unit
  // direction to its parent; the number of bones written.
  INT GetMeshJointsAndNormals(AActor* Owner, TArray<FVector>* Out, INT Unused);
  FVector GetRootLocation();
  FRotator GetRootRotation();
  virtual FVector GetRootLocationDelta();
  FRotator GetRootRotationDelta();
  // Whether a channel extracts its root bone's motion.
  virtual UBOOL IsRootMotion();
  // Evaluates the pose now (task 4 when bFull, else 2).
  virtual void ForceBoneRefresh(bool bFull);
  // Applies scalers and rotation/offset controllers to the local frames.
  void ApplyBoneControllers();
  // Applies bone Bone's direction controllers to its composed frame.
  void ApplyDirectionControllers(INT Bone);

private:
  // Re-evaluates the pose when it is empty or older than this tick.
  void RefreshStalePose();
  // Channel-0 reset after its linkup went away.
  void ResetChannelZero();
  // The same when channel 0's linkup is among the removed indices.
  void ResetChannelZeroIfRemoved(const TArray<INT>& RemovedLinkups);
  // Starts the tween of a PlayAnim on channel Ch.
  void SetupTween(MeshAnimChannel& Ch, FLOAT TweenTime, FLOAT PlainStart, FLOAT NumFrames);
  void ReportAnimEnd(INT Channel);
};

// Links each bone of Mesh to the first bone of Anim with its name (-1 when
// none) into Links; the number matched.
INT LinkAnimBonesToMesh(USkeletalMesh* Mesh, UMeshAnimation* Anim, TArray<INT>& Links);
// The same between Mesh's bones and Other's, into Linkup's links.
INT LinkMeshBonesToMesh(USkeletalMesh* Mesh, USkeletalMesh* Other, MeshAnimLinkup& Linkup);
// Whether both are skeletal meshes with the same bones' parents, bone by bone
// (AnimationNatives.cpp).
INT MeshIsCompatible(UMesh* A, UMesh* B);
// Puts Q in the hemisphere of Ref (negating it when that is closer).
void AlignFQuatWith(FQuat& Q, const FQuat& Ref);
// Replaces C's axes with Q's rotation, keeping its origin.
void FCoordsFromQuaternion_PassThruOrigin(FCoords& C, const FQuat& Q);
// The mesh-space frame of every reference bone of Mesh, in bone order (each
// bone's frame applied to its parent's as a pivot).
void MeshReferencePose(const USkeletalMesh& Mesh, TArray<FCoords>& Out);
// The inverse of ApplyPivot: mesh-space C relative to Parent.
void UndoPivot(FCoords& Out, const FCoords& C, const FCoords& Parent);

// A skeletal mesh that also says where parts go (sockets), which part
// meshes exist (parts) and which parts make up a named outfit (groups).
class UExtendedSkeletalMesh : public USkeletalMesh {
  DECLARE_CLASS(UExtendedSkeletalMesh, USkeletalMesh, 0x40, "Engine")

public:
  TArrayNoInit<FExtSkelMeshAttachmentSocketDescription> AttachmentSockets;
  TArrayNoInit<FExtSkelMeshAttachmentPartDescription> AttachmentParts;
  TArrayNoInit<FExtSkelMeshAttachmentGroups> AttachmentGroups;

  virtual ~UExtendedSkeletalMesh() { ConditionalDestroy(); }
  // The skeletal mesh's stored form, then the sockets, parts and groups
  // (ExtendedSkeletalMesh.cpp). Before licensee version 4 each socket
  // carries three more values, before 6 a legacy hint array follows; both
  // are read and dropped. Damaged counts set the archive's error flag.
  void Serialize(FArchive& Ar) override;
  UClass* MeshGetInstanceClass() override;
  // The skeletal mesh's estimate plus 56 a socket, 16 a part, 20 a group and
  // 12 plus its characters per part name.
  INT MemFootprint(INT bSkipLazy) override;
};

struct ExSkelRenderContext;

// The instance of an extended skeletal mesh: the parts attached to it. It
// draws its own mesh, then every attached part whose mesh is extended with
// the base's pose, palette, transform and lighting, then every other
// attached actor as an actor of its own.
class UExtendedSkeletalMeshInstance : public USkeletalMeshInstance {
  DECLARE_CLASS(UExtendedSkeletalMeshInstance, USkeletalMeshInstance, 0x8, "Engine")

public:
  TArrayNoInit<FExtSkelMeshAttachmentInstance> Attachments;  // never owns the actors

  // The mesh being drawn: the base's, and a part's drawn with it.
  static ExSkelRenderContext BaseMeshContext;
  static ExSkelRenderContext PartMeshContext;
  // Set while parts are drawn: they reuse the base's pose and lighting.
  static INT s_bSuperOptimize;

  virtual ~UExtendedSkeletalMeshInstance() { ConditionalDestroy(); }
  void Render(FDynamicActor* Actor, FLevelSceneNode* SceneNode, TList<FDynamicLight*>* Lights,
              TList<FProjectorRenderInfo*>* Projectors, FRenderInterface* RI) override;
  // Fills Context for this instance's mesh (Attachment is null for the
  // base); 0 when it is not drawn. The base also sets the transform and
  // builds the palette.
  INT _render_ResolveMesh(FExtSkelMeshAttachmentInstance* Attachment, ExSkelRenderContext* Context);
  // Draws the mesh Context resolved.
  void _render_Mesh(FExtSkelMeshAttachmentInstance* Attachment, ExSkelRenderContext* Context, INT bIsPart);
};
