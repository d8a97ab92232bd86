// The client's engine-side base and the audio device's interface.
#include "Engine/Client/Client.h"

#include "Core/Foundation/Archive.h"
#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Canvas/FontCache.h"
#include "Engine/Canvas/Interaction.h"
#include "Engine/Client/AudioSubsystem.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/Engine.h"
#include "Engine/Render/RenderDevice.h"

IMPLEMENT_CLASS(UClient)
IMPLEMENT_CLASS(UAudioSubsystem)

UAudioSubsystem* GAudioDevice = nullptr;

// Script sees the frame-rate setting only.
BEGIN_SCRIPT_LAYOUT(UClient)
  SCRIPT_NATIVE(Engine)
  SCRIPT_PROPERTY(MinDesiredFrameRate, CPF_Config)
  SCRIPT_NATIVE(bKeepMouseCapture)
END_SCRIPT_LAYOUT(UClient)

SCRIPT_LAYOUT_EMPTY(UAudioSubsystem)

void UClient::Destroy() {
  Viewports.Empty();
  UObject::Destroy();
}

void UClient::Serialize(FArchive& Ar) {
  UObject::Serialize(Ar);
  for (INT i = 0; i < Viewports.Num(); i++)
    Ar << *reinterpret_cast<UObject**>(&Viewports(i));
  Ar << *reinterpret_cast<UObject**>(&InteractionMaster) << *reinterpret_cast<UObject**>(&LoadSaveManager);
}

void UClient::Init(UEngine* InEngine) { Engine = InEngine; }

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
