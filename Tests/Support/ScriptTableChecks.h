// The whole-table checks of script layout tables, shared by the test binaries
// of each package with tables: every tabled class builds from its table as
// the compiler laid the native class out, and native constructors leave every
// script-visible byte alone. The checks report through GoogleTest.
#pragma once

#include <map>

#include "Core/Object/ScriptLayout.h"

class UPackage;

// The property class each script kind is declared with, by name (native-only
// bytes are byte properties).
const char* ExpectedPropertyClass(EScriptKind Kind);

// Builds the classes of every table into one package, parents first.
class FTableComposer {
public:
  explicit FTableComposer(UPackage* InPackage) : Package(InPackage) {}
  UClass* Build(UClass* Native);
  UPackage* GetPackage() const { return Package; }

private:
  UPackage* Package;
  std::map<UClass*, UClass*> Built;
};

struct FTableCheckCounts {
  INT Classes = 0;
  INT Members = 0;
  INT CrossChecked = 0;  // hand-declared native properties compared
};

// Builds the class of each table of package PackageName (every table when
// null) and checks it against the table and the native class.
void CheckTabledClassesBuildAsTheirTables(FTableComposer& Composer, const TCHAR* PackageName, FTableCheckCounts& Counts);
// Runs each tabled native class's constructor over patterned memory and checks
// that no script-visible byte changed; Checked counts the classes checked.
void CheckConstructorsLeaveScriptBytesAlone(const TCHAR* PackageName, INT& Checked);
