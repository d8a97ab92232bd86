// Creation of the configured audio device.
#include "Core/Object/Class.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Package.h"
#include "Engine/Client/AudioSubsystem.h"

// Loads the configured class on each call, even when a device already runs, and sets GAudioDevice
// only after Init has succeeded and the root set holds the new device, which its transient package
// would not keep alive.
UAudioSubsystem* CreateConfiguredAudioDevice() {
  UClass* Class = LoadClass<UAudioSubsystem>(nullptr, "ini:Engine.Engine.AudioDevice", nullptr, 1, nullptr);
  if (!Class || GAudioDevice)
    return GAudioDevice;
  UAudioSubsystem* Device = ConstructObject<UAudioSubsystem>(Class, UObject::GetTransientPackage());
  if (!Device)
    return nullptr;
  if (!Device->Init()) {
    delete Device;
    return nullptr;
  }
  Device->AddToRoot();
  GAudioDevice = Device;
  return Device;
}
