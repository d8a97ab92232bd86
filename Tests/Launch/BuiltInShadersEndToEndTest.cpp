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

TEST(BuiltInShadersEndToEndTest, TheSampleDiscsMapsRunWithoutAWarning) {
  for (const char* Map : {"Menu_map", "DiscTestMap"}) {
    FTempDir Nand;
    FProcessResult R = RunVmoOn(SampleDisc(), Nand, {Map, "--frames=12"});
    EXPECT_EQ(R.ExitCode, 0) << R.Output;
    EXPECT_EQ(CountLines(R.Output, "Exit: Main loop ended after 12 frames"), 1) << R.Output;
    EXPECT_EQ(CountLinesStartingWith(R.Output, "Warning:"), 0) << Map << "\n" << R.Output;
  }
}
