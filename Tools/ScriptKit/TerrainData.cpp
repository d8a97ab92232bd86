/*
 * Builds whole terrain packages from height and alpha functions and a few sizes. The functions are
 * sampled into textures, the grid's two coordinate systems and its sectors are derived from the
 * sizes, and separate writers store the terrain, its sectors and its primitive. The package writer
 * at the end drives the rest in a fixed order: first it creates every export, because their data
 * refer to each other, then it fills in and optionally edits the descriptions, and then it sets
 * the data. Textures and meshes are written last, once their place in the file is known.
 */
#include "Tools/ScriptKit/TerrainData.h"

#include <string>

#include "Core/Object/PropertyTagFormat.h"
#include "Tools/ScriptKit/PackageBuilder.h"

// Samples the heights row by row. G16 keeps all 16 bits, low byte first, while the 8-bit formats
// keep only the high byte: a height of 0x8123 becomes 23 81 in G16 and 81 in P8. A format outside
// the tested ones gives an empty result, which callers must expect.
std::vector<BYTE> EncodeTerrainHeights(ETextureFormat Format, INT Width, INT Height,
                                       const FTerrainHeightFunction& Heights) {
  std::vector<BYTE> Bytes;
  const bool bWide = Format == TEXF_G16;
  if (!bWide && Format != TEXF_P8 && Format != TEXF_L8 && Format != TEXF_A8 && Format != TEXF_AL8)
    return Bytes;
  Bytes.reserve(size_t(Width) * Height * (bWide ? 2 : 1));
  for (INT Y = 0; Y < Height; Y++)
    for (INT X = 0; X < Width; X++) {
      const _WORD H = Heights(X, Y);
      if (bWide)
        Bytes.push_back(BYTE(H & 0xFF));
      Bytes.push_back(BYTE(H >> 8));
    }
  return Bytes;
}

// Makes a texture with a single mip. UBits and VBits are raised until 1 << bits reaches the size,
// so a width of 256 needs 8 bits, and a width of 200 needs 8 as well.
FTextureDesc TerrainHeightTexture(ETextureFormat Format, INT Width, INT Height, const FTerrainHeightFunction& Heights) {
  FTextureDesc T;
  T.Format = BYTE(Format);
  T.USize = Width;
  T.VSize = Height;
  FTextureMipDesc Mip;
  Mip.Data = EncodeTerrainHeights(Format, Width, Height, Heights);
  Mip.USize = Width;
  Mip.VSize = Height;
  while ((1 << Mip.UBits) < Width) Mip.UBits++;
  while ((1 << Mip.VBits) < Height) Mip.VBits++;
  T.Mips.push_back(std::move(Mip));
  return T;
}

// Puts the alpha value into all four channels, so that it can be read back from whichever channels
// the chosen format keeps. Width and Height are narrowed to 16 bits for the image and have to fit.
FTextureDesc TerrainAlphaTexture(DWORD Format, INT Width, INT Height, const FTerrainAlphaFunction& Alpha) {
  FRgbaImage Rgba(size_t(Width) * Height * 4);
  for (INT Y = 0; Y < Height; Y++)
    for (INT X = 0; X < Width; X++) {
      const BYTE A = Alpha(X, Y);
      // Four bytes a texel, row after row: at width 4, texel (1, 2) starts at byte (2 * 4 + 1) * 4
      // = 36.
      BYTE* Texel = &Rgba[(size_t(Y) * Width + X) * 4];
      Texel[0] = Texel[1] = Texel[2] = Texel[3] = A;
    }
  return TplTexture(TplImage(_WORD(Width), _WORD(Height), Format, std::move(Rgba)));
}

