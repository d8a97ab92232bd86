// One life of the engine (`original_main`): the command line, the native lookup
// functions, the map's chapter number, the chain of file managers by mode, the
// language, the core's start-up, class registration, the audio device, the
// remotes, the loading screen, the engine with the map's preload list, the
// frame loop, and the shutdown in reverse.
#pragma once

#include "Core/Foundation/CoreTypes.h"
#include "Core/CoreInit.h"  // GDoControllerWarnings
#include "Core/Foundation/String.h"
#include "Platform/Host/UnusableInput.h"

#include <functional>
#include <string>
#include <vector>

class FFileManager;
class UEngine;

// One whole life of the engine: start-up, frame loop, shutdown. Returns 0, or 1
// when a file or map the run asked for or needed could not be used (a disc
// package or map refused, a start map that gave no level, the disc's system
// ini without ini text; the first is named on standard error, and the run goes
// on as far as it can: with "Entry" in place of the start map, no frame when
// neither gives a level); a life that ends with a reboot request leaves
// SavedLaunchData.bRebootPending set.
int original_main(int Argc, char** Argv);
// The frames of a life, run once its engine has a level: MainLoop(UEngine*)
// unless replaced (the benchmarks step the engine's frames themselves).
extern INT (*GLifeFrames)(UEngine* Engine);

// ReportUnusableInput and FirstUnusableInputReport (a file or map this life
// asked for or needs and could not use) are the host's: Platform/Host/UnusableInput.h.

extern UBOOL GIsGuarded;             // from before appInit until after appPreExit
extern TCHAR GPackage[64];           // "Launch"; appPackage() once a life starts
extern TCHAR GLinearSaveLanguage[8]; // the language of an "lsloc=" recording
// GLinearFileSize, the total size of the map's two recordings, is the core's
// (Core/Foundation/FileManagerOrbDVD.h).
// Bit 0x20: linear load (texture mips are read during the load).
extern DWORD GUglyHackFlags;

// How the files of a life are reached.
enum ELifeFileMode {
  LIFEFILES_Plain,            // loose disc files
  LIFEFILES_LinearLoad,       // "ll", or automatic: the packed archive replaying recordings
  LIFEFILES_Record,           // "lsi": recording the map's load
  LIFEFILES_RecordLocalized,  // "lsloc=": recording a localised map load
};

struct FLifeOptions {
  std::string MapName;          // the start URL up to its first "?"
  bool bMapNameUsable = true;   // the map name may become part of a file name
  ELifeFileMode Mode = LIFEFILES_Plain;
  std::string Language;         // three-letter code (at most 7 characters)
  bool bServer = false, bLazy = false, bNoSound = false;
  bool bNoControlWarn = false, bSkipLogos = false, bDumpPreload = false;
  // Values refused because they may not become part of a file name.
  std::vector<std::string> Warnings;
};

// Reads the switches of a life. CmdLine is the whole command line, FirstArg
// the start URL (argv[1], may be null). ConsoleLanguage is the console's
// language setting; bCoreOnDisc and bArchiveOnDisc tell whether "Core.u" and
// "../Vmo.umd" are on the disc (the automatic choice of linear load).
//
// Values that end up in file names are checked first: a language ("LANG=",
// "lsloc=") must be 1 to 7 ASCII letters or digits, and a map name must be a
// plain file name (no "/", "\", ":", not "." or ".."). A refused language is
// ignored (an "lsloc=" with it records nothing); a refused map name is used in
// no file name (no recordings, no preload list). Each refusal adds a warning.
//
// With FileExists (whether a file of that engine name is on the disc or in
// flash), two more warnings: a "LANG=" code that is none of the console's and
// has no text on the disc ("Engine.<code>") is ignored, and an "INI=" file that
// is not there is named (core start-up makes it from Default.ini). A word
// after the start URL that is no switch or key is named as a second URL.
FLifeOptions ParseLifeOptions(const TCHAR* CmdLine, const TCHAR* FirstArg, BYTE ConsoleLanguage, bool bCoreOnDisc,
                              bool bArchiveOnDisc,
                              const std::function<bool(const std::string&)>& FileExists = nullptr);

// The language code of a console language setting: German "det", French
// "frt", Spanish "est", Italian "itt", any other "int".
const TCHAR* ConsoleLanguageCode(BYTE ConsoleLanguage);

// Points the launch file managers into the chain of Mode and returns its head
// (FileManagerBase for plain files, FileManagerArc otherwise).
FFileManager* BuildFileManagerChain(ELifeFileMode Mode);
// The head of the chain and each manager inside it, by launch-object name, in
// order (for the log and tests).
std::vector<std::string> DescribeFileManagerChain(FFileManager* Head);

// The size of Path on the disc, or of Path + ".gz" when Path is not there; -1
// when neither is.
INT LinearFileSize(const TCHAR* Path);

// The game engine of a life with the map's preload list loaded (the linear
// variant leaves the recordings behind afterwards).
UEngine* InitEngine(const TCHAR* MapName, INT bDump);
UEngine* InitEngineLinear(const TCHAR* MapName, INT bDump);

// Clears the native lookup functions and enters the thirteen that the core's
// start-up needs: Core's UObject and UCommandlet, then Engine's.
void EnterFirstNativeLookups();
// Registers every native class through its StaticClass accessor, package by
// package (Engine, Gameplay, the platform driver, audio and renderer
// packages, then the game's packages), each package's lookup functions
// entered after its classes. Core's classes the object system registers
// itself. Returns the number of classes.
INT RegisterNativeClasses();
// Sends the engine's render device "ORBUNLOCKBRIGHTNESS" and then
// "ORBBRIGHTNESS <n>" with the brightness setting of the first viewport's
// player; returns that setting, or -1 (nothing sent) without such a player
// or a render device.
INT ApplyPlayerBrightness(UEngine* Engine);
