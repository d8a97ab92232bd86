// One life of the engine, from the command line to the heaps given back.
#include "Launch/Life.h"

#include <algorithm>

#include "Core/Object/Class.h"
#include "Core/Object/Linker.h"
#include "Engine/Game/GameEngine.h"
#include "Engine/Game/Level.h"
#include "Engine/Physics/KineticGlue.h"
#include "Engine/Client/Client.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Render/BuiltInShaders.h"
#include "Engine/Render/Model.h"
#include "Engine/Render/Texture.h"
#include "Engine/Actors/EngineClasses.h"
#include "Engine/Client/AudioSubsystem.h"
#include "OrbAudio/OrbAudioSubsystem.h"
#include "OrbDrv/OrbBanIcon.h"
#include "OrbDrv/OrbFont.h"
#include "OrbDrv/OrbLoadingSequence.h"
#include "OrbDrv/OrbIntro.h"
#include "OrbDrv/OrbLoadingThread.h"
#include "OrbDrv/OrbMoviePlayer.h"
#include "OrbDrv/OrbClient.h"
#include "GXRender/GXRenderDevice.h"
#include "Core/Foundation/Config.h"
#include "Core/Foundation/CoreGlobals.h"
#include "Core/CoreInit.h"
#include "Core/Foundation/FileManager.h"
#include "Core/Foundation/FileManagerArc.h"
#include "Core/Foundation/FileManagerLinear.h"
#include "Core/Foundation/FileManagerOrbDVD.h"
#include "Core/Foundation/MallocError.h"
#include "Core/Foundation/FileLoad.h"
#include "Core/Foundation/FileManagerOrbNAND.h"
#include "Core/Script/Frame.h"
#include "Launch/Buttons.h"
#include "Launch/DetailLog.h"
#include "Launch/LaunchData.h"
#include "Launch/LaunchObjects.h"
#include "Launch/MainLoop.h"
#include "Launch/MapID.h"
#include "Launch/SDKHooks.h"
#include "Core/Foundation/LazyArray.h"
#include "Core/Foundation/Localize.h"
#include "Core/Foundation/MallocAnsiTracked.h"
#include "Core/Foundation/MallocOrb.h"
#include "Core/Foundation/MathTypes.h"
#include "Core/Object/ObjectTemplates.h"
#include "Platform/Host/FrameClock.h"
#include "Platform/Host/HostError.h"
#include "Platform/OS/OS.h"
#include "Platform/VI/VIPresenter.h"
#include "Core/Foundation/OutputDevice.h"
#include "Platform/PAD/KPAD.h"
#include "Platform/PAD/WPAD.h"
#include "Core/Object/Package.h"
#include "Core/Foundation/Parse.h"
#include "Core/Object/PreloadDatabase.h"
#include "Platform/SC/SC.h"
#include "Core/Object/TextBuffer.h"
#include "GXRender/VideoBase.h"
#include "Gameplay/GameplayClasses.h"
#include "zulAI/zulAIClasses.h"
#include "zulCharacters/zulCharactersClasses.h"
#include "zulEffects/zulEffectsClasses.h"
#include "zulEnvironment/zulEnvironmentClasses.h"
#include "zulGameplay/zulGameplayClasses.h"
#include "zulHUD/zulHUDClasses.h"
#include "zulInventory/zulInventoryClasses.h"
#include "GUI/GUIClasses.h"
#include "GUI/GUINames.h"
#include "zulMP/zulMPClasses.h"
#include "zulScripted/zulScriptedClasses.h"
#include "zulVehicles/zulVehiclesClasses.h"
#include "zulBase/AISpeech.h"
#include "zulBase/CornerPoint.h"
#include "zulBase/zulWeapon.h"
#include "zulBase/zulBaseClasses.h"
#include "zulBase/zulPawn.h"
#include "zulBase/zulPawnList.h"
#include "zulBase/zulPlayerController.h"
#include "zulBase/zulSVehicle.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <functional>

UBOOL GIsGuarded = 0;
TCHAR GPackage[64] = "Launch";
TCHAR GLinearSaveLanguage[8] = "";
DWORD GUglyHackFlags = 0;
INT (*GLifeFrames)(UEngine* Engine) = MainLoop;

