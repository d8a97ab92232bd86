// The HUD effects' materials on the sample disc: the final blends the blood,
// dirt and rain effects load by name, with their atlases, come from
// "System/t_interface_mb.u". A preload list naming them has vmo load each by
// that name at start-up, as the effects do.
#include <gtest/gtest.h>

#include "Tests/Launch/VmoRunner.h"

namespace {

TEST(ScreenEffectsEndToEndTest, TheThreeScreenEffectMaterialsAndTheirAtlasesLoadByName) {
  FTempDir Disc, Nand;
  CopySampleDisc(Disc);
  std::string List;
  for (const char* Effect : {"t_splats", "t_dirt", "t_rain"}) {
    List += std::string("RESOURCE:  [Engine.FinalBlend t_interface_mb.screen_effects.") + Effect +
            "_finalbl] [Class Engine.FinalBlend] [NOT-CACHED]\n";
    List += std::string("RESOURCE:  [Engine.Texture t_interface_mb.screen_effects.") + Effect +
            "] [Class Engine.Texture] [NOT-CACHED]\n";
  }
  // One that the package does not hold: counted, not loaded.
  List += "RESOURCE:  [Engine.FinalBlend t_interface_mb.screen_effects.t_snow_finalbl] [Class Engine.FinalBlend] "
          "[NOT-CACHED]\n";
  Disc.WriteFile("Maps/Menu_map.prl", List);
  FProcessResult R = RunVmo(Disc, Nand, {"Menu_map?SKIPLOGOS", "--frames=1"});
  EXPECT_EQ(R.ExitCode, 0) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Init: Preload list ../Maps/Menu_map.prl: 7 resources, 6 in memory"), 1) << R.Output;
}

}  // namespace
