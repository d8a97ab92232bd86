// The program's list of script layout tables.
#include "ScriptLayout.h"

static FScriptClassLayout* GFirstScriptClassLayout = nullptr;

FScriptClassLayout::FScriptClassLayout(const TCHAR* InClassName, const TCHAR* InPackageName,
                                       UClass* (*InStaticClass)(), const FScriptMember* InMembers, INT InNumMembers,
                                       INT InSize, INT InUnpaddedSize, INT InAlignment, INT InParentUnpaddedSize)
    : ClassName(InClassName),
      PackageName(InPackageName),
      StaticClass(InStaticClass),
      Members(InMembers),
      NumMembers(InNumMembers),
      Size(InSize),
      UnpaddedSize(InUnpaddedSize),
      Alignment(InAlignment),
      ParentUnpaddedSize(InParentUnpaddedSize),
      NextLayout(GFirstScriptClassLayout) {
  GFirstScriptClassLayout = this;
}

FScriptClassLayout* GetFirstScriptClassLayout() { return GFirstScriptClassLayout; }

const FScriptClassLayout* FindScriptClassLayout(const TCHAR* PackageName, const TCHAR* ClassName) {
  for (const FScriptClassLayout* Layout = GFirstScriptClassLayout; Layout; Layout = Layout->NextLayout)
    if (appStricmp(Layout->ClassName, ClassName) == 0 && appStricmp(Layout->PackageName, PackageName) == 0)
      return Layout;
  return nullptr;
}

FString ScriptFillerName(INT Offset) { return FString::Printf("NativeData%i", Offset); }
