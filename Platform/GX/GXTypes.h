// The graphics library's types and enumeration values, as the console's SDK numbers
// them (callers and display lists pass these numbers). Our own structs stand in for
// the SDK's opaque objects; those that callers allocate by size keep the SDK's size.
#pragma once

#include <cstdint>

// GXBool is a plain byte, so a nonzero value other than 1 tests as true but does not equal
// GX_TRUE. GX_ENABLE and GX_DISABLE are the same two numbers under other names.
typedef uint8_t GXBool;
constexpr GXBool GX_FALSE = 0;
constexpr GXBool GX_TRUE = 1;
constexpr GXBool GX_DISABLE = 0;
constexpr GXBool GX_ENABLE = 1;

// A colour of four bytes, red, green, blue and alpha.
struct GXColor {
  // The member order is also the byte order in memory: the vertex loader copies four RGBA8 stream
  // bytes straight over this struct, so reordering or widening a member would mix up the channels.
  uint8_t r, g, b, a;
};
// A colour channel value clamped to 0..255.
inline uint8_t GXClampChannel(int V) { return uint8_t(V < 0 ? 0 : V > 255 ? 255 : V); }

// A TEV register value: signed, 11 bits used (-1024 ... 1023).
struct GXColorS10 {
  // The 16-bit members hold more than the register range, and nothing in the type clamps them.
  int16_t r, g, b, a;
};

// Row-major 3x4 and 4x4 matrices (column vectors: p' = M p).
typedef float Mtx[3][4];
typedef float Mtx44[4][4];
// What an Mtx or Mtx44 decays to as an argument: a pointer to rows of four floats. The number of
// rows is lost, so the compiler accepts either matrix where the other is meant.
typedef const float (*MtxPtr)[4];

// Opaque objects the caller allocates

// A texture object: 32 bytes, filled by GXInitTexObj and GXInitTexObjLOD.
struct GXTexObj {
  // 32 is a multiple of the alignment 8, so no padding is added and the size stays what callers
  // reserve.
  alignas(8) uint8_t Opaque[32];
};
static_assert(sizeof(GXTexObj) == 32, "callers allocate texture objects by size");

// A light object: 64 bytes, filled by the GXInitLight calls.
struct GXLightObj {
  alignas(4) uint8_t Opaque[64];
};
static_assert(sizeof(GXLightObj) == 64);

// A command FIFO: base and size of its memory (draws run at the call here, so the
// memory is only recorded).
struct GXFifoObj {
  alignas(8) uint8_t Opaque[128];
};
static_assert(sizeof(GXFifoObj) == 128);

// Render modes

struct GXRenderModeObj {
  // VITVMode below builds this value; value & 3 gives back the scan mode and value >> 2 the TV
  // format.
  uint32_t viTVmode;  // (TV format << 2) | scan mode (VI_INTERLACE, VI_NON_INTERLACE, VI_PROGRESSIVE)
  uint16_t fbWidth;   // embedded and external frame-buffer width
  uint16_t efbHeight;
  uint16_t xfbHeight;
  uint16_t viXOrigin;
  uint16_t viYOrigin;
  uint16_t viWidth;
  uint16_t viHeight;
  uint32_t xFBmode;  // VI_XFBMODE_SF or VI_XFBMODE_DF
  uint8_t field_rendering;
  uint8_t aa;
  uint8_t sample_pattern[12][2];
  uint8_t vfilter[7];
};

// Vertex attributes

