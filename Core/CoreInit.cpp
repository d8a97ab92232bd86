#include "Core/CoreInit.h"

#include <string>

#include "Core/Foundation/Config.h"
#include "Core/Foundation/CoreGlobals.h"
#include "Platform/DVD/DVD.h"
#include "Core/Foundation/FileLoad.h"
#include "Core/Foundation/FileManager.h"
#include "Core/Foundation/FileManagerOrbNAND.h"
#include "Platform/Host/FrameClock.h"
#include "Platform/Host/ShadowFile.h"
#include "Platform/NAND/NAND.h"
#include "Core/Foundation/Malloc.h"
#include "Core/Foundation/MathTypes.h"
#include "Core/Foundation/MathUtils.h"
#include "Core/Foundation/MemStack.h"
#include "Core/Foundation/Name.h"
#include "Core/Object/Object.h"
#include "Platform/OS/OS.h"
#include "Core/Foundation/OutputDevice.h"
#include "Core/Foundation/Parse.h"
#include "Core/Object/System.h"

TCHAR GIni[INI_NAME_SIZE] = "";
TCHAR GUserIni[INI_NAME_SIZE] = "";
TCHAR GVerIni[INI_NAME_SIZE] = "";
TCHAR GBuildLabel[INI_NAME_SIZE] = "No Label";
UBOOL GIsStrict = 0;
UBOOL GIsUTracing = 0;
DOUBLE GSecondsPerCycle = 1.0;
DOUBLE GHomeMenuOffset = 0.0;
std::atomic<INT> GOrbShouldRestart{0};
std::atomic<INT> GOrbShouldShutdown{0};
std::atomic<INT> GOrbShouldReturnToMenu{0};
UBOOL KPADInitDone = 0;
ULoadSaveManagerBase* GLoadSaveMgr = nullptr;
void (*GSetResetCallbackTarget)(std::atomic<INT>*) = nullptr;
void (*GInstallOrbCallbacks)() = nullptr;
void (*GSetShutdownCallbackTarget)(std::atomic<INT>*) = nullptr;
FLOAT GSafeAreaWidthPct = 1.0f;
FLOAT GSafeAreaHeightPct = 1.0f;
std::atomic<INT> GKickOrbRemotes{0};
UBOOL GDoControllerWarnings = 1;
INT GCurrentGammaSetting = 6;
INT GDefaultGXGammaSetting = 0;
TCHAR GModule[32] = "";

