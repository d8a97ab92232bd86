// The heightmap terrain: the actor that turns a greyscale height texture into
// a grid of points, the sectors that split the grid for drawing and culling,
// the texture layers that paint it, the streams generated from them, and the
// collision primitive through which traces reach it. Engine code may include
// it.
//
// Grid terms: point (x, y) is global vertex x + y * HeightmapX; quad (x, y)
// lies between points a = (x, y), a+1 = (x+1, y), d = (x+1, y+1) and
// d-1 = (x, y+1). Heights are 0..65535, 32767 at the actor's own height.
#pragma once

#include "Core/Foundation/RenderResource.h"
#include "Core/Foundation/VertexStream.h"
#include "Engine/Actors/Info.h"
#include "Engine/Movement/Primitive.h"
#include "Engine/Render/HitProxies.h"

class AProjector;
class ATerrainInfo;
class FDynamicLight;
class FLevelSceneNode;
struct FProjectorRenderInfo;
class FRenderInterface;
class FVisibilityInterface;
class UMaterial;
class UStaticMesh;
class UTexture;
struct FRenderCaps;
struct FStaticProjectorInfo;

// One texture layer: its colour texture, its coverage (one alpha texel per
// grid point) and its mapping. A layer is used when both Texture and AlphaMap
// are set; the used layers are the leading run of such layers.
struct FTerrainLayer {
  UMaterial* Texture;
  UTexture* AlphaMap;
  FLOAT UScale, VScale;  // magnitudes under 0.0001 act as 1
  FLOAT UPan, VPan;
  BYTE MappingAxis;  // 0 the XY plane, 1 and 2 the two vertical planes
  FLOAT MappingRotation;  // about the vertical axis, in rotator units
  FRotator LayerRotation;
  FMatrix TextureMatrix;  // generated: raw vertex position to texture coordinates
};

// A decoration layer: copies of one small mesh scattered by a density map.
// Only stored and kept here; placement and drawing belong to the decoration
// pass.
struct FDecorationLayer {
  INT bEnabled;
  UTexture* ExtraTexture0;
  UTexture* DensityTexture;
  UTexture* ExtraTexture1;
  UStaticMesh* DecoMesh;
  FRangeVector CullScaleRange;
  FLOAT FadeStartDistance;
  FLOAT FadeEndDistance;
  FRange DensityRange;
  INT TriesPerQuad;
  INT RandomSeed;
  INT bFollowSlope;
  BYTE SectorOrder;
  INT bOnHiddenQuads;
  INT Unused0;
  INT bNeutralColor;
  INT Unused1;
  UTexture* ExtraTexture2;
  FLOAT MinDrawDistance;
  DWORD Unused2;
  INT ShaderType;
  FRange SizeRange;
  void* DisplayList;  // the recorded draw of DecoMesh, owned by the decoration pass

  // Counts the record's bytes only (archives that neither load nor save).
  friend FArchive& operator<<(FArchive& Ar, FDecorationLayer& L);
};

// One placed copy: a 3 x 4 position matrix (rows; the fourth column the
// translation) and its colour.
struct FDecoInfo {
  FLOAT Matrix[3][4];
  FColor Color;
};

// The copies of one layer in one sector.
struct FDecoSectorInfo {
  TArray<FDecoInfo, INT, 2147483616> DecoInfos;
  FVector Location;
  FLOAT Radius = 0.f;
};

// A decoration layer's copies, one element per sector in Sectors order.
struct FDecorationLayerData {
  TArray<FDecoSectorInfo> SectorInfos;

  friend FArchive& operator<<(FArchive& Ar, FDecorationLayerData& D);
};

// The terrain's vertex, 9 bytes: grid x and y, height - 32768 and the static
// colour. The 16-bit values are in host order.
#pragma pack(push, 1)
struct FTerrainVertex {
  _WORD X = 0, Y = 0;
  SWORD Z = 0;
  BYTE R = 0, G = 0, B = 0;
};
#pragma pack(pop)
static_assert(sizeof(FTerrainVertex) == 9, "the terrain vertex is 9 bytes");

