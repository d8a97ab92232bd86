// Writers of terrain content for tests and the sample-disc builder: height
// textures in the five formats a terrain reads heights from, layer alpha
// maps in the GX-tiled formats a terrain reads coverage from (TPL-native
// textures through TplTexture), and the stored form of a terrain, its
// sectors and its collision primitive (the same at every licensee version),
// so that loader tests need not trust the engine's saver.
//
//   FTextureDesc Heights = TerrainHeightTexture(TEXF_G16, 33, 33, [](INT X, INT Y) { return _WORD(32767); });
//   FTextureDesc Rock = TerrainAlphaTexture(GX_TF_I8, 32, 32, [](INT X, INT Y) { return BYTE(X < 16 ? 255 : 0); });
#pragma once

#include <array>
#include <functional>

#include "Tools/ScriptKit/PackageData.h"
#include "Tools/ScriptKit/StaticMeshData.h"
#include "Tools/ScriptKit/TextureData.h"

// A height 0..65535 of grid point (X, Y).
using FTerrainHeightFunction = std::function<_WORD(INT X, INT Y)>;
// A coverage 0..255 of grid point (X, Y).
using FTerrainAlphaFunction = std::function<BYTE(INT X, INT Y)>;

// The mip bytes of Width x Height heights: G16 as 16-bit words low byte first
// (the terrain's own reading, unlike EncodeTextureMip's big-endian G16); P8,
// L8, A8 and AL8 as the height's high byte. Other formats give nothing.
std::vector<BYTE> EncodeTerrainHeights(ETextureFormat Format, INT Width, INT Height,
                                       const FTerrainHeightFunction& Heights);
// A one-mip texture of those heights (P8 without a palette: its indices are the heights).
FTextureDesc TerrainHeightTexture(ETextureFormat Format, INT Width, INT Height, const FTerrainHeightFunction& Heights);

// A TPL-native texture whose texels carry Alpha in GX format Format: I8 (the
// intensity), IA8, RGB5A3 (three alpha bits; 255 an opaque texel) or RGBA8
// (the alpha).
FTextureDesc TerrainAlphaTexture(DWORD Format, INT Width, INT Height, const FTerrainAlphaFunction& Alpha);

// A texture layer: its colour texture, its coverage and its scale.
struct FTerrainLayerDesc {
  FPackageRef Texture, AlphaMap;
  FLOAT UScale = 1.f, VScale = 1.f;
};

// A decoration layer as a map sets it: its mesh, its density map and the
// placement and drawing fields. Ranges are Min, Max as stored (a map may
// store them reversed).
struct FTerrainDecoLayerDesc {
  FPackageRef DecoMesh, DensityTexture;
  INT bEnabled = 1;
  FLOAT DensityRange[2] = {1, 1};
  FLOAT SizeRange[2] = {0, 0};
  FLOAT CullScale = 1.f;  // every bound of CullScaleRange
  INT TriesPerQuad = 1, RandomSeed = 0;
  INT bFollowSlope = 0;
  BYTE SectorOrder = 0;
  INT bOnHiddenQuads = 0, bNeutralColor = 0;
  FLOAT MinDrawDistance = 0.f;
  INT ShaderType = 0;
};

// Grid-to-world and world-to-grid coordinate systems: origin, then the X, Y
// and Z axes.
using FTerrainCoordsDesc = std::array<FLOAT, 12>;

// A terrain actor: its script properties, then its stored data.
struct FTerrainDesc {
  FLOAT Location[3] = {0, 0, 0};
  FPackageRef HeightmapTexture;
  INT SectorSize = 16;
  FLOAT TerrainScale[3] = {64, 64, 64};
  std::vector<FTerrainLayerDesc> Layers;
  std::vector<FTerrainDecoLayerDesc> DecoLayers;
  FLOAT DecoHeightOffset = 0.f, DecoDistanceScale = 0.f;  // written when not 0
  bool bInverted = false, bCoarseCollision = false, bDisabled = false;
  std::vector<FPackageRef> Sectors;
  INT OldVertices = 0, OldNormalPairs = 0;  // the legacy arrays' counts, zero-filled
  INT SectorsX = 0, SectorsY = 0;
  FTerrainCoordsDesc ToWorld = {}, ToHeightmap = {};
  INT HeightmapX = 0, HeightmapY = 0;
  std::vector<std::array<BYTE, 4>> VertexColors;  // blue, green, red, alpha as stored
};

