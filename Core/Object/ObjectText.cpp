// Objects as text: exporting property values as lines, and parsing object
// references out of command text.
#include "Core/Object/Class.h"
#include "Core/Object/Factory.h"
#include "Core/Foundation/OutputDevice.h"
#include "Core/Object/Package.h"
#include "Core/Foundation/Parse.h"

// Exports the referenced object whole before the line that names it, once.
static void ExportInlineObject(UObject* Referenced, FOutputDevice& Out, INT Indent) {
  // The tag marks an object already written, so a second property naming it prints just its own
  // line.
  if (Referenced && !(Referenced->GetFlags() & RF_TagImp)) {
    UExporter::ExportToOutputDevice(Referenced, nullptr, Out, "T3D", Indent + 1);
    Referenced->SetFlags(RF_TagImp);
  }
}

// Object points at the start of the data holding the values, and each property finds its own by
// offset. Dynamic arrays print one line per element held, while other properties print one per
// slot of their fixed ArrayCount. An ExportText result of 0 drops that line.
void UObject::ExportProperties(FOutputDevice& Out, UClass* ObjectClass, BYTE* Object, INT Indent, UClass* DiffClass,
                               BYTE* Diff) {
  for (TFieldIterator<UProperty, CLASS_IsAUProperty> It(ObjectClass); It; ++It) {
    UProperty* Property = *It;
    if (!Property->Port())
      continue;
    for (INT j = 0; j < Property->ArrayCount; j++) {
      FString Value;
      if (Property->GetClass() == UArrayProperty::StaticClass()) {
        UArrayProperty* ArrayProperty = (UArrayProperty*)Property;
        UProperty* Inner = ArrayProperty->Inner;
        if (!Inner)
          continue;
        // The element type is unknown here, so the array is viewed through its base just for the
        // data pointer and count; Inner->ElementSize supplies the stride.
        const FArrayBase<unsigned short, 65504>* Array =
            (const FArrayBase<unsigned short, 65504>*)(Object + Property->Offset + j * Property->ElementSize);
        BYTE* Elements = (BYTE*)Array->GetData();
        for (INT i = 0; i < Array->Num(); i++) {
          if (!Inner->ExportText(i, Value, Elements, nullptr, PPF_Delimited))
            continue;
          // The export flag sits on the array property, but the object test must look at Inner,
          // since only then do the elements hold object pointers.
          if ((Property->PropertyFlags & CPF_ExportObject) && (Inner->GetClass()->ClassFlags & CLASS_IsAUObjectProperty))
            ExportInlineObject(*(UObject**)(Elements + i * Inner->ElementSize), Out, Indent);
          Out.Logf("%s %s(%i)=%s\r\n", appSpc(Indent), Property->GetName(), i, *Value);
        }
        continue;
      }
      UStruct* Declaring = (UStruct*)Property->GetOuter();
      // Diff has storage only for properties declared by DiffClass or its parents. A property
      // declared further down gets null, as its offset could lie past the end of Diff.
      BYTE* D = (DiffClass && DiffClass->IsChildOf(Declaring)) ? Diff : nullptr;
      if (!Property->ExportText(j, Value, Object, D, PPF_Delimited))
        continue;
      if ((Property->GetClass()->ClassFlags & CLASS_IsAUObjectProperty) && (Property->PropertyFlags & CPF_ExportObject))
        ExportInlineObject(*(UObject**)(Object + Property->Offset + j * Property->ElementSize), Out, Indent);
      if (Property->ArrayCount == 1)
        Out.Logf("%s %s=%s\r\n", appSpc(Indent), Property->GetName(), *Value);
      else
        Out.Logf("%s %s(%i)=%s\r\n", appSpc(Indent), Property->GetName(), j, *Value);
    }
  }
}

// DestRes is written only on success, so a failed parse leaves the caller's value alone.
UBOOL ParseObject(const TCHAR* Stream, const TCHAR* Match, UClass* Type, UObject*& DestRes, UObject* InParent) {
  TCHAR Temp[1024];
  if (!Parse(Stream, Match, Temp, ARRAY_COUNT(Temp)))
    return 0;
  if (appStricmp(Temp, "NONE") == 0) {
    DestRes = nullptr;
    return 1;
  }
  UObject* Outer = InParent;
  const TCHAR* Rest = Temp;
  // For "A.B.C" the loop finds A in InParent, then B in A, and leaves "C" in Rest for the typed
  // lookup. A package is preferred to another object of the same name, and a missing part fails
  // the whole parse.
  while (const TCHAR* Dot = appStrchr(Rest, '.')) {
    const FString Part = FString(Rest).Left((INT)(Dot - Rest));
    UObject* Found = UObject::StaticFindObject(UPackage::StaticClass(), Outer, *Part);
    if (!Found)
      Found = FindObject<UObject>(Outer, *Part);
    if (!Found)
      return 0;
    Outer = Found;
    Rest = Dot + 1;
  }
  UObject* Result = UObject::StaticFindObject(Type, Outer, Rest);
  if (!Result)
    return 0;
  DestRes = Result;
  return 1;
}