enum GXAttr : uint32_t {
  // The values 0 to 20 ascend in the order in which a vertex stores its attributes, and the vertex
  // loader walks them by counting. Renumbering them would change how the stream is read.
  GX_VA_PNMTXIDX = 0,
  // The eight texture matrix indices are contiguous, though only the first and last are named:
  // value 4 minus GX_VA_TEX0MTXIDX gives coordinate 3.
  GX_VA_TEX0MTXIDX = 1,
  GX_VA_TEX7MTXIDX = 8,
  // Attributes below this one are matrix indices of one stream byte each; the loader tests for
  // them with a comparison against GX_VA_POS.
  GX_VA_POS = 9,
  GX_VA_NRM = 10,
  GX_VA_CLR0 = 11,
  GX_VA_CLR1 = 12,
  GX_VA_TEX0 = 13,
  GX_VA_TEX1 = 14,
  GX_VA_TEX2 = 15,
  GX_VA_TEX3 = 16,
  GX_VA_TEX4 = 17,
  GX_VA_TEX5 = 18,
  GX_VA_TEX6 = 19,
  GX_VA_TEX7 = 20,
  GX_POS_MTX_ARRAY = 21,
  GX_NRM_MTX_ARRAY = 22,
  GX_TEX_MTX_ARRAY = 23,
  GX_LIGHT_ARRAY = 24,
  // Takes the place of GX_VA_NRM in the stream despite its high number, and its indexed data comes
  // from the array bound to GX_VA_NRM.
  GX_VA_NBT = 25,
  // One past the last real attribute, thus the size for a table indexed by attribute; GX_VA_NULL
  // lies outside such a table.
  GX_VA_MAX_ATTR = 26,
  GX_VA_NULL = 0xFF,
};

// An index takes one or two bytes in the stream whatever the size of the data it selects;
// GX_DIRECT puts the data itself there.
enum GXAttrType : uint32_t { GX_NONE = 0, GX_DIRECT = 1, GX_INDEX8 = 2, GX_INDEX16 = 3 };

// The numbers repeat, so a count means something only together with its attribute: 1 is XYZ for a
// position, NBT for a normal, RGBA for a colour and ST for a coordinate.
enum GXCompCnt : uint32_t {
  GX_POS_XY = 0,
  GX_POS_XYZ = 1,
  GX_NRM_XYZ = 0,
  GX_NRM_NBT = 1,
  GX_NRM_NBT3 = 2,
  GX_CLR_RGB = 0,
  GX_CLR_RGBA = 1,
  GX_TEX_S = 0,
  GX_TEX_ST = 1,
};

// Two numberings share this enum, one for numeric components and one for colours. The value 4 is a
// four-byte float for a position but the three-byte GX_RGBA6 for a colour, so the attribute must
// be checked first.
enum GXCompType : uint32_t {
  GX_U8 = 0,
  GX_S8 = 1,
  GX_U16 = 2,
  GX_S16 = 3,
  GX_F32 = 4,
  GX_RGB565 = 0,
  GX_RGB8 = 1,
  GX_RGBX8 = 2,
  GX_RGBA4 = 3,
  GX_RGBA6 = 4,
  GX_RGBA8 = 5,
};

enum GXVtxFmt : uint32_t { GX_VTXFMT0 = 0, GX_VTXFMT1, GX_VTXFMT2, GX_VTXFMT3, GX_VTXFMT4, GX_VTXFMT5, GX_VTXFMT6, GX_VTXFMT7, GX_MAX_VTXFMT };

// The low three bits are clear in each value, which leaves room for the vertex format in a draw
// command: GX_TRIANGLES with GX_VTXFMT2 is 0x90 | 2 = 0x92.
enum GXPrimitive : uint8_t {
  GX_QUADS = 0x80,
  GX_TRIANGLES = 0x90,
  GX_TRIANGLESTRIP = 0x98,
  GX_TRIANGLEFAN = 0xA0,
  GX_LINES = 0xA8,
  GX_LINESTRIP = 0xB0,
  GX_POINTS = 0xB8,
};

// Matrices and texture coordinates

enum GXProjectionType : uint32_t { GX_PERSPECTIVE = 0, GX_ORTHOGRAPHIC = 1 };

