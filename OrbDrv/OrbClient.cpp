// The Orb's client: set-up, the frame's repaint, split screen and the
// client's commands; the package's registration.
#include "OrbDrv/OrbClient.h"

#include "Core/CoreInit.h"
#include "Core/Foundation/Archive.h"
#include "Core/Foundation/CharUtils.h"
#include "Core/Foundation/OutputDevice.h"
#include "Core/Foundation/Parse.h"
#include "Core/Foundation/RunState.h"
#include "Core/Object/Class.h"
#include "Core/Object/Package.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Canvas/Input.h"
#include "Engine/Canvas/Interaction.h"
#include "Engine/Game/GameEngine.h"
#include "Engine/Game/Level.h"
#include "Engine/Game/URL.h"
#include "OrbDrv/OrbInputManager.h"
#include "OrbDrv/OrbLoadSaveManager.h"
#include "OrbDrv/OrbMcManager.h"
#include "OrbDrv/OrbViewport.h"

IMPLEMENT_CLASS(UOrbClient)

BEGIN_SCRIPT_LAYOUT(UOrbClient)
  SCRIPT_NATIVE(FullscreenViewportIndex)
END_SCRIPT_LAYOUT(UOrbClient)

namespace {

using FStaticClass = UClass* (*)();
const FStaticClass GOrbDrvClasses[] = {&UOrbClient::StaticClass, &UOrbViewport::StaticClass,
                                       &UOrbInputManager::StaticClass, &UOrbMcManager::StaticClass,
                                       &UOrbLoadSaveManager::StaticClass};

}  // namespace

INT RegisterOrbDrvClasses() {
  // The returned class is not used; the call itself is the purpose. A class added to the package
  // must also enter the table to be called and counted here.
  for (FStaticClass StaticClass : GOrbDrvClasses)
    StaticClass();
  return (INT)(sizeof(GOrbDrvClasses) / sizeof(GOrbDrvClasses[0]));
}

void UOrbClient::Destroy() {
  UClient::Destroy();
  // Clearing the pointer keeps a second Destroy from deleting the manager twice. InputManager is
  // left as it is.
  if (McManager) {
    delete McManager;
    McManager = nullptr;
  }
}

void UOrbClient::Serialize(FArchive& Ar) {
  UClient::Serialize(Ar);
  // The casts pass the pointer members themselves, not copies, and rely on the UObject part lying
  // at the start of both manager classes.
  Ar << *reinterpret_cast<UObject**>(&InputManager) << *reinterpret_cast<UObject**>(&McManager);
}

void UOrbClient::Init(UEngine* InEngine) {
  UClient::Init(InEngine);
  // -1 is the split-screen state, in which Tick repaints the whole list.
  FullscreenViewportIndex = -1;
  // The 480-line progressive mode holds over the video mode's size.
  WindowedViewportX = FullscreenViewportX = ScreenWidth;
  WindowedViewportY = FullscreenViewportY = ScreenHeight;
  InputManager = ConstructObject<UOrbInputManager>(UOrbInputManager::StaticClass(), this);
  if (InputManager)
    InputManager->Init();
  McManager = ConstructObject<UOrbMcManager>(UOrbMcManager::StaticClass(), this);
  if (McManager)
    McManager->Init(this);
}

UViewport* UOrbClient::NewViewport(FName Name) {
  // The client is the new viewport's outer object. The viewport is not added to Viewports here,
  // yet AddSplit counts on finding it at the list's end.
  return ConstructObject<UOrbViewport>(UOrbViewport::StaticClass(), this, Name);
}

void UOrbClient::PlayFeedbackEffect(const TCHAR* EffectName) {
  const FOrbFeedbackFX& Effect = FindFeedbackFX(EffectName);
  if (InputManager)
    InputManager->StartRumbling(Effect.Strength, Effect.Time);
}

void UOrbClient::Tick() {
  if (FullscreenViewportIndex == -1) {
    // The argument is 1 for the last viewport alone: with two, the calls are Repaint(0) and then
    // Repaint(1), so the frame is shown once, after both are drawn.
    for (INT i = 0; i < Viewports.Num(); i++)
      Viewports(i)->Repaint(i == Viewports.Num() - 1);
  } else if (Viewports.IsValidIndex(FullscreenViewportIndex)) {
    // The single viewport drawn is also the last of the frame, hence 1. An index no longer in the
    // list repaints nothing, but the memory-card manager still ticks.
    Viewports(FullscreenViewportIndex)->Repaint(1);
  }
  if (McManager)
    McManager->Tick();
}