// The whole grid's points: position (three signed 16-bit values) and colour
// (three bytes, no alpha).
class FTerrainVertexStream : public FVertexStream {
public:
  TArray<FTerrainVertex, INT, 2147483616> Vertices;

  INT GetStride() override { return (INT)sizeof(FTerrainVertex); }
  INT GetSize() override { return Vertices.Num() * (INT)sizeof(FTerrainVertex); }
  INT GetComponents(FVertexComponent* Components) override;
  INT NumVerts() override { return Vertices.Num(); }
  void GetStreamData(void* Dest) override;
  void* GetStaticData() override;

  friend FArchive& operator<<(FArchive& Ar, FTerrainVertexStream& S);
};

// One layer's weight per grid point (255 full coverage), read as texture
// coordinate Slot (vertex function FVF_LayerWeight0 + Slot for slots 0..7).
class FTerrainWeightStream : public FVertexStream {
public:
  TArray<BYTE, INT, 2147483616> Weights;
  INT Slot = 0;

  INT GetStride() override { return 1; }
  INT GetSize() override { return Weights.Num(); }
  INT GetComponents(FVertexComponent* Components) override;
  INT NumVerts() override { return Weights.Num(); }
  void GetStreamData(void* Dest) override;
  void* GetStaticData() override;

  friend FArchive& operator<<(FArchive& Ar, FTerrainWeightStream& S);
};

// One fade byte per grid point, refreshed for the viewer each frame (255 near,
// 0 beyond the zone's fade end).
class FTerrainDistanceFadeStream : public TVertexStream<BYTE> {
public:
  FTerrainDistanceFadeStream() : TVertexStream<BYTE>(CT_Byte, FVF_DistanceFade) {}
};

// A sector's quads: four global vertex indices per visible quad, drawn as GX
// quads. The index array is the wide one: a sector of up to 256 x 256 quads
// holds more than 65504 indices (the 16-bit array would stop the program).
class FTerrainSectorIndexBuffer : public FIndexBuffer {
public:
  TArray<_WORD, INT, 2147483616> Indices;
  INT NumQuads = 0, NumIndices = 0, MinIndex = 0, MaxIndex = 0;

  INT GetSize() override { return 2 * NumIndices; }
  void GetContents(void* Dest) override;
  INT GetIndexSize() override { return 2; }
  void* GetStaticData() override;
  // Empties the indices and zeroes the counters.
  void Reset();

  friend FArchive& operator<<(FArchive& Ar, FTerrainSectorIndexBuffer& B);
};

// The layers one pass draws, in drawing order; shared by all sectors.
struct FTerrainRenderCombination {
  TArray<INT> Layers;

  friend FArchive& operator<<(FArchive& Ar, FTerrainRenderCombination& C) { return Ar << C.Layers; }
};

struct FTerrainSectorRenderPass {
  INT RenderCombinationNum = 0;

  friend FArchive& operator<<(FArchive& Ar, FTerrainSectorRenderPass& P) { return Ar << P.RenderCombinationNum; }
};

// A light's reach over a sector: one bit per sector point, row-major, lowest
// bit first. Carried by packages only.
struct FTerrainSectorLightInfo {
  AActor* LightActor = nullptr;
  TArray<BYTE> VisibilityBitmap;

  friend FArchive& operator<<(FArchive& Ar, FTerrainSectorLightInfo& L);
};

