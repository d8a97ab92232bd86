// The "home menu is not available" icon: while the home menu cannot open
// (loading screens, movies, disc-error screens) the HOME button fades this icon
// in and out over 90 frames instead. One instance (GetBanIconInstance); drawn by
// the thread that owns GX on top of its frame.
#pragma once

#include "Core/Foundation/CoreTypes.h"
#include "Core/Foundation/Malloc.h"
#include "Platform/GX/GXTypes.h"

class FOrbHomeMenuBanIcon : public FEngineAllocated {
public:
  static FOrbHomeMenuBanIcon* GetBanIconInstance();

  // Once: reads "../media/Icon-HomeButtonMenu_is_not_available.tpl" and makes the
  // texture object from its first image's header fields. A file that cannot be
  // read leaves the icon without texture (never drawn).
  void Init();
  void Shutdown();
  // Starts a fade unless one is running.
  void StartFadeIn();
  // Draws the icon with the fade's alpha while a fade runs, then advances the
  // fade by one frame. The argument does not change the drawing.
  void MaybeRender(BYTE Alpha);
  // The fade's alpha at frame F (0 at F >= 90).
  static BYTE AlphaAt(INT F);

  INT bActive = 0;
  BYTE* FileData = nullptr;
  GXTexObj* TexObj = nullptr;
  INT Frame = 0;
};
