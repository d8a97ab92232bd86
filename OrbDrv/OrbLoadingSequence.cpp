/*
 * Loads an animated picture file, checks it, and draws its layers frame by frame through GX. Start
 * keeps the whole image in one buffer; the record pointers and the texels GX samples lie inside
 * it, and records are decoded from big-endian at each use. RenderLoadTimeEntertainment turns a
 * frame number into a clock and has LayerRect, LayerAlpha and LayerColour work out what to draw.
 * Cleanup waits for ThreadActive to drop, then frees what Start allocated. It leaves Running
 * alone, so the caller clears Running first; otherwise the drawing thread may go on and a later
 * Start loads nothing.
 */
#include "OrbDrv/OrbLoadingSequence.h"

#include "Core/CoreInit.h"
#include "Core/Foundation/CharUtils.h"
#include "Core/Foundation/DiscError.h"
#include "Core/Foundation/FileManagerOrbDVD.h"
#include "Core/Foundation/OutputDevice.h"
#include "Core/Object/Class.h"
#include "Core/Object/Object.h"
#include "Engine/Client/AudioSubsystem.h"
#include "GXRender/RenderInterface.h"
#include "GXRender/VideoBase.h"
#include "OrbDrv/OrbBanIcon.h"
#include "Platform/DVD/DVD.h"
#include "Platform/GX/GX.h"
#include "Platform/Host/ByteOrder.h"
#include "Platform/MTX/MTX.h"
#include "Platform/SC/SC.h"
#include "Platform/VI/VI.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

// Constructed before main, so its constructor runs when globals of other source files may not
// exist yet. Its destructor calls Cleanup, which waits at exit while ThreadActive is set.
FVmoLoadingSequence GLoadTimeEntertainment;

