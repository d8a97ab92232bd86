// Importing objects through factories.
#include "Core/Object/Factory.h"

#include "Core/Object/Class.h"
#include "Core/Foundation/FileLoad.h"
#include "Core/Foundation/Localize.h"
#include "Core/Foundation/OutputDevice.h"
#include "Core/Foundation/Sort.h"
#include "Core/Object/TextBuffer.h"

// Makes objects from files, or from nothing, by trying factories until one yields an object.
// StaticImportObject gathers the candidates, either the one passed in or a new instance of each
// suitable class, and TryFactory runs each in the mode its FactoryFlags select: create new, text
// or binary. TryFactory applies the parameter string through ParseParms just before the factory's
// create method, so the properties registered here can be set from it. The text buffer factory at
// the end is a small example of the text mode.
void UFactory::StaticConstructor() {
  UClass* TheClass = GetClass();
  new (TheClass, "Description", RF_Public) UStrProperty(CPP_PROPERTY(Description), "", 0);
  new (TheClass, "InContextCommand", RF_Public) UStrProperty(CPP_PROPERTY(InContextCommand), "", 0);
  new (TheClass, "OutOfContextCommand", RF_Public) UStrProperty(CPP_PROPERTY(OutOfContextCommand), "", 0);
  UArrayProperty* FormatsProperty =
      new (TheClass, "Formats", RF_Public) UArrayProperty(CPP_PROPERTY(Formats), "", 0);
  new (FormatsProperty, "StrProperty0", RF_Public) UStrProperty(EC_CppProperty, 0, "", 0);
}

void UFactory::Serialize(FArchive& Ar) {
  UObject::Serialize(Ar);
  // Archives that neither load nor save, such as one collecting references, are shown the two
  // class pointers; loading and saving pass them by here.
  if (!Ar.IsLoading() && !Ar.IsSaving())
    Ar << *reinterpret_cast<UObject**>(&SupportedClass) << *reinterpret_cast<UObject**>(&ContextClass);
}

namespace {

struct FFactoryPriorityCompare {
  INT operator()(UFactory* A, UFactory* B) const { return Compare(A->Priority, B->Priority); }
};

// The message for a file that no factory imports: the localized text with its
// "%s" replaced by the file name. The text comes from a file, so it is never
// used as a format.
FString NoFindImportMessage(const TCHAR* Filename) {
  FString Text = LocalizeError("NoFindImport", "Core");
  const INT At = Text.InStr("%s");
  if (At == INDEX_NONE)
    return Text;
  return Text.Left(At) + Filename + Text.Mid(At + 2);
}

// Runs one factory; the new object or null. A file that cannot be loaded
// counts as a factory that declines.
UObject* TryFactory(UFactory* Factory, ULevel* InLevel, UClass* Class, UObject* InOuter, FName InName, DWORD Flags,
                    const TCHAR* Filename, const TCHAR* Parms, FFeedbackContext* Warn) {
  // This flag is tested first and splits the factories: those with it work only without a file
  // name, the others only with one. Filename must not be null here, which StaticImportObject
  // ensures.
  if (Factory->FactoryFlags & UFactory::FACTORY_CreateNew) {
    if (*Filename)
      return nullptr;
    Factory->ParseParms(Parms);
    return Factory->FactoryCreateNew(Class, InOuter, InName, Flags, nullptr, Warn);
  }
  if (!*Filename)
    return nullptr;
  if (Factory->FactoryFlags & UFactory::FACTORY_Text) {
    FString Data;
    if (!appLoadFileToString(Data, Filename))
      return nullptr;
    Factory->ParseParms(Parms);
    // The create method takes this pointer by reference and may move it, so it needs a variable of
    // its own. Data has to outlive the call because the pointer runs into it.
    const TCHAR* Ptr = *Data;
    return Factory->FactoryCreateText(InLevel, Class, InOuter, InName, Flags, nullptr, appFExt(Filename), Ptr,
                                      Ptr + Data.Len(), Warn);
  }
  FFileBytes Data;
  if (!appLoadFileToArray(Data, Filename))
    return nullptr;
  // Length is taken before the zero is added and the pointer after it, since adding may move the
  // array. A 10-byte file gives 11 items, yet the end passed on is Ptr + 10.
  const INT Length = Data.Num();
  // A zero byte after the file's bytes.
  Data.AddItem(0);
  Factory->ParseParms(Parms);
  const BYTE* Ptr = Data.GetData();
  return Factory->FactoryCreateBinary(Class, InOuter, InName, Flags, nullptr, appFExt(Filename), Ptr, Ptr + Length,
                                      Warn);
}

}  // namespace

