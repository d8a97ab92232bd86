// The home-button menu built into the program (the module "OrbHomeMenu"): it
// keeps the module protocol (start and stop functions, "rso_Init" with the
// allocate, free and load-file functions, "rso_ShowMenu" returning when the
// menu closes, files asked for by name) and offers Resume, Reset and Return to
// menu on a plain screen in the ROM font, with the system ini this run reads
// on a line below them. Up and Down choose, A takes the
// choice, B or HOME resumes. A pending power or reset request closes it.
#include "OrbDrv/OrbHomeMenu.h"

#include "Core/CoreInit.h"
#include "Core/Foundation/FileManager.h"
#include "GXRender/VideoBase.h"
#include "OrbDrv/OrbDVDError.h"
#include "OrbDrv/OrbFont.h"
#include "Platform/GX/GX.h"
#include "Platform/Media/RSO.h"
#include "Platform/OS/OS.h"
#include "Platform/PAD/KPAD.h"
#include "Platform/PAD/WPAD.h"
#include "Platform/VI/VIPresenter.h"

#include <cstdio>

namespace {

void* (*MenuAlloc)(unsigned int) = nullptr;
void (*MenuFree)(void*) = nullptr;
void* (*MenuLoadFile)(char*) = nullptr;
bool Started = false;

void MenuProlog() { Started = true; }
void MenuEpilog() {
  Started = false;
  MenuAlloc = nullptr, MenuFree = nullptr, MenuLoadFile = nullptr;
}

void MenuInit(void* (*Alloc)(unsigned int), void (*Free)(void*), void* (*LoadFile)(char*)) {
  MenuAlloc = Alloc, MenuFree = Free, MenuLoadFile = LoadFile;
}

const char* const Items[] = {"Resume", "Reset", "Return to menu"};
constexpr INT NumItems = 3;

void DrawMenu(OrbFont* Font, INT Selected) {
  // The menu's frames are not the main loop's: they are named for what they are.
  const char* const Kind = VIHostSetFrameKind("home");
  OrbBase::BeforeRender();
  OrbBase::ClearFrameBuffer();
  Font->Begin();
  // The ROM font's own set-up shows the glyph sheet's colour alone: the menu
  // tints each line's glyphs by the colour it asks for (sheet x material).
  GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO);
  const FLOAT X = FLOAT(OrbBase::GetRenderModeObj()->viWidth) / 2;
  Font->DrawString(X, 150, "HOME Menu", GXColor{255, 255, 255, 255}, OrbFont::JUSTIFY_Centre);
  for (INT i = 0; i < NumItems; ++i) {
    const GXColor C = i == Selected ? GXColor{255, 210, 60, 255} : GXColor{160, 160, 160, 255};
    Font->DrawString(X, 230 + 40 * FLOAT(i), Items[i], C, OrbFont::JUSTIFY_Centre);
  }
  char Settings[160];
  HomeMenuSettingsLine(Settings, sizeof(Settings));
  Font->DrawString(X, 230 + 40 * FLOAT(NumItems) + 30, Settings, GXColor{110, 110, 110, 255}, OrbFont::JUSTIFY_Centre);
  OrbBase::DoneRender(true);
  VIHostSetFrameKind(Kind);
  if (GOrbSystemScreenFrameEnd) GOrbSystemScreenFrameEnd();
}

// Buttons newly pressed on the first remote since the last read.
DWORD NewPresses() {
  KPADStatus Samples[KPAD_MAX_SAMPLES];
  const int32_t N = KPADRead(0, Samples, KPAD_MAX_SAMPLES);
  DWORD Pressed = 0;
  for (int32_t i = 0; i < N; ++i) Pressed |= Samples[i].Pressed;
  return Pressed;
}

INT MenuShow() {
  if (!Started || !MenuLoadFile) return 0;
  // The menu's sound bank: the largest file, held while the menu is open.
  void* Sound = MenuLoadFile(const_cast<char*>("/Media/homebutton/Roland/gm16adpcm.pcm"));
  OrbFont* Font = new OrbFont(true);
  OSReport("Home menu: open\n");
  INT Selected = 0;
  NewPresses();  // what was pressed before the menu opened is not for it
  for (;;) {
    DrawMenu(Font, Selected);
    if (GOrbShouldShutdown || GOrbShouldRestart || GOrbShouldReturnToMenu) break;
    const DWORD Pressed = NewPresses();
    if (Pressed & (WPAD_BUTTON_HOME | WPAD_BUTTON_B)) break;
    if (Pressed & WPAD_BUTTON_UP) Selected = (Selected + NumItems - 1) % NumItems;
    if (Pressed & WPAD_BUTTON_DOWN) Selected = (Selected + 1) % NumItems;
    if (Pressed & WPAD_BUTTON_A) {
      if (Selected == 1) GOrbShouldRestart = 1;
      if (Selected == 2) GOrbShouldReturnToMenu = 1;
      break;
    }
  }
  OSReport("Home menu: %s\n", GOrbShouldRestart        ? "reset"
                              : GOrbShouldReturnToMenu ? "return to menu"
                                                       : "resume");
  delete Font;
  if (Sound) MenuFree(Sound);
  return 0;
}

const RSOExportEntry Exports[] = {
    {"rso_Init", reinterpret_cast<void*>(&MenuInit)},
    {"rso_ShowMenu", reinterpret_cast<void*>(&MenuShow)},
};
const RSOBuiltInModule BuiltInMenu = {"OrbHomeMenu", MenuProlog, MenuEpilog, Exports, 2};

}  // namespace

void HomeMenuSettingsLine(char* Out, INT Size) {
  if (Size <= 0) return;
  const TCHAR* Origin = GFileManager && GIni[0] ? GFileManager->FileOrigin(GIni) : nullptr;
  snprintf(Out, size_t(Size), "Settings: %s (%s)", GIni[0] ? GIni : "none", Origin ? Origin : "missing");
}

void RegisterBuiltInHomeMenu() { RSORegisterBuiltInModule(&BuiltInMenu); }
