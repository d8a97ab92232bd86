// The graphics processor's state as one record: every GX call updates it, and a back
// end reads it when it draws (Platform/GX/GXBackEnd.h). Values are the SDK's
// enumeration numbers as the calls received them; matrices are as loaded.
// Owned by the front end; only the thread that owns GX reads or writes it.
#pragma once

#include "Platform/GX/GXTypes.h"

#include <cstdint>

// A texture object's fields (what GXInitTexObj and GXInitTexObjLOD store); lives in
// the 32 bytes of a GXTexObj. The image is read at each draw, never copied.
struct GXTexObjFields {
  const uint8_t* Image;  // tiled texels, first level; levels follow each other
  uint16_t Width, Height;
  uint8_t Format;  // GXTexFmt
  uint8_t WrapS, WrapT;
  uint8_t MipMap;
  uint8_t MinFilter, MagFilter;
  uint8_t MinLod16, MaxLod16;  // level of detail in 1/16ths
  int16_t LodBias100;          // bias in 1/100ths
  uint8_t BiasClamp, EdgeLod, Anisotropy;
  uint8_t Valid;  // set by GXInitTexObj
};
static_assert(sizeof(GXTexObjFields) <= sizeof(GXTexObj));

// A light object's fields (GXInitLightPos, GXInitLightDir, GXInitLightColor,
// GXInitLightAttn).
struct GXLightObjFields {
  float Position[3];
  float Direction[3];
  GXColor Color;
  float A[3];  // angle attenuation a0 + a1 cos + a2 cos^2
  float K[3];  // distance attenuation k0 + k1 d + k2 d^2
};
static_assert(sizeof(GXLightObjFields) <= sizeof(GXLightObj));

// One vertex as the vertex loader expands it: untransformed, in floats.
// Attributes the vertex format lacks hold zero, except the matrix indices, which
// default to the current matrix (GXSetCurrentMtx) and each texture generator's matrix.
struct GXVertex {
  uint8_t PosMtxIndex;
  uint8_t TexMtxIndex[8];
  float Position[3];
  float Normal[3];
  float Binormal[3];
  float Tangent[3];
  GXColor Color[2];
  float TexCoord[8][2];
};

struct GXVtxAttrFmtEntry {
  uint8_t CompCount;  // GXCompCnt
  uint8_t CompType;   // GXCompType
  uint8_t Frac;       // fraction bits of integer components
};

struct GXArrayBinding {
  const uint8_t* Base;
  uint8_t Stride;
};

struct GXTexGenState {
  uint8_t Type;  // GXTexGenType
  uint8_t Src;   // GXTexGenSrc
  uint8_t Mtx;   // GXTexMtx slot (GX_IDENTITY for none)
  uint8_t Normalize;
  uint8_t PostMtx;  // GXPTTexMtx slot (GX_PTIDENTITY for none)
};

struct GXChannelState {
  uint8_t Enable;  // lighting on
  uint8_t AmbSrc, MatSrc;
  uint8_t LightMask;  // GXLightID bits
  uint8_t DiffuseFn, AttnFn;
};

struct GXTevCombiner {
  uint8_t In[4];  // a, b, c, d: GXTevColorArg or GXTevAlphaArg
  uint8_t Op, Bias, Scale, Clamp, Out;
};

struct GXTevStageState {
  uint8_t TexCoord, TexMap, Channel;  // the order (GXSetTevOrder)
  uint8_t TexEnabled;                 // 0 when the order's map was GX_TEXMAP_NULL or had GX_TEX_DISABLE
  GXTevCombiner Color, Alpha;
  uint8_t KColorSel, KAlphaSel;
  uint8_t RasSwap, TexSwap;
  // Indirect: GXSetTevIndirect (GXSetTevDirect clears it).
  uint8_t IndStage, IndFormat, IndBias, IndMtx, IndWrapS, IndWrapT, IndAddPrev, IndUtcLod, IndAlpha;
};

struct GXIndMtxState {
  float M[2][3];
  int8_t ScaleExp;
};

