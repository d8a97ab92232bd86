// GX: the console's graphics library, with the SDK's names and argument order. Each
// call updates the front end's state record (Platform/GX/GXState.h); draws run at the
// call through the current back end (Platform/GX/GXBackEnd.h), so draw-sync tokens
// are passed at once and no wait blocks. Copies out of the embedded frame buffer
// (GXCopyDisp, GXCopyTex) write real frame-buffer and texture bytes.
// Only the thread that owns GX (GXSetCurrentGXThread) may call these.
#pragma once

#include "Platform/GX/GXTypes.h"

#include <cstdint>

struct OSThread;

// Start-up, FIFOs, threads, synchronisation

// Resets all state to its defaults and makes the FIFO over the memory the current
// CPU and GP FIFO; the calling thread owns GX. Returns the FIFO object. From then
// on a thread made by OSCreateThread that ends owning GX hands it back to the
// thread that called GXInit.
GXFifoObj* GXInit(void* Base, uint32_t Size);
void GXInitFifoBase(GXFifoObj* Fifo, void* Base, uint32_t Size);
void GXSetCPUFifo(GXFifoObj* Fifo);
void GXSetGPFifo(GXFifoObj* Fifo);
GXFifoObj* GXGetCPUFifo();
GXFifoObj* GXGetGPFifo();
// Makes the calling thread the owner of GX; returns the previous owner.
OSThread* GXSetCurrentGXThread();
OSThread* GXGetCurrentGXThread();
// Draws have run when their call returned: the token is passed at once.
void GXSetDrawSync(uint16_t Token);
uint16_t GXReadDrawSync();
void GXDrawDone();
void GXFlush();
void GXPixModeSync();
void GXInvalidateVtxCache();
void GXInvalidateTexAll();

// Vertex formats, arrays, immediate vertices

void GXClearVtxDesc();
void GXSetVtxDesc(GXAttr Attr, GXAttrType Type);
void GXSetVtxAttrFmt(GXVtxFmt Fmt, GXAttr Attr, GXCompCnt Count, GXCompType Type, uint8_t Frac);
// Stride is the byte distance between entries (8 bits, as the hardware keeps it).
void GXSetArray(GXAttr Attr, const void* Base, uint8_t Stride);

// Starts a primitive of Count vertices; the attribute writes below follow in the
// descriptor's order. The primitive is drawn when its last vertex is complete.
void GXBegin(GXPrimitive Type, GXVtxFmt Fmt, uint16_t Count);
void GXEnd();
void GXMatrixIndex1x8(uint8_t Index);
void GXPosition3f32(float X, float Y, float Z);
void GXPosition2f32(float X, float Y);
void GXPosition3s16(int16_t X, int16_t Y, int16_t Z);
void GXPosition2s16(int16_t X, int16_t Y);
void GXPosition3u16(uint16_t X, uint16_t Y, uint16_t Z);
void GXPosition3s8(int8_t X, int8_t Y, int8_t Z);
void GXPosition3u8(uint8_t X, uint8_t Y, uint8_t Z);
void GXPosition1x16(uint16_t Index);
void GXPosition1x8(uint8_t Index);
void GXNormal3f32(float X, float Y, float Z);
void GXNormal3s16(int16_t X, int16_t Y, int16_t Z);
void GXNormal3s8(int8_t X, int8_t Y, int8_t Z);
void GXNormal1x16(uint16_t Index);
void GXNormal1x8(uint8_t Index);
void GXColor4u8(uint8_t R, uint8_t G, uint8_t B, uint8_t A);
void GXColor3u8(uint8_t R, uint8_t G, uint8_t B);
void GXColor1u32(uint32_t Rgba);
void GXColor1u16(uint16_t Packed);
void GXColor1x16(uint16_t Index);
void GXColor1x8(uint8_t Index);
void GXTexCoord2f32(float S, float T);
void GXTexCoord1f32(float S);
void GXTexCoord2s16(int16_t S, int16_t T);
void GXTexCoord2u16(uint16_t S, uint16_t T);
void GXTexCoord2s8(int8_t S, int8_t T);
void GXTexCoord2u8(uint8_t S, uint8_t T);
void GXTexCoord1x16(uint16_t Index);
void GXTexCoord1x8(uint8_t Index);

// Runs a display list: primitives (with their vertices), no-ops and padding; register
// loads are skipped. A damaged command ends the call; nothing past Bytes is read.
void GXCallDisplayList(const void* List, uint32_t Bytes);

// Transform