// Position/normal matrix slots: GX_PNMTX0 + 3 n.
enum GXPosNrmMtx : uint32_t {
  // A slot number counts rows of four floats, and a 3x4 matrix fills three of them, hence the step
  // of 3: matrix 4 starts at row 12.
  GX_PNMTX0 = 0, GX_PNMTX1 = 3, GX_PNMTX2 = 6, GX_PNMTX3 = 9, GX_PNMTX4 = 12,
  GX_PNMTX5 = 15, GX_PNMTX6 = 18, GX_PNMTX7 = 21, GX_PNMTX8 = 24, GX_PNMTX9 = 27,
};
// Texture matrix slots share the matrix memory with the position matrices.
enum GXTexMtx : uint32_t {
  // Starts where the ten position matrices end (27 + 3 = 30); GX_IDENTITY follows the last texture
  // matrix in the same way (57 + 3 = 60).
  GX_TEXMTX0 = 30, GX_TEXMTX1 = 33, GX_TEXMTX2 = 36, GX_TEXMTX3 = 39, GX_TEXMTX4 = 42,
  GX_TEXMTX5 = 45, GX_TEXMTX6 = 48, GX_TEXMTX7 = 51, GX_TEXMTX8 = 54, GX_TEXMTX9 = 57,
  GX_IDENTITY = 60,
};
// Post-transform matrix slots: GX_PTTEXMTX0 + 3 n, n = 0 ... 19.
enum GXPTTexMtx : uint32_t { GX_PTTEXMTX0 = 64, GX_PTTEXMTX1 = 67, GX_PTTEXMTX19 = 121, GX_PTIDENTITY = 125 };
enum GXTexMtxType : uint32_t { GX_MTX3x4 = 0, GX_MTX2x4 = 1 };

enum GXTexCoordID : uint32_t {
  GX_TEXCOORD0 = 0, GX_TEXCOORD1, GX_TEXCOORD2, GX_TEXCOORD3, GX_TEXCOORD4, GX_TEXCOORD5, GX_TEXCOORD6, GX_TEXCOORD7,
  GX_MAX_TEXCOORD = 8,
  GX_TEXCOORD_NULL = 0xFF,
};
// The bump types run on from GX_TG_BUMP0, one for each of eight lights: light 5 is 2 + 5 = 7.
enum GXTexGenType : uint32_t { GX_TG_MTX3x4 = 0, GX_TG_MTX2x4 = 1, GX_TG_BUMP0 = 2, GX_TG_BUMP7 = 9, GX_TG_SRTG = 10 };
enum GXTexGenSrc : uint32_t {
  GX_TG_POS = 0, GX_TG_NRM = 1, GX_TG_BINRM = 2, GX_TG_TANGENT = 3,
  GX_TG_TEX0 = 4, GX_TG_TEX1, GX_TG_TEX2, GX_TG_TEX3, GX_TG_TEX4, GX_TG_TEX5, GX_TG_TEX6, GX_TG_TEX7,
  GX_TG_TEXCOORD0 = 12, GX_TG_TEXCOORD6 = 18, GX_TG_COLOR0 = 19, GX_TG_COLOR1 = 20,
};

// Textures

enum GXTexFmt : uint32_t {
  // The values have a gap between 0x6 and 0xE, so they do not serve as indices of a dense table.
  GX_TF_I4 = 0x0, GX_TF_I8 = 0x1, GX_TF_IA4 = 0x2, GX_TF_IA8 = 0x3,
  GX_TF_RGB565 = 0x4, GX_TF_RGB5A3 = 0x5, GX_TF_RGBA8 = 0x6, GX_TF_CMPR = 0xE,
  // Copy-only formats (GXSetTexCopyDst): two 8-bit channels red and green, laid out as IA8.
  GX_CTF_RG8 = 0x2B,
};
// GXWrapTexel treats a value other than GX_REPEAT and GX_MIRROR as a clamp.
enum GXTexWrapMode : uint32_t { GX_CLAMP = 0, GX_REPEAT = 1, GX_MIRROR = 2 };
enum GXTexFilter : uint32_t { GX_NEAR = 0, GX_LINEAR, GX_NEAR_MIP_NEAR, GX_LIN_MIP_NEAR, GX_NEAR_MIP_LIN, GX_LIN_MIP_LIN };
// The value is the base-2 logarithm of the number in the name: GX_ANISO_4 is 2.
enum GXAnisotropy : uint32_t { GX_ANISO_1 = 0, GX_ANISO_2, GX_ANISO_4 };
// GX_TEX_DISABLE is a bit above the map numbers, so it can be joined to one without losing it:
// 0x103 still holds map 3.
enum GXTexMapID : uint32_t {
  GX_TEXMAP0 = 0, GX_TEXMAP1, GX_TEXMAP2, GX_TEXMAP3, GX_TEXMAP4, GX_TEXMAP5, GX_TEXMAP6, GX_TEXMAP7,
  GX_MAX_TEXMAP = 8,
  GX_TEXMAP_NULL = 0xFF,
  GX_TEX_DISABLE = 0x100,
};