// A rectangle of QuadsX by QuadsY quads whose first quad is (OffsetX,
// OffsetY). Sector-local point (x, y) indexes the terrain-wide vertex stream
// as (y + OffsetY) * HeightmapX + x + OffsetX.
class UTerrainSector : public UObject {
  DECLARE_CLASS(UTerrainSector, UObject, 0, "Engine")

public:
  FTerrainSectorIndexBuffer IndexBuffer;
  TArray<FTerrainSectorRenderPass> RenderPasses;
  TArray<FTerrainSectorLightInfo> LightInfos;
  ATerrainInfo* Info;
  FBox BoundingBox;  // world space
  INT QuadsX, QuadsY, OffsetX, OffsetY;
  FVector Location;
  FLOAT Radius;
  TArray<FStaticProjectorInfo*> Projectors;
  INT DecoVisible;
  FDisplayList DisplayList;

  UTerrainSector() {}
  virtual ~UTerrainSector() { ConditionalDestroy(); }
  // Releases each static projector record's reference and deletes it.
  void Destroy() override;
  // After the object's data: Info, QuadsX, QuadsY, OffsetX, OffsetY, the box
  // and the light records; other archives visit the generated members too.
  void Serialize(FArchive& Ar) override;

  INT GetGlobalVertex(INT X, INT Y) const;
  INT GetLocalVertex(INT X, INT Y) const { return GetGlobalVertex(X, Y); }
  FVector GetVertexNormal(INT X, INT Y) const;
  // Every point of the sector's quads (the last row and column of points
  // left out) has Layers[Layer].AlphaMap's alpha Alpha.
  UBOOL IsSectorAll(INT Layer, BYTE Alpha) const;
  // Rebuilds the box and the bounding sphere, then, with a render device, the
  // layer passes and the quad indices.
  void GenerateTriangles();
  // The sector has its terrain and its quads lie in that terrain's grid.
  UBOOL LiesInGrid() const;

  // Builds the projector's static record over the sector's visible quads in
  // the rectangle MinX..MaxX, MinY..MaxY (sector-local quads, inclusive): the
  // points lifted off the surface and faded by facing and depth, the
  // triangles the frustum reaches. Expired records go first; a record without
  // triangles is not kept. Virtual, so that tests can record the calls.
  virtual void AttachProjector(AProjector* Projector, FProjectorRenderInfo* RenderInfo, INT MinX, INT MinY, INT MaxX,
                               INT MaxY);
};

// Bit k set when Position lies on or behind Planes[k] (k 0..5); a shape whose
// corners all share a bit is outside the frustum.
INT CheckVertexForProjector(const FVector& Position, const FPlane* Planes);

// A dynamic projector's quads over one sector this frame: the visible quads
// of the sector-local rectangle that its frustum reaches, with the sector's
// global vertex indices. Lives on GMem for one frame.
class FDynamicTerrainProjector : public FIndexBuffer {
public:
  UTerrainSector* Sector = nullptr;
  FProjectorRenderInfo* RenderInfo = nullptr;
  FDynamicTerrainProjector* Next = nullptr;  // the sector's next projector
  INT MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;
  INT NumQuads = 0, MinIndex = 65535, MaxIndex = 0;  // counted by GetContents

  INT GetSize() override { return (MaxX - MinX + 1) * (MaxY - MinY + 1) * 8; }
  INT GetIndexSize() override { return 2; }
  void GetContents(void* Dest) override;
};

// The terrain's collision primitive: traces through it reach the terrain's
// own checks.
class UTerrainPrimitive : public UPrimitive {
  DECLARE_CLASS(UTerrainPrimitive, UPrimitive, 0, "Engine")

public:
  ATerrainInfo* Info;

  virtual ~UTerrainPrimitive() { ConditionalDestroy(); }
  // The base's data, then Info.
  void Serialize(FArchive& Ar) override;
  UBOOL PointCheck(FCheckResult& Result, AActor* Owner, const FVector& Location, const FVector& Extent,
                   DWORD ExtraNodeFlags) override;
  UBOOL LineCheck(FCheckResult& Result, AActor* Owner, const FVector& End, const FVector& Start,
                  const FVector& Extent, DWORD ExtraNodeFlags, DWORD TraceFlags) override;
  void Illuminate(AActor* Owner, UBOOL bDynamic) override {}
};

