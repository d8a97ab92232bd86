// The BSP model: the level's world geometry and every brush's shape. It holds
// the BSP tree (nodes), the surfaces the nodes belong to, shared vertex and
// vector pools, zones, leaves with their lights, render sections and light
// maps, and stores all of them in packages through Serialize. Every index a
// loaded model holds is checked once, at load: code past the loader may trust
// them. The collision side (point and line checks, bounds, PointRegion and the
// other BSP queries) lives with the movement code in
// Engine/Movement/ModelCollision.cpp. Engine code may include
// it.
#pragma once

#include "Core/Foundation/LazyArray.h"
#include "Core/Foundation/RenderResource.h"
#include "Core/Foundation/VertexStream.h"
#include "Engine/Actors/Actor.h"
#include "Engine/Movement/Primitive.h"

class AZoneInfo;
class ULevel;
class UMaterial;
class FDynamicActor;
class FLevelSceneNode;
class FRenderInterface;
class UPolys;
class URenderDevice;
struct FStaticProjectorInfo;
struct FProjectorRenderInfo;

// Node flags that survive a load (the lowest five bits).
enum EBspNodeFlags : BYTE {
  NF_NotCsg = 0x01,        // the node's polygon bounds no solid (portals)
  NF_NodeFlagsStored = 0x1F,
  NF_IsNew = 0x20,         // made by the latest build; not solid either
};

// Polygon flags the engine's code tests on surfaces and polygons.
enum EPolyFlags : DWORD {
  PF_Invisible = 0x00000001,
  PF_NotSolid = 0x00000008,
  PF_Semisolid = 0x00000020,
  PF_FakeBackdrop = 0x00000080,
  PF_Portal = 0x04000000,
};

// One node of the BSP tree.
struct FBspNode {
  FPlane Plane;             // splitting plane; its front is the positive side
  QWORD ZoneMask;           // bit z set when the node touches zone z
  BYTE NodeFlags;
  INT iVertPool;            // first vertex link of the polygon in Verts
  INT iSurf;                // surface in Surfs
  INT iBack;                // child behind the plane, or -1
  INT iFront;               // child in front, or -1
  INT iPlane;               // next coplanar node, or -1
  INT iCollisionBound;      // start of the node's hull list in LeafHulls, or -1
  INT iRenderBound;         // render bound in Bounds, or -1
  FSphere BoundingSphere;   // around the polygon
  FLOAT Reserved[4];        // stored and loaded, not read
  BYTE iZone[2];            // zone behind and in front
  BYTE NumVertices;
  INT iLeaf[2];             // leaf behind and in front, or -1
  INT iSection;             // render section, or -1 (rebuilt)
  INT iFirstVertex;         // first vertex in its section, or -1 (rebuilt)
  INT iLightMap;            // light map, or -1
  // Projected textures attached to the node; owned by it. Only reference
  // walkers see them, never files.
  TArray<FStaticProjectorInfo*> Projectors;

  // Every field zero, as value-initialisation makes it, but written field by
  // field: a loading array makes each node before reading it, and clearing
  // the whole record first (what an implicit constructor's value-initialisation
  // does) costs several times the stores.
  FBspNode()
      : Plane(0.f, 0.f, 0.f, 0.f), ZoneMask(0), NodeFlags(0), iVertPool(0), iSurf(0), iBack(0), iFront(0), iPlane(0),
        iCollisionBound(0), iRenderBound(0), BoundingSphere(FVector(0.f, 0.f, 0.f), 0.f), Reserved{}, iZone{},
        NumVertices(0), iLeaf{}, iSection(0), iFirstVertex(0), iLightMap(0) {}

  // A node that makes solid for the filter ExtraFlags: it has a polygon and
  // none of the not-solid node flags nor ExtraFlags.
  UBOOL IsCsg(DWORD ExtraFlags = 0) const {
    return NumVertices > 0 && !(NodeFlags & (NF_NotCsg | NF_IsNew | ExtraFlags));
  }

  // 108 bytes in a file; the flags lose every bit above the lowest five on load.
  friend FArchive& operator<<(FArchive& Ar, FBspNode& Node);
};

// A surface shared by coplanar polygons.
struct FBspSurf {
  UMaterial* Material;      // null: the default material
  DWORD PolyFlags;
  INT pBase;                // base point in Points
  INT vNormal;              // normal in Vectors
  INT vTextureU;            // texture axes in Vectors
  INT vTextureV;
  INT iBrushPoly;           // the brush polygon that made it, or -1
  AActor* Actor;            // the brush actor that made it
  FPlane Plane;
  DWORD Reserved;           // stored and loaded, not read
  TArray<INT> Nodes;        // the nodes that use it; rebuilt after load

