// The sample disc's script commandlet, written by the ScriptPackages tool: a
// fresh object system that never composed anything loads DiscTest.u, and the
// class's script override of the native event Main runs its compiled body.
#include <gtest/gtest.h>

#include <string>

#include "Tests/Core/Object/LoaderTestFixture.h"
#include "Core/Foundation/CoreGlobals.h"
#include "Tests/Support/ProcessRunner.h"
#include "Tests/Support/TempDir.h"
#include "Core/Object/TextBuffer.h"

namespace {

class DiscTestCommandletTest : public FScriptableLoaderTest {
public:
  FTempDir Dir;

  // Runs the tool as the build does and serves its packages from the memory disc.
  void WriteDisc() {
    const FProcessResult Run = RunProcess(SCRIPT_PACKAGES_EXE, {Dir.Path() + "/System", DISC_TEST_DECLARATIONS});
    ASSERT_EQ(Run.ExitCode, 0) << Run.Output;
    for (const char* File : {"System/Core.u", "System/DiscTest.u"}) {
      ASSERT_TRUE(Dir.Exists(File)) << File;
      const std::string Bytes = Dir.ReadFile(File);
      Put(std::string("../") + File, std::vector<BYTE>(Bytes.begin(), Bytes.end()));
    }
  }
};

TEST_F(DiscTestCommandletTest, MainRunsTheScriptBodyOfTheLoadedClass) {
  WriteDisc();
  ASSERT_EQ(UObject::StaticFindObject(UClass::StaticClass(), nullptr, "DiscTest.DiscTestCommandlet"), nullptr)
      << "nothing composed in this process";
  UClass* Class = LoadClass<UCommandlet>(nullptr, "DiscTest.DiscTestCommandlet");
  ASSERT_NE(Class, nullptr) << Warn.All() << Dump("../System/DiscTest.u");
  EXPECT_EQ(Class->GetSuperClass(), UCommandlet::StaticClass());

  // The override: the event's signature, its super function the native
  // declaration that Core.u gives Commandlet.
  UFunction* Main = FindField<UFunction>(Class, "Main");
  ASSERT_NE(Main, nullptr);
  EXPECT_EQ(Main->GetOuter(), Class);
  EXPECT_NE(Main->FunctionFlags & FUNC_Event, 0u);
  EXPECT_EQ(Main->FunctionFlags & FUNC_Native, 0u);
  ASSERT_NE(Main->Super, nullptr);
  EXPECT_STREQ(*Main->Super->GetPathName(), "Core.Commandlet.Main");
  EXPECT_NE(((UFunction*)Main->Super)->FunctionFlags & FUNC_Native, 0u);
  EXPECT_EQ(Main->ParmsSize, offsetof(UCommandlet_eventMain_Parms, ReturnValue) + sizeof(INT));
  EXPECT_EQ(Main->ReturnValueOffset, offsetof(UCommandlet_eventMain_Parms, ReturnValue));
  UStrProperty* Parms = FindField<UStrProperty>(Main, "Parms");
  ASSERT_NE(Parms, nullptr);
  EXPECT_EQ(Parms->GetOuter(), Main);

  UCommandlet* Commandlet =
      Cast<UCommandlet>(UObject::StaticConstructObject(Class, UObject::GetTransientPackage(), NAME_None, 0));
  ASSERT_NE(Commandlet, nullptr);
  EXPECT_EQ(Commandlet->Main("abc"), 103);
  EXPECT_EQ(Commandlet->Main(""), 100);
  EXPECT_EQ(Commandlet->Main("a longer line"), 113);
  EXPECT_TRUE(Warn.Lines.empty()) << Warn.All();
}

}  // namespace