class ATerrainInfo : public AInfo {
  DECLARE_CLASS(ATerrainInfo, AInfo, 0, "Engine")

public:
  static constexpr DWORD bInverted = 0x80000000u;        // hangs upside down
  static constexpr DWORD bCoarseCollision = 0x40000000u; // physics uses every second point
  static constexpr DWORD bDisabled = 0x20000000u;        // neither drawn, traced nor given physics

  static constexpr DWORD DF_Pending = 1;    // generation asked for by the last load
  static constexpr DWORD DF_Generated = 2;  // everything generated since the last load
  static constexpr INT MaxLayers = 32;
  // The most grid points whose vertices, weights and colours fit the 16-bit
  // arrays; a larger terrain keeps its sectors and bounds only.
  static constexpr INT MaxGridPoints = 65504;
  // The most placement attempts of one decoration layer in one sector: what
  // the largest sector set-up makes (256 x 256 quads) at one a quad. A layer's
  // TriesPerQuad is lowered to keep a sector within it (one at least).
  static constexpr INT MaxSectorDecoTries = 65536;

  INT SectorSize;
  UTexture* HeightmapTexture;
  FVector TerrainScale;
  FTerrainLayer Layers[MaxLayers];
  TArrayNoInit<FDecorationLayer> DecoLayers;
  FLOAT DecoHeightOffset;
  FLOAT DecoDistanceScale;
  FPlane SunlightColor;
  FPlane AmbientColor;
  DWORD TerrainFlags;
  DWORD DataFlags;
  TArray<FDecorationLayerData> DecoLayerData;
  TArray<UTerrainSector*> Sectors;
  INT HeightmapX, HeightmapY;
  INT SectorsX, SectorsY;
  UTerrainPrimitive* Primitive;
  FCoords ToWorld;
  FCoords ToHeightmap;
  // One bit per quad (bit x + y * HeightmapX): set, the quad exists; set, it
  // is split along a+1 to d-1. Stored as properties, with a map's holes.
  TArrayNoInit<DWORD> QuadVisibilityBitmap;
  TArrayNoInit<DWORD> EdgeTurnBitmap;
  TArray<UMaterial*, INT, 2147483616> QuadDomMaterialBitmap;
  TArray<FTerrainRenderCombination> RenderCombinations;
  TArray<FTerrainVertexStream> VertexStreams;
  TArray<FTerrainWeightStream> WeightStreams;
  TArray<FColor> VertexColors;
  INT* DecoSectorOrder;
  UMaterial* DecoMaterial;
  FLOAT MaxDecoExtent;
  FVector DecoViewOrigin;
  FLOAT DecoMaxDistSq, DecoMinDistSq;
  FTerrainDistanceFadeStream* DistanceFadeStream;

  // Writes no script-visible member (layers keep the class defaults; their
  // texture matrices are generated): the coordinate systems of the defaults and
  // an empty fade stream.
  ATerrainInfo();
  virtual ~ATerrainInfo() { ConditionalDestroy(); }

  // Refuses damaged grid data (see RefuseDamagedData), moves a stored
  // location that disagrees with ToWorld onto the grid centre, refits the
  // bitmaps and asks for generation.
  void PostLoad() override;
  void Destroy() override;
  // After the actor's data: the sectors, two legacy arrays (read and
  // dropped, written empty), the sector counts, both coordinate systems, the
  // grid size and the vertex colours.
  void Serialize(FArchive& Ar) override;
  void PostEditChange() override;
  // The collision primitive while the terrain has sectors.
  UPrimitive* GetPrimitive() override;

  // The level loader's call once every object is loaded: the dominant
  // materials, then the height, alpha and decoration maps' bytes are let go
  // (GetHeightmap and generation load them again on demand).
  void PostLevelLoad();

