// The package's two small classes: the tank spawner's empty editor hook and
// the export commandlet's run flags and Main.
#include <gtest/gtest.h>

#include "Core/Foundation/LazyArray.h"
#include "Core/Foundation/RunState.h"
#include "Core/Object/Class.h"
#include "Tests/zulScripted/TriggeredScriptTestFixture.h"
#include "zulScripted/TankSpawner.h"
#include "zulScripted/zulScriptedClasses.h"

namespace {

// Runs the export commandlet with empty parameters and checks the globals it leaves behind, the
// run flags on its class default object and the classes its package registers. Main writes
// process-wide globals, so the fixture saves two of them before each test and restores them
// afterwards.
class ExportCommandletTest : public FTriggeredScriptTest {
public:
  UBOOL SavedLazyLoad = 0;
  UBOOL SavedTransientNaming = 0;
  void SetUp() override {
    FTriggeredScriptTest::SetUp();
    SavedLazyLoad = GLazyLoad;
    SavedTransientNaming = GTransientNaming;
  }
  void TearDown() override {
    GLazyLoad = SavedLazyLoad;
    GTransientNaming = SavedTransientNaming;
    // The exit request is cleared, not restored, so that Main's request does not stand when the
    // next test starts.
    GIsRequestingExit = 0;
    FTriggeredScriptTest::TearDown();
  }
};

TEST_F(ExportCommandletTest, EmptyParametersRequestExitAndReturnZero) {
  auto* Commandlet = (UTriggeredScriptExportCommandlet*)Make(UTriggeredScriptExportCommandlet::StaticClass());
  // The three globals start opposite to what is expected, so the checks pass only if Main changed
  // them.
  GIsRequestingExit = 0;
  GLazyLoad = 1;
  GTransientNaming = 0;
  EXPECT_EQ(Commandlet->Main(""), 0);
  EXPECT_NE(GIsRequestingExit, 0);
  EXPECT_EQ(GLazyLoad, 0);
  EXPECT_EQ(GTransientNaming, 1);
}

TEST_F(ExportCommandletTest, TheStaticConstructorSetsTheSecondToFifthRunFlagsAndClearsTheFirstAndSixth) {
  const DWORD Flags =
      ((UCommandlet*)UTriggeredScriptExportCommandlet::StaticClass()->GetDefaultObject())->RunFlags;
  // The mask covers bits 26 to 31; 0x78000000 has bits 27 to 30 set and 26 and 31 clear.
  EXPECT_EQ(Flags & 0xFC000000u, 0x78000000u);
  const DWORD Parent = ((UCommandlet*)UCommandlet::StaticClass()->GetDefaultObject())->RunFlags;
  EXPECT_EQ(Flags & 0x03FFFFFFu, Parent & 0x03FFFFFFu) << "the other flags keep the commandlet's";
}

TEST_F(ExportCommandletTest, ThePackageRegistersItsThreeClasses) {
  EXPECT_EQ(RegisterzulScriptedClasses(), 3);
  EXPECT_EQ(ATankSpawner::StaticClass()->GetSuperClass(), AActor::StaticClass());
  EXPECT_STREQ(ATankSpawner::StaticClass()->GetOuter()->GetName(), "zulScripted");
  EXPECT_EQ(UTriggeredScriptExportCommandlet::StaticClass()->GetSuperClass(), UCommandlet::StaticClass());
}

}  // namespace
