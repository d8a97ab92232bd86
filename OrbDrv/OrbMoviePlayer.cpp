/*
 * Plays a movie by letting the codec decode planes into texture memory and drawing them as one
 * quad that the TEV turns into RGB. Open must succeed first; the play calls then fetch the buffer
 * layout, allocate the textures, register them with the codec and choose the scale, in that order.
 * Render makes each picture: RenderFlickFrame decodes, draws and polls input, then captions are
 * added and the buffers swapped. Flick, FrameBuffers and the texture block are shared by all these
 * steps. A read error on the constructing thread is mended by reopening the file and seeking back
 * to the frame that was lost.
 */
#include "OrbDrv/OrbMoviePlayer.h"

#include "Core/Foundation/DiscError.h"
#include "Core/Foundation/MathUtils.h"
#include "Engine/Client/AudioSubsystem.h"
#include "Engine/Render/RenderDevice.h"
#include "GXRender/VideoBase.h"
#include "OrbDrv/OrbBanIcon.h"
#include "OrbDrv/OrbDVDError.h"
#include "OrbDrv/OrbVideoCaption.h"
#include "Platform/DVD/DVD.h"
#include "Platform/GX/GX.h"
#include "Platform/MTX/MTX.h"
#include "Platform/PAD/KPAD.h"
#include "Platform/PAD/WPAD.h"
#include "Platform/SC/SC.h"
#include "Platform/VI/VIPresenter.h"

#include <algorithm>
#include <cstring>
#include <new>

FOrbMoviePlayer* MoviePlayer = nullptr;

