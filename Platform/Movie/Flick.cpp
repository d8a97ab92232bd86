/*
 * Plays movies from the disc through libavformat and libavcodec, copying each 4:2:0 picture into
 * planes the caller supplies. FlickOpen sets up the demuxer and decoders, tries the first frame
 * and works out the plane sizes; the caller then registers its planes, without which FlickDoFrame
 * decodes nothing. FlickDoFrame produces the picture numbered FrameNum, FlickWait polls until its
 * time is over, and FlickNextFrame moves the number on. Sound has no call of its own: its packets
 * are decoded as they are met while reading for pictures. Disc failures are kept in ReadError,
 * apart from decode failures.
 */
#include "Platform/Movie/Flick.h"

#include "Platform/DVD/DVD.h"
#include "Platform/Host/FrameClock.h"
#include "Platform/OS/OS.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

namespace {

std::atomic<FlickAlloc> GAlloc{nullptr};
std::atomic<FlickFree> GFree{nullptr};
FlickSoundOpen GSoundOpen = nullptr;
FLICKSOUNDMEM GSoundMem{nullptr, nullptr};

// Errors the libraries report while this thread decodes; their text is not shown
// (our own warning names the file).
thread_local bool GLibraryError = false;
// A failed open returns null, so no FLICK is left to hold the cause. It is kept per thread and
// cleared by the next FlickOpen there.
thread_local bool GOpenFailedOnRead = false;

// Lower levels are more severe, so this catches errors, fatal errors and panics. The callback
// serves the whole process, but the flag is per thread, so DecodeNext sees only what its own
// thread raised.
void QuietLog(void*, int Level, const char*, va_list) {
  if (Level <= AV_LOG_ERROR) GLibraryError = true;
}

void InstallLogOnce() {
  static std::once_flag Once;
  std::call_once(Once, [] { av_log_set_callback(QuietLog); });
}

constexpr int kIOBufferSize = 32 * 1024;

}  // namespace

// The codec's private state of one open movie.
struct FFlickStream {
  std::string Name;
  DVDFileInfo File{};
  bool FileOpen = false;
  // The offset of the next byte. DVDRead is given an explicit offset, so ReadPacket and SeekStream
  // keep the place here.
  int64_t Position = 0;
  AVIOContext* IO = nullptr;
  AVFormatContext* Format = nullptr;
  AVCodecContext* Video = nullptr;
  AVCodecContext* Audio = nullptr;
  int VideoIndex = -1;
  int AudioIndex = -1;
  AVPacket* Packet = nullptr;
  AVFrame* Frame = nullptr;
  AVFrame* Samples = nullptr;
  bool DecodeAlpha = false;
  FLICKFRAMEBUFFERS Buffers;
  // FlickDoFrame writes through this pointer, so the registered structure must stay alive as long
  // as frames are decoded.
  FLICKFRAMEBUFFERS* Caller = nullptr;  // the registered description, told each decoded set
  bool Registered = false;
  uint32_t NextDecoded = 1;  // the frame the decoder gives next
  // Set once the demuxer has run out and the decoder is handing over its last pictures; SeekTo
  // clears it.
  bool Flushing = false;
  bool Warned = false;
  // Pacing: frame BaseFrame was due at BaseTime (0: not started).
  OSTime BaseTime = 0;
  uint32_t BaseFrame = 0;
  bool ClockStarted = false;
  FFlickSoundSink* Sound = nullptr;
  bool SoundOn = true;
};

