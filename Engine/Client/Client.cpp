// The client's engine-side base and the audio device's interface.
#include "Engine/Client/Client.h"

#include <cstdio>

#include "Core/CoreInit.h"
#include "Core/Foundation/Archive.h"
#include "Core/Foundation/CharUtils.h"
#include "Core/Foundation/MathUtils.h"
#include "Core/Foundation/Parse.h"
#include "Core/Object/Class.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Package.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Actors/Actor.h"
#include "Engine/Actors/EngineNames.h"
#include "Engine/Canvas/FontCache.h"
#include "Engine/Canvas/Interaction.h"
#include "Engine/Client/AudioSubsystem.h"
#include "Engine/Client/LoadSaveManager.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/Engine.h"
#include "Engine/Render/RenderDevice.h"
#include "Engine/Render/Texture.h"

// Keeps the display settings and passes changes on: an edit or a command alters brightness,
// contrast or gamma, the engine is told to update gamma, and the configuration is saved. Init
// supplies the engine and the load/save manager; the methods that use either test the pointer
// first, so they also work before Init. Flush, UpdateGamma and RestoreGamma walk the viewports and
// skip those without a render device. Messages and menus reach the player as script events raised
// on a viewport's controller.
IMPLEMENT_CLASS(UClient)
IMPLEMENT_CLASS(UAudioSubsystem)

UAudioSubsystem* GAudioDevice = nullptr;

// The display settings are configuration properties.
BEGIN_SCRIPT_LAYOUT(UClient)
  SCRIPT_NATIVE(Viewports)
  SCRIPT_BOOL(DisplayFlags, CaptureMouse, ThisClass::CaptureMouse, CPF_Config)
  SCRIPT_BOOL(DisplayFlags, ScreenFlashes, ThisClass::ScreenFlashes, CPF_Config)
  SCRIPT_BOOL(DisplayFlags, NoLighting, ThisClass::NoLighting, CPF_Config)
  SCRIPT_BOOL(DisplayFlags, Decals, ThisClass::Decals, CPF_Config)
  SCRIPT_BOOL(DisplayFlags, NoDynamicLights, ThisClass::NoDynamicLights, CPF_Config)
  SCRIPT_BOOL(DisplayFlags, NoFractalAnim, ThisClass::NoFractalAnim, CPF_Config)
  SCRIPT_BOOL(DisplayFlags, Coronas, ThisClass::Coronas, CPF_Config)
  SCRIPT_BOOL(DisplayFlags, DecoLayers, ThisClass::DecoLayers, CPF_Config)
  SCRIPT_BOOL(DisplayFlags, Projectors, ThisClass::Projectors, CPF_Config)
  SCRIPT_BOOL(DisplayFlags, ReportDynamicUploads, ThisClass::ReportDynamicUploads, CPF_Config)
  SCRIPT_PROPERTY(WindowedViewportX, CPF_Config)
  SCRIPT_PROPERTY(WindowedViewportY, CPF_Config)
  SCRIPT_PROPERTY(FullscreenViewportX, CPF_Config)
  SCRIPT_PROPERTY(FullscreenViewportY, CPF_Config)
  SCRIPT_PROPERTY(Brightness, CPF_Config)
  SCRIPT_PROPERTY(Contrast, CPF_Config)
  SCRIPT_PROPERTY(Gamma, CPF_Config)
  SCRIPT_PROPERTY(MinDesiredFrameRate, CPF_Config)
  SCRIPT_NATIVE(bKeepMouseCapture)
END_SCRIPT_LAYOUT(UClient)

SCRIPT_LAYOUT_EMPTY(UAudioSubsystem)