  friend FArchive& operator<<(FArchive& Ar, FBspSurf& Surf);
};

// A vertex link of a node's polygon.
struct FVert {
  INT pVertex;              // position in Points
  INT iSide;                // the node sharing this edge, or -1

  friend FArchive& operator<<(FArchive& Ar, FVert& Vert) {
    if (appPlainCompactIndex(Ar))
      if (const BYTE* Bytes = Ar.TakeRecordBytes(8)) {
        FRecordBytes(Bytes) >> Vert.pVertex >> Vert.iSide;
        return Ar;
      }
    return Ar << AR_INDEX(Vert.pVertex) << AR_INDEX(Vert.iSide);
  }
};

// A leaf of the BSP tree: an empty convex region.
struct FLeaf {
  INT iZone;
  INT iPermeating;          // first entry of the leaf's light list in Lights, or -1
  QWORD VisibleZones;       // zones visible from the leaf

  friend FArchive& operator<<(FArchive& Ar, FLeaf& Leaf);
};

// Per zone of a model.
struct FZoneProperties {
  AZoneInfo* ZoneActor;     // null: the level info stands for it
  FLOAT LastRenderTime;
  QWORD Connectivity;       // zones this zone connects to
  QWORD Reserved;           // stored and loaded, not read

  friend FArchive& operator<<(FArchive& Ar, FZoneProperties& Zone);
};

// A vertex of a render section: 40 bytes in memory and in files, stored
// position, texture and light-map coordinates, then normal.
struct FBspVertex {
  FVector Position;
  FVector Normal;
  FLOAT U, V;
  FLOAT LightMapU, LightMapV;

  friend FArchive& operator<<(FArchive& Ar, FBspVertex& Vertex) {
    return Ar << Vertex.Position << Vertex.U << Vertex.V << Vertex.LightMapU << Vertex.LightMapV << Vertex.Normal;
  }
};
static_assert(sizeof(FBspVertex) == 40, "ten floats");

// The vertex stream of a render section. Stored as its vertex array, with one
// dropped word in packages below licensee version 9.
class FBspVertexStream : public FVertexStream {
public:
  // A section holds up to 65534 vertices, past the default array limit.
  TArray<FBspVertex, INT, 65535> Vertices;

  INT GetStride() override { return INT(sizeof(FBspVertex)); }
  INT GetSize() override { return Vertices.Num() * INT(sizeof(FBspVertex)); }
  INT GetComponents(FVertexComponent* Components) override;
  INT NumVerts() override { return Vertices.Num(); }
  void Empty() override { Vertices.Empty(); }
  void GetStreamData(void* Dest) override;
  void* GetStaticData() override { return Vertices.GetData(); }

  friend FArchive& operator<<(FArchive& Ar, FBspVertexStream& Stream);
};

// A batch of BSP polygons that share material, flag group and light-map page.
class FBspSection {
public:
  FBspVertexStream Vertices;
  INT NumNodes = 0;
  UMaterial* Material = nullptr;
  DWORD PolyFlags = 0;            // the surfaces' flags masked with 0x2400000
  INT iLightMapTexture = INDEX_NONE;

  friend FArchive& operator<<(FArchive& Ar, FBspSection& Section);
};

// One light's shadow bitmap on a light map: one bit per texel of the covered
// rectangle (bit 0 of a byte is the leftmost of its eight texels), rows padded
// to whole bytes.
struct FLightBitmap {
  AActor* LightActor = nullptr;
  TArray<BYTE> Bits;
  INT Placement = 0;
  INT Rows = 0;
  INT RowStride = 0;              // bytes per row
  // The covered rectangle in light-map texels, inclusive.
  INT MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;

  // Whether the rows can be read: a stride of at most a page row (64 bytes,
  // 512 texels), at most 512 rows, and the bits hold every row. The loader
  // refuses a model with one that is not; the illuminator skips it.
  UBOOL HasSoundRows() const;

  friend FArchive& operator<<(FArchive& Ar, FLightBitmap& Bitmap);
};

// The light map of one lit surface group: a one-mip texture of format 5,
// clamped in U and V, SizeX by SizeY texels at (OffsetX, OffsetY) on its page.
// Its texels are lit on demand from the zone's ambient light and each light's
// bitmap, and kept in GCache (LightMap.cpp).
class FLightMap : public FTexture {
public:
  INT iTexture = INDEX_NONE;      // page in LightMapTextures
  INT iSurf = INDEX_NONE;
  INT iZone = INDEX_NONE;         // zone whose ambient light applies
  INT OffsetX = 0, OffsetY = 0;
  INT SizeX = 0, SizeY = 0;
  FMatrix WorldToLightMap;        // world to light-map texel space
  // World position of texel (0, 0)'s corner and the world step from one
  // texel to the next along x and y.
  FVector Origin = FVector(0.f, 0.f, 0.f);
  FVector UAxis = FVector(0.f, 0.f, 0.f);
  FVector VAxis = FVector(0.f, 0.f, 0.f);
  TArray<FLightBitmap> Bitmaps;
  ULevel* Level = nullptr;        // set by the page that hands the map out
  // Dynamic lights that touched the map (never saved): they get light
  // records when it is lit, and add nothing to its texels.
  TArray<AActor*> DynamicLights;

