/*
 * Keeps one texture in memory and draws it as a blended quad whose opacity follows a fixed rise,
 * hold and fall. Init loads the texture, StartFadeIn arms a fade, and MaybeRender draws it and
 * moves it on by one frame per call, so the fade's length counts drawn frames, not time.
 * MaybeRender sets up the GX state it draws with itself and leaves that state behind for whoever
 * draws next.
 */
#include "OrbDrv/OrbBanIcon.h"

#include "Core/Foundation/CoreGlobals.h"
#include "Core/Foundation/FileLoad.h"
#include "Platform/GX/GX.h"
#include "Platform/Host/ByteOrder.h"
#include "Platform/MTX/MTX.h"

#include <cstring>

namespace {

const char* const IconFile = "../media/Icon-HomeButtonMenu_is_not_available.tpl";
constexpr INT FadeFrames = 15;
constexpr INT TotalFrames = 90;

}  // namespace

FOrbHomeMenuBanIcon* FOrbHomeMenuBanIcon::GetBanIconInstance() {
  static FOrbHomeMenuBanIcon Instance;
  return &Instance;
}

void FOrbHomeMenuBanIcon::Init() {
  // A failed load leaves TexObj null, so a later call tries again.
  if (TexObj) return;
  FFileBytes Bytes;
  // The last header field read below ends at byte 32 (28 + 4).
  if (!appLoadFileToArray(Bytes, IconFile) || Bytes.Num() < 32) return;
  const BYTE* B = static_cast<const BYTE*>(Bytes.GetData());
  // The first image of a one-image texture file, at fixed places of the file.
  // Host rule: the fields are checked against the file before GX reads texels.
  const uint16_t Height = HostReadBE16(B + 20), Width = HostReadBE16(B + 22);
  const uint32_t Format = HostReadBE32(B + 24), Offset = HostReadBE32(B + 28);
  const uint32_t Texels = GXGetTexBufferSize(Width, Height, Format, GX_FALSE, 0);
  // The sum is made in 64 bits because a 32-bit one could wrap: offset 0xFFFFFFE0 plus 64 would
  // come out as 32 and pass the test.
  if (Width == 0 || Height == 0 || Texels == 0 || Offset % 32 != 0 || uint64_t(Offset) + Texels > uint64_t(Bytes.Num()))
    return;
  // The texture object points into this copy, which must live as long as TexObj; Bytes is gone
  // when Init returns.
  FileData = static_cast<BYTE*>(appMalloc(DWORD(Bytes.Num())));
  memcpy(FileData, B, size_t(Bytes.Num()));
  TexObj = static_cast<GXTexObj*>(appMalloc(sizeof(GXTexObj)));
  GXInitTexObj(TexObj, FileData + Offset, Width, Height, GXTexFmt(Format), GX_CLAMP, GX_CLAMP, GX_FALSE);
  GXInitTexObjLOD(TexObj, GX_LINEAR, GX_LINEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
}

void FOrbHomeMenuBanIcon::Shutdown() {
  if (FileData) appFree(FileData);
  if (TexObj) appFree(TexObj);
  FileData = nullptr;
  TexObj = nullptr;
  bActive = 0;
}

void FOrbHomeMenuBanIcon::StartFadeIn() {
  if (bActive) return;
  bActive = 1;
  Frame = 0;
}

BYTE FOrbHomeMenuBanIcon::AlphaAt(INT F) {
  if (F < 0 || F >= TotalFrames) return 0;
  // Rises from 0 at frame 0 through 119 at frame 7 to 238 at frame 14; the hold is 255 from frame
  // 15 to 74, and the fall ends with 17 at frame 89.
  if (F < FadeFrames) return BYTE(F * 255 / FadeFrames);
  if (F < TotalFrames - FadeFrames) return 255;
  return BYTE((TotalFrames - F) * 255 / FadeFrames);
}

void FOrbHomeMenuBanIcon::MaybeRender(BYTE) {
  if (!bActive || !TexObj) return;
  // The call after frame 89 draws nothing and ends the fade; until then StartFadeIn is ignored.
  if (Frame >= TotalFrames) {
    bActive = 0;
    return;
  }
  const BYTE Alpha = AlphaAt(Frame++);

  Mtx44 P;
  C_MTXOrtho(P, 0, 480, 0, 640, 0, 16777215);
  GXSetProjection(P, GX_ORTHOGRAPHIC);
  Mtx Identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  GXLoadPosMtxImm(Identity, GX_PNMTX0);
  GXSetCurrentMtx(GX_PNMTX0);
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT5, GX_VA_POS, GX_POS_XY, GX_S16, 0);
  GXSetVtxAttrFmt(GX_VTXFMT5, GX_VA_TEX0, GX_TEX_ST, GX_S16, 0);
  GXSetNumChans(0);
  GXSetNumTexGens(1);
  GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);
  GXSetNumIndStages(0);
  GXSetNumTevStages(1);
  GXSetTevDirect(GX_TEVSTAGE0);
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
  GXSetTevKColor(GX_KCOLOR1, GXColor{255, 255, 255, Alpha});
  GXSetTevKAlphaSel(GX_TEVSTAGE0, GX_TEV_KASEL_K1_A);
  GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
  // Texture alpha times the constant alpha set above, so the fade scales the icon's own
  // transparency.
  GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_TEXA, GX_CA_KONST, GX_CA_ZERO);
  GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
  GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
  // Drops pixels whose final alpha is below 32: even an opaque texel is not seen at frame 1 (alpha
  // 17) but is at frame 2 (alpha 34).
  GXSetAlphaCompare(GX_GEQUAL, 32, GX_AOP_AND, GX_ALWAYS, 0);
  GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_NOOP);
  GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
  GXLoadTexObj(TexObj, GX_TEXMAP0);

  // The ratio stretches the height only: at 1.0 the bottom is 96, at 1.25 it is 40 + 70 = 110.
  const int16_t L = 40, T = 40, R = 96, B = int16_t(40 + INT(56 * GPixelAspectRatio));
  GXBegin(GX_QUADS, GX_VTXFMT5, 4);
  GXPosition2s16(L, T), GXTexCoord2s16(0, 0);
  GXPosition2s16(R, T), GXTexCoord2s16(1, 0);
  GXPosition2s16(R, B), GXTexCoord2s16(1, 1);
  GXPosition2s16(L, B), GXTexCoord2s16(0, 1);
  GXEnd();
}
