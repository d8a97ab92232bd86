// The game engine: the one engine object of a running game (GEngine). It
// starts the engine (PreInit, Init, PostInit, called by the launcher in that
// order), runs one frame per Tick, draws each viewport, travels between maps
// through Browse (a soft reboot while a level is loaded) and loads maps
// (LoadMap), and shuts down (Destroy). Launch constructs it; engine code and
// the game's packages may include this header.
//
// Where the operations live: start-up, shut-down, serialization and the mouse
// in GameEngine.cpp; the frame, drawing and the travel text in
// GameEngineFrame.cpp; browsing, menus, map loading and its progress display
// in GameEngineTravel.cpp.
#pragma once

#include "Core/Foundation/Map.h"
#include "Engine/Game/Engine.h"
#include "Engine/Game/URL.h"

class AActor;
class FOutputDevice;
class UBaseGUIController;
class ULevel;
class UPackageMap;
class UPendingLevel;

// Travel text per player name, handed from one level to the next.
typedef TMap<FString, FString> FTravelInfo;

class UGameEngine : public UEngine {
  DECLARE_CLASS(UGameEngine, UEngine, CLASS_Config | CLASS_Transient, "Engine")

public:
  ULevel* CurrentLevel;       // the level being played; none until a map loads
  ULevel* EntryLevel;         // "Entry", loaded by PreInit and kept for the run
  UPendingLevel* PendingLevel;  // never made in this system: always none
  // The URL of the last successful travel; relative travel resolves against
  // it. Made from empty text by the constructor; zero-filled, holding no
  // text, in the class's default object.
  union {
    FURL LastTravelURL;
  };
  // Two string lists and two words no native code reads; PreInit clears the
  // second word.
  TArrayNoInit<FString> UnusedStringListA;
  TArrayNoInit<FString> UnusedStringListB;
  INT UnusedWordA;
  INT UnusedWordB;
  // Configuration: the menu opened after a failed or closed travel when no
  // pending menu is stored.
  FStringNoInit FallbackMenu;
  // Configuration: the class name of the GUI's main menu, for its scripts.
  FStringNoInit MainMenuClass;
  FStringNoInit UnusedStringB;
  // Configuration kept in the class defaults: the menu (and its argument) to
  // open after a failed travel; Browse empties them and saves the defaults.
  FStringNoInit PendingMenu;
  FStringNoInit PendingMenuArg;
  FStringNoInit UnusedStrings[6];

  UGameEngine();
  virtual ~UGameEngine();

  // UObject.
  void Destroy() override;
  // The engine part, then CurrentLevel, EntryLevel and PendingLevel.
  void Serialize(FArchive& Ar) override;

  // UEngine.
  void Tick(FLOAT DeltaSeconds) override;
  void PreInit() override;
  void Init() override;
  void PostInit() override;
  // The game engine's console commands, then the current level's, the game
  // info's script console functions and the engine's (GameEngineExec.cpp).
  UBOOL Exec(const TCHAR* Cmd, FOutputDevice& Ar) override;
  void Draw(UViewport* Viewport, INT Blit, BYTE* HitData, INT* HitSize) override;
  void MouseDelta(UViewport* Viewport, DWORD Buttons, FLOAT DX, FLOAT DY) override;
  void MousePosition(UViewport* Viewport, DWORD Buttons, FLOAT X, FLOAT Y) override;
  void MouseWheel(UViewport* Viewport, DWORD Buttons, INT Delta) override {}
  void Click(UViewport* Viewport, DWORD Buttons, FLOAT X, FLOAT Y) override {}
  void UnClick(UViewport* Viewport, DWORD Buttons, INT MouseX, INT MouseY) override {}
  void SetClientTravel(UPlayer* Player, const TCHAR* NextURL, INT bItems, ETravelType TravelType) override;
  INT ChallengeResponse(INT Challenge) override;
  FLOAT GetMaxTickRate() override { return 0.f; }
  // Two progress lines for Seconds through the first viewport's player
  // controller (GameEngineLoadMap.cpp).
  void SetProgress(const TCHAR* Str1, const TCHAR* Str2, FLOAT Seconds) override;

