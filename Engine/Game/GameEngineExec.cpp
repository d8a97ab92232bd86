// The game engine's console commands: travel, exit, tick rates, save games and
// checkpoints, the audio restart, movies, the preload log and the game-mode
// query; then the line goes to the current level, to the game info's script
// console functions and last to the engine's own commands.
#include <set>
#include <string>

#include "Core/Foundation/CharUtils.h"
#include "Core/Foundation/FileLoad.h"
#include "Core/Foundation/Localize.h"
#include "Core/Foundation/OutputDevice.h"
#include "Core/Foundation/Parse.h"
#include "Core/Foundation/RunState.h"
#include "Core/CoreInit.h"
#include "Core/Object/Class.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/PreloadDatabase.h"
#include "Core/Object/Property.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Info.h"
#include "Engine/Client/AudioSubsystem.h"
#include "Engine/Client/Client.h"
#include "Engine/Client/MoviePlayer.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/GameEngine.h"
#include "Engine/Game/Level.h"
#include "Engine/Render/RenderDevice.h"

namespace {

// Set while "CANCEL_CONNECT" runs: a nested one returns at once.
UBOOL GCancellingConnect = 0;

// The numbers after a movie's name, positional, each with its default.
struct FMovieArguments {
  INT Threaded = 0;
  INT Skippable = 1;
  INT Flag = 0;
  INT X = 0;
  INT Y = 0;
  INT Width = 640;
  INT Height = 480;
};

// A caption file is text: one holding other bytes is named in a warning,
// once a run; the movie still plays with the captions that can be read.
void WarnOfDamagedCaptions(const FString& File, FString& Captions) {
  static std::set<std::string> Told;
  const FString::FCharArray& Chars = Captions.GetCharArray();
  const FString Fault = appTextBytesFault((const BYTE*)Chars.GetData(), Max(Chars.Num() - 1, 0));
  if (Fault.Len() && Told.insert(*File).second)
    GWarn->Logf(NAME_Warning, "Caption file %s is damaged: %s; the captions are shown as far as they can be read",
                *File, *Fault);
}

// "PLAYMOVIE" and "PLAYMOVIECAPTIONED": 0 without a movie player or a name,
// 1 when the movie does not open, else the result of playing it.
INT ExecPlayMovie(UClient* Client, const TCHAR* Str, UBOOL bCaptioned) {
  if (!GMoviePlayer)
    return 0;
  FString Name;
  if (!ParseToken(Str, Name, 0))
    return 0;
  Name = Name.Left(1023);
  ConvertToOrbMovieFilename(Name);
  if (!GMoviePlayer->OpenHandlingOrbErrors(Client, GRenderDevice, Name, 1))
    return 1;
  FMovieArguments A;
  for (INT* Value : {&A.Threaded, &A.Skippable, &A.Flag, &A.X, &A.Y, &A.Width, &A.Height}) {
    FString Token;
    if (!ParseToken(Str, Token, 0))
      break;
    *Value = appAtoi(*Token);
  }
  GMoviePlayer->SetMoviePosition((FLOAT)A.X, (FLOAT)A.Y, (FLOAT)A.Width, (FLOAT)A.Height);
  const INT Skippable = A.Skippable == 1;
  const INT Flag = A.Flag == 1;
  if (bCaptioned) {
    // The caption script sits beside the movie: its name without the
    // extension, "_CAPT." and the language. A name too short to hold an
    // extension has an empty base.
    const FString Base = Name.Len() >= 4 ? Name.Left(Name.Len() - 4) : FString();
    FString Captions;
    const FString CaptionFile = FString::Printf("%s_CAPT.%s", *Base, UObject::GetLanguage());
    if (appLoadFileToString(Captions, *CaptionFile)) {
      WarnOfDamagedCaptions(CaptionFile, Captions);
      const INT Result =
          GMoviePlayer->PlayCaptioned(A.Threaded ? 1 : 0, 0, Skippable, Flag, Captions, 0xFF0FF90Fu, 0xFFFFFFFFu);
      if (!A.Threaded)
        GMoviePlayer->Close();
      return Result;
    }
  }
  if (A.Threaded)
    return GMoviePlayer->PlayThreaded(0, Skippable, Flag);
  const INT Result = GMoviePlayer->Play(0, Skippable, Flag);
  GMoviePlayer->Close();
  return Result;
}

// A network client may not set a plain property of an actor class (game
// infos aside) by "SET": true when Cmd is such a line.
UBOOL IsRefusedClientSet(const TCHAR* Cmd) {
  if (!ParseCommand(&Cmd, "SET"))
    return 0;
  TCHAR Token[256];
  if (!ParseToken(Cmd, Token, sizeof(Token), 1))
    return 0;
  UClass* Class = FindObject<UClass>(ANY_PACKAGE, Token);
  if (!Class || !ParseToken(Cmd, Token, sizeof(Token), 1))
    return 0;
  UProperty* Property = FindField<UProperty>(Class, Token);
  return Property && Class->IsChildOf(AActor::StaticClass()) && !Class->IsChildOf(AGameInfo::StaticClass()) &&
         !(Property->PropertyFlags & (CPF_Config | CPF_GlobalConfig));
}

}  // namespace