  // Grid size 0 without HeightmapTexture, or when HeightmapTexture cannot
  // give a grid (one warning, and the texture is let go); the bitmaps refit;
  // sectors rebuilt when their count changes.
  void SetupSectors();
  void CalcCoords();
  // Generates once after a load: Update when a load asked for it.
  void CheckComputeDataOnLoad();
  // Regenerates the layer matrices, vertices, weights and sector triangles of
  // the grid rectangle (EndX, EndY of 0: the whole grid).
  void Update(FLOAT Time, INT StartX, INT StartY, INT EndX, INT EndY, INT Relight);
  void UpdateSectorTriangles(INT StartX, INT StartY, INT EndX, INT EndY, INT Relight);
  void CalcLayerTexCoords();
  void GenerateVertices(INT StartX, INT StartY, INT EndX, INT EndY);
  void GenerateWeightStreams(INT StartX, INT StartY, INT EndX, INT EndY);
  // Asks each used layer's alpha map to load its bytes.
  void UpdateVertices(FLOAT Time, INT StartX, INT StartY, INT EndX, INT EndY);
  void CalcDomMaterials();

  // The number of used layers.
  INT NumUsedLayers() const;
  // The combination equal to LayerList, appended when none is.
  INT GetRenderCombinationNum(const TArray<INT>& LayerList);
  // The render device's capabilities, or null without one.
  FRenderCaps* GetRenderCaps() const;

  INT GetGlobalVertex(INT X, INT Y) const { return X + Y * HeightmapX; }
  // The height at point (X, Y), from the height texture's first mip (loaded
  // on demand); 0 for formats other than G16, P8, L8, A8 and AL8 and outside
  // the mip.
  INT GetHeightmap(INT X, INT Y) const;
  // Heights read as GetHeightmap reads them, the mip loaded and the format
  // looked up once: loops over many points pay for that once. Valid while
  // the mip stays loaded and the texture unchanged.
  class FHeightReader {
  public:
    explicit FHeightReader(const ATerrainInfo& Info);
    INT Read(INT X, INT Y) const {
      // In 64 bits: a wide texture's texel index passes 32 bits.
      const SQWORD Texel = X + (SQWORD)Y * Width;
      if (X < 0 || Y < 0 || Texel < 0)
        return 0;
      switch (Kind) {
        case KWord:  // low byte first
          return 2 * Texel + 1 < Num ? Data[2 * Texel] | (Data[2 * Texel + 1] << 8) : 0;
        case KByte:
          return Texel < Num ? Data[Texel] << 8 : 0;
        default:
          return 0;
      }
    }

  private:
    enum { KNone, KWord, KByte };
    const BYTE* Data = nullptr;
    INT Num = 0, Width = 0, Kind = KNone;
  };
  FVector Vertices(INT i) const;
  FVector GridPoint(INT X, INT Y) const { return GridPoint(X, Y, GetHeightmap(X, Y)); }
  // Point (X, Y) at height H in world space.
  FVector GridPoint(INT X, INT Y, INT H) const {
    return FVector((FLOAT)X, (FLOAT)Y, (FLOAT)H).TransformPointBy(ToWorld);
  }
  FVector GetVertexNormal(INT X, INT Y) const;
  void GetVertexNormal_Pos(FVector& N1, FVector& N2, INT X, INT Y) const;
  FColor GetInterpolatedColor(INT i, INT j, INT k) const;
  // Places every decoration layer's copies in sector SectorIndex, from the
  // generator seeded with the layer's RandomSeed plus the index
  // (TerrainDecorations.cpp).
  void UpdateDecorations(INT SectorIndex);
  // Draws every enabled decoration layer seen from the scene node's view
  // origin, the sectors Visibility accepts (boxes widened by the largest
  // copy), in the order layer 0's SectorOrder asks for
  // (TerrainDecorationDraw.cpp).
  void RenderDecorations(FLevelSceneNode* SceneNode, FRenderInterface* RI, FVisibilityInterface* Visibility);
  // One layer: its recorded strip replayed per copy through its shader, from
  // the last entry of DecoSectorOrder to the first.
  void RenderDecorationLayer(FDecorationLayer& Layer, INT LayerIndex);
  // Alpha 0..255 of Texture, else the height texture (Layer -1) or the layer's
  // alpha map, at grid point (X, Y) rescaled to its texels unless Layer is -2.
  INT GetLayerAlpha(INT X, INT Y, INT Layer, UTexture* Texture) const;

