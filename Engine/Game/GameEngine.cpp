// The game engine: registration, start-up, shut-down, serialization and the
// mouse.
#include "Engine/Game/GameEngine.h"

#include "Core/CoreInit.h"
#include "Core/Foundation/Archive.h"
#include "Core/Foundation/Config.h"
#include "Core/Foundation/CoreGlobals.h"
#include "Core/Foundation/FileManagerLinear.h"
#include "Core/Foundation/OutputDevice.h"
#include "Core/Foundation/Parse.h"
#include "Core/Foundation/RunState.h"
#include "Core/Object/Class.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Package.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Actors/Info.h"
#include "Engine/Canvas/Input.h"
#include "Engine/Canvas/Interaction.h"
#include "Engine/Client/AudioSubsystem.h"
#include "Engine/Client/Client.h"
#include "Engine/Client/Sound.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/Level.h"
#include "Engine/Physics/KineticGlue.h"
#include "Engine/Render/RenderDevice.h"

// Brings the engine up in three steps and takes it down again. PreInit makes the client and render
// device and loads the Entry map, Init links the interaction master and first viewport and browses
// to the start map, and PostInit spawns the viewport's play actor and opens its window. Client is
// the switch they share: a missing render device class or interaction master sets it to null, and
// the later steps then skip their viewport work. The start URL is parsed afresh from the command
// line by both Init and PostInit.
IMPLEMENT_CLASS(UGameEngine)

INT GPreViewportInitHack = 0;

// Script sees the four menu settings.
BEGIN_SCRIPT_LAYOUT(UGameEngine)
  SCRIPT_NATIVE(UnusedWordB)
  SCRIPT_PROPERTY(FallbackMenu, CPF_Config)
  SCRIPT_PROPERTY(MainMenuClass, CPF_Config)
  SCRIPT_NATIVE(UnusedStringB)
  SCRIPT_PROPERTY(PendingMenu, CPF_Config)
  SCRIPT_PROPERTY(PendingMenuArg, CPF_Config)
  SCRIPT_NATIVE(UnusedStrings)
END_SCRIPT_LAYOUT(UGameEngine)

namespace {

// The class a configuration key of [Engine.Engine] names ("ini:Engine.Engine.
// <Key>"), or null. The loader reports nothing for a class that does not
// exist, so the engine warns here, naming the key.
UClass* LoadEngineClass(UClass* BaseClass, const TCHAR* Key) {
  const FString Name = FString::Printf("ini:Engine.Engine.%s", Key);
  UClass* Class = UObject::StaticLoadClass(BaseClass, nullptr, *Name, nullptr, 1, nullptr);
  if (!Class && GWarn)
    GWarn->Logf(NAME_Warning, "No class for %s: running without a client", *Name);
  return Class;
}

}  // namespace

// The class's default object (no index) keeps its URL zero-filled, holding no
// text: a default block is emptied without being destroyed when the class's
// defaults are built again (the disc's Engine.u over the registered class), so
// text made here would be lost each start-up. An engine made from the
// defaults gets its URL here.
UGameEngine::UGameEngine() {
  if (GetIndex() != INDEX_NONE)
    new (&LastTravelURL) FURL("");
}

UGameEngine::~UGameEngine() {
  ConditionalDestroy();
  // The URL is a union member, so the language runs no destructor for it and its text would leak
  // without this call. It comes last so that the object's own teardown still finds the URL intact.
  LastTravelURL.~FURL();
}

void UGameEngine::Serialize(FArchive& Ar) {
  UEngine::Serialize(Ar);
  // A UObject*& cannot bind to a ULevel* or UPendingLevel* member, hence the casts; they let the
  // archive write the pointers in place. The order is part of the serialized form.
  Ar << *reinterpret_cast<UObject**>(&CurrentLevel) << *reinterpret_cast<UObject**>(&EntryLevel)
     << *reinterpret_cast<UObject**>(&PendingLevel);
}

FURL UGameEngine::ParseCommandLineURL() {
  FURL DefaultURL(nullptr);
  DefaultURL.LoadURLConfig("DefaultPlayer", "User");
  const TCHAR* Stream = appCmdLine();
  TCHAR Token[4096] = "";
  // A leading SERVER word is skipped and the next token taken: "SERVER Foo?Listen" yields
  // "Foo?Listen". SERVER alone clears the token, which selects the default map below.
  if (ParseToken(Stream, Token, sizeof(Token), 0) && !appStricmp(Token, "SERVER") &&
      !ParseToken(Stream, Token, sizeof(Token), 0))
    Token[0] = 0;
  // Only this one token is examined, so a line that begins with a switch, such as "-log Foo",
  // starts the default map.
  const FString Text = (!Token[0] || Token[0] == '-') ? FURL::DefaultLocalMap : FString(Token);
  return FURL(&DefaultURL, *Text, TRAVEL_Partial);
}

