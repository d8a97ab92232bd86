#include "Launch/StandIn/VideoBaseStandIn.h"

#include "Platform/AX/AX.h"
#include "Platform/OS/OS.h"

std::atomic<INT> GWiiShouldRestart{0};
std::atomic<INT> GWiiShouldShutdown{0};
std::atomic<INT> GWiiShouldReturnToMenu{0};

void MaybeShutdownWii() {
  if (!GWiiShouldRestart && !GWiiShouldShutdown && !GWiiShouldReturnToMenu) return;
  // Sound falls silent and the audio frames stop calling back before the end.
  if (AXIsInit()) {
    AXSetMasterVolume(0);
    AXRegisterCallback(nullptr);
  }
  if (GWiiShouldRestart) {
    OSReport("Exit: Reset: restarting\n");
    OSRestart(0);
  }
  if (GWiiShouldShutdown) {
    OSReport("Exit: Power off\n");
    OSShutdownSystem();
  }
  OSReport("Exit: Return to the system menu\n");
  OSReturnToMenu();
}