void ConvertToOrbMovieFilename(FString& Name) {
  const TCHAR* Path = *Name;
  if (Path[0] && Path[1] == ':')
    Path += 2;
  FString Converted(Path);
  Converted = Converted.Left(Max(Converted.Len() - 3, 0));
  for (INT i = 0; i < Converted.Len(); i++)
    if (Converted[i] == '\\')
      Converted[i] = '/';
  Name = Converted + "flk";
}

UBOOL UGameEngine::IsSkirmishGame() {
  UViewport* Viewport = Client && Client->Viewports.Num() ? Client->Viewports(0) : nullptr;
  if (Viewport && Viewport->PlayerActor && Viewport->PlayerActor->GameStatus.GameMode == 2)
    return 1;
  const FURL StartURL = ParseCommandLineURL();
  return appStristr(StartURL.GetOption("Game=", ""), "zulGameplay.KettrowSkirmish") != nullptr;
}

void UGameEngine::RebootAudioDevice() {
  if (!AudioDevice)
    return;
  UViewport* Viewport = AudioDevice->GetViewport();
  UAudioSubsystem* Old = AudioDevice;
  AudioDevice = nullptr;
  if (GAudioDevice == Old)
    GAudioDevice = nullptr;
  Old->RemoveFromRoot();
  delete Old;
  AudioDevice = CreateConfiguredAudioDevice();
  if (AudioDevice && Viewport)
    AudioDevice->SetViewport(Viewport);
}

