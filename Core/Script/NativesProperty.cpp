// The root object's natives that reach into the object system: properties as
// text, configuration, enumeration names, object and name lookup by text, the
// class test by name and the display's pixel aspect.
#include "Core/Object/Class.h"
#include "Core/Foundation/CoreGlobals.h"
#include "Core/Object/Linker.h"
#include "Core/Foundation/MathTypes.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Property.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Core/Script/ScriptArithmetic.h"

// The property of the object's class chain with that name (letter case
// ignored) when script may reach it by name.
static UProperty* FindPublicProperty(UObject* Object, const FString& Name) {
  UProperty* Property = FindField<UProperty>(Object->GetClass(), *Name);
  return Property && (Property->GetFlags() & RF_Public) ? Property : nullptr;
}

// The value as text, however long; the empty string for no such property.
void UObject::execGetPropertyText(FFrame& Stack, RESULT_DECL) {
  P_GET_STR(PropName);
  P_FINISH;
  FString Text;
  if (UProperty* Property = FindPublicProperty(this, PropName))
    Property->ExportText(0, Text, (BYTE*)this, (BYTE*)this, PPF_Localized);
  *(FString*)Result = Text;
}
IMPLEMENT_FUNCTION(UObject, -1, execGetPropertyText)

// Editable properties (the first property flag) are never set from here.
void UObject::execSetPropertyText(FFrame& Stack, RESULT_DECL) {
  P_GET_STR(PropName);
  P_GET_STR(PropValue);
  P_FINISH;
  UProperty* Property = FindPublicProperty(this, PropName);
  if (Property && !(Property->PropertyFlags & CPF_Edit))
    Property->ImportText(*PropValue, (BYTE*)this + Property->Offset, PPF_Localized);
}
IMPLEMENT_FUNCTION(UObject, -1, execSetPropertyText)

void UObject::execSaveConfig(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  SaveConfig(CPF_Config, nullptr);
}
IMPLEMENT_FUNCTION(UObject, 536, execSaveConfig)

void UObject::execStaticSaveConfig(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  if (UObject* Default = GetClass()->GetDefaultObject()) Default->SaveConfig(CPF_Config, nullptr);
}
IMPLEMENT_FUNCTION(UObject, -1, execStaticSaveConfig)

void UObject::execResetConfig(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  ResetConfig(GetClass());
}
IMPLEMENT_FUNCTION(UObject, 543, execResetConfig)

void UObject::execGetEnum(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(UObject, E);
  P_GET_INT(I);
  P_FINISH;
  UEnum* Enum = Cast<UEnum>(E);
  *(FName*)Result = Enum && I >= 0 && I < Enum->Names.Num() ? Enum->Names(I) : FName(NAME_None);
}
IMPLEMENT_FUNCTION(UObject, -1, execGetEnum)

void UObject::execDynamicLoadObject(FFrame& Stack, RESULT_DECL) {
  P_GET_STR(ObjectName);
  P_GET_OBJECT(UClass, ObjectClass);
  P_GET_UBOOL_OPTX(bMayFail, 0);
  P_FINISH;
  if (!ObjectName.Len()) {
    Stack.Logf("execDynamicLoadObject: Name == NULL");
    *(UObject**)Result = nullptr;
    return;
  }
  const DWORD LoadFlags = bMayFail ? LOAD_Carried0002 | LOAD_Carried2000 : LOAD_Carried0002;
  *(UObject**)Result = StaticLoadObject(ObjectClass, nullptr, *ObjectName, nullptr, LoadFlags, nullptr);
}
IMPLEMENT_FUNCTION(UObject, -1, execDynamicLoadObject)
// Its function, which script calls by name: Object.DynamicLoadObject.
struct UObject_execDynamicLoadObject_Parms {
  FString ObjectName;
  UClass* ObjectClass;
  DWORD MayFail;
  UObject* ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(UObject, DynamicLoadObject, -1, 0)
  SCRIPT_PARM(ObjectName, 0)
  SCRIPT_PARM(ObjectClass, 0)
  SCRIPT_BOOL_PARM(MayFail, CPF_OptionalParm)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(UObject, DynamicLoadObject, -1)

void UObject::execFindObject(FFrame& Stack, RESULT_DECL) {
  P_GET_STR(ObjectName);
  P_GET_OBJECT(UClass, ObjectClass);
  P_FINISH;
  *(UObject**)Result = StaticFindObject(ObjectClass, nullptr, *ObjectName, 0);
}
IMPLEMENT_FUNCTION(UObject, -1, execFindObject)

// Looks the name up without adding it.
void UObject::execFindNameFromString(FFrame& Stack, RESULT_DECL) {
  P_GET_STR(S);
  P_FINISH;
  *(FName*)Result = FName(*S, FNAME_Find);
}
IMPLEMENT_FUNCTION(UObject, -1, execFindNameFromString)

// By name only: the object's class or one of its parents.
void UObject::execIsA(FFrame& Stack, RESULT_DECL) {
  P_GET_NAME(ClassName);
  P_FINISH;
  bool Found = false;
  for (UClass* Class = GetClass(); Class && !Found; Class = Class->GetSuperClass())
    Found = Class->GetFName() == ClassName;
  *(DWORD*)Result = ScriptBool(Found);
}
IMPLEMENT_FUNCTION(UObject, 303, execIsA)

void UObject::execGetPixelAspect(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  *(FLOAT*)Result = GPixelAspectRatio;
}
IMPLEMENT_FUNCTION(UObject, -1, execGetPixelAspect)

// The operands are evaluated and ignored.
void UObject::execShouldSpawnObject(FFrame& Stack, RESULT_DECL) {
  P_GET_INT(A);
  P_GET_INT(B);
  P_FINISH;
  *(INT*)Result = appFastTruncate(GPixelAspectRatio);
}
IMPLEMENT_FUNCTION(UObject, -1, execShouldSpawnObject)
