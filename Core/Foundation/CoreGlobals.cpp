/*
 * Holds the core's globals at their starting values; GCmdLine points into a static string, so
 * setting it again invalidates earlier pointers.
 */
#include "Core/Foundation/CoreGlobals.h"

#include <string>

FLOAT GPixelAspectRatio = 1.0f;

namespace {
std::string& CmdLineStorage() {
  static std::string S;
  return S;
}
}  // namespace

const TCHAR* GCmdLine = "";

void appSetCmdLine(const TCHAR* CmdLine) {
  std::string& S = CmdLineStorage();
  S = CmdLine ? CmdLine : "";
  GCmdLine = S.c_str();
}

QWORD GTicks = 0;
const TCHAR* GCdPath = "";
const TCHAR* GDVDPathWchar = "/";

INT GCurrentMapID = 0;