namespace {

// Swaps the bytes as an integer, then copies the bits with memcpy; a pointer cast would break the
// aliasing rules.
FLOAT ReadF32(const BYTE* P) {
  const DWORD Bits = HostReadBE32(P);
  FLOAT V;
  memcpy(&V, &Bits, 4);
  return V;
}

struct FMusicEntry {
  const char* Key;
  const char* Music;
};
// The music name cannot be derived from the key: "D10_0600" plays "D10_0500_LOADIN_LOADING". Keys
// are matched as prefixes in table order, so a shorter key placed ahead of a longer one would hide
// it.
constexpr FMusicEntry MusicTable[] = {
    {"0D7_1300", "music_ui"},         {"D0_0130", "MUSIC_D00130_VO"},  {"D0_0200", "MUSIC_D02000_VO"},
    {"D0_0700", "MUSIC_D00600_VO"},   {"D0_1015", "MUSIC_D01015_VO"},  {"D0_1500", "MUSIC_D01500_VO"},
    {"D0_2000", "MUSIC_D02000_VO"},   {"D1_0900", "MUSIC_D10900_VO"},  {"D1_1830", "MUSIC_D11830_VO"},
    {"D2_0630", "MUSIC_D20630_VO"},   {"D2_1000", "MUSIC_D21000_VO"},  {"D3_0900", "MUSIC_D30900_VO"},
    {"D3_1300", "MUSIC_D31300_VO"},   {"D4_1800", "MUSIC_D41800_VO"},  {"D5_0615", "MUSIC_D50615_VO"},
    {"D5_0800", "MUSIC_D50800_VO"},   {"D6_0500", "MUSIC_D60500_VO"},  {"D6_1200", "MUSIC_D61200_VO"},
    {"D7_1400", "MUSIC_D71400_VO"},   {"D8_0930", "MUSIC_D80930_VO"},  {"D00_0230", "D00_0230_LOADIN_LOADING"},
    {"D00_0600", "D00_0600_LOADIN_LOADING"}, {"D00_1630", "D00_1630_LOADIN_LOADING"},
    {"D01_1200", "D01_1200_LOADIN_LOADING"}, {"D02_2300", "D02_2300_LOADIN_LOADING"},
    {"D07_1500", "D07_1500_LOADIN_LOADING"}, {"D08_1000", "D08_1000_LOADIN_LOADING"},
    {"D08_1030", "D08_1030_LOADIN_LOADING"}, {"D09_0800", "D09_0800_LOADIN_LOADING"},
    {"D09_1500", "D09_1500_LOADIN_LOADING"}, {"D10_0600", "D10_0500_LOADIN_LOADING"},
    {"D10_0800", "D10_0800_LOADIN_LOADING"}, {"D15_1130", "D15_1130_LOADIN_LOADING"},
    {"default", "music_ui"},
};
static_assert(sizeof(MusicTable) / sizeof(MusicTable[0]) == 34);

// Checks the file image against its own size: the version, both tables, every
// texture's size, format and texels, every layer's texture index and codes.
// Returns an empty string when it is sound, else what is wrong.
std::string CheckImage(const BYTE* B, DWORD Size) {
  if (Size < LTE_HEADER_SIZE) return "shorter than its header";
  if (HostReadBE32(B) != LTE_VERSION) return "version " + std::to_string(HostReadBE32(B)) + ", not 6";
  // Held in 64 bits so that the table ends below cannot wrap: 0x20000000 layers of 72 bytes come
  // to 0x900000000, whose low 32 bits are 0 and would pass the size test.
  const uint64_t NumLayers = HostReadBE32(B + 8), LayerTable = HostReadBE32(B + 12);
  const uint64_t NumTextures = HostReadBE32(B + 16), TextureTable = HostReadBE32(B + 20);
  if (LayerTable % 4 || LayerTable + NumLayers * LTE_LAYER_RECORD_SIZE > Size) return "its layer table leaves the file";
  if (TextureTable % 4 || TextureTable + NumTextures * LTE_TEXTURE_RECORD_SIZE > Size)
    return "its texture table leaves the file";
  for (uint64_t t = 0; t < NumTextures; ++t) {
    const BYTE* R = B + TextureTable + t * LTE_TEXTURE_RECORD_SIZE;
    // Only the low 16 bits of width and height count; Start applies the same mask, so the size
    // checked here is the size GX is given.
    const DWORD W = HostReadBE32(R + 4) & 0xFFFF, H = HostReadBE32(R + 8) & 0xFFFF, Offset = HostReadBE32(R + 12);
    const DWORD Bytes = GXGetTexBufferSize(uint16_t(W), uint16_t(H), HostReadBE32(R), GX_FALSE, 0);
    if (W == 0 || H == 0 || Bytes == 0) return "texture " + std::to_string(t) + " has no valid size or format";
    // Offsets count from the aligned start of the image, so a multiple of 32 here puts the texels
    // on a 32-byte address.
    if (Offset % 32 || uint64_t(Offset) + Bytes > Size)
      return "the texels of texture " + std::to_string(t) + " leave the file";
  }
  for (uint64_t l = 0; l < NumLayers; ++l) {
    const BYTE* R = B + LayerTable + l * LTE_LAYER_RECORD_SIZE;
    // Drawing indexes TexObjs with this value unchecked, so it must be in range here. A file with
    // layers but no textures is refused as well.
    if (HostReadBE32(R + 32) >= NumTextures) return "layer " + std::to_string(l) + " names no texture";
    if (R[24] > 8 || R[27] > 5 || R[28] > 14 || R[29] > 14) return "layer " + std::to_string(l) + " has an invalid code";
  }
  return {};
}

}  // namespace

FVmoLoadingSequence::FVmoLoadingSequence() : BanIcon(FOrbHomeMenuBanIcon::GetBanIconInstance()) {}

