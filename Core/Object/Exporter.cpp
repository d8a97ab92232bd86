// Exporting objects as text through exporters.
#include "Core/Object/Class.h"
#include "Core/Object/Factory.h"
#include "Core/Foundation/Map.h"
#include "Core/Foundation/OutputDevice.h"

// Finds an exporter for an object and a file type and has it write the object as text.
// ExportToOutputDevice uses the exporter it is given or asks FindExporter, which picks by the
// SupportedClass and Formats of each exporter class's default object. The exporter FindExporter
// returns is newly made and belongs to the caller.
void UExporter::StaticConstructor() {
  UArrayProperty* FormatsProperty =
      new (GetClass(), "Formats", RF_Public) UArrayProperty(CPP_PROPERTY(Formats), "", 0);
  new (FormatsProperty, "StrProperty0", RF_Public) UStrProperty(EC_CppProperty, 0, "", 0);
}

UExporter* UExporter::FindExporter(UObject* Object, const TCHAR* Type) {
  if (!Object || !Type)
    return nullptr;
  // Supported class to exporter class; a later class replaces an earlier one.
  // Abstract classes cannot make the exporter and are passed over.
  TMap<UClass*, UClass*> Exporters;
  for (TObjectIterator<UClass> It; It; ++It) {
    UClass* ExporterClass = *It;
    if (!ExporterClass->IsChildOf(UExporter::StaticClass()) || (ExporterClass->ClassFlags & CLASS_Abstract))
      continue;
    UExporter* Default = (UExporter*)ExporterClass->GetDefaultObject();
    if (!Default || !Default->SupportedClass || !Object->IsA(Default->SupportedClass))
      continue;
    for (INT i = 0; i < Default->Formats.Num(); i++)
      if (appStricmp(*Default->Formats(i), Type) == 0 || appStricmp(*Default->Formats(i), "*") == 0)
        Exporters.Set(Default->SupportedClass, ExporterClass);
  }
  // Walking up from the object's own class makes the nearest supported class win: an exporter for
  // the exact class beats one for its parent.
  for (UClass* Class = Object->GetClass(); Class; Class = Class->GetSuperClass())
    if (UClass** ExporterClass = Exporters.Find(Class))
      return (UExporter*)StaticConstructObject(*ExporterClass, GetTransientOuter());
  return nullptr;
}

UBOOL UExporter::ExportToOutputDevice(UObject* Object, UExporter* Exporter, FOutputDevice& Out, const TCHAR* FileType,
                                      INT Indent) {
  UExporter* Found = Exporter ? nullptr : FindExporter(Object, FileType);
  if (!Exporter)
    Exporter = Found;
  if (!Exporter)
    return 0;
  // A caller's exporter may be in the middle of its own output, so its indent is put back
  // afterwards.
  const INT SavedIndent = Exporter->TextIndent;
  Exporter->TextIndent = Indent;
  Exporter->ExportObjectText(Object, FileType, Out, GWarn);
  Exporter->TextIndent = SavedIndent;
  // Only an exporter found here is destroyed; one passed in stays with the caller.
  if (Found) {
    Found->ConditionalDestroy();
    delete Found;
  }
  return 1;
}
