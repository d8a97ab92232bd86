// The object system's console commands: reading and writing class defaults
// (GET, SET), a forced garbage collection (OBJ GARBAGE) and switching log
// categories off and on (LOGSUP).
#include "Core/Object/Class.h"
#include "Core/Foundation/OutputDevice.h"
#include "Core/Foundation/Parse.h"

namespace {

// Reads the class and property tokens of GET and SET. Either missing or not
// found is reported on Ar in category "ExecWarning" and gives false.
UBOOL ParseClassAndProperty(const TCHAR*& Str, FOutputDevice& Ar, UClass*& Class, UProperty*& Property) {
  FString ClassName;
  Class = ParseToken(Str, ClassName, 1) ? FindObject<UClass>(ANY_PACKAGE, *ClassName) : nullptr;
  if (!Class) {
    Ar.Logf(NAME_ExecWarning, "Unrecognized class %s", *ClassName);
    return 0;
  }
  FString PropertyName;
  Property = ParseToken(Str, PropertyName, 1) ? FindField<UProperty>(Class, *PropertyName) : nullptr;
  if (!Property) {
    Ar.Logf(NAME_ExecWarning, "Unrecognized property %s", *PropertyName);
    return 0;
  }
  return 1;
}

}  // namespace

void UObject::GlobalSetProperty(const TCHAR* Value, UClass* Class, UProperty* Property, INT Offset, UBOOL Immediate) {
  if (Immediate) {
    for (FObjectIterator It(Class); It; ++It) {
      Property->ImportText(Value, (BYTE*)*It + Offset, PPF_Localized);
      It->PostEditChange();
    }
  }
  // A class without a defaults block has no default object to change or save.
  UObject* Defaults = Class->GetDefaultObject();
  if (!Defaults)
    return;
  Property->ImportText(Value, (BYTE*)Defaults + Offset, PPF_Localized);
  Defaults->SaveConfig(CPF_Config, nullptr);
}

UBOOL UObject::StaticExec(const TCHAR* Cmd, FOutputDevice& Ar) {
  const TCHAR* Str = Cmd;
  if (ParseCommand(&Str, "DUMPNATIVES"))
    return 1;
  if (ParseCommand(&Str, "GET")) {
    UClass* Class;
    UProperty* Property;
    if (ParseClassAndProperty(Str, Ar, Class, Property)) {
      FString Value;
      if (BYTE* Defaults = Class->GetDefaults())
        Property->ExportText(0, Value, Defaults, Defaults, PPF_Localized);
      Ar.Log(Value);
    }
    return 1;
  }
  if (ParseCommand(&Str, "SET")) {
    UClass* Class;
    UProperty* Property;
    if (ParseClassAndProperty(Str, Ar, Class, Property)) {
      while (*Str == ' ' || *Str == '\t')
        Str++;
      GlobalSetProperty(Str, Class, Property, Property->Offset, 1);
    }
    return 1;
  }
  if (ParseCommand(&Str, "OBJ")) {
    if (!ParseCommand(&Str, "GARBAGE"))
      return 0;
    // A collection asked for by hand runs even when NOGC keeps the others off.
    const UBOOL SavedNoGC = GNoGC;
    GNoGC = 0;
    CollectGarbage(RF_Native);
    GNoGC = SavedNoGC;
    return 1;
  }
  if (ParseCommand(&Str, "LOGSUP")) {
    FName Name;
    if (Parse(Str, "DISABLE=", Name))
      Name.SetFlags(NAMEFLAG_Suppress);
    if (Parse(Str, "ENABLE=", Name))
      Name.ClearFlags(NAMEFLAG_Suppress);
    return 1;
  }
  if (ParseCommand(&Str, "GTIME"))
    return 1;
  return 0;
}
