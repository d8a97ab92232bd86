/*
 * Opens, runs and closes the home menu around a module that is linked for that time. Init builds
 * the archive reader, which home_loadfile and RsoLoad read through, then links the module and
 * binds its functions to rso_Init and rso_ShowMenu. ShowMenu calls through the bound pointer, and
 * the module calls back into the home_ functions for files and memory. Shutdown has to follow
 * Init: it undoes the links and loans and restores the sound and gamma that Init changed. The
 * readers, the bound pointers and the lent command buffer are globals, so there can be one open
 * menu at a time.
 */
#include "OrbDrv/OrbHomeMenu.h"

#include "Core/CoreInit.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Property.h"
#include "Core/Foundation/CharUtils.h"
#include "Core/Foundation/FileManagerArc.h"
#include "Core/Foundation/FileManagerLinear.h"
#include "Core/Foundation/MallocOrb.h"
#include "Engine/Client/AudioSubsystem.h"
#include "Engine/Game/Engine.h"
#include "GXRender/GXRenderDevice.h"
#include "GXRender/VideoBase.h"
#include "OrbAudio/OrbAudioSubsystem.h"
#include "Platform/GX/GX.h"
#include "Platform/Media/RSO.h"
#include "Platform/OS/OS.h"
#include "Platform/PAD/WPAD.h"
#include "Platform/SC/SC.h"

#include <cstring>

namespace {

const TCHAR* const ArchivePath = "../HomeMenu.umd";
const char* const SpecialFile = "/Media/homebutton/Roland/gm16adpcm.pcm";
constexpr DWORD DefaultFifoSize = 0x100000;

// These stand in for the module's functions, so the pointers can be called with no module linked;
// ShowMenu then returns 0 at once.
void EmptyInit(void* (*)(unsigned int), void (*)(void*), void* (*)(char*)) {}
INT EmptyShow() { return 0; }

UOrbAudioSubsystem* OrbAudio() { return Cast<UOrbAudioSubsystem>(GAudioDevice); }

FGXCircularVertexBuffer* VertexRing() {
  UGXRenderDevice* Device = GEngine ? Cast<UGXRenderDevice>(GEngine->RenderDevice) : nullptr;
  return Device ? &Device->VertexRing : nullptr;
}

}  // namespace

HomeMenuInitFn rso_Init = EmptyInit;
HomeMenuShowFn rso_ShowMenu = EmptyShow;
FFileManagerArc* GHomeMenuArc = nullptr;
FFileManagerLinear* GHomeMenuLinear = nullptr;
void* GHomeMenuBorrowedFifo = nullptr;

void RSOResolvedModuleOrbHM(const RSOObjectHeader* Module) {
  void* Init = RSOFindExportSymbolAddr(Module, "rso_Init");
  void* Show = RSOFindExportSymbolAddr(Module, "rso_ShowMenu");
  // Each symbol falls back on its own, so a module exporting one of the two still leaves both
  // pointers callable.
  rso_Init = Init ? reinterpret_cast<HomeMenuInitFn>(Init) : EmptyInit;
  rso_ShowMenu = Show ? reinterpret_cast<HomeMenuShowFn>(Show) : EmptyShow;
}

void RSOUnresolvedModuleOrbHM() {
  rso_Init = EmptyInit;
  rso_ShowMenu = EmptyShow;
}

const char* HomeMenuLanguageCode() {
  switch (SCGetLanguage()) {
    case SC_LANG_GERMAN: return "GER";
    case SC_LANG_FRENCH: return "FRA";
    case SC_LANG_SPANISH: return "SPA";
    case SC_LANG_ITALIAN: return "ITA";
    case SC_LANG_DUTCH: return "NED";
    default: return "ENG";
  }
}