namespace {

constexpr DWORD kRound = 128;
// While buffer set S is being drawn the draw-sync register holds this value plus S, so set 1 gives
// 0x4445; it goes back to 0 once the quad is done.
constexpr uint16_t kSyncToken = 0x4444;

// Rounds up to a multiple of 128: 129 becomes 256, while 307200 (640 × 480) is already 2400 × 128
// and stays.
DWORD Pad128(DWORD N) { return (N + kRound - 1) & ~(kRound - 1); }

// The codec's allocator: GMalloc's.
void* MovieMalloc(uint32_t Bytes) { return appMalloc(Bytes, "Movie"); }
void MovieFree(void* Block) { appFree(Block); }

// Puts every TEV stage back to direct lookups and identity channel order, so that drawing after
// the movie does not inherit its indirect stages or konst choices.
void ResetTev() {
  for (uint32_t S = 0; S < GX_MAX_TEVSTAGE; ++S) {
    GXSetTevDirect(GXTevStageID(S));
    GXSetTevKColorSel(GXTevStageID(S), GX_TEV_KCSEL_1);
    GXSetTevKAlphaSel(GXTevStageID(S), GX_TEV_KASEL_1);
    GXSetTevSwapMode(GXTevStageID(S), GX_TEV_SWAP0, GX_TEV_SWAP0);
  }
  for (uint32_t T = 0; T < GX_MAX_TEVSWAP; ++T) GXSetTevSwapModeTable(GXTevSwapSel(T), GX_CH_RED, GX_CH_GREEN, GX_CH_BLUE, GX_CH_ALPHA);
  GXSetNumIndStages(0);
}

// Points the texture maps a movie loads (0 to 5) at a white 4x4 image of
// static storage before the movie's images are freed: whoever draws next and
// reads a map it did not load reads that rather than freed memory.
void ReleaseMovieMaps() {
  alignas(32) static BYTE White[64];
  static GXTexObj Object;
  static bool bMade = false;
  if (!bMade) {
    memset(White, 0xFF, sizeof(White));
    GXInitTexObj(&Object, White, 4, 4, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXInitTexObjLOD(&Object, GX_NEAR, GX_NEAR, 0.f, 0.f, 0.f, GX_FALSE, GX_FALSE, GX_ANISO_1);
    bMade = true;
  }
  for (uint32_t Map = GX_TEXMAP0; Map <= GX_TEXMAP5; ++Map) GXLoadTexObj(&Object, GXTexMapID(Map));
}

}  // namespace

FOrbMoviePlayer::FOrbMoviePlayer() {
  // The allocators are handed over before any FlickOpen, so the codec's memory comes from GMalloc
  // from the first movie on.
  FlickSetMemory(MovieMalloc, MovieFree);
  FlickSetSoundSystem(FlickOpenAX, FLICKSOUNDMEM{MovieMalloc, MovieFree});
  BanIcon = FOrbHomeMenuBanIcon::GetBanIconInstance();
  MainThread = OSGetCurrentThread();
  memset(PlaneTextures, 0, sizeof(PlaneTextures));
  memset(&YOffsetTexture, 0, sizeof(YOffsetTexture));
  memset(&COffsetTexture, 0, sizeof(COffsetTexture));
}

FOrbMoviePlayer::~FOrbMoviePlayer() {
  Close();
  FreeFlickTextures();
  delete Captions;
}

// The first buffer set speaks for all of them: sizes, texture layout and the blend mode all follow
// this one flag.
bool FOrbMoviePlayer::HasAlphaPlane() const { return FrameBuffers.Frames[0].APlane.Allocate != 0; }

INT FOrbMoviePlayer::Open(UClient*, URenderDevice*, const FString& Name, INT InCaptioned) {
  // One movie at a time: the previous one is closed even if the new one then fails to open. Its
  // textures stay until CreateFlickTextures or FreeFlickTextures releases them.
  Close();
  MovieName = Name;
  Flick = FlickOpen(*Name, FLICK_USER_BUFFERS | FLICK_DECODE_ALPHA);
  if (!Flick) {
    MovieName = FString();
    return 0;
  }
  Captioned = InCaptioned;
  return 1;
}

INT FOrbMoviePlayer::OpenToMemory(UClient* Client, URenderDevice* RenderDevice, const FString& Name, INT InCaptioned) {
  return Open(Client, RenderDevice, Name, InCaptioned);
}

INT FOrbMoviePlayer::OpenHandlingOrbErrors(UClient* Client, URenderDevice* RenderDevice, const FString& Name,
                                           INT InCaptioned) {
  const FString Kept = Name;  // Open empties MovieName, which Name may be
  INT Result = Open(Client, RenderDevice, Kept, InCaptioned);
  // Retried only after a failed disc read: a file that reads but is no movie
  // would otherwise be opened for ever.
  while (!Result && FlickOpenFailedOnRead() && TestForError(*Kept)) Result = Open(Client, RenderDevice, Kept, InCaptioned);
  return Result;
}

// Reads up to the first 8 MB of the file so that a disc fault shows itself and is reported. The
// result says only that the file could be opened, not that the reads worked, which is what lets
// OpenHandlingOrbErrors try again.
INT FOrbMoviePlayer::TestForError(const char* Name) {
  DVDFileInfo File;
  if (!Name || !DVDOpen(Name, &File)) return 0;
  if (Flick) FlickSetSoundOnOff(Flick, 0);
  constexpr int32_t kPiece = 8 * 1024;
  constexpr int32_t kMost = 8 * 1024 * 1024;
  BYTE* Scratch = static_cast<BYTE*>(appMalloc(kPiece, "MovieTest"));
  const int32_t Length = std::min<int32_t>(int32_t(DVDGetLength(&File)), kMost);
  for (int32_t At = 0; Scratch && At < Length; At += kPiece) {
    // Disc reads must be whole multiples of 32 bytes: a last piece of 100 bytes is read as 128. A
    // full piece is already a multiple, so the scratch block is never overrun.
    const int32_t N = ((std::min(kPiece, Length - At)) + 31) & ~31;
    // A failed read is the disc layer's to show; the test goes on.
    if (DVDRead(&File, Scratch, N, At) < 0) FOrbDVDError().TestForError(DVDGetDriveStatus());
  }
  appFree(Scratch);
  DVDClose(&File);
  if (Flick) FlickSetSoundOnOff(Flick, 1);
  return 1;
}

void FOrbMoviePlayer::Close() {
  if (Flick) FlickClose(Flick);
  Flick = nullptr;
}

INT FOrbMoviePlayer::Play(INT, INT InSkippable, INT) {
  Skippable = InSkippable;
  // Overrides what Open was told, so captions left from an earlier PlayCaptioned are not drawn
  // over this movie.
  Captioned = 0;
  return DoPlayWork();
}

INT FOrbMoviePlayer::PlayCaptioned(INT, INT, INT InSkippable, INT, FString& Script, DWORD, DWORD) {
  delete Captions;
  Captions = new CVideoCaption();
  // The script is parsed before anything plays; a bad one returns 0 with the movie still open.
  // Whether the captions are drawn depends on the Captioned value given to Open.
  if (!Captions->Init(Script)) {
    delete Captions;
    Captions = nullptr;
    return 0;
  }
  Skippable = InSkippable;
  return DoPlayWork();
}

INT FOrbMoviePlayer::InitAsyncPlay(INT, INT InSkippable, INT, INT Wide) {
  if (!Flick) return 0;
  Skippable = InSkippable;
  WideContent = Wide;
  Captioned = 0;
  FlickGetFrameBuffersInfo(Flick, &FrameBuffers);
  // The textures come between the two codec calls because creating them fills in the plane
  // addresses and pitches that the registration passes on.
  if (!CreateFlickTextures()) return 0;
  if (!FlickRegisterFrameBuffers(Flick, &FrameBuffers)) {
    FreeFlickTextures();
    return 0;
  }
  SetScaling();
  return 1;
}

void FOrbMoviePlayer::CloseAsyncPlay() {
  FreeFlickTextures();
  Close();
}

INT FOrbMoviePlayer::DoAsyncPlay() {
  INT Result = Render();
  if (Skippable && UpdateInput()) Result = 0;
  // At the end only the sound is cut; the movie and its textures stay until CloseAsyncPlay.
  if (!Result && Flick) FlickSetSoundOnOff(Flick, 0);
  return Result;
}

INT FOrbMoviePlayer::DoPlayWork() {
  if (!Flick) return 0;
  FlickGetFrameBuffersInfo(Flick, &FrameBuffers);
  if (!CreateFlickTextures()) return 0;
  if (!FlickRegisterFrameBuffers(Flick, &FrameBuffers)) {
    FreeFlickTextures();
    return 0;
  }
  SetScaling();
  // Paused only after all set-up has succeeded, so none of the early returns above can leave the
  // engine's sounds paused.
  if (GAudioDevice) GAudioDevice->PauseAllSounds(1);
  while (Render()) {
    if (Skippable && UpdateInput()) break;
  }
  if (GAudioDevice) GAudioDevice->UnpauseAllSounds(1);
  FreeFlickTextures();
  // The movie is closed when it ends, so playing it again needs another Open.
  Close();
  return 1;
}

INT FOrbMoviePlayer::UpdateInput() {
  KPADStatus Status;
  const int32_t N = KPADRead(0, &Status, 1);
  // Status is filled only when a sample was read, hence the test of N. Held buttons count, not
  // just new presses, and A or B hides a Home press in the same sample.
  if (N != 0 && (Status.Held & (WPAD_BUTTON_A | WPAD_BUTTON_B))) return 1;
  if (N != 0 && (Status.Held & WPAD_BUTTON_HOME)) BanIcon->StartFadeIn();
  return 0;
}

void FOrbMoviePlayer::SetScaling() {
  if (!Flick) return;
  const FLOAT Sx = 642.0f / FLOAT(Flick->Width);
  const FLOAT Sy = 480.0f / FLOAT(Flick->Height);
  if (SCGetAspectRatio() == 1 && !WideContent)
    Scale = 1.0f;
  else
    Scale = Sx < Sy ? Sx : Sy;
}

FOrbMoviePlayer::FQuad FOrbMoviePlayer::FrameQuad() const {
  const FLOAT W = FLOAT(Flick->Width), H = FLOAT(Flick->Height);
  if (SCGetAspectRatio() != 1) return FQuad{(642.0f - Scale * W) / 2, (480.0f - Scale * H) / 2, Scale, Scale, W};
  if (WideContent) {
    // A wide movie fills the 640 columns, which the television stretches, and its height is raised
    // to match. At 854 × 480, K is 1.071875, the height 514.5 and the top -17.25, so a little is
    // lost above and below.
    const FLOAT K = 1.071875f * 854.0f / W;
    return FQuad{0.0f, (480.0f - K * H) / 2, 1.0f, K, 640.0f};
  }
  // Movies under 400 wide share one fixed height factor, equal to what the formula gives for a
  // width of 640; otherwise a 320-wide movie would be stretched by 2.86.
  const FLOAT K = W < 400.0f ? 1.4302832f : 1.071875f * 854.0f / W;
  return FQuad{(642.0f - W) / 2, (480.0f - K * H) / 2, 1.0f, K, W};
}

void FOrbMoviePlayer::ShowFrame() {
  const FQuad Q = FrameQuad();
  DrawFlickTextures(DWORD(Q.Width), Flick->Height, Q.X, Q.Y, Q.Fx, Q.Fy, 1.0f);
}

DWORD FOrbMoviePlayer::SwizzleWidth(DWORD W) {
  // The table needs one column per 8-texel tile, and its repeat wrapping needs a power of two: 640
  // gives 80 columns, raised to 128, while 512 gives 64 and stays.
  DWORD S = ((W / 8) + 3) & ~3u;
  if (S & (S - 1)) {
    DWORD P = 1;
    while (P < S) P <<= 1;
    S = P;
  }
  return S;
}

// The codec writes plain rows, but GX reads an I8 texture as 8 × 4 tiles of 32 bytes. For each run
// of 8 pixels the table holds how many tiles across and rows down the lookup must move to find
// those bytes.
void FOrbMoviePlayer::BuildOffsetTable(BYTE* Out, DWORD W) {
  const DWORD Swz = SwizzleWidth(W);
  const DWORD Columns = W / 8;
  // Linear first: texel (c, r) at (r × Swz + c) × 2.
  BYTE* Linear = static_cast<BYTE*>(appMalloc(Swz * 8, "MovieOffsets"));
  memset(Linear, 0, Swz * 8);
  for (DWORD R = 0; R < 4; ++R)
    for (DWORD C = 0; C < Columns; ++C) {
      // G numbers the 8-byte runs inside a band of four rows. With 80 columns, column 5 of row 1
      // is run 85, which GX sees in tile 21, row 1: 16 tiles on and 0 rows down, stored as 144 and
      // 128.
      const DWORD G = R * Columns + C;
      Linear[(R * Swz + C) * 2 + 0] = BYTE(128 + G / 4 - C);
      Linear[(R * Swz + C) * 2 + 1] = BYTE(128 + G % 4 - R);
    }
  // Then GX's tile order: 4 × 4 texels, 32 bytes a tile, one row of tiles.
  for (DWORD R = 0; R < 4; ++R)
    for (DWORD X = 0; X < Swz; ++X) {
      // For X = 5 and R = 1 the texel is in the second tile, at byte 32 + (4 + 1) × 2 = 42.
      const DWORD To = (X / 4) * 32 + (R * 4 + X % 4) * 2;
      Out[To] = Linear[(R * Swz + X) * 2];
      Out[To + 1] = Linear[(R * Swz + X) * 2 + 1];
    }
  appFree(Linear);
  // The GPU reads main memory, not the CPU cache, so the table must be written out before it is
  // used.
  DCFlushRange(Out, Swz * 8);
}

INT FOrbMoviePlayer::CreateFlickTextures() {
  FreeFlickTextures();
  const DWORD YW = FrameBuffers.YABufferWidth, YH = FrameBuffers.YABufferHeight;
  const DWORD CW = FrameBuffers.cRcBBufferWidth, CH = FrameBuffers.cRcBBufferHeight;
  const DWORD Sets = FrameBuffers.TotalFrames;
  // At the greatest width of 1024 there are 128 columns and the tile offsets reach 96 either way,
  // which still fits the biased byte.
  if (YW == 0 || YH == 0 || YW > 1024 || Sets == 0 || Sets > FLICK_MAX_BUFFER_SETS) return 0;
  const bool Alpha = HasAlphaPlane();
  // For 640 × 480 with 320 × 240 chroma this is 307200 + 2 × 76800 = 460800 bytes, or 768000 with
  // an alpha plane.
  BufferSetSize = Pad128(YW * YH) * (Alpha ? 2 : 1) + 2 * Pad128(CW * CH);
  const DWORD SwzY = SwizzleWidth(YW), SwzC = SwizzleWidth(CW);
  const DWORD Tables = Pad128(SwzY * 8) + Pad128(SwzC * 8);
  TextureMemory = static_cast<BYTE*>(FlickMalloc(Tables + Sets * BufferSetSize + 127));
  if (!TextureMemory) return 0;
  // The planes start on a 128-byte boundary, for which 127 spare bytes were asked. TextureMemory
  // keeps the original address, the one that must be freed.
  AlignedMemory = reinterpret_cast<BYTE*>((reinterpret_cast<uintptr_t>(TextureMemory) + 127) & ~uintptr_t(127));
  BYTE* At = AlignedMemory;
  const auto Plane = [&](FLICKPLANE& P, GXTexObj& Tex, DWORD W, DWORD H) {
    BYTE* const Start = At;
    // The space is stepped over even for a plane the codec does not want, so each set keeps the
    // size BufferSetSize promises.
    At += Pad128(W * H);
    if (!P.Allocate) return;
    memset(Start, 0, W * H);
    P.Buffer = Start;
    P.Pitch = W;
    GXInitTexObj(&Tex, Start, uint16_t(W), uint16_t(H), GX_TF_I8, GX_CLAMP, GX_CLAMP, GX_FALSE);
    // Filtering must stay off: texels that are neighbours in this texture are not neighbours in
    // the picture until the offset table has moved them.
    GXInitTexObjLOD(&Tex, GX_NEAR, GX_NEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
  };
  for (DWORD S = 0; S < Sets; ++S) {
    FLICKFRAMEBUFFER& F = FrameBuffers.Frames[S];
    // Y must come first in the set, because SyncFlickTextures stores the whole set from the Y
    // plane's address.
    Plane(F.YPlane, PlaneTextures[S][0], YW, YH);
    if (Alpha) Plane(F.APlane, PlaneTextures[S][3], YW, YH);
    Plane(F.cRPlane, PlaneTextures[S][1], CW, CH);
    Plane(F.cBPlane, PlaneTextures[S][2], CW, CH);
    BufferPending[S] = 0;
  }
  const auto Table = [&](GXTexObj& Tex, DWORD W, DWORD Swz, DWORD Size[2]) {
    BuildOffsetTable(At, W);
    // Wrapping repeats the four-row table down the whole height of the plane.
    GXInitTexObj(&Tex, At, uint16_t(Swz), 4, GX_TF_IA8, GX_REPEAT, GX_REPEAT, GX_FALSE);
    GXInitTexObjLOD(&Tex, GX_NEAR, GX_NEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    Size[0] = Swz, Size[1] = 4;
    At += Pad128(Swz * 8);
  };
  Table(YOffsetTexture, YW, SwzY, YOffsetSize);
  Table(COffsetTexture, CW, SwzC, COffsetSize);
  return 1;
}

void FOrbMoviePlayer::FreeFlickTextures() {
  // A null block means nothing is allocated, so repeated calls do no harm.
  if (!TextureMemory) return;
  ReleaseMovieMaps();
  FlickMfree(TextureMemory);
  TextureMemory = AlignedMemory = nullptr;
  ResetTev();
}

void FOrbMoviePlayer::WaitForFlickTextures() {
  // With two sets, current set 0 looks at set 1 and set 1 at set 0. The max keeps the modulo from
  // dividing by zero.
  const DWORD Next = (FrameBuffers.FrameNum + 1) % std::max<DWORD>(FrameBuffers.TotalFrames, 1);
  if (!BufferPending[Next]) return;
  // The GPU is still reading this set while its token stands; decoding into it now would tear the
  // picture being drawn.
  while ((GXReadDrawSync() & 0xFFFF) == uint16_t(kSyncToken + Next)) {
  }
  BufferPending[Next] = 0;
}

void FOrbMoviePlayer::SyncFlickTextures() {
  // One range covers every plane because a set is contiguous. Without it the GPU could read stale
  // memory instead of the freshly decoded pixels.
  DCStoreRange(FrameBuffers.Frames[FrameBuffers.FrameNum].YPlane.Buffer, BufferSetSize);
}

void FOrbMoviePlayer::FlickGXSetup() {
  Mtx44 Projection;
  // Top 0 and bottom 480 make y grow downwards, with one unit to a pixel, as the quad's
  // coordinates expect.
  C_MTXOrtho(Projection, 0, 480, 0, 640, 0, 10000);
  GXSetProjection(Projection, GX_ORTHOGRAPHIC);
  Mtx Identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  GXLoadPosMtxImm(Identity, GX_PNMTX0);
  GXSetCurrentMtx(GX_PNMTX0);
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
  GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
  GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
  GXSetNumTexGens(1);
  GXSetNumChans(1);
  GXSetNumTevStages(1);
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
  GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
}

void FOrbMoviePlayer::DrawFlickTextures(DWORD Width, DWORD Height, FLOAT X, FLOAT Y, FLOAT Fx, FLOAT Fy,
                                        FLOAT Alpha) {
  const BYTE A = Alpha >= 0.99f ? 255 : Alpha <= 0.01f ? 0 : BYTE(255.0f * Alpha + 0.5f);
  const DWORD Set = FrameBuffers.FrameNum;
  const bool HasAlpha = HasAlphaPlane();
  BufferPending[Set] = 1;
  // Sent ahead of the quad, so the GPU reports the set as busy from before its first texel is read
  // until the zero token after GXEnd.
  GXSetDrawSync(uint16_t(kSyncToken + Set));

  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
  GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
  GXSetVtxDesc(GX_VA_TEX1, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_S16, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX1, GX_TEX_ST, GX_F32, 0);

  GXLoadTexObj(&PlaneTextures[Set][0], GX_TEXMAP0);
  GXLoadTexObj(&YOffsetTexture, GX_TEXMAP1);
  GXLoadTexObj(&COffsetTexture, GX_TEXMAP2);
  GXLoadTexObj(&PlaneTextures[Set][1], GX_TEXMAP3);
  GXLoadTexObj(&PlaneTextures[Set][2], GX_TEXMAP4);
  if (HasAlpha) GXLoadTexObj(&PlaneTextures[Set][3], GX_TEXMAP5);
  if (HasAlpha || A < 255)
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
  else
    GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);

  const DWORD YW = FrameBuffers.YABufferWidth, YH = FrameBuffers.YABufferHeight;
  const DWORD CW = FrameBuffers.cRcBBufferWidth, CH = FrameBuffers.cRcBBufferHeight;
  GXSetNumTexGens(4);
  GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
  // Turns picture coordinates into table coordinates: for a 640 × 480 plane, 80 / 128 = 0.625 uses
  // just the filled columns and 480 / 4 = 120 repeats the table for each band.
  Mtx ScaleY = {{FLOAT(YW / 8) / FLOAT(YOffsetSize[0]), 0, 0, 0}, {0, FLOAT(YH) / 4.0f, 0, 0}, {0, 0, 1, 0}};
  Mtx ScaleC = {{FLOAT(CW / 8) / FLOAT(COffsetSize[0]), 0, 0, 0}, {0, FLOAT(CH) / 4.0f, 0, 0}, {0, 0, 1, 0}};
  GXLoadTexMtxImm(ScaleY, GX_TEXMTX0, GX_MTX2x4);
  GXLoadTexMtxImm(ScaleC, GX_TEXMTX1, GX_MTX2x4);
  GXSetTexCoordGen(GX_TEXCOORD1, GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX0);
  GXSetTexCoordGen(GX_TEXCOORD2, GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX1);
  // GX scales a coordinate by the size of the texture it is paired with, so the full-size Y and
  // alpha planes need a coordinate of their own, apart from the smaller chroma planes.
  GXSetTexCoordGen(GX_TEXCOORD3, GX_TG_MTX2x4, GX_TG_TEX1, GX_IDENTITY);
  GXSetNumIndStages(2);
  GXSetIndTexOrder(GX_INDTEXSTAGE0, GX_TEXCOORD1, GX_TEXMAP1);
  GXSetIndTexOrder(GX_INDTEXSTAGE1, GX_TEXCOORD2, GX_TEXMAP2);
  GXSetIndTexCoordScale(GX_INDTEXSTAGE0, GX_ITS_1, GX_ITS_1);
  GXSetIndTexCoordScale(GX_INDTEXSTAGE1, GX_ITS_1, GX_ITS_1);
  const float M[2][3] = {{0.5f, 0, 0}, {0, 0.0625f, 0}};
  // The exponent 4 multiplies by 16: 0.5 becomes 8 texels per tile step across and 0.0625 becomes
  // 1 texel per row step.
  GXSetIndTexMtx(GX_ITM_0, M, 4);

  // These constants are the colour conversion: red is Y + 1.6 cR - 204, blue Y + 2 cB - 256, and
  // green, carried in alpha, Y + 154 - 0.39 cB - 0.82 cR. Neutral chroma of 128 therefore leaves
  // all three within about one step of Y.
  GXSetTevColorS10(GX_TEVREG0, GXColorS10{-102, 0, -128, 154});
  GXSetTevKColor(GX_KCOLOR0, GXColor{0, 0, 255, 100});
  GXSetTevKColor(GX_KCOLOR1, GXColor{204, 0, 0, 208});
  GXSetTevKColor(GX_KCOLOR2, GXColor{255, 0, 255, 128});
  GXSetTevSwapModeTable(GX_TEV_SWAP0, GX_CH_RED, GX_CH_GREEN, GX_CH_BLUE, GX_CH_ALPHA);
  GXSetNumChans(1);
  GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
  GXSetNumTevStages(4);
  // The first two stages sample chroma and use its offsets; the last two sample Y and alpha, which
  // share a size and so a table.
  const GXIndTexStageID Ind[4] = {GX_INDTEXSTAGE1, GX_INDTEXSTAGE1, GX_INDTEXSTAGE0, GX_INDTEXSTAGE0};
  for (uint32_t S = 0; S < 4; ++S) {
    GXSetTevIndirect(GXTevStageID(S), Ind[S], GX_ITF_8, GX_ITB_STU, GX_ITM_0, GX_ITW_OFF, GX_ITW_OFF, GX_FALSE,
                     GX_FALSE, GX_ITBA_OFF);
    GXSetTevSwapMode(GXTevStageID(S), GX_TEV_SWAP0, GX_TEV_SWAP0);
  }
  // Stage 0: C0 + K0 × cB (colour), A0 - K0a × cB (alpha).
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP4, GX_COLOR_NULL);
  GXSetTevKColorSel(GX_TEVSTAGE0, GX_TEV_KCSEL_K0);
  GXSetTevKAlphaSel(GX_TEVSTAGE0, GX_TEV_KASEL_K0_A);
  GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_KONST, GX_CC_TEXC, GX_CC_C0);
  GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_KONST, GX_CA_TEXA, GX_CA_A0);
  // Clamping stays off here and in the next stage since the sums may be negative until Y is added;
  // clamping sooner would lose dark and strongly coloured values.
  GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_FALSE, GX_TEVPREV);
  GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_SUB, GX_TB_ZERO, GX_CS_SCALE_1, GX_FALSE, GX_TEVPREV);
  // Stage 1: 2 × (prev + K1 × cR), prev - K1a × cR.
  GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD0, GX_TEXMAP3, GX_COLOR_NULL);
  GXSetTevKColorSel(GX_TEVSTAGE1, GX_TEV_KCSEL_K1);
  GXSetTevKAlphaSel(GX_TEVSTAGE1, GX_TEV_KASEL_K1_A);
  GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_KONST, GX_CC_TEXC, GX_CC_CPREV);
  GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_ZERO, GX_CA_KONST, GX_CA_TEXA, GX_CA_APREV);
  GXSetTevColorOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_2, GX_FALSE, GX_TEVPREV);
  GXSetTevAlphaOp(GX_TEVSTAGE1, GX_TEV_SUB, GX_TB_ZERO, GX_CS_SCALE_1, GX_FALSE, GX_TEVPREV);
  // Stage 2: prev + Y, clamped.
  GXSetTevOrder(GX_TEVSTAGE2, GX_TEXCOORD3, GX_TEXMAP0, GX_COLOR_NULL);
  GXSetTevColorIn(GX_TEVSTAGE2, GX_CC_TEXC, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV);
  GXSetTevAlphaIn(GX_TEVSTAGE2, GX_CA_TEXA, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
  // The clamp is needed before stage 3, which takes this result through inputs that hold only 0 to
  // 255.
  GXSetTevColorOp(GX_TEVSTAGE2, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
  GXSetTevAlphaOp(GX_TEVSTAGE2, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
  // Stage 3: green from the alpha path (K2 picks per channel), alpha from the
  // alpha plane or konst 1, times the vertex alpha.
  GXSetTevOrder(GX_TEVSTAGE3, GX_TEXCOORD3, HasAlpha ? GX_TEXMAP5 : GX_TEXMAP_NULL, GX_COLOR0A0);
  GXSetTevKColorSel(GX_TEVSTAGE3, GX_TEV_KCSEL_K2);
  GXSetTevKAlphaSel(GX_TEVSTAGE3, GX_TEV_KASEL_1);
  GXSetTevColorIn(GX_TEVSTAGE3, GX_CC_APREV, GX_CC_CPREV, GX_CC_KONST, GX_CC_ZERO);
  GXSetTevAlphaIn(GX_TEVSTAGE3, GX_CA_ZERO, HasAlpha ? GX_CA_TEXA : GX_CA_KONST, GX_CA_RASA, GX_CA_ZERO);
  GXSetTevColorOp(GX_TEVSTAGE3, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
  GXSetTevAlphaOp(GX_TEVSTAGE3, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);

  // Host: the codec's planes may be wider and taller than the picture (rounded
  // to whole tiles); the quad's coordinates stop at the picture's edge.
  const FLOAT U = Flick && YW ? FLOAT(Flick->Width) / FLOAT(YW) : 1.0f;
  const FLOAT V = Flick && YH ? FLOAT(Flick->Height) / FLOAT(YH) : 1.0f;
  // The corners are 16-bit positions: a movie stretched past their range (a
  // narrow, tall "wide" movie) has them cut, each truncated and then held
  // within the range.
  const INT X0 = appSaturatedTrunc(X), Y0 = appSaturatedTrunc(Y);
  const INT W = appSaturatedTrunc(FLOAT(Width) * Fx), H = appSaturatedTrunc(FLOAT(Height) * Fy);
  const auto S16 = [](SQWORD V) { return int16_t(V < -32768 ? -32768 : V > 32767 ? 32767 : V); };
  GXBegin(GX_QUADS, GX_VTXFMT0, 4);
  const auto Corner = [&](int16_t Px, int16_t Py, FLOAT S, FLOAT T) {
    GXPosition3s16(Px, Py, 0);
    GXColor4u8(A, A, A, A);
    GXTexCoord2f32(S, T);
    GXTexCoord2f32(S, T);
  };
  Corner(S16(X0), S16(Y0), 0, 0);
  // The sum is made in 64 bits because two saturated 32-bit values could overflow before S16
  // limits them.
  Corner(S16(SQWORD(X0) + W), S16(Y0), U, 0);
  Corner(S16(SQWORD(X0) + W), S16(SQWORD(Y0) + H), U, V);
  Corner(S16(X0), S16(SQWORD(Y0) + H), 0, V);
  GXEnd();

  // Releases the set: WaitForFlickTextures stops waiting once the GPU has passed this point.
  GXSetDrawSync(0);
  GXSetNumTevStages(1);
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
  GXSetTevOp(GX_TEVSTAGE0, GX_REPLACE);
  GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
  // Turns the indirect lookups off again, or the next textured drawing, such as the ban icon,
  // would be displaced by the movie's tables.
  GXSetNumIndStages(0);
  for (uint32_t S = 0; S < 4; ++S) GXSetTevDirect(GXTevStageID(S));
  GXSetTevSwapModeTable(GX_TEV_SWAP0, GX_CH_RED, GX_CH_GREEN, GX_CH_BLUE, GX_CH_ALPHA);
}

INT FOrbMoviePlayer::RenderFlickFrame() {
  if (!Flick || !TextureMemory) return 0;
  const bool OnMain = OSGetCurrentThread() == MainThread;
  if (OnMain && Flick->ReadError) {
    // Position and name are copied first because reopening replaces the codec object and clears
    // MovieName.
    const uint32_t At = Flick->FrameNum;
    const FString Name = MovieName;
    TestForError(*Name);
    if (!OpenHandlingOrbErrors(nullptr, GRenderDevice, Name, Captioned)) return 0;
    FlickGetFrameBuffersInfo(Flick, &FrameBuffers);
    if (!CreateFlickTextures()) return 0;
    FlickRegisterFrameBuffers(Flick, &FrameBuffers);
    SetScaling();
    FlickGoto(Flick, std::min<uint32_t>(At, Flick->Frames));
    // No frame is drawn on this pass; the non-zero result keeps the play loop going, and the next
    // call decodes from the restored position.
    return 1;
  }
  FlickGXSetup();
  WaitForFlickTextures();
  // A frame lost to a disc read is not passed: the reopen comes back to it.
  const bool Lost = !FlickDoFrame(Flick) && Flick->ReadError && OnMain;
  // When decoding runs late, frames are decoded but not shown until playback has caught up with
  // its clock.
  while (!Lost && FlickShouldSkip(Flick)) {
    FlickNextFrame(Flick);
    FlickDoFrame(Flick);
  }
  SyncFlickTextures();
  ShowFrame();
  if (!OnMain) FOrbDVDError().TestForError(DVDGetDriveStatus());
  BanIcon->MaybeRender(255);
  bool Skip = false;
  do {
    // UpdateInput is called first so that Home still works in a movie that cannot be skipped. The
    // loop runs at least once, so input is read even when the next frame is already due.
    if (UpdateInput() && Skippable) Skip = true;
  } while (!FlickWait(Flick));
  if ((Flick->FrameNum >= Flick->Frames && !Lost) || Skip) return 0;
  MaybeShutdownOrb();
  // A lost frame is not stepped past: the next call finds ReadError set and reopens at this same
  // number.
  if (!Lost) FlickNextFrame(Flick);
  return 1;
}

INT FOrbMoviePlayer::Render() {
  // A movie's frames are not the main loop's: they are named for what they are.
  const char* const Kind = VIHostSetFrameKind("movie");
  OrbBase::BeforeRender();
  const INT Result = RenderFlickFrame();
  if (Captioned && Captions && Flick) {
    // Frame 300 at 30000 / 1001 gives 10010 ms. The product is 64-bit because at that rate it
    // passes 32 bits before frame 4300, under three minutes in.
    const INT Ms = INT(uint64_t(Flick->FrameNum) * 1000 * Flick->FrameRateDiv / std::max<uint32_t>(Flick->FrameRate, 1));
    Captions->Process(Ms);
    Captions->Draw();
  }
  // The display copy also clears the frame buffer, and that clear obeys the depth and colour write
  // switches, so both must be on.
  GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
  GXSetColorUpdate(GX_TRUE);
  GXCopyDisp(gpCurrentBuffer, GX_TRUE);
  GXDrawDone();
  OrbBase::SwapBuffers(true);
  VIHostSetFrameKind(Kind);
  if (GOrbSystemScreenFrameEnd) GOrbSystemScreenFrameEnd();
  // The last picture is still copied and swapped when the result is 0, so the final frame is seen.
  return Result;
}

void CreateMoviePlayer() {
  if (MoviePlayer) return;
  MoviePlayer = new FOrbMoviePlayer();
  GMoviePlayer = MoviePlayer;
}

void DestroyMoviePlayer() {
  // The global is cleared before the delete, and only if it still points at this player, so
  // another player stored there is kept.
  if (GMoviePlayer == MoviePlayer) GMoviePlayer = nullptr;
  delete MoviePlayer;
  MoviePlayer = nullptr;
}
