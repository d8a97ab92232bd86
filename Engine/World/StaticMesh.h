// The static mesh: a rigid, pre-built triangle mesh stored in a package, its
// vertex streams, sections, material records and collision tree, its stored
// form at every licensee gate, and the actor that places one in a level. After
// a load only the streams the renderer draws stay in memory: float positions,
// colours, float tangents, byte normals and 16-bit texture coordinates with a
// per-stream scale and offset. Collision answers through the kDOP tree. Engine
// code may include it.
#pragma once

#include "Core/Foundation/LazyArray.h"
#include "Core/Foundation/VertexStream.h"
#include "Engine/Movement/KDopTree.h"
#include "Engine/Movement/Primitive.h"
#include "Engine/Render/IndexBuffer.h"

class AActor;
class FRenderInterface;
class FStaticMeshDistanceFadeStream;
class UMaterial;

// The mesh's vertices grouped into spheres for per-vertex distance fading:
// each vertex's sphere and the spheres (mesh space).
struct FBoundingSphereSubGroup : FEngineAllocated {
  TArray<_WORD> VertexToSphere;
  TArray<FSphere> Spheres;

  // One alpha per sphere from its centre's squared distance to ViewPoint
  // (the inverse curve with Inverse), then byte v of Stream the alpha of
  // vertex v's sphere; an empty stream first gets one zero byte a vertex.
  void UpdateFadeValues(FStaticMeshDistanceFadeStream* Stream, const FVector& ViewPoint, FLOAT NearSquared,
                        FLOAT FarSquared, bool Inverse);
};

// The fade alphas, linear in the squared distance d2 from Centre to
// ViewPoint, truncated and clamped to 0..255: 255 at the near distance and 0
// at the far one, or the inverse. Equal distances give 0 and 255 (the
// division's infinity saturates), and the inverse curve 0 at the view point.
BYTE GetDistanceFadeAlpha(const FVector& Centre, const FVector& ViewPoint, FLOAT NearSquared, FLOAT FarSquared);
BYTE GetInverseDistanceFadeAlpha(const FVector& Centre, const FVector& ViewPoint, FLOAT NearSquared,
                                 FLOAT FarSquared);

// ---- Vertex records ----------------------------------------------------------

// A float normal, tangent or binormal.
typedef FVector FStaticMeshNormal;

struct FStaticMeshUV {
  FLOAT U = 0.f, V = 0.f;
  friend FArchive& operator<<(FArchive& Ar, FStaticMeshUV& UV) { return Ar << UV.U << UV.V; }
};

// Texture coordinates as two signed 16-bit values; the stream's UVScale and
// UVOffset turn them back into floats.
struct FStaticMeshUV_LUMEN {
  SWORD U = 0, V = 0;
  friend FArchive& operator<<(FArchive& Ar, FStaticMeshUV_LUMEN& UV) { return Ar << UV.U << UV.V; }
};

// A normal packed in 32 bits: Z in bits 22 to 31, Y in 11 to 21, X in 0 to 10,
// each two's complement of its field's width.
struct FStaticMeshNormal_LUMEN {
  DWORD Packed = 0;
  FStaticMeshNormal_LUMEN() = default;
  // From the safe unit vector: X and Y times 1023, Z times 511, truncated and
  // clamped to their fields; a zero vector packs to 0.
  explicit FStaticMeshNormal_LUMEN(const FVector& V);
  friend FArchive& operator<<(FArchive& Ar, FStaticMeshNormal_LUMEN& N) { return Ar << N.Packed; }
};

