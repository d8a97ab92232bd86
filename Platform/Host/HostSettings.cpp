#include "Platform/Host/HostSettings.h"

#include <cstdlib>
#include <cstring>
#include <utility>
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

bool IsOneOf(const std::string& V, std::initializer_list<const char*> Plain, const char* Prefixed) {
  for (const char* P : Plain)
    if (V == P) return true;
  return Prefixed && V.rfind(Prefixed, 0) == 0 && V.size() > strlen(Prefixed);
}

// Sets the option Name (without "--") to Value; false for an unknown name or a
// value the option does not take. The command line and the environment share it.
bool ApplyOption(FHostSettings& S, const std::string& Name, const std::string& Value) {
  if (Name == "disc") {
    if (Value.empty()) return false;
    S.Disc = Value;
  } else if (Name == "nand") {
    if (Value.empty()) return false;
    S.Nand = Value;
  } else if (Name == "frames") {
    return ParseFrames(Value, S.Frames);
  } else if (Name == "video") {
    if (!IsOneOf(Value, {"null", "window"}, "png:")) return false;
    S.Video = Value;
  } else if (Name == "audio") {
    if (!IsOneOf(Value, {"null", "sdl"}, "wav:")) return false;
    S.Audio = Value;
  } else if (Name == "input") {
    if (!IsOneOf(Value, {"none", "sdl"}, "script:")) return false;
    S.Input = Value;
  } else if (Name == "clock") {
    return ParseClock(Value, S.Clock);
  } else if (Name == "input-map") {
    if (Value.empty()) return false;
    S.InputMap = Value;
  } else {
    return false;
  }
  return true;
}

// The options an environment variable gives a default to.
struct FEnvOption {
  const char* Variable;
  const char* Option;
};
constexpr FEnvOption EnvOptions[] = {
    {"VMO_DISC", "disc"},   {"VMO_NAND", "nand"},   {"VMO_FRAMES", "frames"}, {"VMO_VIDEO", "video"},
    {"VMO_AUDIO", "audio"}, {"VMO_INPUT", "input"}, {"VMO_CLOCK", "clock"},   {"VMO_INPUT_MAP", "input-map"},
};

// Environment values an option cannot take, by option name, until the command
// line sets that option itself.
std::vector<std::pair<std::string, std::string>>& EnvErrors() {
  static std::vector<std::pair<std::string, std::string>> Errors;
  return Errors;
}

void LoadDefaults(FHostSettings& S) {
  S = FHostSettings();
  S.Disc = VMO_DEFAULT_DISC;
  S.Nand = DefaultNand();
  const bool Display = HaveDisplay();
  S.Video = Display ? "window" : "null";
  S.Audio = "sdl";  // null when no sound device opens
  S.Input = Display ? "sdl" : "none";
  EnvErrors().clear();
  for (const FEnvOption& E : EnvOptions) {
    const std::string Value = EnvOr(E.Variable, "");
    if (!Value.empty() && !ApplyOption(S, E.Option, Value))
      EnvErrors().emplace_back(E.Option, std::string("bad environment value: ") + E.Variable + "=" + Value);
  }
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

}  // namespace

FHostSettings& HostSettings() { return Storage(); }

const char* HostUsage() {
  return "Usage: vmo [host options] [--] [URL] [engine switches]\n"
         "Host options (each defaults to its environment variable):\n"
         "  --disc=DIR          VMO_DISC       the disc's root (default " VMO_DEFAULT_DISC ")\n"
         "  --nand=DIR          VMO_NAND       the flash memory's root\n"
         "  --frames=N          VMO_FRAMES     exit after N frames\n"
         "  --video=MODE        VMO_VIDEO      null | png:DIR | window\n"
         "  --audio=MODE        VMO_AUDIO      null | wav:FILE | sdl\n"
         "  --input=MODE        VMO_INPUT      none | script:FILE | sdl\n"
         "  --clock=MODE        VMO_CLOCK      real | virtual\n"
         "  --input-map=FILE    VMO_INPUT_MAP  the sdl input's map file\n"
         "  --help                             print this and exit\n"
         "  --                                 ends the host options\n";
}

void HostResetSettings() { LoadDefaults(Storage()); }

std::vector<std::string> HostOptionsForNextLife() {
  const FHostSettings& S = Storage();
  std::vector<std::string> Out;
  for (const std::string& O : S.Options)
    if (O.rfind("--frames=", 0) != 0) Out.push_back(O);
  // Given on the command line or by VMO_FRAMES, the limit goes on the next
  // life's command line, where it stands in place of the environment's.
  if (S.Frames >= 0) Out.push_back("--frames=" + std::to_string(S.Frames));
  return Out;
}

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
    if (strcmp(A, "--help") == 0) {
      S.Help = true;
      continue;
    }
    std::string Arg(A + 2);
    size_t Eq = Arg.find('=');
    std::string Name = Arg.substr(0, Eq);
    std::string Value = Eq == std::string::npos ? "" : Arg.substr(Eq + 1);
    bool Good = Eq != std::string::npos;
    if (!Good) {
    } else if (Name == "pending-reset") {
      S.PendingReset = Value == "1";
    } else if (Name == "pending-power") {
      S.PendingPower = Value == "1";
    } else {
      Good = ApplyOption(S, Name, Value);
    }
    if (!Good) {
      if (Ok && Error) *Error = std::string("bad host option: ") + A;
      Ok = false;
      continue;
    }
    if (Name != "pending-reset" && Name != "pending-power") {
      S.Options.push_back(A);
      // The command line's value stands in place of the environment's.
      auto& Errors = EnvErrors();
      for (size_t e = 0; e < Errors.size();)
        if (Errors[e].first == Name) Errors.erase(Errors.begin() + e); else ++e;
    }
  }
  // An environment value no option replaced is the same mistake as on the command line.
  if (Ok && !EnvErrors().empty()) {
    if (Error) *Error = EnvErrors().front().second;
    Ok = false;
  }
  Argv[Out] = nullptr;
  Argc = Out;
  return Ok;
}
