// Mesh bases and the mesh-instance interface. A mesh asset (UMesh and its
// subclasses) is shared by every actor drawing it; the per-actor state (the
// animation played, the pose, render flags) lives in a mesh instance that the
// mesh makes on demand (MeshGetInstance) and stores in the actor, or in
// itself when there is no actor. Everyone else (actors, animation natives,
// renderer, collision) talks to the instance through the virtual interface
// below, in its fixed slot order; the base answers are the inert ones a mesh
// kind without animation gives. Engine code may include it.
#pragma once

#include "Core/Foundation/List.h"
#include "Engine/Movement/Primitive.h"

class AActor;
class FDynamicActor;
class FDynamicLight;
class FLevelSceneNode;
class FRenderInterface;
class UAnimNotify;
class UMaterial;
class UMeshInstance;
struct FProjectorRenderInfo;

// Object flags of a made instance: public, transient, standalone.
constexpr DWORD MESH_INSTANCE_FLAGS = 0x84004u;

class UMesh : public UPrimitive {
  DECLARE_CLASS(UMesh, UPrimitive, 0, "Engine")

public:
  // The instance used without an actor, or for an actor being destroyed.
  UMeshInstance* DefaultInstance;

  virtual ~UMesh() { ConditionalDestroy(); }
  // After the primitive's data the default instance, for archives that are
  // not persistent only (a package stores nothing for it).
  void Serialize(FArchive& Ar) override;

  // The class of instance to make: none here (a plain UMeshInstance).
  virtual UClass* MeshGetInstanceClass() { return nullptr; }
  // Owner's instance of this mesh, made on first request; without an owner,
  // or for one being destroyed, the mesh's DefaultInstance. An instance of
  // another mesh or actor found in the owner is discarded (or, mid-update,
  // marked to delete itself) and replaced.
  virtual UMeshInstance* MeshGetInstance(const AActor* Owner);
};

// One mesh material: flags kept for the tools, and the material slot a
// section using it draws with.
struct FMeshMaterial {
  DWORD MaterialFlags;
  INT TextureIndex;
  friend FArchive& operator<<(FArchive& Ar, FMeshMaterial& M) { return Ar << M.MaterialFlags << M.TextureIndex; }
};

// The stored version of a level-of-detail mesh's own data, written always.
constexpr INT LODMESH_VERSION = 5;

class ULodMesh : public UMesh {
  DECLARE_CLASS(ULodMesh, UMesh, 0x40, "Engine")

public:
  INT MeshVersion;
  FVector MeshScale;
  FVector MeshOrigin;
  FRotator MeshRotation;
  TArrayNoInit<UMaterial*> Materials;
  TArrayNoInit<FMeshMaterial> MeshMaterials;

  virtual ~ULodMesh() { ConditionalDestroy(); }
  // Reads either the current layout or the legacy one (stored version below
  // 5, whose extra records are dropped); always writes version 5.
  void Serialize(FArchive& Ar) override;
  UClass* MeshGetInstanceClass() override;
  // Estimated bytes in use; none for the base.
  virtual INT MemFootprint(INT bSkipLazy) { return 0; }
};

class UMeshInstance : public UPrimitive {
  DECLARE_CLASS(UMeshInstance, UPrimitive, 0, "Engine")

public:
  virtual ~UMeshInstance() { ConditionalDestroy(); }

  // The primitive checks and bounds are the mesh's (GetMesh() must be set).
  UBOOL PointCheck(FCheckResult& Result, AActor* Owner, const FVector& Location, const FVector& Extent,
                   DWORD ExtraNodeFlags) override;
  UBOOL LineCheck(FCheckResult& Result, AActor* Owner, const FVector& End, const FVector& Start, const FVector& Extent,
                  DWORD ExtraNodeFlags, DWORD TraceFlags) override;
  FBox GetRenderBoundingBox(const AActor* Owner) override;
  FSphere GetRenderBoundingSphere(const AActor* Owner) override;
  using UPrimitive::GetCollisionBoundingBox;