namespace {

// The order is the enumeration's: a name's place is its value, from UltraHigh = 0 to UltraLow = 8,
// so a new name in the middle would renumber those after it.
const TCHAR* const GTextureDetailNames[] = {"UltraHigh", "VeryHigh", "High",    "Higher",  "Normal",
                                             "Lower",     "Low",      "VeryLow", "UltraLow"};

struct FClientMessageParms {
  FString S;
  FName Type;
};

// Handed to RaiseScriptEvent by address as the event's parameter block, so the order and types of
// the fields must stay those of the script event's parameters.
struct FOpenMenuParms {
  FString Menu;
  DWORD bDisconnect;
  FString Msg1;
  FString Msg2;
  INT Flag;
};

// "+" steps the setting (back to Low from Wrap), a number sets it clamped,
// nothing gives Default.
void AdjustSetting(FLOAT& Setting, const TCHAR* Args, FLOAT Wrap, FLOAT Low, FLOAT High, FLOAT Default) {
  FString Token;
  const TCHAR* Str = Args;
  // The step is not clamped: it starts below Wrap and so ends below Wrap + 0.1, which the callers
  // keep within High (0.9 + 0.1 = 1 for brightness, 2.4 + 0.1 = 2.5 for gamma). Contrast wraps at
  // 0.9 although a number may set it up to 2, so "+" at 1.5 goes back to 0.
  if (!ParseToken(Str, Token, 0) || Token.Len() == 0)
    Setting = Default;
  else if (Token == "+")
    Setting = Setting >= Wrap ? Low : Setting + 0.1f;
  else
    Setting = Clamp((FLOAT)appAtof(*Token), Low, High);
}

}  // namespace

// The newest client takes the texture class's pointer, which is why Destroy clears it only when it
// still points to the client being destroyed.
UClient::UClient() { UTexture::__Client = this; }

void UClient::StaticConstructor() {
  // Made inside the class object, where Init later looks it up by the same name.
  UEnum* Enum = new (GetClass(), "ETextureDetail", RF_Public | RF_Native) UEnum(nullptr);
  for (const TCHAR* Name : GTextureDetailNames)
    Enum->Names.AddItem(FName(Name));
}

void UClient::Destroy() {
  if (UTexture::__Client == this)
    UTexture::__Client = nullptr;
  // The global manager is only borrowed by Init and must outlive this client; one that Init
  // constructed belongs to the client and goes with it.
  if (LoadSaveManager && LoadSaveManager != GLoadSaveMgr)
    delete LoadSaveManager;
  LoadSaveManager = nullptr;
  // Drops the pointers only; the viewports themselves are not deleted here.
  Viewports.Empty();
  UObject::Destroy();
}

void UClient::Serialize(FArchive& Ar) {
  UObject::Serialize(Ar);
  // Shows the viewports and the manager to the archive as plain object references. The casts hold
  // only while UObject lies at the start of both classes.
  Ar << *reinterpret_cast<TArray<UObject*>*>(&Viewports);
  Ar << *reinterpret_cast<UObject**>(&LoadSaveManager);
}

void UClient::PostEditChange() {
  UObject::PostEditChange();
  // Clamping comes first, so that the gamma update and the saved configuration both get values in
  // range.
  Brightness = Clamp(Brightness, 0.f, 1.f);
  Contrast = Clamp(Contrast, 0.f, 2.f);
  Gamma = Clamp(Gamma, 0.5f, 2.5f);
  if (Engine)
    Engine->UpdateGamma();
  for (TObjectIterator<UTexture> It; It; ++It)
    It->TextureFlags |= UTexture::bRenderDataChanged;
  SaveConfig();
}

void UClient::ShutdownAfterError() {
  if (Engine && Engine->AudioDevice)
    Engine->AudioDevice->ConditionalShutdownAfterError();
  // Walking from the last keeps the indexes still to come valid should a viewport leave the list
  // while it shuts down.
  for (INT i = Viewports.Num() - 1; i >= 0; i--)
    Viewports(i)->ConditionalShutdownAfterError();
  UObject::ShutdownAfterError();
}

