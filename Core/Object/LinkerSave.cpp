// The package writer: the linker that objects save themselves into, mapping
// names and objects to the file's indices and passing bytes to the writer.
#include "Core/Foundation/FileManager.h"
#include "Core/Object/Linker.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Foundation/OutputDevice.h"
#include "Core/Object/Package.h"

// Collects saved bytes in one memory buffer and hands them to the file writer in larger pieces,
// while names and objects are written as the numbers held in two index tables. ArWriteAt and
// ArWriteEnd expose the buffer's free room, so bytes can arrive without a call to Serialize, and
// SaveBuffered lags until SyncSaveBuffer recounts it. Whatever needs the true position or writes
// to the file must therefore sync or flush first. Once CloseFile has deleted the writer, a further
// Serialize call only sets the error flag.
ULinkerSave::ULinkerSave(UObject* InRoot, const TCHAR* InFilename)
    : ULinker(InRoot, InFilename), Saver(nullptr), ObjectIndices(), NameIndices() {
  Saver = GFileManager->CreateFileWriter(InFilename, 0, GNull);

  Summary.Tag = 0x9E2A83C1;
  Summary.SetFileVersions(PACKAGE_FILE_VERSION, PACKAGE_FILE_VERSION_LICENSEE);
  if (UPackage* Package = Cast<UPackage>(LinkerRoot))
    Summary.PackageFlags = Package->PackageFlags;
  else
    Summary.PackageFlags = 0;

  ArIsSaving = 1;
  ArIsPersistent = 1;
  ArForClient = 1;
  ArForServer = 1;
  ArForEdit = 0;
  ArVer = PACKAGE_FILE_VERSION;
  ArLicenseeVer = PACKAGE_FILE_VERSION_LICENSEE;

  // The tables cover the names and objects that exist now; one whose index lies past the end maps
  // to 0, the same as an entry never filled in.
  ObjectIndices.AddZeroed(GObjObjects.Num());
  NameIndices.AddZeroed(FName::Names.Num());
  // Without a writer there is nothing to save into.
  if (!Saver) {
    ArIsError = 1;
    Success = 0;
    return;
  }
  Success = 1;
}

ULinkerSave::~ULinkerSave() {
  delete Saver;
  Saver = nullptr;
  appFree(SaveBuffer);
  SaveBuffer = nullptr;
  ArWriteAt = ArWriteEnd = nullptr;
}

void ULinkerSave::Destroy() {
  delete Saver;
  Saver = nullptr;
  appFree(SaveBuffer);
  SaveBuffer = nullptr;
  SaveBuffered = 0;
  ArWriteAt = ArWriteEnd = nullptr;
  ULinker::Destroy();
}

void ULinkerSave::SyncSaveBuffer() {
  if (ArWriteAt)
    SaveBuffered = INT(ArWriteAt - SaveBuffer);
}

void ULinkerSave::FlushSaveBuffer() {
  SyncSaveBuffer();
  if (!SaveBuffered)
    return;
  const INT Count = SaveBuffered;
  SaveBuffered = 0;
  if (ArWriteAt)
    ArWriteAt = SaveBuffer;
  Saver->Serialize(SaveBuffer, Count);
  if (Saver->GetError())
    ArIsError = 1;
}

void ULinkerSave::Flush() {
  if (Saver)
    FlushSaveBuffer();
}

UBOOL ULinkerSave::CloseFile() {
  if (!Saver)
    return 0;
  // The last bytes go out before the error flag is read, so a failed final write makes the result
  // 0.
  FlushSaveBuffer();
  UBOOL Ok = !ArIsError && !Saver->GetError();
  Saver->Flush();
  if (!Saver->Close())
    Ok = 0;
  delete Saver;
  Saver = nullptr;
  // Later writes find no writer (and set the error flag).
  ArWriteAt = ArWriteEnd = nullptr;
  return Ok;
}

INT ULinkerSave::MapName(FName* Name) {
  const INT Index = Name ? Name->GetIndex() : -1;
  return Index >= 0 && Index < NameIndices.Num() ? NameIndices(Index) : 0;
}

INT ULinkerSave::MapObject(UObject* Object) {
  if (!Object)
    return 0;
  const INT Index = Object->GetIndex();
  return Index >= 0 && Index < ObjectIndices.Num() ? ObjectIndices(Index) : 0;
}

FArchive& ULinkerSave::operator<<(FName& Name) {
  INT Save = MapName(&Name);
  return *this << AR_INDEX(Save);
}

FArchive& ULinkerSave::operator<<(UObject*& Object) {
  INT Save = MapObject(Object);
  return *this << AR_INDEX(Save);
}

void ULinkerSave::Seek(INT InPos) {
  if (Saver) {
    FlushSaveBuffer();
    Saver->Seek(InPos);
  }
}

INT ULinkerSave::Tell() {
  SyncSaveBuffer();
  // The writer's own position trails by what is still buffered: at 5000 with 120 bytes waiting,
  // the answer is 5120.
  return Saver ? Saver->Tell() + SaveBuffered : INDEX_NONE;
}

void ULinkerSave::Serialize(void* V, INT Length) {
  if (!Saver) {
    ArIsError = 1;
    return;
  }
  if (Length <= 0)
    return;
  SyncSaveBuffer();
  // Flushing first keeps the file in order: a block too big for the buffer goes straight to the
  // writer, behind the bytes already waiting.
  if (SaveBuffered + Length > SAVE_BUFFER_SIZE)
    FlushSaveBuffer();
  if (Length >= SAVE_BUFFER_SIZE) {
    Saver->Serialize(V, Length);
    if (Saver->GetError())
      ArIsError = 1;
    return;
  }
  if (!SaveBuffer)
    SaveBuffer = (BYTE*)appMalloc(SAVE_BUFFER_SIZE);
  appMemcpy(SaveBuffer + SaveBuffered, V, Length);
  SaveBuffered += Length;
  // Small writes from here on go straight into the buffer's free room.
  ArWriteAt = SaveBuffer + SaveBuffered;
  ArWriteEnd = SaveBuffer + SAVE_BUFFER_SIZE;
}

UBOOL ULinkerSave::GetError() {
  if (Saver)
    FlushSaveBuffer();
  return ArIsError || (Saver && Saver->GetError());
}
