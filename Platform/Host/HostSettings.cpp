/*
 * Builds the run's settings in layers: built-in defaults, then the environment, then the command
 * line, each replacing the one before. One shared object is filled on first access, and
 * HostParseOptions then changes it and takes the host options out of Argv. The environment and the
 * command line go through the same ApplyOption, with a table of options supplying names, help and
 * error text. A bad environment value is held back until HostParseOptions, which reports it unless
 * an option replaced it. The remaining functions turn the settings back into text or into
 * arguments for a next life.
 */
#include "Platform/Host/HostSettings.h"

#include "Platform/Host/HostDisplay.h"
#include "Platform/Host/HostError.h"
#include "Platform/SC/SC.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <unistd.h>

#ifndef VMO_DEFAULT_DISC
// Has to be a string literal, since the option table joins it to the text around it at compile
// time. This relative path is used when the build defines none.
#define VMO_DEFAULT_DISC "SampleDisc"
#endif

namespace {

std::string EnvOr(const char* Name, const std::string& Default) {
  const char* V = getenv(Name);
  // A variable that is set but empty counts as unset.
  return V && *V ? std::string(V) : Default;
}

std::string DefaultNand() {
  const char* Xdg = getenv("XDG_DATA_HOME");
  if (Xdg && *Xdg) return std::string(Xdg) + "/vmo/nand";
  const char* Home = getenv("HOME");
  // Without HOME as well, the path starts at the current directory.
  return std::string(Home && *Home ? Home : ".") + "/.local/share/vmo/nand";
}

// A whole decimal number from Low to High.
bool ParseWhole(const std::string& Text, long Low, long High, long& Out) {
  // The length limit keeps the number within a 64-bit long, so strtol cannot overflow there.
  if (Text.empty() || Text.size() > 18) return false;
  char* End = nullptr;
  const long V = strtol(Text.c_str(), &End, 10);
  // Text left after the digits, as in "60x", refuses the whole value. Out is written only on
  // success, so a refused value leaves the caller's number alone.
  if (*End || V < Low || V > High) return false;
  Out = V;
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

bool ParseSwitch(const std::string& Text, bool& Out) {
  if (Text == "1" || Text == "yes" || Text == "on" || Text == "true")
    Out = true;
  else if (Text == "0" || Text == "no" || Text == "off" || Text == "false")
    Out = false;
  else
    return false;
  return true;
}

bool IsOneOf(const std::string& V, std::initializer_list<const char*> Plain, const char* Prefixed) {
  for (const char* P : Plain)
    if (V == P) return true;
  // Something must follow the prefix: "png:" alone is refused, "png:/tmp/frames" is taken.
  return Prefixed && V.rfind(Prefixed, 0) == 0 && V.size() > strlen(Prefixed);
}

// The host options: name, environment variable, the form of the value, what
// is valid (for errors), what it means and its default (for --help).
struct FOptionInfo {
  // Without the leading "--"; ApplyOption compares against the same spelling, and EnvErrors files
  // errors under it.
  const char* Name;
  const char* Variable;
  // A form starting with '[' marks a value that may be left out and brings its own '=', so
  // HostUsage adds none.
  const char* Form;
  // Completes the sentence "--name takes ..." in BadValue.
  const char* Valid;
  // May hold line breaks; HostUsage indents the lines after them.
  const char* Meaning;
};
// A new option needs a row here and a branch in ApplyOption. Without the row its name is refused
// as unknown; without the branch its values are refused. The order of the rows is the order of the
// help.
constexpr FOptionInfo Infos[] = {
    {"disc", "VMO_DISC", "DIR", "a folder", "the disc's root\n(default: the sample disc, " VMO_DEFAULT_DISC ")"},
    {"nand", "VMO_NAND", "DIR", "a folder",
     "the flash memory's root, where saves and settings go\n"
     "(default: $XDG_DATA_HOME/vmo/nand, else ~/.local/share/vmo/nand)"},
    {"frames", "VMO_FRAMES", "N", "a whole number from 0 to 2147483647",
     "end the run after N frames (default: run until closed)"},
    {"video", "VMO_VIDEO", "null|draw|png:DIR|window", "null, draw, png:DIR or window",
     "where frames go: nowhere; drawn, then dropped; each frame\n"
     "as DIR/frame-NNNNNN.png; or a window (default: window when\n"
     "a display answers, else null)"},
    {"audio", "VMO_AUDIO", "null|wav:FILE|sdl", "null, wav:FILE or sdl",
     "where sound goes: nowhere; a WAV file; or the sound device\n"
     "(default: sdl, falling back to null when no device opens)"},
    {"input", "VMO_INPUT", "none|script:FILE|sdl", "none, script:FILE or sdl",
     "where controller input comes from: nothing; a script\n"
     "(below); or the window's keyboard and mouse and game\n"
     "controllers (default: sdl with a display, else none)"},
    {"input-map", "VMO_INPUT_MAP", "FILE", "a file name",
     "what keys, mouse and pad buttons do under sdl\n(lines \"key Space = A\"; see the README)"},
    {"clock", "VMO_CLOCK", "real|virtual", "real or virtual",
     "real: 60 frames a second; virtual: no waiting, each frame\n"
     "advances time by 1/60 s (reproducible runs) (default: real)"},
    {"verbose", "VMO_VERBOSE", "[=1|0]", "1 or 0",
     "keep the start-up detail in the log: arenas, heaps,\nfile managers, start-up stages (default: 0)"},
};

const FOptionInfo* FindInfo(const std::string& Name) {
  for (const FOptionInfo& I : Infos)
    if (Name == I.Name) return &I;
  return nullptr;
}

// Sets the option Name (without "--") to Value; false for an unknown name or a
// value the option does not take. The command line and the environment share it.
bool ApplyOption(FHostSettings& S, const std::string& Name, const std::string& Value) {
  long N = 0;
  if (Name == "disc") {
    // "--disc=" is a mistake, not a request for the default. An empty environment variable does
    // not get this far, since LoadDefaults skips it.
    if (Value.empty()) return false;
    S.Disc = Value;
  } else if (Name == "nand") {
    if (Value.empty()) return false;
    S.Nand = Value;
  } else if (Name == "frames") {
    // The upper limit is the largest value a 32-bit int holds, so the cast below loses nothing.
    if (!ParseWhole(Value, 0, 0x7fffffff, N)) return false;
    S.Frames = int(N);
  } else if (Name == "video") {
    if (!IsOneOf(Value, {"null", "draw", "window"}, "png:")) return false;
    S.Video = Value;
    // Set for the environment as well as the command line. HostDescribeOutputs uses it to tell a
    // chosen "null" from one that stands for a missing display.
    S.bVideoChosen = true;
  } else if (Name == "audio") {
    if (!IsOneOf(Value, {"null", "sdl"}, "wav:")) return false;
    S.Audio = Value;
    // Lets HostDescribeOutputs add "if one opens" when sdl is merely the default.
    S.bAudioChosen = true;
  } else if (Name == "input") {
    if (!IsOneOf(Value, {"none", "sdl"}, "script:")) return false;
    S.Input = Value;
    S.bInputChosen = true;
  } else if (Name == "clock") {
    return ParseClock(Value, S.Clock);
  } else if (Name == "input-map") {
    if (Value.empty()) return false;
    S.InputMap = Value;
  } else if (Name == "verbose") {
    return ParseSwitch(Value, S.Verbose);
  } else {
    return false;
  }
  return true;
}

// Variables that only the environment sets (they act before the command line is
// read, or belong to the console's settings): checked like options.
struct FEnvOnly {
  const char* Variable;
  bool (*Check)(const std::string& Value);
  // A function, not a string, because the list of languages is fetched at run time.
  std::string (*Valid)();
};
bool CheckArena(const std::string& V) {
  long N = 0;
  // Only the form and range are checked; the number is dropped and not kept in the settings.
  return ParseWhole(V, 4, 4095, N);
}
// The limits stand in CheckArena, here and in the text of HostUsage, and have to change together.
std::string ArenaRange() { return "a whole number of MB from 4 to 4095"; }
bool CheckLanguage(const std::string& V) { return SCHostParseLanguage(V.c_str(), nullptr); }
std::string KnownLanguages() { return std::string("one of ") + SCHostKnownLanguages(); }
bool CheckAspect(const std::string& V) { return SCHostParseAspect(V.c_str(), nullptr); }
std::string Aspects() { return "4:3 or 16:9"; }
constexpr FEnvOnly EnvOnly[] = {
    {"VMO_MEM1_MB", CheckArena, ArenaRange},
    {"VMO_MEM2_MB", CheckArena, ArenaRange},
    {"VMO_LANGUAGE", CheckLanguage, KnownLanguages},
    {"VMO_ASPECT", CheckAspect, Aspects},
};

std::string BadValue(const char* What, const std::string& Given, const std::string& Subject, const std::string& Valid) {
  // For "--frames=abc" this gives "bad host option: --frames=abc (--frames takes a whole number
  // from 0 to 2147483647; see vmo --help)".
  return std::string(What) + ": " + Given + " (" + Subject + " takes " + Valid + "; " + HOST_SEE_HELP + ")";
}

// Environment values an option cannot take, by option name, until the command
// line sets that option itself.
std::vector<std::pair<std::string, std::string>>& EnvErrors() {
  static std::vector<std::pair<std::string, std::string>> Errors;
  return Errors;
}

void LoadDefaults(FHostSettings& S) {
  // Starts from a fresh object, so a reload also drops recorded options and the flags set by an
  // earlier command line.
  S = FHostSettings();
  S.Disc = VMO_DEFAULT_DISC;
  S.Nand = DefaultNand();
  // Done before the environment is read, so the connection is tried even when VMO_VIDEO and
  // VMO_INPUT make the choice. One answer sets both the video and the input default.
  const bool Display = HostDisplayReachable(&S.NoDisplayReason);
  if (Display) S.NoDisplayReason.clear();
  S.Video = Display ? "window" : "null";
  S.Audio = "sdl";  // null when no sound device opens
  S.Input = Display ? "sdl" : "none";
  // A reload would otherwise report the errors of the earlier load again.
  EnvErrors().clear();
  for (const FOptionInfo& I : Infos) {
    const std::string Value = EnvOr(I.Variable, "");
    // A refused value leaves the default in place. The error is filed under the option's name, so
    // that HostParseOptions can drop it when the command line sets that option.
    if (!Value.empty() && !ApplyOption(S, I.Name, Value))
      EnvErrors().emplace_back(I.Name, BadValue("bad environment value", std::string(I.Variable) + "=" + Value,
                                                I.Variable, I.Valid));
  }
  for (const FEnvOnly& E : EnvOnly) {
    const std::string Value = EnvOr(E.Variable, "");
    // Filed under an empty name, which no accepted option has, so the command line cannot clear
    // these errors.
    if (!Value.empty() && !E.Check(Value))
      EnvErrors().emplace_back("", BadValue("bad environment value", std::string(E.Variable) + "=" + Value,
                                            E.Variable, E.Valid()));
  }
}

FHostSettings& Storage() {
  static FHostSettings S;
  static bool Loaded = false;
  if (!Loaded) {
    // Set before loading, so a call to HostSettings during the load would get the partly filled
    // object instead of starting the load again.
    Loaded = true;
    LoadDefaults(S);
  }
  return S;
}

}  // namespace

// The reference is to the live object: a caller's change is seen by later readers, such as
// HostClockMode.
FHostSettings& HostSettings() { return Storage(); }

std::string HostUsage() {
  std::string Text =
      "Usage: vmo [host options] [--] [URL] [engine switches]\n"
      "\n"
      "Runs the game on the disc (by default the sample disc the build wrote). The log\n"
      "goes to standard output; errors go to standard error as \"vmo: ...\".\n"
      "\n"
      "Host options (each defaults to its environment variable):\n";
  for (const FOptionInfo& I : Infos) {
    std::string Left = std::string("  --") + I.Name + (I.Form[0] == '[' ? "" : "=") + I.Form;
    // A form too wide for the first column puts its meaning on the next line.
    if (Left.size() >= 32) Left += "\n";
    // Pads the option to a column of 32 characters. "  --frames=N" has 12 and gets 20 spaces; the
    // form of --video makes 34, so it gets a line break and then 32 spaces.
    Left.resize(Left.back() == '\n' ? Left.size() + 32 : 32, ' ');
    std::string Meaning = std::string(I.Variable) + ": " + I.Meaning;
    // The step of 33 passes the line break and the 32 spaces just put in; without it the search
    // would find the same break again and not end.
    for (size_t P = 0; (P = Meaning.find('\n', P)) != std::string::npos; P += 33) Meaning.replace(P, 1, "\n" + std::string(32, ' '));
    Text += Left + Meaning + "\n";
  }
  Text +=
      "  -h, --help, help              print this and exit\n"
      "  --version                     print the commit vmo was built from and exit\n"
      "  --                            ends the host options\n"
      "\n"
      "Environment only:\n"
      "  VMO_MEM1_MB, VMO_MEM2_MB      arena sizes in MB, 4 to 4095 (default 64 and 256)\n"
      "  VMO_LANGUAGE                  the console's language (default english):\n"
      "                                ";
  Text += SCHostKnownLanguages();
  Text +=
      "\n"
      "  VMO_ASPECT                    the console's aspect ratio: 4:3 or 16:9 (default 4:3)\n"
      "\n"
      "The first argument that is not a host option is the start URL, a map with\n"
      "options (\"Map?Option=Value?...\"); without one the game starts at the menu,\n"
      "\"Menu_map?Menu=GUI.zul_DlgMenuPressStart\". Engine switches follow it:\n"
      "  -NOSOUND      no audio device\n"
      "  LANG=det      the game's language (int, det, frt, est, itt, ...)\n"
      "  INI=FILE      the system ini, a file of the disc's System folder (default orbgame.ini)\n"
      "\n"
      "Examples:\n"
      "  vmo --video=png:/tmp/frames --frames=60 --clock=virtual\n"
      "  vmo --input=script:moves.txt DiscTestMap -NOSOUND LANG=det\n"
      "\n"
      "Input script (--input=script:FILE): one event a line, \"FRAME COMMAND ARGUMENTS\",\n"
      "frames never going down, '#' starting a comment; events of frame N happen at its\n"
      "start. Commands: connect CH, disconnect CH, press CH BUTTON..., release CH\n"
      "BUTTON..., stick CH X Y, pointer CH X Y VALID, acc CH X Y Z, sidestickacc CH X Y Z,\n"
      "attach CH, detach CH, probe CH CODE, battery CH LEVEL, padpress PORT BUTTON...,\n"
      "padrelease PORT BUTTON... (CH and PORT 0 to 3; remote buttons A B 1 2 Plus Minus\n"
      "Home Up Down Left Right C Z). For example:\n"
      "  0 connect 0\n"
      "  0 attach 0\n"
      "  30 press 0 A       # press A at frame 30\n"
      "  35 release 0 A\n"
      "  40 stick 0 0 1     # stick up\n"
      "\n"
      "Exit status: 0 after a run that used everything it asked for; 1 when the run\n"
      "cannot start, an output or input asked for cannot be opened, or a package, map\n"
      "or ini the run asked for or its game needs was refused or missing (the run goes\n"
      "on as far as it can: a start map that gives no level is replaced by Entry), the\n"
      "first such file named in one \"vmo: ...\" line; 2 for a bad option, start URL or\n"
      "environment value.\n";
  return Text;
}

// The environment is read and the display tried again; values from the command line are lost until
// HostParseOptions runs once more.
void HostResetSettings() { LoadDefaults(Storage()); }

std::vector<std::string> HostOptionsForNextLife() {
  const FHostSettings& S = Storage();
  std::vector<std::string> Out;
  // Options holds the accepted arguments as given and in order, so an option given twice ends with
  // the same value in the next life. The frame limit is left out because the current one is added
  // below.
  for (const std::string& O : S.Options)
    if (O.rfind("--frames=", 0) != 0) Out.push_back(O);
  // Given on the command line or by VMO_FRAMES, the limit goes on the next
  // life's command line, where it stands in place of the environment's.
  if (S.Frames >= 0) Out.push_back("--frames=" + std::to_string(S.Frames));
  // The next life continues the run's outputs (the WAV file keeps this life's sound).
  Out.push_back("--later-life=1");
  return Out;
}

bool HostParseOptions(int& Argc, char** Argv, std::string* Error) {
  FHostSettings& S = Storage();
  // The slot for the next argument to keep, starting after the program name. It does not pass i,
  // so the list can be packed in place without overwriting an argument still to be read.
  int Out = 1;
  bool Ok = true;
  bool OptionsEnded = false;
  auto Fail = [&](const std::string& Message) {
    // The first mistake is the one reported. Parsing goes on after it, so later options still take
    // effect and Argv is still packed.
    if (Ok && Error) *Error = Message;
    Ok = false;
  };
  for (int i = 1; i < Argc; ++i) {
    const char* A = Argv[i];
    // "--" ends the host options; it is taken out, and what follows is kept as is.
    if (!OptionsEnded && strcmp(A, "--") == 0) {
      OptionsEnded = true;
      continue;
    }
    // "-h", and "help" where the start URL would stand (a map by that name
    // still starts after "--"), ask for the help as "--help" does.
    if (!OptionsEnded && (strcmp(A, "-h") == 0 || (Out == 1 && strcmp(A, "help") == 0))) {
      S.Help = true;
      continue;
    }
    // Single-dash switches stay for the engine: "vmo --frames=60 Map -NOSOUND" leaves "vmo Map
    // -NOSOUND" and an Argc of 3.
    if (OptionsEnded || strncmp(A, "--", 2) != 0) {
      Argv[Out++] = Argv[i];
      continue;
    }
    if (strcmp(A, "--help") == 0) {
      S.Help = true;
      continue;
    }
    if (strcmp(A, "--version") == 0) {
      S.Version = true;
      continue;
    }
    std::string Arg(A + 2);
    size_t Eq = Arg.find('=');
    // The first '=' divides name and value, so "--disc=a=b" names the folder "a=b". Without one,
    // the whole text is the name.
    std::string Name = Arg.substr(0, Eq);
    std::string Value = Eq == std::string::npos ? "" : Arg.substr(Eq + 1);
    // A bare --verbose switches the detail on.
    // (A string made whole and moved in: assigning the literal trips GCC 12's
    // false -Wrestrict warning on the string's replace at -O3.)
    if (Name == "verbose" && Eq == std::string::npos) Value = std::string(1, '1'), Eq = Arg.size();
    const FOptionInfo* Info = FindInfo(Name);
    // Handled before the table lookup, so these names are absent from the help, have no
    // environment variable and are not recorded in Options. The value "1" sets the flag and any
    // other clears it.
    if (Name == "pending-reset" || Name == "pending-power" || Name == "later-life") {
      (Name == "pending-reset" ? S.PendingReset : Name == "pending-power" ? S.PendingPower : S.bLaterLife) =
          Value == "1";
      continue;
    }
    if (!Info) {
      Fail(std::string("unknown host option: ") + A + " (" + HOST_SEE_HELP + ")");
      continue;
    }
    // An option without '=' is refused even if an empty value would be its only fault. A bare
    // --verbose passes because Eq was moved off npos above.
    if (Eq == std::string::npos || !ApplyOption(S, Name, Value)) {
      Fail(BadValue("bad host option", A, std::string("--") + Name, Info->Valid));
      continue;
    }
    // Recorded only once accepted, so HostOptionsForNextLife does not pass on a refused argument.
    S.Options.push_back(A);
    // The command line's value stands in place of the environment's.
    std::erase_if(EnvErrors(), [&Name](const auto& E) { return E.first == Name; });
  }
  // An environment value no option replaced is the same mistake as on the command line.
  if (Ok && !EnvErrors().empty()) Fail(EnvErrors().front().second);
  // Keeps the rule that argv ends with a null pointer. Argv needs room for that entry, as the
  // array given to main has.
  Argv[Out] = nullptr;
  Argc = Out;
  return Ok;
}

std::string HostDescribeOutputs() {
  const FHostSettings& S = HostSettings();
  // Cuts off the prefix: "png:" has 4 characters and "script:" has 7, so "script:moves.txt" is
  // shown as "script moves.txt".
  auto After = [](const std::string& V, size_t N) { return V.substr(N); };
  std::string Video = S.Video == "window"                 ? "a window"
                      : S.Video == "draw"                 ? "drawn and dropped (draw)"
                      : S.Video.rfind("png:", 0) == 0 ? "PNG files in " + After(S.Video, 4)
                                                      : "nowhere (null)";
  // The reason is added when null came from the missing display, not when the user asked for it.
  if (S.Video == "null" && !S.bVideoChosen && !S.NoDisplayReason.empty()) Video += " since " + S.NoDisplayReason;
  const std::string Audio = S.Audio == "sdl" ? (S.bAudioChosen ? "the sound device" : "the sound device, if one opens")
                            : S.Audio.rfind("wav:", 0) == 0 ? "WAV file " + After(S.Audio, 4)
                                                            : "nowhere (null)";
  std::string Input = S.Input == "sdl" ? "the window's keyboard and mouse, and game controllers"
                      : S.Input.rfind("script:", 0) == 0 ? "script " + After(S.Input, 7)
                                                         : "none";
  if (S.Input == "sdl" && !S.InputMap.empty()) Input += " mapped by " + S.InputMap;
  return "video to " + Video + "; audio to " + Audio + "; input from " + Input;
}