void UGameEngine::PreInit() {
  UEngine::PreInit();
  CurrentLevel = nullptr;
  appCleanFileCache();

  if (GIsClient) {
    if (UClass* ClientClass = LoadEngineClass(UClient::StaticClass(), "ViewportManager")) {
      Client = ConstructObject<UClient>(ClientClass, UObject::GetTransientPackage());
      if (Client)
        Client->Init(this);
    }
    if (Client && !GRenderDevice) {
      if (UClass* DeviceClass = LoadEngineClass(URenderDevice::StaticClass(), "RenderDevice")) {
        RenderDevice = GRenderDevice = ConstructObject<URenderDevice>(DeviceClass, UObject::GetTransientPackage());
        if (RenderDevice)
          RenderDevice->Init();
      } else {
        // A client cannot draw without a device: run as a server does.
        Client = nullptr;
      }
    } else if (Client) {
      // A render device that already exists is shared, not constructed or initialized a second
      // time.
      RenderDevice = GRenderDevice;
    }
  }

  // Runs with or without a client, and before the Entry map loads; Destroy makes the matching
  // KTermGameKinetic call.
  KInitGameKinetic();
  UnusedWordB = 0;

  if (Client) {
    FString Error;
    LoadMap(FURL("Entry"), nullptr, nullptr, Error);
    // LoadMap leaves its result in CurrentLevel. The swap keeps it as EntryLevel and hands back
    // the earlier EntryLevel, normally null, so that the first Browse in Init loads a map instead
    // of soft rebooting.
    Exchange(CurrentLevel, EntryLevel);
  }
}

void UGameEngine::Init() {
  UEngine::Init();
  FURL DefaultURL(nullptr);
  DefaultURL.LoadURLConfig("DefaultPlayer", "User");
  const FURL StartURL = ParseCommandLineURL();

  if (Client) {
    UInput::StaticInitInput();
    UClass* MasterClass =
        UObject::StaticLoadClass(UInteractionMaster::StaticClass(), nullptr, "engine.InteractionMaster", nullptr, 1,
                                 nullptr);
    UInteractionMaster* Master =
        MasterClass ? ConstructObject<UInteractionMaster>(MasterClass, UObject::GetTransientPackage()) : nullptr;
    if (!Master) {
      if (GWarn)
        GWarn->Logf(NAME_Warning, "No class for engine.InteractionMaster: running without a client");
      // Dropped before the browse, so the start map still loads while the viewport, GUI and
      // console work below is passed over.
      Client = nullptr;
    } else {
      // Master and client point at each other before the first viewport is made.
      Client->InteractionMaster = Master;
      Master->Client = Client;
      Client->NewViewport(NAME_None);
      GPreViewportInitHack = 1;
    }
  }

  FString Error;
  // Only a failure that left no error text falls back to Entry, and not when the start URL is
  // itself the default map.
  if (!Browse(StartURL, nullptr, Error) && Error.Len() == 0 &&
      appStricmp(*StartURL.String(), *FURL::DefaultLocalMap) != 0) {
    if (GWarn)
      GWarn->Logf(NAME_Warning, "Start map %s gave no level: the Entry level runs instead", *StartURL.Map);
    // Resolved against the default player URL, not StartURL, so options of the failed start map
    // are not carried over.
    const FURL EntryURL(&DefaultURL, "Entry", TRAVEL_Partial);
    Browse(EntryURL, nullptr, Error);
  }

  if (Client) {
    GPreViewportInitHack = 0;
    UViewport* Viewport = Client->Viewports.Num() ? Client->Viewports(0) : Client->NewViewport(NAME_None);
    AudioDevice = GAudioDevice;
    if (AudioDevice && Viewport)
      AudioDevice->SetViewport(Viewport);
    UInteractionMaster* Master = Client->InteractionMaster;
    UInteraction* GUI = Master->eventAddInteraction("ini:Engine.Engine.GUIController", nullptr);
    // The configured class may be something else; the IsA test guards the cast, and a mismatch
    // leaves the viewport without a GUI controller.
    UBaseGUIController* GUIController =
        GUI && GUI->IsA(UBaseGUIController::StaticClass()) ? (UBaseGUIController*)GUI : nullptr;
    if (GUIController) {
      GUIController->InitializeController();
      if (Viewport)
        Viewport->GUIController = GUIController;
    }
    UInteraction* Console = Master->eventAddInteraction("ini:Engine.Engine.Console", nullptr);
    if (Console)
      Master->Console = Console;
    if (GUIController)
      GUIController->ViewportOwner = Viewport;
    if (Console)
      Console->ViewportOwner = Viewport;
    // Taken from the front of the master's global list, so whatever stands first there becomes the
    // viewport's console.
    if (Viewport && Master->GlobalInteractions.Num() > 0)
      Viewport->Console = Master->GlobalInteractions(0);
  }
}