namespace {

// The memory stack's chunk size.
constexpr INT GMEM_CHUNK_SIZE = 65536;

// Any path of the disc that exists only on the first game of the two.
const TCHAR* const GWF42_MARKER = "/Mem/D0_0130_EAGLES.mem";

void BuildCRCTable() {
  for (DWORD i = 0; i < 256; i++) {
    DWORD C = i << 24;
    for (INT Bit = 0; Bit < 8; Bit++)
      C = (C & 0x80000000u) ? (C << 1) ^ 0x04C11DB7u : (C << 1);
    GCRCTable[i] = C;
  }
}

void BuildLogsTable() {
  GLogs[0] = 0;
  for (INT i = 1; i <= 256; i++) {
    BYTE Bits = 0;
    for (INT V = i; V; V >>= 1)
      Bits++;
    GLogs[i] = Bits;
  }
}

// A value from the command line that becomes a file name must stay in the
// System folder: no path separators, no drive and no "." or "..".
bool IsPlainFileName(const TCHAR* Name) {
  if (!Name[0] || appStrcmp(Name, ".") == 0 || appStrcmp(Name, "..") == 0)
    return false;
  for (const TCHAR* C = Name; *C; C++)
    if (*C == '/' || *C == '\\' || *C == ':')
      return false;
  return true;
}

// Out = the value of Key on the command line when it is a plain file name;
// false (Out untouched) when it is missing or refused.
bool ParseIniName(const TCHAR* Key, TCHAR (&Out)[INI_NAME_SIZE]) {
  TCHAR Value[INI_NAME_SIZE];
  if (!Parse(GCmdLine, Key, Value, INI_NAME_SIZE))
    return false;
  if (!IsPlainFileName(Value)) {
    GLog->Logf(NAME_Warning, "Ignoring %s%s: not a file name in the System folder", Key, Value);
    return false;
  }
  appStrcpy(Out, Value);
  return true;
}

// Whether the flash holds an entry (readable or not) at an engine file name.
bool InFlash(const TCHAR* Name) {
  FString Flash;
  FileUtilsOrb::ToNandFilename(Name, Flash);
  BYTE Type = 0;
  return NANDGetType(*Flash, &Type) == NAND_RESULT_OK;
}

// Writes Text as the file To, whole or not at all: it goes to a file of this
// process's own first and is then moved into place, so a reader (another run
// starting at the same moment) sees no file or the whole file, never a part.
// A file that appears at To meanwhile is kept. True when To holds a file.
bool SaveWhole(const FString& Text, const TCHAR* To) {
  const FString Temp = FString::Printf("/tmp/%08x.ini", (DWORD)HostProcessId());
  if (!appSaveStringToFile(Text, *Temp))
    return false;
  const UBOOL Moved = GFileManager->Move(To, *Temp, 0);
  GFileManager->Delete(*Temp);
  return Moved || GFileManager->FileSize(To) >= 0;
}

// Copies the file From to To when To does not exist (through GFileManager).
// True when a copy was written; Why says why none could be written when To
// was needed and the copy failed.
bool CopyIfMissing(const TCHAR* From, const TCHAR* To, FString* Why = nullptr) {
  if (GFileManager->FileSize(To) >= 0 || InFlash(To))
    return false;
  FString Text;
  if (!appLoadFileToString(Text, From))
    return false;
  if (SaveWhole(Text, To))
    return true;
  // On an empty flash memory the title's own folder for the ini files does not
  // exist yet (on the console it is there before the first start): make the
  // folders down from the title's home and write again.
  FString Flash;
  FileUtilsOrb::ToNandFilename(To, Flash);
  char Home[NAND_MAX_PATH];
  const INT Slash = Flash.InStr("/", 1);
  if (Flash[0] != '/' && Slash > 0 && NANDGetHomeDir(Home) == NAND_RESULT_OK &&
      GFileManager->MakeDirectory(*(FString(Home) + "/" + Flash.Left(Slash)), 1) && SaveWhole(Text, To))
    return true;
  if (Why) {
    const std::string Reason = NANDHostLastReason();
    *Why = Reason.empty() ? FString("the flash memory refused it") : FString(Reason.c_str());
  }
  return false;
}

// Why a disc ini file holds no ini text ("" when it does, or cannot be read):
// a byte no text has (damage, or another kind of file), or no section at all.
FString IniTextFault(const TCHAR* Filename) {
  FFileBytes Bytes;
  if (!appLoadFileToArray(Bytes, Filename) || !Bytes.Num())
    return FString();
  // Text 16 bits wide starts with its byte-order mark.
  if (Bytes.Num() >= 2 && ((Bytes(0) == 0xFF && Bytes(1) == 0xFE) || (Bytes(0) == 0xFE && Bytes(1) == 0xFF)))
    return FString();
  const FString NotText = appTextBytesFault(Bytes.GetData(), Bytes.Num());
  if (NotText.Len())
    return NotText;
  UBOOL bSection = 0, bLineStart = 1;
  for (INT i = 0; i < Bytes.Num(); i++) {
    const BYTE C = Bytes(i);
    bSection |= bLineStart && C == '[';
    if (C != ' ' && C != '\t')
      bLineStart = C == '\n';
  }
  return bSection ? FString() : FString("it has no [section]");
}

// Kept in C runtime memory: it outlives the engine heaps.
std::string& DiscSystemIniFault() {
  static std::string Text;
  return Text;
}

// The host path of an engine file name's place in flash.
FString FlashHostPath(const TCHAR* Name) {
  FString Flash;
  FileUtilsOrb::ToNandFilename(Name, Flash);
  return FString(NANDHostPath(*Flash).c_str());
}

// Why the system ini copy in flash cannot start the engine ("" when it can):
// it cannot be read, or it lacks the engine's section that the disc's default
// has. A copy no better than the default is kept.
FString SystemIniCopyFault(const TCHAR* Copy, const TCHAR* Default) {
  FString Flash;
  FileUtilsOrb::ToNandFilename(Copy, Flash);
  BYTE Type = 0;
  if (NANDGetType(*Flash, &Type) == NAND_RESULT_OK && Type == NAND_TYPE_DIR)
    return FString("it is a folder, not a file");
  FString Text;
  if (!appLoadFileToString(Text, Copy)) {
    const std::string Reason = NANDHostLastReason();
    return FString::Printf("it cannot be read (%s)", Reason.empty() ? "refused" : Reason.c_str());
  }
  FConfigFile Read, Defaults;
  Read.Read(Copy);
  Defaults.Read(Default);
  if (!Read.Find("Engine.Engine") && Defaults.Find("Engine.Engine"))
    return FString("it has no [Engine.Engine] section");
  return FString();
}

// The identifier counter (A lowest).
DWORD GuidA = 0, GuidB = 0, GuidC = 0, GuidD = 0;

// The clipboard. Its text lives on the C runtime's heap, not in engine memory,
// so it outlives the allocator's heaps at the end of a life.
std::string& ClipboardText() {
  static std::string Text;
  return Text;
}

}  // namespace

