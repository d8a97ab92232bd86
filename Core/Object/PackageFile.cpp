// Serializers of the package summary and the import and export table entries.
#include "Core/Object/PackageFile.h"

#include "Core/Foundation/Archive.h"
#include "Core/Object/Class.h"

// Each operator here both loads and saves its record, so the order of its fields is the stored
// format and changing it breaks existing files. Loading branches only where an array must be sized
// or fields reset. The constructors start table entries from live objects, leaving references at 0
// for the saver to fill in.
INT GImportCount = 0;
DWORD GLoadProgress = 0;

FArchive& operator<<(FArchive& Ar, FGenerationInfo& Info) { return Ar << Info.ExportCount << Info.NameCount; }

FArchive& operator<<(FArchive& Ar, FPackageFileSummary& Sum) {
  Ar << Sum.Tag << Sum.FileVersion << Sum.PackageFlags;
  Ar << Sum.NameCount << Sum.NameOffset;
  Ar << Sum.ExportCount << Sum.ExportOffset;
  Ar << Sum.ImportCount << Sum.ImportOffset;
  Ar << Sum.Guid;
  // The count goes through a local, so a loaded value can be checked before it sizes the array.
  INT GenerationCount = Sum.Generations.Num();
  Ar << GenerationCount;
  if (Ar.IsLoading()) {
    Sum.Generations.Empty();
    // Each generation takes 8 bytes: a count the file cannot hold is damage.
    const SQWORD Left = appArchiveBytesLeft(Ar);
    // A negative Left skips the size test. The product is widened first: in 32 bits, 536870912 * 8
    // would wrap to 0 and pass.
    if (Ar.GetError() || GenerationCount < 0 || GenerationCount > TArray<FGenerationInfo>::Limit ||
        (Left >= 0 && (SQWORD)GenerationCount * PACKAGE_GENERATION_SIZE > Left)) {
      Ar.ArIsError = 1;
      return Ar;
    }
    Sum.Generations.Empty(GenerationCount);
    for (INT i = 0; i < GenerationCount && !Ar.GetError(); i++)
      Ar << *::new (Sum.Generations) FGenerationInfo;
  } else {
    for (INT i = 0; i < Sum.Generations.Num(); i++)
      Ar << Sum.Generations(i);
  }
  return Ar;
}

// The object's class must have an outer, because its name is read without a null test.
FObjectImport::FObjectImport(UObject* InObject)
    : ClassPackage(InObject->GetClass()->GetOuter()->GetFName()),
      ClassName(InObject->GetClass()->GetFName()),
      PackageIndex(0),
      ObjectName(InObject->GetFName()),
      XObject(InObject),
      SourceLinker(nullptr),
      SourceIndex(INDEX_NONE) {
  GImportCount++;
}

FArchive& operator<<(FArchive& Ar, FObjectImport& I) {
  Ar << I.ClassPackage << I.ClassName;
  Ar << I.PackageIndex;
  Ar << I.ObjectName;
  if (Ar.IsLoading()) {
    I.XObject = nullptr;
    I.SourceLinker = nullptr;
    I.SourceIndex = INDEX_NONE;
  }
  return Ar;
}

FObjectExport::FObjectExport(UObject* InObject)
    : ClassIndex(0),
      SuperIndex(0),
      PackageIndex(0),
      ObjectName(InObject->GetFName()),
      ObjectFlags(InObject->GetFlags() & RF_LoadContextFlags),
      SerialSize(0),
      SerialOffset(0),
      Object(InObject) {}

FArchive& operator<<(FArchive& Ar, FObjectExport& E) {
  Ar << AR_INDEX(E.ClassIndex);
  Ar << AR_INDEX(E.SuperIndex);
  Ar << E.PackageIndex;
  Ar << E.ObjectName;
  Ar << E.ObjectFlags;
  Ar << AR_INDEX(E.SerialSize);
  // The size must be transferred first, since it decides whether an offset follows. With size 0 no
  // offset bytes exist, and loading clears any old value.
  if (E.SerialSize)
    Ar << AR_INDEX(E.SerialOffset);
  else if (Ar.IsLoading())
    E.SerialOffset = 0;
  return Ar;
}
