/*
 * Sets up GX and VI, shows finished frames through two alternating buffers, and carries out
 * requests to leave the program. Init comes first, since it starts GX and VI and picks the buffer
 * DoneRender copies into. The atomic flags are only read here, when MaybeShutdownOrb polls them.
 */
#include "Launch/StandIn/VideoBaseStandIn.h"

#include "Platform/AX/AX.h"
#include "Platform/GX/GX.h"
#include "Platform/GX/Soft/GXSoftBackEnd.h"
#include "Platform/OS/OS.h"
#include "Platform/VI/VI.h"

namespace {

GXRenderModeObj GRenderMode;
// Frame buffers of W16 x height x 2 bytes for the 640x480 mode, and a FIFO whose
// memory GX does not use here.
constexpr uint32_t kFrameBufferBytes = 640 * 480 * 2;
alignas(32) uint8_t GFrameBuffer1[kFrameBufferBytes];
alignas(32) uint8_t GFrameBuffer2[kFrameBufferBytes];
alignas(32) uint8_t GFifo[0x10000];
// The buffer the next copy writes; it starts as the one Init does not hand to VI.
uint8_t* GCurrentBuffer = GFrameBuffer2;
bool GFirstFrame = true;

}  // namespace

void OrbBase::Init() {
  VIInit();
  GRenderMode = GXNtsc480Prog;
  const GXRenderModeObj& M = GRenderMode;
  GXInit(GFifo, sizeof(GFifo));
  // Draws become pixels only when frames are presented somewhere.
  GXSetBackEnd(HostVIPresenterTakesFrames() ? &GXGetSoftBackEnd() : nullptr);
  GXSetViewport(0, 0, M.fbWidth, M.efbHeight, 0, 1);
  GXSetScissor(0, 0, M.fbWidth, M.efbHeight);
  GXSetDispCopySrc(0, 0, M.fbWidth, M.efbHeight);
  // The Y scale call returns the line count the copy will write: 480 lines at scale 1 give 480.
  GXSetDispCopyDst(M.fbWidth, uint16_t(GXSetDispCopyYScale(GXGetYScaleFactor(M.efbHeight, M.xfbHeight))));
  GXSetCopyFilter(M.aa, M.sample_pattern, GX_FALSE, M.vfilter);
  GXSetDispCopyGamma(GX_GM_1_0);
  GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
  GXSetCopyClear({32, 32, 48, 255}, 0xFFFFFF);
  GXCopyDisp(GFrameBuffer2, GX_TRUE);
  VIConfigure(&GRenderMode);
  VISetNextFrameBuffer(GFrameBuffer1);
  GCurrentBuffer = GFrameBuffer2;
  VIFlush();
}

void OrbBase::BeforeRender() {
  GXInvalidateVtxCache();
  GXInvalidateTexAll();
}

void OrbBase::DoneRender(bool) {
  // The copy's clear obeys the depth and colour write masks, so a draw that left either off would
  // keep old contents in the frame buffer.
  GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
  GXSetColorUpdate(GX_TRUE);
  GXCopyDisp(GCurrentBuffer, GX_TRUE);
  // Waits until GX has finished the copy, so VI is not given a half-written buffer.
  GXDrawDone();
  VISetNextFrameBuffer(GCurrentBuffer);
  if (GFirstFrame) {
    VISetBlack(GX_FALSE);
    GFirstFrame = false;
  }
  VIFlush();
  VIWaitForRetrace();
  // Swaps only after the retrace, when the other buffer has left the screen.
  GCurrentBuffer = GCurrentBuffer == GFrameBuffer1 ? GFrameBuffer2 : GFrameBuffer1;
}

GXRenderModeObj* OrbBase::GetRenderModeObj() { return &GRenderMode; }

std::atomic<INT> GOrbShouldRestart{0};
std::atomic<INT> GOrbShouldShutdown{0};
std::atomic<INT> GOrbShouldReturnToMenu{0};

void MaybeShutdownOrb() {
  if (!GOrbShouldRestart && !GOrbShouldShutdown && !GOrbShouldReturnToMenu) return;
  // Sound falls silent and the audio frames stop calling back before the end.
  if (AXIsInit()) {
    AXSetMasterVolume(0);
    AXRegisterCallback(nullptr);
  }
  if (GOrbShouldRestart) {
    OSReport("Exit: Reset: restarting\n");
    OSRestart(0);
  }
  if (GOrbShouldShutdown) {
    OSReport("Exit: Power off\n");
    OSShutdownSystem();
  }
  OSReport("Exit: Return to the system menu\n");
  OSReturnToMenu();
}