namespace {

void* Allocate(uint32_t Bytes) {
  if (FlickAlloc A = GAlloc.load()) return A(Bytes);
  return malloc(Bytes);
}

void Release(void* Block) {
  if (!Block) return;
  if (FlickFree F = GFree.load()) return F(Block);
  free(Block);
}

// The demuxer's read callback. The request is cut to what is left: with 1000 bytes remaining, a
// 32768-byte request reads 1000. The end must be reported as AVERROR_EOF, while a failed read also
// sets ReadError so that callers can tell it from a damaged movie.
int ReadPacket(void* Opaque, uint8_t* Buffer, int Size) {
  FLICK* const Flick = static_cast<FLICK*>(Opaque);
  FFlickStream& S = *Flick->Stream;
  const int64_t Left = int64_t(DVDGetLength(&S.File)) - S.Position;
  if (Left <= 0) return AVERROR_EOF;
  const int32_t Want = int32_t(std::min<int64_t>(Size, Left));
  const int32_t Got = DVDRead(&S.File, Buffer, Want, int32_t(S.Position));
  if (Got < 0) {
    Flick->ReadError = 1;
    return AVERROR(EIO);
  }
  if (Got == 0) return AVERROR_EOF;
  S.Position += Got;
  return Got;
}

int64_t SeekStream(void* Opaque, int64_t Offset, int Whence) {
  FFlickStream& S = *static_cast<FLICK*>(Opaque)->Stream;
  const int64_t Length = DVDGetLength(&S.File);
  // A question about the length, not a move, so Position must stay as it is.
  if (Whence & AVSEEK_SIZE) return Length;
  int64_t To = Offset;
  switch (Whence & ~AVSEEK_FORCE) {
    case SEEK_SET: break;
    case SEEK_CUR: To = S.Position + Offset; break;
    case SEEK_END: To = Length + Offset; break;
    default: return -1;
  }
  // The end itself is a valid target, and the next read there reports end of file. A refused seek
  // leaves Position unchanged.
  if (To < 0 || To > Length) return -1;
  S.Position = To;
  return To;
}

// The OS clock of the calling thread: real time on a thread that paces on it.
OSTime Now() {
  if (HostThreadPacesOnRealTime()) {
    const auto Ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count();
    // Nanoseconds to ticks: 1,000,000,000 × 243 / 4000 = 60,750,000 a second. In 64 bits the
    // product would overflow after about 439 days of clock time.
    return OSTime(__int128(Ns) * 243 / 4000);
  }
  return OSGetTime();
}

// Makes the same choice as Now, so FlickWait sleeps on the clock it measured with.
void Sleep(OSTime Ticks) {
  if (HostThreadPacesOnRealTime())
    HostSleepRealTicks(Ticks);
  else
    OSSleepTicks(Ticks);
}

// Multiplies before dividing, so only the final result is rounded: 30 frames at 30000/1001 come to
// 1.001 seconds of ticks. Callers pass the count since the base frame, not a sum of single frames,
// so rounding does not build up.
OSTime FrameTicks(const FLICK* Flick, uint32_t Frames) {
  return OSTime(__int128(OS_TIMER_CLOCK) * Frames * Flick->FrameRateDiv / std::max<uint32_t>(Flick->FrameRate, 1));
}

void Warn(FLICK* Flick, const char* What) {
  FFlickStream& S = *Flick->Stream;
  if (S.Warned) return;
  S.Warned = true;
  OSReport("Warning: Movie: %s: %s\n", S.Name.c_str(), What);
}

// Context is set as soon as it is allocated, so after a failure the caller still owns it:
// FlickOpen frees the sound decoder and FreeStream the picture decoder.
bool OpenDecoder(AVFormatContext* Format, int Index, AVCodecContext*& Context) {
  const AVCodecParameters* Par = Format->streams[Index]->codecpar;
  const AVCodec* Codec = avcodec_find_decoder(Par->codec_id);
  if (!Codec) return false;
  Context = avcodec_alloc_context3(Codec);
  if (!Context || avcodec_parameters_to_context(Context, Par) < 0) return false;
  // One thread: the same frames in the same order on every machine.
  Context->thread_count = 1;
  return avcodec_open2(Context, Codec, nullptr) >= 0;
}

// The movie's sound: each decoded block of 16-bit samples goes to the sink.
void QueueSound(FFlickStream& S) {
  if (!S.Audio || avcodec_send_packet(S.Audio, S.Packet) < 0) return;
  // Blocks are drained even when no sink takes them, so the decoder can accept the next packet.
  // AV_SAMPLE_FMT_S16 is the interleaved layout, with every channel in data[0]; blocks in other
  // formats are dropped.
  while (avcodec_receive_frame(S.Audio, S.Samples) >= 0) {
    const int Channels = S.Samples->ch_layout.nb_channels;
    if (S.Sound && S.SoundOn && Channels > 0 && S.Samples->format == AV_SAMPLE_FMT_S16)
      S.Sound->Queue(reinterpret_cast<const int16_t*>(S.Samples->data[0]), uint32_t(S.Samples->nb_samples),
                     uint32_t(Channels), uint32_t(S.Samples->sample_rate));
    av_frame_unref(S.Samples);
  }
}

// The next decoded picture into S.Frame; false at the end or on an error.
bool DecodeNext(FLICK* Flick) {
  FFlickStream& S = *Flick->Stream;
  GLibraryError = false;
  for (;;) {
    // The decoder is asked before a packet is read, because one packet may yield no picture yet or
    // leave several waiting. EAGAIN means it needs more input.
    const int R = avcodec_receive_frame(S.Video, S.Frame);
    if (R >= 0) {
      // Decoders may return a picture with its damage patched over. A logged error or a corruption
      // mark makes it count as a failure.
      if (GLibraryError || (S.Frame->flags & AV_FRAME_FLAG_CORRUPT) || S.Frame->decode_error_flags) return false;
      return true;
    }
    if (R != AVERROR(EAGAIN) || S.Flushing) return false;
    const int Read = av_read_frame(S.Format, S.Packet);
    if (Read < 0) {
      if (Flick->ReadError) return false;
      S.Flushing = true;
      // A null packet starts draining: the decoder gives up the pictures it held back for
      // reordering. A failed disc read returns before this, so it is not taken for the end of the
      // movie.
      avcodec_send_packet(S.Video, nullptr);
      continue;
    }
    if (S.Packet->stream_index == S.VideoIndex) {
      const bool Corrupt = (S.Packet->flags & AV_PKT_FLAG_CORRUPT) != 0;
      const int Sent = Corrupt ? -1 : avcodec_send_packet(S.Video, S.Packet);
      av_packet_unref(S.Packet);
      if (Sent < 0 || GLibraryError) return false;
    } else {
      if (S.Packet->stream_index == S.AudioIndex) QueueSound(S);
      av_packet_unref(S.Packet);
    }
  }
}

// After the last picture: the sound stored behind it, to the end of the file. A
// read that fails there costs only that sound: the pictures are whole.
void QueueTrailingSound(FLICK* Flick) {
  // This leaves the demuxer at the end of the file. Asking for a frame again still works, since
  // FrameNum is then below NextDecoded and FlickDoFrame seeks.
  FFlickStream& S = *Flick->Stream;
  if (!S.Audio || !S.Sound) return;
  const int32_t ReadError = Flick->ReadError;
  while (av_read_frame(S.Format, S.Packet) >= 0) {
    if (S.Packet->stream_index == S.AudioIndex) QueueSound(S);
    av_packet_unref(S.Packet);
  }
  Flick->ReadError = ReadError;
}

// The rest of the code relies on these layouts: CopyPlane takes one byte a sample, and the colour
// planes are half the picture's width and height.
bool SupportedFormat(int Format) {
  return Format == AV_PIX_FMT_YUV420P || Format == AV_PIX_FMT_YUVJ420P || Format == AV_PIX_FMT_YUVA420P;
}

// Positions the demuxer at the start of frame Frame (1 based) and the decoder empty.
bool SeekTo(FLICK* Flick, uint32_t Frame) {
  FFlickStream& S = *Flick->Stream;
  AVStream* St = S.Format->streams[S.VideoIndex];
  const int64_t Start = St->start_time == AV_NOPTS_VALUE ? 0 : St->start_time;
  // The length of one frame in seconds, as a fraction. Frame 31 at 30/1 starts 30 frames in, at 1
  // second, which is 1000 in a time base of 1/1000, plus the stream's own start.
  const AVRational FrameBase{int(Flick->FrameRateDiv), int(Flick->FrameRate)};
  const int64_t Ts = Start + av_rescale_q(int64_t(Frame) - 1, FrameBase, St->time_base);
  // Ts is also the upper limit, so the demuxer lands at or before the frame, and FlickDoFrame
  // decodes forward from there. If that fails, the start of the stream is tried.
  if (avformat_seek_file(S.Format, S.VideoIndex, INT64_MIN, Ts, Ts, AVSEEK_FLAG_BACKWARD) < 0 &&
      avformat_seek_file(S.Format, S.VideoIndex, INT64_MIN, Start, Start, AVSEEK_FLAG_BACKWARD) < 0)
    return false;
  // Drops reference pictures from the old position. A drained decoder also accepts no packets
  // until it is flushed.
  avcodec_flush_buffers(S.Video);
  if (S.Audio) avcodec_flush_buffers(S.Audio);
  S.Flushing = false;
  S.NextDecoded = 0;  // known from the next decoded frame's time
  return true;
}

// The frame number (1 based) of the picture in S.Frame.
uint32_t FrameNumberOf(FLICK* Flick) {
  FFlickStream& S = *Flick->Stream;
  AVStream* St = S.Format->streams[S.VideoIndex];
  const int64_t Ts = S.Frame->best_effort_timestamp;
  if (Ts == AV_NOPTS_VALUE) return 0;
  const int64_t Start = St->start_time == AV_NOPTS_VALUE ? 0 : St->start_time;
  const AVRational FrameBase{int(Flick->FrameRateDiv), int(Flick->FrameRate)};
  // The reverse of SeekTo. Rounding to nearest absorbs coarse timestamps: at 30 frames a second,
  // frame 2 may be stamped 33 ms, which is 0.99 frames, rounds to 1 and gives 2.
  return uint32_t(av_rescale_q_rnd(Ts - Start, St->time_base, FrameBase, AV_ROUND_NEAR_INF) + 1);
}

// Copies a Width × Height plane into a BufferWidth × BufferHeight one, repeating
// the last column and row into the rest.
void CopyPlane(const uint8_t* From, int FromPitch, uint32_t Width, uint32_t Height, uint32_t BufferWidth,
               uint32_t BufferHeight, const FLICKPLANE& To) {
  if (!To.Buffer) return;
  for (uint32_t Row = 0; Row < BufferHeight; ++Row) {
    uint8_t* const Out = To.Buffer + size_t(Row) * To.Pitch;
    // Width and Height must be at least 1, which FlickOpen ensures. The signed offset allows for a
    // negative pitch. With Width 5 and BufferWidth 8, columns 5 to 7 repeat column 4.
    memcpy(Out, From + ptrdiff_t(std::min(Row, Height - 1)) * FromPitch, Width);
    if (BufferWidth > Width) memset(Out + Width, Out[Width - 1], BufferWidth - Width);
  }
}

// Also cleans up a half-opened stream, as the libraries' free functions accept null members. The
// order matters: the demuxer goes before the IO context it reads through, and the file is closed
// after both.
void FreeStream(FLICK* Flick) {
  FFlickStream* S = Flick->Stream;
  if (!S) return;
  if (S->Sound) delete S->Sound;
  av_frame_free(&S->Frame);
  av_frame_free(&S->Samples);
  av_packet_free(&S->Packet);
  avcodec_free_context(&S->Video);
  avcodec_free_context(&S->Audio);
  avformat_close_input(&S->Format);
  if (S->IO) {
    // The library may have replaced the buffer FlickOpen gave it, so the context's current one is
    // freed.
    av_freep(&S->IO->buffer);
    avio_context_free(&S->IO);
  }
  if (S->FileOpen) DVDClose(&S->File);
  delete S;
  Flick->Stream = nullptr;
}

}  // namespace

