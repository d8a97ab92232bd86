/*
 * Runs frames with no game behind them. PreInit binds the native classes and fills Settings, so it
 * must come before the first Tick, which compares its frame count with those settings, requests a
 * reboot or exit when one is due, and then sleeps to hold the frame rate. Without a settings file
 * both frame numbers stay at -1, which the rising count does not meet.
 */
#include "Launch/StandInEngine.h"

#include "Core/Foundation/CharUtils.h"
#include "Core/Foundation/CoreInit.h"
#include "Core/Object/Class.h"
#include "Core/Object/Linker.h"
#include "Platform/DVD/DVD.h"
#include "Launch/Launch.h"

#include <cstdlib>
#include <vector>

namespace {

const TCHAR* const SETTINGS_PATH = "/System/StandInEngine.ini";

// Stripping the carriage return too lets files with CRLF line ends parse.
std::string Trim(const std::string& S) {
  const size_t First = S.find_first_not_of(" \t\r");
  if (First == std::string::npos) return "";
  return S.substr(First, S.find_last_not_of(" \t\r") - First + 1);
}

// Leaves Out untouched on failure, so a bad value keeps the earlier one. "12" gives 12; "12x"
// stops at the x and is refused, as is 2147483648, one above the limit.
bool ParseFrame(const std::string& Text, INT& Out) {
  if (Text.empty()) return false;
  char* End = nullptr;
  const long long V = strtoll(Text.c_str(), &End, 10);
  if (*End || V < 0 || V > 0x7fffffff) return false;
  Out = INT(V);
  return true;
}

bool ReadDiscFile(const TCHAR* Path, std::string& Out) {
  DVDFileInfo Info;
  if (!DVDOpen(Path, &Info)) return false;
  Out.assign(DVDGetLength(&Info), '\0');
  // An empty file skips the read and still counts as success.
  const int32_t Read = Out.empty() ? 0 : DVDRead(&Info, Out.data(), int32_t(Out.size()), 0);
  DVDClose(&Info);
  if (Read < 0) return false;
  Out.resize(size_t(Read));
  return true;
}

}  // namespace

FStandInEngineSettings ParseStandInEngineSettings(const std::string& Text, const TCHAR* MapName) {
  FStandInEngineSettings S;
  bool bApplies = true;  // keys before the first section apply to every map
  size_t Pos = 0;
  while (Pos <= Text.size()) {
    size_t End = Text.find('\n', Pos);
    if (End == std::string::npos) End = Text.size();
    const std::string Line = Trim(Text.substr(Pos, End - Pos));
    // A last line without a newline ends at Text.size(), so Pos becomes one more and the loop
    // stops.
    Pos = End + 1;
    if (Line.size() >= 2 && Line.front() == '[' && Line.back() == ']') {
      bApplies = appStricmp(Trim(Line.substr(1, Line.size() - 2)).c_str(), MapName) == 0;
      continue;
    }
    // Splits at the first "=" only, so "RebootURL=Map?a=1" keeps "Map?a=1" as its value.
    const size_t Eq = Line.find('=');
    if (!bApplies || Eq == std::string::npos) continue;
    const std::string Key = Trim(Line.substr(0, Eq));
    const std::string Value = Trim(Line.substr(Eq + 1));
    if (appStricmp(Key.c_str(), "RebootAtFrame") == 0)
      ParseFrame(Value, S.RebootAtFrame);
    else if (appStricmp(Key.c_str(), "RebootURL") == 0)
      S.RebootURL = Value;
    else if (appStricmp(Key.c_str(), "ExitAtFrame") == 0)
      ParseFrame(Value, S.ExitAtFrame);
  }
  return S;
}

UEngine* GEngine = nullptr;

FStandInEngine::FStandInEngine(const TCHAR* InMapName) : MapName(InMapName ? InMapName : "") {}

INT BindNativeClassesToPackages() {
  // The iterator re-reads the object count on every step, so classes the loads
  // add are visited too; they come with a linker and are passed over.
  for (FObjectIterator It(UClass::StaticClass()); It; ++It) {
    UClass* Class = (UClass*)*It;
    if (!Class->GetLinker() && Class->GetOuter())
      UObject::StaticLoadObject(UClass::StaticClass(), Class->GetOuter(), Class->GetName(), nullptr,
                                LOAD_Carried2000 | LOAD_Carried0002, nullptr);
  }
  // A load binds the parents of its class too.
  INT Bound = 0;
  for (FObjectIterator It(UClass::StaticClass()); It; ++It)
    Bound += (It->GetFlags() & RF_Native) && It->GetLinker();
  return Bound;
}

void FStandInEngine::PreInit() {
  OSReport("Init: Engine pre-initialised (stand-in)\n");
  const INT Bound = BindNativeClassesToPackages();
  OSReport("Init: Native classes bound to their script packages: %d\n", Bound);
  std::string Text;
  if (!ReadDiscFile(SETTINGS_PATH, Text)) return;
  Settings = ParseStandInEngineSettings(Text, MapName.c_str());
  OSReport("Init: Stand-in engine settings from %s\n", SETTINGS_PATH);
}

void FStandInEngine::Init() { OSReport("Init: Engine initialised (stand-in): map %s\n", MapName.c_str()); }

void FStandInEngine::PostInit() { OSReport("Init: Engine post-initialised (stand-in)\n"); }

void FStandInEngine::Tick(FLOAT) {
  // Counts before comparing: the first tick is frame 1, and a setting of 0 does not fire.
  ++FramesTicked;
  if (FramesTicked == Settings.RebootAtFrame) {
    OSReport("Exit: Stand-in engine requests a reboot at frame %d\n", FramesTicked);
    RebootToLevel(Settings.RebootURL.c_str(), false);
  }
  if (FramesTicked == Settings.ExitAtFrame) {
    OSReport("Exit: Stand-in engine requests exit at frame %d\n", FramesTicked);
    appRequestExit(0);
  }
  // Sixty frames a second, as the display's retrace would pace them.
  const OSTime Period = OS_TIMER_CLOCK / 60;
  const OSTime Now = OSGetTime();
  // Starts the schedule on the first tick, and restarts it when over one period late instead of
  // rushing frames to catch up. With a period of 10 and a frame due at 100, arriving at 105 skips
  // the sleep and keeps 110 as next; arriving at 111 makes it 121.
  if (NextFrameTime == 0 || Now > NextFrameTime + Period) NextFrameTime = Now;
  if (Now < NextFrameTime) OSSleepTicks(NextFrameTime - Now);
  // Steps from the due time, not from Now, so small oversleeps do not add up.
  NextFrameTime += Period;
}