const TCHAR* appDiscSystemIniFault() { return DiscSystemIniFault().c_str(); }

void InitIsGWF42() { GIsGWF42 = DVDConvertPathToEntrynum(GWF42_MARKER) >= 0; }

void appInit(const TCHAR* InPackage, const TCHAR* InCmdLine, FMalloc* InMalloc, FOutputDevice* InLog,
             FOutputDeviceError* InError, FFeedbackContext* InWarn, FFileManager* InFileManager,
             FConfigCacheFactory ConfigFactory, UBOOL RequireConfig) {
  GFileManager = InFileManager;

  BuildCRCTable();
  BuildLogsTable();
  GLog->Logf(NAME_Dev, "CRC and bit-length tables built");

  // Kept whole on this host (the console cuts it at 1023 characters).
  appSetCmdLine(InCmdLine);
  GLog->Logf(NAME_Init, "Command line: %s", GCmdLine);

  GLog = InLog;
  GError = InError;
  GWarn = InWarn;
  GLog->Logf(NAME_Dev, "Output devices installed");

  InitIsGWF42();
  GLog->Logf(NAME_Dev, "Game variant: GIsGWF42 %i", GIsGWF42);

  GMalloc = InMalloc;
  GMalloc->Init(true, false);
  GLog->Logf(NAME_Dev, "Allocator started");

  FName::StaticInit();
  GLog->Logf(NAME_Dev, "Name table started");

  GFileManager->Init(1);
  GFileManager->SetDefaultDirectory("/System");
  GLog->Logf(NAME_Dev, "File manager started");

  GIsStrict = ParseParam(GCmdLine, "STRICT");
  if (ParseParam(GCmdLine, "MAKENAMES"))
    GTransientNaming = 1;

  // The ini files.
  if (!ParseIniName("INI=", GIni))
    appSprintf(GIni, "%s.ini", InPackage ? InPackage : "");
  // The system ini: the disc's own, else the copy in flash made from the
  // disc's Default.ini on the first start. A copy that cannot be made, or that
  // the engine cannot start from, is not used and is left as it is: the run
  // reads Default.ini in its place (never written back).
  FString CopyFault;
  // A disc Default.ini that holds no ini text is not copied on a first start:
  // the copy in flash would outlive the damage. The run reads it in place.
  const FString DefaultFault =
      RequireConfig && GFileManager->FileSize(GIni) < 0 ? IniTextFault("Default.ini") : FString();
  DiscSystemIniFault().clear();
  if (DefaultFault.Len()) {
    DiscSystemIniFault() = *FString::Printf("System ini Default.ini on the disc is damaged: %s", *DefaultFault);
    GLog->Logf(NAME_Warning, "%s; it is not copied into flash", DiscSystemIniFault().c_str());
  }
  const bool SystemIniMade = RequireConfig && !DefaultFault.Len() && CopyIfMissing("Default.ini", GIni, &CopyFault);
  const TCHAR* SystemIniOrigin = GFileManager->FileOrigin(GIni);
  const bool HasDefault = RequireConfig && GFileManager->FileSize("Default.ini") >= 0;
  if (CopyFault.Len()) {
    GLog->Logf(NAME_Warning,
               "System ini %s cannot be made in flash at %s from the disc's Default.ini: %s; this run uses "
               "Default.ini in its place",
               GIni, *FlashHostPath(GIni), *CopyFault);
  } else if (HasDefault && (SystemIniOrigin ? appStrcmp(SystemIniOrigin, "flash") == 0 : InFlash(GIni))) {
    CopyFault = SystemIniCopyFault(GIni, "Default.ini");
    if (CopyFault.Len())
      GLog->Logf(NAME_Warning,
                 "System ini %s in flash at %s is not used: %s; this run uses the disc's Default.ini in its "
                 "place, and deleting that file makes the next run take the disc's default",
                 GIni, *FlashHostPath(GIni), *CopyFault);
  }
  const bool UseDefault = (CopyFault.Len() || DefaultFault.Len()) && HasDefault;
  if (UseDefault) {
    GLog->Logf(NAME_Init, "System ini Default.ini in place of %s, read from %s", GIni,
               GFileManager->FileOrigin("Default.ini"));
    appStrcpy(GIni, "Default.ini");
  } else if (SystemIniOrigin && appStrcmp(SystemIniOrigin, "flash") == 0) {
    GLog->Logf(NAME_Init, "System ini %s%s, read from flash at %s", GIni,
               SystemIniMade ? " (created from Default.ini)" : "", *FlashHostPath(GIni));
  } else {
    GLog->Logf(NAME_Init, "System ini %s%s, %s%s", GIni, SystemIniMade ? " (created from Default.ini)" : "",
               SystemIniOrigin ? "read from " : "missing", SystemIniOrigin ? SystemIniOrigin : "");
  }

  if (!ParseIniName("USERINI=", GUserIni))
    appStrcpy(GUserIni, "User.ini");
  const bool UserIniMissing = RequireConfig && GFileManager->FileSize(GUserIni) < 0;
  GLog->Logf(NAME_Dev, "User ini %s%s", GUserIni, UserIniMissing ? " (missing: DefUser.ini in its place)" : "");

  if (!ParseIniName("VERSIONINI=", GVerIni))
    appStrcpy(GVerIni, "Version.ini");
  const bool VersionIniMade = RequireConfig && CopyIfMissing("Version.ini", GVerIni);
  GLog->Logf(NAME_Dev, "Version ini %s%s", GVerIni, VersionIniMade ? " (created from Version.ini)" : "");

  GConfig = ConfigFactory();
  GConfig->Init(GIni, UserIniMissing ? "DefUser.ini" : GUserIni, RequireConfig);
  if (UseDefault)
    GConfig->Detach(GIni);
  GLog->Logf(NAME_Dev, "Configuration cache started");

  TCHAR Language[256];
  if (GConfig->GetString("Engine.Engine", "Language", Language, ARRAY_COUNT(Language))) {
    UObject::SetLanguage(Language);
    GLog->Logf(NAME_Init, "Language %s", UObject::GetLanguage());
  } else {
    GLog->Logf(NAME_Dev, "Language %s (none configured)", UObject::GetLanguage());
  }

  UObject::StaticInit();
  GLog->Logf(NAME_Dev, "Object system started");

  GMem.Init(GMEM_CHUNK_SIZE);
  GLog->Logf(NAME_Dev, "Memory stack started");

  GIsUTracing = ParseParam(GCmdLine, "UTRACE");
  GTransientNaming = (GTransientNaming || GIsUTracing) ? 1 : 0;

  appPlatformInit();
  GLog->Logf(NAME_Init, "System object: %i package paths, %i suppressed log categories", GSys->Paths.Num(),
             GSys->Suppress.Num());

  GConfig->GetString("Version", "BuildLabel", GBuildLabel, ARRAY_COUNT(GBuildLabel), GVerIni);
  GLog->Logf(NAME_Init, "Build label %s", GBuildLabel);
}