// A normal as three signed bytes with six fraction bits (1.0 is 64).
struct FStaticMeshNormal_ORB {
  SBYTE X = 0, Y = 0, Z = 0;
  FStaticMeshNormal_ORB() = default;
  // From the safe unit vector, each component times 64 rounded to the nearest.
  explicit FStaticMeshNormal_ORB(const FVector& V);
  // Each byte times 1/64.
  FVector Decode() const { return FVector(X * 0.015625f, Y * 0.015625f, Z * 0.015625f); }
  friend FArchive& operator<<(FArchive& Ar, FStaticMeshNormal_ORB& N) { return Ar << N.X << N.Y << N.Z; }
};
static_assert(sizeof(FStaticMeshNormal_ORB) == 3, "three bytes a vertex");

// The position and normal of the old single stream.
struct FStaticMeshVertex_LEGACY {
  FVector Position, Normal;
  friend FArchive& operator<<(FArchive& Ar, FStaticMeshVertex_LEGACY& V) { return Ar << V.Position << V.Normal; }
};

// The tangent and binormal of the old tangent stream.
struct FStaticMeshTangentBinormal {
  FVector Tangent, Binormal;
  friend FArchive& operator<<(FArchive& Ar, FStaticMeshTangentBinormal& T) { return Ar << T.Tangent << T.Binormal; }
};

// ---- Vertex streams ----------------------------------------------------------

// Every stream's data is a dynamic array with a 16-bit count. The stored form
// is the array (count, then the elements); streams of the old forms are
// followed by a tail (StreamTail).

class FStaticMeshPositionStream : public TVertexStream<FVector> {
public:
  FStaticMeshPositionStream() : TVertexStream<FVector>(CT_Float3, FVF_Position) {}
};

class FStaticMeshNormalStream : public TVertexStream<FStaticMeshNormal> {
public:
  FStaticMeshNormalStream() : TVertexStream<FStaticMeshNormal>(CT_Float3, FVF_Normal) {}
};

class FStaticMeshTangentStream : public TVertexStream<FStaticMeshNormal> {
public:
  FStaticMeshTangentStream() : TVertexStream<FStaticMeshNormal>(CT_Float3, FVF_Tangent) {}
};

class FStaticMeshBinormalStream : public TVertexStream<FStaticMeshNormal> {
public:
  FStaticMeshBinormalStream() : TVertexStream<FStaticMeshNormal>(CT_Float3, FVF_Binormal) {}
};

class FStaticMeshColorStream : public TVertexStream<FColor> {
public:
  FStaticMeshColorStream() : TVertexStream<FColor>(CT_Color, FVF_Specular) {}
};

class FStaticMeshUVStream : public TVertexStream<FStaticMeshUV> {
public:
  INT CoordinateIndex = 0;
  FStaticMeshUVStream() : TVertexStream<FStaticMeshUV>(CT_Float2, FVF_TexCoord0) {}
  INT GetComponents(FVertexComponent* Components) override;
  // The vertices (a tail before version 9), then CoordinateIndex.
  friend FArchive& operator<<(FArchive& Ar, FStaticMeshUVStream& S);
};

class FStaticMeshUVStream_LUMEN : public TVertexStream<FStaticMeshUV_LUMEN> {
public:
  INT CoordinateIndex = 0;
  FLOAT UVScale = 1.f;
  FLOAT UVOffset = 0.f;
  FStaticMeshUVStream_LUMEN() : TVertexStream<FStaticMeshUV_LUMEN>(CT_PackedUV, FVF_TexCoord0) {}
  INT GetComponents(FVertexComponent* Components) override;
  // The vertices, CoordinateIndex, UVScale, UVOffset.
  friend FArchive& operator<<(FArchive& Ar, FStaticMeshUVStream_LUMEN& S);
  // Coordinate i of vertex v as a float: stored value times UVScale plus UVOffset.
  FLOAT DecodeU(INT v) const { return Vertices(v).U * UVScale + UVOffset; }
  FLOAT DecodeV(INT v) const { return Vertices(v).V * UVScale + UVOffset; }
};

