// A started engine on a temporary disc: the host file manager over a temporary
// directory (its "System" folder holds the ini and localisation files) and a
// configuration cache over it. Tests write their files in SetUp before calling
// the base's SetUp, or call NewConfig after changing them.
#pragma once

#include <gtest/gtest.h>

#include "Core/Foundation/Config.h"
#include "Core/Foundation/FileManagerHost.h"
#include "Core/Foundation/Localize.h"
#include "Tests/Support/TempDir.h"

class FStartedDiscTest : public testing::Test {
protected:
  void SetUp() override {
    GFileManager = &Files;
    NewConfig();
    GIsStarted = 1;
  }
  void TearDown() override {
    delete GConfig;
    GConfig = nullptr;
    GIsStarted = 0;
    GFileManager = &FileError;
  }
  // A fresh configuration cache: everything is read again from the files.
  void NewConfig() {
    delete GConfig;
    GConfig = FConfigCacheIni::Factory();
    GConfig->Init("orbgame.ini", "User.ini", 1);
  }

  FTempDir Dir;
  FFileManagerHost Files{Dir.Path().c_str()};
};