  // Operations the game engine adds, in slot order.
  // Travels to URL: a soft reboot while a level is loaded, else a map load;
  // non-zero on success. Error is emptied first (GameEngineTravel.cpp).
  virtual INT Browse(FURL URL, const FTravelInfo* TravelInfo, FString& Error);
  // Loads the map of URL into the new current level; null on failure
  // (GameEngineLoadMap.cpp).
  virtual ULevel* LoadMap(const FURL& URL, UPendingLevel* Pending, const FTravelInfo* TravelInfo, FString& Error);
  // Save games in slots of the save path (GameEngineSave.cpp): SaveGame
  // writes the current level (a level must be loaded) to "Save<slot>.usa"
  // with the slot's copies of the stack of pushed levels; SaveGameExists
  // tells whether the slot's file exists; SaveGameDelete deletes it (leaving
  // its stack copies) and returns the file manager's answer.
  virtual void SaveGame(INT Slot);
  virtual INT SaveGameExists(INT Slot);
  virtual INT SaveGameDelete(INT Slot);
  // Deletes the pending level when there is one.
  virtual void CancelPending();
  // Draws one frame at once while loading blocks the main loop.
  virtual void PaintProgress();
  // Progress lines of a level being connected to: nothing without one.
  virtual void UpdateConnectingMessage();
  virtual void BuildServerMasterMap(UPackageMap* Map, ULevel* Level) {}
  // Clears the cinematic mode of every viewport before a level is left.
  virtual void NotifyLevelChange();
  // Checkpoints (Checkpoint.cpp): a text file of the chosen actors'
  // changed properties, written by SaveCheckpoint and applied to the loaded
  // level by LoadCheckpoint. ShouldCheckpointSaveActor chooses the actors: a
  // live, non-transient actor whose class carries CLASS_Checkpoint.
  virtual INT ShouldCheckpointSaveActor(AActor* Actor);
  virtual void SaveCheckpoint();
  virtual void LoadCheckpoint();

  // The start URL of the command line, against the default player URL.
  FURL ParseCommandLineURL();
  // Opens the menu the URL names on Controller, or on the first viewport's GUI
  // controller when none is given.
  void URLMenuLoad(const FURL& URL, UBaseGUIController* Controller);
  // The two progress lines of a level being connected to or loaded: the map
  // and the host, and the state (GameEngineLoadMap.cpp).
  void CreateConnectingProgressMessages(const FURL& URL, bool bLoading, FString& Line1, FString& Line2);
  // Raises PostLinearize on every actor of the current level when bLinear
  // matches whether linear loading or recording is on.
  void RunPostLinearize(bool bLinear);
  // Loads the current level's render data ahead of use.
  void PrecacheTextures();
  void FixUpLevel() {}
  // "GAMEMODE IS_SKIRMISH": the first viewport's player plays game mode 2, or
  // the start URL's game class is the skirmish game (GameEngineExec.cpp).
  UBOOL IsSkirmishGame();
  // "SOUND_REBOOT": the audio device is deleted and the configured one is
  // created again as start-up does, listening at the old one's viewport; when
  // none can be made the game runs without audio (GameEngineExec.cpp).
  void RebootAudioDevice();
};

// A movie path in the platform's form, in place: a leading drive dropped, the
// last three characters (the extension) replaced by "flk", backslashes made
// slashes: C:\Movies\Intro.mpg becomes /Movies/Intro.flk, and a name of three
// characters or fewer becomes "flk" (GameEngineExec.cpp).
void ConvertToOrbMovieFilename(FString& Name);

// Spawns each of the client's viewports' play actors in Level with URL.
void MatchViewportsToActors(UClient* Client, ULevel* Level, const FURL& URL);

// Writes the travel block of Actor (nothing when its bTravels flag is clear).
void ExportTravel(FOutputDevice& Out, AActor* Actor);

// 1 only during the first browse of Init: the map load reads it while the
// first viewport is not complete.
extern INT GPreViewportInitHack;

// The map of the load under way (set by LoadMap and never cleared).
extern FString& GMapBeingLoaded;
