/*
 * Brings the test package's classes into being in one call, first through the group functions and
 * then by touching further classes one at a time. Configuration classes read their settings on
 * that first touch, so GConfig must be set up before this runs.
 */
#include "Tests/Support/TestNativePackageAll.h"

#include "Tests/Support/TestNativePackage.h"
#include "Tests/Support/TestNativePackageConfig.h"
#include "Tests/Support/TestNativePackageLoad.h"
#include "Tests/Support/TestNativePackageProperties.h"
#include "Tests/Support/TestNativePackageSave.h"
#include "Tests/Support/TestNativePackageScript.h"

void RegisterEveryTestClass() {
  RegisterTestNativePackage();
  RegisterTestPropertyClasses();
  RegisterTestNativePackageScript();
  RegisterTestLoadClasses();
  RegisterTestSaveClasses();
  UTestLazyChild::StaticClass();
  UTestConfigChild::StaticClass();
  UTestConfigSibling::StaticClass();
  UTestUserConfig::StaticClass();
  UTestOtherConfig::StaticClass();
  UTestPerObjectConfig::StaticClass();
  UTestLocalized::StaticClass();
  UTestPooled::StaticClass();
  UTestPooledOther::StaticClass();
  UTestConfigContainers::StaticClass();
  UTestLocalizedStruct::StaticClass();
}