void InitFileCache() {
  // The archive reader may read through the linear one, so it goes first here and in Shutdown.
  delete GHomeMenuArc;
  delete GHomeMenuLinear;
  GHomeMenuArc = nullptr;
  GHomeMenuLinear = nullptr;
  const FString Recording = FString::Printf("../HomeMenu-%s.lin", HomeMenuLanguageCode());
  FFileManager* Inner = GFileManager;
  // A size of 0 or more means the file exists. On a German console the names tried are
  // "../HomeMenu-GER.lin" and the same with ".gz" added.
  if (GFileManager->FileSize(*Recording) >= 0 || GFileManager->FileSize(*(Recording + ".gz")) >= 0) {
    GHomeMenuLinear = new FFileManagerLinear(GFileManager, ArchivePath);
    GHomeMenuLinear->Mode = LINEAR_Load;
    GHomeMenuLinear->LinearFilename = Recording;
    Inner = GHomeMenuLinear;
  }
  // The reader object is created even when the archive cannot be opened, which lets Init call
  // Lookup on it without a null test.
  GHomeMenuArc = new FFileManagerArc(Inner, ArchivePath);
  if (FArchive* Reader = Inner->CreateFileReader(ArchivePath)) GHomeMenuArc->InitForAr(Reader, Reader->TotalSize());
}

void* home_loadfile(char* Name) {
  if (!GHomeMenuArc || !Name) return nullptr;
  FArchiveItem* Item = GHomeMenuArc->Lookup(Name);
  if (!Item || Item->Size < 0) return nullptr;
  const DWORD Size = DWORD(Item->Size);
  // Rounds up to whole 32-byte cache lines, the unit the flush works in: 100 bytes become 128.
  const DWORD Padded = (Size + 31) & ~31u;
  BYTE* Memory;
  // The buffer can be lent once at a time and holds 0x100000 bytes. A second request or a larger
  // file takes the heap path below.
  if (appStricmp(Name, SpecialFile) == 0 && !GHomeMenuBorrowedFifo && Padded <= DefaultFifoSize) {
    // The menu's largest file lives in the 1 MB command buffer meanwhile; GX runs
    // on the small one until home_free gives it back.
    GXDrawDone();
    DCFlushRange(gpDefaultFifoBuffer, DefaultFifoSize);
    DCFlushRange(gpShrunkenFifoBuffer, sizeof(gpShrunkenFifoBuffer));
    // The CPU and the graphics processor must both move to the small FIFO before the file
    // overwrites the large one. The GXDrawDone above has let the queued commands finish first.
    GXSetCPUFifo(&gShrunkenFifoObj);
    GXSetGPFifo(&gShrunkenFifoObj);
    Memory = static_cast<BYTE*>(gpDefaultFifoBuffer);
    GHomeMenuBorrowedFifo = Memory;
  } else {
    // An empty file still gets a 32-byte block, so a null answer keeps its meaning of a file not
    // found.
    Memory = static_cast<BYTE*>(appMalloc(Padded ? Padded : 32));
  }
  DCFlushRange(Memory, Padded);
  FArchive* Reader = GHomeMenuArc->CreateFileReader(Name);
  if (Reader) {
    Reader->Serialize(Memory, INT(Size));
    delete Reader;
  }
  // Clears the padding after the data; for a 100-byte file these are bytes 100 to 127.
  memset(Memory + Size, 0, Padded - Size);
  return Memory;
}

void* home_malloc(unsigned int Size) { return appMalloc(Size); }

void home_free(void* Pointer) {
  // This test has to come first: with nothing lent, GHomeMenuBorrowedFifo is null too, and a null
  // pointer would match it and switch the FIFO.
  if (!Pointer) return;
  // The lent buffer did not come from appMalloc, so it must not reach appFree.
  if (Pointer == GHomeMenuBorrowedFifo) {
    OrbBase::UnshrinkFifo();
    GHomeMenuBorrowedFifo = nullptr;
    return;
  }
  appFree(Pointer);
}

