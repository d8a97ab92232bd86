// Start-up checks of the disc and flash memory roots, run by the program's entry
// before anything reads them, so that a root that cannot be used stops start-up
// with one message naming it instead of running on with nothing loaded.
#pragma once

#include <string>

// The disc root must be a readable directory. A "System/Core.u" that exists but
// cannot be read (a directory, no read access) is refused too. Returns false and
// sets Error (naming the path) when start-up cannot go on. Sets Warning when the
// disc has no script packages ("System/*.u"), which start-up reports and runs on.
bool HostCheckDiscRoot(const std::string& Disc, std::string* Error, std::string* Warning);

// Creates the flash root's missing folders and checks that it is a directory a
// file can be written in. Returns false and sets Error (naming the path) otherwise.
bool HostPrepareFlashRoot(const std::string& Nand, std::string* Error);
