// Browse: the one door to a new place (a map now, the soft reboot into it,
// the entry level's menu, a saved game), and the menu and viewport helpers of
// a level change.
#include "Core/Foundation/Config.h"
#include "Core/Foundation/CoreGlobals.h"
#include "Core/Foundation/FileManager.h"
#include "Core/Foundation/Localize.h"
#include "Core/Foundation/Parse.h"
#include "Core/CoreInit.h"
#include "Core/Object/Class.h"
#include "Core/Object/System.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Info.h"
#include "Engine/Canvas/Interaction.h"
#include "Engine/Client/AudioSubsystem.h"
#include "Engine/Client/Client.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/GameEngine.h"
#include "Engine/Game/Level.h"
#include "Engine/Game/SaveFiles.h"

namespace {

// The menu named when no pending or fallback menu is stored.
constexpr const TCHAR* MainMenuOption = "Menu=GUI.zul_MenuMain";

UBOOL BeginsWithNoCase(const TCHAR* Text, const TCHAR* Prefix) {
  return appStrnicmp(Text, Prefix, appStrlen(Prefix)) == 0;
}

// Removes the first option that begins with Prefix (ignoring case).
void RemoveOptionBeginning(FURL& URL, const TCHAR* Prefix) {
  for (INT i = 0; i < URL.Options.Num(); i++)
    if (BeginsWithNoCase(*URL.Options(i), Prefix)) {
      URL.Options.Remove(i);
      return;
    }
}

// The value after Key in the first option holding it ("" when none does).
FString OptionValue(const FURL& URL, const TCHAR* Key) {
  FString Value;
  URL.ParseOption(Key, Value);
  return Value;
}

// The menu to return to after a failed or closed travel: the stored pending
// menu (used once: emptied in the class defaults and their configuration),
// else the fallback menu, else the main menu. bStored tells whether the
// pending menu applies; bSeparate adds menu and argument as two options.
void AddReturnMenu(UGameEngine* Engine, FURL& URL, UBOOL bStored, UBOOL bSeparate) {
  UGameEngine* Defaults = (UGameEngine*)Engine->GetClass()->GetDefaultObject();
  if (bStored) {
    if (bSeparate) {
      URL.AddOption(*FString::Printf("Menu=%s", *Defaults->PendingMenu));
      URL.AddOption(*FString::Printf("MenuArg1=%s", *Defaults->PendingMenuArg));
    } else {
      URL.AddOption(*FString::Printf("Menu=%s?MenuArg1=%s", *Defaults->PendingMenu, *Defaults->PendingMenuArg));
    }
    Defaults->PendingMenu.Empty();
    Defaults->PendingMenuArg.Empty();
    Defaults->SaveConfig(CPF_Config);
  } else if (Engine->FallbackMenu.Len()) {
    URL.AddOption(*FString::Printf("Menu=%s", *Engine->FallbackMenu));
  } else {
    URL.AddOption(MainMenuOption);
  }
}

}  // namespace

