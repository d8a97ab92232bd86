/*
 * Draws strings as one textured quad per glyph, from either a caption font loaded from a file or
 * the console's ROM font. The constructor picks the font and falls back to the ROM one when the
 * file cannot be used. Begin sets the camera and the GX state for that choice and must come before
 * DrawString, again whenever other drawing has changed the state. DrawString measures the text to
 * find its left edge, then steps a pen along it and returns the width covered.
 */
#include "OrbDrv/OrbFont.h"

#include "Core/Foundation/FileLoad.h"
#include "GXRender/VideoBase.h"
#include "Platform/GX/GX.h"
#include "Platform/MTX/MTX.h"
#include "Platform/SC/SC.h"

#include <cstring>

namespace {

const char* const CaptionFontFile = "../media/CaptionFont.gxf";

void SetMaterialColour(GXColor C) { GXSetChanMatColor(GX_COLOR0A0, C); }

// One quad in vertex format 0 of the ROM font (texel coordinates).
void RomQuad(FLOAT L, FLOAT T, FLOAT R, FLOAT B, FLOAT Z, INT S0, INT T0, INT S1, INT T1) {
  // The coordinates are in texels; the texture matrix that RomString loads turns them into
  // fractions of the sheet.
  GXBegin(GX_QUADS, GX_VTXFMT0, 4);
  GXPosition3f32(L, T, Z), GXTexCoord2s16(int16_t(S0), int16_t(T0));
  GXPosition3f32(R, T, Z), GXTexCoord2s16(int16_t(S1), int16_t(T0));
  GXPosition3f32(R, B, Z), GXTexCoord2s16(int16_t(S1), int16_t(T1));
  GXPosition3f32(L, B, Z), GXTexCoord2s16(int16_t(S0), int16_t(T1));
  GXEnd();
}

// Page coordinates in 1/32768 units of the page size.
uint16_t PageCoord(INT Texel, INT Size) { return uint16_t(int64_t(Texel) * 32768 / Size); }

// Draws the caption-font string; returns the width covered.
FLOAT CaptionString(const FNTHeader* Font, FLOAT X, FLOAT Y, FLOAT Z, const char* Text, GXColor Colour, FLOAT Sx,
                    FLOAT Sy, FLOAT Cell, OrbFont::JustifyType Justify) {
  const FLOAT Start = JustifiedStart(X, GetStringWidth(Font, Text, Sx), Justify);
  FLOAT Pen = Start;
  const void* LoadedPage = nullptr;
  GXTexObj Obj;
  for (const char* P = Text; *P;) {
    FNTTexture G;
    P = FNTGetTexture(Font, P, &G);
    const FLOAT Adv = FLOAT(G.Advance) * Sx;
    // A Cell above 0 gives fixed spacing with the glyph centred: for a cell of 20 and an advance
    // of 12 the glyph starts 4 in and the pen moves 20. With 0 the pen moves by the advance.
    const FLOAT Off = Cell > 0 ? (Cell - Adv) / 2 : 0;
    // A character without an image draws nothing but still moves the pen.
    if (G.Image) {
      // A page is loaded only when it differs from the last one; the null start value makes the
      // first glyph load its page.
      if (G.Image != LoadedPage) {
        GXInitTexObj(&Obj, G.Image, G.PageWidth, G.PageHeight, GXTexFmt(G.Format), GX_CLAMP, GX_CLAMP, GX_FALSE);
        GXInitTexObjLOD(&Obj, GX_LINEAR, GX_LINEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
        GXLoadTexObj(&Obj, GX_TEXMAP0);
        LoadedPage = G.Image;
      }
      const uint16_t S0 = PageCoord(G.CellX, G.PageWidth), S1 = PageCoord(G.CellX + G.Width, G.PageWidth);
      const uint16_t T0 = PageCoord(G.CellY, G.PageHeight), T1 = PageCoord(G.CellY + G.CellHeight, G.PageHeight);
      auto Glyph = [&](FLOAT GX0, FLOAT GY) {
        const FLOAT L = GX0 + FLOAT(G.Left) * Sx, R = L + FLOAT(G.Width) * Sx, B = GY + FLOAT(G.CellHeight) * Sy;
        GXBegin(GX_QUADS, GX_VTXFMT0, 4);
        GXPosition3f32(L, GY, Z), GXTexCoord2u16(S0, T0);
        GXPosition3f32(R, GY, Z), GXTexCoord2u16(S1, T0);
        GXPosition3f32(R, B, Z), GXTexCoord2u16(S1, T1);
        GXPosition3f32(L, B, Z), GXTexCoord2u16(S0, T1);
        GXEnd();
      };
      // The outline: four black copies one unit off diagonally, under the glyph.
      SetMaterialColour(GXColor{0, 0, 0, 255});
      Glyph(Pen + Off - 1, Y - 1);
      Glyph(Pen + Off - 1, Y + 1);
      Glyph(Pen + Off + 1, Y - 1);
      Glyph(Pen + Off + 1, Y + 1);
      // The outline shares the material register with the glyph, so the string's colour must be
      // put back before the top copy.
      SetMaterialColour(Colour);
      Glyph(Pen + Off, Y);
    }
    Pen += Cell > 0 ? Cell : Adv;
  }
  return Pen - Start;
}

FLOAT RomString(const OSFontHeader* Font, FLOAT X, FLOAT Y, FLOAT Z, const char* Text, FLOAT Sx, FLOAT Sy,
                FLOAT Cell, OrbFont::JustifyType Justify) {
  const FLOAT Start = JustifiedStart(X, GetROMStringWidth(Text, Sx), Justify);
  FLOAT Pen = Start;
  bool Loaded = false;
  GXTexObj Obj;
  for (const char* P = Text; *P;) {
    void* Image;
    int32_t S, T, W;
    P = OSGetFontTexture(P, &Image, &S, &T, &W);
    const FLOAT Adv = FLOAT(W) * Sx;
    const FLOAT Off = Cell > 0 ? (Cell - Adv) / 2 : 0;
    if (Image) {
      // The sheet is loaded once, from the first glyph with an image; later glyphs change only S
      // and T, so the string has to stay on one sheet.
      if (!Loaded) {
        GXInitTexObj(&Obj, Image, Font->sheetWidth, Font->sheetHeight, GXTexFmt(Font->sheetFormat), GX_CLAMP, GX_CLAMP,
                     GX_FALSE);
        GXInitTexObjLOD(&Obj, GX_LINEAR, GX_LINEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
        GXLoadTexObj(&Obj, GX_TEXMAP0);
        // Scales texels to the 0 to 1 range: on a sheet 512 wide, texel 256 becomes 0.5.
        Mtx M = {{1.f / Font->sheetWidth, 0, 0, 0}, {0, 1.f / Font->sheetHeight, 0, 0}, {0, 0, 1, 0}};
        GXLoadTexMtxImm(M, GX_TEXMTX0, GX_MTX2x4);
        Loaded = true;
      }
      RomQuad(Pen + Off, Y, Pen + Off + FLOAT(W) * Sx, Y + FLOAT(Font->cellHeight) * Sy, Z, S, T, S + W,
              T + Font->cellHeight);
    }
    Pen += Cell > 0 ? Cell : Adv;
  }
  return Pen - Start;
}

}  // namespace

OrbFont::OrbFont(bool Rom)
    : IsROM(Rom), ROMFont(nullptr), Font(nullptr), BaseScale(Rom ? 1.0f : 0.6f), ScaleX(1.0f), ScaleY(1.0f),
      CharWidth(0), LineHeight(0) {
  // InitFont leaves Font null when it fails, so the caption set-up below is skipped and the ROM
  // branch runs instead.
  if (!IsROM && !InitFont(&Font, CaptionFontFile)) IsROM = true;
  if (Font) {
    FNTSetEncoding(Font, SCGetLanguage() == SC_LANG_JAPANESE ? 2 : 3);
    uint8_t Metrics[2];
    FNTGetMetrics(Font, Metrics);
    CharWidth = Metrics[0];
    LineHeight = Metrics[1];
  }
  if (IsROM) {
    // Rounds the address up to a multiple of 32 (0x1005 becomes 0x1020), so the buffer needs 31
    // bytes more than the font data.
    ROMFont = reinterpret_cast<OSFontHeader*>((reinterpret_cast<uintptr_t>(ROMFontBuffer) + 31) / 32 * 32);
    // A null ROMFont marks the failure; drawing and measuring then give a width of 0.
    if (!OSInitFont(ROMFont)) ROMFont = nullptr;
    LineHeight = 24;
  }
}

OrbFont::~OrbFont() {
  // Only the caption font owns a heap block; the ROM font lies in ROMFontBuffer.
  if (Font) appFree(Font);
}

void OrbFont::Begin() {
  SetupTextCamera();
  SetupTextGX(IsROM);
}

FLOAT OrbFont::DrawString(FLOAT X, FLOAT Y, const char* Text, GXColor Colour, JustifyType Justify) {
  if (!Text) return 0;
  SetMaterialColour(Colour);
  const FLOAT Sx = ScaleX * BaseScale, Sy = ScaleY * BaseScale;
  // In ROM mode Colour has no effect on the picture: the stage set up by SetupTextGX takes the
  // colour from the texture and the alpha from a register.
  if (IsROM) return ROMFont ? RomString(ROMFont, X, Y, 0, Text, Sx, Sy, 0, Justify) : 0;
  return CaptionString(Font, X, Y, 0, Text, Colour, Sx, Sy, 0, Justify);
}

void OrbFont::GetStringExtent(const char* Text, FLOAT& Width, FLOAT& Height) const {
  // Measured at BaseScale alone; ScaleX and ScaleY, which DrawString multiplies in, do not enter.
  // A font made as ROM gives a height of 1.0 * 24 = 24.
  Width = !Text ? 0 : IsROM ? (ROMFont ? GetROMStringWidth(Text, BaseScale) : 0) : GetStringWidth(Font, Text, BaseScale);
  Height = BaseScale * LineHeight;
}

FLOAT JustifiedStart(FLOAT X, FLOAT Width, OrbFont::JustifyType Justify) {
  // For X = 320 and a width of 100 the text starts at 270 when centred, at 220 when
  // right-justified and at 320 otherwise.
  return Justify == OrbFont::JUSTIFY_Right ? X - Width : Justify == OrbFont::JUSTIFY_Centre ? X - Width / 2 : X;
}

void SetupTextCamera() {
  const GXRenderModeObj* Mode = OrbBase::GetRenderModeObj();
  Mtx44 P;
  // One unit is one pixel of the video mode's display size, with the origin at the top left and Y
  // growing downwards.
  C_MTXOrtho(P, 0, FLOAT(Mode->viHeight), 0, FLOAT(Mode->viWidth), 0, 1);
  GXSetProjection(P, GX_ORTHOGRAPHIC);
  Mtx Identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  GXLoadPosMtxImm(Identity, GX_PNMTX0);
  GXSetCurrentMtx(GX_PNMTX0);
}

void SetupTextGX(bool Rom) {
  GXSetNumChans(1);
  // Lighting is off and the material comes from the register, so SetMaterialColour can change the
  // colour between quads.
  GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_REG, 0, GX_DF_NONE, GX_AF_NONE);
  GXSetChanCtrl(GX_COLOR1A1, GX_FALSE, GX_SRC_REG, GX_SRC_REG, 0, GX_DF_NONE, GX_AF_NONE);
  GXSetNumTexGens(1);
  GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, Rom ? GX_TEXMTX0 : GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);
  GXSetNumIndStages(0);
  GXSetTevDirect(GX_TEVSTAGE0);
  GXSetNumTevStages(1);
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
  if (Rom) {
    GXSetTevColor(GX_TEVREG0, GXColor{0, 0, 0, 255});
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_A0);
    // With no blending, a ROM glyph's quad replaces whatever lies under its whole cell, background
    // included.
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_NOOP);
  } else {
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC);
    // Texture alpha times material alpha; the colour itself comes from the material, so the page
    // serves only as a mask.
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_TEXA, GX_CA_RASA, GX_CA_ZERO);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_NOOP);
  }
  GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
  GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  // The ROM font passes whole texels. The caption font passes fractions with 15 fraction bits,
  // where 32768 is the full page: texel 128 of 256 is 16384. The type is unsigned because 32768
  // does not fit a signed 16-bit value.
  if (Rom)
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_S16, 0);
  else
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_U16, 15);
  GXSetChanMatColor(GX_COLOR0A0, GXColor{255, 255, 255, 255});
  GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
}

