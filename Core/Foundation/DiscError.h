// The disc-error check. The main loop, the disc readers and every other waiter on
// the disc hand it the drive status they see. For a missing disc, a wrong disc or
// a disc that cannot be read it reports the problem and waits, polling the drive,
// until the drive leaves that state; a fatal drive error ends the program, as the
// console's fatal disc screen does (it can only be switched off).
//
// This is the small form the core needs until the platform services bring the
// full-screen messages; it shows nothing on screen and writes one line per
// problem to the debug output.
#pragma once

#include "Core/Foundation/CoreTypes.h"

class FOrbDVDError {
public:
  // Status is a drive status of the disc library (DVDGetDriveStatus). In every
  // case it ends by serving a pending reset or power request (GDiscErrorServeRequests).
  void TestForError(INT DriveStatus);

private:
  // Reports the problem and polls the drive until it leaves that state.
  void WaitForDrive(INT DriveStatus, const TCHAR* Text);
};

// Serves pending reset and power requests (the launcher's MaybeShutdownOrb, which
// lives above the core); null until the launcher sets it.
extern void (*GDiscErrorServeRequests)();