void appPlatformInit() {
  GSys = new (UObject::GetTransientOuter()) USystem;
  GSys->AddToRoot();
  GSys->LoadConfig();
  GPackageSearch.Paths = &GSys->Paths;
  GPackageSearch.CachePath = &GSys->CachePath;
  GPackageSearch.CacheExt = &GSys->CacheExt;
  for (INT i = 0; i < GSys->Suppress.Num(); i++)
    GSys->Suppress(i).SetFlags(NAMEFLAG_Suppress);
  // The single-precision 1e-6, widened.
  GSecondsPerCycle = (DOUBLE)1e-6f;
}

void appPreExit() {
  GLog->Logf(NAME_Exit, "Shutting down the memory stack and the object system");
  GMem.Exit();
  UObject::StaticExit();
}

void appExit() {
  GLog->Logf(NAME_Exit, "Releasing the configuration cache and the name table");
  if (GConfig) {
    GConfig->Exit();
    delete GConfig;
    GConfig = nullptr;
  }
  // The system object is left to the allocator's heaps, which go right after.
  GPackageSearch = FPackageSearchSettings();
  GSys = nullptr;
  FName::StaticExit();
}

DOUBLE appSecondsReal() { return DOUBLE(OSGetTime()) / DOUBLE(OS_TIMER_CLOCK) - GHomeMenuOffset; }