namespace {

// The managers of the base of the chain: the disc first, then the flash memory.
FFileManager* BaseManagers[2] = {&FileManagerDVD, &FileManagerNAND};

// A language code may become part of a file name: 1 to 7 ASCII letters or digits.
bool IsLanguageCode(const std::string& Code) {
  if (Code.empty() || Code.size() > 7) return false;
  for (char C : Code)
    if (!isalnum((unsigned char)C)) return false;
  return true;
}

// A map name may become part of a file name: not empty, and plain.
bool IsPlainMapName(const std::string& Name) { return !Name.empty() && appIsPlainFileName(Name.c_str()); }

// The value of Key on the command line (whole, however long), or false.
bool ParseValue(const TCHAR* CmdLine, const TCHAR* Key, std::string& Out) {
  FString Value;
  if (!Parse(CmdLine, Key, Value)) return false;
  Out = *Value;
  return true;
}

bool ContainsNoCase(const TCHAR* Text, const TCHAR* Word) {
  const INT Len = appStrlen(Word);
  for (const TCHAR* C = Text; *C; C++)
    if (appStrnicmp(C, Word, Len) == 0) return true;
  return false;
}

void LogArenas(const char* When) {
  LogDetail("%sMEM1 arena [%p, %p), MEM2 arena [%p, %p)", When, OSGetMEM1ArenaLo(), OSGetMEM1ArenaHi(),
            OSGetMEM2ArenaLo(), OSGetMEM2ArenaHi());
}

#if !VMO_SANITIZE
void LogHeaps(const FMallocOrb& M) {
  TCHAR Path[256];
  FMallocOrb::GetUnitBudgetPath(GCmdLine, Path);
  if (M.bBudgetFromFile)
    LogDetail("Heap budget from %s", Path);
  else
    LogDetail("No heap budget file %s: built-in budgets", Path);
  // A damaged budget still sizes the heaps, clamped as always; the user hears of it once.
  if (M.BudgetFileShortLength >= 0)
    GLog->Logf(NAME_Warning, "Heap budget file %s is damaged: %d bytes where the table has 1024; the rest is taken as 0",
               Path, M.BudgetFileShortLength);
  else if (M.BudgetValuesOutOfRange > 0)
    GLog->Logf(NAME_Warning, "Heap budget file %s is damaged: %d of its 256 values lie outside 0 to %d and are clamped",
               Path, M.BudgetValuesOutOfRange, INT(FMallocOrb::MAX_UNIT_BUDGET));
  for (INT i = 0; i < M.GetMEM1HeapIndex(); ++i)
    LogDetail("Unit heap %d: unit size %u, %u units", i, MEMGetMemBlockSizeForUnitHeap(M.Heaps[i]),
              MEMCountFreeBlockForUnitHeap(M.Heaps[i]));
  LogDetail("Expanded heap MEM1: %u bytes free", MEMGetTotalFreeSizeForExpHeap(M.Heaps[M.GetMEM1HeapIndex()]));
  LogDetail("Expanded heap MEM2: %u bytes free", MEMGetTotalFreeSizeForExpHeap(M.Heaps[M.GetMEM2HeapIndex()]));
  LogDetail("MallocMEM1: %d bytes", kMem1HeapSize);
}

// The console allocator as the core sees it: it reports the heaps as soon as
// they are built, before anything is taken from them, and passes every request
// on.
class FMallocReportingHeaps : public FMalloc {
public:
  explicit FMallocReportingHeaps(FMallocOrb& InInner) : Inner(InInner) {}
  void Free(void* Ptr) override { Inner.Free(Ptr); }
  void Init(bool Reset, bool Unused) override {
    Inner.Init(Reset, Unused);
    LogHeaps(Inner);
  }
  void Exit() override { Inner.Exit(); }
  void* Malloc(DWORD Size, const TCHAR* Tag) override { return Inner.Malloc(Size, Tag); }
  void* Realloc(void* Ptr, DWORD Size, const TCHAR* Tag) override { return Inner.Realloc(Ptr, Size, Tag); }

private:
  FMallocOrb& Inner;
};
#endif

const TCHAR* ModeName(ELifeFileMode Mode) {
  switch (Mode) {
    case LIFEFILES_LinearLoad: return "linear load";
    case LIFEFILES_Record: return "recording";
    case LIFEFILES_RecordLocalized: return "localised recording";
    default: return "plain";
  }
}

}  // namespace

void EnterFirstNativeLookups() {
  ClearNativeLookups();
  for (FNativeLookupFunc Find : {FindCoreUObjectNative, FindCoreUCommandletNative, FindEngineAActorNative,
                                 FindEngineALevelInfoNative, FindEngineAGameInfoNative, FindEngineAZoneInfoNative,
                                 FindEngineAWarpZoneInfoNative, FindEngineAControllerNative,
                                 FindEngineAPlayerControllerNative, FindEngineUCanvasNative, FindEngineAProjectorNative,
                                 FindEngineAVolumeNative, FindEngineUParticleEmitterNative})
    AddNativeLookup(Find);
}

INT RegisterNativeClasses() {
  RegisterEngineClasses();
  // Engine's finders in their order, the rigid-body classes' among them.
  for (FNativeLookupFunc Find : GEngineNativeLookups)
    AddNativeLookup(Find);
  RegisterGameplayClasses();
  for (FNativeLookupFunc Find : GGameplayNativeLookups)
    AddNativeLookup(Find);
  // The platform driver, audio and renderer packages enter no finders.
  RegisterOrbDrvClasses();
  RegisterOrbAudioClasses();
  RegisterGXRenderClasses();
  RegisterGUIClasses();
  for (FNativeLookupFunc Find : GGUINativeLookups)
    AddNativeLookup(Find);
  RegisterzulBaseClasses();
  for (FNativeLookupFunc Find : GzulBaseNativeLookups)
    AddNativeLookup(Find);
  RegisterzulAIClasses();
  for (FNativeLookupFunc Find : GzulAINativeLookups)
    AddNativeLookup(Find);
  RegisterzulCharactersClasses();
  for (FNativeLookupFunc Find : GzulCharactersNativeLookups)
    AddNativeLookup(Find);
  RegisterzulEffectsClasses();
  for (FNativeLookupFunc Find : GzulEffectsNativeLookups)
    AddNativeLookup(Find);
  RegisterzulScriptedClasses();
  for (FNativeLookupFunc Find : GzulScriptedNativeLookups)
    AddNativeLookup(Find);
  RegisterzulHUDClasses();
  for (FNativeLookupFunc Find : GzulHUDNativeLookups)
    AddNativeLookup(Find);
  RegisterzulInventoryClasses();
  for (FNativeLookupFunc Find : GzulInventoryNativeLookups)
    AddNativeLookup(Find);
  RegisterzulMPClasses();
  for (FNativeLookupFunc Find : GzulMPNativeLookups)
    AddNativeLookup(Find);
  // The game's packages beyond the start-up's list: two without natives.
  RegisterzulEnvironmentClasses();
  RegisterzulGameplayClasses();
  RegisterzulVehiclesClasses();
  for (FNativeLookupFunc Find : GzulVehiclesNativeLookups)
    AddNativeLookup(Find);
  // The GUI's event names, once every package's lookups are in.
  RegisterNamesGUI();
  INT Count = 0;
  for (TObjectIterator<UClass> It; It; ++It) Count++;
  return Count;
}

