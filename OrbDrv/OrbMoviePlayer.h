// The movie player: plays Flick movies (Platform/Movie/Flick.h) full-screen on
// GX. The codec decodes into memory the player lays out as GX textures (Y, cR,
// cB and alpha planes per buffer set, and two offset tables that undo GX's tile
// order); one quad through four TEV stages turns the planes into RGB. The first
// remote's A or B skips a skippable movie, Home shows the ban icon, captions
// (OrbVideoCaption.h) are drawn over it, and the disc is watched.
//
// The player runs on the thread that owns GX: the main thread for the console's
// movie commands (Play, PlayCaptioned: to the end, pausing the engine's sounds),
// the loading-screen thread for the boot intro (InitAsyncPlay, DoAsyncPlay once
// a frame, CloseAsyncPlay). Open and the texture set-up run on the main thread.
#pragma once

#include "Core/Foundation/CoreTypes.h"
#include "Core/Foundation/Malloc.h"
#include "Core/Foundation/String.h"
#include "Engine/Client/MoviePlayer.h"
#include "Platform/GX/GXTypes.h"
#include "Platform/Movie/Flick.h"
#include "Platform/OS/OS.h"

class CVideoCaption;
class FOrbHomeMenuBanIcon;

class FOrbMoviePlayer : public FMoviePlayer, public FEngineAllocated {
public:
  FOrbMoviePlayer();
  ~FOrbMoviePlayer() override;
  FOrbMoviePlayer(const FOrbMoviePlayer&) = delete;
  FOrbMoviePlayer& operator=(const FOrbMoviePlayer&) = delete;

  INT Open(UClient* Client, URenderDevice* RenderDevice, const FString& Name, INT Captioned) override;
  INT OpenToMemory(UClient* Client, URenderDevice* RenderDevice, const FString& Name, INT Captioned) override;
  INT OpenHandlingOrbErrors(UClient* Client, URenderDevice* RenderDevice, const FString& Name,
                            INT Captioned) override;
  void Close() override;
  INT Play(INT Unused, INT Skippable, INT Flag) override;
  // No threaded play: 0.
  INT PlayThreaded(INT Unused, INT Skippable, INT Flag) override { return 0; }
  // Captions from the script text; the colour words are not used (each caption
  // line carries its own colour).
  INT PlayCaptioned(INT Threaded, INT Unused, INT Skippable, INT Flag, FString& Script, DWORD BackColor,
                    DWORD CaptionColor) override;
  INT InitAsyncPlay(INT Unused, INT Skippable, INT Flag, INT Wide) override;
  void CloseAsyncPlay() override;
  INT DoAsyncPlay() override;
  void StopThreaded() override {}
  // Accepted; the drawing does not use it.
  void SetMoviePosition(FLOAT X, FLOAT Y, FLOAT Width, FLOAT Height) override {}
  INT IsComplete() override { return 1; }
  INT GetCompletionCode() override { return 0; }
  INT GetWidth() override { return 0; }
  INT GetHeight() override { return 0; }
  INT DoPlayWork() override;
  INT TestForError(const char* Name) override;
  void CloseThreaded() override {}

  // 1 when A or B is held on the first remote; Home starts the ban icon.
  INT UpdateInput();
  // Chooses Scale for the open movie and the console's aspect ratio.
  void SetScaling();
  // The quad of the current frame (left, top, width factor, height factor and the
  // width passed), as ShowFrame draws it.
  struct FQuad {
    FLOAT X, Y, Fx, Fy, Width;
  };
  FQuad FrameQuad() const;
  void ShowFrame();
  // One frame: decode (or reopen after a read error on the main thread), show,
  // disc test, ban icon, input until the next frame is due. 0 when the movie is
  // over or skipped.
  INT RenderFlickFrame();
  // A whole picture: BeforeRender, RenderFlickFrame, captions, display copy and swap.
  INT Render();
  INT CreateFlickTextures();
  void FreeFlickTextures();
  void DrawFlickTextures(DWORD Width, DWORD Height, FLOAT X, FLOAT Y, FLOAT Fx, FLOAT Fy, FLOAT Alpha);
  void WaitForFlickTextures();
  void SyncFlickTextures();
  static void FlickGXSetup();

  // The offset table's size for a plane of width W: ((W / 8) + 3) & ~3, raised
  // to a power of two.
  static DWORD SwizzleWidth(DWORD W);
  // The offset table of a plane of width W in GX's tile order (swz(W) × 8 bytes).
  static void BuildOffsetTable(BYTE* Out, DWORD W);

  FLICK* Flick = nullptr;
  FLICKFRAMEBUFFERS FrameBuffers;
  GXTexObj PlaneTextures[FLICK_MAX_BUFFER_SETS][4];  // Y, cR, cB, alpha
  GXTexObj YOffsetTexture, COffsetTexture;
  DWORD YOffsetSize[2] = {0, 0};
  DWORD COffsetSize[2] = {0, 0};
  BYTE* TextureMemory = nullptr;  // the block from the codec allocator
  DWORD BufferSetSize = 0;
  INT BufferPending[FLICK_MAX_BUFFER_SETS] = {0, 0};
  INT Skippable = 0;
  INT WideContent = 0;
  CVideoCaption* Captions = nullptr;
  INT Captioned = 0;
  FOrbHomeMenuBanIcon* BanIcon = nullptr;
  FString MovieName;
  FLOAT Scale = 1.0f;
  // The thread that made the player: a read error is mended (reopen and seek) only there.
  OSThread* MainThread = nullptr;

private:
  BYTE* AlignedMemory = nullptr;
  bool HasAlphaPlane() const;
};

// The engine's player (GMoviePlayer points at it from start-up on).
extern FOrbMoviePlayer* MoviePlayer;
// Makes MoviePlayer and stores it in GMoviePlayer; DestroyMoviePlayer undoes it.
void CreateMoviePlayer();
void DestroyMoviePlayer();
