// The sample disc's fonts: the font package holds the canvas's fonts and the
// glyph cache texture, every viewport's canvas loads its preset fonts without
// a word, and a disc without them still runs, with one warning.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Tests/Launch/VmoRunner.h"

TEST(FontsEndToEndTest, TheFontPackageHoldsTheCanvasFontsAndTheCacheTexture) {
  const std::string Package = ReadHostFile(SampleDisc() + "/System/t_zulfonts.u");
  ASSERT_GE(Package.size(), 4u);
  EXPECT_EQ(Package.substr(0, 4), std::string("\xC1\x83\x2A\x9E", 4)) << "a package file";
  for (const char* Name : {"DefaultFont", "SmallFont", "MediumFont", "LargeFont", "CachedFont", "cache", "Font",
                           "DefaultFont_Page0", "CachedFont_Glyph65"})
    EXPECT_NE(Package.find(std::string(Name) + '\0'), std::string::npos) << Name;
}

TEST(FontsEndToEndTest, TheCanvasLoadsItsPresetFontsOrWarnsOnceWithoutThem) {
  FTempDir Nand;
  FProcessResult R = RunVmoOn(SampleDisc(), Nand, {"Menu_map", "--frames=6"});
  EXPECT_EQ(R.ExitCode, 0) << R.Output;
  EXPECT_EQ(CountLinesStartingWith(R.Output, "Warning:"), 0) << R.Output;

  FTempDir Disc;
  CopySampleDisc(Disc);
  std::filesystem::remove(std::filesystem::path(Disc.Path()) / "System" / "t_zulfonts.u");
  FTempDir Nand2;
  FProcessResult Bare = RunVmo(Disc, Nand2, {"Menu_map", "--frames=6"});
  EXPECT_EQ(Bare.ExitCode, 0) << Bare.Output;
  EXPECT_EQ(CountLines(Bare.Output, "Exit: Main loop ended after 6 frames"), 1) << Bare.Output;
  EXPECT_EQ(CountLines(Bare.Output, "Warning: Canvas: no DefaultFont in place of the fonts \"t_zulfonts.SmallFont\", "
                                    "\"t_zulfonts.MediumFont\", \"t_zulfonts.LargeFont\""),
            1)
      << Bare.Output;
}