// A sector: its quad rectangle and its world box (minimum, maximum).
struct FTerrainSectorDesc {
  INT QuadsX = 0, QuadsY = 0, OffsetX = 0, OffsetY = 0;
  FLOAT Box[6] = {0, 0, 0, 0, 0, 0};
  BYTE BoxValid = 1;
  INT LightInfos = 0;  // light records of no light, each with an empty bitmap
};

// The data of a terrain export (property list included).
void WriteTerrainData(FPackageData& D, const FTerrainDesc& T);
// The data of a sector export of Terrain (empty property list first).
void WriteTerrainSectorData(FPackageData& D, FPackageRef Terrain, const FTerrainSectorDesc& S);
// The data of a terrain primitive export of Terrain: empty box and sphere.
void WriteTerrainPrimitiveData(FPackageData& D, FPackageRef Terrain);
// A decoration mesh: one strip section of a blade 32 units tall on the mesh's
// Z axis (four vertices, its texture's V running 1 at the foot to 0 at the top).
FStaticMeshDesc TerrainDecoStrip();
// A terrain desc over a grid of Width x Height points at Location, with
// TerrainScale Scale, whose sectors (Size quads a side, the last row and
// column one short) are SectorRefs in order, with their descriptions;
// ToWorld and ToHeightmap put the grid centre, at height 32767, at Location.
FTerrainDesc TerrainGrid(INT Width, INT Height, INT Size, const FLOAT (&Location)[3], FLOAT Scale,
                         const std::vector<FPackageRef>& SectorRefs, std::vector<FTerrainSectorDesc>& OutSectors);

// A decoration layer of a terrain package: its fields (the references are
// the package's own), its density per grid point and its mesh.
struct FTerrainPackageDecoLayerDesc {
  FTerrainDecoLayerDesc Layer;
  FTerrainAlphaFunction Density = [](INT, INT) { return BYTE(255); };
  FStaticMeshDesc Mesh = TerrainDecoStrip();
};

// A whole terrain package: "Heights" (HeightFormat), layer k's coverage
// "Alpha<k>" (AlphaFormat through TplTexture, also the layer's colour
// texture), decoration layer k's density "Density<k>" (AlphaFormat) and mesh
// "DecoMesh<k>", the terrain "TerrainInfo0" with its sectors
// "TerrainSector<i>" and its primitive "TerrainPrimitive0", at licensee
// version Ver.
struct FTerrainPackageDesc {
  INT Width = 9, Height = 9, SectorSize = 4;
  ETextureFormat HeightFormat = TEXF_G16;
  FTerrainHeightFunction Heights = [](INT, INT) { return _WORD(32767); };
  DWORD AlphaFormat = 1;  // GX I8
  std::vector<FTerrainAlphaFunction> LayerAlphas;
  std::vector<FTerrainPackageDecoLayerDesc> DecoLayers;
  FLOAT DecoHeightOffset = 0.f, DecoDistanceScale = 0.f;
  FLOAT Location[3] = {0, 0, 0};
  FLOAT Scale = 64.f;
  INT OldVertices = 0, OldNormalPairs = 0;
  bool bInverted = false;
  std::vector<std::array<BYTE, 4>> VertexColors;
  // Called on what is about to be written (the terrain, its sectors, and the
  // textures: "Heights", then the layers' alphas, then the densities), so
  // that a package can be written damaged.
  std::function<void(FTerrainDesc& Terrain, std::vector<FTerrainSectorDesc>& Sectors,
                     std::vector<FTextureDesc*>& Textures)>
      Edit;
};
std::vector<BYTE> WriteTerrainPackage(INT Ver, const FTerrainPackageDesc& Desc);
