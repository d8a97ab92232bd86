/*
 * Turns pictures drawn by a callback, plus optional PCM samples, into a NUT stream with FFmpeg,
 * first in memory and then, through EncodeMovie, in a host file. EncodeMovieToMemory opens the
 * encoders and streams, writes the header, then alternates sound and pictures through Send, while
 * the muxer's bytes come back through WriteOut. One FEncodeState owns the FFmpeg objects; both
 * streams share its frame and packet, so the frame must be cleared before it is filled again.
 */
#include "Tools/MovieKit/MovieEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

// Frees what an encode made, whatever way it ends.
struct FEncodeState {
  AVFormatContext* Format = nullptr;
  AVCodecContext* Video = nullptr;
  AVCodecContext* Audio = nullptr;
  AVFrame* Frame = nullptr;
  AVPacket* Packet = nullptr;
  uint8_t* IOBuffer = nullptr;
  std::vector<uint8_t>* Out = nullptr;
  ~FEncodeState() {
    av_frame_free(&Frame);
    av_packet_free(&Packet);
    avcodec_free_context(&Video);
    avcodec_free_context(&Audio);
    if (Format) {
      if (Format->pb) {
        // Freed through pb rather than IOBuffer, because FFmpeg may have swapped in another
        // buffer; avio_context_free leaves the buffer to its caller.
        av_freep(&Format->pb->buffer);
        avio_context_free(&Format->pb);
      }
      avformat_free_context(Format);
    }
  }
};

// Returning the full size tells FFmpeg that the block was taken. Opaque is the encode's state,
// which must stay at one address while pb exists.
int WriteOut(void* Opaque, uint8_t* Buffer, int Size) {
  auto* S = static_cast<FEncodeState*>(Opaque);
  S->Out->insert(S->Out->end(), Buffer, Buffer + Size);
  return Size;
}

int64_t SeekOut(void*, int64_t, int) { return -1; }

bool Fail(std::string& Error, const std::string& What) {
  Error = What;
  return false;
}

// Sends one frame (null: the end) and writes every packet it gives.
bool Send(FEncodeState& S, AVCodecContext* Codec, AVStream* Stream, AVFrame* Frame) {
  if (avcodec_send_frame(Codec, Frame) < 0) return false;
  // Emptying the encoder here keeps the next avcodec_send_frame from being turned away. EAGAIN
  // means it wants another frame, EOF that it has given its last packet after a null frame.
  for (;;) {
    const int R = avcodec_receive_packet(Codec, S.Packet);
    if (R == AVERROR(EAGAIN) || R == AVERROR_EOF) return true;
    if (R < 0) return false;
    // The muxer may change the stream's time base when the header is written, so codec ticks must
    // be converted: tick 3 of 1/24 s becomes 125 in a 1/1000 s base.
    av_packet_rescale_ts(S.Packet, Codec->time_base, Stream->time_base);
    S.Packet->stream_index = Stream->index;
    if (av_interleaved_write_frame(S.Format, S.Packet) < 0) return false;
  }
}

// Returns an opened context the caller must free, or null. Set runs before avcodec_open2 because
// size, format and rates are read when the encoder opens.
AVCodecContext* OpenEncoder(AVCodecID Id, const std::function<void(AVCodecContext*)>& Set) {
  const AVCodec* Codec = avcodec_find_encoder(Id);
  if (!Codec) return nullptr;
  AVCodecContext* C = avcodec_alloc_context3(Codec);
  if (!C) return nullptr;
  C->thread_count = 1;
  C->flags |= AV_CODEC_FLAG_BITEXACT;
  Set(C);
  if (avcodec_open2(C, Codec, nullptr) < 0) avcodec_free_context(&C);
  return C;
}

}  // namespace

