/*
 * Sets up video output and carries each finished picture from the embedded frame buffer to the
 * screen. Start-up picks a render mode, sizes the memory from it, then configures GX and VI from
 * the same mode through gpRenderMode. After that two external frame buffers alternate:
 * gpCurrentBuffer receives the display copy while VI shows the other, and SwapBuffers exchanges
 * them. BeforeRender stamps the start time that SwapBuffers later uses to decide whether to wait
 * for the retrace.
 */
#include "GXRender/VideoBase.h"

#include "Core/Foundation/FileManagerOrbDVD.h"
#include "Engine/Render/FrameFlip.h"
#include "Platform/DVD/DVD.h"
#include "Platform/GX/GX.h"
#include "Platform/MTX/MTX.h"
#include "Platform/OS/OS.h"
#include "Platform/PAD/PAD.h"
#include "Platform/SC/SC.h"
#include "Platform/VI/VI.h"

GXRenderModeObj* gpRenderMode = nullptr;
GXRenderModeObj gRenderModeObj;
uint32_t gMaxFrameTimeMS = 16;
void* gpDefaultFifoBuffer = nullptr;
GXFifoObj* gpDefaultFifoObj = nullptr;
alignas(32) uint8_t gpShrunkenFifoBuffer[0x10000];
GXFifoObj gShrunkenFifoObj;
void* gpFrameBuffer1 = nullptr;
void* gpFrameBuffer2 = nullptr;
uint32_t gAllocatedFrameBufferSize = 0;
void* gpCurrentBuffer = nullptr;
uint8_t gFirstFrame = 1;
uint32_t gFrameStartTime = 0;
uint32_t gFrameEndTime = 0;
uint32_t VIInitDone = 0;

namespace {

constexpr uint32_t kDefaultFifoSize = 0x100000;

// The level render pass's flip: the previous frame shown, the next begun.
class FVideoBaseFrameFlip : public FFrameFlip {
public:
  void Flip() override {
    OrbBase::DoneRender(false);
    OrbBase::BeforeRender();
  }
};
FVideoBaseFrameFlip GVideoBaseFrameFlip;

uint8_t* AlignUp32(uint8_t* P) { return reinterpret_cast<uint8_t*>((uintptr_t(P) + 31) & ~uintptr_t(31)); }

}  // namespace

void OrbBase::Init() {
  OSInit();
  DVDInit();
  DVDInitDone = 1;
  VIInit();
  VIInitDone = 1;
  PADInit();
  SCInit();
  // The order matters from here: ConfigureMem sizes the frame buffers from the chosen mode, GXInit
  // needs the FIFO memory carved there, and InitGX needs both GX and the frame buffers.
  SetRenderMode();
  ConfigureMem();
  gpDefaultFifoObj = GXInit(gpDefaultFifoBuffer, kDefaultFifoSize);
  GXInitFifoBase(&gShrunkenFifoObj, gpShrunkenFifoBuffer, sizeof(gpShrunkenFifoBuffer));
  InitGX();
  StartVI();
  // The clear values must be set before the copy below, which clears the embedded frame buffer
  // with them; 0xFFFFFF is the farthest 24-bit depth. StartVI has already pointed gpCurrentBuffer
  // at the second buffer.
  GXSetCopyClear(GXColor{32, 32, 48, 255}, 0xFFFFFF);
  GXCopyDisp(gpCurrentBuffer, GX_TRUE);
  RegisterFrameFlip(&GVideoBaseFrameFlip);
}

