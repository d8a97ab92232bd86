// The sample disc's shader package: it names the shader of every built-in
// material, and the sample disc's maps run without a warning.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Render/BuiltInShaders.h"
#include "Tests/Launch/VmoRunner.h"

TEST(BuiltInShadersEndToEndTest, TheDiscsShaderPackageNamesEveryBuiltInShader) {
  const std::string Package = ReadHostFile(SampleDisc() + "/System/t_zulshader.u");
  ASSERT_GE(Package.size(), 4u);
  EXPECT_EQ(Package.substr(0, 4), std::string("\xC1\x83\x2A\x9E", 4)) << "a package file";
  // Every group and shader name of the built-in materials' paths is in its
  // name table.
  const std::vector<std::string> Paths = {
#define ZUL_BUILTIN_PATH(Getter, Pointer, Path) Path,
      ZUL_BUILTIN_SHADER_MATERIALS(ZUL_BUILTIN_PATH)
#undef ZUL_BUILTIN_PATH
  };
  ASSERT_EQ(Paths.size(), 54u);
  for (const std::string& Path : Paths) {
    const size_t Dot = Path.find('.');
    EXPECT_NE(Package.find(Path.substr(0, Dot) + '\0'), std::string::npos) << Path;
    EXPECT_NE(Package.find(Path.substr(Dot + 1) + '\0'), std::string::npos) << Path;
  }
}

namespace {

// The getters the run never called, from the verbose exit line ("" when it
// called them all).
std::string NeverAsked(const std::string& Output) {
  const std::string Prefix = "Dev: Built-in materials never asked for: ";
  for (const std::string& L : Lines(Output))
    // Appended (a literal + a moved string trips GCC 12's false -Wrestrict at -O3).
    if (L.rfind(Prefix, 0) == 0) return std::string(" ").append(L, Prefix.size()).append(" ");
  return "";
}

}  // namespace

// The maps draw through the built-in materials, and the first getter a run
// calls loads every built-in shader from "t_zulshader": all 54 load, none is
// missing, and nothing is warned about.
TEST(BuiltInShadersEndToEndTest, TheSampleDiscsMapsRunWithoutAWarning) {
  struct FMapCase {
    const char* Map;
    std::vector<const char*> Asked;  // getters the map's drawing must call
  };
  // What each map's view draws from the player's place: the level's textured
  // surfaces in view, lit through their light maps or the grey that stands in
  // for one (the menu map's and the test map's ceilings), and the test map's
  // crate and pane over the default static mesh material. The open doorway's
  // portal draws nothing of its own. The test map's smoke draws its sprites
  // through the particle material.
  const FMapCase Cases[] = {
      {"Menu_map", {"Bsp_LightmappedMaterial", "OpaqueGreyTexture"}},
      {"DiscTestMap", {"Bsp_LightmappedMaterial", "OpaqueGreyTexture", "StaticMesh_DefaultMaterial", "ScreenEffect_ParticleMaterial"}},
      // The terrain draws each of its two layers in a pass of its own on the
      // GX device (one layer a pass), over the room's unlit surfaces; its
      // grass decorations through the grass shader, its pebbles through the
      // basic one; the poles, rocks and water over the default static mesh
      // material.
      {"DiscOutdoorMap",
       {"Terrain1LayerMaterial", "OpaqueGreyTexture", "Deco_GrassMaterial", "Deco_BasicMaterial",
        "StaticMesh_DefaultMaterial"}},
  };
  for (const FMapCase& C : Cases) {
    FTempDir Nand;
    FProcessResult R = RunVmoOn(SampleDisc(), Nand, {C.Map, "--frames=12"});
    EXPECT_EQ(R.ExitCode, 0) << R.Output;
    EXPECT_EQ(CountLines(R.Output, "Exit: Main loop ended after 12 frames"), 1) << R.Output;
    EXPECT_EQ(CountLinesStartingWith(R.Output, "Warning:"), 0) << C.Map << "\n" << R.Output;
    int Reports = 0;
    for (const std::string& L : Lines(R.Output))
      if (L.rfind("Exit: Built-in materials asked for ", 0) == 0) {
        ++Reports;
        EXPECT_NE(L.find(" of 57; their shaders: 54 loaded, 0 missing"), std::string::npos) << C.Map << ": " << L;
      }
    EXPECT_EQ(Reports, 1) << C.Map << "\n" << R.Output;
    const std::string Never = NeverAsked(R.Output);
    for (const char* Getter : C.Asked)
      EXPECT_EQ(Never.find(std::string(" ") + Getter + " "), std::string::npos) << C.Map << " never asked for " << Getter;
  }
}
