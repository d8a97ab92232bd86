#include "Platform/Host/HostSettings.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

#ifndef VMO_DEFAULT_DISC
#define VMO_DEFAULT_DISC "SampleDisc"
#endif

namespace {

std::string EnvOr(const char* Name, const std::string& Default) {
  const char* V = getenv(Name);
  return V && *V ? std::string(V) : Default;
}

std::string DefaultNand() {
  const char* Xdg = getenv("XDG_DATA_HOME");
  if (Xdg && *Xdg) return std::string(Xdg) + "/vmo/nand";
  const char* Home = getenv("HOME");
  return std::string(Home && *Home ? Home : ".") + "/.local/share/vmo/nand";
}

bool HaveDisplay() {
  const char* D = getenv("DISPLAY");
  const char* W = getenv("WAYLAND_DISPLAY");
  return (D && *D) || (W && *W);
}

bool ParseFrames(const std::string& Text, int& Out) {
  if (Text.empty()) return false;
  char* End = nullptr;
  long V = strtol(Text.c_str(), &End, 10);
  if (*End || V < 0 || V > 0x7fffffff) return false;
  Out = int(V);
  return true;
}

bool ParseClock(const std::string& Text, EHostClock& Out) {
  if (Text == "real")
    Out = EHostClock::Real;
  else if (Text == "virtual")
    Out = EHostClock::Virtual;
  else
    return false;
  return true;
}

void LoadDefaults(FHostSettings& S) {
  S = FHostSettings();
  S.Disc = EnvOr("VMO_DISC", VMO_DEFAULT_DISC);
  S.Nand = EnvOr("VMO_NAND", DefaultNand());
  int Frames = -1;
  if (ParseFrames(EnvOr("VMO_FRAMES", ""), Frames)) S.Frames = Frames;
  const bool Display = HaveDisplay();
  S.Video = EnvOr("VMO_VIDEO", Display ? "window" : "null");
  S.Audio = EnvOr("VMO_AUDIO", "sdl");  // null when no sound device opens
  S.Input = EnvOr("VMO_INPUT", Display ? "sdl" : "none");
  ParseClock(EnvOr("VMO_CLOCK", "real"), S.Clock);
  S.InputMap = EnvOr("VMO_INPUT_MAP", "");
}

FHostSettings& Storage() {
  static FHostSettings S;
  static bool Loaded = false;
  if (!Loaded) {
    Loaded = true;
    LoadDefaults(S);
  }
  return S;
}

bool IsOneOf(const std::string& V, std::initializer_list<const char*> Plain, const char* Prefixed) {
  for (const char* P : Plain)
    if (V == P) return true;
  return Prefixed && V.rfind(Prefixed, 0) == 0 && V.size() > strlen(Prefixed);
}

}  // namespace

FHostSettings& HostSettings() { return Storage(); }

void HostResetSettings() { LoadDefaults(Storage()); }

bool HostParseOptions(int& Argc, char** Argv, std::string* Error) {
  FHostSettings& S = Storage();
  int Out = 1;
  bool Ok = true;
  bool OptionsEnded = false;
  for (int i = 1; i < Argc; ++i) {
    const char* A = Argv[i];
    // "--" ends the host options; it is taken out, and what follows is kept as is.
    if (!OptionsEnded && strcmp(A, "--") == 0) {
      OptionsEnded = true;
      continue;
    }
    if (OptionsEnded || strncmp(A, "--", 2) != 0) {
      Argv[Out++] = Argv[i];
      continue;
    }
    std::string Arg(A + 2);
    size_t Eq = Arg.find('=');
    std::string Name = Arg.substr(0, Eq);
    std::string Value = Eq == std::string::npos ? "" : Arg.substr(Eq + 1);
    bool Good = Eq != std::string::npos;
    if (!Good) {
    } else if (Name == "disc") {
      Good = !Value.empty();
      if (Good) S.Disc = Value;
    } else if (Name == "nand") {
      Good = !Value.empty();
      if (Good) S.Nand = Value;
    } else if (Name == "frames") {
      Good = ParseFrames(Value, S.Frames);
    } else if (Name == "video") {
      Good = IsOneOf(Value, {"null", "window"}, "png:");
      if (Good) S.Video = Value;
    } else if (Name == "audio") {
      Good = IsOneOf(Value, {"null", "sdl"}, "wav:");
      if (Good) S.Audio = Value;
    } else if (Name == "input") {
      Good = IsOneOf(Value, {"none", "sdl"}, "script:");
      if (Good) S.Input = Value;
    } else if (Name == "clock") {
      Good = ParseClock(Value, S.Clock);
    } else if (Name == "input-map") {
      Good = !Value.empty();
      if (Good) S.InputMap = Value;
    } else if (Name == "pending-reset") {
      S.PendingReset = Value == "1";
    } else if (Name == "pending-power") {
      S.PendingPower = Value == "1";
    } else {
      Good = false;
    }
    if (!Good) {
      if (Ok && Error) *Error = std::string("bad host option: ") + A;
      Ok = false;
      continue;
    }
    if (Name != "pending-reset" && Name != "pending-power") S.Options.push_back(A);
  }
  Argv[Out] = nullptr;
  Argc = Out;
  return Ok;
}
