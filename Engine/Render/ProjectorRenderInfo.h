// The render side of projectors: the reference-counted record an attached
// projector shares with every surface it reaches (actor projector lists, BSP
// nodes, terrain sectors, clipped static geometry, the level's dynamic list),
// the pool the records come from, and the static records those surfaces keep.
// Engine code may include it; the renderers call Render at draw time and drop
// a record that answers 0.
#pragma once

#include "Core/Foundation/MathTypes.h"
#include "Core/Foundation/MemPool.h"
#include "Core/Object/Object.h"

class AProjector;
class FSceneNode;
class UBitmapMaterial;
class UMaterial;

// Kinds of projection (the projector's Archetype byte).
enum EProjectorArchetype : BYTE {
  PA_Default = 0,
  PA_Shadow = 2,
  PA_Lit = 3,
  PA_RefPose = 4,  // skeletal meshes only
};

// Kinds of surface a projection is drawn on; each has its built-in materials.
enum EProjectorClass : INT {
  PC_BSP = 1,
  PC_Terrain = 2,
  PC_StaticMesh = 3,
  PC_SkeletalMesh = 4,
  PC_ClippedStaticMesh = 6,
};

// Record flags.
constexpr INT PRF_Perspective = 0x1;
constexpr INT PRF_ProjectAnyway = 0x2;  // drawn also where surfaces refuse projectors
constexpr INT PRF_Gradient = 0x4;       // fades along the projection direction
constexpr INT PRF_RenderFlag8 = 0x8;
constexpr INT PRF_NoBackfaceFade = 0x10;

struct FProjectorRenderInfo : FEngineAllocated {
  AProjector* Projector;   // the owner; null once detached or abandoned
  INT ReferenceCount;      // holders of the record
  DOUBLE LastRenderTime;   // time of the last draw-time test; 0 not yet drawn
  DOUBLE Expires;          // time after which holders drop it; 0 never
  UMaterial* Material;
  UMaterial* GradientMaterial;
  INT GroupMask;           // actor groups it reaches; 0 all
  INT Archetype;           // EProjectorArchetype
  INT BlendEquation;
  INT SrcBlend;
  INT DstBlend;
  FMatrix Matrix;          // world to projected texture coordinates
  FMatrix InverseMatrix;
  FLOAT ProjectionDepth;
  FVector Origin;
  FVector Direction;
  FVector BoxCenter;
  FVector BoxExtent;
  FPlane FrustumPlanes[6];  // normals point into the frustum
  FMatrix GradientMatrix;
  INT Flags;               // PRF_*
  INT MaterialOptionA;
  INT MaterialOptionB;
  INT MaterialOptionC;
  FColor TransparentFactor;
  FColor TransparentColor;
  FColor MaterialColor;

  // A record no projector owns: no reference, never expiring.
  FProjectorRenderInfo();

  // Snapshot of P's settings, with no reference yet and the given expiry.
  void Initialize(AProjector* P, FLOAT ExpireTime);
  // Refreshes the matrices from the projector's texture matrix.
  void SetMatrix(const FMatrix& TextureMatrix);
  // The draw-time test at Time (level seconds): 1 while the record lives
  // (stamping LastRenderTime); 0 once it expired, having dropped the
  // caller's reference. A record with Expires 0 lives for ever; an expiring
  // one also dies when more than a second passed since its last draw.
  INT Render(DOUBLE Time);
  FProjectorRenderInfo* AddReference() {
    ReferenceCount++;
    return this;
  }
  // Drops one reference; at none the record is released.
  void RemoveReference();
  // Hands the record back to the pool, or deletes it when it came from the heap.
  static void Release(FProjectorRenderInfo* Info);
  // A record from the pool, or from the heap when the pool is full; the pool
  // is made on first use.
  static FProjectorRenderInfo* Allocate();

  // The built-in projector material for surface class Class, prepared with
  // this record's material, archetype, blend settings, options and colour.
  UMaterial* GetProjectorMaterial(FSceneNode* SceneNode, EProjectorClass Class, UBitmapMaterial* Mask, INT Switch11,
                                  BYTE AlphaFunction, BYTE AlphaRef);
  static UMaterial* GetProjectorMaterial(FSceneNode* SceneNode, UMaterial* Projected, EProjectorArchetype Archetype,
                                         EProjectorClass Class, UBitmapMaterial* Mask, BYTE BlendEquation,
                                         BYTE SrcBlend, BYTE DstBlend, INT Switch11, BYTE AlphaFunction, BYTE AlphaRef,
                                         INT OptionA, INT OptionB, INT OptionC, FColor Color);

  // Sets the projected-draw shader variables from the record: the matrix,
  // the two colours, the direction (w 1 with PRF_NoBackfaceFade) and the
  // origin (w the reciprocal of ProjectionDepth with PRF_Gradient and a depth).
  void SetShaderVariables() const;

  // Lets a reference walker see the materials the record keeps.
  void SerializeReferences(FArchive& Ar);
};

// The pool of records: 128 in one block.
typedef TMemPool<FProjectorRenderInfo, 128> FProjectorRenderInfoPool;
// Made by the first attach; null before.
extern FProjectorRenderInfoPool* GProjectorRenderInfoPool;

// The alpha mask of surface material Surface that a projection drawn over it
// must respect: the mask bitmap, its texture-coordinate index, the state-byte
// 11 switch and the alpha test to draw it with. Mask, CoordinateIndex and
// Switch11 start as null, 0 and 0; the alpha bytes are written only when found.
void GetAlphaMaterialForProjector(UBitmapMaterial*& Mask, INT& CoordinateIndex, INT& Switch11, BYTE& AlphaFunction,
                                  BYTE& AlphaRef, UMaterial* Surface);

// Mask texture coordinates of a static projection's vertex.
struct FStaticProjectorUV {
  FLOAT U, V;
};

// One vertex of a static projection: world position and fade.
struct FStaticProjectorVertex {
  FVector Position;
  FLOAT Fade;
};

// A projection fixed to a surface at attach time (a BSP polygon, a section of
// a static mesh): its own vertices, optional mask coordinates and, for meshes,
// a triangle list. Owned by its surface, deleted with delete; it holds one
// reference on its render record.
struct FStaticProjectorInfo : FEngineAllocated {
  FProjectorRenderInfo* RenderInfo = nullptr;
  UBitmapMaterial* BitmapMaterial = nullptr;  // the surface's alpha mask, or null
  TArray<FStaticProjectorVertex> Vertices;
  TArray<FStaticProjectorUV> TexCoords;  // mask coordinates, one per vertex, or none
  TArray<_WORD> Indices;        // triangle list; empty for a polygon
  INT Switch11 = 0;
  BYTE AlphaFunction = 0;
  BYTE AlphaRef = 0;
  INT MatrixValid = 0;  // set: Matrix, captured at attachment, maps the vertices
  FMatrix Matrix;
};
