// The home-button menu: a module linked for the time the menu is open, fed the
// game's file loader and allocator, with its pictures and sounds in the packed
// archive "../HomeMenu.umd". While it is open the renderer's vertex ring is lent
// to the MEM1 heap and, for the menu's large sound file, the 1 MB GX command
// buffer too (GX then runs on the 64 KB one). Main thread only.
//
// Host rule: the module is never code from the disc; its file names a module
// built into the program (Platform/Media/RSO.h). The built-in menu offers
// Resume, Reset (GOrbShouldRestart) and Return to menu (GOrbShouldReturnToMenu),
// drawn in the ROM font.
#pragma once

#include "Core/Foundation/CoreTypes.h"
#include "Core/Foundation/Malloc.h"

struct RSOObjectHeader;
class FFileManagerArc;
class FFileManagerLinear;

class OrbHomeMenu : public FEngineAllocated {
public:
  // Fades the game's sound out, opens the archive, loads and links the module,
  // starts it and hands it the loader and allocator.
  void Init();
  // Runs the menu; returns when the player closes it.
  INT ShowMenu();
  // Stops and unloads the module and gives back what was borrowed.
  void Shutdown();
  // Loads and links one module file; null when it cannot (a file naming no
  // built-in module among them).
  RSOObjectHeader* RsoLoad(const char* Name);

  void* SymbolList = nullptr;
  RSOObjectHeader* Module = nullptr;
  void* ModuleBss = nullptr;
  DWORD ModuleSize = 0;
};

// The module's two entry points, bound after linking; an empty function while
// no module is linked.
typedef void (*HomeMenuInitFn)(void* (*Alloc)(unsigned int), void (*Free)(void*), void* (*LoadFile)(char*));
typedef INT (*HomeMenuShowFn)();
extern HomeMenuInitFn rso_Init;
extern HomeMenuShowFn rso_ShowMenu;
void RSOResolvedModuleOrbHM(const RSOObjectHeader* Module);
void RSOUnresolvedModuleOrbHM();

// The menu's last line, not a choice: which system ini this run reads and from
// where ("Settings: Vmo.ini (flash)", "Settings: Default.ini (disc)" after a
// damaged copy was passed over). Written into Out, cut to Size.
void HomeMenuSettingsLine(char* Out, INT Size);

// The archive reader (reading through the language's linear-load recording when
// the disc has "../HomeMenu-<code>.lin" or its ".gz"); the code by the console
// language: ENG, GER, FRA, SPA, ITA, NED (Japanese and others ENG).
void InitFileCache();
const char* HomeMenuLanguageCode();
extern FFileManagerArc* GHomeMenuArc;
extern FFileManagerLinear* GHomeMenuLinear;

// What the module is given. home_loadfile answers null for a file the archive
// lacks; the special sound file borrows the GX command buffer, which home_free
// gives back to GX.
void* home_loadfile(char* Name);
void* home_malloc(unsigned int Size);
void home_free(void* Pointer);
// The command buffer lent to the special file, or null.
extern void* GHomeMenuBorrowedFifo;

// Registers the built-in menu module ("OrbHomeMenu") with the module registry.
void RegisterBuiltInHomeMenu();
// The built-in menu's frames end with the controller frame end the launcher
// registers (OrbDrv/OrbDVDError.h's GOrbSystemScreenFrameEnd).
