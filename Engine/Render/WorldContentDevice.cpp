/*
 * Holds the one registered device and stands in a do-nothing instance when there is none, so users
 * of GetWorldContentDevice need no null test.
 */
#include "Engine/Render/WorldContentDevice.h"

namespace {
FWorldContentDevice GNoWorldContentDevice;
FWorldContentDevice* GWorldContentDevice = nullptr;
}  // namespace

FWorldContentDevice& GetWorldContentDevice() {
  return GWorldContentDevice ? *GWorldContentDevice : GNoWorldContentDevice;
}

FWorldContentDevice* RegisterWorldContentDevice(FWorldContentDevice* Device) {
  FWorldContentDevice* const Before = GWorldContentDevice;
  GWorldContentDevice = Device;
  return Before;
}