void UGameEngine::PostInit() {
  UEngine::PostInit();
  // Sounds and cues already loaded are registered in one pass; a dedicated server, or a run
  // without level info or audio device, skips it.
  if (CurrentLevel && CurrentLevel->GetLevelInfo() && CurrentLevel->GetLevelInfo()->NetworkMode != NM_DedicatedServer &&
      AudioDevice) {
    for (TObjectIterator<USound> It; It; ++It)
      AudioDevice->RegisterSound(*It, 0);
    for (TObjectIterator<UCue> It; It; ++It)
      AudioDevice->RegisterSoundCue(*It, 0);
  }
  const FURL StartURL = ParseCommandLineURL();
  const UBOOL bLinear = GLinearLoad || GLinearSave;

  if (Client && Client->Viewports.Num() > 0) {
    UViewport* Viewport = Client->Viewports(0);
    ALevelInfo* Info = CurrentLevel ? CurrentLevel->GetLevelInfo() : nullptr;
    if (Info && bLinear && StartURL.HasOption("Listen")) {
      // Later tests overwrite earlier ones: Listen alone gives 0, SystemLink with Live gives 3,
      // and SplitScreen wins over both with 1.
      Info->ConnectionMode = 0;
      if (StartURL.HasOption("SystemLink"))
        Info->ConnectionMode = 2;
      if (StartURL.HasOption("Live"))
        Info->ConnectionMode = 3;
      if (StartURL.HasOption("SplitScreen"))
        Info->ConnectionMode = 1;
    }
    if (CurrentLevel) {
      FString Error;
      CurrentLevel->SpawnPlayActor(Viewport, ROLE_SimulatedProxy, StartURL, Error);
    }
    if (AudioDevice)
      AudioDevice->SetViewport(Viewport);
    if (Viewport->Input)
      Viewport->Input->Init(Viewport);
    // Both stay -1 unless the configuration supplies a position.
    INT PosX = -1, PosY = -1;
    if (GConfig) {
      GConfig->GetInt("WinDrv.WindowsClient", "WindowedViewportPosX", PosX, "Vmo.ini");
      GConfig->GetInt("WinDrv.WindowsClient", "WindowedViewportPosY", PosY, "Vmo.ini");
    }
    Viewport->OpenWindow(nullptr, 0, -1, -1, PosX, PosY);
    if (CurrentLevel) {
      URenderDevice* Device = Viewport->RenderDevice;
      // The highest level the device supports wins; without a device the detail is DM_Low.
      CurrentLevel->DetailChange(Device && Device->SuperHighDetailActors() ? DM_SuperHigh
                                 : Device && Device->HighDetailActors()    ? DM_High
                                                                         : DM_Low);
    }
    if (bLinear) {
      if (StartURL.HasOption("Listen")) {
        CancelPending();
        FString Error;
        if (CurrentLevel)
          CurrentLevel->Listen(Error);
      }
      RunPostLinearize(true);
    }
    URLMenuLoad(StartURL, nullptr);
  }
  PrecacheTextures();
}

void UGameEngine::Destroy() {
  CancelPending();
  CurrentLevel = nullptr;
  // The flag must be raised before the kinetic shutdown, while KGData can still be reached.
  if (KGData)
    KGData->bGameEnding = 1;
  KTermGameKinetic();
  UEngine::Destroy();
}

void UGameEngine::CancelPending() {
  if (PendingLevel) {
    delete PendingLevel;
    // Clearing the pointer makes repeated calls harmless; PostInit and Destroy both come through
    // here.
    PendingLevel = nullptr;
  }
}

void UGameEngine::MousePosition(UViewport* Viewport, DWORD Buttons, FLOAT X, FLOAT Y) {
  if (Viewport) {
    Viewport->MouseX = X;
    Viewport->MouseY = Y;
  }
}

void UGameEngine::MouseDelta(UViewport* Viewport, DWORD Buttons, FLOAT DX, FLOAT DY) {
  if (!Client)
    return;
  // Capture needs a single windowed viewport, an unpaused level and a viewport that permits it. If
  // one of these fails, control falls through to the release test; a successful capture returns
  // before it.
  if ((Buttons & 0x100) && Client->Viewports.Num() == 1 && CurrentLevel) {
    if (!Client->Viewports(0)->IsFullscreen() && !CurrentLevel->IsPaused() && Viewport &&
        !Viewport->bNoMouseCapture) {
      Viewport->SetMouseCapture(1, 1, 1);
      return;
    }
  }
  if ((Buttons & 0x10000) && !Client->bKeepMouseCapture && Viewport)
    Viewport->SetMouseCapture(0, 0, 0);
}

// A mixing function of the challenge; no caller exists in this system.
INT UGameEngine::ChallengeResponse(INT Challenge) {
  // Unsigned arithmetic keeps the shifts logical and lets the product wrap modulo 2^32. Challenge
  // 0 stays 0 until the last step and returns 0x1234ABCD; challenge 1 becomes 0x7FEB352D, then
  // 0x7FEBCAFB, and returns 0x6DDF6136.
  DWORD X = DWORD(Challenge);
  X ^= X >> 16;
  X *= 0x7FEB352Du;
  X ^= X >> 15;
  return INT(X ^ 0x1234ABCDu);
}