namespace {

// A vector's value is three bare floats with neither tags nor an end, unlike the Range value
// below, which is a tagged list.
FPackageData VectorValue(const FPackageData& D, const FLOAT (&V)[3]) {
  FPackageData Value = D.Sub();
  Value.Floats(V, 3);
  return Value;
}

// A Range value: its tagged ends, in the order given.
FPackageData RangeValue(const FPackageData& D, FLOAT Min, FLOAT Max) {
  FPackageData Value = D.Sub();
  Value.FloatProperty("Min", Min).FloatProperty("Max", Max).EndProperties();
  return Value;
}

// The DecoLayers array: its count, then each layer's tagged members.
FPackageData DecoLayersValue(const FPackageData& D, const std::vector<FTerrainDecoLayerDesc>& Layers) {
  FPackageData Value = D.Sub();
  Value.Index(INT(Layers.size()));
  for (const FTerrainDecoLayerDesc& L : Layers) {
    Value.IntProperty("bEnabled", L.bEnabled);
    // A null reference gets no property here, nor does a null mesh below.
    if (!L.DensityTexture.IsNull())
      Value.ObjectProperty("DensityTexture", L.DensityTexture);
    if (!L.DecoMesh.IsNull())
      Value.ObjectProperty("DecoMesh", L.DecoMesh);
    FPackageData Cull = D.Sub();
    // Both ends of each axis's range are the same CullScale, so the layer has one cull scale for
    // all three axes.
    for (const char* Axis : {"X", "Y", "Z"})
      Cull.StructProperty(Axis, "Range", RangeValue(D, L.CullScale, L.CullScale));
    Value.StructProperty("CullScaleRange", "RangeVector", Cull.EndProperties());
    Value.StructProperty("DensityRange", "Range", RangeValue(D, L.DensityRange[0], L.DensityRange[1]));
    Value.IntProperty("TriesPerQuad", L.TriesPerQuad).IntProperty("RandomSeed", L.RandomSeed);
    Value.IntProperty("bFollowSlope", L.bFollowSlope).ByteProperty("SectorOrder", L.SectorOrder);
    Value.IntProperty("bOnHiddenQuads", L.bOnHiddenQuads).IntProperty("bNeutralColor", L.bNeutralColor);
    Value.FloatProperty("MinDrawDistance", L.MinDrawDistance).IntProperty("ShaderType", L.ShaderType);
    Value.StructProperty("SizeRange", "Range", RangeValue(D, L.SizeRange[0], L.SizeRange[1]));
    // Ends this layer's list; the next layer's members follow directly, so without it the two
    // layers would run together.
    Value.EndProperties();
  }
  return Value;
}

}  // namespace

// Writes the tagged properties first and then, after their end, the untagged fields in a fixed
// order. Location, SectorSize and TerrainScale are always stored; the other properties appear only
// when they are set.
void WriteTerrainData(FPackageData& D, const FTerrainDesc& T) {
  D.StructProperty("Location", "Vector", VectorValue(D, T.Location));
  if (!T.HeightmapTexture.IsNull())
    D.ObjectProperty("HeightmapTexture", T.HeightmapTexture);
  D.IntProperty("SectorSize", T.SectorSize);
  D.StructProperty("TerrainScale", "Vector", VectorValue(D, T.TerrainScale));
  // The 32 layers are one fixed-array value: each element the layer's
  // tagged members (none past the given layers).
  if (!T.Layers.empty()) {
    FPackageData Layers = D.Sub();
    // Runs to 32 however many layers are given, because the array's size is fixed. Layers after
    // the 32nd would not be stored.
    for (size_t k = 0; k < 32; k++) {
      if (k < T.Layers.size()) {
        const FTerrainLayerDesc& L = T.Layers[k];
        if (!L.Texture.IsNull())
          Layers.ObjectProperty("Texture", L.Texture);
        if (!L.AlphaMap.IsNull())
          Layers.ObjectProperty("AlphaMap", L.AlphaMap);
        Layers.FloatProperty("UScale", L.UScale).FloatProperty("VScale", L.VScale);
      }
      Layers.EndProperties();
    }
    D.Property("Layers", PTT_FixedArray, Layers);
  }
  if (!T.DecoLayers.empty())
    D.Property("DecoLayers", PTT_Array, DecoLayersValue(D, T.DecoLayers));
  if (T.DecoHeightOffset != 0.f)
    D.FloatProperty("DecoHeightOffset", T.DecoHeightOffset);
  if (T.DecoDistanceScale != 0.f)
    D.FloatProperty("DecoDistanceScale", T.DecoDistanceScale);
  if (T.bInverted)
    D.BoolProperty("bInverted", true);
  if (T.bCoarseCollision)
    D.BoolProperty("bCoarseCollision", true);
  if (T.bDisabled)
    D.BoolProperty("bDisabled", true);
  D.EndProperties();

  D.Index((INT)T.Sectors.size());
  for (const FPackageRef& S : T.Sectors) D.Object(S);
  // The description gives only the counts of the two old arrays, and their elements are zeros:
  // three floats a vertex and six a pair, so two pairs take 12 floats.
  D.Index(T.OldVertices);
  for (INT i = 0; i < 3 * T.OldVertices; i++) D.Float(0.f);
  D.Int(T.SectorsX).Int(T.SectorsY);
  D.Index(T.OldNormalPairs);
  for (INT i = 0; i < 6 * T.OldNormalPairs; i++) D.Float(0.f);
  // Each system is an origin followed by three axes, 12 floats in all; TerrainGrid fills them in
  // this layout.
  D.Floats(T.ToWorld.data(), 12);
  D.Floats(T.ToHeightmap.data(), 12);
  D.Int(T.HeightmapX).Int(T.HeightmapY);
  D.Index((INT)T.VertexColors.size());
  for (const std::array<BYTE, 4>& C : T.VertexColors) D.Bytes(C.data(), 4);
}