// A block must be released by the partner of the function that allocated it, so set the pair while
// no movie or other block is outstanding.
void FlickSetMemory(FlickAlloc Alloc, FlickFree Free) {
  GAlloc.store(Alloc);
  GFree.store(Free);
}

void* FlickMalloc(uint32_t Bytes) { return Allocate(Bytes); }
void FlickMfree(void* Block) { Release(Block); }

// Read when a movie is opened, so a change does not reach movies already open.
void FlickSetSoundSystem(FlickSoundOpen Open, const FLICKSOUNDMEM& Mem) {
  GSoundOpen = Open;
  GSoundMem = Mem;
}

void FlickSetSoundOnOff(FLICK* Flick, int32_t On) {
  if (!Flick || !Flick->Stream) return;
  Flick->Stream->SoundOn = On != 0;
  if (Flick->Stream->Sound) Flick->Stream->Sound->SetOn(On != 0);
}

FLICK* FlickOpen(const char* Name, uint32_t Flags) {
  GOpenFailedOnRead = false;
  if (!Name || !*Name) return nullptr;
  InstallLogOnce();
  void* Memory = Allocate(sizeof(FLICK));
  if (!Memory) return nullptr;
  // Built in place because the memory may come from the caller's allocator. FlickClose therefore
  // runs the destructor by hand before Release.
  FLICK* const Flick = new (Memory) FLICK();
  FFlickStream& S = *(Flick->Stream = new FFlickStream());
  S.Name = Name;
  S.DecodeAlpha = (Flags & FLICK_DECODE_ALPHA) != 0;
  // Holds the reason of the first failure. Later stages run only while it is null, and one exit
  // below warns and closes.
  const char* Why = nullptr;
  if (!DVDOpen(Name, &S.File)) {
    FlickClose(Flick);
    return nullptr;  // no such file: the caller decides what to say
  }
  S.FileOpen = true;
  GLibraryError = false;
  uint8_t* IOBuffer = static_cast<uint8_t*>(av_malloc(kIOBufferSize));
  S.IO = IOBuffer ? avio_alloc_context(IOBuffer, kIOBufferSize, 0, Flick, ReadPacket, nullptr, SeekStream) : nullptr;
  S.Format = avformat_alloc_context();
  if (!S.IO || !S.Format) {
    // Without an IO context nothing owns the buffer; with one, FreeStream frees it.
    if (!S.IO) av_free(IOBuffer);
    Why = "out of memory";
  } else {
    S.Format->pb = S.IO;
    S.Format->flags |= AVFMT_FLAG_CUSTOM_IO;
    if (avformat_open_input(&S.Format, nullptr, nullptr, nullptr) < 0) {
      S.Format = nullptr;  // freed by the failed open
      Why = Flick->ReadError ? "the disc read failed" : "not a movie";
    } else if (avformat_find_stream_info(S.Format, nullptr) < 0 ||
               (S.VideoIndex = av_find_best_stream(S.Format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0)) < 0) {
      Why = Flick->ReadError ? "the disc read failed" : "no picture stream";
    } else if (!OpenDecoder(S.Format, S.VideoIndex, S.Video)) {
      Why = "no decoder for its pictures";
    } else if (!SupportedFormat(S.Video->pix_fmt)) {
      Why = "its pictures are not 4:2:0";
    } else if (S.Video->width <= 0 || S.Video->height <= 0 || S.Video->width > 4096 || S.Video->height > 4096) {
      Why = "bad picture size";
    }
  }
  if (!Why) {
    AVStream* St = S.Format->streams[S.VideoIndex];
    AVRational Rate = St->avg_frame_rate.num > 0 ? St->avg_frame_rate : St->r_frame_rate;
    if (Rate.num <= 0 || Rate.den <= 0) Rate = AVRational{30, 1};
    Flick->FrameRate = uint32_t(Rate.num);
    Flick->FrameRateDiv = uint32_t(Rate.den);
    Flick->Width = uint32_t(S.Video->width);
    Flick->Height = uint32_t(S.Video->height);
    Flick->HasAlpha = S.Video->pix_fmt == AV_PIX_FMT_YUVA420P;
    // Sound is optional. If there is none, or it cannot be decoded, AudioIndex stays -1, matches
    // no packet, and the movie plays silent.
    const int Audio = av_find_best_stream(S.Format, AVMEDIA_TYPE_AUDIO, -1, S.VideoIndex, nullptr, 0);
    if (Audio >= 0 && OpenDecoder(S.Format, Audio, S.Audio))
      S.AudioIndex = Audio;
    else
      avcodec_free_context(&S.Audio);
    S.Packet = av_packet_alloc();
    S.Frame = av_frame_alloc();
    S.Samples = av_frame_alloc();
    if (!S.Packet || !S.Frame || !S.Samples) Why = "out of memory";
  }
  if (!Why) {
    // Frames from the stream, else counted (the container gives none).
    int64_t Count = S.Format->streams[S.VideoIndex]->nb_frames;
    if (Count <= 0) {
      Count = 0;
      // Reads through the whole file, so the SeekTo below is needed before any decoding. Corrupt
      // packets are left out because DecodeNext refuses them.
      while (av_read_frame(S.Format, S.Packet) >= 0) {
        Count += S.Packet->stream_index == S.VideoIndex && !(S.Packet->flags & AV_PKT_FLAG_CORRUPT);
        av_packet_unref(S.Packet);
      }
      if (Flick->ReadError) Why = "the disc read failed";
    }
    Flick->Frames = uint32_t(std::min<int64_t>(Count, UINT32_MAX));
    if (!Why && Count <= 0) Why = "no frames";
    if (!Why && !SeekTo(Flick, 1)) Why = "cannot seek to its start";
    // The first frame must decode; it is decoded again into the caller's planes.
    if (!Why && !DecodeNext(Flick)) Why = Flick->ReadError ? "the disc read failed" : "its first frame does not decode";
    if (!Why && !SeekTo(Flick, 1)) Why = "cannot seek to its start";
    // SeekTo leaves 0, meaning unknown. The position is known here, so the first picture needs no
    // timestamp to be numbered.
    S.NextDecoded = 1;
  }
  if (Why) {
    // Must be saved before FlickClose frees the FLICK.
    GOpenFailedOnRead = Flick->ReadError != 0;
    Warn(Flick, Why);
    FlickClose(Flick);
    return nullptr;
  }
  if (GSoundOpen && S.Audio) S.Sound = GSoundOpen(GSoundMem);
  FLICKFRAMEBUFFERS& B = S.Buffers;
  B.TotalFrames = FLICK_MAX_BUFFER_SETS;
  // Whole GX tiles (8 × 4 samples) in every plane; the picture's edge samples
  // fill the rest.
  B.cRcBBufferWidth = ((Flick->Width + 1) / 2 + 7) & ~7u;
  B.cRcBBufferHeight = ((Flick->Height + 1) / 2 + 3) & ~3u;
  B.YABufferWidth = B.cRcBBufferWidth * 2;
  B.YABufferHeight = B.cRcBBufferHeight * 2;
  // FlickDoFrame steps to the next set before writing, so starting at the last one puts the first
  // picture in set 0.
  B.FrameNum = B.TotalFrames - 1;
  for (FLICKFRAMEBUFFER& F : B.Frames) {
    F.YPlane.Allocate = F.cRPlane.Allocate = F.cBPlane.Allocate = 1;
    F.APlane.Allocate = Flick->HasAlpha && S.DecodeAlpha;
  }
  return Flick;
}