  // Words each bitmap holds: floor(HeightmapX * HeightmapY / 32).
  INT BitmapWords() const { return HeightmapX * HeightmapY / 32; }
  // A quad whose bit lies past the bitmap's words reads visible and not
  // turned.
  UBOOL GetQuadVisibilityBitmap(INT X, INT Y) const { return GetBitmapBit(QuadVisibilityBitmap, X, Y, 1); }
  UBOOL GetEdgeTurnBitmap(INT X, INT Y) const { return GetBitmapBit(EdgeTurnBitmap, X, Y, 0); }
  // Sets a quad's bit; bits past the bitmap's words are never written.
  void SetQuadVisibilityBitmap(INT X, INT Y, UBOOL bVisible);
  void SetEdgeTurnBitmap(INT X, INT Y, UBOOL bTurned);
  UMaterial* GetQuadDomMaterialBitmap(INT X, INT Y) const;

  // Draws the sectors Visibility accepts within the cull distance: layer
  // passes of one combination batched, each sector replaying its display
  // list. Nothing without a height texture or while disabled. Lights are
  // not used.
  void Render(FLevelSceneNode* SceneNode, FRenderInterface* RI, FVisibilityInterface* Visibility,
              FDynamicLight** Lights, INT NumLights, FProjectorRenderInfo** Projectors, INT NumProjectors);
  // Calls Func(Sector, its index, MinX, MinY, MaxX, MaxY) for each sector whose box
  // meets the world box Box, with the quads under Box's heightmap footprint
  // made sector-local and clamped to the sector.
  template <class TFunc>
  void ForEachSectorUnder(const FBox& Box, TFunc Func) {
    if (Sectors.Num() == 0)
      return;
    const INT Size = Clamp(SectorSize, 2, 256);
    const FBox Grid = Box.TransformBy(ToHeightmap);
    // In 64 bits: the floors saturate at the int range, whose ends the
    // differences below would pass.
    const SQWORD MinX = appFloor(Grid.Min.X), MinY = appFloor(Grid.Min.Y);
    const SQWORD MaxX = appFloor(Grid.Max.X), MaxY = appFloor(Grid.Max.Y);
    // Floor division, so that a box left of the grid starts left of sector 0.
    auto SectorOf = [Size](SQWORD Quad) { return Quad >= 0 ? Quad / Size : -((-Quad + Size - 1) / Size); };
    const INT FromX = (INT)Max<SQWORD>(SectorOf(MinX), 0), ToX = (INT)Min<SQWORD>(SectorOf(MaxX), SectorsX - 1);
    const INT FromY = (INT)Max<SQWORD>(SectorOf(MinY), 0), ToY = (INT)Min<SQWORD>(SectorOf(MaxY), SectorsY - 1);
    auto Local = [](SQWORD Quad, SQWORD First, INT Quads) { return (INT)Clamp<SQWORD>(Quad - First, 0, Quads - 1); };
    for (INT Y = FromY; Y <= ToY; Y++)
      for (INT X = FromX; X <= ToX; X++) {
        const SQWORD Index = X + (SQWORD)Y * SectorsX;
        UTerrainSector* Sector = Index < Sectors.Num() ? Sectors((INT)Index) : nullptr;
        if (!Sector || !Sector->BoundingBox.Intersect(Box))
          continue;
        const SQWORD FirstX = (SQWORD)X * Size, FirstY = (SQWORD)Y * Size;
        Func(Sector, (INT)Index, Local(MinX, FirstX, Sector->QuadsX), Local(MinY, FirstY, Sector->QuadsY),
             Local(MaxX, FirstX, Sector->QuadsX), Local(MaxY, FirstY, Sector->QuadsY));
      }
  }
  // Hands each dynamic projector's quads to the sectors its box reaches:
  // Heads (one entry per sector) gets the new FDynamicTerrainProjectors at
  // the front of each sector's list, made on GMem.
  void GatherDynamicProjectors(FProjectorRenderInfo** Projectors, INT NumProjectors, FDynamicTerrainProjector** Heads);
  // Queues the live static records of the sectors into the frame's projector
  // batches, deleting the expired ones.
  void RenderStaticProjectors(UTerrainSector** Visible, INT NumVisible, DOUBLE Time);
  // Draws each sector's dynamic projectors over the terrain's own vertices.
  void RenderDynamicProjectors(FLevelSceneNode* SceneNode, FRenderInterface* RI, UTerrainSector** Visible,
                               INT NumVisible, FDynamicTerrainProjector** Heads);
  // Fade bytes for a viewer at ViewOrigin from Zone's fade distances: 255
  // out to the start, 0 from the end on; unchanged when both are equal.
  void UpdateDistanceFadeStream(const FVector& ViewOrigin, AZoneInfo* Zone);
  // Loads the streams on the device and keeps the data textures out of the
  // engine's texture precaching.
  void Precache(FRenderInterface* RI);

