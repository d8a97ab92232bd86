/*
 * Keeps ini files in memory as sections of key and value text, reads each file on first use and
 * writes changed ones back. The getters and setters reach a file through FConfigCacheIni::Find,
 * which resolves its name and loads it if it is not cached yet. Setters change only the memory
 * copy and mark the file Dirty. The disk is written in Flush, which Exit and the destructor also
 * call, and FConfigFile::Write passes over files that are clean or detached. Init has to supply
 * the system and user file names before a lookup relies on them.
 */
#include "Core/Foundation/Config.h"

#include "Core/Foundation/Archive.h"
#include "Core/Foundation/FileLoad.h"
#include "Core/Foundation/FileManager.h"
#include "Core/Foundation/OutputDevice.h"

FConfigCache* GConfig = nullptr;

// Takes one line of text without its line break. Returns 0 only when a capacity forces the line to
// be left out, which Read counts. Lines that carry no data, such as text before the first header
// or a line without "=", are ignored and return 1.
UBOOL FConfigFile::SetupOneSection(const FString& Line, FString& Current, UBOOL& HasCurrent) {
  const INT Len = Line.Len();
  if (Len >= 2 && Line[0] == '[' && Line[Len - 1] == ']') {
    // Current moves on even if the section is refused below, so that its keys are not added to the
    // section before it. HasCurrent is kept apart because "[]" is a header with an empty name.
    Current = Line.Mid(1, Len - 2);
    HasCurrent = 1;
    // A header that appears again continues the section it opened earlier.
    if (TMap::Find(Current))
      return 1;
    // A full file takes no new section; the section's lines are left out too.
    if (Num() >= CONFIG_MAX_ENTRIES)
      return 0;
    Set(Current, FConfigSection());
    return 1;
  }
  if (!HasCurrent || !Len)
    return 1;
  const INT Equals = Line.InStr("=");
  if (Equals < 0)
    return 1;
  // Null here means the header was refused because the file was full.
  FConfigSection* Section = TMap::Find(Current);
  if (!Section || Section->Num() >= CONFIG_MAX_ENTRIES)
    return 0;
  FString Value = Line.Mid(Equals + 1);
  // With a lone quote both tests see the same character, so the length check keeps Mid from
  // getting a negative count.
  const INT ValueLen = Value.Len();
  if (ValueLen && Value[0] == '"' && Value[ValueLen - 1] == '"')
    Value = ValueLen >= 2 ? Value.Mid(1, ValueLen - 2) : FString();
  // A large section grows by half at a time: the array's small steps would copy
  // the whole store every few keys, which makes reading it quadratic.
  const INT Count = Section->Num();
  // For example, a full store of 64 keys is reserved to 96, and no step goes past
  // CONFIG_MAX_ENTRIES.
  if (Count >= 64 && Count == Section->Max())
    Section->Reserve(Count + Count / 2 < (INT)CONFIG_MAX_ENTRIES ? Count + Count / 2 : (INT)CONFIG_MAX_ENTRIES);
  Section->Add(Line.Left(Equals), Value);
  return 1;
}

void FConfigFile::Read(const TCHAR* Filename) {
  // Old contents go first, so a file that cannot be loaded ends up with no sections.
  Empty();
  FString Text;
  if (!appLoadFileToString(Text, Filename, GFileManager))
    return;
  FString Current;
  UBOOL HasCurrent = 0;
  INT LeftOut = 0;
  const TCHAR* P = *Text;
  while (*P) {
    // Skipping the whole run of break characters handles LF, CR and CRLF alike and drops blank
    // lines.
    while (*P == '\r' || *P == '\n')
      P++;
    const TCHAR* Start = P;
    while (*P && *P != '\r' && *P != '\n')
      P++;
    if (P > Start && !SetupOneSection(FString((INT)(P - Start), Start), Current, HasCurrent))
      LeftOut++;
  }
  // Reading a file never stops the program: what it holds past a capacity is
  // left out, reported once.
  if (LeftOut)
    GWarn->Logf(NAME_Warning, "Ini file '%s': %i lines past %i keys in a section or %i sections left out", Filename,
                LeftOut, (INT)CONFIG_MAX_ENTRIES, (INT)CONFIG_MAX_ENTRIES);
}

