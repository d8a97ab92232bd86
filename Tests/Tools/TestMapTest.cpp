// The sample disc's test map, written by the ScriptPackages tool: a fresh
// object system that never composed anything loads it by path, binding its
// class from DiscTest.u and reading back the tagged property values.
#include <gtest/gtest.h>

#include <string>

#include "Tests/Core/Object/LoaderTestFixture.h"
#include "Tests/Support/ProcessRunner.h"
#include "Core/Object/Property.h"
#include "Tests/Support/TempDir.h"

namespace {

// Runs the ScriptPackages tool as a child process into a temporary folder, copies its files to the
// fixture's memory disc, and loads map objects from there through the object loader. WriteDisc
// must come before the first load, since the loader reads only what has been put on that disc.
// Value then reads properties straight from object memory by reflected offset, so the checks need
// no C++ class for DiscThing. A separate test covers the tool's exit codes when its arguments are
// incomplete.
class TestMapTest : public FLoaderTest {
public:
  FTempDir Dir;

  // Runs the tool as the build does and serves its files from the memory disc.
  void WriteDisc() {
    // The first argument is the folder for the packages, the path after --test-map names the map,
    // and the last argument supplies the declarations that DiscTest.DiscThing comes from.
    const FProcessResult Run =
        RunProcess(SCRIPT_PACKAGES_EXE, {Dir.Path() + "/System", "--test-map", Dir.Path() + "/Maps/DiscTestMap.zulmap",
                                         DISC_TEST_DECLARATIONS});
    ASSERT_EQ(Run.ExitCode, 0) << Run.Output;
    // The whole listing is compared, order included, so a package, asset or map added to the
    // tool's output has to be added here at the same position.
    EXPECT_EQ(Run.Output, "Everything.u\nCore.u\nEngine.u\nOrbDrv.u\nOrbAudio.u\nGXDrv.u\nGameplay.u\nGUI.u\nzulBase.u\nzulAI.u\nzulCharacters.u\nzulEffects.u\nzulScripted.u\nzulHUD.u\nzulInventory.u\nzulEnvironment.u\nzulGameplay.u\nzulMP.u\nzulVehicles.u\nDiscTest.u\nDiscCharacter.u\nDiscWorld.u\nt_disctest.u\nDiscOutdoor.u\nt_zulfonts.u\nt_interface_mb.u\nt_gui.u\nt_zulshader.u\n../KineticData/DiscFigure.ka\n../media/nand_banner.tpl\n../media/nand_icons.tpl\nDiscTestMap.zulmap\nEntry.zulmap\nMenu_map.zulmap\nDiscKineticMap.zulmap\nDiscOutdoorMap.zulmap\n");
    // The figure's physics asset, beside the disc's System folder.
    EXPECT_NE(Dir.ReadFile("KineticData/DiscFigure.ka").find("asset DiscFigure\n"), std::string::npos);
    // The flash save's pictures: one RGB5A3 image each, 192 x 64 and 48 x 48.
    EXPECT_EQ(Dir.ReadFile("media/nand_banner.tpl").size(), 64u + 192 * 64 * 2);
    // RGB5A3 takes two bytes a pixel, and 64 bytes come on top of the pixels: 48 * 48 * 2 + 64 =
    // 4672 bytes here, 24640 for the banner.
    EXPECT_EQ(Dir.ReadFile("media/nand_icons.tpl").size(), 64u + 48 * 48 * 2);
    // Only the files in this list reach the memory disc; a test that loads from another package
    // must add it here.
    for (const char* File : {"System/Core.u", "System/DiscTest.u", "System/t_disctest.u", "Maps/DiscTestMap.zulmap", "Maps/Entry.zulmap",
                             "Maps/Menu_map.zulmap", "Maps/DiscKineticMap.zulmap", "System/DiscOutdoor.u",
                             "Maps/DiscOutdoorMap.zulmap"}) {
      ASSERT_TRUE(Dir.Exists(File)) << File;
      const std::string Bytes = Dir.ReadFile(File);
      // The disc paths are relative to the System folder, hence the "../" in front: the map is
      // found as "../Maps/DiscTestMap.zulmap".
      Put(std::string("../") + File, std::vector<BYTE>(Bytes.begin(), Bytes.end()));
    }
  }