  // Whether the map lies on its 512 x 512 page: sizes 0 to 512, offsets from
  // 0, the map within the page. The loader refuses a model with one that
  // does not.
  UBOOL FitsPage() const;

  INT GetWidth() override { return SizeX; }
  INT GetHeight() override { return SizeY; }
  INT GetFirstMip() override { return 0; }
  INT GetNumMips() override { return 1; }
  ETextureFormat GetFormat() override { return TEXF_RGBA8; }
  INT GetUClamp() override { return 1; }
  INT GetVClamp() override { return 1; }
  void* GetRawTextureData(INT MipIndex) override { return nullptr; }
  // Lights the map (from GCache when still valid) and writes SizeY rows of
  // SizeX colours to Dest, DestStride bytes apart.
  void GetTextureData(INT MipIndex, void* Dest, INT DestStride, ETextureFormat Format, INT Flags) override;
  void UnloadAllMips() override {}
  void UnloadRawTextureData(INT MipIndex) override {}
  UTexture* GetUTexture() override { return nullptr; }

  friend FArchive& operator<<(FArchive& Ar, FLightMap& LightMap);
};

// The texels of a light-map page (512 by 512), loaded from the package only
// while they are copied.
class FStaticLightMapTexture : public FTexture {
public:
  TLazyArray<BYTE> Data;
  BYTE Format = 0;
  INT Width = 0, Height = 0;

  INT GetWidth() override { return Width; }
  INT GetHeight() override { return Height; }
  INT GetFirstMip() override { return 0; }
  INT GetNumMips() override { return 1; }
  ETextureFormat GetFormat() override { return ETextureFormat(Format); }
  INT GetUClamp() override { return 1; }
  INT GetVClamp() override { return 1; }
  // Loads the data and answers it.
  void* GetRawTextureData(INT MipIndex) override;
  // Loads the data, copies it to Dest as Height rows of Width texels of its
  // format, DestStride bytes apart (no more than the data holds), and unloads
  // it again.
  void GetTextureData(INT MipIndex, void* Dest, INT DestStride, ETextureFormat Format, INT Flags) override;
  void UnloadAllMips() override {}
  void UnloadRawTextureData(INT MipIndex) override { Data.Unload(); }
  UTexture* GetUTexture() override { return nullptr; }

  friend FArchive& operator<<(FArchive& Ar, FStaticLightMapTexture& Texture);
};

// A light-map page: a 512 by 512 composite of the light maps placed on it,
// and its stored texels.
class FLightMapTexture : public FCompositeTexture {
public:
  ULevel* Level = nullptr;
  TArray<INT> LightMaps;
  FStaticLightMapTexture StaticTexture;

  INT GetWidth() override { return 512; }
  INT GetHeight() override { return 512; }
  INT GetFirstMip() override { return 0; }
  INT GetNumMips() override { return 1; }
  ETextureFormat GetFormat() override { return TEXF_RGBA8; }
  INT GetUClamp() override { return 0; }
  INT GetVClamp() override { return 0; }
  INT GetNumChildren() override { return LightMaps.Num(); }
  // The level model's light map at position ChildIndex of LightMaps, with its
  // offset; the map learns the page's level. Null when there is no such map.
  FTexture* GetChild(INT ChildIndex, INT* ChildX, INT* ChildY) override;

  friend FArchive& operator<<(FArchive& Ar, FLightMapTexture& Texture);
};

class UModel : public UPrimitive {
  DECLARE_CLASS(UModel, UPrimitive, 0, "Engine")

public:
  static constexpr INT MaxZones = 64;

  UPolys* Polys;
  TTransArray<FBspNode> Nodes;
  TTransArray<FVert> Verts;
  TTransArray<FVector> Vectors;
  TTransArray<FVector> Points;
  TTransArray<FBspSurf> Surfs;
  TArray<FBox> Bounds;
  TArray<INT> LeafHulls;
  TArray<FLeaf> Leaves;
  TArray<AActor*> Lights;          // per-leaf runs of light actors, each ended by null
  TArray<FBspSection> Sections;
  TArray<FLightMapTexture> LightMapTextures;
  TArray<FLightMap> LightMaps;
  TArray<INT> DirtyLightMaps;      // not saved
  INT RootOutside;                 // 1: the space outside every node is empty
  INT Linked;
  INT NumSharedSides;
  INT NumZones;
  FZoneProperties Zones[MaxZones];