void GXSetProjection(const Mtx44 M, GXProjectionType Type);
void GXLoadPosMtxImm(const Mtx M, uint32_t Id);
void GXLoadNrmMtxImm(const Mtx M, uint32_t Id);
// Id below GX_PTTEXMTX0: a texture matrix slot; from it on, a post-transform slot.
void GXLoadTexMtxImm(const Mtx M, uint32_t Id, GXTexMtxType Type);
void GXSetCurrentMtx(uint32_t Id);
void GXSetViewport(float Left, float Top, float Width, float Height, float Near, float Far);
void GXSetViewportJitter(float Left, float Top, float Width, float Height, float Near, float Far, uint32_t Field);
// Left, top, width, height, near, far as last set.
void GXGetViewportv(float Viewport[6]);
void GXSetZScaleOffset(float Scale, float Offset);
void GXSetScissor(uint32_t Left, uint32_t Top, uint32_t Width, uint32_t Height);
void GXSetCullMode(GXCullMode Mode);
void GXSetClipMode(GXClipMode Mode);

// Texture coordinates, channels, lights

void GXSetNumTexGens(uint8_t Count);
void GXSetTexCoordGen2(GXTexCoordID Coord, GXTexGenType Type, GXTexGenSrc Src, uint32_t Mtx, GXBool Normalize,
                       uint32_t PostMtx);
void GXSetTexCoordGen(GXTexCoordID Coord, GXTexGenType Type, GXTexGenSrc Src, uint32_t Mtx);
void GXSetNumChans(uint8_t Count);
void GXSetChanCtrl(GXChannelID Chan, GXBool Enable, GXColorSrc AmbSrc, GXColorSrc MatSrc, uint32_t LightMask,
                   GXDiffuseFn DiffFn, GXAttnFn AttnFn);
void GXSetChanAmbColor(GXChannelID Chan, GXColor Color);
void GXSetChanMatColor(GXChannelID Chan, GXColor Color);
void GXInitLightPos(GXLightObj* Light, float X, float Y, float Z);
void GXInitLightDir(GXLightObj* Light, float X, float Y, float Z);
void GXInitLightColor(GXLightObj* Light, GXColor Color);
void GXInitLightAttn(GXLightObj* Light, float A0, float A1, float A2, float K0, float K1, float K2);
void GXInitLightAttnA(GXLightObj* Light, float A0, float A1, float A2);
void GXInitLightAttnK(GXLightObj* Light, float K0, float K1, float K2);
void GXLoadLightObjImm(const GXLightObj* Light, GXLightID Id);

// Textures

void GXInitTexObj(GXTexObj* Obj, void* Image, uint16_t Width, uint16_t Height, GXTexFmt Format, GXTexWrapMode WrapS,
                  GXTexWrapMode WrapT, GXBool MipMap);
void GXInitTexObjLOD(GXTexObj* Obj, GXTexFilter MinFilter, GXTexFilter MagFilter, float MinLod, float MaxLod,
                     float LodBias, GXBool BiasClamp, GXBool EdgeLod, GXAnisotropy Anisotropy);
void GXInitTexObjWrapMode(GXTexObj* Obj, GXTexWrapMode WrapS, GXTexWrapMode WrapT);
void GXInitTexObjData(GXTexObj* Obj, void* Image);
void* GXGetTexObjData(const GXTexObj* Obj);
uint16_t GXGetTexObjWidth(const GXTexObj* Obj);
uint16_t GXGetTexObjHeight(const GXTexObj* Obj);
GXTexFmt GXGetTexObjFmt(const GXTexObj* Obj);
void GXLoadTexObj(const GXTexObj* Obj, GXTexMapID Map);
// Bytes of a tiled image; with mipmaps, of every level down to 1x1, or of the first
// MaxLod levels when MaxLod is above 0.
uint32_t GXGetTexBufferSize(uint16_t Width, uint16_t Height, uint32_t Format, GXBool MipMap, uint8_t MaxLod);

// Texture environment

void GXSetNumTevStages(uint8_t Count);
void GXSetTevOrder(GXTevStageID Stage, GXTexCoordID Coord, uint32_t Map, GXChannelID Color);
void GXSetTevOp(GXTevStageID Stage, GXTevMode Mode);
void GXSetTevColorIn(GXTevStageID Stage, GXTevColorArg A, GXTevColorArg B, GXTevColorArg C, GXTevColorArg D);
void GXSetTevAlphaIn(GXTevStageID Stage, GXTevAlphaArg A, GXTevAlphaArg B, GXTevAlphaArg C, GXTevAlphaArg D);
void GXSetTevColorOp(GXTevStageID Stage, GXTevOp Op, GXTevBias Bias, GXTevScale Scale, GXBool Clamp, GXTevRegID Out);
void GXSetTevAlphaOp(GXTevStageID Stage, GXTevOp Op, GXTevBias Bias, GXTevScale Scale, GXBool Clamp, GXTevRegID Out);
void GXSetTevColor(GXTevRegID Reg, GXColor Color);
void GXSetTevColorS10(GXTevRegID Reg, GXColorS10 Color);
void GXSetTevKColor(GXTevKColorID Id, GXColor Color);
void GXSetTevKColorSel(GXTevStageID Stage, GXTevKColorSel Sel);
void GXSetTevKAlphaSel(GXTevStageID Stage, GXTevKAlphaSel Sel);
void GXSetTevSwapMode(GXTevStageID Stage, GXTevSwapSel RasSel, GXTevSwapSel TexSel);
void GXSetTevSwapModeTable(GXTevSwapSel Table, GXTevColorChan Red, GXTevColorChan Green, GXTevColorChan Blue,
                           GXTevColorChan Alpha);