INT ApplyPlayerBrightness(UEngine* Engine) {
  UClient* Client = Engine ? Engine->Client : nullptr;
  APlayerController* Player = Client && Client->Viewports.Num() ? Client->Viewports(0)->PlayerActor : nullptr;
  if (!Player || !Engine->RenderDevice)
    return -1;
  const INT Brightness = Player->GetBrightnessSetting();
  FStringOutputDevice Out;
  Engine->RenderDevice->Exec("ORBUNLOCKBRIGHTNESS", Out);
  Engine->RenderDevice->Exec(*FString::Printf("ORBBRIGHTNESS %d", Brightness), Out);
  return Brightness;
}

namespace {

INT CountNativeLookups() {
  INT Count = 0;
  for (FNativeLookupFunc F : GNativeLookupFuncs) Count += F != nullptr;
  return Count;
}

// Loads the map's preload list (shared by both engine start-ups).
void PreloadMap(const TCHAR* MapName, INT bDump) {
  if (bDump) bDumpPreload = 1;
  if (!MapName) {
    OSReport("Init: No preload list: the map name is not a file name\n");
    return;
  }
  GPreloadDatabase.initialize(MapName);
  GPreloadDatabase.preload();
  OSReport("Init: Preload list %s: %d resources, %d in memory\n", GPreloadDatabase.ListPath,
           GPreloadDatabase.LastResources, GPreloadDatabase.LastLoaded);
  GPreloadDatabase.shutdown();
}

// The map name handed to the engine start-up: null when it may not become part
// of a file name.
const FLifeOptions* GLifeOptions = nullptr;
const TCHAR* PreloadName(const TCHAR* MapName) {
  return GLifeOptions && !GLifeOptions->bMapNameUsable ? nullptr : MapName;
}

}  // namespace

namespace {

// The console's own languages, whose text a disc may leave to the fallback.
bool IsConsoleLanguage(const std::string& Code) {
  for (const char* Known : {"int", "det", "frt", "est", "itt"})
    if (appStricmp(Code.c_str(), Known) == 0) return true;
  return false;
}

}  // namespace

const TCHAR* ConsoleLanguageCode(BYTE ConsoleLanguage) {
  switch (ConsoleLanguage) {
    case SC_LANG_GERMAN: return "det";
    case SC_LANG_FRENCH: return "frt";
    case SC_LANG_SPANISH: return "est";
    case SC_LANG_ITALIAN: return "itt";
    default: return "int";
  }
}