  // A line, or a box of half-size Extent (its X widens the triangles' edges,
  // its Z lifts the surface; its Y is not used), swept from Start to End over
  // the quads under its footprint: 0 with Result filled at the nearest hit.
  // Under 0x1000 the hit reports the quad's dominant material, under 0x40000
  // the average colour of its corners. Holes never hit; a trace from behind a
  // face does not hit it.
  UBOOL LineCheck(FCheckResult& Result, const FVector& End, const FVector& Start, const FVector& Extent,
                  DWORD TraceFlags, UBOOL bIgnoreVisibility);
  // A vertical check through the box of half-size Extent at Location: 0 when
  // it touches the terrain, Result's location Extent.Z above the surface hit.
  UBOOL PointCheck(FCheckResult& Result, const FVector& Location, const FVector& Extent, UBOOL bIgnoreVisibility);
  // Tests quad (X, Y)'s two triangles; 1 on a hit nearer than Result's.
  UBOOL LineCheckWithQuad(INT X, INT Y, FCheckResult& Result, const FVector& End, const FVector& Start,
                          const FVector& Extent, DWORD TraceFlags, UBOOL bIgnoreVisibility);
  // Bit i of NumWords words; bPast for a bit outside them.
  static UBOOL BitmapBit(const DWORD* Words, INT NumWords, INT i, UBOOL bPast) {
    if (i < 0 || (i >> 5) >= NumWords)
      return bPast;
    return (Words[i >> 5] & (1u << (i & 31))) != 0;
  }

private:
  // Once every object of the load is read: a height texture whose size
  // overflows, passes the arrays, disagrees with its bytes or is not the
  // stored grid's, or a TerrainScale that is not finite or 0 on an axis,
  // leaves the terrain without grid and sectors; a ToWorld that is not finite
  // or not TerrainScale's is made again from TerrainScale and Location, a
  // ToHeightmap that is not its inverse made again as that; sector counts
  // that are not the grid's in sectors of SectorSize are replaced by those,
  // and a sector list of another length is dropped; a density texture too
  // large for the grid or whose bytes disagree with its size is dropped from
  // its layer; a sector of another terrain or outside the grid is dropped.
  // One warning each, naming the terrain and the field.
  void RefuseDamagedData();
  // Why HeightmapTexture cannot give the grid (empty when it can): its size
  // overflows, its grid needs more bitmap words or sectors than the 16-bit
  // arrays hold, with bStoredGrid it is not the stored grid's, or its first
  // mip holds fewer bytes than its texels. Loads the mip.
  FString HeightTextureFault(UBOOL bStoredGrid) const;
  // Refits a bitmap to BitmapWords(), every word Fill, when its count differs.
  void RefitBitmap(TArray<DWORD>& Bitmap, DWORD Fill);
  UBOOL GetBitmapBit(const TArray<DWORD>& Bitmap, INT X, INT Y, UBOOL bPast) const {
    return BitmapBit(Bitmap.GetData(), Bitmap.Num(), X + Y * HeightmapX, bPast);
  }

