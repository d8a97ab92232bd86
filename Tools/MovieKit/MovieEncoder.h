// Writes movies the player reads: FFV1 pictures (lossless, 4:2:0, with an alpha
// plane when asked), every frame a key frame so that a seek lands exactly, and
// 16-bit PCM sound, in a NUT file. The caller draws each frame's planes, so a
// picture's colours are its planes through the player's colour equations. The
// sample disc's movies and the tests' fixtures are made here.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One frame's planes as the encoder hands them to the drawer: Y and alpha
// Width × Height, each chroma plane ((Width + 1) / 2) × ((Height + 1) / 2), rows
// packed (pitch = width).
struct FMoviePlanes {
  uint32_t Width = 0, Height = 0;
  std::vector<uint8_t> Y, Cb, Cr, A;
  uint32_t ChromaWidth() const { return (Width + 1) / 2; }
  uint32_t ChromaHeight() const { return (Height + 1) / 2; }
};

struct FMovieDescription {
  uint32_t Width = 64, Height = 48;
  uint32_t Frames = 4;
  uint32_t FrameRate = 30, FrameRateDiv = 1;
  bool Alpha = false;
  // Interleaved 16-bit samples; none: no sound stream.
  std::vector<int16_t> Samples;
  uint32_t SampleRate = 32000;
  uint32_t Channels = 1;
};

// Draws frame Frame (0 first) into Planes (sized and zeroed by the encoder; the
// alpha plane only with Alpha).
typedef std::function<void(uint32_t Frame, FMoviePlanes& Planes)> FMovieDrawer;

// Writes the movie to the host file Path; false with Error on failure.
bool EncodeMovie(const std::string& Path, const FMovieDescription& Movie, const FMovieDrawer& Draw,
                 std::string& Error);
// The same into memory.
bool EncodeMovieToMemory(std::vector<uint8_t>& Out, const FMovieDescription& Movie, const FMovieDrawer& Draw,
                         std::string& Error);

// The sample disc's movies: the three logo movies in both forms
// ("media/WexLogo.flk", "media/WexLogoWide.flk", "media/ZulLogo.flk", …,
// "media/VmoLogo.flk", …) and the test cut-scene "Movies/DiscTestScene.flk" with
// its caption file "Movies/DiscTestScene_CAPT.int", under Disc.
bool WriteSampleMovies(const std::string& Disc, std::string& Error);