// Colour channels and lights

enum GXChannelID : uint32_t {
  // Colour channel n has its alpha at n + 2 and the pair of both at n + 4: GX_COLOR1A1 (5) stands
  // for channels 1 and 3.
  GX_COLOR0 = 0, GX_COLOR1 = 1, GX_ALPHA0 = 2, GX_ALPHA1 = 3,
  GX_COLOR0A0 = 4, GX_COLOR1A1 = 5, GX_COLOR_ZERO = 6, GX_ALPHA_BUMP = 7, GX_ALPHA_BUMPN = 8,
  GX_COLOR_NULL = 0xFF,
};
enum GXColorSrc : uint32_t { GX_SRC_REG = 0, GX_SRC_VTX = 1 };
// Each light is one bit, so a set of lights is an OR of these: 0x05 is lights 0 and 2. The values
// are not light numbers and must not index an array.
enum GXLightID : uint32_t {
  GX_LIGHT_NULL = 0,
  GX_LIGHT0 = 0x01, GX_LIGHT1 = 0x02, GX_LIGHT2 = 0x04, GX_LIGHT3 = 0x08,
  GX_LIGHT4 = 0x10, GX_LIGHT5 = 0x20, GX_LIGHT6 = 0x40, GX_LIGHT7 = 0x80,
};
enum GXDiffuseFn : uint32_t { GX_DF_NONE = 0, GX_DF_SIGN = 1, GX_DF_CLAMP = 2 };
// Zero selects GX_AF_SPEC, not the absence of attenuation, so a cleared field differs from
// GX_AF_NONE.
enum GXAttnFn : uint32_t { GX_AF_SPEC = 0, GX_AF_SPOT = 1, GX_AF_NONE = 2 };

// Texture environment

