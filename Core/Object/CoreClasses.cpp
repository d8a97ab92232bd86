// Registration of the Core package's classes whose operations come later, and
// the package object.
#include "Core/Object/Class.h"
#include "Core/Object/Factory.h"
#include "Core/Object/Linker.h"
#include "Core/Object/Package.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Object/Subsystem.h"
#include "Core/Object/TextBuffer.h"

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

// A subsystem's command interface is a secondary base: native only.
BEGIN_SCRIPT_LAYOUT(USubsystem)
  SCRIPT_NATIVE_TO(SL_UNPADDED)
END_SCRIPT_LAYOUT(USubsystem)
IMPLEMENT_CLASS(UObjectProperty)
IMPLEMENT_CLASS(UClassProperty)
IMPLEMENT_CLASS(UNameProperty)
IMPLEMENT_CLASS(UStrProperty)
IMPLEMENT_CLASS(UDelegateProperty)
IMPLEMENT_CLASS(UArrayProperty)
IMPLEMENT_CLASS(UFixedArrayProperty)
IMPLEMENT_CLASS(UMapProperty)
IMPLEMENT_CLASS(UStructProperty)
