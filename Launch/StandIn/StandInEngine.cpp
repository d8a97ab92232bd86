/*
 * Stands in for a game in the frame loop: PreInit reads the map's settings from an ini file, and
 * Tick counts frames and compares the count with them. A match asks for a reboot or an exit, and
 * the frame still ends at the video base afterwards. Until PreInit has filled the settings, both
 * frame numbers are -1, which the count does not reach, so neither request is made.
 */
#include "Launch/StandIn/StandInEngine.h"

#include "Core/Foundation/Config.h"
#include "Core/Foundation/CoreGlobals.h"
#include "Core/CoreInit.h"
#include "Core/Foundation/FileManager.h"
#include "Core/Object/ClassBuilder.h"
#include "Engine/Actors/EngineNames.h"
#include "Launch/LaunchData.h"
#include "Launch/StandIn/VideoBaseStandIn.h"
#include "Platform/OS/OS.h"

#include <cstdlib>

namespace {

bool ParseFrame(const FString& Text, INT& Out) {
  // Without this test an empty value would pass as frame 0, since strtoll then stops at the
  // terminator and returns 0.
  if (Text.Len() == 0) return false;
  char* End = nullptr;
  const long long V = strtoll(*Text, &End, 10);
  // "12x" fails because End stops at the x; a number too big for long long is clamped by strtoll
  // and fails the range test. Out keeps its old value on failure.
  if (*End || V < 0 || V > 0x7fffffff) return false;
  Out = INT(V);
  return true;
}

// The key from the map's section, else from "[AllMaps]".
bool GetSetting(const TCHAR* MapName, const TCHAR* Key, FString& Out, const TCHAR* Filename) {
  // A malformed value in the map's section still hides the one in "[AllMaps]".
  return GConfig->GetString(MapName, Key, Out, Filename) || GConfig->GetString("AllMaps", Key, Out, Filename);
}

}  // namespace

FStandInEngineSettings ReadStandInEngineSettings(const TCHAR* MapName, const TCHAR* Filename) {
  FStandInEngineSettings S;
  if (!GConfig) return S;
  FString Value;
  if (GetSetting(MapName, "RebootAtFrame", Value, Filename)) ParseFrame(Value, S.RebootAtFrame);
  if (GetSetting(MapName, "RebootURL", Value, Filename)) S.RebootURL = *Value;
  if (GetSetting(MapName, "ExitAtFrame", Value, Filename)) ParseFrame(Value, S.ExitAtFrame);
  return S;
}

FLaunchEngine* GLaunchEngine = nullptr;

// A std::string must not be built from a null pointer.
FStandInEngine::FStandInEngine(const TCHAR* InMapName) : MapName(InMapName ? InMapName : "") {}

void FStandInEngine::PreInit() {
  OSReport("Init: Engine pre-initialised (stand-in)\n");
  // The event names every native-to-script event looks its function up by.
  InitEngineEventNames();
  const INT Bound = BindNativeClassesToPackages();
  OSReport("Init: Native classes bound to their script packages: %d\n", Bound);
  if (!GFileManager || GFileManager->FileSize(STAND_IN_ENGINE_INI) < 0) return;
  Settings = ReadStandInEngineSettings(MapName.c_str());
  OSReport("Init: Stand-in engine settings from %s\n", STAND_IN_ENGINE_INI);
}

void FStandInEngine::Init() { OSReport("Init: Engine initialised (stand-in): map %s\n", MapName.c_str()); }

void FStandInEngine::PostInit() { OSReport("Init: Engine post-initialised (stand-in)\n"); }

void FStandInEngine::Tick(FLOAT) {
  ++FramesTicked;
  // The count is raised first, so the first frame is 1 and a setting of 0 matches no frame.
  if (FramesTicked == Settings.RebootAtFrame) {
    OSReport("Exit: Stand-in engine requests a reboot at frame %d\n", FramesTicked);
    RebootToLevel(Settings.RebootURL.c_str(), false);
  }
  if (FramesTicked == Settings.ExitAtFrame) {
    OSReport("Exit: Stand-in engine requests exit at frame %d\n", FramesTicked);
    appRequestExit(0);
  }
  // The frame's picture (the cleared frame buffer until a renderer draws), shown
  // as the level render pass shows it; the retrace wait paces the frame.
  RVLBase::DoneRender(true);
  RVLBase::BeforeRender();
}
