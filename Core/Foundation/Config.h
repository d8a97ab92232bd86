// The ini configuration cache. `GConfig` caches every settings file that has
// been touched: a file is read whole on first use, answers lookups and changes
// from memory, and is written back whole when it was changed.
//
// Text format as read: lines split at any run of carriage returns and line
// feeds; "[Name]" opens (or reopens, ignoring case) a section; other lines
// inside a section with an "=" add Key=Value as they stand (blanks included),
// repeated keys included, and a value wrapped in double quotes loses them.
// There is no comment syntax. As written: "[Name]\n", "Key=Value\n" for each
// pair, then "\n"; values unquoted.
//
// File names: a null name means the system ini; ".ini" is appended unless the
// name ends in a 3- or 4-letter extension ("Core.int" stays, "Engine" becomes
// "Engine.ini"); then "User.ini" stands for the user ini and "System.ini" for
// the system ini. Section names, keys and file names ignore ASCII case.
#pragma once

#include "Core/Foundation/Map.h"
#include "Core/Foundation/String.h"

class FOutputDevice;

// Key to value; a key may occur several times, each with its own value. A
// lookup finds the occurrence added last.
class FConfigSection : public TMultiMap<FString, FString> {};

// The most pairs a section holds, and sections a file: the capacity of the
// maps' 16-bit arrays. What a file has past them is left out.
enum { CONFIG_MAX_ENTRIES = TArray<INT>::Limit };

// Section name to section, in the order the sections were added.
class FConfigFile : public TMap<FString, FConfigSection> {
public:
  UBOOL Dirty = 0;   // changed since read or last written
  UBOOL NoSave = 0;  // never written

  // Empties the sections and reads the file through GFileManager (8-bit or
  // 16-bit text); a file that cannot be read leaves it empty.
  void Read(const TCHAR* Filename);
  // Writes the file when it is Dirty and not NoSave (true without writing
  // otherwise). Dirty is cleared only when the save succeeded, so a failed
  // save is tried again at the next flush.
  UBOOL Write(const TCHAR* Filename);
  // Takes one line of the text: a section header, or a pair for the section
  // named Current (none: "" with HasCurrent 0). False when the line is left
  // out because its section or the file is full.
  UBOOL SetupOneSection(const FString& Line, FString& Current, UBOOL& HasCurrent);
};

// The configuration interface.
class FConfigCache : public FEngineAllocated {
public:
  // Reads report false and leave Value untouched when the section or key is
  // missing (the string forms make Value empty).
  // Value = 1 for "True" (any case) or a number equal to 1, else 0.
  virtual UBOOL GetBool(const TCHAR* Section, const TCHAR* Key, UBOOL& Value, const TCHAR* Filename = nullptr) = 0;
  virtual UBOOL GetInt(const TCHAR* Section, const TCHAR* Key, INT& Value, const TCHAR* Filename = nullptr) = 0;
  virtual UBOOL GetFloat(const TCHAR* Section, const TCHAR* Key, FLOAT& Value, const TCHAR* Filename = nullptr) = 0;
  // Copies at most Size - 1 characters.
  virtual UBOOL GetString(const TCHAR* Section, const TCHAR* Key, TCHAR* Value, INT Size,
                          const TCHAR* Filename = nullptr) = 0;
  virtual UBOOL GetString(const TCHAR* Section, const TCHAR* Key, FString& Value, const TCHAR* Filename = nullptr) = 0;
  // Value (empty when missing); returns its text.
  virtual const TCHAR* GetFStr(FString& Value, const TCHAR* Section, const TCHAR* Key,
                               const TCHAR* Filename = nullptr) = 0;
  virtual UBOOL HasSection(const TCHAR* Section, const TCHAR* Filename = nullptr) = 0;
  // The pairs as "Key=Value" texts, each ending in a zero byte, then one more
  // zero byte; the first pair that does not fit in Size bytes ends the list.
  virtual UBOOL GetSection(const TCHAR* Section, TCHAR* Result, INT Size, const TCHAR* Filename = nullptr) = 0;
  // The section itself; missing: created empty when Force, else null. Marks
  // the file Dirty unless Force is 0 and Const is set. Valid until the next
  // section is added to the file.
  virtual FConfigSection* GetSectionPrivate(const TCHAR* Section, UBOOL Force, UBOOL Const,
                                            const TCHAR* Filename = nullptr) = 0;
  // Removes every pair (the section stays).
  virtual void EmptySection(const TCHAR* Section, const TCHAR* Filename = nullptr) = 0;
  virtual void SetBool(const TCHAR* Section, const TCHAR* Key, UBOOL Value, const TCHAR* Filename = nullptr) = 0;
  virtual void SetInt(const TCHAR* Section, const TCHAR* Key, INT Value, const TCHAR* Filename = nullptr) = 0;
  virtual void SetFloat(const TCHAR* Section, const TCHAR* Key, FLOAT Value, const TCHAR* Filename = nullptr) = 0;
  // Sets the value of the occurrence added last, or adds the pair. A value
  // equal ignoring case changes nothing.
  virtual void SetString(const TCHAR* Section, const TCHAR* Key, const TCHAR* Value,
                         const TCHAR* Filename = nullptr) = 0;
  // Writes the changed files named Filename as passed (all when null), then,
  // when Unload, drops them from the cache.
  virtual void Flush(UBOOL Unload, const TCHAR* Filename = nullptr) = 0;
  // Drops the files named Filename as passed, unwritten.
  virtual void UnloadFile(const TCHAR* Filename) = 0;
  // The file is never written again.
  virtual void Detach(const TCHAR* Filename) = 0;
  // The names that null, "System.ini" and "User.ini" stand for.
  virtual void Init(const TCHAR* InSystem, const TCHAR* InUser, UBOOL RequireConfig) = 0;
  // Flush(1, null).
  virtual void Exit() = 0;
  virtual void Dump(FOutputDevice& Ar) = 0;
  // Bytes used and allocated by the cache.
  virtual void GetSizeBytesForMemoryTracking(INT& Num, INT& Max) = 0;
  virtual ~FConfigCache() {}
};

