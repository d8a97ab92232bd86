// The render-mode records and the calls that adjust them. All modes render 640
// pixels wide; the interlaced and soft modes filter vertically (deflicker), the
// plain progressive mode does not blur beyond its centre taps.
#include "Platform/GX/GX.h"

#include <cmath>

namespace {

constexpr uint8_t kSamples[12][2] = {{6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6},
                                     {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}};

constexpr GXRenderModeObj Mode(uint32_t Format, uint32_t Scan, uint16_t EfbHeight, uint16_t XfbHeight, uint16_t ViHeight,
                     uint32_t XfbMode, bool Soft) {
  GXRenderModeObj M{};
  M.viTVmode = VITVMode(Format, Scan);
  M.fbWidth = 640;
  M.efbHeight = EfbHeight;
  M.xfbHeight = XfbHeight;
  M.viXOrigin = (720 - 640) / 2;
  M.viYOrigin = 0;
  M.viWidth = 640;
  M.viHeight = ViHeight;
  M.xFBmode = XfbMode;
  M.field_rendering = 0;
  M.aa = 0;
  for (int I = 0; I < 12; ++I) M.sample_pattern[I][0] = kSamples[I][0], M.sample_pattern[I][1] = kSamples[I][1];
  const uint8_t SoftFilter[7] = {8, 8, 10, 12, 10, 8, 8};
  const uint8_t SharpFilter[7] = {0, 0, 21, 22, 21, 0, 0};
  for (int I = 0; I < 7; ++I) M.vfilter[I] = Soft ? SoftFilter[I] : SharpFilter[I];
  return M;
}

}  // namespace

GXRenderModeObj GXNtsc480IntDf = Mode(VI_NTSC, VI_INTERLACE, 480, 480, 480, VI_XFBMODE_DF, true);
GXRenderModeObj GXNtsc480Prog = Mode(VI_NTSC, VI_PROGRESSIVE, 480, 480, 480, VI_XFBMODE_SF, false);
GXRenderModeObj GXNtsc480ProgSoft = Mode(VI_NTSC, VI_PROGRESSIVE, 480, 480, 480, VI_XFBMODE_SF, true);
GXRenderModeObj GXMpal480IntDf = Mode(VI_MPAL, VI_INTERLACE, 480, 480, 480, VI_XFBMODE_DF, true);
GXRenderModeObj GXMpal480ProgSoft = Mode(VI_MPAL, VI_PROGRESSIVE, 480, 480, 480, VI_XFBMODE_SF, true);
GXRenderModeObj GXEurgb60Hz480IntDf = Mode(VI_EURGB60, VI_INTERLACE, 480, 480, 480, VI_XFBMODE_DF, true);
GXRenderModeObj GXEurgb60Hz480ProgSoft = Mode(VI_EURGB60, VI_PROGRESSIVE, 480, 480, 480, VI_XFBMODE_SF, true);
GXRenderModeObj GXPal528IntDf = Mode(VI_PAL, VI_INTERLACE, 528, 574, 574, VI_XFBMODE_DF, true);

void GXAdjustForOverscan(const GXRenderModeObj* In, GXRenderModeObj* Out, uint16_t HorMargin, uint16_t VerMargin) {
  const GXRenderModeObj M = *In;  // In and Out may be the same record
  *Out = M;
  const uint32_t Hor = HorMargin * 2u, Ver = VerMargin * 2u;
  Out->fbWidth = uint16_t(M.fbWidth > Hor ? M.fbWidth - Hor : 0);
  // The embedded frame buffer loses as many lines as the margin covers after scaling.
  const uint32_t EfbLines = M.xfbHeight ? Ver * M.efbHeight / M.xfbHeight : 0;
  Out->efbHeight = uint16_t(M.efbHeight > EfbLines ? M.efbHeight - EfbLines : 0);
  Out->xfbHeight = uint16_t(M.xfbHeight > Ver ? M.xfbHeight - Ver : 0);
  Out->viXOrigin = uint16_t(M.viXOrigin + HorMargin);
  Out->viYOrigin = uint16_t(M.viYOrigin + VerMargin);
  Out->viWidth = uint16_t(M.viWidth > Hor ? M.viWidth - Hor : 0);
  Out->viHeight = uint16_t(M.viHeight > Ver ? M.viHeight - Ver : 0);
}

float GXGetYScaleFactor(uint16_t EfbHeight, uint16_t XfbHeight) {
  if (EfbHeight == 0 || XfbHeight == 0) return 1.0f;
  return float(XfbHeight) / float(EfbHeight);
}
