// The disc-error check. The main loop, the disc readers, the sound streams, the
// movie player and the loading-screen thread hand it the drive status they see.
// For a missing disc, a wrong disc, a disc that cannot be read or a failed drive
// it shows the error screen (GDiscErrorIndicate, the platform driver's, which
// waits until the drive leaves that state); then it serves a pending reset or
// power request.
//
// Until the platform driver registers its screen (tools, the core's own tests)
// the check writes one line per problem to the debug output and polls the
// drive itself; a fatal drive error then ends the program.
#pragma once

#include "Core/Foundation/CoreTypes.h"

class OrbFont;

class FOrbDVDError {
public:
  // Status is a drive status of the disc library (DVDGetDriveStatus). Statuses
  // -1 (fatal), 4 (no disc), 6 (wrong disc) and 11 (retry) show the screen; in
  // every case it ends by serving a pending reset or power request
  // (GDiscErrorServeRequests).
  void TestForError(INT DriveStatus);

  // The screen itself, in the platform driver (OrbDrv/OrbDVDError.h): prepares
  // the game (pause, rumble, sound), hands the drawing to the thread that owns
  // the graphics processor and restores the game.
  void IndicateError(INT DriveStatus);
  // Draws the screen with Font and waits until the drive status changes (for
  // good on a fatal error).
  void Render(OrbFont* Font, INT DriveStatus);

private:
  // Reports the problem and polls the drive until it leaves that state.
  void WaitForDrive(INT DriveStatus, const TCHAR* Text);
};

// Serves pending reset and power requests (the launcher's MaybeShutdownOrb, which
// lives above the core); null until the launcher sets it.
extern void (*GDiscErrorServeRequests)();
// Shows the error screen for one of the four error statuses and returns when
// the error has cleared (FOrbDVDError::IndicateError); null until the launcher
// registers the platform driver's screen.
extern void (*GDiscErrorIndicate)(INT DriveStatus);