  void SetBitmapBit(TArray<DWORD>& Bitmap, INT X, INT Y, UBOOL bSet);
};

// Sectors nearer than this (less their box diagonal) are drawn, or nearer
// than the view zone's fade end when that is larger.
inline constexpr FLOAT kTerrainSectorCullDist = 15000.f;

// One pass of one sector to draw.
struct FTerrainRenderThing {
  UTerrainSector* Sector;
  INT FirstPass;  // 1 for the sector's first pass
  FTerrainSectorRenderPass* RenderPass;
  INT VertexStreamIndex;
  FLOAT Distance;  // viewer to the sector's Location
  INT NumPasses;

  void Set(UTerrainSector* InSector, INT PassIndex, FTerrainSectorRenderPass* InRenderPass, INT InVertexStreamIndex,
           FLOAT InDistance, INT InNumPasses) {
    Sector = InSector;
    FirstPass = PassIndex == 0;
    RenderPass = InRenderPass;
    VertexStreamIndex = InVertexStreamIndex;
    Distance = InDistance;
    NumPasses = InNumPasses;
  }
};

// A batch of sector passes drawn with one material set-up: the sectors'
// indices one after another.
class FTerrainIndexBuffer : public FIndexBuffer {
public:
  TArray<FTerrainRenderThing*> Things;
  INT MinIndex = 0x7FFFFFFF, MaxIndex = 0, NumQuads = 0;

  void Init();
  void AddThing(FTerrainRenderThing* Thing);
  INT GetSize() override;
  void GetContents(void* Dest) override;
  INT GetIndexSize() override { return 2; }
};

// The terrain as a hit proxy.
struct HTerrain : public HHitProxy {
  ATerrainInfo* Terrain;
  explicit HTerrain(ATerrainInfo* InTerrain) : Terrain(InTerrain) {}
  ATerrainInfo* GetActor() const { return Terrain; }
  const char* GetName() const override { return "HTerrain"; }
  UBOOL IsA(const char* Name) const override;
};

// One fade byte: 1 - (d² - NearSq) / (FarSq - NearSq) of the point's squared
// grid distance d² from ViewOrigin, times 256 and saturated to 0..255.
void GetTerDistanceFadeAlpha(const FTerrainVertex& Vertex, const FVector& ViewOrigin, FLOAT NearSq, FLOAT FarSq,
                             BYTE* Out);

// Alpha 0..255 of a TPL-native texture's texel (U, V) read straight from the
// GX-tiled bytes of its first mip: I8 the byte, IA8 the alpha byte, RGB5A3
// the alpha bits (255 for an opaque texel), RGBA8 the alpha; 255 for other GX
// formats; 0 for other texture formats and outside the image.
INT GetOrbTexelAlpha(UTexture* Texture, FLOAT U, FLOAT V);
// Why a native texture's first mip disagrees with its size (its image header
// names another size, or its bytes end before the tiled image of its GX
// format does); empty when it agrees or is no native texture. Loads the mip.
FString OrbAlphaTextureFault(UTexture* Texture);