  // Empty, with RootOutside 1 and no polygon list.
  UModel();
  virtual ~UModel() { ConditionalDestroy(); }

  // Stored form after the primitive's: Vectors and Points (not in transaction
  // archives), nodes, surfaces, vertex links, shared sides, zones, polygon
  // list (preloaded), bounds, hulls, leaves, lights, root state, sections,
  // light maps and pages. A loaded model whose counts or indices lie outside
  // their arrays, or whose node links revisit a node, sets the archive's
  // error flag (the loader refuses the file).
  void Serialize(FArchive& Ar) override;
  // Rebuilds each surface's node list.
  void PostLoad() override;
  void Destroy() override;
  // Moves the polygon list along when it shares the model's outer.
  void Rename(const TCHAR* NewName = nullptr, UObject* NewOuter = nullptr) override;
  using UObject::Modify;
  // Records the polygon list for undo.
  void Modify(INT DoTransArrays);

  // Empties the model's arrays (the surface data too with EmptySurfInfo), and
  // with EmptyPolys gives it a new, empty polygon list; zones reset.
  void EmptyModel(INT EmptySurfInfo, INT EmptyPolys);
  // Bounds from the polygon list's vertices; empty without polygons.
  void BuildBound();
  // Releases the spare capacity of the model's arrays.
  void ShrinkModel();
  // True when the data passes the load checks; Why names the first fault.
  UBOOL CheckIndices(FString* Why = nullptr) const;

  // Collision (Engine/Movement/ModelCollision.cpp). Points and lines walk the
  // tree; boxes clip against the solid leaves' hulls. A brush owner's model
  // is tested in the owner's space. A model without nodes answers RootOutside.
  UBOOL PointCheck(FCheckResult& Result, AActor* Owner, const FVector& Location, const FVector& Extent,
                   DWORD ExtraNodeFlags) override;
  UBOOL LineCheck(FCheckResult& Result, AActor* Owner, const FVector& End, const FVector& Start,
                  const FVector& Extent, DWORD ExtraNodeFlags, DWORD TraceFlags) override;
  FBox GetRenderBoundingBox(const AActor* Owner) override;
  FBox GetCollisionBoundingBox(const AActor* Owner) const override;
  UBOOL UseCylinderCollision(const AActor* Owner) override { return 0; }
  // Half the size and the centre of the collision bounding box.
  FVector GetEncroachExtent(AActor* Owner) override;
  FVector GetEncroachCenter(AActor* Owner) override;

  // The zone, leaf and zone number of a location (model space); LevelZone
  // stands for a zone without actor and for a model without nodes.
  virtual FPointRegion PointRegion(AZoneInfo* LevelZone, FVector Location) const;
  // Appends the leaves that Box (model space) touches; a leaf may come
  // more than once (ModelRender.cpp).
  void BoxLeaves(const FBox& Box, TArray<INT>& Leaves) const;
  // Render sections from the nodes' polygons: one per material, flag group
  // and light-map page, each below 65535 vertices.
  void BuildRenderData();
  // Drops the sections (and the device's copies of them when given one).
  void ClearRenderData(URenderDevice* RenDev);
  // Models are lit through light maps, never by this.
  // Draws the outline of the brush actor of Record (an editor aid): its
  // polygons' edges as lines in the brush's colour, halved unless it is
  // selected; static brushes only when selected (never in the game).
  void Render(FDynamicActor* Record, FLevelSceneNode* SceneNode, FRenderInterface* RI);
  void Illuminate(AActor* Owner, INT bDynamic) {}
  // The nodes of the polygons that face against Direction and meet the
  // convex volume bounded by Box and by Planes (positive side inside); fills
  // Result and returns its count.
  INT ConvexVolumeMultiCheck(const FBox& Box, const FPlane* Planes, INT NumPlanes, const FVector& Direction,
                             TArray<INT>& Result);
  // Gives BSP node iNode's polygon a projection that stays with it: a static
  // record of the polygon (clipped to Frustum's six planes when given), with
  // facing and depth fades and mask coordinates (ModelProjector.cpp).
  void AttachProjector(INT iNode, FProjectorRenderInfo* Info, const FPlane* Frustum);
  // The polygon flags of the surface of BSP node iNode (0 when out of range).
  DWORD NodeSurfaceFlags(INT iNode) const;

  // The model's polygon list, or null.
  UPolys* GetPolys() const { return Polys; }
  // True when the line (model space) crosses no solid part of the model.
  UBOOL FastLineCheck(FVector End, FVector Start);

private:
  void ReleaseStaticProjectors();
};