int32_t FlickOpenFailedOnRead() { return GOpenFailedOnRead; }

void FlickClose(FLICK* Flick) {
  if (!Flick) return;
  FreeStream(Flick);
  Flick->~FLICK();
  Release(Flick);
}

// Call it between opening and registering: the caller fills in buffers and pitches for the planes
// marked Allocate in this copy.
void FlickGetFrameBuffersInfo(FLICK* Flick, FLICKFRAMEBUFFERS* Buffers) {
  if (Flick && Flick->Stream && Buffers) *Buffers = Flick->Stream->Buffers;
}

int32_t FlickRegisterFrameBuffers(FLICK* Flick, FLICKFRAMEBUFFERS* Buffers) {
  if (!Flick || !Flick->Stream || !Buffers) return 0;
  FFlickStream& S = *Flick->Stream;
  // Every set is checked before one is copied, so a refused call leaves the earlier registration
  // intact. Pitches must cover the padded width, because CopyPlane fills that far.
  for (uint32_t i = 0; i < S.Buffers.TotalFrames; ++i) {
    const FLICKFRAMEBUFFER& F = Buffers->Frames[i];
    const auto Ok = [](const FLICKPLANE& P, uint32_t Width) { return !P.Allocate || (P.Buffer && P.Pitch >= Width); };
    if (!Ok(F.YPlane, S.Buffers.YABufferWidth) || !Ok(F.APlane, S.Buffers.YABufferWidth) ||
        !Ok(F.cRPlane, S.Buffers.cRcBBufferWidth) || !Ok(F.cBPlane, S.Buffers.cRcBBufferWidth))
      return 0;
  }
  for (uint32_t i = 0; i < S.Buffers.TotalFrames; ++i) S.Buffers.Frames[i] = Buffers->Frames[i];
  S.Buffers.FrameNum = Buffers->FrameNum;
  S.Caller = Buffers;
  S.Registered = true;
  return 1;
}

