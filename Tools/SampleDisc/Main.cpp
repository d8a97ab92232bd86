// SampleDisc <directory>: writes a small disc that one life of vmo runs on.
//
//   System/Default.ini        the system ini's defaults (copied to orbgame.ini in
//                             flash memory on the first start)
//   System/DefUser.ini        the user ini's defaults
//   System/Version.ini        the build label
//   System/GUI.int            the interface's English texts (the loading screen's)
//   System/Engine.int         the engine's English texts (travel errors, progress)
//   Maps/Menu_map.prl         the menu map's preload list
//   Mem/Menu_map.mem          the menu map's heap budget (big-endian unit counts)
//   Music/Theme.dsp           music, DSP-ADPCM at 32 kHz, looping: 4 s of 1280 Hz
//   Music/Theme-frt.dsp       its localised version: 4 s of 1600 Hz, looping
//   Music/Short.dsp           a short track that plays once: 20,000 bytes of 500 Hz
//
// Files are written whole; a file already there is replaced. Nothing else in the
// directory is touched.
#include "Platform/Host/ByteOrder.h"
#include "Tools/SoundKit/DspAdpcmEncoder.h"

#include <cstdint>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char DEFAULT_INI[] =
    "[Core.System]\n"
    "PurgeCacheDays=30\n"
    "SavePath=../Profiles/Save\n"
    "CachePath=../Cache\n"
    "CacheExt=.uxx\n"
    "Paths=../System/*.u\n"
    "Paths=../Maps/*.zulmap\n"
    "Suppress=DevLoad\n"
    "Suppress=DevSave\n"
    "Suppress=Dev\n"
    "\n"
    "[Engine.Engine]\n"
    "GameEngine=Engine.GameEngine\n"
    "ViewportManager=OrbDrv.OrbClient\n"
    "Input=Engine.Input\n"
    "Console=Engine.Console\n"
    "Canvas=Engine.Canvas\n"
    "RenderDevice=GXDrv.GXRenderDevice\n"
    "AudioDevice=OrbAudio.OrbAudioSubsystem\n"
    "DefaultGame=Engine.GameInfo\n"
    "LoadSaveManager=OrbDrv.OrbLoadSaveManager\n"
    "GUIController=GUI.GUIController\n"
    "\n"
    // Terrain decoration layers are drawn.
    "[OrbDrv.OrbClient]\n"
    "DecoLayers=True\n"
    "\n"
    "[Engine.GameEngine]\n"
    "MainMenuClass=GUI.zul_DlgMenuPressStart\n"
    "\n"
    "[Engine.LevelInfo]\n"
    "bUtilizePreloadLog=True\n"
    "\n"
    "[URL]\n"
    "Protocol=vmo\n"
    "ProtocolDescription=Vmo protocol\n"
    "Name=Player\n"
    "Map=Entry.zulmap\n"
    "LocalMap=Menu_map.zulmap\n"
    "Host=\n"
    "Portal=\n"
    "MapExt=zulmap\n"
    "SaveExt=usa\n"
    "Port=7777\n"
    "\n"
    // The test package's games: each has its own travel settings, so that the
    // test map's game never inherits the menu map's (and travels to itself).
    "[DiscTest.DiscGame]\n"
    "TravelAtFrame=0\n"
    "TravelURL=\n"
    "\n"
    "[DiscTest.DiscTestMapGame]\n"
    "TravelAtFrame=0\n"
    "TravelURL=\n"
    "\n"
    "[DiscTest.DiscKineticGame]\n"
    "TravelAtFrame=0\n"
    "TravelURL=\n"
    "\n"
    "[DiscTest.DiscOutdoorGame]\n"
    "TravelAtFrame=0\n"
    "TravelURL=\n"
    "\n"
    // The test map's sound maker: the frames at which it hands the player its
    // sound and its damaged sound (0: never).
    "[DiscTest.DiscSoundMaker]\n"
    "PlayAtFrame=30\n"
    "DamagedAtFrame=0\n"
    "MusicAtFrame=20\n"
    "\n"
    "[DiscTest.DiscAmbientSound]\n"
    "bSilenced=False\n"
    "\n"
    // The test map's saver: the save it makes and loads, the label it gives
    // the profile, and the frames at which it saves and loads (0: never).
    "[DiscTest.DiscSaver]\n"
    "SaveName=Tester\n"
    "Label=Saved by the test map\n"
    "SaveAtFrame=0\n"
    "LoadAtFrame=0\n";

// The user ini's defaults: the player's input settings and the Remote's key
// bindings (the stick axes shaped, Home opening the home menu) with the
// aliases they call.
const char DEFUSER_INI[] =
    "[Engine.PlayerInput]\n"
    "MouseSensitivity=3.0\n"
    "\n"
    "[Engine.Input]\n"
    "Aliases[0]=(Alias=Fire,Command=\"Button bFire\")\n"
    "Aliases[1]=(Alias=Use,Command=\"Pulse bUse\")\n"
    "Aliases[2]=(Alias=Jump,Command=\"Button bJump\")\n"
    "OrbA=Fire\n"
    "OrbB=Use\n"
    "OrbC=Jump\n"
    "OrbHome=HOMEMENU\n"
    "JoyU=Axis aBaseX SpeedBase=0.95 DeadZone=0.25 SmoothingExponent=1.5\n"
    "JoyV=Axis aBaseY SpeedBase=500 DeadZone=0.3 MinSpeed=100 MaxSpeedThreshold=0.85 SmoothingExponent=1.5\n"
    "JoyX=Axis aStrafe SpeedBase=500 DeadZone=0.3 MinSpeed=100 MaxSpeedThreshold=0.85 SmoothingExponent=1.5\n"
    "JoyY=Axis aLookUp SpeedBase=1.5 DeadZone=0.25 SmoothingExponent=1.5\n";