FLifeOptions ParseLifeOptions(const TCHAR* CmdLine, const TCHAR* FirstArg, BYTE ConsoleLanguage, bool bCoreOnDisc,
                              bool bArchiveOnDisc, const std::function<bool(const std::string&)>& FileExists) {
  FLifeOptions O;
  O.MapName = FirstArg ? FirstArg : "";
  O.MapName = O.MapName.substr(0, O.MapName.find('?'));
  O.bMapNameUsable = IsPlainMapName(O.MapName);
  if (!O.bMapNameUsable)
    O.Warnings.push_back("Map name '" + O.MapName + "' is not a file name: no recordings and no preload list");

  // "lsloc=" first, then "lsi", then "ll"; the first present wins.
  std::string RecordLanguage;
  if (ParseValue(CmdLine, "lsloc=", RecordLanguage)) {
    if (IsLanguageCode(RecordLanguage)) {
      O.Mode = LIFEFILES_RecordLocalized;
      O.Language = RecordLanguage;
    } else {
      O.Warnings.push_back("Ignoring lsloc=" + RecordLanguage + ": not a language code");
    }
  }
  if (O.Mode == LIFEFILES_Plain) {
    if (ParseParam(CmdLine, "lsi"))
      O.Mode = LIFEFILES_Record;
    else if (ParseParam(CmdLine, "ll") || (!bCoreOnDisc && bArchiveOnDisc))
      O.Mode = LIFEFILES_LinearLoad;
  }
  // Recordings are named after the map.
  if (O.Mode != LIFEFILES_Plain && !O.bMapNameUsable) O.Mode = LIFEFILES_Plain;

  if (O.Language.empty()) {
    std::string Lang;
    if (ParseValue(CmdLine, "LANG=", Lang)) {
      if (!IsLanguageCode(Lang))
        O.Warnings.push_back("Ignoring LANG=" + Lang + ": not a language code");
      else if (!IsConsoleLanguage(Lang) && FileExists && !FileExists("Engine." + Lang))
        O.Warnings.push_back("Ignoring LANG=" + Lang + ": not a language of the console (int, det, frt, est, itt) " +
                             "and the disc has no text in it (no Engine." + Lang + "); " +
                             ConsoleLanguageCode(ConsoleLanguage) + ", the console's, is used");
      else
        O.Language = Lang;
    }
  }
  if (O.Language.empty()) O.Language = ConsoleLanguageCode(ConsoleLanguage);

  // A system ini named on the command line that is on neither the disc nor
  // the flash memory is made from the disc's Default.ini, as on a first start:
  // the user hears that it was not found.
  std::string Ini;
  if (FileExists && ParseValue(CmdLine, "INI=", Ini) && appStricmp(Ini.c_str(), "orbgame.ini") != 0 &&
      !FileExists(Ini))
    O.Warnings.push_back("INI=" + Ini + " is on neither the disc nor the flash memory: it is made in flash from " +
                         "the disc's Default.ini");

  O.bServer = ParseParam(CmdLine, "SERVER");
  O.bLazy = ParseParam(CmdLine, "LAZY");
  O.bNoSound = ParseParam(CmdLine, "NOSOUND");
  O.bNoControlWarn = ContainsNoCase(CmdLine, "NOCONTROLWARN");
  O.bSkipLogos = ContainsNoCase(CmdLine, "SKIPLOGOS");
  O.bDumpPreload = ParseParam(CmdLine, "dumppreload");

  // A switch no part of the program reads is named once, so that a mistyped one
  // ("-v", "-nosund") does not pass unseen.
  static const char* const KnownSwitches[] = {"LAZY",   "MAKENAMES", "NOGC",        "NOREL",      "NOSOUND",
                                              "SERVER", "STRICT",    "Silent",      "UTRACE",     "dumppreload",
                                              "ll",     "lsi",       "nomusic",     "preloadgui", "NOCONTROLWARN",
                                              "SKIPLOGOS"};
  std::vector<std::string> Named;
  for (const TCHAR* C = CmdLine; C && *C;) {
    while (*C == ' ' || *C == '\t') ++C;
    const TCHAR* Start = C;
    while (*C && *C != ' ' && *C != '\t') ++C;
    const std::string Token(Start, size_t(C - Start));
    if (Token.size() < 2 || Token[0] != '-') continue;
    bool bKnown = false;
    for (const char* Known : KnownSwitches) bKnown |= appStricmp(Token.c_str() + 1, Known) == 0;
    if (bKnown || std::find(Named.begin(), Named.end(), Token) != Named.end()) continue;
    Named.push_back(Token);
    O.Warnings.push_back("Ignoring " + Token + ": not a switch the engine knows (host options take \"--\"; see vmo --help)");
  }
  // A word after the start URL that is neither a switch nor a key ("A=B") is
  // a second URL: the run starts at the first.
  const size_t FirstLen = FirstArg ? appStrlen(FirstArg) : 0;
  const TCHAR* Rest = CmdLine && FirstLen && appStrncmp(CmdLine, FirstArg, INT(FirstLen)) == 0 ? CmdLine + FirstLen : nullptr;
  for (const TCHAR* C = Rest; C && *C;) {
    while (*C == ' ' || *C == '\t') ++C;
    const TCHAR* Start = C;
    while (*C && *C != ' ' && *C != '\t') ++C;
    const std::string Token(Start, size_t(C - Start));
    if (Token.empty() || Token[0] == '-' || Token[0] == '/' || Token.find('=') != std::string::npos) continue;
    bool bKnown = false;
    for (const char* Known : KnownSwitches) bKnown |= appStricmp(Token.c_str(), Known) == 0;
    if (bKnown) continue;
    O.Warnings.push_back("Ignoring " + Token + ": a second start URL; the run starts at " + std::string(FirstArg) +
                         " (engine switches begin with \"-\")");
  }
  return O;
}

FFileManager* BuildFileManagerChain(ELifeFileMode Mode) {
  switch (Mode) {
    case LIFEFILES_LinearLoad:
      FileManagerArc.Inner = &FileManagerLinear;
      FileManagerLinear.Inner = &FileManagerLocalArc;
      FileManagerLocalArc.Inner = &FileManagerLocalLinear;
      FileManagerLocalLinear.Inner = &FileManagerBase;
      return &FileManagerArc;
    case LIFEFILES_Record:
      FileManagerArc.Inner = &FileManagerLocalArc;
      FileManagerLocalArc.Inner = &FileManagerLinear;
      FileManagerLinear.Inner = &FileManagerBase;
      return &FileManagerArc;
    case LIFEFILES_RecordLocalized:
      FileManagerArc.Inner = &FileManagerLocalArc;
      FileManagerLocalArc.Inner = &FileManagerLocalLinear;
      FileManagerLocalLinear.Inner = &FileManagerBase;
      return &FileManagerArc;
    default:
      return &FileManagerBase;
  }
}