void OrbBase::SetRenderMode() {
  const bool bProgressive = VIGetDTVStatus() != 0 && SCGetProgressiveMode() == 1;
  const bool bWide = SCGetAspectRatio() == SC_ASPECT_RATIO_16x9;
  GXRenderModeObj* Chosen;
  uint16_t Margin = 16;
  switch (VIGetTvFormat()) {
    case VI_PAL:
      // PAL keeps its 528-line interlaced record even when progressive was asked for.
      Chosen = &GXPal528IntDf;
      gMaxFrameTimeMS = 20;
      // Centres the picture in VI's 720 columns: 30 + 660 + 30. The 686-wide modes below do the
      // same with 17 at each side.
      Chosen->viWidth = 660;
      Chosen->viXOrigin = 30;
      Chosen->viHeight = 574;
      Chosen->viYOrigin = 25;
      Margin = 0;
      break;
    case VI_MPAL:
      Chosen = bProgressive ? &GXMpal480ProgSoft : &GXMpal480IntDf;
      gMaxFrameTimeMS = 20;
      Chosen->viWidth = 686;
      Chosen->viXOrigin = 17;
      break;
    case VI_EURGB60:
    default:
      Chosen = VIGetTvFormat() == VI_EURGB60 ? (bProgressive ? &GXEurgb60Hz480ProgSoft : &GXEurgb60Hz480IntDf)
                                             : (bProgressive ? &GXNtsc480ProgSoft : &GXNtsc480IntDf);
      gMaxFrameTimeMS = 16;
      // The interlaced records keep their own width unless the picture is 16:9.
      if (bProgressive || bWide) {
        Chosen->viWidth = 686;
        Chosen->viXOrigin = 17;
      }
      break;
  }
  // The margin is 0 across and 16 at top and bottom, or none for PAL. The result goes to
  // gRenderModeObj, so the library's record keeps the sizes set above.
  GXAdjustForOverscan(Chosen, &gRenderModeObj, 0, Margin);
  gpRenderMode = &gRenderModeObj;
}

void OrbBase::ConfigureMem() {
  const GXRenderModeObj& M = *gpRenderMode;
  const uint32_t Width16 = (uint32_t(M.fbWidth) + 15) & ~15u;
  // Two bytes per pixel: 640 by 528 takes 675840 bytes. A width that is a multiple of 16 makes
  // each line a multiple of 32 bytes, so the second buffer also ends on a 32-byte boundary.
  gAllocatedFrameBufferSize = Width16 * M.xfbHeight * 2;
  uint8_t* Lo = AlignUp32(static_cast<uint8_t*>(OSGetMEM1ArenaLo()));
  gpDefaultFifoBuffer = Lo;
  Lo = AlignUp32(Lo + kDefaultFifoSize);
  gpFrameBuffer1 = Lo;
  Lo = AlignUp32(Lo + gAllocatedFrameBufferSize);
  gpFrameBuffer2 = Lo;
  // Raising the arena's low end keeps later arena allocations out of the FIFO and both frame
  // buffers.
  OSSetMEM1ArenaLo(Lo + gAllocatedFrameBufferSize);
}

void OrbBase::InitGX() {
  const GXRenderModeObj& M = *gpRenderMode;
  GXSetViewport(0, 0, M.fbWidth, M.efbHeight, 0, 1);
  // One column is left out at each side.
  GXSetScissor(1, 0, M.fbWidth - 2u, M.efbHeight);
  // The scale may not give exactly xfbHeight lines, so the copy destination uses the line count GX
  // returns.
  const uint32_t Lines = GXSetDispCopyYScale(GXGetYScaleFactor(M.efbHeight, M.xfbHeight));
  GXSetDispCopySrc(0, 0, M.fbWidth, M.efbHeight);
  GXSetDispCopyDst(M.fbWidth, uint16_t(Lines));
  GXSetCopyFilter(M.aa, M.sample_pattern, GX_TRUE, M.vfilter);
  GXSetDispCopyGamma(GX_GM_1_0);
  // Antialiasing stores several samples per pixel, which the embedded frame buffer can hold only
  // in the 16-bit colour and depth format.
  if (M.aa)
    GXSetPixelFmt(GX_PF_RGB565_Z16, GX_ZC_LINEAR);
  else
    GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
  GXCopyDisp(gpFrameBuffer2, GX_TRUE);
}

void OrbBase::StartVI() {
  VIConfigure(gpRenderMode);
  VISetNextFrameBuffer(gpFrameBuffer1);
  gpCurrentBuffer = gpFrameBuffer2;
  VIFlush();
  VIWaitForRetrace();
  if (gpRenderMode->viTVmode & 1) VIWaitForRetrace();
}

GXRenderModeObj* OrbBase::GetRenderModeObj() { return gpRenderMode; }

void OrbBase::SetupCamera() {
  Mtx44 Projection;
  // Top is 0 and bottom is viHeight, so y grows downwards. The units are the mode's VI size, which
  // the viewport maps onto the embedded frame buffer.
  C_MTXOrtho(Projection, 0.0f, gpRenderMode->viHeight, 0.0f, gpRenderMode->viWidth, 0.0f, 1.0f);
  GXSetProjection(Projection, GX_ORTHOGRAPHIC);
  const Mtx Identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  GXLoadPosMtxImm(Identity, GX_PNMTX0);
  GXSetCurrentMtx(GX_PNMTX0);
}