DOUBLE appSeconds() { return appSecondsReal(); }

DWORD appCycles() {
  // Ticks times 2^32 / (ticks per microsecond), in 64 bits; the high half is
  // the count. The product wraps exactly when the 32-bit count does.
  return (DWORD)(((QWORD)OSGetTime() * 70699050ull) >> 32);
}

void appSleep(FLOAT Seconds) {
  if (!(Seconds > 0.f))
    return;
  // Longer than a day is taken as a day (the tick count must fit).
  const DOUBLE Clamped = Seconds < 86400.f ? (DOUBLE)Seconds : 86400.0;
  const OSTime Wait = (OSTime)(Clamped * OS_TIMER_CLOCK);
  // A thread that paces on real time (the loading screen's) sleeps real time,
  // also under the virtual clock, which it does not move.
  if (HostThreadPacesOnRealTime()) {
    HostSleepRealTicks(Wait);
    return;
  }
  const OSTime Start = OSGetTime();
  for (;;) {
    const OSTime Elapsed = OSGetTime() - Start;
    if (Elapsed >= Wait)
      return;
    OSSleepTicks(Wait - Elapsed);
  }
}

void appRequestExit(INT) { GIsRequestingExit = 1; }

void (*GRebootToLevel)(const TCHAR* URL) = nullptr;

void appRebootToLevel(const TCHAR* URL) {
  if (GRebootToLevel)
    GRebootToLevel(URL);
  else
    appRequestExit(0);
}

FGuid appCreateGuid() {
  if (++GuidA == 0 && ++GuidB == 0 && ++GuidC == 0)
    ++GuidD;
  return FGuid(GuidA, GuidB, GuidC, GuidD);
}

void appClipboardCopy(const TCHAR* Text) {
  ClipboardText() = Text ? Text : "";
  // This host has no clipboard a person sees: what is copied is also written
  // to the log, a line "Clipboard: <line>" for each of its lines.
  const std::string& Copied = ClipboardText();
  for (size_t Start = 0; Start < Copied.size();) {
    size_t End = Copied.find_first_of("\r\n", Start);
    if (End == std::string::npos)
      End = Copied.size();
    if (End > Start)
      OSReport("Clipboard: %s\n", Copied.substr(Start, End - Start).c_str());
    Start = End + 1;
  }
}

FString appClipboardPaste() { return FString(ClipboardText().c_str()); }

const TCHAR* appBaseDir() { return "/System"; }

const TCHAR* appComputerName() { return "Computer"; }

const TCHAR* appTimestamp() { return ""; }

const TCHAR* appPackage() { return GModule; }

void* appGetDllHandle(const TCHAR*) { return (void*)(PTRINT)-1; }

void appSystemTime(INT&, INT&, INT&, INT&, INT&, INT&, INT&, INT&) {}

void appDebugBreak() {}

void appLaunchURL(const TCHAR*, const TCHAR*, FString*) {}

void appCleanFileCache() {}