// Returns 1 when there is nothing to write, so 0 means that saving failed.
UBOOL FConfigFile::Write(const TCHAR* Filename) {
  if (!Dirty || NoSave)
    return 1;
  // Sized first: growing the text by the array's small steps would copy it every
  // few keys, which makes writing a large section quadratic.
  INT Size = 1;
  for (TIterator Section(*this); Section; ++Section) {
    // The 4 covers "[", "]\n" and the blank line after the section. For a pair it covers the
    // longest form, with "=", two quotes and a line break.
    Size += Section.Key().Len() + 4;
    for (FConfigSection::TIterator Pair(Section.Value()); Pair; ++Pair)
      Size += Pair.Key().Len() + Pair.Value().Len() + 4;
  }
  FString Text;
  Text.GetCharArray().Resize(Size);
  INT Dropped = 0;
  for (TIterator Section(*this); Section; ++Section) {
    Text += "[";
    Text += Section.Key();
    Text += "]\n";
    for (FConfigSection::TIterator Pair(Section.Value()); Pair; ++Pair) {
      const FString& Key = Pair.Key();
      const FString& Value = Pair.Value();
      // A pair no line can hold (a line break, or a key with "=") is left out.
      if (Key.InStr("=") >= 0 || Key.InStr("\n") >= 0 || Key.InStr("\r") >= 0 || Value.InStr("\n") >= 0 ||
          Value.InStr("\r") >= 0) {
        Dropped++;
        continue;
      }
      // The value goes in quotes where the bare line would read back otherwise:
      // as a section header ("[" then "]"), or with its own quotes taken off.
      const INT ValueLen = Value.Len();
      // Key "[a" with value "b]" would give the line "[a=b]", which reads as a header; in quotes
      // it ends in a quote instead. A value "x" that has its own quotes gets a second pair, and
      // reading takes off just that one.
      const UBOOL Quoted = (Key.Len() && Key[0] == '[' && ValueLen && Value[ValueLen - 1] == ']') ||
                           (ValueLen >= 2 && Value[0] == '"' && Value[ValueLen - 1] == '"');
      Text += Key;
      Text += Quoted ? "=\"" : "=";
      Text += Value;
      Text += Quoted ? "\"\n" : "\n";
    }
    Text += "\n";
  }
  if (Dropped)
    GWarn->Logf(NAME_Warning, "Ini file '%s': %i keys left out that no line can hold", Filename, Dropped);
  // Dirty stays set after a failed save, so a later Write tries again.
  const UBOOL Ok = appSaveStringToFile(Text, Filename, GFileManager);
  if (Ok)
    Dirty = 0;
  return Ok;
}

FConfigCache* FConfigCacheIni::Factory() { return new FConfigCacheIni(); }

// Saving uses GFileManager and GWarn, so the cache must be destroyed while both still work. After
// Exit only files loaded since then are left to write.
FConfigCacheIni::~FConfigCacheIni() { Flush(1, nullptr); }

// Null stands for the system file. "Game" becomes "Game.ini", while "Mod.int" keeps its extension.
// A file that cannot be read is cached empty, which is why callers use the result without a null
// check.
FConfigFile* FConfigCacheIni::Find(const TCHAR* Filename, UBOOL CreateIfNotFound) {
  FString Name(Filename ? Filename : *SystemIni);
  const INT Len = Name.Len();
  if (Len < 5 || (Name[Len - 4] != '.' && Name[Len - 5] != '.'))
    Name += ".ini";
  if (appStricmp(*Name, "User.ini") == 0)
    Name = UserIni;
  else if (appStricmp(*Name, "System.ini") == 0)
    Name = SystemIni;
  FConfigFile* File = Files.Find(Name);
  if (!File) {
    File = Files.Set(Name, FConfigFile());
    File->Read(*Name);
  }
  return File;
}