void UOrbClient::ApplySplitLayout() {
  // An index no longer in the list changes no size.
  if (FullscreenViewportIndex != -1) {
    if (!Viewports.IsValidIndex(FullscreenViewportIndex))
      return;
    for (INT i = 0; i < Viewports.Num(); i++) {
      // Viewports that are not shown stay in the list at 0 by 0; their sizes come back when the
      // index returns to -1 and the count has a layout.
      Viewports(i)->SizeX = i == FullscreenViewportIndex ? ScreenWidth : 0;
      Viewports(i)->SizeY = i == FullscreenViewportIndex ? ScreenHeight : 0;
    }
    return;
  }
  INT SizeX = 0, SizeY = 0;
  // With three viewports the function returns before any size is set or logged. Two rows of 224
  // lines take 448 of the screen's 480.
  switch (Viewports.Num()) {
    case 1: SizeX = 640; SizeY = 480; break;
    case 2: SizeX = 640; SizeY = 224; break;
    case 4: SizeX = 320; SizeY = 224; break;
    default: return;
  }
  for (INT i = 0; i < Viewports.Num(); i++) {
    Viewports(i)->SizeX = SizeX;
    Viewports(i)->SizeY = SizeY;
  }
  if (GLog)
    GLog->Logf("Split screen: %d viewports of %ix%i", Viewports.Num(), SizeX, SizeY);
}

void UOrbClient::AddSplit(const TCHAR* Options) {
  // The stored default player supplies the base; Options are laid over it as a relative URL.
  FURL DefaultURL(nullptr);
  DefaultURL.LoadURLConfig("DefaultPlayer", "User");
  const FURL URL(&DefaultURL, Options, TRAVEL_Relative);
  UOrbViewport* Viewport = (UOrbViewport*)NewViewport(NAME_None);
  if (!Viewport)
    return;
  // The render device is shared with the first viewport, not made anew. This is why CLEARSPLIT
  // empties the pointer before it deletes a viewport.
  if (Viewports.Num() > 0)
    Viewport->RenderDevice = Viewports(0)->RenderDevice;
  if (UClass* ConsoleClass = UObject::StaticLoadClass(UInteraction::StaticClass(), nullptr, "ini:Engine.Engine.Console",
                                                      nullptr, 0, nullptr))
    Viewport->Console = ConstructObject<UInteraction>(ConsoleClass, UObject::GetTransientPackage());
  // The type is checked before the cast; without a game engine or a current level the viewport
  // opens with no player spawned here.
  UGameEngine* GameEngine = Engine && Engine->IsA(UGameEngine::StaticClass()) ? (UGameEngine*)Engine : nullptr;
  if (GameEngine && GameEngine->CurrentLevel) {
    FString Error;
    GameEngine->CurrentLevel->SpawnPlayActor(Viewport, ROLE_SimulatedProxy, URL, Error);
  }
  // Counted after NewViewport, so the second viewport gets port 1. This holds only while the new
  // viewport is the last in the list.
  Viewport->PortIndex = Viewports.Num() - 1;
  Viewport->OpenWindow(nullptr, 0, -1, -1, -1, -1);
  if (Viewport->Input)
    Viewport->Input->Init(Viewport);
  ApplySplitLayout();
}

UBOOL UOrbClient::Exec(const TCHAR* Cmd, FOutputDevice& Ar) {
  // The base class has the first say, so a command it answers never reaches the ones below.
  if (UClient::Exec(Cmd, Ar))
    return 1;
  const TCHAR* Str = Cmd;
  if (ParseCommand(&Str, "ADDSPLIT")) {
    AddSplit(Str);
    return 1;
  }
  if (ParseCommand(&Str, "CLEARSPLIT")) {
    // Leaving full screen first makes ApplySplitLayout size by count, which gives the one
    // remaining viewport 640 by 480.
    FullscreenViewportIndex = -1;
    // The loop ends only because deleting a viewport shortens the list. Going from the end keeps
    // the indices of the earlier viewports unchanged.
    while (Viewports.Num() >= 2) {
      UViewport* Last = Viewports(Viewports.Num() - 1);
      Last->RenderDevice = nullptr;
      delete Last;  // its destruction leaves the list
    }
    ApplySplitLayout();
    return 1;
  }
  if (ParseCommand(&Str, "FULLSCREENVIEWPORT")) {
    // An index outside the list changes nothing.
    const INT Index = appAtoi(Str);
    // Checked before it is stored, so a bad index leaves both the mode and the sizes alone; the
    // command still counts as handled.
    if (Index != -1 && !Viewports.IsValidIndex(Index))
      return 1;
    FullscreenViewportIndex = Index;
    ApplySplitLayout();
    return 1;
  }
  if (ParseCommand(&Str, "NUMVIEWPORTS")) {
    Ar.Logf("%u", (DWORD)Viewports.Num());
    return 1;
  }
  if (ParseCommand(&Str, "ORBMENU")) {
    // Raises two flags and shuts nothing down within the command itself.
    GIsRequestingExit = 1;
    GOrbShouldReturnToMenu = 1;
    return 1;
  }
  // The managers get the whole command, not the advanced Str, and the first one to answer ends the
  // search.
  if (InputManager && InputManager->Exec(Cmd, Ar))
    return 1;
  return McManager ? McManager->Exec(Cmd, Ar) : 0;
}
