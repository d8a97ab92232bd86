/*
 * Turns a drive status into an error screen or, with no screen registered, into debug output and
 * polling. TestForError picks the route by whether GDiscErrorIndicate is set and serves pending
 * requests last, even when the status is no error.
 */
#include "Core/Foundation/DiscError.h"

#include "Platform/DVD/DVD.h"
#include "Platform/OS/OS.h"

namespace {

// Null means there is nothing to wait for; a fatal error also gives null, so TestForError checks
// for it separately.
const TCHAR* DiscErrorText(INT Status) {
  switch (Status) {
    case DVD_STATE_NO_DISK:
    case DVD_STATE_WRONG_DISK:
      return "Please insert the Game Disc.";
    case DVD_STATE_RETRY:
      return "The Game Disc could not be read. Please read the Orb Operations Manual for more information.";
    default:
      return nullptr;
  }
}

}  // namespace

void (*GDiscErrorServeRequests)() = nullptr;
void (*GDiscErrorIndicate)(INT DriveStatus) = nullptr;

void FOrbDVDError::TestForError(INT DriveStatus) {
  if (GDiscErrorIndicate) {
    if (DriveStatus == DVD_STATE_FATAL_ERROR || DiscErrorText(DriveStatus)) GDiscErrorIndicate(DriveStatus);
    if (GDiscErrorServeRequests) GDiscErrorServeRequests();
    return;
  }
  if (DriveStatus == DVD_STATE_FATAL_ERROR) {
    OSFatal(GXColor{255, 255, 255, 255}, GXColor{0, 0, 0, 255},
            "An error has occurred. Press the EJECT Button, remove the Game Disc, and turn the power off. "
            "Please read the Orb Operations Manual for more information.");
  }
  if (const TCHAR* Text = DiscErrorText(DriveStatus)) WaitForDrive(DriveStatus, Text);
  if (GDiscErrorServeRequests) GDiscErrorServeRequests();
}

void FOrbDVDError::WaitForDrive(INT DriveStatus, const TCHAR* Text) {
  OSReport("Disc error %d: %s\n", (int)DriveStatus, Text);
  // Wait while the drive still reports this problem or is busy recovering from it;
  // the buttons keep working meanwhile.
  for (;;) {
    if (GDiscErrorServeRequests) GDiscErrorServeRequests();
    OSSleepTicks(OSMillisecondsToTicks(50));
    const INT Now = DVDGetDriveStatus();
    // Busy counts as still recovering: after status 4, a change to busy keeps polling, and any
    // other status ends the wait, even another error.
    if (Now != DriveStatus && Now != DVD_STATE_BUSY) break;
  }
  OSReport("Disc error %d cleared\n", (int)DriveStatus);
}
