// The engine tests' fixture: an in-memory disc whose System folder holds Core.u
// and Engine.u composed from the tables, the engine classes registered and
// bound to them (an unbound class has no properties), the event names made
// and the sine table built. Actors made here are bare objects outside any
// level; MakeLevelInfo gives them a level info to reach.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Core/Foundation/OutputDevice.h"
#include "Core/Object/Object.h"
#include "Tests/Support/MemoryFileManager.h"

class AActor;
class ALevelInfo;
class FScriptPackageComposer;
class UClass;

// Collects warning and error lines; answers everything else quietly.
class FEngineCaptureWarn : public FFeedbackContext {
public:
  std::vector<std::string> Lines;
  void Serialize(const TCHAR* Text, EName Event) override;
  UBOOL YesNof(const TCHAR*, ...) override { return 0; }
  void BeginSlowTask(const TCHAR*, INT) override {}
  void EndSlowTask() override {}
  UBOOL StatusUpdatef(INT, INT, const TCHAR*, ...) override { return 1; }
  void SetContext(FContextSupplier*) override {}
  std::string All() const;
};

// Core.u and Engine.u are loaded once per process: each case starts from
// that load, the loaders of packages an earlier case made dropped. A case that
// changed what a load of the two restores (their objects' saved state and
// flags, or their loaders) gets a new load before the next case.
class FEngineTest : public testing::Test {
public:
  FTestMemoryFileManager Disc;
  FEngineCaptureWarn Warn;
  // A suite whose cases each need Core.u and Engine.u loaded anew sets this in
  // its constructor.
  UBOOL bFreshEngineLoad = 0;

  // How many times this process has loaded Core.u and Engine.u.
  static INT EnginePackageLoads();
  // Drops the loaders of every package but Core and Engine (what they loaded
  // stays): the step before loading a package anew from this case's disc.
  static void ResetOtherLoaders();

  void SetUp() override;
  void TearDown() override;

  // Declarations of script-only classes (the composer's line format) composed
  // into package Package, saved as "../System/<Package>.u" and loaded; Bodies
  // registers the bodies they name.
  UObject* ComposeScriptPackage(const char* Package, const std::string& Declarations,
                                const std::function<void(FScriptPackageComposer&)>& Bodies = nullptr);
  // A level info with its actors initialised, in the transient package.
  ALevelInfo* MakeLevelInfo();
  // A new object of Class in the transient package.
  UObject* Make(UClass* Class, const TCHAR* Name = nullptr);

private:
  FFileManager* SavedFileManager = nullptr;
  FFeedbackContext* SavedWarn = nullptr;
  UBOOL SavedScriptable = 0;
  TArray<FString> Paths;
};