std::vector<std::string> DescribeFileManagerChain(FFileManager* Head) {
  std::vector<std::string> Out;
  for (FFileManager* M = Head; M && Out.size() < 8;) {
    if (M == &FileManagerArc) {
      Out.push_back("FileManagerArc");
      M = FileManagerArc.Inner;
    } else if (M == &FileManagerLocalArc) {
      Out.push_back("FileManagerLocalArc");
      M = FileManagerLocalArc.Inner;
    } else if (M == &FileManagerLinear) {
      Out.push_back("FileManagerLinear");
      M = FileManagerLinear.Inner;
    } else if (M == &FileManagerLocalLinear) {
      Out.push_back("FileManagerLocalLinear");
      M = FileManagerLocalLinear.Inner;
    } else {
      Out.push_back(M == &FileManagerBase ? "FileManagerBase" : "?");
      M = nullptr;
    }
  }
  return Out;
}

INT LinearFileSize(const TCHAR* Path) {
  const INT Size = FileManagerDVD.FileSize(Path);
  if (Size != -1) return Size;
  return FileManagerDVD.FileSize(*(FString(Path) + ".gz"));
}

namespace {

// The life's last frame: the loading text in the ROM font, centred on the
// display, on a cleared frame.
void DrawExitText(const TCHAR* Text) {
  OSReport("Exit: Loading text: %s\n", Text);
  // Drawn after the main loop: a frame of its own kind, outside --frames.
  const char* const Kind = VIHostSetFrameKind("exit");
  OrbFont* Font = new OrbFont(true);
  OrbBase::BeforeRender();
  OrbBase::ClearFrameBuffer();
  Font->Begin();
  Font->DrawString(FLOAT(OrbBase::GetRenderModeObj()->viWidth) / 2, 250, Text, GXColor{200, 200, 200, 255},
                   OrbFont::JUSTIFY_Centre);
  OrbBase::DoneRender(false);
  delete Font;
  VIHostSetFrameKind(Kind);
}

// A disc package refused after objects of it were made, or one holding the
// script half of native classes, may have left half-made classes and objects
// that a collection, a script call or a tick would reach: the run stops, naming
// the first disc package refused (what is wrong with the disc). A map is the
// exception: its load fails as a whole and the travel falls back to "Entry".
// A package refused when it is opened made nothing: the loads that need it
// fail, the run goes on, and the user hears of the refusal.
void StopOnUnsafeRefusal(ULinkerLoad& Linker, UBOOL bNativeClasses) {
  const FString MapSuffix = FString(".") + FURL::DefaultMapExt;
  const UBOOL bMap = FURL::DefaultMapExt.Len() && Linker.Filename.Len() > MapSuffix.Len() &&
                     appStricmp(*Linker.Filename.Right(MapSuffix.Len()), *MapSuffix) == 0;
  // A map refused is reported with what runs in its place once the engine
  // has its level (or at the end of the run, for a map a travel asked for).
  if (!bNativeClasses && (Linker.MadeCount == 0 || bMap)) {
    if (!bMap)
      ReportUnusableInput(ULinkerLoad::FirstRefusedDiscPackage());
    return;
  }
  // A package of native classes that the file imports and the disc lacks is
  // the cause (the file's classes lost their parents), not the file.
  for (INT i = 0; i < Linker.ImportMap.Num(); i++) {
    const FObjectImport& Import = Linker.ImportMap(i);
    if (Import.PackageIndex != 0 || Import.ClassName != NAME_Package)
      continue;
    FString File;
    UObject* Package = UObject::StaticFindObject(UPackage::StaticClass(), nullptr, *Import.ObjectName);
    if (!Package || appFindPackageFile(*Import.ObjectName, nullptr, File))
      continue;
    for (TObjectIterator<UClass> It; It; ++It)
      if ((It->GetFlags() & RF_Native) && It->GetOuter() == Package)
        GError->Logf("Package %s is not on the disc: the program cannot run without it", *Import.ObjectName);
  }
  GError->Logf("%s: the program cannot run without it", ULinkerLoad::FirstRefusedDiscPackage());
}

// The engine's soft reboot: the URL is kept for the next life.
void RebootFromEngine(const TCHAR* URL) { RebootToLevel(URL, false); }

// The game engine of this life, in the transient package.
UGameEngine* ConstructGameEngine() {
  UGameEngine* Engine = ConstructObject<UGameEngine>(UGameEngine::StaticClass(), UObject::GetTransientPackage());
  GEngine = Engine;
  return Engine;
}

// The engine's start-up up to the preload list, logged.
void StartGameEngine(UGameEngine* Engine, const TCHAR* MapName) {
  Engine->PreInit();
  INT Bound = 0;
  for (TObjectIterator<UClass> It; It; ++It) Bound += (It->GetFlags() & RF_Native) && It->GetLinker();
  OSReport("Init: Game engine pre-initialised: %s\n", Engine->Client ? "with a client" : "without a client");
  OSReport("Init: Native classes bound to their script packages: %d\n", Bound);
  Engine->Init();
  OSReport("Init: Game engine initialised: map %s, level %s\n", MapName,
           Engine->CurrentLevel ? *Engine->CurrentLevel->GetOuter()->GetFName() : "none");
}

// Why a map gave no level: its file is missing, or it does not load (the
// loader's warnings above say what is wrong with it).
FString NoLevelReason(const TCHAR* Map) {
  FString File;
  return appFindPackageFile(Map, nullptr, File) ? FString::Printf("does not load from %s", *File)
                                                : FString("is not on the disc");
}

void FinishGameEngine(UGameEngine* Engine) {
  Engine->PostInit();
  OSReport("Init: Game engine post-initialised\n");
}

}  // namespace

