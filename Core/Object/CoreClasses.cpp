// Registration of the Core package's classes whose operations come later, and
// the package object.
#include "Class.h"
#include "Factory.h"
#include "Linker.h"
#include "Package.h"
#include "Subsystem.h"
#include "TextBuffer.h"

IMPLEMENT_CLASS(UPackage)
IMPLEMENT_CLASS(ULinker)
IMPLEMENT_CLASS(ULinkerLoad)
IMPLEMENT_CLASS(ULinkerSave)
IMPLEMENT_CLASS(UFactory)
IMPLEMENT_CLASS(UTextBufferFactory)
IMPLEMENT_CLASS(UExporter)
IMPLEMENT_CLASS(UTextBuffer)
IMPLEMENT_CLASS(UCommandlet)
IMPLEMENT_CLASS(ULanguage)
IMPLEMENT_CLASS(USubsystem)
IMPLEMENT_CLASS(ULoadSaveManagerBase)
IMPLEMENT_CLASS(UObjectProperty)
IMPLEMENT_CLASS(UClassProperty)
IMPLEMENT_CLASS(UNameProperty)
IMPLEMENT_CLASS(UStrProperty)
IMPLEMENT_CLASS(UDelegateProperty)
IMPLEMENT_CLASS(UArrayProperty)
IMPLEMENT_CLASS(UFixedArrayProperty)
IMPLEMENT_CLASS(UMapProperty)
IMPLEMENT_CLASS(UStructProperty)

// The marker that stands for a library handle: every package binds to the one
// program.
static BYTE GNativeModuleMarker;

UPackage::UPackage() { BindPackage(this); }

void BindPackage(UPackage* Package) {
  // Class default objects (outside the table) are never bound.
  if (Package->GetIndex() == INDEX_NONE || Package->DllHandle || Package->GetOuter() || Package->AttemptedBind)
    return;
  Package->AttemptedBind = 1;
  Package->DllHandle = &GNativeModuleMarker;
  UObject::ProcessRegistrants();
}

UBOOL UExporter::ExportToOutputDevice(UObject* Object, UExporter* Exporter, FOutputDevice& Out, const TCHAR* FileType,
                                      INT Indent) {
  return 0;
}

// The native lookup table arrives with the script machine's registration of
// named natives; until then no export is found.
void* UPackage::GetDllExport(const TCHAR* ExportName, UBOOL IsFunction) { return nullptr; }