// FramesPerSecond is refreshed even when nothing is loaded. The buffer pointers are overwritten
// without a free, so an earlier load must have gone through Cleanup.
INT FVmoLoadingSequence::Start(const char* Name, const char* Music) {
  const uint32_t Tv = VIGetTvFormat();
  FramesPerSecond = (Tv == 1 || Tv == 2) ? 50.f : 60.f;
  if (Running || !Name) return Running != 0;
  const char* Code = GetShortLanguageName(UObject::GetLanguage());
  // GetShortLanguageName has no Dutch code, so names containing "OrbRemote" take it from the
  // console's own language setting.
  if (strstr(Name, "OrbRemote") && SCGetLanguage() == SC_LANG_DUTCH) Code = "NL";
  // The path is built whole (no fixed buffer).
  const FString Path = FString::Printf("../Media/%s_%s.lte", Name, Code);

  FArchiveFileReaderOrbDVD Reader(*Path, GError);
  const INT Size = Reader.TotalSize();
  if (Size < 0) {
    FileData = Header = Layers = Textures = nullptr;
    return 0;
  }
  // The image sits at a 32-byte boundary: GX reads texels straight from it.
  FileData = static_cast<BYTE*>(appMalloc(DWORD(Size) + 32));
  // Rounds up to the next multiple of 32, skipping at most 31 bytes, which the 32 extra bytes
  // cover: 0x1004 becomes 0x1020. FileData keeps the address that must be freed.
  Header = reinterpret_cast<BYTE*>((reinterpret_cast<uintptr_t>(FileData) + 31) / 32 * 32);
  Reader.Serialize(Header, Size);
  const bool ReadFailed = Reader.GetError();
  Reader.Close();
  // Has to come before any offset or count of the file is used, since the code after it applies
  // them without bounds checks.
  const std::string Problem = ReadFailed ? std::string("it cannot be read") : CheckImage(Header, DWORD(Size));
  if (!Problem.empty()) {
    GWarn->Logf(NAME_Warning, "Loading sequence %s refused: %s", *Path, Problem.c_str());
    appFree(FileData);
    FileData = Header = Layers = Textures = nullptr;
    return 0;
  }
  NumLayers = HostReadBE32(Header + 8);
  NumTextures = HostReadBE32(Header + 16);
  Layers = Header + HostReadBE32(Header + 12);
  Textures = Header + HostReadBE32(Header + 20);
  // Asks for at least one entry, so a file without textures does not request zero bytes.
  TexObjs = static_cast<GXTexObj**>(appMalloc(DWORD(sizeof(GXTexObj*) * std::max<DWORD>(NumTextures, 1))));
  for (DWORD t = 0; t < NumTextures; ++t) {
    const BYTE* R = Textures + t * LTE_TEXTURE_RECORD_SIZE;
    GXTexObj* Obj = static_cast<GXTexObj*>(appMalloc(sizeof(GXTexObj)));
    // The object refers to texels inside the image and does not copy them, so the image must
    // outlive it.
    GXInitTexObj(Obj, Header + HostReadBE32(R + 12), uint16_t(HostReadBE32(R + 4) & 0xFFFF),
                 uint16_t(HostReadBE32(R + 8) & 0xFFFF), GXTexFmt(HostReadBE32(R)), GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXInitTexObjLOD(Obj, GX_LINEAR, GX_LINEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    TexObjs[t] = Obj;
  }
  if (Music && GAudioDevice) GAudioDevice->PlayMusic(FString(Music), 0.0f, nullptr, 1);
  Running = 1;
  return 1;
}

FLOAT FVmoLoadingSequence::TimeScale() const { return Header ? ReadF32(Header + 4) : 0.f; }
FLOAT FVmoLoadingSequence::SequenceLength() const { return Header ? FLOAT(HostReadBE16(Header + 26)) : 0.f; }

// The envelope waits K0 at A0, ramps to A1 over K1, holds for K2, then ramps to A2 over K3. With
// K0 30, K1 10 and alphas 0 and 255, time 35 is halfway up the ramp: 127.5, cut to 127.
INT FVmoLoadingSequence::LayerAlpha(const BYTE* L, FLOAT T, FLOAT Ta) {
  const FLOAT K0 = HostReadBE16(L + 56), K1 = HostReadBE16(L + 58), K2 = HostReadBE16(L + 60),
              K3 = HostReadBE16(L + 62);
  const FLOAT A0 = L[64] / 255.f, A1 = L[65] / 255.f, A2 = L[66] / 255.f;
  FLOAT Tau;
  if (L[67]) {
    // The K0 delay runs once and only the rest repeats. With K0 30 and lengths 10, 20 and 10, time
    // 95 gives 30 + (65 mod 40) = 55, inside the hold. A zero period uses T directly, as fmodf by
    // zero gives NaN.
    const FLOAT P = K1 + K2 + K3;
    Tau = P != 0 ? K0 + fmodf(T - K0, P) : T;
  } else {
    Tau = Ta;
  }
  const FLOAT P1 = K0 + K1, P2 = P1 + K2, P3 = P2 + K3;
  FLOAT Alpha;
  if (Tau < K0)
    Alpha = A0;
  else if (K1 != 0 && Tau < P1)
    Alpha = A0 + (A1 - A0) * (Tau - K0) / K1;
  else if (Tau < P2)
    Alpha = A1;
  else if (K3 != 0 && Tau < P3)
    Alpha = A1 + (A2 - A1) * (Tau - P2) / K3;
  else
    Alpha = A2;
  const FLOAT Scaled = 255.f * Alpha;
  return Scaled <= 0 ? 0 : Scaled >= 255 ? 255 : INT(Scaled);
}

bool FVmoLoadingSequence::LayerRect(const BYTE* R, FLOAT Tm, FLOAT W, FLOAT Out[4]) const {
  FLOAT Tl = Tm;
  // A progress layer uses the loaded share, 0 to 10000, as its clock, so its velocity is distance
  // per ten-thousandth: 0.02 at half loaded moves it 100 units. An unknown total counts as no
  // progress.
  if (R[31]) {
    const INT Total = GLinearFileSize;
    Tl = Total > 0 ? std::min(10000.f * FLOAT(GLinearBytesSerialized.load()) / FLOAT(Total), 10000.f) : 0.f;
  }
  const FLOAT X = ReadF32(R), Y = ReadF32(R + 4), Wd = ReadF32(R + 8), Ht = ReadF32(R + 12);
  const FLOAT Vx = ReadF32(R + 16), Vy = ReadF32(R + 20);
  const FLOAT Left = (X + Vx * Tl) * W / 640.f, Right = (X + Wd + Vx * Tl) * W / 640.f;
  FLOAT Top = Y + Vy * Tl, Bottom = Y + Ht + Vy * Tl;
  // Zooms vertically about the middle line, 240. At W 800 the factor is 1.5, so 0 to 480 becomes
  // -120 to 600; at 640 it is 1 and nothing changes.
  if (NoWideYScale == 0) {
    const FLOAT K = 2.f * W / 640.f - 1.f;
    Top = (Top - 240.f) * K + 240.f;
    Bottom = (Bottom - 240.f) * K + 240.f;
  }
  Out[0] = Left, Out[1] = Top, Out[2] = Right, Out[3] = Bottom;
  // The vertical limits are those of the zoomed picture, -120 to 600 at W 800, not 0 to 480. A
  // rectangle that just touches a limit is kept.
  return !(Left > W || Top > 480.f * W / 640.f || Right < 0 || Bottom < 480.f * (1.f - W / 640.f));
}

GXColor FVmoLoadingSequence::LayerColour(const BYTE* R, INT A, FLOAT Fade) {
  // Clamped so that the products fit a byte. With alpha left alone, an opaque layer fades to black
  // instead of turning transparent.
  Fade = std::clamp(Fade, 0.f, 1.f);
  return GXColor{BYTE(FLOAT(R[68]) * Fade), BYTE(FLOAT(R[69]) * Fade), BYTE(FLOAT(R[70]) * Fade), BYTE(A)};
}

void FVmoLoadingSequence::RenderLoadTimeEntertainment(DWORD Frame, FLOAT Fade) {
  if (!Header) return;
  const FLOAT W = SCGetAspectRatio() == 0 ? 640.f : FLOAT(OrbBase::GetRenderModeObj()->viWidth);
  // Swap table 1 feeds a texel's blue into alpha, for layers whose byte 30 is set.
  GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_RED, GX_CH_GREEN, GX_CH_BLUE, GX_CH_BLUE);
  Mtx44 P;
  // Top is 0 and bottom 480, so y grows downwards as in the layer records.
  C_MTXOrtho(P, 0, 480, 0, W, 0, 16777215);
  GXSetProjection(P, GX_ORTHOGRAPHIC);
  Mtx Identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  GXLoadPosMtxImm(Identity, GX_PNMTX0);
  GXSetCurrentMtx(GX_PNMTX0);
  GXSetNumChans(1);
  GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
  GXSetChanAmbColor(GX_COLOR0A0, GXColor{0, 0, 0, 0});
  GXSetChanMatColor(GX_COLOR0A0, GXColor{255, 255, 255, 255});
  GXSetNumIndStages(0);
  GXSetNumTevStages(1);
  GXSetTevDirect(GX_TEVSTAGE0);
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
  GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
  GXSetNumTexGens(1);
  GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
  GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
  // Depth is compared after texturing, so texels rejected by the alpha test write no depth.
  GXSetZCompLoc(GX_FALSE);
  GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);

  const FLOAT S = ReadF32(Header + 4);
  const FLOAT E = HostReadBE16(Header + 24), L = HostReadBE16(Header + 26);
  // The clock counts sixtieths of a second times S, whatever the refresh rate: frame 100 at 50 Hz
  // with S 1 gives 120.
  const FLOAT T = (60.f / FramesPerSecond) * FLOAT(Frame) * S;
  // Motion stops at E and a non-looping envelope at L. Both limits carry S too, so they fall after
  // E and L sixtieths of a second whatever the scale.
  const FLOAT Tm = std::min(T, S * E), Ta = std::min(T, S * L);
  for (DWORD i = 0; i < NumLayers; ++i) {
    const BYTE* R = Layers + i * LTE_LAYER_RECORD_SIZE;
    // The second test is GX_NEVER joined by OR, so the first alone decides.
    GXSetAlphaCompare(GXCompare(FGXRenderInterface::GetGXAlphaFunction(R[24])), R[25], GX_AOP_OR, GX_NEVER, 0);
    GXSetBlendMode(GXBlendMode(FGXRenderInterface::GetGXBlendMode(R[27])),
                   GXBlendFactor(FGXRenderInterface::GetGXBlendFactor(R[28])),
                   GXBlendFactor(FGXRenderInterface::GetGXBlendFactor(R[29])), GX_LO_NOOP);
    GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP0, R[30] ? GX_TEV_SWAP1 : GX_TEV_SWAP0);
    GXTexObj* Obj = TexObjs ? TexObjs[HostReadBE32(R + 32)] : nullptr;
    if (!Obj) continue;
    GXLoadTexObj(Obj, GX_TEXMAP0);
    FLOAT Rect[4];
    if (!LayerRect(R, Tm, W, Rect)) continue;
    const INT A = LayerAlpha(R, T, Ta);
    if (A == 0) continue;
    const GXColor C = LayerColour(R, A, Fade);
    const FLOAT Left = Rect[0], Top = Rect[1], Right = Rect[2], Bottom = Rect[3];
    const FLOAT S0 = ReadF32(R + 40), T0 = ReadF32(R + 44), S1 = ReadF32(R + 48), T1 = ReadF32(R + 52);
    // Just inside the far plane. The layers share this depth and the test is less-or-equal, so a
    // later record draws over an earlier one.
    constexpr FLOAT Z = -16777214.f;
    // Exactly four vertices must follow, each with position, colour and texture coordinate in the
    // order of the vertex description.
    GXBegin(GX_TRIANGLESTRIP, GX_VTXFMT0, 4);
    GXPosition3f32(Left, Top, Z), GXColor4u8(C.r, C.g, C.b, C.a), GXTexCoord2f32(S0, T0);
    GXPosition3f32(Right, Top, Z), GXColor4u8(C.r, C.g, C.b, C.a), GXTexCoord2f32(S1, T0);
    GXPosition3f32(Left, Bottom, Z), GXColor4u8(C.r, C.g, C.b, C.a), GXTexCoord2f32(S0, T1);
    GXPosition3f32(Right, Bottom, Z), GXColor4u8(C.r, C.g, C.b, C.a), GXTexCoord2f32(S1, T1);
    GXEnd();
  }
  // Undoes the blue-to-alpha routing so that it does not leak into later drawing.
  GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_RED, GX_CH_RED, GX_CH_RED, GX_CH_ALPHA);
  GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP0, GX_TEV_SWAP0);
  FOrbDVDError().TestForError(DVDGetDriveStatus());
  // Drawn last, so it lies over the layers. Fade must be within 0 to 1 here, as this product is
  // not clamped.
  if (UseBanIcon) BanIcon->MaybeRender(BYTE(255.f * Fade));
}

