/*
 * Runs the checks of the disc and flash roots against real temporary directories and compares both
 * the result and the message. A disc root is either refused with an error or accepted, possibly
 * with a warning; a flash root is created when it is absent and refused when it cannot serve. Each
 * test builds its own directories, so none depends on another.
 */
#include "Platform/Host/RootChecks.h"

#include "Tests/Support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(RootChecksTest, ADiscRootThatCannotBeUsedIsNamed) {
  FTempDir Dir;
  Dir.WriteFile("plain-file", "x");
  struct Case {
    std::string Disc;
    std::string Error;
  } Cases[] = {
      {Dir.Path() + "/missing", "disc root " + Dir.Path() + "/missing does not exist"},
      {Dir.Path() + "/plain-file", "disc root " + Dir.Path() + "/plain-file is not a directory"},
  };
  for (const Case& C : Cases) {
    std::string Error, Warning;
    EXPECT_FALSE(HostCheckDiscRoot(C.Disc, &Error, &Warning)) << C.Disc;
    EXPECT_EQ(Error, C.Error);
  }
}

TEST(RootChecksTest, ACoreFileThatCannotBeReadIsRefusedAndADiscWithoutPackagesWarns) {
  FTempDir Empty;
  std::string Error, Warning;
  EXPECT_TRUE(HostCheckDiscRoot(Empty.Path(), &Error, &Warning));
  EXPECT_EQ(Warning, "disc " + Empty.Path() + " has no script packages (System/*.u)");

  FTempDir Good;
  Good.WriteFile("System/Core.u", "package");
  // Still holds the warning from the empty disc, which would fail the comparison below if the call
  // left it untouched.
  Warning.clear();
  EXPECT_TRUE(HostCheckDiscRoot(Good.Path(), &Error, &Warning));
  EXPECT_EQ(Warning, "");

  FTempDir Folder;
  // A directory under the package's name exists but cannot be read as a file, whatever rights the
  // user has.
  std::filesystem::create_directories(Folder.Path() + "/System/Core.u");
  Folder.WriteFile("System/Engine.u", "package");
  EXPECT_FALSE(HostCheckDiscRoot(Folder.Path(), &Error, &Warning));
  EXPECT_EQ(Error, Folder.Path() + "/System/Core.u cannot be read: not a file");
}

TEST(RootChecksTest, TheFlashRootIsCreatedOrNamedWhenItCannotBe) {
  FTempDir Dir;
  std::string Error;
  EXPECT_TRUE(HostPrepareFlashRoot(Dir.Path() + "/a/b/nand", &Error)) << Error;
  EXPECT_TRUE(std::filesystem::is_directory(Dir.Path() + "/a/b/nand"));
  EXPECT_TRUE(std::filesystem::is_empty(Dir.Path() + "/a/b/nand"));

  Dir.WriteFile("file", "x");
  EXPECT_FALSE(HostPrepareFlashRoot(Dir.Path() + "/file", &Error));
  EXPECT_EQ(Error, "flash root " + Dir.Path() + "/file is not a directory");
  // The parent is a plain file, so the directory cannot be made. Only the start of the message is
  // compared.
  EXPECT_FALSE(HostPrepareFlashRoot(Dir.Path() + "/file/nand", &Error));
  EXPECT_EQ(Error.rfind("flash root " + Dir.Path() + "/file/nand cannot be created", 0), 0u) << Error;
  // A directory no one can create files in, whatever the permission bits say
  // (they do not bind every user).
  EXPECT_FALSE(HostPrepareFlashRoot("/proc", &Error));
  EXPECT_EQ(Error.rfind("flash root /proc cannot be written: ", 0), 0u) << Error;
}
