// Loading sequences: the animated pictures shown while the engine is busy (a
// level's loading screen, the boot intro's hint and legal screens). Each is one
// big-endian ".lte" file in the disc's media folder, "../Media/<name>_<code>.lte"
// (version 6): GX-native textures and layers of textured rectangles that move in
// a straight line, follow an alpha envelope and may follow the load's progress.
//
// Start and Cleanup run on the main thread; RenderLoadTimeEntertainment on the
// thread that owns GX (the loading-screen thread), between the video base's
// BeforeRender and DoneRender.
#pragma once

#include "Core/Foundation/CoreTypes.h"
#include "Core/Foundation/Malloc.h"
#include "Platform/GX/GXTypes.h"

#include <atomic>

class FOrbHomeMenuBanIcon;

// File layout (offsets in the file).
constexpr DWORD LTE_VERSION = 6;
constexpr DWORD LTE_HEADER_SIZE = 28;
constexpr DWORD LTE_TEXTURE_RECORD_SIZE = 20;
constexpr DWORD LTE_LAYER_RECORD_SIZE = 72;

class FVmoLoadingSequence : public FEngineAllocated {
public:
  FVmoLoadingSequence();
  ~FVmoLoadingSequence() { Cleanup(); }

  // Loads "../Media/<Name>_<code>.lte" for the current language, makes its
  // texture objects and starts Music (looping) when given. Non-zero when the
  // sequence is loaded. Already running or no name: the current state, nothing
  // loaded. A missing file gives 0 silently; a file that fails its checks gives
  // 0 with a warning naming it.
  INT Start(const char* Name, const char* Music);
  // Draws frame Frame (0 first) with layer colours scaled by Fade; then the disc
  // check and the ban icon.
  void RenderLoadTimeEntertainment(DWORD Frame, FLOAT Fade);
  // Waits until no thread draws the sequence, then frees its textures and file.
  void Cleanup();

  // The envelope alpha (0 to 255) of the layer record at time T (the layer's
  // clock, before looping), Ta the clamped time of a non-looping envelope.
  static INT LayerAlpha(const BYTE* Layer, FLOAT T, FLOAT Ta);
  // The layer's rectangle (left, top, right, bottom) on a screen W wide at
  // motion time Tm (the load's progress instead for a progress layer); false
  // when it lies wholly off the screen.
  bool LayerRect(const BYTE* Layer, FLOAT Tm, FLOAT W, FLOAT Out[4]) const;
  // The layer's vertex colour: its colour scaled by Fade, alpha A untouched.
  static GXColor LayerColour(const BYTE* Layer, INT A, FLOAT Fade);

  // The header's time scale s and sequence length L; 0 when nothing is loaded.
  FLOAT TimeScale() const;
  FLOAT SequenceLength() const;

  std::atomic<INT> Running{0};
  std::atomic<INT> ThreadActive{0};
  INT SkipOnButton = 0;
  INT StopAtEnd = 0;
  INT NoWideYScale = 0;
  INT MaxSeconds = -1;
  BYTE* FileData = nullptr;    // the allocation holding the image
  BYTE* Header = nullptr;      // the file image, 32-byte aligned inside FileData
  BYTE* Layers = nullptr;      // first layer record in the image
  BYTE* Textures = nullptr;    // first texture record in the image
  FLOAT FramesPerSecond = 60;
  std::atomic<DWORD> FadeOutFrames{0};
  FOrbHomeMenuBanIcon* BanIcon;
  INT UseBanIcon = 1;
  // Host rule: a record's u32 cannot hold a pointer here, so each texture
  // record's object sits in this side table at the record's index.
  GXTexObj** TexObjs = nullptr;
  DWORD NumTextures = 0;
  DWORD NumLayers = 0;
};

// The sequence used for level loads.
extern FVmoLoadingSequence GLoadTimeEntertainment;

// "FR", "DE", "IT", "ES" for "frt", "det", "itt", "est" (any case), else "EN".
const char* GetShortLanguageName(const char* Lang);
// The music played while the named map loads; "music_ui" when no key matches.
const char* LookupAudioFilename(const char* Map);