class FStaticMeshNormalStream_LUMEN : public TVertexStream<FStaticMeshNormal_LUMEN> {
public:
  FStaticMeshNormalStream_LUMEN() : TVertexStream<FStaticMeshNormal_LUMEN>(CT_PackedNormal4, FVF_Normal) {}
  // Bumps the revision, then packs Source vertex by vertex.
  FStaticMeshNormalStream_LUMEN& operator=(const TVertexStream<FStaticMeshNormal>& Source);
};

class FStaticMeshTangentStream_LUMEN : public TVertexStream<FStaticMeshNormal_LUMEN> {
public:
  FStaticMeshTangentStream_LUMEN() : TVertexStream<FStaticMeshNormal_LUMEN>(CT_PackedNormal4, FVF_Tangent) {}
  FStaticMeshTangentStream_LUMEN& operator=(const TVertexStream<FStaticMeshNormal>& Source);
};

class FStaticMeshBinormalStream_LUMEN : public TVertexStream<FStaticMeshNormal_LUMEN> {
public:
  FStaticMeshBinormalStream_LUMEN() : TVertexStream<FStaticMeshNormal_LUMEN>(CT_PackedNormal4, FVF_Binormal) {}
};

class FStaticMeshNormalStream_ORB : public TVertexStream<FStaticMeshNormal_ORB> {
public:
  FStaticMeshNormalStream_ORB() : TVertexStream<FStaticMeshNormal_ORB>(CT_PackedNormal3, FVF_Normal) {}
  // Bumps the revision, then encodes Source vertex by vertex.
  FStaticMeshNormalStream_ORB& operator=(const TVertexStream<FStaticMeshNormal>& Source);
};

// Position and normal in one record: two components.
class FStaticMeshVertexStream_LEGACY : public TVertexStream<FStaticMeshVertex_LEGACY> {
public:
  FStaticMeshVertexStream_LEGACY() : TVertexStream<FStaticMeshVertex_LEGACY>(CT_Float3, FVF_Position) {}
  INT GetComponents(FVertexComponent* Components) override;
};

// Tangent and binormal in one record: two components.
class FStaticMeshTangentBinormalStream_LEGACY : public TVertexStream<FStaticMeshTangentBinormal> {
public:
  FStaticMeshTangentBinormalStream_LEGACY() : TVertexStream<FStaticMeshTangentBinormal>(CT_Float3, FVF_Tangent) {}
  INT GetComponents(FVertexComponent* Components) override;
};

// ---- Records -------------------------------------------------------------

// A run of IndexBuffer drawn with one material: section i draws with material i.
struct FStaticMeshSection {
  INT IsStrip = 0;  // nonzero: the indices are one triangle strip
  _WORD FirstIndex = 0;
  _WORD MinVertexIndex = 65535, MaxVertexIndex = 65535;
  _WORD NumTriangles = 0;   // as a list
  _WORD NumPrimitives = 0;  // to draw; 0 is never drawn
  FDisplayList DisplayList;  // the renderer's, never stored

  // The indices the section draws: a strip's primitives plus two, or three a
  // triangle.
  INT NumIndices() const { return NumPrimitives ? (IsStrip ? NumPrimitives + 2 : NumPrimitives * 3) : 0; }

  // 14 bytes: IsStrip, then the five words.
  friend FArchive& operator<<(FArchive& Ar, FStaticMeshSection& S) {
    return Ar << S.IsStrip << S.FirstIndex << S.MinVertexIndex << S.MaxVertexIndex << S.NumTriangles
              << S.NumPrimitives;
  }
};

// A material slot. The bools are words whose first bit is the value, as
// script sees them; the Old copies are native, compared by PostEditChange.
struct FStaticMeshMaterial {
  static constexpr DWORD Set = 0x80000000u;  // the value's bit in each bool word
  UMaterial* Material = nullptr;
  DWORD EnableCollision = 0;
  DWORD OldEnableCollision = 0;
  DWORD DisableCastShadows = 0;
  DWORD OldDisableCastShadows = 0;
  DWORD NODRAW = 0;  // the section of the same index is neither drawn nor projected on
};

