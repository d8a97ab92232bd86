// Factories make objects from files or from nothing; exporters write objects
// out as text. Both are picked at run time from the classes in memory, by what
// their default objects say they handle.
#pragma once

#include "Core/Object/Object.h"

class FFeedbackContext;
class FOutputDevice;
class ULevel;

class UFactory : public UObject {
  DECLARE_CLASS(UFactory, UObject, CLASS_Abstract, "Core")

public:
  enum : DWORD {
    FACTORY_CreateNew = 0x80000000,  // makes objects without a file
    FACTORY_Text = 0x40000000,       // reads text rather than bytes
  };

  // The class of object this factory makes.
  UClass* SupportedClass;
  UClass* ContextClass;
  // Script-visible: their values come from the class defaults.
  FStringNoInit Description;
  FStringNoInit InContextCommand;
  FStringNoInit OutOfContextCommand;
  // Each "extension;description", for example "txt;Text files".
  TArrayNoInit<FString> Formats;
  DWORD FactoryFlags;
  // Candidates are tried lowest first; a negative one is never picked
  // automatically.
  INT Priority;

  UFactory() {}
  // Registers Description, InContextCommand, OutOfContextCommand and Formats
  // as script-visible properties.
  void StaticConstructor();

  // The object's serialization; archives that neither load nor save also see
  // the supported and the context class.
  void Serialize(FArchive& Ar) override;

  // Each returns the new object or null (the base versions return null).
  virtual UObject* FactoryCreateText(ULevel* InLevel, UClass* Class, UObject* InOuter, FName InName, DWORD InFlags,
                                     UObject* Context, const TCHAR* Type, const TCHAR*& Buffer,
                                     const TCHAR* BufferEnd, FFeedbackContext* Warn) {
    return nullptr;
  }
  virtual UObject* FactoryCreateBinary(UClass* Class, UObject* InOuter, FName InName, DWORD InFlags,
                                       UObject* Context, const TCHAR* Type, const BYTE*& Buffer,
                                       const BYTE* BufferEnd, FFeedbackContext* Warn) {
    return nullptr;
  }
  virtual UObject* FactoryCreateNew(UClass* Class, UObject* InOuter, FName InName, DWORD InFlags, UObject* Context,
                                    FFeedbackContext* Warn) {
    return nullptr;
  }

  // Imports Filename (nothing: made from nothing) as an object of Class. With
  // InFactory only that factory is tried; otherwise every factory class in
  // memory that makes Class (or a parent of it) and has no negative priority,
  // lowest priority first. Each tried factory first takes Parms (ParseParms).
  // When none makes the object, the localized error "NoFindImport" goes to
  // Warn (GWarn when null) and the result is null.
  static UObject* StaticImportObject(ULevel* InLevel, UClass* Class, UObject* InOuter, FName InName, DWORD Flags,
                                     const TCHAR* Filename = "", UObject* Context = nullptr,
                                     UFactory* InFactory = nullptr, const TCHAR* Parms = nullptr,
                                     FFeedbackContext* Warn = nullptr);
};

// Turns a text file into a UTextBuffer holding the whole text.
class UTextBufferFactory : public UFactory {
  DECLARE_CLASS(UTextBufferFactory, UFactory, 0, "Core")

public:
  UTextBufferFactory() {}
  void StaticConstructor();

  UObject* FactoryCreateText(ULevel* InLevel, UClass* Class, UObject* InOuter, FName InName, DWORD InFlags,
                             UObject* Context, const TCHAR* Type, const TCHAR*& Buffer, const TCHAR* BufferEnd,
                             FFeedbackContext* Warn) override;
};

class UExporter : public UObject {
  DECLARE_CLASS(UExporter, UObject, CLASS_Abstract, "Core")

public:
  // The class of object this exporter writes.
  UClass* SupportedClass;
  // The formats it writes ("*" for any); script-visible.
  TArrayNoInit<FString> Formats;
  INT TextIndent;

  UExporter() {}
  // Registers Formats as a script-visible property.
  void StaticConstructor();

  // Writes Object as text in format Type; false when nothing was written (the
  // base version writes nothing).
  virtual UBOOL ExportObjectText(UObject* Object, const TCHAR* Type, FOutputDevice& Out, FFeedbackContext* Warn) {
    return 0;
  }

  // A new exporter (in the transient package) for Object in format Type: the
  // one whose supported class is nearest to Object's class, among the exporter
  // classes in memory that list Type (ignoring case) or "*"; null when none.
  static UExporter* FindExporter(UObject* Object, const TCHAR* Type);
  // Writes Object with Exporter (found with FindExporter when null) at the
  // given indent; true when an exporter was there to write it. An exporter
  // found here is destroyed afterwards; a given one keeps its own indent.
  static UBOOL ExportToOutputDevice(UObject* Object, UExporter* Exporter, FOutputDevice& Out, const TCHAR* FileType,
                                    INT Indent);
};
