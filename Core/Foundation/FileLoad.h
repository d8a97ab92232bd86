// Whole-file loading and saving, and the search that turns a package name into
// a file name.
#pragma once

#include "Core/Foundation/FileManager.h"
#include "Core/Foundation/String.h"

struct FGuid;

// A byte buffer of a whole file (int-counted: files may exceed 65504 bytes).
typedef TArray<BYTE, INT, 2147483616> FFileBytes;

// False when the file cannot be opened (Result untouched); otherwise Result
// holds the whole file and the result is the reader's Close result (a read
// error keeps the bytes read so far).
UBOOL appLoadFileToArray(FFileBytes& Result, const TCHAR* Filename, FFileManager* FileManager = GFileManager);
// As appLoadFileToArray, for text: 8-bit, or 16-bit with a byte-order mark
// (FF FE little-endian, FE FF big-endian, even sizes only), narrowed to 8 bits
// (units 256 to 0xFEFF become 127).
UBOOL appLoadFileToString(FString& Result, const TCHAR* Filename, FFileManager* FileManager = GFileManager);
// Why Count bytes of a text file are not text: the first byte below 0x20 other
// than tab, CR, LF and the end-of-file mark 0x1A, as "byte N is not text
// (0xNN)"; empty for text, and for 16-bit text (it starts with its byte-order
// mark).
FString appTextBytesFault(const BYTE* Bytes, INT Count);
// Writes the characters without the terminator, replacing the file. False for
// an empty string, when no writer can be made, or when the write or close
// fails.
UBOOL appSaveStringToFile(const FString& String, const TCHAR* Filename, FFileManager* FileManager = GFileManager);
// Opens an append writer on the file through GFileManager and closes it; true
// when it could be opened.
UBOOL appUpdateFileModTime(const TCHAR* Filename);

// The package search settings of the system object. USystem points these at
// its own configured fields (`Paths`, `CachePath`, `CacheExt`); until then,
// and while any is null, there are no search paths and no package cache.
struct FPackageSearchSettings {
  // Each path holds one "*" where the package name goes, followed by the
  // extension with its dot; a path without "*" is a plain prefix.
  const TArray<FString>* Paths = nullptr;
  const FString* CachePath = nullptr;  // folder of the package cache
  const FString* CacheExt = nullptr;   // extension of cached packages, with its dot
};
extern FPackageSearchSettings GPackageSearch;

// Finds the file of package In (with the GUID, the package cache is searched
// too). Out receives the name found, or the last name tried. A successful
// answer is remembered for the same In (the GUID is not part of the key); a
// failure is not, so a file created after a failed search is found.
UBOOL appFindPackageFile(const TCHAR* In, const FGuid* Guid, FString& Out);
// The search itself.
UBOOL appFindPackageFileUncached(const TCHAR* In, const FGuid* Guid, FString& Out);