enum GXTevStageID : uint32_t {
  GX_TEVSTAGE0 = 0, GX_TEVSTAGE1, GX_TEVSTAGE2, GX_TEVSTAGE3, GX_TEVSTAGE4, GX_TEVSTAGE5, GX_TEVSTAGE6, GX_TEVSTAGE7,
  GX_TEVSTAGE8, GX_TEVSTAGE9, GX_TEVSTAGE10, GX_TEVSTAGE11, GX_TEVSTAGE12, GX_TEVSTAGE13, GX_TEVSTAGE14,
  GX_TEVSTAGE15, GX_MAX_TEVSTAGE,
};
enum GXTevRegID : uint32_t { GX_TEVPREV = 0, GX_TEVREG0 = 1, GX_TEVREG1 = 2, GX_TEVREG2 = 3 };
enum GXTevColorArg : uint32_t {
  // The first eight values alternate colour and alpha of the registers in GXTevRegID order:
  // register r has its colour at 2r and its alpha at 2r + 1, so GX_CC_A1 is 2 * 2 + 1 = 5.
  GX_CC_CPREV = 0, GX_CC_APREV, GX_CC_C0, GX_CC_A0, GX_CC_C1, GX_CC_A1, GX_CC_C2, GX_CC_A2,
  GX_CC_TEXC, GX_CC_TEXA, GX_CC_RASC, GX_CC_RASA, GX_CC_ONE, GX_CC_HALF, GX_CC_KONST, GX_CC_ZERO,
};
enum GXTevAlphaArg : uint32_t {
  // Numbered apart from the colour arguments: zero is 7 here but 15 there, so the two enums cannot
  // be exchanged.
  GX_CA_APREV = 0, GX_CA_A0, GX_CA_A1, GX_CA_A2, GX_CA_TEXA, GX_CA_RASA, GX_CA_KONST, GX_CA_ZERO,
};
enum GXTevOp : uint32_t {
  GX_TEV_ADD = 0, GX_TEV_SUB = 1,
  // Bit 3 marks a comparison, bits 1 and 2 its width, and bit 0 equality instead of greater-than:
  // GX_TEV_COMP_GR16_EQ is 8 + 2 + 1 = 11. Alpha shares the last pair's numbers.
  GX_TEV_COMP_R8_GT = 8, GX_TEV_COMP_R8_EQ, GX_TEV_COMP_GR16_GT, GX_TEV_COMP_GR16_EQ,
  GX_TEV_COMP_BGR24_GT, GX_TEV_COMP_BGR24_EQ, GX_TEV_COMP_RGB8_GT, GX_TEV_COMP_RGB8_EQ,
  GX_TEV_COMP_A8_GT = GX_TEV_COMP_RGB8_GT, GX_TEV_COMP_A8_EQ = GX_TEV_COMP_RGB8_EQ,
};
enum GXTevBias : uint32_t { GX_TB_ZERO = 0, GX_TB_ADDHALF = 1, GX_TB_SUBHALF = 2 };
// The first three values are left shifts by 0, 1 and 2, but 3 halves, so the value cannot be used
// as a shift count throughout.
enum GXTevScale : uint32_t { GX_CS_SCALE_1 = 0, GX_CS_SCALE_2 = 1, GX_CS_SCALE_4 = 2, GX_CS_DIVIDE_2 = 3 };
enum GXTevMode : uint32_t { GX_MODULATE = 0, GX_DECAL, GX_BLEND, GX_REPLACE, GX_PASSCLR };
enum GXTevKColorID : uint32_t { GX_KCOLOR0 = 0, GX_KCOLOR1, GX_KCOLOR2, GX_KCOLOR3 };
enum GXTevKColorSel : uint32_t {
  // Values 0 to 7 are the constants (8 - n) / 8: value 3 is 5/8. The shorter names below are
  // aliases for the reduced fractions.
  GX_TEV_KCSEL_8_8 = 0x00, GX_TEV_KCSEL_7_8, GX_TEV_KCSEL_6_8, GX_TEV_KCSEL_5_8,
  GX_TEV_KCSEL_4_8, GX_TEV_KCSEL_3_8, GX_TEV_KCSEL_2_8, GX_TEV_KCSEL_1_8,
  GX_TEV_KCSEL_1 = GX_TEV_KCSEL_8_8, GX_TEV_KCSEL_3_4 = GX_TEV_KCSEL_6_8,
  GX_TEV_KCSEL_1_2 = GX_TEV_KCSEL_4_8, GX_TEV_KCSEL_1_4 = GX_TEV_KCSEL_2_8,
  GX_TEV_KCSEL_K0 = 0x0C, GX_TEV_KCSEL_K1, GX_TEV_KCSEL_K2, GX_TEV_KCSEL_K3,
  // From 0x10 the low two bits give the register and the next two the channel: 0x1A is 0x10 + 2 *
  // 4 + 2, the blue of register 2.
  GX_TEV_KCSEL_K0_R = 0x10, GX_TEV_KCSEL_K1_R, GX_TEV_KCSEL_K2_R, GX_TEV_KCSEL_K3_R,
  GX_TEV_KCSEL_K0_G = 0x14, GX_TEV_KCSEL_K1_G, GX_TEV_KCSEL_K2_G, GX_TEV_KCSEL_K3_G,
  GX_TEV_KCSEL_K0_B = 0x18, GX_TEV_KCSEL_K1_B, GX_TEV_KCSEL_K2_B, GX_TEV_KCSEL_K3_B,
  GX_TEV_KCSEL_K0_A = 0x1C, GX_TEV_KCSEL_K1_A, GX_TEV_KCSEL_K2_A, GX_TEV_KCSEL_K3_A,
};
enum GXTevKAlphaSel : uint32_t {
  // Same numbers as the colour selection, except that 0x0C to 0x0F, whole colours there, have no
  // name here.
  GX_TEV_KASEL_8_8 = 0x00, GX_TEV_KASEL_7_8, GX_TEV_KASEL_6_8, GX_TEV_KASEL_5_8,
  GX_TEV_KASEL_4_8, GX_TEV_KASEL_3_8, GX_TEV_KASEL_2_8, GX_TEV_KASEL_1_8,
  GX_TEV_KASEL_1 = GX_TEV_KASEL_8_8, GX_TEV_KASEL_3_4 = GX_TEV_KASEL_6_8,
  GX_TEV_KASEL_1_2 = GX_TEV_KASEL_4_8, GX_TEV_KASEL_1_4 = GX_TEV_KASEL_2_8,
  GX_TEV_KASEL_K0_R = 0x10, GX_TEV_KASEL_K1_R, GX_TEV_KASEL_K2_R, GX_TEV_KASEL_K3_R,
  GX_TEV_KASEL_K0_G = 0x14, GX_TEV_KASEL_K1_G, GX_TEV_KASEL_K2_G, GX_TEV_KASEL_K3_G,
  GX_TEV_KASEL_K0_B = 0x18, GX_TEV_KASEL_K1_B, GX_TEV_KASEL_K2_B, GX_TEV_KASEL_K3_B,
  GX_TEV_KASEL_K0_A = 0x1C, GX_TEV_KASEL_K1_A, GX_TEV_KASEL_K2_A, GX_TEV_KASEL_K3_A,
};
enum GXTevSwapSel : uint32_t { GX_TEV_SWAP0 = 0, GX_TEV_SWAP1, GX_TEV_SWAP2, GX_TEV_SWAP3, GX_MAX_TEVSWAP };
enum GXTevColorChan : uint32_t { GX_CH_RED = 0, GX_CH_GREEN, GX_CH_BLUE, GX_CH_ALPHA };