// The ini implementation.
class FConfigCacheIni : public FConfigCache {
public:
  // A new empty cache, the function core start-up calls to make GConfig.
  static FConfigCache* Factory();
  // Writes every changed file.
  ~FConfigCacheIni() override;

  // The cached file of that name (resolved as above), read on first use; a
  // missing file is cached empty. Never null; the flag has no effect.
  FConfigFile* Find(const TCHAR* Filename, UBOOL CreateIfNotFound);

  UBOOL GetBool(const TCHAR* Section, const TCHAR* Key, UBOOL& Value, const TCHAR* Filename = nullptr) override;
  UBOOL GetInt(const TCHAR* Section, const TCHAR* Key, INT& Value, const TCHAR* Filename = nullptr) override;
  UBOOL GetFloat(const TCHAR* Section, const TCHAR* Key, FLOAT& Value, const TCHAR* Filename = nullptr) override;
  UBOOL GetString(const TCHAR* Section, const TCHAR* Key, TCHAR* Value, INT Size,
                  const TCHAR* Filename = nullptr) override;
  UBOOL GetString(const TCHAR* Section, const TCHAR* Key, FString& Value, const TCHAR* Filename = nullptr) override;
  const TCHAR* GetFStr(FString& Value, const TCHAR* Section, const TCHAR* Key,
                       const TCHAR* Filename = nullptr) override;
  UBOOL HasSection(const TCHAR* Section, const TCHAR* Filename = nullptr) override;
  UBOOL GetSection(const TCHAR* Section, TCHAR* Result, INT Size, const TCHAR* Filename = nullptr) override;
  FConfigSection* GetSectionPrivate(const TCHAR* Section, UBOOL Force, UBOOL Const,
                                    const TCHAR* Filename = nullptr) override;
  void EmptySection(const TCHAR* Section, const TCHAR* Filename = nullptr) override;
  void SetBool(const TCHAR* Section, const TCHAR* Key, UBOOL Value, const TCHAR* Filename = nullptr) override;
  void SetInt(const TCHAR* Section, const TCHAR* Key, INT Value, const TCHAR* Filename = nullptr) override;
  void SetFloat(const TCHAR* Section, const TCHAR* Key, FLOAT Value, const TCHAR* Filename = nullptr) override;
  void SetString(const TCHAR* Section, const TCHAR* Key, const TCHAR* Value,
                 const TCHAR* Filename = nullptr) override;
  void Flush(UBOOL Unload, const TCHAR* Filename = nullptr) override;
  void UnloadFile(const TCHAR* Filename) override;
  void Detach(const TCHAR* Filename) override;
  void Init(const TCHAR* InSystem, const TCHAR* InUser, UBOOL RequireConfig) override;
  void Exit() override;
  // "Files map:", then the file map's statistics.
  void Dump(FOutputDevice& Ar) override;
  void GetSizeBytesForMemoryTracking(INT& Num, INT& Max) override;

  TMap<FString, FConfigFile> Files;
  FString SystemIni;
  FString UserIni;
};

// The configuration cache; null outside an engine life.
extern FConfigCache* GConfig;