void UClient::Init(UEngine* InEngine) {
  Engine = InEngine;
  if (!TextureDetailEnum)
    TextureDetailEnum = FindObject<UEnum>(UClient::StaticClass(), "ETextureDetail");
  // An existing global manager is taken over rather than a second one made. If it is not a
  // ULoadSaveManager the cast gives null, and the client runs without one.
  if (GLoadSaveMgr) {
    LoadSaveManager = Cast<ULoadSaveManager>(GLoadSaveMgr);
  } else {
    // A disc that names no manager runs without one.
    UClass* ManagerClass = UObject::StaticLoadClass(ULoadSaveManager::StaticClass(), nullptr,
                                                    "ini:Engine.Engine.LoadSaveManager", nullptr, 0, nullptr);
    LoadSaveManager =
        ManagerClass ? ConstructObject<ULoadSaveManager>(ManagerClass, UObject::GetTransientPackage()) : nullptr;
  }
  if (LoadSaveManager)
    LoadSaveManager->Init(this);
}

void UClient::Flush(INT AllowPrecache) {
  GFontCache.Shutdown();
  for (INT i = 0; i < Viewports.Num(); i++)
    if (Viewports(i)->RenderDevice)
      Viewports(i)->RenderDevice->FlushDevice(Viewports(i));
}

void UClient::UpdateGamma() {
  for (INT i = 0; i < Viewports.Num(); i++)
    if (Viewports(i)->RenderDevice)
      Viewports(i)->RenderDevice->UpdateGamma(Viewports(i));
}

void UClient::RestoreGamma() {
  for (INT i = 0; i < Viewports.Num(); i++)
    if (Viewports(i)->RenderDevice)
      Viewports(i)->RenderDevice->RestoreGamma();
}

UBOOL UClient::Exec(const TCHAR* Cmd, FOutputDevice& Ar) {
  const TCHAR* Str = Cmd;
  FString Message;
  // A match moves Str past the command word, so AdjustSetting sees only the argument; without a
  // match the next test starts from the same text.
  if (ParseCommand(&Str, "BRIGHTNESS")) {
    AdjustSetting(Brightness, Str, 0.9f, 0.f, 1.f, 0.5f);
    // The setting may come from a damaged configuration: its tenths are cut
    // as the console's conversion does.
    Message = FString::Printf("Brightness %i", appSaturatedTrunc(Brightness * 10.f));
  } else if (ParseCommand(&Str, "CONTRAST")) {
    AdjustSetting(Contrast, Str, 0.9f, 0.f, 2.f, 0.5f);
    Message = FString::Printf("Contrast %i", appSaturatedTrunc(Contrast * 10.f));
  } else if (ParseCommand(&Str, "GAMMA")) {
    AdjustSetting(Gamma, Str, 2.4f, 0.5f, 2.5f, 1.0f);
    Message = FString::Printf("Gamma %1.1f", Gamma);
  } else {
    return LoadSaveManager ? LoadSaveManager->Exec(Cmd, Ar) : 0;
  }
  if (Engine)
    Engine->UpdateGamma();
  SaveConfig();
  // Only the first viewport's player is told, and the command counts as handled even when there is
  // none to tell.
  if (Viewports.Num() && Viewports(0)->PlayerActor) {
    FClientMessageParms Parms{Message, NAME_None};
    RaiseScriptEvent(Viewports(0)->PlayerActor, ENGINE_ClientMessage, &Parms);
  }
  return 1;
}

void UClient::DialogMenu(const TCHAR* Menu, const TCHAR* Msg1, const TCHAR* Msg2, UViewport* Viewport, INT Flag) {
  if (!Viewport)
    Viewport = Viewports.Num() ? Viewports(0) : nullptr;
  // The menu needs a controller that a player is attached to; otherwise the request is dropped
  // without a reply.
  if (!Viewport || !Viewport->PlayerActor || !Viewport->PlayerActor->Player)
    return;
  FOpenMenuParms Parms{Menu, 0, Msg1, Msg2, Flag};
  RaiseScriptEvent(Viewport->PlayerActor, ENGINE_OpenMenu, &Parms);
}