  // Returns a reference into the object's own memory at the property's offset. T must be the type
  // the property is stored as, because nothing here compares the two. Object must not be null.
  template <class T>
  static const T& Value(UObject* Object, const char* Name) {
    UProperty* Property = FindField<UProperty>(Object->GetClass(), Name);
    EXPECT_NE(Property, nullptr) << Name;
    // A missing property is recorded as a failure and yields this zero value, so the remaining
    // checks still run and report.
    static const T Zero{};
    return Property ? *reinterpret_cast<const T*>(reinterpret_cast<const BYTE*>(Object) + Property->Offset) : Zero;
  }
};

TEST_F(TestMapTest, TheMapLoadsByPathThroughItsImportsOfTheScriptPackages) {
  WriteDisc();
  // This looks in memory only and loads nothing. A null result proves that the class seen further
  // down was brought in by the map load and was not there already.
  ASSERT_EQ(UObject::StaticFindObject(UClass::StaticClass(), nullptr, "DiscTest.DiscThing"), nullptr)
      << "nothing composed in this process";

  // Second is loaded before First on purpose: its Other property refers to First, so First has to
  // arrive through that reference and not through a request of its own.
  UObject* Second = UObject::StaticLoadObject(UObject::StaticClass(), nullptr, "DiscTestMap.Second", nullptr,
                                              LOAD_None, nullptr);
  ASSERT_NE(Second, nullptr) << Warn.All() << Dump("../Maps/DiscTestMap.zulmap");
  UClass* Thing = Second->GetClass();
  EXPECT_STREQ(*Thing->GetPathName(), "DiscTest.DiscThing");
  EXPECT_NE(Thing->GetLinker(), nullptr) << "bound from DiscTest.u";
  EXPECT_NE(Second->GetLinker(), nullptr) << "loaded from the map";
  EXPECT_STREQ(Second->GetOuter()->GetName(), "DiscTestMap");

  EXPECT_EQ(Value<INT>(Second, "Count"), -3);
  EXPECT_EQ(Value<FLOAT>(Second, "Scale"), 0.25f);
  EXPECT_STREQ(*Value<FString>(Second, "Label"), "second thing");
  EXPECT_EQ(Value<FName>(Second, "Tag"), FName("Beta"));
  // A bool property is one bit of a DWORD that other bools may share, so the value is masked with
  // BitMask before it is compared.
  UBoolProperty* Enabled = FindField<UBoolProperty>(Thing, "bEnabled");
  ASSERT_NE(Enabled, nullptr);
  EXPECT_EQ(Value<DWORD>(Second, "bEnabled") & Enabled->BitMask, 0u);

  // The reference resolves to First, loaded from the same map with its values.
  UObject* First = Value<UObject*>(Second, "Other");
  ASSERT_NE(First, nullptr) << Warn.All();
  EXPECT_STREQ(*First->GetPathName(), "DiscTestMap.First");
  EXPECT_EQ(First->GetClass(), Thing);
  // Asking for First by path must give the object the reference already created, not a second
  // copy.
  EXPECT_EQ(First, UObject::StaticLoadObject(Thing, nullptr, "DiscTestMap.First", nullptr, LOAD_None, nullptr));
  EXPECT_EQ(Value<INT>(First, "Count"), 7);
  EXPECT_EQ(Value<FLOAT>(First, "Scale"), 1.5f);
  EXPECT_STREQ(*Value<FString>(First, "Label"), "first thing");
  EXPECT_EQ(Value<FName>(First, "Tag"), FName("Alpha"));
  EXPECT_NE(Value<DWORD>(First, "bEnabled") & Enabled->BitMask, 0u);
  EXPECT_EQ(Value<UObject*>(First, "Other"), nullptr);

  // Third kept the defaults.
  UObject* Third = UObject::StaticLoadObject(Thing, nullptr, "DiscTestMap.Third", nullptr, LOAD_None, nullptr);
  ASSERT_NE(Third, nullptr) << Warn.All();
  EXPECT_EQ(Value<INT>(Third, "Count"), 0);
  EXPECT_STREQ(*Value<FString>(Third, "Label"), "");
  EXPECT_EQ(Value<FName>(Third, "Tag"), FName(NAME_None));
  // Checked last so that it covers all three loads; a load can succeed and still have logged a
  // warning.
  EXPECT_TRUE(Warn.Lines.empty()) << Warn.All();
}

// Exit code 1 means the arguments were accepted but the map could not be built, and 2 that the
// command line itself was incomplete.
TEST(ScriptPackagesTool, TheTestMapNeedsItsClass) {
  FTempDir Dir;
  // The declarations argument is left out, so DiscThing is never composed and the tool must stop
  // without leaving a map file behind.
  FProcessResult Run = RunProcess(SCRIPT_PACKAGES_EXE, {Dir.Path() + "/System", "--test-map", Dir.Path() + "/M.zulmap"});
  EXPECT_EQ(Run.ExitCode, 1);
  EXPECT_NE(Run.Output.find("class DiscTest.DiscThing was not composed"), std::string::npos) << Run.Output;
  EXPECT_FALSE(Dir.Exists("M.zulmap"));
  // Here --test-map is the last argument, with no path after it.
  Run = RunProcess(SCRIPT_PACKAGES_EXE, {Dir.Path() + "/System", "--test-map"});
  EXPECT_EQ(Run.ExitCode, 2);
}

}  // namespace