void OrbBase::ClearFrameBuffer() {
  SetupCamera();
  GXSetNumChans(1);
  GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_REG, 0, GX_DF_NONE, GX_AF_NONE);
  GXSetChanCtrl(GX_COLOR1A1, GX_FALSE, GX_SRC_REG, GX_SRC_REG, 0, GX_DF_NONE, GX_AF_NONE);
  GXSetNumTexGens(0);
  GXSetNumTevStages(1);
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP_NULL, GX_COLOR_NULL);
  // With the first three inputs zero, the stage outputs its fourth, so each pixel gets the colour
  // in GX_TEVREG0 with no texture or vertex colour.
  GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_C0);
  GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_A0);
  GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
  GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
  GXSetNumIndStages(0);
  GXSetTevDirect(GX_TEVSTAGE0);
  GXSetBlendMode(GX_BM_NONE, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_SET);
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  GXSetTevColor(GX_TEVREG0, GXColor{0, 0, 0, 255});
  GXSetCullMode(GX_CULL_BACK);
  const float W = gpRenderMode->viWidth, H = gpRenderMode->viHeight;
  GXBegin(GX_TRIANGLESTRIP, GX_VTXFMT0, 4);
  // This order runs clockwise on screen, which GX takes as front-facing; the reverse order would
  // be culled by GX_CULL_BACK.
  GXPosition3f32(0, 0, 0);
  GXPosition3f32(W, 0, 0);
  GXPosition3f32(0, H, 0);
  GXPosition3f32(W, H, 0);
  GXEnd();
}

void OrbBase::BeforeRender() {
  const GXRenderModeObj& M = *gpRenderMode;
  if (M.field_rendering)
    GXSetViewportJitter(0, 0, M.fbWidth, M.efbHeight, 0, 1, VIGetNextField());
  else
    GXSetViewport(0, 0, M.fbWidth, M.efbHeight, 0, 1);
  GXInvalidateVtxCache();
  GXInvalidateTexAll();
  gFrameStartTime = OSGetTick();
}

void OrbBase::DoneRender(bool Wait) {
  // The clear done by the display copy obeys the depth and colour write masks, so a mask left off
  // by the last draw would keep old contents for the next frame.
  GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
  GXSetColorUpdate(GX_TRUE);
  GXCopyDisp(gpCurrentBuffer, GX_TRUE);
  // The copy must be complete before VI is given the buffer.
  GXDrawDone();
  SwapBuffers(Wait);
}

void OrbBase::SwapBuffers(bool Wait) {
  VISetNextFrameBuffer(gpCurrentBuffer);
  if (gFirstFrame) {
    VISetBlack(GX_FALSE);
    gFirstFrame = 0;
  }
  VIFlush();
  if (Wait) {
    VIWaitForRetrace();
  } else {
    gFrameEndTime = OSGetTick();
    // The unsigned difference stays right when the tick counter wraps once. The result is cut to
    // whole milliseconds: with a limit of 16, a frame of 15.9 ms counts as 15 and waits, while one
    // of 16.0 ms does not.
    const uint32_t FrameMS = (gFrameEndTime - gFrameStartTime) / ((OS_BUS_CLOCK / 4) / 1000);
    if (FrameMS < gMaxFrameTimeMS)
      VIWaitForRetrace();
    else
      // Host: the console shows the buffer at the next retrace without a wait;
      // here a frame is presented and counted only by the retrace wait or this.
      HostVIPresentUnpaced();
  }
  gpCurrentBuffer = gpCurrentBuffer == gpFrameBuffer1 ? gpFrameBuffer2 : gpFrameBuffer1;
}

void OrbBase::UnshrinkFifo() {
  // GX must drain the FIFO in use before the switch, or commands still in it would be left behind.
  GXDrawDone();
  DCFlushRange(gpDefaultFifoBuffer, kDefaultFifoSize);
  DCFlushRange(gpShrunkenFifoBuffer, sizeof(gpShrunkenFifoBuffer));
  // Attaching the CPU and GP to the same FIFO lets GX read commands as the CPU writes them.
  GXSetCPUFifo(gpDefaultFifoObj);
  GXSetGPFifo(gpDefaultFifoObj);
}