// Indirect texturing

enum GXIndTexStageID : uint32_t { GX_INDTEXSTAGE0 = 0, GX_INDTEXSTAGE1, GX_INDTEXSTAGE2, GX_INDTEXSTAGE3, GX_MAX_INDTEXSTAGE };
enum GXIndTexFormat : uint32_t { GX_ITF_8 = 0, GX_ITF_5, GX_ITF_4, GX_ITF_3 };
// A mask of S = 1, T = 2 and U = 4: GX_ITB_SU is 1 | 4 = 5.
enum GXIndTexBiasSel : uint32_t { GX_ITB_NONE = 0, GX_ITB_S, GX_ITB_T, GX_ITB_ST, GX_ITB_U, GX_ITB_SU, GX_ITB_TU, GX_ITB_STU };
enum GXIndTexAlphaSel : uint32_t { GX_ITBA_OFF = 0, GX_ITBA_S, GX_ITBA_T, GX_ITBA_U };
// The low two bits give the matrix plus one, and 4 or 8 is added for the S or T kind: GX_ITM_T1 is
// 8 + 2 = 10. The values 4 and 8 alone have no name.
enum GXIndTexMtxID : uint32_t {
  GX_ITM_OFF = 0, GX_ITM_0 = 1, GX_ITM_1 = 2, GX_ITM_2 = 3,
  GX_ITM_S0 = 5, GX_ITM_S1 = 6, GX_ITM_S2 = 7, GX_ITM_T0 = 9, GX_ITM_T1 = 10, GX_ITM_T2 = 11,
};
// Values 1 to 5 are 256 >> (value - 1), so 3 is 64; GX_ITW_OFF and GX_ITW_0 stand outside that
// rule.
enum GXIndTexWrap : uint32_t { GX_ITW_OFF = 0, GX_ITW_256, GX_ITW_128, GX_ITW_64, GX_ITW_32, GX_ITW_16, GX_ITW_0 };
enum GXIndTexScale : uint32_t {
  GX_ITS_1 = 0, GX_ITS_2, GX_ITS_4, GX_ITS_8, GX_ITS_16, GX_ITS_32, GX_ITS_64, GX_ITS_128, GX_ITS_256,
};

// Pixel operations