void FVmoLoadingSequence::Cleanup() {
  // The thread drops ThreadActive after its closing fade; freeing earlier would pull the texels
  // from under GX. The disc check goes on during the wait.
  while (ThreadActive) {
    FOrbDVDError().TestForError(DVDGetDriveStatus());
    appSleep(0.1f);
  }
  if (!UseBanIcon) BanIcon->bActive = 0;
  // The objects go before the array and the count that lead to them. Everything ends null or zero,
  // so a repeated call, such as the destructor's, frees nothing twice.
  if (Header && TexObjs) {
    for (DWORD t = 0; t < NumTextures; ++t) appFree(TexObjs[t]);
  }
  if (TexObjs) appFree(TexObjs);
  TexObjs = nullptr;
  NumTextures = NumLayers = 0;
  if (FileData) {
    appFree(FileData);
    FileData = Header = Layers = Textures = nullptr;
  }
}

const char* GetShortLanguageName(const char* Lang) {
  if (!Lang) return "EN";
  if (appStricmp(Lang, "frt") == 0) return "FR";
  if (appStricmp(Lang, "det") == 0) return "DE";
  if (appStricmp(Lang, "itt") == 0) return "IT";
  if (appStricmp(Lang, "est") == 0) return "ES";
  return "EN";
}

// Compares only the key's length, ignoring case: "d1_0900_x" finds "MUSIC_D10900_VO". A null map
// matches no key and gets the fallback.
const char* LookupAudioFilename(const char* Map) {
  for (const FMusicEntry& E : MusicTable)
    if (Map && appStrnicmp(Map, E.Key, INT(strlen(E.Key))) == 0) return E.Music;
  return "music_ui";
}