UEngine* InitEngine(const TCHAR* MapName, INT bDump) {
  UGameEngine* Engine = ConstructGameEngine();
  if (!Engine) return nullptr;
  StartGameEngine(Engine, MapName);
  PreloadMap(PreloadName(MapName), bDump);
  FinishGameEngine(Engine);
  return Engine;
}

UEngine* InitEngineLinear(const TCHAR* MapName, INT bDump) {
  GUglyHackFlags |= 0x20;
  UGameEngine* Engine = ConstructGameEngine();
  if (!Engine) return nullptr;
  StartGameEngine(Engine, MapName);
  PreloadMap(PreloadName(MapName), bDump);
  // The load is over: the recorders and players leave the chain and the
  // archives are opened again without them.
  FileManagerArc.CloseAr();
  FileManagerLocalArc.CloseAr();
  FileManagerArc.Inner = &FileManagerLocalArc;
  FileManagerLocalArc.Inner = &FileManagerBase;
  GLinearLoadingComplete = 1;
  FileManagerArc.Init(0);
  OSReport("Map linearization complete\n");
  std::string Chain;
  for (const std::string& M : DescribeFileManagerChain(&FileManagerArc)) Chain += (Chain.empty() ? "" : " -> ") + M;
  OSReport("Init: File managers after the load: %s\n", Chain.c_str());
  FinishGameEngine(Engine);
  return Engine;
}