bool EncodeMovieToMemory(std::vector<uint8_t>& Out, const FMovieDescription& Movie, const FMovieDrawer& Draw,
                         std::string& Error) {
  av_log_set_level(AV_LOG_ERROR);
  Out.clear();
  if (Movie.Width == 0 || Movie.Height == 0 || Movie.Frames == 0 || Movie.FrameRate == 0 || Movie.FrameRateDiv == 0)
    return Fail(Error, "empty movie");
  FEncodeState S;
  S.Out = &Out;
  if (avformat_alloc_output_context2(&S.Format, nullptr, "nut", nullptr) < 0 || !S.Format)
    return Fail(Error, "no NUT writer");
  S.Format->flags |= AVFMT_FLAG_BITEXACT;
  S.IOBuffer = static_cast<uint8_t*>(av_malloc(32 * 1024));
  S.Format->pb = avio_alloc_context(S.IOBuffer, 32 * 1024, 1, &S, nullptr, WriteOut, SeekOut);
  if (!S.Format->pb) return Fail(Error, "out of memory");
  // Passing a seek callback marks the context seekable; clearing this makes the muxer write
  // strictly forwards.
  S.Format->pb->seekable = 0;

  S.Video = OpenEncoder(AV_CODEC_ID_FFV1, [&](AVCodecContext* C) {
    C->width = int(Movie.Width);
    C->height = int(Movie.Height);
    C->pix_fmt = Movie.Alpha ? AV_PIX_FMT_YUVA420P : AV_PIX_FMT_YUV420P;
    // One tick is one picture, so a frame's index serves as its timestamp: at 24/1, frame 12 lies
    // at half a second.
    C->time_base = AVRational{int(Movie.FrameRateDiv), int(Movie.FrameRate)};
    C->framerate = AVRational{int(Movie.FrameRate), int(Movie.FrameRateDiv)};
    C->gop_size = 1;
    C->level = 3;
    av_opt_set_int(C->priv_data, "slicecrc", 1, 0);
  });
  if (!S.Video) return Fail(Error, "no FFV1 encoder");
  AVStream* VideoStream = avformat_new_stream(S.Format, nullptr);
  // Copied after the encoder opens, since FFV1 creates its extradata then and a decoder needs it.
  if (!VideoStream || avcodec_parameters_from_context(VideoStream->codecpar, S.Video) < 0)
    return Fail(Error, "no picture stream");
  VideoStream->time_base = S.Video->time_base;
  VideoStream->avg_frame_rate = S.Video->framerate;

  AVStream* AudioStream = nullptr;
  if (!Movie.Samples.empty()) {
    S.Audio = OpenEncoder(AV_CODEC_ID_PCM_S16LE, [&](AVCodecContext* C) {
      C->sample_fmt = AV_SAMPLE_FMT_S16;
      C->sample_rate = int(Movie.SampleRate);
      av_channel_layout_default(&C->ch_layout, int(Movie.Channels));
      C->time_base = AVRational{1, int(Movie.SampleRate)};
    });
    if (!S.Audio) return Fail(Error, "no PCM encoder");
    AudioStream = avformat_new_stream(S.Format, nullptr);
    if (!AudioStream || avcodec_parameters_from_context(AudioStream->codecpar, S.Audio) < 0)
      return Fail(Error, "no sound stream");
    AudioStream->time_base = S.Audio->time_base;
  }
  if (avformat_write_header(S.Format, nullptr) < 0) return Fail(Error, "cannot write the header");

  S.Frame = av_frame_alloc();
  S.Packet = av_packet_alloc();
  if (!S.Frame || !S.Packet) return Fail(Error, "out of memory");

  // Sound first in blocks of one frame's length, interleaved with the pictures.
  const uint32_t Channels = std::max<uint32_t>(Movie.Channels, 1);
  // Counts samples per channel; an incomplete last group is dropped, so 5 values in 2 channels
  // give 2.
  const size_t TotalSamples = Movie.Samples.size() / Channels;
  size_t SoundDone = 0;
  // Encodes the sound from SoundDone up to Until, capped at the end of the samples; without a
  // sound stream it does nothing and succeeds. For the test scene's first picture Until is 1333,
  // sent as 1024 and 309.
  const auto SoundUpTo = [&](size_t Until) -> bool {
    while (S.Audio && SoundDone < std::min(Until, TotalSamples)) {
      const size_t N = std::min<size_t>(std::min(Until, TotalSamples) - SoundDone, 1024);
      // Drops the previous contents and their buffer, which the encoder may still reference; the
      // new block gets its own.
      av_frame_unref(S.Frame);
      S.Frame->format = AV_SAMPLE_FMT_S16;
      S.Frame->sample_rate = int(Movie.SampleRate);
      S.Frame->nb_samples = int(N);
      av_channel_layout_copy(&S.Frame->ch_layout, &S.Audio->ch_layout);
      if (av_frame_get_buffer(S.Frame, 0) < 0) return false;
      memcpy(S.Frame->data[0], Movie.Samples.data() + SoundDone * Channels, N * Channels * sizeof(int16_t));
      S.Frame->pts = int64_t(SoundDone);
      if (!Send(S, S.Audio, AudioStream, S.Frame)) return false;
      SoundDone += N;
    }
    return true;
  };

  FMoviePlanes Planes;
  Planes.Width = Movie.Width;
  Planes.Height = Movie.Height;
  for (uint32_t F = 0; F < Movie.Frames; ++F) {
    // Worked out from the frame index rather than summed, so rounding does not build up: 32000 Hz
    // at 24 frames a second gives 1333, 2666, 4000.
    const size_t SoundEnd = size_t(uint64_t(F + 1) * Movie.SampleRate * Movie.FrameRateDiv / Movie.FrameRate);
    if (!SoundUpTo(SoundEnd)) return Fail(Error, "cannot encode the sound");
    // Each picture starts black with neutral chroma and opaque alpha, so nothing of the previous
    // one remains.
    Planes.Y.assign(size_t(Planes.Width) * Planes.Height, 0);
    Planes.Cb.assign(size_t(Planes.ChromaWidth()) * Planes.ChromaHeight(), 128);
    Planes.Cr.assign(Planes.Cb.size(), 128);
    Planes.A.assign(Movie.Alpha ? Planes.Y.size() : 0, 255);
    // The drawer must keep the plane sizes: the copies below read the full width and height of
    // each plane.
    Draw(F, Planes);
    av_frame_unref(S.Frame);
    S.Frame->format = S.Video->pix_fmt;
    S.Frame->width = int(Movie.Width);
    S.Frame->height = int(Movie.Height);
    if (av_frame_get_buffer(S.Frame, 0) < 0) return Fail(Error, "out of memory");
    // FFmpeg may pad its rows, so linesize can exceed the packed width and a plane cannot be
    // copied in one block.
    const auto Copy = [](const std::vector<uint8_t>& From, uint32_t W, uint32_t H, uint8_t* To, int Pitch) {
      for (uint32_t Row = 0; Row < H; ++Row) memcpy(To + ptrdiff_t(Row) * Pitch, From.data() + size_t(Row) * W, W);
    };
    Copy(Planes.Y, Planes.Width, Planes.Height, S.Frame->data[0], S.Frame->linesize[0]);
    Copy(Planes.Cb, Planes.ChromaWidth(), Planes.ChromaHeight(), S.Frame->data[1], S.Frame->linesize[1]);
    Copy(Planes.Cr, Planes.ChromaWidth(), Planes.ChromaHeight(), S.Frame->data[2], S.Frame->linesize[2]);
    if (Movie.Alpha) Copy(Planes.A, Planes.Width, Planes.Height, S.Frame->data[3], S.Frame->linesize[3]);
    S.Frame->pts = F;
    S.Frame->key_frame = 1;
    S.Frame->pict_type = AV_PICTURE_TYPE_I;
    if (!Send(S, S.Video, VideoStream, S.Frame)) return Fail(Error, "cannot encode a picture");
  }
  // Sends sound that outlasts the pictures: 4 frames at 24 a second cover 5333 of 32000 samples,
  // leaving 26667 for here.
  if (!SoundUpTo(TotalSamples)) return Fail(Error, "cannot encode the sound");
  if (!Send(S, S.Video, VideoStream, nullptr) || (S.Audio && !Send(S, S.Audio, AudioStream, nullptr)))
    return Fail(Error, "cannot finish the streams");
  if (av_write_trailer(S.Format) < 0) return Fail(Error, "cannot write the trailer");
  // Bytes still in the I/O buffer must reach Out now, since the destructor frees that buffer
  // without writing it.
  avio_flush(S.Format->pb);
  return true;
}