// A missing key leaves an empty string. A value longer than Size - 1 characters is cut and still
// returns 1.
UBOOL FConfigCacheIni::GetString(const TCHAR* Section, const TCHAR* Key, TCHAR* Value, INT Size,
                                 const TCHAR* Filename) {
  if (Size > 0)
    Value[0] = 0;
  FConfigSection* Sec = Find(Filename, 0)->Find(Section);
  const FString* Found = Sec ? Sec->Find(Key) : nullptr;
  if (!Found)
    return 0;
  appStrncpy(Value, **Found, Size);
  return 1;
}

UBOOL FConfigCacheIni::GetString(const TCHAR* Section, const TCHAR* Key, FString& Value, const TCHAR* Filename) {
  FConfigSection* Sec = Find(Filename, 0)->Find(Section);
  const FString* Found = Sec ? Sec->Find(Key) : nullptr;
  if (!Found) {
    Value = FString();
    return 0;
  }
  Value = *Found;
  return 1;
}

const TCHAR* FConfigCacheIni::GetFStr(FString& Value, const TCHAR* Section, const TCHAR* Key,
                                      const TCHAR* Filename) {
  GetString(Section, Key, Value, Filename);
  return *Value;
}

// Value is left alone when the key is missing, so a default set by the caller survives. Text that
// is not a number gives 0 and returns 1.
UBOOL FConfigCacheIni::GetInt(const TCHAR* Section, const TCHAR* Key, INT& Value, const TCHAR* Filename) {
  FString Text;
  if (!GetString(Section, Key, Text, Filename))
    return 0;
  Value = appAtoi(*Text);
  return 1;
}

UBOOL FConfigCacheIni::GetFloat(const TCHAR* Section, const TCHAR* Key, FLOAT& Value, const TCHAR* Filename) {
  FString Text;
  if (!GetString(Section, Key, Text, Filename))
    return 0;
  Value = appAtof(*Text);
  return 1;
}

UBOOL FConfigCacheIni::GetBool(const TCHAR* Section, const TCHAR* Key, UBOOL& Value, const TCHAR* Filename) {
  FString Text;
  if (!GetString(Section, Key, Text, Filename))
    return 0;
  // Any other text, such as "yes" or "2", counts as false and still returns 1.
  Value = (appStricmp(*Text, "True") == 0 || appAtoi(*Text) == 1) ? 1 : 0;
  return 1;
}

UBOOL FConfigCacheIni::HasSection(const TCHAR* Section, const TCHAR* Filename) {
  return Find(Filename, 0)->Find(Section) != nullptr;
}

// Fills Result with "Key=Value" texts, each ended by a zero byte, and one more zero byte after the
// last. With Size 8, "A=1" fits (0 + 3 + 2) but a following "B=2" does not (4 + 3 + 2 = 9). The
// list stops at the first pair that does not fit and the call still returns 1.
UBOOL FConfigCacheIni::GetSection(const TCHAR* Section, TCHAR* Result, INT Size, const TCHAR* Filename) {
  if (Size < 1)
    return 0;
  Result[0] = 0;
  FConfigSection* Sec = Find(Filename, 0)->Find(Section);
  if (!Sec)
    return 0;
  INT Used = 0;
  for (FConfigSection::TIterator Pair(*Sec); Pair; ++Pair) {
    const FString Text = Pair.Key() + "=" + Pair.Value();
    const INT Len = Text.Len();
    // The text, its zero byte and the final zero byte must fit.
    if ((SQWORD)Used + Len + 2 > Size)
      break;
    appMemcpy(Result + Used, *Text, Len + 1);
    Used += Len + 1;
  }
  Result[Used] = 0;
  return 1;
}

FConfigSection* FConfigCacheIni::GetSectionPrivate(const TCHAR* Section, UBOOL Force, UBOOL Const,
                                                   const TCHAR* Filename) {
  FConfigFile* File = Find(Filename, Force);
  FConfigSection* Sec = File->Find(Section);
  if (!Sec && Force)
    Sec = File->Set(Section, FConfigSection());
  // The caller may change the section through the returned pointer unseen, so the file is marked
  // as changed in advance. Only a Const request without Force leaves it clean.
  if (Sec && (Force || !Const))
    File->Dirty = 1;
  return Sec;
}

