// VI: the video interface. It shows an external frame buffer (YUYV, 2 bytes a pixel,
// as GXCopyDisp writes it) at each retrace through a presenter chosen by the host
// option --video (Platform/VI/VIPresenter.h), and keeps the gamma and dimming state.
// Settings made by VIConfigure, VISetNextFrameBuffer, VISetBlack and VISetGamma take
// effect at the next VIFlush; a flushed frame buffer is presented at the next
// retrace, unless the output is black. Call from the thread that owns GX, except the
// gamma and dimming calls, which any thread may make.
#pragma once

#include "Platform/GX/GXTypes.h"

#include <cstdint>
#include <memory>

// Starts the video interface: output black, no frame buffer, the presenter of the
// host option --video.
void VIInit();
// Takes the mode's frame-buffer size and scan mode (copied).
void VIConfigure(const GXRenderModeObj* Mode);
void VISetNextFrameBuffer(void* FrameBuffer);
void VISetBlack(GXBool Black);
// Applies the settings made since the last flush.
void VIFlush();
// Waits for the next retrace: presents a newly flushed frame buffer, then paces the
// frame (60 Hz under --clock=real, none under --clock=virtual) and counts it.
void VIWaitForRetrace();
// The field the next retrace shows: 0 or 1, alternating in the interlaced modes;
// 1 in the progressive ones.
uint32_t VIGetNextField();
// The TV format (VI_NTSC here) and whether a digital cable is attached (1 here): the
// host's default is 640x480 progressive. Tests may set both.
uint32_t VIGetTvFormat();
uint32_t VIGetDTVStatus();
void HostVISetTvFormat(uint32_t Format);
void HostVISetDTVStatus(uint32_t Status);
// Retraces since VIInit.
uint32_t VIGetRetraceCount();
// Host: the console shows a flushed frame buffer at the next retrace whether or not
// anyone waits for it, but here frames are presented and counted only in
// VIWaitForRetrace. A caller that ends a frame without the wait calls this instead:
// it presents a newly flushed frame buffer and counts the frame on the frame clock
// (HostFrameCount), with no pacing and no retrace counted.
void HostVIPresentUnpaced();

// Sets the gamma setting that the next VIFlush applies: n means a display gamma of
// n / 10 (10 is neutral). See VIGammaCurve.
void VISetGamma(int Gamma);
// The console's count down to dimming the screen: 0 while the screen is dimmed.
uint32_t VIGetDimmingCount();

// Our gamma curve for a setting: out = 255 (in / 255)^(10 / n); settings of 0 or
// below, and 10, leave values as they are.
void VIGammaCurve(int Gamma, uint8_t Curve[256]);
// The gamma setting applied by the last VIFlush (-1 before the first).
int HostVIGetAppliedGamma();
// Sets what VIGetDimmingCount returns (1, "not dimmed", at start).
void HostVISetDimmingCount(uint32_t Count);

class VIPresenter;
// Replaces the presenter (tests; VIInit sets the one the host option names).
void HostVISetPresenter(std::unique_ptr<VIPresenter> Presenter);
// Whether the presenter shows or keeps frames (false for "null" and for a window
// that could not open): the launch draws frames only then.
bool HostVIPresenterTakesFrames();
// Converts Height rows of Width YUYV pixels (Stride pixels apart) to RGB bytes.
void VIConvertYUYVToRGB(const uint8_t* Yuyv, uint32_t Width, uint32_t Height, uint32_t Stride, uint8_t* Rgb);