void WriteTerrainSectorData(FPackageData& D, FPackageRef Terrain, const FTerrainSectorDesc& S) {
  // A sector has no tagged properties, but the list's end must still come before its fields.
  D.EndProperties();
  D.Object(Terrain).Int(S.QuadsX).Int(S.QuadsY).Int(S.OffsetX).Int(S.OffsetY);
  D.Floats(S.Box, 6).Byte(S.BoxValid);
  D.Index(S.LightInfos);
  // Each light record is a null object and an empty array.
  for (INT i = 0; i < S.LightInfos; i++) D.Object(FPackageRef()).Index(0);
}

void WriteTerrainPrimitiveData(FPackageData& D, FPackageRef Terrain) {
  D.EndProperties();
  // An all-zero box marked as not valid and an all-zero sphere, in the same order of six floats, a
  // byte and four floats that opens a static mesh's data.
  for (INT i = 0; i < 6; i++) D.Float(0.f);
  D.Byte(0);
  for (INT i = 0; i < 4; i++) D.Float(0.f);
  D.Object(Terrain);
}

// A small upright quad for decoration, 16 wide and 32 high, standing on its base in the plane Y =
// 0. It fills both the float and the 16-bit UV sets, so that the mesh writer has coordinates for
// each version.
FStaticMeshDesc TerrainDecoStrip() {
  FStaticMeshDesc M;
  M.Box[0] = -8.f;
  M.Box[3] = 8.f;
  M.Box[5] = 32.f;
  // The sphere sits at half the height. The corners are sqrt(8 * 8 + 16 * 16), about 17.9, from
  // its centre, so a radius of 18 holds them.
  M.Sphere[2] = 16.f;
  M.Sphere[3] = 18.f;
  M.Positions = {{-8, 0, 0}, {8, 0, 0}, {-8, 0, 32}, {8, 0, 32}};
  M.Normals.assign(4, {0, -1, 0});
  M.Colors.assign(4, {255, 255, 255, 255});
  FStaticMeshUVSetDesc Set;
  Set.UVs = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
  M.UVSets.push_back(Set);
  // The same coordinates in 1/4096 steps, as the 16-bit set stores them.
  FStaticMeshPackedUVSetDesc Packed;
  Packed.UVs = {{0, 4096}, {4096, 4096}, {0, 0}, {4096, 0}};
  Packed.UVScale = 1.f / 4096.f;
  M.PackedUVSets.push_back(Packed);
  // As a strip, four indices make two triangles, from vertices 0, 1, 2 and 1, 2, 3. This is why
  // the section counts 2, and MaxVertexIndex is the last vertex itself, not one past it.
  M.Indices = {0, 1, 2, 3};
  FStaticMeshSectionDesc S;
  S.IsStrip = 1;
  S.MaxVertexIndex = 3;
  S.NumTriangles = S.NumPrimitives = 2;
  M.Sections.push_back(S);
  return M;
}

