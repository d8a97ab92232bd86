// Flick: the movie codec. Opens a movie file of the disc (any container and
// codec the host's libavformat and libavcodec recognise by content), decodes
// frame by frame into planes the caller supplies (Y, cR, cB and alpha, one byte a
// sample, 4:2:0), paces frames on the OS clock and seeks to any frame.
//
// The caller's order: FlickOpen; FlickGetFrameBuffersInfo fills the frame-buffer
// description (sizes, sets, which planes need memory); the caller fills each
// plane's Buffer and Pitch and calls FlickRegisterFrameBuffers; then per frame
// FlickDoFrame (decodes FrameNum into the current set), FlickShouldSkip /
// FlickNextFrame, FlickWait; FlickClose. A handle is used by one thread at a time.
//
// Reads go through the DVD layer (Platform/DVD/DVD.h): paths stay inside the
// disc, and a failed read sets the handle's ReadError (the caller may reopen and
// FlickGoto the frame it had). A file that is not a movie, or whose first frame
// does not decode, is refused at open with one warning naming it; a frame that
// does not decode later ends the movie there (Frames becomes that frame), with
// one warning naming the file.
#pragma once

#include <cstdint>

// FlickOpen's flags: the caller supplies the frame buffers; decode an alpha plane
// when the movie has one.
constexpr uint32_t FLICK_USER_BUFFERS = 0x100000;
constexpr uint32_t FLICK_DECODE_ALPHA = 0x000400;

struct FLICKPLANE {
  int32_t Allocate = 0;       // 1 when the caller must supply this plane
  uint8_t* Buffer = nullptr;  // the caller's memory, Pitch × plane height bytes
  uint32_t Pitch = 0;         // bytes from one row to the next (at least the width)
};

struct FLICKFRAMEBUFFER {
  FLICKPLANE YPlane, cRPlane, cBPlane, APlane;
};

constexpr uint32_t FLICK_MAX_BUFFER_SETS = 2;

struct FLICKFRAMEBUFFERS {
  uint32_t TotalFrames = 0;        // buffer sets in use (decoding alternates between them)
  uint32_t YABufferWidth = 0;      // Y and alpha planes
  uint32_t YABufferHeight = 0;
  uint32_t cRcBBufferWidth = 0;    // each chroma plane
  uint32_t cRcBBufferHeight = 0;
  uint32_t FrameNum = 0;           // the set the last FlickDoFrame decoded into
  FLICKFRAMEBUFFER Frames[FLICK_MAX_BUFFER_SETS];
};

struct FFlickStream;

// The movie handle. The public fields are read by the player; Stream is the
// codec's own.
struct FLICK {
  uint32_t Width = 0;
  uint32_t Height = 0;
  uint32_t Frames = 0;        // the last frame's number (FrameNum runs 1 to Frames)
  uint32_t FrameNum = 1;      // the frame FlickDoFrame decodes next
  uint32_t FrameRate = 0;     // frames per FrameRateDiv seconds
  uint32_t FrameRateDiv = 1;
  int32_t ReadError = 0;      // a disc read failed
  int32_t HasAlpha = 0;
  FFlickStream* Stream = nullptr;
};

typedef void* (*FlickAlloc)(uint32_t Bytes);
typedef void (*FlickFree)(void* Block);

// The allocator for the codec's handles and the caller's texture memory
// (FlickMalloc/FlickMfree); null pointers: the C runtime's.
void FlickSetMemory(FlickAlloc Alloc, FlickFree Free);
void* FlickMalloc(uint32_t Bytes);
void FlickMfree(void* Block);

// Sound output: the movie's first audio stream, 16-bit PCM, is queued to a sink
// that the sound system installs (Open is called with the memory functions).
struct FLICKSOUNDMEM {
  FlickAlloc Alloc;
  FlickFree Free;
};
// The sink takes interleaved 16-bit samples at Rate Hz with Channels channels.
struct FFlickSoundSink {
  virtual ~FFlickSoundSink() {}
  virtual void Queue(const int16_t* Samples, uint32_t Frames, uint32_t Channels, uint32_t Rate) = 0;
  virtual void SetOn(bool On) = 0;
  // Called while the movie plays (each FlickWait), whether or not sound comes.
  virtual void Update() {}
};
typedef FFlickSoundSink* (*FlickSoundOpen)(const FLICKSOUNDMEM& Mem);
void FlickSetSoundSystem(FlickSoundOpen Open, const FLICKSOUNDMEM& Mem);
// The AX sound output (FlickAX.cpp): one AX stream voice a channel, up to two, at
// the top priority, through MIX at 0 dB; silent while AX is not started. Rings
// for the queued sound come from Mem.
FFlickSoundSink* FlickOpenAX(const FLICKSOUNDMEM& Mem);
// Turns the movie's sound on or off.
void FlickSetSoundOnOff(FLICK* Flick, int32_t On);

// Opens Name (a disc path); null when it cannot be opened or is not a movie.
FLICK* FlickOpen(const char* Name, uint32_t Flags);
// 1 when the calling thread's last FlickOpen failed because a disc read failed
// (worth a retry once the disc is well), 0 when the file is missing or no movie.
int32_t FlickOpenFailedOnRead();
void FlickClose(FLICK* Flick);
// Describes the frame buffers the caller must supply.
void FlickGetFrameBuffersInfo(FLICK* Flick, FLICKFRAMEBUFFERS* Buffers);
// Takes the caller's planes (Buffer and Pitch of each plane to allocate); 0 when
// one is missing or too narrow. Buffers stays registered until the handle is
// closed or another is registered: each FlickDoFrame writes its FrameNum.
int32_t FlickRegisterFrameBuffers(FLICK* Flick, FLICKFRAMEBUFFERS* Buffers);
// Decodes frame FrameNum into the next buffer set (Buffers->FrameNum names it).
// 0 when it cannot be decoded (ReadError tells a disc failure; otherwise the
// movie ends at the frame before).
int32_t FlickDoFrame(FLICK* Flick);
// FrameNum + 1 (no further than Frames).
void FlickNextFrame(FLICK* Flick);
// 1 when the next frame is due and the one after it too: the caller is behind.
int32_t FlickShouldSkip(FLICK* Flick);
// 0 while the next frame is not yet due (after a short sleep), 1 when it is.
// The first call after an open, a seek or a decode of frame 1 starts the clock.
int32_t FlickWait(FLICK* Flick);
// Seeks so that the next FlickDoFrame decodes frame Frame (1 to Frames).
int32_t FlickGoto(FLICK* Flick, uint32_t Frame);
