// MaybeShutdownOrb: a pending restart, power-off or return to the system menu,
// carried out between frames by the thread that owns GX.
#include "GXRender/VideoBase.h"

#include "Core/CoreInit.h"
#include "Core/Foundation/FileManagerOrbDVD.h"
#include "Core/Foundation/MallocOrb.h"
#include "Platform/AX/AX.h"
#include "Platform/DVD/DVD.h"
#include "Platform/GX/GX.h"
#include "Platform/OS/OS.h"
#include "Platform/PAD/WPAD.h"
#include "Platform/VI/VI.h"

#include <chrono>
#include <thread>

void MaybeShutdownOrb() {
  if (!GOrbShouldRestart && !GOrbShouldShutdown && !GOrbShouldReturnToMenu) return;
  OSThread* const Self = OSGetCurrentThread();
  // Before GX is started no thread owns it: the caller acts.
  OSThread* const Owner = GXGetCurrentGXThread();
  if (Owner && Owner != Self) {
    // Host: ending the main thread would leave the process running without it,
    // so the main thread parks until the GX owner ends the process; any other
    // thread ends itself. The owner's suspension of the main thread (below on
    // the console) is then not needed.
    if (Self == AllocThread)
      for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
    OSExitThread(nullptr);
  }
  if (AXIsInit()) AXSetMasterVolume(0);
  if (KPADInitDone) WPADControlMotor(0, WPAD_MOTOR_STOP);
  if (!VIInitDone) VIInit();
  VISetBlack(GX_TRUE);
  VIFlush();
  VIWaitForRetrace();
  if (AXIsInit()) AXRegisterCallback(nullptr);
  if (DVDInitDone) DVDCancelAll();
  if (GOrbShouldRestart) {
    OSReport("Exit: Reset: restarting\n");
    OSRestart(0);
  }
  if (GOrbShouldShutdown) {
    OSReport("Exit: Power off\n");
    OSShutdownSystem();
  }
  OSReport("Exit: Return to the system menu\n");
  OSReturnToMenu();
}