UObject* UFactory::StaticImportObject(ULevel* InLevel, UClass* Class, UObject* InOuter, FName InName, DWORD Flags,
                                      const TCHAR* Filename, UObject* Context, UFactory* InFactory,
                                      const TCHAR* Parms, FFeedbackContext* Warn) {
  if (!Filename)
    Filename = "";
  if (!Warn)
    Warn = GWarn;

  // The factories this call makes are its own to destroy.
  TArray<UFactory*> Factories;
  // With neither a factory nor a class the list stays empty, and the call ends with the message
  // and null.
  if (InFactory) {
    Factories.AddItem(InFactory);
  } else if (Class) {
    for (TObjectIterator<UClass> It; It; ++It) {
      UClass* FactoryClass = *It;
      if (!FactoryClass->IsChildOf(UFactory::StaticClass()) || (FactoryClass->ClassFlags & CLASS_Abstract))
        continue;
      UFactory* Default = (UFactory*)FactoryClass->GetDefaultObject();
      // Reading the default object avoids making factories that cannot serve. A factory for a
      // parent of Class qualifies too, while one with a negative Priority runs only when passed as
      // InFactory.
      if (!Default || !Default->SupportedClass || !Class->IsChildOf(Default->SupportedClass) || Default->Priority < 0)
        continue;
      if (UObject* Made = StaticConstructObject(FactoryClass, GetTransientOuter()))
        Factories.AddItem((UFactory*)Made);
    }
    Sort(Factories.GetData(), Factories.Num(), DefaultExchange<UFactory*>(), FFactoryPriorityCompare());
  }

  UObject* Result = nullptr;
  // The first object made ends the search, so the Priority order decides between factories that
  // could import the same file.
  for (INT i = 0; i < Factories.Num() && !Result; i++)
    Result = TryFactory(Factories(i), InLevel, Class, InOuter, InName, Flags, Filename, Parms, Warn);

  if (!InFactory)
    for (INT i = 0; i < Factories.Num(); i++) {
      Factories(i)->ConditionalDestroy();
      delete Factories(i);
    }
  if (!Result)
    Warn->Log(NoFindImportMessage(Filename));
  return Result;
}

void UTextBufferFactory::StaticConstructor() {
  SupportedClass = UTextBuffer::StaticClass();
  // TryFactory looks at the create-new flag before the text flag, so leaving it set would make
  // this factory decline every named file.
  FactoryFlags &= ~FACTORY_CreateNew;
  FactoryFlags |= FACTORY_Text;
  new (Formats) FString("txt;Text files");
}

UObject* UTextBufferFactory::FactoryCreateText(ULevel* InLevel, UClass* Class, UObject* InOuter, FName InName,
                                               DWORD InFlags, UObject* Context, const TCHAR* Type,
                                               const TCHAR*& Buffer, const TCHAR* BufferEnd,
                                               FFeedbackContext* Warn) {
  // The new object is a UTextBuffer whatever Class says, and Type and BufferEnd are not consulted.
  UTextBuffer* Result = new (InOuter, InName, InFlags) UTextBuffer;
  Result->Text = Buffer;
  return Result;
}
