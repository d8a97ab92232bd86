// The render device's base and the host's null render device.
#include "Engine/Render/NullRenderDevice.h"

#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Client/AudioSubsystem.h"
#include "Engine/Client/Viewport.h"

IMPLEMENT_CLASS(URenderDevice)
IMPLEMENT_CLASS(UNullRenderDevice)

URenderDevice* GRenderDevice = nullptr;

BEGIN_SCRIPT_LAYOUT(URenderDevice)
  SCRIPT_NATIVE(DeviceWord1)
  SCRIPT_PROPERTY(Description, CPF_Config)
  SCRIPT_PROPERTY(DescFlags, CPF_Config)
  SCRIPT_BOOL(DetailFlags, HighDetailActors, URenderDevice::bHighDetailActors, CPF_Config)
  SCRIPT_BOOL(DetailFlags, SuperHighDetailActors, URenderDevice::bSuperHighDetailActors, CPF_Config)
  SCRIPT_BOOL(DetailFlags, DetailTextures, URenderDevice::bDetailTextures, CPF_Config)
  SCRIPT_NATIVE(DeviceWord2)
  SCRIPT_BOOL(StencilFlags, UseStencil, URenderDevice::bUseStencil, CPF_Config)
  SCRIPT_NATIVE(DeviceWord4)
END_SCRIPT_LAYOUT(URenderDevice)

BEGIN_SCRIPT_LAYOUT(UNullRenderDevice)
  SCRIPT_NATIVE(Scratch)
END_SCRIPT_LAYOUT(UNullRenderDevice)

namespace {
// Every render resource's destruction reaches the device that holds its copy.
void FlushFromDevice(URenderDevice* Device, DWORD CacheId, ECacheHint Hint) { Device->FlushResource(CacheId, Hint); }
// The object system's exit purges the audio and render devices with the
// loaders, so neither outlives it into the next start-up.
void PurgeDevicesAtExit(UBOOL bForget) {
  if (bForget) {
    GAudioDevice = nullptr;
    GRenderDevice = nullptr;
    return;
  }
  if (GAudioDevice)
    GAudioDevice->SetFlags(RF_Unreachable | RF_TagGarbage);
  if (GRenderDevice)
    GRenderDevice->SetFlags(RF_Unreachable | RF_TagGarbage);
}
struct FFlushHookSetter {
  FFlushHookSetter() {
    GFlushRenderResource = FlushFromDevice;
    GExitPurgeDevices = PurgeDevicesAtExit;
  }
} GFlushHookSetter;
}  // namespace

INT UNullRenderDevice::Init() {
  Scratch.Empty();
  Scratch.AddZeroed(65536);
  return 1;
}

INT UNullRenderDevice::SetRes(UViewport* Viewport, INT NewX, INT NewY, INT Kept, INT Unused, INT bReset) {
  if (Viewport)
    Viewport->ResizeViewport(16, NewX, NewY, 1);
  return 1;
}

INT FNullRenderInterface::SetDynamicStream(FVertexStream* Stream) {
  const INT Size = Stream->GetSize();
  if (Size > Device->Scratch.Num())
    Device->Scratch.AddZeroed(Size - Device->Scratch.Num());
  Stream->GetStreamData(Device->Scratch.GetData());
  return 0;
}