// A build triangle as the editor stored it; nothing reads it at run time.
struct FStaticMeshTriangle {
  static constexpr INT MaxUVs = 8;
  FVector Vertices[3];
  FVector CornerVectors[3];
  FStaticMeshUV UVs[MaxUVs][3];  // set-major: set i's corners 0, 1, 2
  FColor Colors[3];
  INT MaterialIndex = 0;
  DWORD SmoothingMask = 0;
  INT NumUVs = 0;  // at most MaxUVs; more refuses the record
  DWORD Unstored[2] = {0, 0};
  DWORD ExtraValue = 0;

  friend FArchive& operator<<(FArchive& Ar, FStaticMeshTriangle& T);
};

// ---- The mesh ----------------------------------------------------------------

class UStaticMesh : public UPrimitive {
  DECLARE_CLASS(UStaticMesh, UPrimitive, 0x2040, "Engine")

public:
  // Bits of StaticMeshFlags, the six script bools in declaration order.
  static constexpr DWORD UseSimpleLineCollision = 0x80000000u;
  static constexpr DWORD UseSimpleBoxCollision = 0x40000000u;
  static constexpr DWORD UseSimpleKineticCollision = 0x20000000u;
  static constexpr DWORD bGameDiscardCollisionModel = 0x10000000u;
  static constexpr DWORD bAllowTriList = 0x08000000u;
  static constexpr DWORD bAllowTriStrip = 0x04000000u;
  // The version InternalVersion is saved as.
  static constexpr INT CurrentInternalVersion = 12;

  TArray<FStaticMeshSection> Sections;
  FStaticMeshPositionStream VertexStream;
  FStaticMeshNormalStream NormalStream;  // empty after a load
  FStaticMeshTangentStream TangentStream;
  FStaticMeshColorStream ColorStream;
  TArray<FStaticMeshUVStream> UVStreams;  // empty after a load
  TArray<FStaticMeshUVStream_LUMEN> UVStreams_LUMEN;  // the UV sets that are drawn
  FStaticMeshNormalStream_LUMEN NormalStream_LUMEN;    // empty after a load
  FStaticMeshTangentStream_LUMEN TangentStream_LUMEN;  // empty after a load
  FStaticMeshNormalStream_ORB NormalStream_ORB;        // the normals that are drawn
  FStaticIndexBuffer IndexBuffer;
  FStaticIndexBuffer AuxIndexBuffer;  // empty after a load
  TArrayNoInit<FStaticMeshMaterial> Materials;
  UPrimitive* CollisionModel = nullptr;
  FkDOPTree kDOPTree;
  FkDOPTree ExtraKDOPTree;  // empty after a load
  // Host: the six script bools share one word, as script packs them.
  DWORD StaticMeshFlags;
  INT bNoVertexColors = 0;
  INT bUpdateStreams = 1;
  TLazyArray<FStaticMeshTriangle> RawTriangles;
  INT InternalVersion = 0;
  INT CarriedValue = 0;  // only carried through the file
  UObject* PhysicsProps = nullptr;  // a UKMeshProps
  TArray<void*> PhysicsGeometries;
  TArray<FVector> PhysicsGeometryScales;
  FBoundingSphereSubGroup* BoundingSphereGroup = nullptr;

  void StaticConstructor();
  virtual ~UStaticMesh() { ConditionalDestroy(); }

  // The stored body after the tagged properties, at every licensee gate. A
  // loaded mesh whose sections, indices or streams do not fit its vertices
  // sets the archive's error flag and is refused.
  void Serialize(FArchive& Ar) override;
  void PostLoad() override;
  // Releases the rigid-body geometries and the sphere group, then the base.
  void Destroy() override;
  // With a new outer, a collision model sharing the mesh's outer moves with it.
  void Rename(const TCHAR* NewName = nullptr, UObject* NewOuter = nullptr) override;