int original_main(int Argc, char** Argv) {
  ClearUnusableInputReports();
  LogArenas("");
  GIsStarted = 1;
  appStrcpy(GPackage, appPackage());

  // The engine's command line: the arguments joined by single spaces, the start
  // URL first, and the system ini, which is always orbgame.ini.
  std::string CmdLine;
  for (int i = 1; i < Argc; ++i) {
    if (i > 1) CmdLine += ' ';
    CmdLine += Argv[i];
  }
  CmdLine += " INI=orbgame.ini";

  EnterFirstNativeLookups();
  FileManagerBase.Managers = BaseManagers;
  FileManagerBase.Count = 2;

  const FLifeOptions Options =
      ParseLifeOptions(CmdLine.c_str(), Argc > 1 ? Argv[1] : nullptr, SCGetLanguage(), FileManagerDVD.Exists("Core.u"),
                       FileManagerDVD.Exists("../Vmo.umd"), [](const std::string& File) {
                         return FileManagerDVD.Exists(File.c_str()) || FileManagerNAND.FileSize(File.c_str()) >= 0;
                       });
  GLifeOptions = &Options;
  const TCHAR* const MapName = Options.MapName.c_str();
  OSReport("Init: Map name %s\n", MapName);
  DetermineCurrentMapID(MapName);
  LogDetail("Map ID %d", GCurrentMapID);

  // The chain of file managers.
  GLinearLoad = Options.Mode == LIFEFILES_LinearLoad;
  GLinearSave = GLinearSaveIndirect = Options.Mode == LIFEFILES_Record || Options.Mode == LIFEFILES_RecordLocalized;
  if (Options.Mode == LIFEFILES_RecordLocalized) appStrcpy(GLinearSaveLanguage, Options.Language.c_str());
  FFileManager* const ChainHead = BuildFileManagerChain(Options.Mode);
  std::string Chain;
  for (const std::string& M : DescribeFileManagerChain(ChainHead)) Chain += (Chain.empty() ? "" : " -> ") + M;
  LogDetail("File managers (%s): %s", ModeName(Options.Mode), Chain.c_str());

  GLinearFileSize = 0;
  if (Options.Mode != LIFEFILES_Plain) {
    FileManagerLocalLinear.LinearFilename =
        FString::Printf("../%s-loc-%s.lin", MapName, Options.Language.c_str());
    FileManagerLinear.LinearFilename = FString::Printf("../%s-nc.lin", MapName);
    if (GLinearSave) {
      GLinearFileSize = -1;
    } else {
      // A recording that is not there counts nothing.
      const INT Local = LinearFileSize(*FileManagerLocalLinear.LinearFilename);
      const INT Map = LinearFileSize(*FileManagerLinear.LinearFilename);
      GLinearFileSize = (Local > 0 ? Local : 0) + (Map > 0 ? Map : 0);
    }
    OSReport("Init: Recordings %s and %s, %d bytes\n", *FileManagerLocalLinear.LinearFilename,
             *FileManagerLinear.LinearFilename, GLinearFileSize);
  }

  FMalloc* const PreviousMalloc = GMalloc;
#if VMO_SANITIZE
  LogDetail("Engine memory from the C runtime, live blocks tracked (sanitizer build)");
  FMalloc* const LifeMalloc = &GLaunchMallocTracked;
  // MEM1's own heap (the vertex ring, the home menu's module) is the console
  // allocator's in both builds: the console allocator is not started here.
  MallocMEM1.Init();
#else
  FMallocReportingHeaps ReportingMalloc(GLaunchMalloc);
  FMalloc* const LifeMalloc = &ReportingMalloc;
#endif
  GIsGuarded = 1;
  GIsClient = 1;
  // The launch's log device from the core's first line on, so that its start-up
  // detail is held until the system ini says whether to show it.
  GLog = &GLaunchLog;
  // The null allocator stands until core start-up installs the life's: the
  // C allocator served static initialisation and the launcher's set-up, and
  // nothing more may allocate before appInit's allocator step.
  GMalloc = &MallocError;
  appInit(GPackage, CmdLine.c_str(), LifeMalloc, &GLaunchLog, &GLaunchError, &GLaunchWarn, ChainHead, FConfigCacheIni::Factory, 1);
  // The system ini has said which log categories it suppresses.
  DetailLogReady();
  // The disc's own ini without ini text leaves the run without its settings:
  // that is the cause of whatever fails next.
  ReportUnusableInput(appDiscSystemIniFault());
  ULinkerLoad::RefusalHook = StopOnUnsafeRefusal;
  GRebootToLevel = RebootFromEngine;
  // What the command line held that may not become part of a file name.
  for (const std::string& W : Options.Warnings) GLog->Logf(NAME_Warning, "%s", W.c_str());
  GMath.InitSinCosTable();

  const INT Classes = RegisterNativeClasses();
  LogDetail("Native classes registered: %d; native lookup functions: %d", Classes, CountNativeLookups());

  if (!Options.Language.empty()) UObject::SetLanguage(Options.Language.c_str());
  OSReport("Init: Language of this life %s\n", UObject::GetLanguage());

  GIsServer = 1;
  GIsScriptable = 1;
  GIsClient = !Options.bServer;
  GLazyLoad = Options.bLazy;
  MaybeShutdownOrb();

  if (Options.bNoSound)
    OSReport("Init: No audio device (NOSOUND)\n");
  else if (!CreateConfiguredAudioDevice())
    OSReport("Init: No audio device: the configured class cannot be made\n");

  // The Orb Remotes: only the first stays connected.
  WPADRegisterAllocator(alloc32, free32);
  KPADInit();
  KPADInitDone = 1;
  KPADDisableDPD(0);
  for (int32_t Channel = 1; Channel <= 3; ++Channel) WPADSetConnectCallback(Channel, ConnectCallback);

  GDoControllerWarnings = !Options.bNoControlWarn;
  // The home menu's ban icon, shown while the menu cannot open.
  FOrbHomeMenuBanIcon::GetBanIconInstance()->Init();
  // The engine's movie player, for the console's movie commands.
  CreateMoviePlayer();

  // The loading screen plays while the engine starts.
  const bool bIntro = appStricmp(MapName, "Menu_map") == 0 && !Options.bSkipLogos;
  if (bIntro) {
    if (StartIntroLoadTimeEntertainment())
      OSReport("Init: Loading screen started: intro\n");
    else
      OSReport("Init: No intro: its sequences or movies cannot be had\n");
  } else {
    const TCHAR* Music = LookupAudioFilename(MapName);
    const TCHAR* Shown = MapName;
    if (!StartLoadTimeEntertainment(MapName, Music)) Shown = StartLoadTimeEntertainment("default", Music) ? "default" : nullptr;
    if (Shown)
      OSReport("Init: Loading screen started: %s\n", Shown);
    else
      OSReport("Init: No loading screen: no sequence for %s or default\n", MapName);
  }
  UEngine* const Engine = (GLinearLoad || GLinearSave) ? InitEngineLinear(MapName, Options.bDumpPreload)
                                                       : InitEngine(MapName, Options.bDumpPreload);
  {
    const bool bShown = GIsLTERunning != 0;
    if (bIntro)
      EndIntroLoadTimeEntertainment(15);
    else
      EndLoadTimeEntertainment(15);
    if (bShown) OSReport("Init: Loading screen ended\n");
  }

  // The player's saved brightness reaches the render device.
  if (const INT Brightness = ApplyPlayerBrightness(Engine); Brightness >= 0)
    OSReport("Init: Brightness %d sent to the render device: gamma %d\n", Brightness, GCurrentGammaSetting);

  // Neither the start map nor "Entry" gave a level (a broken disc): the run
  // stops, naming both and why. A start map that gave no level of its own
  // runs "Entry" in its place, and the user hears why.
  const ULevel* const Level = Engine ? static_cast<UGameEngine*>(Engine)->CurrentLevel : nullptr;
  if (Engine && !Level) {
    ReportUnusableInput(*FString::Printf("No level to run: map %s %s, and map Entry %s", MapName,
                                         *NoLevelReason(MapName), *NoLevelReason("Entry")));
  } else if (Level && Options.bMapNameUsable && appStricmp(*Level->GetOuter()->GetFName(), MapName) != 0 &&
             appStricmp(*Level->GetOuter()->GetFName(), "Entry") == 0) {
    // The map's file refused says why; else why the map gave no level.
    FString File;
    const std::string Refused = ULinkerLoad::FirstRefusedDiscPackage();
    const bool bRefused = appFindPackageFile(MapName, nullptr, File) &&
                          Refused.find(std::string("'") + *File + "'") != std::string::npos;
    ReportUnusableInput(bRefused ? Refused + ": map Entry runs in its place"
                                 : std::string(*FString::Printf("Map %s %s: map Entry runs in its place", MapName,
                                                                *NoLevelReason(MapName))));
  }
  if (Engine && Level) {
    OSReport("Init: Main loop\n");
    const INT Frames = GLifeFrames(Engine);
    OSReport("Exit: Main loop ended after %d frames\n", Frames);
    // What the first viewport drew, and the world geometry it drew from.
    if (UGameEngine* Game = Cast<UGameEngine>(Engine)) {
      const INT Drawn = Game->Client && Game->Client->Viewports.Num() ? Game->Client->Viewports(0)->FrameCount : 0;
      const INT Nodes = Game->CurrentLevel && Game->CurrentLevel->Model ? Game->CurrentLevel->Model->Nodes.Num() : 0;
      OSReport("Exit: Frames drawn %d; the level's model has %d nodes\n", Drawn, Nodes);
      // The textures its surfaces name, how many of them a package gave with
      // their mips, and whether the level's render data was precached.
      if (ULevel* Level = Game->CurrentLevel; Level && Level->Model) {
        TArray<UTexture*> Used;
        for (INT i = 0; i < Level->Model->Surfs.Num(); i++)
          if (UTexture* Texture = Cast<UTexture>(Level->Model->Surfs(i).Material))
            Used.AddUniqueItem(Texture);
        INT Loaded = 0;
        for (INT i = 0; i < Used.Num(); i++)
          Loaded += Used(i)->GetLinker() && Used(i)->Mips.Num() > 0;
        OSReport("Exit: The level's surfaces name %d textures, %d loaded with their mips; precached: %s\n", Used.Num(),
                 Loaded, Level->bTexturesPrecached ? "yes" : "no");
      }
      // Which of the renderer's built-in materials the run asked for, and
      // whether their shaders came from "t_zulshader".
      INT Asked = 0;
      FString Never;
      for (INT i = 0; i < FBuiltInShaders::BS_Count; i++) {
        if (FBuiltInShaders::TimesAsked(i) > 0)
          Asked++;
        else
          Never += FString::Printf("%s%s", Never.Len() ? " " : "", FBuiltInShaders::GetEntryName(i));
      }
      OSReport("Exit: Built-in materials asked for %d of %d; their shaders: %d loaded, %d missing\n", Asked,
               INT(FBuiltInShaders::BS_Count), FBuiltInShaders::NumShadersLoaded(), FBuiltInShaders::NumShadersMissing());
      if (Never.Len())
        LogDetail("Built-in materials never asked for: %s", *Never);
    }
    const int64_t Elapsed = OSTicksToMicroseconds(HostClockElapsed());
    OSReport("Exit: OS clock %lld.%06lld s since start\n", (long long)(Elapsed / 1000000), (long long)(Elapsed % 1000000));
  }

  // A disc without the text (no GUI.int) shows the English one, never the
  // lookup's key.
  // (Its engine memory goes before the heaps do.)
  {
    const FString ExitText = Localize("OrbLoadingScreen", "Text", "GUI", nullptr, 1);
    DrawExitText(ExitText.Len() ? *ExitText : "Loading...");
  }
  // Deleted whether it is there or not; the log tells which.
  const bool bRunningIni = GFileManager->FileSize("Running.ini") >= 0;
  GFileManager->Delete("Running.ini");
  if (bRunningIni)
    OSReport("Exit: Running.ini deleted\n");
  else
    LogDetail("Running.ini not there");

  // The audio device stops AX and MIX before the object system goes.
  if (GAudioDevice) {
    GAudioDevice->ConditionalDestroy();
    GAudioDevice = nullptr;
  }
  DestroyMoviePlayer();
  FOrbHomeMenuBanIcon::GetBanIconInstance()->Shutdown();
  // What of the physics kit is alive before the object system goes (the
  // levels' world models); the block itself goes with the last of them.
  if (KGData)
    OSReport("Exit: Physics kit: %d models, %d geometries alive\n", KGData->ModelCount, KGData->GeometryCount);
  KExitKinetic();
  // The engine goes with the object system.
  GEngine = nullptr;
  appPreExit();
  GIsGuarded = 0;
  FileManagerBase.Managers = nullptr;
  FileManagerBase.Count = 0;
  // The archives' readers are engine memory: closed before the heaps go.
  FileManagerArc.CloseAr();
  FileManagerLocalArc.CloseAr();
  appExit();
  GIsStarted = 0;
  GLifeOptions = nullptr;

  GMalloc->Exit();
#if VMO_SANITIZE
  MallocMEM1.Exit();
#endif
  GMalloc = PreviousMalloc;
  LogArenas("At exit: ");
  // A disc file refused and not yet named (a map a travel asked for).
  ReportUnusableInput(ULinkerLoad::FirstRefusedDiscPackage());
  // A file or map the run asked for or needed and could not use ends the run
  // with status 1, however far it went.
  return FirstUnusableInputReport().empty() ? 0 : HOST_EXIT_CANNOT_RUN;
}