// Encodes everything before opening the file, so a failed encode leaves an existing file as it
// was.
bool EncodeMovie(const std::string& Path, const FMovieDescription& Movie, const FMovieDrawer& Draw,
                 std::string& Error) {
  std::vector<uint8_t> Bytes;
  if (!EncodeMovieToMemory(Bytes, Movie, Draw, Error)) {
    Error = Path + ": " + Error;
    return false;
  }
  std::error_code Ignored;
  std::filesystem::create_directories(std::filesystem::path(Path).parent_path(), Ignored);
  std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
  Out.write(reinterpret_cast<const char*>(Bytes.data()), std::streamsize(Bytes.size()));
  if (!Out) return Fail(Error, "cannot write " + Path);
  return true;
}

namespace {

// A logo: a background of one colour, a bright bar that crosses it and a band
// of fading alpha at the edges for the alpha form.
FMovieDrawer LogoDrawer(uint8_t Cb, uint8_t Cr, uint32_t Frames) {
  // Captures by value because the drawer outlives this call. Luma climbs from 40 at the left to
  // 159 at the right edge of a 320-pixel picture.
  return [=](uint32_t F, FMoviePlanes& P) {
    for (uint32_t y = 0; y < P.Height; ++y)
      for (uint32_t x = 0; x < P.Width; ++x) P.Y[size_t(y) * P.Width + x] = uint8_t(40 + (x * 120) / P.Width);
    std::fill(P.Cb.begin(), P.Cb.end(), Cb);
    std::fill(P.Cr.begin(), P.Cr.end(), Cr);
    // At 320 pixels and 4 frames the bar starts at 0, 80, 160 and 240. With 24 frames the last
    // start is 306, and the 40-pixel bar is cut at the edge.
    const uint32_t BarX = (P.Width * F) / Frames;
    for (uint32_t y = P.Height / 3; y < 2 * P.Height / 3; ++y)
      for (uint32_t x = BarX; x < std::min(P.Width, BarX + P.Width / 8); ++x) P.Y[size_t(y) * P.Width + x] = 235;
  };
}

}  // namespace