  // PostEditChange and the stream upkeep. GetSkin: the owner's skin Index,
  // else that material record's material, else the built-in default static
  // mesh material.
  UMaterial* GetSkin(AActor* Owner, INT Index);
  // Once (while bUpdateStreams): empties ColorStream when no material of the
  // owner needs vertex colours (sets bNoVertexColors), and the byte normals
  // and tangents under pixel program 226.
  void UpdateStreams(AActor* Owner);
  // Float normals, three a vertex, on GMem (the caller's mark frees them);
  // null without byte normals.
  FLOAT* DecodeNormalStream();
  // Hands each non-empty stream and the index buffer to the renderer.
  void Precache(FRenderInterface* RI);
  // *Needed = 1 when a shader material's vertex shader reads tangents.
  void isTangentStreamNeeded(INT* Needed) const;
  // Rebuilds when a record's collision or shadow bool changed or tangent
  // presence no longer matches the materials.
  void PostEditChange() override;
  void Build();
  // Strips or reordered lists through Stripify; sections keep their list
  // indices when it gives nothing.
  void BuildStrips();
  void ValidateUVCompression() {}
  // Groups the vertices into spheres for per-vertex fading, once: a vertex
  // joins the first sphere containing it, else grows the nearest one within
  // GrowDistance (1000 when 0), else starts one of Radius (500 when 0).
  virtual void CreateBoundingSphereArray(FLOAT Radius, FLOAT GrowDistance);
  // Vertex Index's drawn normal; the caller keeps Index below its count.
  FVector GetNormal(INT Index) const { return NormalStream_ORB.Vertices(Index).Decode(); }
  // One 16-bit UV stream per float stream, in order (see the source).
  void GenerateLUMENUVStreams();
  // Where the stored form is damaged: sections past the index buffer,
  // indices or ranges past the vertices, streams neither empty nor one per
  // vertex, more than eight UV sets. Empty when sound.
  FString CheckStreams() const;

  // Collision. An owner with bUseCylinderCollision collides as its cylinder;
  // else a collision model answers where the simple bools allow (lines:
  // UseSimpleLineCollision, boxes and point checks: UseSimpleBoxCollision).
  // A line check with TB_ShadowTrace (0x100) skips both. Otherwise the tree
  // answers, in the owner's space. A line hit's time is
  // pulled back (0.1 for traces of 1 to 40 units, 4 units' worth for longer,
  // 0.1 unit's for shorter); a swept box that starts touching the mesh is
  // tried again from 5 units back. Hits without a material get the first
  // record's. A mesh without tree nodes is never hit. A collision model
  // that is a static mesh may pass the call on to its own, a few deep at
  // most (meshes naming each other end there and answer with their trees).
  UBOOL PointCheck(FCheckResult& Result, AActor* Owner, const FVector& Location, const FVector& Extent,
                   DWORD ExtraNodeFlags) override;
  UBOOL LineCheck(FCheckResult& Result, AActor* Owner, const FVector& End, const FVector& Start,
                  const FVector& Extent, DWORD ExtraNodeFlags, DWORD TraceFlags) override;
  // BoundingBox, in mesh space.
  FBox GetRenderBoundingBox(const AActor* Owner) override { return BoundingBox; }
  FSphere GetRenderBoundingSphere(const AActor* Owner) override { return BoundingSphere; }
  // BoundingBox carried into the world by the owner's transform (its eight
  // corners enclosed).
  FBox GetCollisionBoundingBox(const AActor* Owner) const override;
  // The owner's bUseCylinderCollision.
  UBOOL UseCylinderCollision(const AActor* Owner) override;
  // Half the size and the centre of the collision bounding box.
  FVector GetEncroachExtent(AActor* Owner) override;
  FVector GetEncroachCenter(AActor* Owner) override;

private:
  // CollisionModel, or null while the calls passed on to collision models
  // are already as deep as they may go.
  UPrimitive* UsableCollisionModel() const;
};