enum GXCompare : uint32_t { GX_NEVER = 0, GX_LESS, GX_EQUAL, GX_LEQUAL, GX_GREATER, GX_NEQUAL, GX_GEQUAL, GX_ALWAYS };
enum GXAlphaOp : uint32_t { GX_AOP_AND = 0, GX_AOP_OR, GX_AOP_XOR, GX_AOP_XNOR };
enum GXBlendMode : uint32_t { GX_BM_NONE = 0, GX_BM_BLEND, GX_BM_LOGIC, GX_BM_SUBTRACT };
enum GXBlendFactor : uint32_t {
  GX_BL_ZERO = 0, GX_BL_ONE, GX_BL_SRCCLR, GX_BL_INVSRCCLR, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA,
  GX_BL_DSTALPHA, GX_BL_INVDSTALPHA,
  // The same numbers as the source colour factors; which colour is meant depends on whether the
  // factor is applied to the source or the destination.
  GX_BL_DSTCLR = GX_BL_SRCCLR, GX_BL_INVDSTCLR = GX_BL_INVSRCCLR,
};
// The value is the operation's truth table: bit 0 is the result for source 1 and destination 1,
// bit 1 for 1 and 0, bit 2 for 0 and 1, bit 3 for 0 and 0. XOR is thus 2 + 4 = 6.
enum GXLogicOp : uint32_t {
  GX_LO_CLEAR = 0, GX_LO_AND, GX_LO_REVAND, GX_LO_COPY, GX_LO_INVAND, GX_LO_NOOP, GX_LO_XOR, GX_LO_OR,
  GX_LO_NOR, GX_LO_EQUIV, GX_LO_INV, GX_LO_REVOR, GX_LO_INVCOPY, GX_LO_INVOR, GX_LO_NAND, GX_LO_SET,
};
// Bit 3 selects the orthographic form and the low three bits the curve: GX_FOG_ORTHO_EXP2 is 8 + 5
// = 0x0D.
enum GXFogType : uint32_t {
  GX_FOG_NONE = 0x00, GX_FOG_PERSP_LIN = 0x02, GX_FOG_PERSP_EXP = 0x04, GX_FOG_PERSP_EXP2 = 0x05,
  GX_FOG_PERSP_REVEXP = 0x06, GX_FOG_PERSP_REVEXP2 = 0x07,
  GX_FOG_ORTHO_LIN = 0x0A, GX_FOG_ORTHO_EXP = 0x0C, GX_FOG_ORTHO_EXP2 = 0x0D,
  GX_FOG_ORTHO_REVEXP = 0x0E, GX_FOG_ORTHO_REVEXP2 = 0x0F,
  GX_FOG_LIN = GX_FOG_PERSP_LIN,
};
// The name says which faces are dropped, not which are kept.
enum GXCullMode : uint32_t { GX_CULL_NONE = 0, GX_CULL_FRONT, GX_CULL_BACK, GX_CULL_ALL };
// The reverse of GX_ENABLE and GX_DISABLE: enabled is 0 here, so passing a GXBool would invert the
// setting.
enum GXClipMode : uint32_t { GX_CLIP_ENABLE = 0, GX_CLIP_DISABLE = 1 };
enum GXPixelFmt : uint32_t {
  GX_PF_RGB8_Z24 = 0, GX_PF_RGBA6_Z24, GX_PF_RGB565_Z16, GX_PF_Z24, GX_PF_Y8, GX_PF_U8, GX_PF_V8, GX_PF_YUV420,
};
enum GXZFmt16 : uint32_t { GX_ZC_LINEAR = 0, GX_ZC_NEAR, GX_ZC_MID, GX_ZC_FAR };
enum GXGamma : uint32_t { GX_GM_1_0 = 0, GX_GM_1_7, GX_GM_2_2 };

// Video interface

enum VITVFormat : uint32_t { VI_NTSC = 0, VI_PAL = 1, VI_MPAL = 2, VI_DEBUG = 3, VI_DEBUG_PAL = 4, VI_EURGB60 = 5 };
enum VIScanMode : uint32_t { VI_INTERLACE = 0, VI_NON_INTERLACE = 1, VI_PROGRESSIVE = 2 };
enum VIXFBMode : uint32_t { VI_XFBMODE_SF = 0, VI_XFBMODE_DF = 1 };
// Scan has to fit in two bits, or it runs into the format: VI_EURGB60 with VI_PROGRESSIVE is (5 <<
// 2) | 2 = 22.
constexpr uint32_t VITVMode(uint32_t Format, uint32_t Scan) { return (Format << 2) | Scan; }
