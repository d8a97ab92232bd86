// The video base: brings VI and GX up at start-up and frames every picture the
// system shows. Every drawing loop (the level render pass through the frame flip,
// the loading screens, the movie player, the disc-error screen) begins a frame
// with BeforeRender and ends it with DoneRender, or repeats DoneRender's first
// steps and calls SwapBuffers itself. Only the thread that owns GX may call these,
// except MaybeShutdownOrb, which any thread may call.
#pragma once

#include "Core/Foundation/CoreTypes.h"
#include "Platform/GX/GXTypes.h"

class OrbBase {
public:
  // Whole start-up, once, from main before anything is drawn: OS, disc, VI, pads
  // and settings; render mode; memory; GX and its FIFOs; VI; the copy clear
  // colour (R 32, G 32, B 48) and a first clearing copy. The output stays black
  // until the first swap. Registers the frame flip (Engine/Render/FrameFlip.h).
  static void Init();
  // Chooses the render mode by TV format, progressive setting and aspect ratio,
  // and gMaxFrameTimeMS (16 or 20).
  static void SetRenderMode();
  // Carves the 1 MB FIFO and both external frame buffers from the bottom of MEM1.
  static void ConfigureMem();
  static void InitGX();
  static void StartVI();
  static GXRenderModeObj* GetRenderModeObj();
  // Screen-space orthographic projection (pixels, top left origin), identity
  // position matrix 0.
  static void SetupCamera();
  // Draws a full-screen opaque black quad; depth mode and colour update are left
  // as the caller set them.
  static void ClearFrameBuffer();
  // Begins a frame: viewport, vertex and texture caches invalidated, start time.
  static void BeforeRender();
  // Ends a frame: display copy into gpCurrentBuffer (which clears the embedded
  // frame buffer), waits for GX, SwapBuffers(Wait).
  static void DoneRender(bool Wait);
  // Puts gpCurrentBuffer on screen (the first swap unblanks) and flips to the
  // other buffer. Waits for the retrace when Wait is set or the frame took less
  // than gMaxFrameTimeMS; a slower frame goes on at once (presented unpaced here).
  static void SwapBuffers(bool Wait);
  // Returns GX from the home menu's reduced FIFO to the 1 MB FIFO.
  static void UnshrinkFifo();
};

// Carries out a pending restart, power-off or return to the system menu
// (GOrbShouldRestart, GOrbShouldShutdown, GOrbShouldReturnToMenu, in that
// priority) between frames. Returns at once when none is pending. On a thread
// that does not own GX it ends that thread (the main thread parks instead until
// the GX owner ends the process). On the GX owner: sound silenced, rumble
// stopped, output black, audio callback removed, disc reads cancelled, then the
// exit, which does not return.
void MaybeShutdownOrb();

// Module state, in the order start-up fills it. Callers that end a frame
// themselves read gpCurrentBuffer for their display copy; the rest is for tests.
extern GXRenderModeObj* gpRenderMode;
extern GXRenderModeObj gRenderModeObj;
extern uint32_t gMaxFrameTimeMS;
extern void* gpDefaultFifoBuffer;
extern GXFifoObj* gpDefaultFifoObj;
extern uint8_t gpShrunkenFifoBuffer[0x10000];
extern GXFifoObj gShrunkenFifoObj;
extern void* gpFrameBuffer1;
extern void* gpFrameBuffer2;
extern uint32_t gAllocatedFrameBufferSize;
extern void* gpCurrentBuffer;
extern uint8_t gFirstFrame;
extern uint32_t gFrameStartTime;
extern uint32_t gFrameEndTime;
// Set once VI is started (the disc library's DVDInitDone is the file manager's).
extern uint32_t VIInitDone;
