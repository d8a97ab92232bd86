// Writes loading-sequence files (".lte", version 6, big-endian; the reader is
// OrbDrv/OrbLoadingSequence.h): textures encoded into GX tiles from RGBA, and
// layers of textured rectangles that move, follow an alpha envelope and may be
// tied to load progress. For tests and the sample-disc builder.
#pragma once

#include <cstdint>
#include <vector>

struct FLteTexture {
  uint32_t Format = 6;  // GX_TF_RGBA8
  uint16_t Width = 8, Height = 8;
  std::vector<uint8_t> Rgba;  // Width × Height texels, four bytes each, rows from the top
};

struct FLteLayer {
  float X = 0, Y = 0, Width = 640, Height = 480;
  float VelocityX = 0, VelocityY = 0;
  uint8_t AlphaCompare = 0, AlphaRef = 0, BlendOp = 1, SrcFactor = 5, DstFactor = 6;
  uint8_t AlphaFromBlue = 0, ByProgress = 0;
  uint32_t Texture = 0;
  float S0 = 0, T0 = 0, S1 = 1, T1 = 1;
  uint16_t K[4] = {0, 0, 0, 0};
  uint8_t A[3] = {255, 255, 255};
  uint8_t Loop = 0;
  uint8_t Red = 255, Green = 255, Blue = 255;
};

struct FLteSequence {
  uint32_t Version = 6;
  float TimeScale = 1;
  uint16_t MotionEnd = 0, Length = 0;
  std::vector<FLteTexture> Textures;
  std::vector<FLteLayer> Layers;
};

// The header (28 bytes) at 0, the texture table at 32, the layer table after
// it, then each texture's texels at the next multiple of 32.
std::vector<uint8_t> WriteLteFile(const FLteSequence& Sequence);
