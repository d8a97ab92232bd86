// AX: the console's voice library, on the host a software mixer. 96 voices decode
// DSP-ADPCM, 16-bit PCM (big-endian) or 8-bit PCM from sample memory, are
// resampled by their converter ratio, and are mixed through MIX (Platform/AX/MIX.h)
// into 32 kHz stereo audio frames of 96 samples (3 ms). Once per frame the
// registered frame callback runs first, in callback context: under the interrupt
// lock (Platform/Host/InterruptLock.h). Where the frames go and what paces them is
// the host's business (Platform/AX/AXOutput.h); tests step frames by hand with
// AXHostRunFrames.
//
// Every call may be made from any thread; each takes the interrupt lock. Callers
// that share data with the frame callback disable interrupts around it as on the
// console. Fields of a voice block that callers read directly: pb.addr (the
// current address), pb.state (the run state), pb.src (the converter's history) and
// sync; a caller that writes a block by hand sets its sync bit so that the mixer
// does not overwrite it with the frame it is mixing.
//
// Addresses: on the console they are physical addresses in the unit of the
// sample format (nibbles for ADPCM, 16-bit samples for PCM16, bytes for PCM8). The
// host's pointers are 64 bits wide, so the address fields are 64 bits wide and a
// buffer's address comes from AXHostVoiceAddress, which also records the buffer's
// bounds in the voice: a voice never reads outside the sample memory it was given,
// and a voice whose addresses leave it is stopped.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t AX_MAX_VOICES = 96;
constexpr uint32_t AX_SAMPLE_RATE = 32000;
constexpr uint32_t AX_FRAME_SAMPLES = 96;  // one audio frame, 3 ms at 32 kHz

// Voice priorities: 1 lowest .. 31 highest.
constexpr uint32_t AX_PRIORITY_LOWEST = 1;
constexpr uint32_t AX_PRIORITY_HIGHEST = 31;

// Run states (pb.state).
enum : uint16_t { AX_PB_STATE_STOP = 0, AX_PB_STATE_RUN = 1 };
// Voice types (pb.type): a stream keeps its decoder history when it loops.
enum : uint16_t { AX_PB_TYPE_NORMAL = 0, AX_PB_TYPE_STREAM = 1 };
// Sample formats (pb.addr.format), as in the DSPADPCM header.
enum : uint16_t { AX_PB_FORMAT_ADPCM = 0, AX_PB_FORMAT_PCM16 = 10, AX_PB_FORMAT_PCM8 = 25 };
// Converter types (AXSetVoiceSrcType). The host resamples every type with one
// linear interpolation.
enum : uint32_t {
  AX_SRC_TYPE_NONE = 0,
  AX_SRC_TYPE_LINEAR = 1,
  AX_SRC_TYPE_4TAP_8K = 2,
  AX_SRC_TYPE_4TAP_12K = 3,
  AX_SRC_TYPE_4TAP_16K = 4,
};

// Sync bits: a block changed by the caller since the mixer last read it. The
// converter's bit is the console's; the others are this host's.
enum : uint32_t {
  AX_SYNC_USER_STATE = 0x00000001,
  AX_SYNC_USER_TYPE = 0x00000002,
  AX_SYNC_USER_VE = 0x00000004,
  AX_SYNC_USER_ADDR = 0x00000008,
  AX_SYNC_USER_ADPCM = 0x00000010,
  AX_SYNC_USER_ADPCMLOOP = 0x00000020,
  AX_SYNC_USER_SRCSELECT = 0x00000040,
  AX_SYNC_USER_SRC = 0x00010000,
};

// Addresses in the format's unit; see the header comment.
struct AXPBADDR {
  uint16_t loopFlag;        // 1: jump to loopAddress after endAddress; 0: stop there
  uint16_t format;          // AX_PB_FORMAT_*
  uint64_t loopAddress;
  uint64_t endAddress;      // the last sample played (inclusive)
  uint64_t currentAddress;  // the next sample; advanced by the mixer
};

// The ADPCM decoder: 8 coefficient pairs (signed 5.11 fixed point), the
// predictor/scale of the frame being decoded and the last two samples.
struct AXPBADPCM {
  int16_t coefs[16];
  uint16_t gain;
  uint16_t predScale;
  int16_t yn1;
  int16_t yn2;
};

// The decoder state loaded when a voice loops (a stream takes only predScale).
struct AXPBADPCMLOOP {
  uint16_t loopPredScale;
  int16_t loopYn1;
  int16_t loopYn2;
};