UBOOL UGameEngine::Exec(const TCHAR* Cmd, FOutputDevice& Ar) {
  const TCHAR* Str = Cmd;
  UViewport* Viewport = Client && Client->Viewports.Num() ? Client->Viewports(0) : nullptr;
  ALevelInfo* Info = CurrentLevel ? CurrentLevel->GetLevelInfo() : nullptr;
  const UBOOL bDedicatedServer = GIsServer && !GIsClient;
  FString Error;

  const struct {
    const TCHAR* Word;
    ETravelType Type;
    const TCHAR* Failure;
  } Travels[] = {{"OPEN", TRAVEL_Partial, "Open failed: %s"}, {"START", TRAVEL_Absolute, "Start failed: %s"}};
  for (const auto& Travel : Travels)
    if (ParseCommand(&Str, Travel.Word)) {
      if (Viewport) {
        SetClientTravel(Viewport, Str, 0, Travel.Type);
      } else if (!Browse(FURL(&LastTravelURL, Str, Travel.Type), nullptr, Error) && Error.Len()) {
        Ar.Logf(Travel.Failure, *Error);
      }
      return 1;
    }
  if (bDedicatedServer && ParseCommand(&Str, "SERVERTRAVEL")) {
    if (Info)
      Info->eventServerTravel(Str, 0);
    return 1;
  }
  if (bDedicatedServer && ParseCommand(&Str, "SAY")) {
    if (Info && Info->GameInfo)
      Info->GameInfo->eventBroadcast(nullptr, Str, NAME_None);
    return 1;
  }
  if (ParseCommand(&Str, "DISCONNECT")) {
    if (Viewport) {
      Client->Exec("XLIVE DISCONNECT", *GLog);
      SetClientTravel(Viewport, "?failed", 0, TRAVEL_Absolute);
    } else if (!Browse(FURL(&LastTravelURL, "?failed", TRAVEL_Absolute), nullptr, Error) && Error.Len()) {
      Ar.Logf("Disconnect failed: %s", *Error);
    }
    return 1;
  }
  if (ParseCommand(&Str, "RECONNECT")) {
    if (Viewport) {
      SetClientTravel(Viewport, *LastTravelURL.String(), 0, TRAVEL_Absolute);
    } else if (!Browse(LastTravelURL, nullptr, Error) && Error.Len()) {
      Ar.Logf("Reconnect failed: %s", *Error);
    }
    return 1;
  }
  if (ParseCommand(&Str, "EXIT") || ParseCommand(&Str, "QUIT")) {
    Ar.Log("Closing by request");
    appRequestExit(0);
    return 1;
  }
  if (ParseCommand(&Str, "GETCURRENTTICKRATE")) {
    Ar.Logf("%f", CurrentTickRate);
    return 1;
  }
  if (ParseCommand(&Str, "GETMAXTICKRATE")) {
    Ar.Logf("%f", GetMaxTickRate());
    return 1;
  }
  // The outside program it would start does not exist on this platform.
  if (ParseCommand(&Str, "LOBBYLITE"))
    return 1;
  if (ParseCommand(&Str, "SAVEGAME")) {
    if (appIsDigit(*Str))
      SaveGame(appAtoi(Str));
    return 1;
  }
  if (ParseCommand(&Str, "SAVEGAMEDELETE")) {
    if (appIsDigit(*Str))
      SaveGameDelete(appAtoi(Str));
    return 1;
  }
  if (ParseCommand(&Str, "SAVEGAMEEXISTS")) {
    if (appIsDigit(*Str))
      Ar.Log(SaveGameExists(appAtoi(Str)) ? "TRUE" : "FALSE");
    return 1;
  }
  if (ParseCommand(&Str, "SAVECHECKPOINT")) {
    SaveCheckpoint();
    return 1;
  }
  if (ParseCommand(&Str, "LOADCHECKPOINT")) {
    LoadCheckpoint();
    return 1;
  }
  if (ParseCommand(&Str, "CANCEL_CONNECT")) {
    if (GCancellingConnect)
      return 1;
    GCancellingConnect = 1;
    // A pending level would be asked to cancel itself first; none is ever
    // made here, so a pending level always shows the cancelled message.
    if (PendingLevel)
      SetProgress(*LocalizeProgress("CancelledConnect", "Engine"), "", 2.f);
    else
      SetProgress("", "", 0.f);
    CancelPending();
    GCancellingConnect = 0;
    return 1;
  }
  if (ParseCommand(&Str, "SOUND_REBOOT")) {
    RebootAudioDevice();
    return 1;
  }
  if (ParseCommand(&Str, "PLAYMOVIE"))
    return ExecPlayMovie(Client, Str, 0);
  if (ParseCommand(&Str, "PLAYMOVIECAPTIONED"))
    return ExecPlayMovie(Client, Str, 1);
  if (ParseCommand(&Str, "PRELOADLOG")) {
    if (ParseCommand(&Str, "ENABLE")) {
      if (appStricmp(*GMapBeingLoaded, "Entry") != 0)
        StartPreloadLog();
    } else if (ParseCommand(&Str, "DISABLE")) {
      StopPreloadLog();
    }
    return 1;
  }
  if (ParseCommand(&Str, "GAMEMODE")) {
    Ar.Log(ParseCommand(&Str, "IS_SKIRMISH") && IsSkirmishGame() ? "TRUE" : "FALSE");
    return 1;
  }

  if (CurrentLevel && CurrentLevel->Exec(Cmd, Ar))
    return 1;
  if (Info && Info->GameInfo && Info->GameInfo->ScriptConsoleExec(Cmd, Ar, nullptr))
    return 1;
  if (Info && Info->NetworkMode == NM_Client && IsRefusedClientSet(Cmd))
    return 0;
  return UEngine::Exec(Cmd, Ar);
}