int32_t FlickDoFrame(FLICK* Flick) {
  if (!Flick || !Flick->Stream || !Flick->Stream->Registered) return 0;
  FFlickStream& S = *Flick->Stream;
  // After frame 5, NextDecoded is 6: asking for 5 again seeks back, 6 simply decodes on, and 9
  // decodes and drops 6 to 8.
  if (Flick->FrameNum < S.NextDecoded && !SeekTo(Flick, Flick->FrameNum)) return 0;
  for (;;) {
    if (!DecodeNext(Flick)) {
      // A failed disc read keeps the movie's length and stays recorded in ReadError; only a decode
      // failure shortens the movie.
      if (!Flick->ReadError) {
        // The movie ends at the frame before the one that does not decode.
        Warn(Flick, "a frame does not decode; the movie ends before it");
        Flick->Frames = std::max<uint32_t>(1, Flick->FrameNum - 1);
        if (Flick->FrameNum > Flick->Frames) Flick->FrameNum = Flick->Frames;
      }
      return 0;
    }
    // After a seek the first picture may lie before the wanted one, so its number comes from its
    // timestamp; later ones are counted on from it.
    const uint32_t Got = S.NextDecoded ? S.NextDecoded : FrameNumberOf(Flick);
    S.NextDecoded = Got + 1;
    if (Got >= Flick->FrameNum) break;
    av_frame_unref(S.Frame);
  }
  FLICKFRAMEBUFFERS& B = S.Buffers;
  B.FrameNum = (B.FrameNum + 1) % B.TotalFrames;
  S.Caller->FrameNum = B.FrameNum;
  const FLICKFRAMEBUFFER& Set = B.Frames[B.FrameNum];
  const AVFrame* F = S.Frame;
  const uint32_t W = Flick->Width, H = Flick->Height, CW = (W + 1) / 2, CH = (H + 1) / 2;
  CopyPlane(F->data[0], F->linesize[0], W, H, B.YABufferWidth, B.YABufferHeight, Set.YPlane);
  // libavutil stores Cb in plane 1 and Cr in plane 2, the reverse of the order in which the buffer
  // sets name them.
  CopyPlane(F->data[1], F->linesize[1], CW, CH, B.cRcBBufferWidth, B.cRcBBufferHeight, Set.cBPlane);
  CopyPlane(F->data[2], F->linesize[2], CW, CH, B.cRcBBufferWidth, B.cRcBBufferHeight, Set.cRPlane);
  if (Set.APlane.Allocate) CopyPlane(F->data[3], F->linesize[3], W, H, B.YABufferWidth, B.YABufferHeight, Set.APlane);
  av_frame_unref(S.Frame);
  if (Flick->FrameNum == Flick->Frames) QueueTrailingSound(Flick);
  // Lets the next FlickWait set a new base, so a movie that starts over is paced from its new
  // beginning.
  if (Flick->FrameNum == 1) S.ClockStarted = false;
  return 1;
}

