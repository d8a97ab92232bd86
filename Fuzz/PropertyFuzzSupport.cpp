/*
 * Builds the state the property targets share: the test class's property list and the tables of
 * names and objects, filled at start and then handed out by reference. FuzzPropertyStart must run
 * first, and once: an empty list would make PropertyTextFuzz take a remainder by zero, and a
 * second call would append each property again.
 */
#include "Fuzz/PropertyFuzzSupport.h"

#include "Core/Object/Class.h"
#include "Core/Object/Object.h"
#include "Core/Object/ObjectTemplates.h"
#include "Tests/Support/TestNativePackage.h"

namespace {
std::vector<UProperty*> GProperties;
FTestLinkTables GTables;
}  // namespace

void FuzzPropertyStart() {
  RegisterTestPropertyClasses();
  UClass* Class = UTestPropertyObject::StaticClass();
  for (TFieldIterator<UProperty, CLASS_IsAUProperty> It(Class); It; ++It) {
    GProperties.push_back(*It);
    GTables.MapName(It->GetFName());
  }
  // Iterating the class yields a struct property itself but not the members inside it, so the
  // member names are mapped from the structs.
  for (UStruct* S : {UTestPropertyObject::PointStruct(), UTestPropertyObject::VectorStruct()}) {
    GTables.MapName(S->GetFName());
    for (TFieldIterator<UProperty, CLASS_IsAUProperty> It(S); It; ++It) GTables.MapName(It->GetFName());
  }
  for (const char* Name : {"None", "IntProperty", "FloatProperty", "ByteProperty", "BoolProperty", "ObjectProperty",
                           "NameProperty", "StrProperty", "ArrayProperty", "StructProperty", "MapProperty",
                           "ClassProperty", "DelegateProperty", "TestPoint", "Vector"})
    GTables.MapName(FName(Name));
  GTables.MapObject(Class);
  GTables.MapObject(Class->GetDefaultObject());
  GTables.MapObject(UObject::StaticClass());
}

UTestPropertyObject* FuzzNewPropertyObject() {
  return (UTestPropertyObject*)UObject::StaticConstructObject(UTestPropertyObject::StaticClass(),
                                                              UObject::GetTransientOuter(), NAME_None, 0, nullptr,
                                                              nullptr, nullptr);
}

// The objects are constructed with flags 0, so a collection that keeps RF_Native does not keep
// them; pointers to them are dead afterwards.
void FuzzDropPropertyObjects() { UObject::CollectGarbage(RF_Native); }

const std::vector<UProperty*>& FuzzProperties() { return GProperties; }
FTestLinkTables& FuzzPropertyTables() { return GTables; }