// The section itself stays, so its header is still written.
void FConfigCacheIni::EmptySection(const TCHAR* Section, const TCHAR* Filename) {
  FConfigFile* File = Find(Filename, 0);
  FConfigSection* Sec = File->Find(Section);
  if (Sec && Sec->Num()) {
    Sec->Empty();
    File->Dirty = 1;
  }
}

void FConfigCacheIni::SetString(const TCHAR* Section, const TCHAR* Key, const TCHAR* Value, const TCHAR* Filename) {
  FConfigFile* File = Find(Filename, 1);
  FConfigSection* Sec = File->Find(Section);
  if (!Sec && File->Num() >= CONFIG_MAX_ENTRIES)
    return;  // the file is full
  if (!Sec)
    Sec = File->Set(Section, FConfigSection());
  // A value that differs only in letter case counts as unchanged: it is not stored and does not
  // mark the file.
  FString* Found = Sec->Find(Key);
  if (!Found) {
    if (Sec->Num() >= CONFIG_MAX_ENTRIES)
      return;  // the section is full
    Sec->Add(Key, Value);
    File->Dirty = 1;
  } else if (appStricmp(**Found, Value) != 0) {
    *Found = Value;
    File->Dirty = 1;
  }
}

void FConfigCacheIni::SetInt(const TCHAR* Section, const TCHAR* Key, INT Value, const TCHAR* Filename) {
  SetString(Section, Key, *FString::Printf("%i", Value), Filename);
}

// "%f" keeps six decimals, so 1.5 is stored as "1.500000" and 0.0000001 as "0.000000".
void FConfigCacheIni::SetFloat(const TCHAR* Section, const TCHAR* Key, FLOAT Value, const TCHAR* Filename) {
  SetString(Section, Key, *FString::Printf("%f", (DOUBLE)Value), Filename);
}

void FConfigCacheIni::SetBool(const TCHAR* Section, const TCHAR* Key, UBOOL Value, const TCHAR* Filename) {
  SetString(Section, Key, Value ? "True" : "False", Filename);
}

// Null means every cached file here, not the system file as in Find. Unloading destroys the cached
// sections, so pointers from GetSectionPrivate must not be used afterwards; the next lookup reads
// the file again.
void FConfigCacheIni::Flush(UBOOL Unload, const TCHAR* Filename) {
  for (TMap<FString, FConfigFile>::TIterator It(Files); It; ++It)
    if (!Filename || appStricmp(*It.Key(), Filename) == 0)
      It.Value().Write(*It.Key());
  if (Unload) {
    if (Filename)
      Files.Remove(FString(Filename));
    else
      Files.Empty();
  }
}

void FConfigCacheIni::UnloadFile(const TCHAR* Filename) {
  Find(Filename, 0);
  Files.Remove(FString(Filename));
}

// The file can still be read and changed in memory, but Write then reports success without saving
// it.
void FConfigCacheIni::Detach(const TCHAR* Filename) { Find(Filename, 1)->NoSave = 1; }

// Stores the names only; the files are read when first looked up.
void FConfigCacheIni::Init(const TCHAR* InSystem, const TCHAR* InUser, UBOOL RequireConfig) {
  SystemIni = InSystem;
  UserIni = InUser;
}

void FConfigCacheIni::Exit() { Flush(1, nullptr); }

void FConfigCacheIni::Dump(FOutputDevice& Ar) {
  Ar.Log("Files map:");
  Files.Dump(Ar);
}

void FConfigCacheIni::GetSizeBytesForMemoryTracking(INT& Num, INT& Max) {
  FArchiveCountMem Ar;
  Ar.CountBytes(sizeof(*this), sizeof(*this));
  Ar << Files;
  Ar << SystemIni << UserIni;
  Num = (INT)Ar.GetNum();
  Max = (INT)Ar.GetMax();
}