bool WriteSampleMovies(const std::string& Disc, std::string& Error) {
  // Small and short: the disc is built in CI and the intro plays them whole.
  struct FLogo {
    const char* Name;
    uint8_t Cb, Cr;
  };
  const FLogo Logos[] = {{"WexLogo", 90, 160}, {"ZulLogo", 160, 90}, {"VmoLogo", 150, 150}};
  for (const FLogo& L : Logos) {
    for (const bool Wide : {false, true}) {
      // A letterboxed strip: few pixels to draw, so the intro costs little in
      // the sanitizer build's software rasterizer.
      FMovieDescription M;
      M.Width = Wide ? 432 : 320;
      M.Height = 32;
      M.Frames = 4;
      M.FrameRate = 24;
      // The intro names them "/media/…"; the disc has that folder (the save banner's).
      const std::string Path = Disc + "/media/" + L.Name + (Wide ? "Wide" : "") + ".flk";
      if (!EncodeMovie(Path, M, LogoDrawer(L.Cb, L.Cr, M.Frames), Error)) return false;
    }
  }
  // The test cut-scene: a second of pictures and a tone, with two captions.
  FMovieDescription Scene;
  Scene.Width = 320;
  Scene.Height = 48;
  Scene.Frames = 24;
  Scene.FrameRate = 24;
  Scene.SampleRate = 32000;
  Scene.Channels = 1;
  Scene.Samples.resize(Scene.SampleRate);
  // A square wave: 40 samples low, 40 high, so 32000 / 80 gives 400 Hz.
  for (size_t i = 0; i < Scene.Samples.size(); ++i) Scene.Samples[i] = int16_t(((i / 40) % 2) ? 6000 : -6000);
  if (!EncodeMovie(Disc + "/Movies/DiscTestScene.flk", Scene, LogoDrawer(110, 140, Scene.Frames), Error)) return false;
  // Opened after the scene is encoded, because EncodeMovie creates the Movies folder and ofstream
  // does not.
  std::ofstream Captions(Disc + "/Movies/DiscTestScene_CAPT.int", std::ios::trunc);
  Captions << "L1=\"A test scene\" $XPOS=320; $YPOS=380; $JUST=center; $DUR=400;\n"
              "$DELAY=100;\n"
              "L2=\"Second caption\" $XPOS=320; $YPOS=380; $JUST=center; $COLOR=255,255,0,255; $DUR=400;\n";
  if (!Captions) return Fail(Error, "cannot write the caption file");
  return true;
}
