// Seeds of the terrain target: the sample disc's outdoor map, terrain
// packages from the kit's writer at two licensee versions, and damaged ones:
// sectors outside the grid, height and density textures whose sizes overflow
// or disagree with their bytes, decoration layers with huge tries per quad,
// stored transforms that are not finite or not the scale's, sector counts
// that overflow or wrap, a zero scale.
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Fuzz/FuzzSeedsParts.h"
#include "Tools/ScriptKit/TerrainData.h"

namespace fs = std::filesystem;

namespace {

using FTerrainEdit =
    std::function<void(FTerrainDesc&, std::vector<FTerrainSectorDesc>&, std::vector<FTextureDesc*>&)>;

// A 9 x 9 terrain of two layers and one grass layer over four sectors, at
// licensee version Ver, changed by Edit; Tries attempts a quad.
std::string TerrainPackage(INT Ver, const FTerrainEdit& Edit, INT Tries = 2) {
  FTerrainPackageDesc Desc;
  Desc.Heights = [](INT X, INT Y) { return _WORD(30000 + X * 300 + Y * 7); };
  Desc.LayerAlphas = {[](INT, INT) { return BYTE(255); }, [](INT X, INT Y) { return BYTE(X * 30 + Y); }};
  FTerrainPackageDecoLayerDesc Grass;
  Grass.Layer.TriesPerQuad = Tries;
  Grass.Layer.RandomSeed = 3;
  Grass.Layer.bFollowSlope = 1;
  Grass.Density = [](INT X, INT) { return BYTE(X < 5 ? 255 : 60); };
  Desc.DecoLayers = {Grass};
  Desc.VertexColors.assign(81, {200, 100, 50, 255});
  Desc.Edit = Edit;
  const std::vector<BYTE> File = WriteTerrainPackage(Ver, Desc);
  return std::string(File.begin(), File.end());
}

}  // namespace

void TerrainSeeds(const fs::path& Disc) {
  const fs::path Outdoor = Disc / "Maps" / "DiscOutdoorMap.zulmap";
  if (fs::exists(Outdoor)) WriteSeed("TerrainFuzz", "DiscOutdoorMap.zulmap", ReadSeedFile(Outdoor));
  for (INT Ver : {1, 41}) WriteSeed("TerrainFuzz", "terrain-" + std::to_string(Ver), TerrainPackage(Ver, nullptr));
  // Textures: 0 the heights, 1 and 2 the layers' alphas, 3 the density.
  const struct {
    const char* Name;
    FTerrainEdit Edit;
    INT Tries;
  } Damaged[] = {
      {"sector-huge", [](auto&, auto& S, auto&) { S[0].QuadsX = S[0].QuadsY = 32768; }, 2},
      {"sector-wrapping", [](auto&, auto& S, auto&) { S[2].QuadsX = S[2].QuadsY = 65536; }, 2},
      {"sector-past-the-grid", [](auto&, auto& S, auto&) { S[3].OffsetX = 6; }, 2},
      {"heights-wide", [](auto&, auto&, auto& X) { X[0]->USize = 0x40000000; }, 2},
      {"heights-off-the-grid", [](auto&, auto&, auto& X) { X[0]->USize = 8; }, 2},
      {"heights-short", [](auto&, auto&, auto& X) { X[0]->Mips[0].Data.resize(100); }, 2},
      {"density-wide", [](auto&, auto&, auto& X) { X[3]->USize = 0x7FFFFF00; }, 2},
      {"density-short", [](auto&, auto&, auto& X) { X[3]->Mips[0].Data.resize(0x48); }, 2},
      {"tries-wrapping", nullptr, 0x10000001},
      {"tries-huge", nullptr, 0x7FFFFFFF},
      // The stored coordinate systems, sector counts and scale.
      {"to-heightmap-nan", [](auto& T, auto&, auto&) { T.ToHeightmap[3] = std::nanf(""); }, 2},
      {"to-heightmap-huge", [](auto& T, auto&, auto&) { T.ToHeightmap[0] = 1e30f; }, 2},
      {"to-world-infinite", [](auto& T, auto&, auto&) { T.ToWorld[1] = INFINITY; }, 2},
      {"to-world-other-scale", [](auto& T, auto&, auto&) { T.ToWorld[3] = 65.f; }, 2},
      {"sector-counts-wrapping", [](auto& T, auto&, auto&) { T.SectorsX = T.SectorsY = 65536; }, 2},
      {"sector-counts-huge", [](auto& T, auto&, auto&) { T.SectorsX = 0x7FFFFFFF; }, 2},
      {"scale-zero", [](auto& T, auto&, auto&) { T.TerrainScale[0] = 0.f; }, 2},
      {"seed-near-the-end", [](auto& T, auto&, auto&) { T.DecoLayers[0].RandomSeed = 0x7FFFFFFF; }, 2},
  };
  for (const auto& D : Damaged) WriteSeed("TerrainFuzz", D.Name, TerrainPackage(41, D.Edit, D.Tries));
}