// The sample-rate converter: ratio 16.16 (input samples per output sample; 0
// freezes the voice), the position's fraction and the last four input samples,
// oldest first. 14 bytes, as callers zero it with a block of that size.
struct AXPBSRC {
  uint16_t ratioHi;
  uint16_t ratioLo;
  uint16_t currentAddressFrac;
  int16_t lastSamples[4];
};
static_assert(sizeof(AXPBSRC) == 14, "a converter block is 7 half-words");

// The volume envelope. Kept, not applied: the level of a voice is MIX's business.
struct AXPBVE {
  uint16_t currentVolume;
  int16_t currentDelta;
};

struct AXPB {
  uint16_t state;  // AX_PB_STATE_*
  uint16_t type;   // AX_PB_TYPE_*
  uint32_t srcSelect;
  AXPBADDR addr;
  AXPBADPCM adpcm;
  AXPBADPCMLOOP adpcmLoop;
  AXPBSRC src;
  AXPBVE ve;
};

// Called with the voice block when a voice is taken away for a higher priority.
typedef void (*AXVoiceCallback)(void* Voice);
// The frame callback.
typedef void (*AXUserCallback)();

struct AXVPB {
  uint32_t index;     // 0..95, fixed
  uint32_t priority;  // 0 while free
  AXVoiceCallback callback;
  uint32_t userContext;
  uint32_t sync;      // AX_SYNC_USER_* bits
  AXPB pb;
  // Host: the sample memory this voice may read, byte addresses [sampleLo, sampleHi).
  uintptr_t sampleLo;
  uintptr_t sampleHi;
};

// Start-up and shutdown. The host keeps its voice blocks in its own storage: the
// memory given is not used (its size on the console is for 32-bit blocks).
// AXInitSpecifyMem also starts the output chosen by AXHostChooseOutput.
void AXInitSpecifyMem(uint32_t Voices, void* Memory);
void AXQuit();
bool AXIsInit();

// Registers the frame callback (null unregisters); returns the one before.
AXUserCallback AXRegisterCallback(AXUserCallback Callback);

// A free voice, or else the lowest-priority voice below Priority, whose drop
// callback then runs (under the interrupt lock) before it is handed over; null
// when every voice is busy at Priority or above, or Priority is outside 1..31. The
// voice comes stopped, with no sample memory and no MIX channel.
AXVPB* AXAcquireVoice(uint32_t Priority, AXVoiceCallback Callback, uint32_t UserContext);
void AXFreeVoice(AXVPB* Voice);
void AXSetVoicePriority(AXVPB* Voice, uint32_t Priority);

void AXSetVoiceState(AXVPB* Voice, uint16_t State);
void AXSetVoiceType(AXVPB* Voice, uint16_t Type);
void AXSetVoiceAddr(AXVPB* Voice, const AXPBADDR* Addr);
void AXSetVoiceAdpcm(AXVPB* Voice, const AXPBADPCM* Adpcm);
void AXSetVoiceAdpcmLoop(AXVPB* Voice, const AXPBADPCMLOOP* Loop);
void AXSetVoiceSrcType(AXVPB* Voice, uint32_t Type);
void AXSetVoiceSrc(AXVPB* Voice, const AXPBSRC* Src);
void AXSetVoiceVe(AXVPB* Voice, const AXPBVE* Ve);

// The master volume: 0x8000 is unity (the start value), 0 silent.
void AXSetMasterVolume(uint16_t Volume);
uint16_t AXGetMasterVolume();

// Host additions (no console counterpart)

// The nibble address of Buffer (its byte address × 2, as the console doubles a
// physical address); records [Buffer, Buffer + Bytes) as the sample memory the
// voice may read. A PCM16 voice's addresses are this value / 4, a PCM8 voice's / 2.
uint64_t AXHostVoiceAddress(AXVPB* Voice, const void* Buffer, size_t Bytes);

// Runs Frames audio frames on the calling thread: the frame callback, then the
// mix. Each frame's 96 stereo samples (left, right) go to the output, and to Out
// when it is given (room for Frames × 192 samples).
void AXHostRunFrames(uint32_t Frames, int16_t* Out = nullptr);

// Audio frames run since AXInitSpecifyMem.
uint64_t AXHostFramesRun();

// Returns once every audio frame that was being mixed when it was called is done:
// a voice stopped or freed before the call reads its sample memory no more, so
// the memory may be freed. Not from the frame callback, nor under the interrupt
// lock.
void AXHostWaitForMix();

// Tests only: Hook runs on the mixing thread in every frame, after the frame took
// its voices and before it reads their samples (nullptr for none).
void AXHostSetMixHook(void (*Hook)());