// Describes a terrain whose grid centre lies at Location, and its sectors. Size and Scale must not
// be zero, as both are divisors. The caller still has to add textures, layers and the other
// options.
FTerrainDesc TerrainGrid(INT Width, INT Height, INT Size, const FLOAT (&Location)[3], FLOAT Scale,
                         const std::vector<FPackageRef>& SectorRefs, std::vector<FTerrainSectorDesc>& OutSectors) {
  FTerrainDesc T;
  for (INT i = 0; i < 3; i++) {
    T.Location[i] = Location[i];
    T.TerrainScale[i] = Scale;
  }
  T.SectorSize = Size;
  T.HeightmapX = Width;
  T.HeightmapY = Height;
  // Whole-number division: a width of 64 in sectors of 16 gives 4, while a remainder would belong
  // to no sector.
  T.SectorsX = Width / Size;
  T.SectorsY = Height / Size;
  // Grid to world: world = axis * (grid - origin), the height axis 1/256 of
  // the scale; the world-to-grid system inverts it.
  const FLOAT Axis[3] = {Scale, Scale, Scale / 256.f};
  // Solves the formula above for the origin that puts grid point Width / 2 at Location. With width
  // 64, location 100 and scale 50 the origin is 32 - 2 = 30, and grid point 32 lands at 50 * (32 -
  // 30) = 100. For heights, the value 32767 lands at the actor's height.
  const FLOAT Origin[3] = {FLOAT(Width / 2) - Location[0] / Scale, FLOAT(Height / 2) - Location[1] / Scale,
                           32767.f - Location[2] / Axis[2]};
  for (INT i = 0; i < 3; i++) {
    T.ToWorld[i] = Origin[i];
    // The index 3 + 3 * i + i picks elements 3, 7 and 11, the diagonal of the three axes; the
    // other axis elements are not touched.
    T.ToWorld[3 + 3 * i + i] = Axis[i];
    // The inverse in the same form. With the numbers above its origin is -1500 and its axis 1/50,
    // so world 100 goes back to (100 + 1500) / 50 = 32.
    T.ToHeightmap[i] = -Origin[i] * Axis[i];
    T.ToHeightmap[3 + 3 * i + i] = 1.f / Axis[i];
  }
  OutSectors.clear();
  // Sectors are made row by row, so sector (sx, sy) has index sy * SectorsX + sx. SectorRefs has
  // to be in the same order, since the package writer matches the two by index.
  for (INT sy = 0; sy < T.SectorsY; sy++)
    for (INT sx = 0; sx < T.SectorsX; sx++) {
      FTerrainSectorDesc S;
      S.OffsetX = sx * Size;
      S.OffsetY = sy * Size;
      // Width samples span only Width - 1 quads, so the last sector in a row or column is one
      // short: 64 samples in sectors of 16 give 16 + 16 + 16 + 15 = 63.
      S.QuadsX = sx == T.SectorsX - 1 ? Size - 1 : Size;
      S.QuadsY = sy == T.SectorsY - 1 ? Size - 1 : Size;
      // The flat grid's box at the actor's height; generation rebuilds it.
      const FLOAT Min[2] = {(S.OffsetX - Origin[0]) * Scale, (S.OffsetY - Origin[1]) * Scale};
      S.Box[0] = Min[0];
      S.Box[1] = Min[1];
      S.Box[2] = S.Box[5] = Location[2];
      // With origin 30 and scale 50, a first sector of 16 quads runs from -1500 to -1500 + 800 =
      // -700.
      S.Box[3] = Min[0] + S.QuadsX * Scale;
      S.Box[4] = Min[1] + S.QuadsY * Scale;
      OutSectors.push_back(S);
    }
  T.Sectors = SectorRefs;
  return T;
}

