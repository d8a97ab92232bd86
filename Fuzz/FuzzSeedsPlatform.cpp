// Seeds of the platform services' loaders: caption scripts for the caption
// target (the sample disc's, and scripts with pauses, shared starts, wrapped
// text and times at the ends of the range), and cues in their legacy stored
// forms (with floats no step holds) for the engine package target.
#include <string>
#include <vector>

#include "Core/Foundation/CoreTypes.h"
#include "Fuzz/FuzzSeedsParts.h"
#include "Tools/ScriptKit/PackageBuilder.h"
#include "Tools/ScriptKit/PackageData.h"

namespace fs = std::filesystem;

namespace {

// A package of licensee version Ver holding one cue, stored after its tagged
// properties in the legacy form: three bytes, then the eight floats F.
std::string LegacyCuePackage(INT Ver, const FLOAT (&F)[8]) {
  FPackageBuilder P(Ver);
  const FPackageRef Engine = P.Import("Core", "Package", FPackageRef(), "Engine");
  const FPackageRef Class = P.Import("Core", "Class", Engine, "Cue");
  FPackageData D = P.Data();
  D.Name("None").Byte(0).Byte(1).Byte(1).Floats(F, 8);
  const FPackageRef Cue = P.Export(Class, FPackageRef(), FPackageRef(), "LegacyCue", 0x00070004 | 0x00080000);
  P.SetData(Cue, D);
  const std::vector<BYTE> File = P.Write();
  return std::string(File.begin(), File.end());
}

}  // namespace

void PlatformSeeds(const fs::path& Disc) {
  const fs::path Scene = Disc / "Movies/DiscTestScene_CAPT.int";
  if (fs::exists(Scene)) WriteSeed("CaptionFuzz", "DiscTestScene_CAPT.int", ReadSeedFile(Scene));
  WriteSeed("CaptionFuzz", "pauses-and-shared-starts",
            "L1=\"First\" $DUR=2000;\n$DELAY=500;\nL2=\"Second\" $START=-1; $DUR=1000;\n$FONTNAME=Big.font;\n");
  WriteSeed("CaptionFuzz", "wrapped",
            "L1=\"Wrapped <i>text</i> here and there\" $XPOS=20; $WRAP=60; $COLOR=300,0,0,128; $JUST=RIGHT;\n");
  WriteSeed("CaptionFuzz", "range-ends",
            "L1=\"A\" $DUR=2000000000;\nL2=\"B\" $DUR=2000000000;\nL3=\"C\" $START=-2147483648; $DUR=-1;\n");
  const FLOAT Sane[8] = {1.f, 0.8f, 1.2f, -3.f, 1.f, 4.f, 1.f, 25.f};
  const FLOAT Huge[8] = {1e30f, -1e30f, 1e38f, 1e30f, -1e30f, 1e30f, 1.f, -1.f};
  for (INT Ver : {34, 40})
    WriteSeed("EnginePackageFuzz", "legacy-cue-" + std::to_string(Ver), LegacyCuePackage(Ver, Sane));
  WriteSeed("EnginePackageFuzz", "legacy-cue-huge-floats", LegacyCuePackage(40, Huge));
}
