#include "TestNativePackageAll.h"

#include "TestNativePackage.h"
#include "TestNativePackageConfig.h"
#include "TestNativePackageLoad.h"
#include "TestNativePackageProperties.h"
#include "TestNativePackageSave.h"
#include "TestNativePackageScript.h"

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