RSOObjectHeader* OrbHomeMenu::RsoLoad(const char* Name) {
  const FArchiveItem* Item = GHomeMenuArc ? GHomeMenuArc->Lookup(Name) : nullptr;
  void* File = home_loadfile(const_cast<char*>(Name));
  if (!File || !Item) return nullptr;
  const DWORD Size = DWORD(Item->Size);
  // The ring gives up its memory before the MEM1 request, which may need that room. Shutdown
  // allocates it again, also when loading fails after this point.
  if (FGXCircularVertexBuffer* Ring = VertexRing()) Ring->FreeBuffer();
  void* Block = MallocMEM1.Malloc(Size ? Size : 32);
  if (!Block) {
    home_free(File);
    return nullptr;
  }
  memcpy(Block, File, Size);
  home_free(File);
  RSOObjectHeader* Header = static_cast<RSOObjectHeader*>(Block);
  // The module's zero-initialised data is not stored in its file, so it gets a cleared block of
  // its own. If linking is refused, ModuleBss stays set and Shutdown frees it.
  if (const DWORD Bss = RSOGetBssSize(Header, Size)) {
    ModuleBss = MallocMEM1.Malloc(Bss);
    if (ModuleBss) memset(ModuleBss, 0, Bss);
  }
  ModuleSize = Size;
  if (!RSOLinkList(Header, Size, ModuleBss)) {
    // Host rule: a module file that names no module built into the program is
    // refused; the menu does not open.
    OSReport("Home menu: %s names no built-in module\n", Name);
    MallocMEM1.Free(Block);
    return nullptr;
  }
  return Header;
}

void OrbHomeMenu::Init() {
  RegisterBuiltInHomeMenu();
  // The fade starts before the loading and is waited for at the end of Init, so the two overlap.
  if (UOrbAudioSubsystem* Audio = OrbAudio()) Audio->BeginHomeMenuFadeOut();
  InitFileCache();
  GXSetDispCopyGamma(GXGamma(0));
  const FArchiveItem* Symbols = GHomeMenuArc->Lookup("/Vmo_Orb_Fin.sel");
  SymbolList = home_loadfile(const_cast<char*>("/Vmo_Orb_Fin.sel"));
  RSOListInit(SymbolList, Symbols ? DWORD(Symbols->Size) : 0);
  Module = RsoLoad("/OrbHomeMenu.rso");
  GXDrawDone();
  if (Module) {
    // The prolog runs before the module's functions are bound and called; the built-in menu
    // refuses to show until its prolog has run.
    if (void (*Prolog)() = RSOGetProlog(Module)) Prolog();
    RSOResolvedModuleOrbHM(Module);
    rso_Init(home_malloc, home_free, home_loadfile);
  }
  if (UOrbAudioSubsystem* Audio = OrbAudio()) Audio->WaitForHomeMenuFade();
}

INT OrbHomeMenu::ShowMenu() { return rso_ShowMenu(); }

void OrbHomeMenu::Shutdown() {
  // Drops the remotes on channels 1 to 3 and leaves the first player's on channel 0.
  for (int32_t Channel = 1; Channel <= 3; ++Channel) WPADDisconnect(Channel);
  if (Module) {
    // The epilog is module code, so it must run while the module is still linked. The block itself
    // is freed further down, after the unlinking.
    if (void (*Epilog)() = RSOGetEpilog(Module)) Epilog();
    RSOUnresolvedModuleOrbHM();
    RSOUnLinkList(Module);
  }
  rso_Init = EmptyInit;
  rso_ShowMenu = EmptyShow;
  if (SymbolList) home_free(SymbolList);
  SymbolList = nullptr;
  if (ModuleBss) MallocMEM1.Free(ModuleBss);
  ModuleBss = nullptr;
  // The remote library answers "busy" for a moment after the menu; a remote
  // that stays busy (a scripted one can) holds the close for a second at most.
  WPADInfo Info;
  for (INT Polls = 0; Polls < 1000 && WPADGetInfo(0, &Info) == -2; ++Polls) OSSleepTicks(OSMillisecondsToTicks(1));
  if (GInstallOrbCallbacks) GInstallOrbCallbacks();
  if (Module) MallocMEM1.Free(Module);
  Module = nullptr;
  if (GHomeMenuArc) GHomeMenuArc->CloseAr();
  delete GHomeMenuArc;
  delete GHomeMenuLinear;
  GHomeMenuArc = nullptr;
  GHomeMenuLinear = nullptr;
  // The module and its data have gone back to MEM1 by now, so the ring can claim its memory again.
  if (FGXCircularVertexBuffer* Ring = VertexRing()) Ring->AllocateBuffer();
  if (UOrbAudioSubsystem* Audio = OrbAudio()) Audio->BeginHomeMenuFadeIn();
  GXSetDispCopyGamma(GXGamma(GDefaultGXGammaSetting));
}