// Indirect texturing

void GXSetNumIndStages(uint8_t Count);
void GXSetIndTexOrder(GXIndTexStageID Stage, GXTexCoordID Coord, GXTexMapID Map);
void GXSetIndTexCoordScale(GXIndTexStageID Stage, GXIndTexScale ScaleS, GXIndTexScale ScaleT);
void GXSetIndTexMtx(GXIndTexMtxID Id, const float M[2][3], int8_t ScaleExp);
void GXSetTevDirect(GXTevStageID Stage);
void GXSetTevIndirect(GXTevStageID Stage, GXIndTexStageID IndStage, GXIndTexFormat Format, GXIndTexBiasSel Bias,
                      GXIndTexMtxID Mtx, GXIndTexWrap WrapS, GXIndTexWrap WrapT, GXBool AddPrev, GXBool UtcLod,
                      GXIndTexAlphaSel AlphaSel);
// Bump mapping over three stages (S, T, then the sum), as the SDK sets it up.
void GXSetTevIndBumpST(GXTevStageID Stage, GXIndTexStageID IndStage, GXIndTexMtxID Mtx);

// Pixel operations

void GXSetAlphaCompare(GXCompare Comp0, uint8_t Ref0, GXAlphaOp Op, GXCompare Comp1, uint8_t Ref1);
void GXSetZMode(GXBool CompareEnable, GXCompare Func, GXBool UpdateEnable);
void GXSetZCompLoc(GXBool BeforeTex);
void GXSetBlendMode(GXBlendMode Mode, GXBlendFactor Src, GXBlendFactor Dst, GXLogicOp Op);
void GXSetColorUpdate(GXBool Enable);
void GXSetAlphaUpdate(GXBool Enable);
void GXSetFog(GXFogType Type, float Start, float End, float Near, float Far, GXColor Color);
void GXSetFogColor(GXColor Color);
void GXSetPixelFmt(GXPixelFmt PixelFmt, GXZFmt16 ZFmt);

// Copies out of the embedded frame buffer

void GXSetCopyClear(GXColor Color, uint32_t Z);
void GXSetCopyFilter(GXBool AA, const uint8_t SamplePattern[12][2], GXBool VFilter, const uint8_t VFilterCoeffs[7]);
void GXSetDispCopySrc(uint16_t Left, uint16_t Top, uint16_t Width, uint16_t Height);
void GXSetDispCopyDst(uint16_t Width, uint16_t Height);
// Returns the number of lines the display copy writes with that vertical scale.
uint32_t GXSetDispCopyYScale(float Scale);
void GXSetDispCopyGamma(GXGamma Gamma);
// Writes the display-copy source to Dest as YUYV (2 bytes a pixel, rows of the
// destination width), then clears that part of the frame buffer when Clear is set.
void GXCopyDisp(void* Dest, GXBool Clear);
void GXSetTexCopySrc(uint16_t Left, uint16_t Top, uint16_t Width, uint16_t Height);
// Format: GX_TF_RGB565, RGB5A3, RGBA8, I8, IA8, I4, IA4 or GX_CTF_RG8; MipMap halves
// the source with a 2x2 box filter.
void GXSetTexCopyDst(uint16_t Width, uint16_t Height, uint32_t Format, GXBool MipMap);
// Writes the texture-copy source to Dest as tiles of the copy format.
void GXCopyTex(void* Dest, GXBool Clear);

// Render modes

extern GXRenderModeObj GXNtsc480IntDf;
extern GXRenderModeObj GXNtsc480Prog;
extern GXRenderModeObj GXNtsc480ProgSoft;
extern GXRenderModeObj GXMpal480IntDf;
extern GXRenderModeObj GXMpal480ProgSoft;
extern GXRenderModeObj GXEurgb60Hz480IntDf;
extern GXRenderModeObj GXEurgb60Hz480ProgSoft;
extern GXRenderModeObj GXPal528IntDf;

// Copies In to Out with HorMargin pixels taken off each side and VerMargin lines off
// the top and the bottom (frame buffers shrink, the VI origin moves in).
void GXAdjustForOverscan(const GXRenderModeObj* In, GXRenderModeObj* Out, uint16_t HorMargin, uint16_t VerMargin);
// The vertical scale that turns EfbHeight lines into exactly XfbHeight.
float GXGetYScaleFactor(uint16_t EfbHeight, uint16_t XfbHeight);

// Host additions for tests

// The next Reads calls of GXReadDrawSync return Value (a draw-sync token the
// graphics processor has not passed yet), then the real value again.
void HostGXHoldDrawSync(uint16_t Value, uint32_t Reads);
// GXLoadTexObj calls since the program started.
uint64_t HostGXLoadTexObjCount();
