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

UBOOL GIsScriptable = 0;
UBOOL GIsServer = 1;
UBOOL GIsBenchmarking = 0;
QWORD GTicks = 0;
const TCHAR* GCdPath = "";