INT InitFont(FNTHeader** Out, const char* File) {
  *Out = nullptr;
  FFileBytes Bytes;
  if (!appLoadFileToArray(Bytes, File)) return 0;
  const uint32_t Size = FNTGetDataSize(Bytes.GetData(), uint32_t(Bytes.Num()));
  if (Size == 0) return 0;
  void* Buffer = appMalloc(Size);
  // The font is built in its own block because the file's bytes go away on return. The caller owns
  // the result and frees it with appFree, so the returned pointer must be the start of Buffer.
  FNTHeader* Font = Buffer ? FNTConstruct(Buffer, Bytes.GetData(), uint32_t(Bytes.Num())) : nullptr;
  if (!Font) {
    if (Buffer) appFree(Buffer);
    return 0;
  }
  *Out = Font;
  return 1;
}

// Adds up the advances only; the outline's extra unit on either side is not counted. A null text
// gives 0.
FLOAT GetStringWidth(const FNTHeader* Font, const char* Text, FLOAT Scale) {
  FLOAT Width = 0;
  for (const char* P = Text; P && *P;) {
    int32_t W;
    P = FNTGetWidth(Font, P, &W);
    Width += FLOAT(W) * Scale;
  }
  return Width;
}

// Justified ROM text lines up only if these widths match the ones RomString steps by.
FLOAT GetROMStringWidth(const char* Text, FLOAT Scale) {
  FLOAT Width = 0;
  for (const char* P = Text; P && *P;) {
    int32_t W;
    P = OSGetFontWidth(P, &W);
    Width += FLOAT(W) * Scale;
  }
  return Width;
}