// Changes only the number; decoding waits for FlickDoFrame. It stops at the last frame, so looping
// is up to the caller.
void FlickNextFrame(FLICK* Flick) {
  if (Flick && Flick->FrameNum < Flick->Frames) ++Flick->FrameNum;
}

int32_t FlickShouldSkip(FLICK* Flick) {
  if (!Flick || !Flick->Stream) return 0;
  const FFlickStream& S = *Flick->Stream;
  if (!S.ClockStarted || Flick->FrameNum >= Flick->Frames) return 0;
  // True once the frame after the next one is due, when the next has missed its whole slot. With
  // base frame 1 and frame 4 at 30 a second, that is 5 frames, about 167 ms, after the base. The
  // last frame is not skipped.
  const OSTime Due = S.BaseTime + FrameTicks(Flick, Flick->FrameNum + 2 - S.BaseFrame);
  return Now() >= Due;
}

int32_t FlickWait(FLICK* Flick) {
  if (!Flick || !Flick->Stream) return 1;
  FFlickStream& S = *Flick->Stream;
  if (S.Sound) S.Sound->Update();
  const OSTime T = Now();
  // The clock starts at the first wait, not at opening, so time spent loading does not make the
  // first frames late.
  if (!S.ClockStarted) {
    S.ClockStarted = true;
    S.BaseTime = T;
    S.BaseFrame = Flick->FrameNum;
  }
  // The current frame's time ends when the next is due: 1 then tells the caller to go on, 0 to
  // call again.
  const OSTime Due = S.BaseTime + FrameTicks(Flick, Flick->FrameNum + 1 - S.BaseFrame);
  if (T >= Due) return 1;
  // A short sleep: the caller polls input between the calls.
  Sleep(std::min<OSTime>(Due - T, OSMillisecondsToTicks(2)));
  return 0;
}

int32_t FlickGoto(FLICK* Flick, uint32_t Frame) {
  if (!Flick || !Flick->Stream || Frame < 1 || Frame > Flick->Frames) return 0;
  if (!SeekTo(Flick, Frame)) return 0;
  // Changed only after the seek succeeded, so a failed call keeps the old number. The picture
  // itself comes with the next FlickDoFrame.
  Flick->FrameNum = Frame;
  Flick->Stream->ClockStarted = false;
  return 1;
}
