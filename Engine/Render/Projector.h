// The projector actor: throws a texture onto the world along its viewing
// direction (decals, blob shadows, headlight pools). It computes its frustum
// and texture matrices, makes one render record for itself and hands it to
// the BSP, terrain sectors, static meshes and actors it reaches. Script drives
// it through five natives, game code through Attach, Detach and Abandon.
// Engine code may include it.
#pragma once

#include "Engine/Actors/Actor.h"
#include "Engine/Movement/Primitive.h"
#include "Engine/Render/ProjectorRenderInfo.h"

class ATerrainInfo;

class AProjector : public AActor {
  DECLARE_CLASS(AProjector, AActor, 0, "Engine")

public:
  // Flag bools, first declared in the top bit.
  static constexpr DWORD bGradient = 0x80000000u;
  static constexpr DWORD bProjectorFlag_40000000 = 0x40000000u;  // not read natively
  static constexpr DWORD bLevelWide = 0x20000000u;
  static constexpr DWORD bOnBsp = 0x10000000u;
  static constexpr DWORD bOnTerrain = 0x08000000u;
  static constexpr DWORD bOnStaticMeshes = 0x04000000u;
  static constexpr DWORD bProjectorFlag_02000000 = 0x02000000u;  // not read natively
  static constexpr DWORD bOnActors = 0x01000000u;
  static constexpr DWORD bClipBsp = 0x00800000u;
  static constexpr DWORD bClipStaticMeshes = 0x00400000u;
  static constexpr DWORD bClipTriangles = 0x00200000u;
  static constexpr DWORD bProjectAnyway = 0x00100000u;
  static constexpr DWORD bNoBackfaceFade = 0x00080000u;
  static constexpr DWORD bRenderFlag8 = 0x00040000u;
  static constexpr DWORD bMaterialOptionA = 0x00020000u;
  static constexpr DWORD bMaterialOptionB = 0x00010000u;
  static constexpr DWORD bMaterialOptionC = 0x00008000u;

  BYTE Archetype;      // EProjectorArchetype
  BYTE BlendEquation;  // EZulBlendEquation
  BYTE SrcBlend;       // EZulBlendFunction
  BYTE DstBlend;
  UMaterial* ProjectedMaterial;  // without it the projector does nothing
  INT FieldOfView;               // full opening in degrees; 0 parallel
  INT ProjectionDepth;
  FColor TransparentFactor;
  FColor TransparentColor;
  FColor MaterialColor;
  DWORD ProjectorFlags;
  FName TagFilter;             // when set, only actors of this tag receive it
  FPlane FrustumPlanes[6];     // normals point into the frustum
  FVector FrustumVertices[8];  // 0-3 on the projector plane, 4-7 at the far end
  FBox Bounds;
  FProjectorRenderInfo* RenderInfo;  // the current record; none while detached
  UMaterial* GradientMaterial;
  FMatrix GradientMatrix;
  FMatrix TextureMatrix;
  // With bOnStaticMeshes, terrain under a projection rising above this height
  // ignores the far plane of the frustum.
  FLOAT HeightLimit;

  virtual ~AProjector() { ConditionalDestroy(); }

  // Operations AProjector adds, in slot order.
  // Attaches a fresh record to what the projector reaches: Target alone when
  // given, else the level (only Only among the actors when given).
  virtual void Attach(AActor* Only, AActor* Target);
  // Lets every holder drop the record at its next draw (Force: also as never
  // drawn) and forgets it.
  virtual void Detach(INT Force);
  // Forgets the record, which lives on until it expires.
  virtual void Abandon();
  // Frustum, bounds and texture matrices from location, rotation and material.
  virtual void CalcMatrix();

  void Modify() override { UObject::Modify(); }
  void Destroy() override;
  void PostEditChange() override;
  void PostEditMove() override;
  void PostEditLoad() override;
  UBOOL ShouldTrace(AActor* Other, DWORD TraceFlags) override;
  UPrimitive* GetPrimitive() override;
  void TickSpecial(FLOAT DeltaSeconds) override;

  // Whether the texture client lets projections attach and expiring ones
  // live: always while there is none.
  static UBOOL TextureClientReady();
  // Half the opening, in radians.
  FLOAT HalfFieldOfView() const { return (FLOAT)FieldOfView * 0.5f * 3.14159265f / 180.f; }
  // Passes when the projector's group mask is 0 or shares a bit with Other's.
  UBOOL GroupMaskPasses(const AActor* Other) const { return !ProjectorMask || (ProjectorMask & Other->ProjectorMask); }
  // Group-mask bit that makes a level-wide terrain walk project straight down.
  static constexpr DWORD ProjectDownOnTerrain = 1u << 26;

  DECLARE_FUNCTION(execDetachActor);
  DECLARE_FUNCTION(execAttachActor);
  DECLARE_FUNCTION(execAbandonProjector);
  DECLARE_FUNCTION(execDetachProjector);
  DECLARE_FUNCTION(execAttachProjector);

private:
  // The choices for one receiving actor (static mesh or not, clipped or not).
  void AttachToActor(AActor* Actor);
  // Whether Actor may receive the projection at all.
  UBOOL AcceptsProjection(AActor* Actor) const;
  // Hands the record to each of Terrain's sectors that Bounds reaches, with
  // the heightmap rectangle it covers there.
  void AttachToTerrain(ATerrainInfo* Terrain);
};

// The collision shape all projectors share: the frustum and its bounds.
class UProjectorPrimitive : public UPrimitive {
  DECLARE_CLASS(UProjectorPrimitive, UPrimitive, 0, "Engine")

public:
  virtual ~UProjectorPrimitive() { ConditionalDestroy(); }

  UBOOL PointCheck(FCheckResult& Result, AActor* Owner, const FVector& Location, const FVector& Extent,
                   DWORD ExtraNodeFlags) override;
  UBOOL LineCheck(FCheckResult& Result, AActor* Owner, const FVector& End, const FVector& Start, const FVector& Extent,
                  DWORD ExtraNodeFlags, DWORD TraceFlags) override;
  FBox GetCollisionBoundingBox(const AActor* Owner) const override;
  UBOOL UseCylinderCollision(const AActor* Owner) override { return 0; }
  FVector GetEncroachExtent(AActor* Owner) override;
  FVector GetEncroachCenter(AActor* Owner) override;
  // Clears the shared instance, then destroys the object.
  void Destroy() override;
};

// The shared primitive; made by the first GetPrimitive.
extern UProjectorPrimitive* GProjectorPrimitive;