  // The interface, in slot order (1 to 44).
  virtual AActor* GetActor() { return nullptr; }
  virtual void SetActor(AActor* InActor) {}
  virtual UMesh* GetMesh() { return nullptr; }
  virtual void SetMesh(UMesh* InMesh) {}
  virtual void SetStatus(INT InStatus) {}
  virtual INT GetStatus() { return 0; }
  // Resets the animation state (a respawned actor starts afresh).
  virtual void ResetMesh() {}
  virtual INT UpdateAnimation(FLOAT DeltaTime) { return 0; }
  // Starts a sequence on a channel; 0 when it cannot.
  virtual INT PlayAnim(INT Channel, FName Sequence, FLOAT Rate, FLOAT TweenTime, INT bLoop, INT bRootMotion) {
    return 0;
  }
  virtual INT GetAnimCount() { return 0; }
  // Sequence handles are opaque outside the instance class that made them.
  virtual void* GetAnimIndexed(INT Index) { return nullptr; }
  virtual void* GetAnimNamed(FName Name) { return nullptr; }
  virtual FName AnimGetName(void* Seq) { return NAME_None; }
  virtual FName AnimGetGroup(void* Seq) { return NAME_None; }
  virtual INT AnimIsInGroup(void* Seq, FName Group) { return 0; }
  virtual FLOAT AnimGetFrameCount(void* Seq) { return 0.f; }
  virtual FLOAT AnimGetRate(void* Seq) { return 15.f; }
  virtual INT AnimGetNotifyCount(void* Seq) { return 0; }
  virtual FLOAT AnimGetNotifyTime(void* Seq, INT Index) { return 0.f; }
  virtual FString AnimGetNotifyText(void* Seq, INT Index) { return FString(); }
  virtual UAnimNotify* AnimGetNotifyObject(void* Seq, INT Index) { return nullptr; }
  virtual INT IsAnimating(INT Channel) { return 0; }
  virtual INT StopAnimating() { return 0; }
  virtual INT FreezeAnimAt(FLOAT Time, INT Channel) { return 0; }
  virtual void PauseAnim() {}
  virtual void ResumeAnim() {}
  virtual INT IsAnimTweening(INT Channel) { return 0; }
  virtual INT IsAnimLooping(INT Channel) { return 0; }
  virtual INT IsAnimPastLastFrame(INT Channel) { return 0; }
  virtual INT AnimStopLooping(INT Channel) { return 0; }
  virtual FName GetActiveAnimSequence(INT Channel) { return NAME_None; }
  virtual FLOAT GetActiveAnimRate(INT Channel) { return 0.f; }
  virtual FLOAT GetActiveAnimFrame(INT Channel) { return 0.f; }
  virtual FName GetFirstAnimSeqName() { return NAME_None; }
  virtual FName GetNextAnimSeqName(FName Name) { return NAME_None; }
  virtual void SetAnimFrame(INT Channel, FLOAT Frame, INT bFrameUnits) {}
  virtual INT AnimForcePose(FName Sequence, FLOAT Frame, FLOAT Delta, INT Channel) { return 0; }
  // The mesh's collision box for Owner.
  virtual FBox GetCollisionBoundingBox(AActor* Owner);
  virtual UMaterial* GetMaterial(INT Index, AActor* Owner) { return nullptr; }
  virtual void GetFrame(AActor* Owner, FLevelSceneNode* SceneNode, FVector* ResultVerts, INT Size, INT& LODRequest,
                        DWORD Task) {}
  // The mesh-to-world transform; the identity here.
  virtual void MeshToWorld(FMatrix& M) { M = FMatrix::Identity; }
  virtual void Render(FDynamicActor* Actor, FLevelSceneNode* SceneNode, TList<FDynamicLight*>* Lights,
                      TList<FProjectorRenderInfo*>* Projectors, FRenderInterface* RI) {}
  virtual void SetScale(FVector Scale) {}
};

class ULodMeshInstance : public UMeshInstance {
  DECLARE_CLASS(ULodMeshInstance, UMeshInstance, 0x8, "Engine")

public:
  // Bits of Status.
  static constexpr INT STATUS_Updating = 1;       // inside its animation update
  static constexpr INT STATUS_DeleteAfterUpdate = 2;

  UMesh* Mesh;
  AActor* Actor;
  INT Status;
  QWORD LastPoseTick;    // GTicks at the last full pose evaluation
  FLOAT LastPoseFrame;   // channel 0's frame then
  INT bWireframe;
  INT bIgnoreMeshOrigin;
  INT bIgnoreMeshOffsets;

  virtual ~ULodMeshInstance() { ConditionalDestroy(); }

  AActor* GetActor() override { return Actor; }
  void SetActor(AActor* InActor) override { Actor = InActor; }
  UMesh* GetMesh() override { return Mesh; }
  void SetMesh(UMesh* InMesh) override { Mesh = InMesh; }
  void SetStatus(INT InStatus) override { Status = InStatus; }
  INT GetStatus() override { return Status; }
  // Slot 44: the mesh's vertices for Owner (none here).
  virtual void GetMeshVerts(AActor* Owner, FVector* Verts, INT Size, INT& LODRequest) {}
};