const char VERSION_INI[] =
    "[Version]\n"
    "BuildLabel=Sample disc\n";

// The interface's English texts: the loading screen's, also drawn at exit.
const char GUI_INT[] =
    "[OrbLoadingScreen]\n"
    "Text=Loading...\n";

// The engine's English texts: the errors of travel and the progress lines of
// a connection and of one cancelled.
const char ENGINE_INT[] =
    "[Errors]\n"
    "InvalidLink=Invalid link file %s\n"
    "InvalidUrl=Invalid URL: %s\n"
    "ServerOpen=Servers cannot open network URLs\n"
    "\n"
    "[Progress]\n"
    "VmoConnectingURLWithIP=Connecting to %s (%s)\n"
    "VmoStateLoading=Loading\n"
    "VmoStateConnecting=Connecting\n"
    "CancelledConnect=Connection cancelled\n";

// Objects the menu map needs: what the core holds already, one of a package
// that is not on the disc yet (skipped), and a save game (never preloaded).
const char MENU_PRELOAD_LIST[] =
    "RESOURCE:  [Class Core.Object] [Class Core.Class] [CACHED]\n"
    "RESOURCE:  [Class Core.Package] [Class Core.Class] [NOT-CACHED]\n"
    "RESOURCE:  [Package Core] [Class'Core.Package] [NOT-CACHED]\n"
    "RESOURCE:  [Engine.Texture MenuTextures.Logo] [Class Engine.Texture] [NOT-CACHED]\n"
    "RESOURCE:  [Engine.Level SP_SAVE_GAME.MyLevel] [Class Engine.Level] [NOT-CACHED]\n";

// Unit size → units of the menu map's heap budget.
const std::pair<int, uint32_t> MENU_BUDGET[] = {
    {24, 2048}, {28, 4096}, {32, 16384}, {40, 8192}, {48, 4096}, {64, 4096},
    {68, 4096}, {72, 8192}, {96, 4096},  {128, 2048}, {144, 2048},
};

// The heap budget file: one big-endian 32-bit count per size class of 4 bytes
// (class i holds blocks of up to 4·(i+1) bytes), 256 classes.
std::string HeapBudget(const std::pair<int, uint32_t>* Begin, const std::pair<int, uint32_t>* End) {
  std::string Bytes(256 * 4, '\0');
  for (auto* B = Begin; B != End; ++B) HostWriteBE32(&Bytes[size_t(B->first / 4 - 1) * 4], B->second);
  return Bytes;
}

// A music file: Count samples of a sine of Period samples at 32 kHz, encoded
// whole (looping over all of it when Loop is set).
std::string Music(uint32_t Count, uint32_t Period, bool Loop) {
  std::vector<int16_t> Samples(Count);
  for (uint32_t i = 0; i < Count; i++)
    Samples[i] = int16_t(std::lround(6000.0 * std::sin(2.0 * std::numbers::pi * double(i % Period) / double(Period))));
  const std::vector<uint8_t> Bytes = DspAdpcmEncode(Samples, 32000, Loop, 0, Count - 1).Bytes;
  return std::string(Bytes.begin(), Bytes.end());
}

bool Write(const fs::path& Root, const std::string& Rel, const std::string& Bytes) {
  const fs::path Path = Root / Rel;
  std::error_code Ec;
  fs::create_directories(Path.parent_path(), Ec);
  std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
  Out.write(Bytes.data(), std::streamsize(Bytes.size()));
  Out.close();
  if (!Out) {
    fprintf(stderr, "SampleDisc: cannot write %s\n", Path.string().c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int Argc, char** Argv) {
  if (Argc != 2) {
    fprintf(stderr, "usage: SampleDisc <directory>\n");
    return 2;
  }
  const fs::path Root = Argv[1];
  bool Ok = true;
  Ok &= Write(Root, "System/Default.ini", DEFAULT_INI);
  Ok &= Write(Root, "System/DefUser.ini", DEFUSER_INI);
  Ok &= Write(Root, "System/Version.ini", VERSION_INI);
  Ok &= Write(Root, "System/GUI.int", GUI_INT);
  Ok &= Write(Root, "System/Engine.int", ENGINE_INT);
  Ok &= Write(Root, "Maps/Menu_map.prl", MENU_PRELOAD_LIST);
  Ok &= Write(Root, "Mem/Menu_map.mem", HeapBudget(std::begin(MENU_BUDGET), std::end(MENU_BUDGET)));
  Ok &= Write(Root, "Music/Theme.dsp", Music(128000, 25, true));
  Ok &= Write(Root, "Music/Theme-frt.dsp", Music(128000, 20, true));
  // 2,488 frames of 14 samples after the 96-byte header: 20,000 bytes.
  Ok &= Write(Root, "Music/Short.dsp", Music(2488 * 14, 64, false));

  // The physics assets' folder; the ScriptPackages tool writes the disc
  // figure's asset into it.
  {
    std::error_code Ec;
    fs::create_directories(Root / "KineticData", Ec);
    Ok &= !Ec;
  }

  // The disc's script packages ("System/Core.u", …) are written by the
  // ScriptPackages tool, which the build and the test fixture run after this.

  return Ok ? 0 : 1;
}
