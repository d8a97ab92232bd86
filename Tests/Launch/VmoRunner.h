// Runs the real vmo for end-to-end tests: its own disc and flash directories,
// null video and audio, no input, no VMO_* variables from the environment, and
// --verbose (the start-up detail in "Dev: " lines) so tests can follow the internals.
#pragma once

#include "Tests/Support/ProcessRunner.h"
#include "Tests/Support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

inline std::vector<std::string> VmoArguments(const FTempDir& Disc, const FTempDir& Nand,
                                             const std::vector<std::string>& Args) {
  std::vector<std::string> All = {"--disc=" + Disc.Path(), "--nand=" + Nand.Path(), "--video=null", "--audio=null",
                                  "--input=none", "--verbose"};
  All.insert(All.end(), Args.begin(), Args.end());
  return All;
}

// The whole of a host file ("" when it cannot be read).
inline std::string ReadHostFile(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

// The sample disc that the test run's fixture writes.
inline std::string SampleDisc() { return VMO_SAMPLE_DISC; }

// How long one vmo run may take before it is killed: boots under the sanitizer
// on a loaded two-core machine take well over a minute.
constexpr int kVmoTimeLimitSeconds = 240;

// The start-up line naming how many native classes bound to the sample disc's
// packages: Engine's 244, Gameplay's 2, GUI's 53, zulBase's 51, zulAI's 18, zulCharacters' 2, zulEffects' 2, zulScripted's 3, zulHUD's 1,
// zulInventory's 3, zulMP's 4, zulEnvironment's 2, zulGameplay's 2 and zulVehicles' 1. One place, so a new class changes one number.
inline const char* const kBoundClassesLine = "Init: Native classes bound to their script packages: 404";

inline std::vector<std::string> VmoArgumentsOn(const std::string& Disc, const FTempDir& Nand,
                                               const std::vector<std::string>& Args) {
  std::vector<std::string> All = {"--disc=" + Disc, "--nand=" + Nand.Path(), "--video=null", "--audio=null",
                                  "--input=none", "--verbose"};
  All.insert(All.end(), Args.begin(), Args.end());
  return All;
}

inline FProcessResult RunVmoOn(const std::string& Disc, const FTempDir& Nand, const std::vector<std::string>& Args,
                               const std::vector<std::string>& Env = {}) {
  return RunProcess(VMO_EXE, VmoArgumentsOn(Disc, Nand, Args), Env, kVmoTimeLimitSeconds);
}

// How long a run that draws hundreds of frames in software may take: minutes
// in a sanitizer build on a machine that other builds keep busy.
constexpr int kLongVmoTimeLimitSeconds = 560;

inline FProcessResult RunLongVmoOn(const std::string& Disc, const FTempDir& Nand,
                                  const std::vector<std::string>& Args) {
  return RunProcess(VMO_EXE, VmoArgumentsOn(Disc, Nand, Args), {}, kLongVmoTimeLimitSeconds);
}

// Copies the sample disc into Disc, for a test that adds to it or changes it.
inline void CopySampleDisc(const FTempDir& Disc) {
  std::filesystem::copy(SampleDisc(), Disc.Path(),
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
}

// The flash folder that holds the system ini, as on a console where the game
// has run before (a first start makes it when it writes the system ini): the title's
// data folder, the game's folder (G for the first of the two, S for the
// second) and its System folder.
inline const std::string FLASH_SYSTEM = "title/00010000/564d4f45/data/S/System";
inline void MakeFlashSystemFolder(const FTempDir& Nand) {
  std::filesystem::create_directories(Nand.Path() + "/" + FLASH_SYSTEM);
}

// Replaces the section of the sample disc's game class Class ("DiscGame", the
// menu map's, or "DiscTestMapGame", the test map's) in the disc copy's system
// ini with Keys (lines "Key=Value\n"). The disc has a section for each, so that
// neither inherits the other's settings.
// Every file below the flash root, by its path there, with its bytes.
inline std::map<std::string, std::string> FlashFiles(const FTempDir& Nand) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> Files;
  for (const fs::directory_entry& E : fs::recursive_directory_iterator(Nand.Path()))
    if (E.is_regular_file()) {
      const std::string Rel = fs::relative(E.path(), Nand.Path()).string();
      Files[Rel] = Nand.ReadFile(Rel);
    }
  return Files;
}

inline void SetGameSection(const FTempDir& Disc, const std::string& Class, const std::string& Keys) {
  std::string Ini = Disc.ReadFile("System/Default.ini");
  const std::string Header = "[DiscTest." + Class + "]\n";
  if (const size_t At = Ini.find(Header); At != std::string::npos) {
    const size_t End = Ini.find("\n[", At + Header.size());
    Ini.erase(At, End == std::string::npos ? std::string::npos : End + 1 - At);
  }
  Disc.WriteFile("System/Default.ini", Ini + "\n" + Header + Keys);
}

// At its Frame-th tick the game of Class asks for URL.
inline void SetTraveller(const FTempDir& Disc, int Frame, const std::string& URL, const std::string& Class) {
  SetGameSection(Disc, Class, "TravelAtFrame=" + std::to_string(Frame) + "\nTravelURL=" + URL + "\n");
}

inline FProcessResult RunVmo(const FTempDir& Disc, const FTempDir& Nand, const std::vector<std::string>& Args,
                             const std::vector<std::string>& Env = {}) {
  return RunProcess(VMO_EXE, VmoArguments(Disc, Nand, Args), Env, kVmoTimeLimitSeconds);
}

inline std::vector<std::string> Lines(const std::string& Output) {
  std::vector<std::string> Out;
  std::istringstream S(Output);
  for (std::string L; std::getline(S, L);) Out.push_back(L);
  return Out;
}

// The text from "MEM1 arena " on of the arena line that begins with Prefix
// ("Dev: " at start-up, "Dev: At exit: " at the end).
inline std::string ArenaLine(const std::string& Output, const std::string& Prefix) {
  for (const std::string& L : Lines(Output))
    if (L.rfind(Prefix + "MEM1 arena ", 0) == 0) return L.substr(Prefix.size());
  return "";
}

// How many whole lines of Output equal Line.
inline int CountLines(const std::string& Output, const std::string& Line) {
  int N = 0;
  for (const std::string& L : Lines(Output)) N += L == Line;
  return N;
}

// How many lines of Output begin with Prefix.
inline int CountLinesStartingWith(const std::string& Output, const std::string& Prefix) {
  int N = 0;
  for (const std::string& L : Lines(Output)) N += L.rfind(Prefix, 0) == 0;
  return N;
}

// The index of the first whole line equal to Line at or after From, or -1.
inline int FindLine(const std::string& Output, const std::string& Line, int From = 0) {
  const std::vector<std::string> All = Lines(Output);
  for (int i = From < 0 ? 0 : From; i < int(All.size()); ++i)
    if (All[size_t(i)] == Line) return i;
  return -1;
}

// The index of each line in order, each after the one before; -1 from the
// first that is missing.
inline std::vector<int> FindInOrder(const std::string& Output, const std::vector<std::string>& Wanted) {
  std::vector<int> At;
  int From = 0;
  for (const std::string& W : Wanted) {
    const int I = From < 0 ? -1 : FindLine(Output, W, From);
    At.push_back(I);
    From = I < 0 ? -1 : I + 1;
  }
  return At;
}

// The sample disc's start URL (its title page over the menu map) without the
// boot intro: the main loop's frames are the start URL's, and a PNG run writes
// none of the intro's eighty-odd loading frames, which cost a sanitized run
// about as much as all the rest. For runs whose checks do not read the intro.
inline const char* const START_URL_WITHOUT_INTRO = "Menu_map?SKIPLOGOS?Menu=GUI.zul_DlgMenuPressStart";

constexpr const char* READY_LINE = "Init: Ready for reset (SIGHUP) and power (SIGINT, SIGTERM)";
