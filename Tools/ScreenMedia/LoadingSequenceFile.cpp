/*
 * Lays a loading sequence out as one big-endian byte buffer. WriteLteFile goes over the textures
 * twice: first it adds up sizes to fix where their texels go and how long the file is, then it
 * fills the zeroed buffer at those offsets. Bytes that it leaves alone therefore read as zero.
 */
#include "Tools/ScreenMedia/LoadingSequenceFile.h"

#include "Platform/GX/GXTexture.h"
#include "Platform/Host/ByteOrder.h"

#include <cstring>

namespace {

void WriteF32(uint8_t* P, float V) {
  uint32_t Bits;
  memcpy(&Bits, &V, 4);
  HostWriteBE32(P, Bits);
}

uint32_t Align32(size_t V) { return uint32_t((V + 31) / 32 * 32); }

}  // namespace

std::vector<uint8_t> WriteLteFile(const FLteSequence& S) {
  const uint32_t TextureTable = 32;
  const uint32_t LayerTable = TextureTable + uint32_t(S.Textures.size()) * 20;
  // With two textures and three layers, the layer table starts at 32 + 40 = 72 and ends at 72 +
  // 216 = 288, already a multiple of 32, so the first texels start there.
  uint32_t End = Align32(LayerTable + S.Layers.size() * 72);
  std::vector<uint32_t> TexelOffsets;
  for (const FLteTexture& T : S.Textures) {
    TexelOffsets.push_back(End);
    End = Align32(End + GXGetLevelSize(T.Width, T.Height, T.Format));
  }
  std::vector<uint8_t> File(End, 0);
  uint8_t* B = File.data();
  HostWriteBE32(B, S.Version);
  WriteF32(B + 4, S.TimeScale);
  HostWriteBE32(B + 8, uint32_t(S.Layers.size()));
  HostWriteBE32(B + 12, LayerTable);
  HostWriteBE32(B + 16, uint32_t(S.Textures.size()));
  HostWriteBE32(B + 20, TextureTable);
  HostWriteBE16(B + 24, S.MotionEnd);
  HostWriteBE16(B + 26, S.Length);
  for (size_t i = 0; i < S.Textures.size(); ++i) {
    const FLteTexture& T = S.Textures[i];
    uint8_t* R = B + TextureTable + i * 20;
    HostWriteBE32(R, T.Format);
    HostWriteBE32(R + 4, T.Width);
    HostWriteBE32(R + 8, T.Height);
    HostWriteBE32(R + 12, TexelOffsets[i]);
    // Pixel data of the wrong size is not encoded: the texture keeps its record and its space,
    // filled with zeros.
    if (T.Rgba.size() == size_t(T.Width) * T.Height * 4)
      GXEncodeTexels(T.Rgba.data(), T.Width, T.Height, T.Format, B + TexelOffsets[i]);
  }
  for (size_t i = 0; i < S.Layers.size(); ++i) {
    const FLteLayer& L = S.Layers[i];
    uint8_t* R = B + LayerTable + i * 72;
    WriteF32(R, L.X), WriteF32(R + 4, L.Y), WriteF32(R + 8, L.Width), WriteF32(R + 12, L.Height);
    WriteF32(R + 16, L.VelocityX), WriteF32(R + 20, L.VelocityY);
    R[24] = L.AlphaCompare, R[25] = L.AlphaRef, R[27] = L.BlendOp, R[28] = L.SrcFactor, R[29] = L.DstFactor;
    R[30] = L.AlphaFromBlue, R[31] = L.ByProgress;
    // Bytes 26, 36 to 39 and 71 of the record stay zero.
    HostWriteBE32(R + 32, L.Texture);
    WriteF32(R + 40, L.S0), WriteF32(R + 44, L.T0), WriteF32(R + 48, L.S1), WriteF32(R + 52, L.T1);
    for (int k = 0; k < 4; ++k) HostWriteBE16(R + 56 + 2 * k, L.K[k]);
    R[64] = L.A[0], R[65] = L.A[1], R[66] = L.A[2], R[67] = L.Loop;
    R[68] = L.Red, R[69] = L.Green, R[70] = L.Blue;
  }
  return File;
}