struct GXState {
  // Vertex descriptor, formats and arrays. NBT and NRM have entries of their own;
  // the normal the loader reads is the NBT one when that is set (GXVertexLoader.h).
  uint8_t VtxDesc[GX_VA_MAX_ATTR];
  GXVtxAttrFmtEntry VtxFmt[GX_MAX_VTXFMT][GX_VA_MAX_ATTR];
  GXArrayBinding Arrays[GX_VA_MAX_ATTR];

  // Transform unit: 64 rows of matrix memory (position and texture matrices share
  // it, GX_PNMTXn and GX_TEXMTXn are row numbers), 32 rows of normal matrices
  // (3 floats each, row = slot), 64 rows of post-transform matrices.
  float MatrixMemory[64][4];
  float NormalMemory[32][3];
  float PostMatrixMemory[64][4];
  Mtx44 Projection;
  uint8_t ProjectionType;
  uint8_t CurrentPosMtx;
  uint8_t CurrentTexMtx[8];

  // Texture coordinate generation.
  uint8_t NumTexGens;
  GXTexGenState TexGen[8];

  // Colour channels (GX_COLOR0, GX_COLOR1, GX_ALPHA0, GX_ALPHA1) and lights.
  uint8_t NumChans;
  GXChannelState Chan[4];
  GXColor AmbColor[2];
  GXColor MatColor[2];
  GXLightObjFields Lights[8];

  // Texture environment.
  uint8_t NumTevStages;
  GXTevStageState Tev[GX_MAX_TEVSTAGE];
  GXColorS10 TevReg[4];  // GX_TEVPREV, GX_TEVREG0..2
  GXColor KColor[4];
  uint8_t SwapTable[GX_MAX_TEVSWAP][4];  // GXTevColorChan for red, green, blue, alpha
  uint8_t NumIndStages;
  uint8_t IndOrderCoord[4], IndOrderMap[4];
  uint8_t IndScaleS[4], IndScaleT[4];
  GXIndMtxState IndMtx[3];

  // Bound textures (GXLoadTexObj); Valid is 0 where nothing was loaded.
  GXTexObjFields TexMap[GX_MAX_TEXMAP];

  // Rasterisation.
  float Viewport[6];  // left, top, width, height, near, far (as GXSetViewport got them)
  uint8_t ViewportJitterField;  // 1 when the viewport was set with a field (GXSetViewportJitter)
  uint8_t ViewportField;
  float ZScale, ZOffset;  // GXSetZScaleOffset
  uint32_t Scissor[4];    // left, top, width, height
  uint8_t CullMode, ClipMode;

  // Pixel operations.
  uint8_t AlphaComp0, AlphaRef0, AlphaOp, AlphaComp1, AlphaRef1;
  uint8_t ZCompareEnable, ZCompareFunc, ZUpdateEnable;
  uint8_t ZCompareBeforeTex;  // GXSetZCompLoc
  uint8_t BlendMode, BlendSrc, BlendDst, LogicOp;
  uint8_t ColorUpdate, AlphaUpdate;
  uint8_t FogType;
  float FogStart, FogEnd, FogNear, FogFar;
  GXColor FogColor;
  uint8_t PixelFmt, ZFmt;

  // Copies.
  GXColor CopyClearColor;
  uint32_t CopyClearZ;  // 24 bits
  uint16_t DispCopySrc[4];  // left, top, width, height
  uint16_t DispCopyDstWidth, DispCopyDstHeight;
  float DispCopyYScale;  // destination lines per source line
  uint8_t DispCopyGamma;
  uint8_t CopyAA;
  uint8_t CopySamplePattern[12][2];
  uint8_t CopyVFilterEnable;
  uint8_t CopyVFilter[7];
  uint16_t TexCopySrc[4];
  uint16_t TexCopyDstWidth, TexCopyDstHeight;
  uint8_t TexCopyFormat;
  uint8_t TexCopyBoxFilter;  // the copy halves the source with a 2x2 box filter

  uint16_t DrawSyncToken;
};

// The front end's state (read by back ends during a draw, by tests at any time).
const GXState& GXGetState();