INT UGameEngine::Browse(FURL URL, const FTravelInfo* TravelInfo, FString& Error) {
  Error.Empty();
  UBOOL bMayReboot = 1;
  if (ParseParam(appCmdLine(), "NOREL")) {
    RemoveOptionBeginning(URL, "NOREL");
    bMayReboot = 0;
  }
  if (URL.HasOption("NOREBOOT")) {
    URL.RemoveOption("NOREBOOT");
    bMayReboot = 0;
  }
  if (BeginsWithNoCase(*URL.Map, "Entry")) {
    RemoveOptionBeginning(URL, "Entry");
    bMayReboot = 0;
  }
  if (AudioDevice)
    AudioDevice->LeaveVoiceChat();

  // A link file names the place to go in its own configuration, read through
  // the file managers like every other file.
  if (const TCHAR* Link = appStrstr(*URL.Map, ".quorin")) {
    const FString LinkFile = URL.Map.Left(INT(Link - *URL.Map) + 7);
    FString Server;
    if (!GConfig || !GConfig->GetString("Link", "Server", Server, *LinkFile)) {
      Error = LocalizedFormat(*LocalizeError("InvalidLink", "Engine"), {*URL.Map});
      return 0;
    }
    URL = FURL(nullptr, *Server, TRAVEL_Absolute);
  }

  // An internal URL with an empty map names no level. As its printed form
  // once read: with options or a host it goes to the default map, with
  // nothing else it is no URL.
  FURL Work(nullptr, *URL.String(0), TRAVEL_Absolute);
  if (Work.bValid && Work.IsInternal() && !Work.Map.Len()) {
    if (Work.Options.Num() || Work.Host != FURL::DefaultHost || Work.Port != FURL::DefaultPort)
      Work.Map = FURL::DefaultMap;
    else
      Work.bValid = 0;
  }
  if (!Work.bValid) {
    Error = LocalizedFormat(*LocalizeError("InvalidUrl", "Engine"), {*URL.String(0)});
    return 0;
  }

  UGameEngine* Defaults = (UGameEngine*)GetClass()->GetDefaultObject();
  if (URL.HasOption("damaged")) {
    const FString Menu = OptionValue(URL, "MENU="), Arg = OptionValue(URL, "MENUARG1=");
    Work.RemoveOption("damaged");
    Work.Map = FURL::DefaultMenuMap;
    if (!Menu.Len() || !Arg.Len())
      Work.AddOption(MainMenuOption);
    else
      Work.AddOption(*FString::Printf("Menu=%s?MenuArg1=%s", *Menu, *Arg));
    URL = Work;
  } else if (URL.HasOption("failed")) {
    Work.RemoveOption("failed");
    Work.Map = FURL::DefaultMenuMap;
    AddReturnMenu(this, Work, Defaults->PendingMenu.Len() != 0, 0);
    URL = Work;
  } else if (URL.HasOption("closed")) {
    Work.RemoveOption("closed");
    Work.Map = FURL::DefaultMenuMap;
    AddReturnMenu(this, Work, PendingMenu.Len() != 0, 1);
    URL = Work;
  } else if (URL.HasOption("entry")) {
    if (CurrentLevel && CurrentLevel != EntryLevel)
      UObject::ResetLoaders(CurrentLevel->GetOuter(), 1, 0);
    NotifyLevelChange();
    CurrentLevel = EntryLevel;
    if (ALevelInfo* Info = EntryLevel ? EntryLevel->GetLevelInfo() : nullptr)
      Info->ActivityState = 0;
    if (EntryLevel && Client)
      MatchViewportsToActors(Client, EntryLevel, URL);
    if (AudioDevice)
      AudioDevice->SetViewport(AudioDevice->GetViewport());
    URLMenuLoad(URL, nullptr);
    return 1;
  } else if (URL.HasOption("pop")) {
    ALevelInfo* Info = CurrentLevel ? CurrentLevel->GetLevelInfo() : nullptr;
    if (!Info || Info->PushedLevelCount <= 0)
      return 0;
    const FString Filename = PushedLevelFilename(Info->PushedLevelCount - 1);
    // The save path's "/" would make the URL text malformed: the file is set
    // as the map of the URL read against itself, its portal kept.
    const FString Portal = URL.Portal;
    URL = FURL(&URL, "", TRAVEL_Partial);
    URL.Map = Filename;
    URL.Portal = Portal;
  } else if (URL.HasOption("restart")) {
    URL = LastTravelURL;
  } else if (URL.GetOption("load=", nullptr)) {
    const INT Slot = appAtoi(URL.GetOption("load=", ""));
    FString LoadError;
    // The save path's "/" would make the URL text malformed: the file is set
    // as the map of "?load" read against the last travel.
    FURL SaveURL(&LastTravelURL, "?load", TRAVEL_Partial);
    SaveURL.Map = SaveSlotFilename(Slot);
    if (!LoadMap(SaveURL, nullptr, nullptr, LoadError))
      return 0;
    // The saved game's stack of pushed levels replaces the present one.
    ALevelInfo* Info = CurrentLevel->GetLevelInfo();
    const INT Pushed = Info ? Info->PushedLevelCount : 0;
    for (INT i = 0; i < Pushed; i++)
      GFileManager->Copy(*PushedLevelFilename(i), *SaveSlotStackFilename(Slot, i), 1);
    DeleteFilledFileRun(Pushed, PushedLevelFilename);
    LastTravelURL = CurrentLevel->URL;
    return 1;
  }

  if (URL.IsLocalInternal()) {
    if (CurrentLevel && bMayReboot) {
      // The next life parses the printed URL: one whose printed form does not
      // read back as itself would start somewhere else.
      const FString Text = URL.String(0);
      if (FURL(nullptr, *Text, TRAVEL_Absolute).String(0) != Text) {
        Error = LocalizedFormat(*LocalizeError("InvalidUrl", "Engine"), {*Text});
        return 0;
      }
      appRebootToLevel(*Text);
      return 1;
    }
    return LoadMap(URL, nullptr, TravelInfo, Error) != nullptr;
  }
  if (URL.IsInternal()) {
    if (!GIsClient)
      Error = LocalizeError("ServerOpen", "Engine");
    return 0;
  }
  // Other protocols go to the platform's URL launcher, which does nothing.
  appLaunchURL(*URL.String(0), "", &Error);
  return 0;
}

void UGameEngine::URLMenuLoad(const FURL& URL, UBaseGUIController* Controller) {
  if (!Client || !Client->Viewports.Num())
    return;
  if (!Controller)
    Controller = Cast<UBaseGUIController>(Client->Viewports(0)->GUIController);
  if (!Controller)
    return;
  const FString Menu = OptionValue(URL, "MENU=");
  if (Menu.Len())
    Controller->eventOpenMenu(Menu, OptionValue(URL, "MENUARG1="), OptionValue(URL, "MENUARG2="), 0);
}

void MatchViewportsToActors(UClient* Client, ULevel* Level, const FURL& URL) {
  for (INT i = 0; i < Client->Viewports.Num(); i++) {
    FString Error;
    Level->SpawnPlayActor(Client->Viewports(i), ROLE_SimulatedProxy, URL, Error);
  }
}

void UGameEngine::NotifyLevelChange() {
  if (!Client)
    return;
  for (INT i = 0; i < Client->Viewports.Num(); i++)
    Client->Viewports(i)->CinematicsMode = 0;
}