std::vector<BYTE> WriteTerrainPackage(INT Ver, const FTerrainPackageDesc& Desc) {
  constexpr DWORD Flags = 0x00070004;  // public, standalone, loaded for client, server and editor
  FPackageBuilder P(Ver);
  const FPackageRef Engine = P.Import("Core", "Package", FPackageRef(), "Engine");
  const FPackageRef TextureClass = P.Import("Core", "Class", Engine, "Texture");
  const FPackageRef TerrainClass = P.Import("Core", "Class", Engine, "TerrainInfo");
  const FPackageRef SectorClass = P.Import("Core", "Class", Engine, "TerrainSector");
  const FPackageRef PrimitiveClass = P.Import("Core", "Class", Engine, "TerrainPrimitive");
  // The mesh class is imported only when there are decoration layers, so a package without them
  // carries no unused import.
  const FPackageRef MeshClass =
      Desc.DecoLayers.empty() ? FPackageRef() : P.Import("Core", "Class", Engine, "StaticMesh");

  // Heights come first, then the layer alphas, then the density maps. Desc.Edit receives the
  // textures in this order: with two layers and one decoration layer, index 3 is the density map.
  std::vector<std::pair<FPackageRef, FTextureDesc>> Textures;
  const FPackageRef Heights = P.Export(TextureClass, FPackageRef(), FPackageRef(), "Heights", Flags);
  Textures.push_back({Heights, TerrainHeightTexture(Desc.HeightFormat, Desc.Width, Desc.Height, Desc.Heights)});
  std::vector<FTerrainLayerDesc> Layers;
  for (size_t k = 0; k < Desc.LayerAlphas.size(); k++) {
    const std::string Name = "Alpha" + std::to_string(k);
    const FPackageRef Alpha = P.Export(TextureClass, FPackageRef(), FPackageRef(), Name.c_str(), Flags);
    Textures.push_back({Alpha, TerrainAlphaTexture(Desc.AlphaFormat, Desc.Width, Desc.Height, Desc.LayerAlphas[k])});
    // One texture export serves for both references of the layer.
    Layers.push_back({Alpha, Alpha});
  }
  std::vector<FTerrainDecoLayerDesc> DecoLayers;
  std::vector<std::pair<FPackageRef, const FStaticMeshDesc*>> Meshes;
  for (size_t k = 0; k < Desc.DecoLayers.size(); k++) {
    const FTerrainPackageDecoLayerDesc& Deco = Desc.DecoLayers[k];
    // Works on a copy, whose density texture and mesh references are replaced by the exports made
    // here, whatever the description held.
    FTerrainDecoLayerDesc L = Deco.Layer;
    L.DensityTexture = P.Export(TextureClass, FPackageRef(), FPackageRef(), ("Density" + std::to_string(k)).c_str(), Flags);
    Textures.push_back(
        {L.DensityTexture, TerrainAlphaTexture(Desc.AlphaFormat, Desc.Width, Desc.Height, Deco.Density)});
    L.DecoMesh = P.Export(MeshClass, FPackageRef(), FPackageRef(), ("DecoMesh" + std::to_string(k)).c_str(), Flags);
    // Keeps a pointer into Desc, so the mesh is not copied and Desc must not change before the
    // package is written.
    Meshes.push_back({L.DecoMesh, &Deco.Mesh});
    DecoLayers.push_back(L);
  }
  // Exported before the sectors and the primitive, which name it as their group.
  const FPackageRef Terrain = P.Export(TerrainClass, FPackageRef(), FPackageRef(), "TerrainInfo0", Flags);
  std::vector<FPackageRef> SectorRefs;
  // The same whole-number division as in TerrainGrid, so there is one reference for each sector it
  // makes.
  for (INT i = 0; i < (Desc.Width / Desc.SectorSize) * (Desc.Height / Desc.SectorSize); i++)
    SectorRefs.push_back(
        P.Export(SectorClass, FPackageRef(), Terrain, ("TerrainSector" + std::to_string(i)).c_str(), Flags));
  const FPackageRef Primitive = P.Export(PrimitiveClass, FPackageRef(), Terrain, "TerrainPrimitive0", Flags);

  std::vector<FTerrainSectorDesc> Sectors;
  FTerrainDesc T = TerrainGrid(Desc.Width, Desc.Height, Desc.SectorSize, Desc.Location, Desc.Scale, SectorRefs, Sectors);
  T.HeightmapTexture = Heights;
  T.Layers = Layers;
  T.DecoLayers = DecoLayers;
  T.DecoHeightOffset = Desc.DecoHeightOffset;
  T.DecoDistanceScale = Desc.DecoDistanceScale;
  T.OldVertices = Desc.OldVertices;
  T.OldNormalPairs = Desc.OldNormalPairs;
  T.bInverted = Desc.bInverted;
  T.VertexColors = Desc.VertexColors;
  // The hook runs when all references are in place but nothing has been written, so its changes to
  // the terrain, sectors and textures reach the file. It should keep the number of sectors,
  // because the loop below finds each one's export in SectorRefs by index. The pointers stay good
  // because Textures no longer grows.
  if (Desc.Edit) {
    std::vector<FTextureDesc*> Edited;
    for (auto& Entry : Textures) Edited.push_back(&Entry.second);
    Desc.Edit(T, Sectors, Edited);
  }
  FPackageData TerrainData = P.Data();
  WriteTerrainData(TerrainData, T);
  // Terrain, sector and primitive data do not depend on their place in the file and are set now;
  // they must be in place before the final write.
  P.SetData(Terrain, TerrainData);
  for (size_t i = 0; i < Sectors.size(); i++) {
    FPackageData D = P.Data();
    WriteTerrainSectorData(D, Terrain, Sectors[i]);
    P.SetData(SectorRefs[i], D);
  }
  FPackageData PrimitiveData = P.Data();
  WriteTerrainPrimitiveData(PrimitiveData, Terrain);
  P.SetData(Primitive, PrimitiveData);

  std::vector<FPlacedExport> Placed;
  for (const auto& Entry : Textures)
    Placed.push_back({Entry.first, [&Entry](FPackageData& D, INT FileOffset) {
                        WriteTextureData(D, Entry.second, FileOffset);
                      }});
  for (const auto& Entry : Meshes)
    Placed.push_back({Entry.first, [&Entry](FPackageData& D, INT FileOffset) {
                        D.Bytes(Entry.second->Properties).EndProperties();
                        WriteStaticMeshData(D, *Entry.second, FileOffset);
                      }});
  return WritePackageWithPlacedData(P, Placed);
}
