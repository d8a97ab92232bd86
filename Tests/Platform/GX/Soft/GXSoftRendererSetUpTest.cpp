// Fixture quads for the renderer's character, tank, terrain, projector, water,
// decoration and post-effect TEV set-ups: each image's hash is in the table, and a
// few pixels match a float model of the set-up.
#include "Tests/Platform/GX/Soft/GXSoftSetUpRows.h"

namespace {

// Texture coordinates 0 .. Count - 1 all from TEX0, unchanged.
void PlainCoords(uint32_t Count) {
  // The count has to cover the highest coordinate a stage names, so each test passes one more than
  // its last GX_TEXCOORD.
  GXSetNumTexGens(uint8_t(Count));
  for (uint32_t I = 0; I < Count; ++I) GXSetTexCoordGen(GXTexCoordID(I), GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
}

// Chooses between cloth and insignia per pixel without a branch. The mask alpha is raised by the
// rank, compared with two thresholds to give a pair of opposite 0 or 255 masks, and each mask
// multiplies one of the two colours before they are added.
TEST_F(GXSoftSetUpQuad, CharacterBodyWithRankMask) {
  // Map 0 the base (its alpha the vertex-alpha mask), map 1 the cloth, map 2 the
  // insignia with the rank mask in alpha; channel 1 lit to a register colour.
  GXTexObj Base = NearTexture(Pattern), ClothMap = NearTexture(Cloth), Mask = NearTexture(Insignia);
  GXLoadTexObj(&Base, GX_TEXMAP0);
  GXLoadTexObj(&ClothMap, GX_TEXMAP1);
  GXLoadTexObj(&Mask, GX_TEXMAP2);
  PlainCoords(3);
  GXSetNumChans(2);
  // With lighting disabled and the material taken from the register, channel 1 rasterises as the
  // plain material colour set below, the same at every pixel.
  GXSetChanCtrl(GX_COLOR1A1, GX_FALSE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
  const GXColor Lit = {150, 110, 200, 255};
  GXSetChanMatColor(GX_COLOR1A1, Lit);
  const uint8_t Rank = 40;
  // Red 127 and green 128 are the two thresholds. As the mask is a whole number, exactly one of
  // mask > 127 and 128 > mask holds, so a pixel takes one image and not a blend or a gap. Alpha is
  // added to the mask.
  GXSetTevKColor(GX_KCOLOR0, {127, 128, 255, Rank});
  // The compare stages output A0 when they pass, so register 0 needs alpha 255 to make a full
  // mask.
  GXSetTevColor(GX_TEVREG0, {255, 255, 255, 255});
  // Stage 0 puts the cloth in PREV. Stage 1 puts the insignia in C1 and the raised mask in A1.
  // Stage 2 writes A2 = 255 where A1 > 127. Stage 3 copies the cloth to C2 and turns A1 into the
  // opposite mask, which is why it must follow stage 2. Stages 4 and 5 form C2 = insignia x A2 +
  // cloth x A1. Stage 6 sets the alpha from base and vertex, and stage 7 lights C2 and doubles it.
  Program({
      {.Coord = GX_TEXCOORD1, .Map = GX_TEXMAP1, .C = {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC},
       .A = {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA}},
      {.Coord = GX_TEXCOORD2, .Map = GX_TEXMAP2, .C = {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC},
       .COut = GX_TEVREG1, .A = {GX_CA_KONST, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA}, .AOut = GX_TEVREG1,
       .KA = GX_TEV_KASEL_K0_A},
      {.C = {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_C1}, .COut = GX_TEVREG1,
       .A = {GX_CA_A1, GX_CA_KONST, GX_CA_A0, GX_CA_ZERO}, .AOp = GX_TEV_COMP_A8_GT, .AOut = GX_TEVREG2,
       .KA = GX_TEV_KASEL_K0_R},
      {.C = {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV}, .COut = GX_TEVREG2,
       .A = {GX_CA_KONST, GX_CA_A1, GX_CA_A0, GX_CA_ZERO}, .AOp = GX_TEV_COMP_A8_GT, .AOut = GX_TEVREG1,
       .KA = GX_TEV_KASEL_K0_G},
      {.C = {GX_CC_ZERO, GX_CC_A2, GX_CC_C1, GX_CC_ZERO}, .COut = GX_TEVREG1, .AOut = GX_TEVREG2},
      {.C = {GX_CC_ZERO, GX_CC_A1, GX_CC_C2, GX_CC_C1}, .COut = GX_TEVREG2, .AOut = GX_TEVREG2},
      {.Coord = GX_TEXCOORD0, .Map = GX_TEXMAP0, .Chan = GX_COLOR0A0, .C = {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV},
       .A = {GX_CA_ZERO, GX_CA_RASA, GX_CA_TEXA, GX_CA_ZERO}},
      {.Coord = GX_TEXCOORD0, .Map = GX_TEXMAP0, .Chan = GX_COLOR1A1, .C = {GX_CC_ZERO, GX_CC_C2, GX_CC_RASC, GX_CC_ZERO},
       .CScale = GX_CS_SCALE_2, .A = {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV}},
  });
  DrawQuad(kQ0, kQ0, kQ0 + kQSize, kQ0 + kQSize, -0.5f, {255, 255, 255, 255});
  Check("character-body", 0x54b4d6342321b235ull);
  // The float model: where the raised mask is above 127 the insignia, else the cloth,
  // lit by channel 1 and doubled.
  for (auto [X, Y] : kSpots) {
    const uint32_t Tx = TexelIndex(X), Ty = TexelIndex(Y);
    // The sum stops at 255 as the clamped stage does. With rank 40, texel (5, 8) has alpha 88 and
    // gives 128, so it shows the insignia; texel (5, 7) gives 127 and shows the cloth.
    const double MaskA = std::min(255.0, Insignia(Tx, Ty).a + double(Rank));
    const GXColor Chosen = MaskA > 127 ? Insignia(Tx, Ty) : Cloth(Tx, Ty);
    // A channel of 200 lit by 150 gives 2 x 200 x 150 / 255 = 235.3. The tolerance absorbs the
    // rounding to whole steps in the stages, which the float model does not do.
    for (int I = 0; I < 3; ++I)
      EXPECT_NEAR(Channel(EfbPixel(X, Y), I), Clamp255(2 * Channel(Chosen, I) * Channel(Lit, I) / 255), 2.0)
          << X << ", " << Y << " channel " << I;
  }
}

// Builds the light in seven stages from the vertex colour, the sun and the ambient colour, then
// multiplies both layers by it and mixes them by the ramp's alpha.
TEST_F(GXSoftSetUpQuad, TerrainTwoLayersLitBySunAndAmbient) {
  // Map 0 and 1 the layers, map 2 the ramp whose alpha weights them.
  GXTexObj Layer0 = NearTexture(Cloth), Layer1 = NearTexture(Insignia);
  // Alpha climbs from 0 at column 0 to 15 x 17 = 255 at column 15, so the mix covers its whole
  // range across the quad.
  GXTexObj Ramp = NearTexture([](uint32_t X, uint32_t) { return GXColor{0, 0, 0, uint8_t(X * 17)}; });
  GXLoadTexObj(&Layer0, GX_TEXMAP0);
  GXLoadTexObj(&Layer1, GX_TEXMAP1);
  GXLoadTexObj(&Ramp, GX_TEXMAP2);
  PlainCoords(3);
  // The last stage outputs alpha 1 through its default konst selection, so the blended quad still
  // replaces the frame.
  GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
  const double Sun[3] = {120, 100, 80}, Ambient[3] = {60, 70, 90};
  // The sun's alpha of 255 is not a colour: stage 5 selects it as the 1 in 1 - vertex . sun.
  GXSetTevKColor(GX_KCOLOR0, {120, 100, 80, 255});
  GXSetTevKColor(GX_KCOLOR1, {60, 70, 90, 255});
  const GXColor Vertex = {80, 60, 40, 255};
  // Stages 0 to 2 each spread one vertex channel over the colour through a raster swap and
  // multiply it by the matching sun channel, into PREV, C0 and C1. Stages 3 and 4 add these up,
  // stage 5 subtracts the sum from K0 alpha, and stage 6 multiplies by the ambient K1, adds the
  // vertex colour and doubles. PREV then holds the light, which stages 7 and 8 both read, so they
  // write to C0 and C1 instead.
  Program({
      {.Chan = GX_COLOR0A0, .C = {GX_CC_ZERO, GX_CC_RASC, GX_CC_KONST, GX_CC_ZERO}, .KC = GX_TEV_KCSEL_K0_R,
       .Ras = GX_TEV_SWAP1},
      {.Chan = GX_COLOR0A0, .C = {GX_CC_ZERO, GX_CC_RASC, GX_CC_KONST, GX_CC_ZERO}, .COut = GX_TEVREG0,
       .KC = GX_TEV_KCSEL_K0_G, .Ras = GX_TEV_SWAP2},
      {.Chan = GX_COLOR0A0, .C = {GX_CC_ZERO, GX_CC_RASC, GX_CC_KONST, GX_CC_ZERO}, .COut = GX_TEVREG1,
       .KC = GX_TEV_KCSEL_K0_B, .Ras = GX_TEV_SWAP3},
      {.C = {GX_CC_CPREV, GX_CC_ZERO, GX_CC_ZERO, GX_CC_C0}},
      {.C = {GX_CC_CPREV, GX_CC_ZERO, GX_CC_ZERO, GX_CC_C1}},
      {.C = {GX_CC_CPREV, GX_CC_ZERO, GX_CC_ZERO, GX_CC_KONST}, .COp = GX_TEV_SUB, .KC = GX_TEV_KCSEL_K0_A},
      {.Chan = GX_COLOR0A0, .C = {GX_CC_ZERO, GX_CC_CPREV, GX_CC_KONST, GX_CC_RASC}, .CScale = GX_CS_SCALE_2,
       .KC = GX_TEV_KCSEL_K1},
      {.Coord = GX_TEXCOORD0, .Map = GX_TEXMAP0, .C = {GX_CC_ZERO, GX_CC_CPREV, GX_CC_TEXC, GX_CC_ZERO},
       .COut = GX_TEVREG0, .AOut = GX_TEVREG0},
      {.Coord = GX_TEXCOORD1, .Map = GX_TEXMAP1, .C = {GX_CC_ZERO, GX_CC_CPREV, GX_CC_TEXC, GX_CC_ZERO},
       .COut = GX_TEVREG1, .AOut = GX_TEVREG1},
      {.Coord = GX_TEXCOORD2, .Map = GX_TEXMAP2, .C = {GX_CC_C1, GX_CC_C0, GX_CC_TEXA, GX_CC_ZERO},
       .A = {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST}, .KC = GX_TEV_KCSEL_K0_A},
  });
  DrawQuad(kQ0, kQ0, kQ0 + kQSize, kQ0 + kQSize, -0.5f, Vertex);
  Check("terrain-2", 0x65c5c824c501e325ull);
  // The float model: light = 2 (vertex + (1 - vertex . sun) ambient); the layers lit
  // and mixed by the ramp.
  const double V[3] = {double(Vertex.r), double(Vertex.g), double(Vertex.b)};
  // Here (80 x 120 + 60 x 100 + 40 x 80) / 255 = 73.7, well under the limit that the clamped
  // stages would apply.
  const double Dot = std::min(255.0, (V[0] * Sun[0] + V[1] * Sun[1] + V[2] * Sun[2]) / 255);
  for (auto [X, Y] : kSpots) {
    const uint32_t Tx = TexelIndex(X), Ty = TexelIndex(Y);
    // The weight belongs to layer 0: column 5 gives 85 / 255, so a third of layer 0 and two thirds
    // of layer 1.
    const double W = Tx * 17 / 255.0;
    for (int I = 0; I < 3; ++I) {
      // For red this is 2 x (80 + 181.3 x 60 / 255) = 245.3, just short of the clamp.
      const double Light = Clamp255(2 * (V[I] + (255 - Dot) * Ambient[I] / 255));
      const double Want = Light * (Channel(Cloth(Tx, Ty), I) * W + Channel(Insignia(Tx, Ty), I) * (1 - W)) / 255;
      EXPECT_NEAR(Channel(EfbPixel(X, Y), I), Want, 3.0) << X << ", " << Y << " channel " << I;
    }
  }
}

// Carries the projection's colour through three stages unchanged while its alpha is multiplied
// first by the surface's alpha and then by the fade, so the blend at the end applies the product.
TEST_F(GXSoftSetUpQuad, ProjectorShadowMaskedWithDistanceFade) {
  // Map 1 the projection, map 0 the surface whose alpha masks it, map 2 the ramp of
  // the distance fade; blended over the frame.
  GXTexObj Surface = NearTexture(Cloth), Projection = PatternTexture();
  // Alpha falls from 255 in row 0 to 255 - 15 x 12 = 75 in row 15, so the quad does not fade out
  // completely.
  GXTexObj Fade = NearTexture([](uint32_t, uint32_t Y) { return GXColor{0, 0, 0, uint8_t(255 - Y * 12)}; });
  GXLoadTexObj(&Surface, GX_TEXMAP0);
  GXLoadTexObj(&Projection, GX_TEXMAP1);
  GXLoadTexObj(&Fade, GX_TEXMAP2);
  PlainCoords(3);
  GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
  const GXColor Back = {40, 80, 120, 255};
  // The background has to be in place before the quad is drawn, since the blend reads it.
  ClearEfb(Back, 0xFFFFFF);
  Program({
      {.Coord = GX_TEXCOORD1, .Map = GX_TEXMAP1, .C = {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC},
       .A = {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA}},
      {.Coord = GX_TEXCOORD0, .Map = GX_TEXMAP0, .C = {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV},
       .A = {GX_CA_ZERO, GX_CA_TEXA, GX_CA_APREV, GX_CA_ZERO}},
      {.Coord = GX_TEXCOORD2, .Map = GX_TEXMAP2, .C = {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV},
       .A = {GX_CA_ZERO, GX_CA_TEXA, GX_CA_APREV, GX_CA_ZERO}},
  });
  DrawQuad(kQ0, kQ0, kQ0 + kQSize, kQ0 + kQSize, -0.5f, {255, 255, 255, 255});
  Check("projector-shadow-masked-fade", 0xce6cb7f9df2f7ac5ull);
  for (auto [X, Y] : kSpots) {
    const uint32_t Tx = TexelIndex(X), Ty = TexelIndex(Y);
    // The projection is filtered, so the model needs fractional texel positions for it; the
    // surface and the fade are sampled nearest and use the indices above.
    const double U = TexelAt(X, 16), W = TexelAt(Y, 16);
    // With a projection alpha of 255, texel (5, 10) gives 225 / 255 x 135 / 255 = 0.467, so a
    // little under half of the projection shows.
    const double A = PatternBilinear(U, W, 3) / 255 * Cloth(Tx, Ty).a / 255 * (255 - Ty * 12) / 255;
    for (int I = 0; I < 3; ++I)
      EXPECT_NEAR(Channel(EfbPixel(X, Y), I), PatternBilinear(U, W, I) * A + Channel(Back, I) * (1 - A), 2.0)
          << X << ", " << Y << " channel " << I;
  }
}

// Mixes the taps in pairs by repeated interpolation, so the weights add up to 1 whatever the konst
// values are and the image keeps its brightness.
TEST_F(GXSoftSetUpQuad, PostEffectFiveTapBlur) {
  // The copy is the pattern, sampled nearest; taps one and two texels either side.
  GXTexObj Copy = NearTexture(Pattern);
  GXLoadTexObj(&Copy, GX_TEXMAP0);
  GXSetNumTexGens(5);
  const float Offsets[4] = {1, 2, -2, -1};
  for (uint32_t I = 0; I < 4; ++I) {
    // Texture coordinates run from 0 to 1 over 16 texels, so a shift of one texel is 1 / 16 in the
    // S translation.
    Mtx M = {{1, 0, 0, Offsets[I] / 16}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    // Matrix ids advance by 3 because a 3 x 4 matrix takes three rows of matrix memory.
    GXLoadTexMtxImm(M, GX_TEXMTX0 + I * 3, GX_MTX3x4);
    GXSetTexCoordGen(GXTexCoordID(I), GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX0 + I * 3);
  }
  GXSetTexCoordGen(GX_TEXCOORD4, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
  // Red mixes the two sides of a pair, green mixes the far pair into the near pair, and blue is
  // the weight of the centre. The centre gets 210 / 255 = 0.82, the near pair 0.12 and the far
  // pair 0.06.
  GXSetTevKColor(GX_KCOLOR0, {128, 85, 210, 0});
  // Coordinates 0 and 3 are the taps at +1 and -1, mixed in PREV; 1 and 2 are those at +2 and -2,
  // mixed through C0 into C1. Stage 4 joins the pairs and loads K0 blue into the alpha, which
  // stage 5 reads back as the weight of the centre tap.
  Program({
      {.Coord = GX_TEXCOORD0, .Map = GX_TEXMAP0, .C = {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC}},
      {.Coord = GX_TEXCOORD3, .Map = GX_TEXMAP0, .C = {GX_CC_CPREV, GX_CC_TEXC, GX_CC_KONST, GX_CC_ZERO},
       .KC = GX_TEV_KCSEL_K0_R},
      {.Coord = GX_TEXCOORD1, .Map = GX_TEXMAP0, .C = {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC},
       .COut = GX_TEVREG0},
      {.Coord = GX_TEXCOORD2, .Map = GX_TEXMAP0, .C = {GX_CC_C0, GX_CC_TEXC, GX_CC_KONST, GX_CC_ZERO},
       .COut = GX_TEVREG1, .KC = GX_TEV_KCSEL_K0_R},
      {.C = {GX_CC_CPREV, GX_CC_C1, GX_CC_KONST, GX_CC_ZERO}, .A = {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST},
       .KC = GX_TEV_KCSEL_K0_G, .KA = GX_TEV_KASEL_K0_B},
      {.Coord = GX_TEXCOORD4, .Map = GX_TEXMAP0, .C = {GX_CC_CPREV, GX_CC_TEXC, GX_CC_APREV, GX_CC_ZERO},
       .A = {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV}},
  });
  DrawQuad(kQ0, kQ0, kQ0 + kQSize, kQ0 + kQSize, -0.5f, {255, 255, 255, 255});
  Check("post-blur", 0x3275a78b6b2e4b25ull);
  const double R = 128 / 255.0, G = 85 / 255.0, B = 210 / 255.0;
  for (auto [X, Y] : kSpots) {
    const double U = TexelAt(X, 16);
    const uint32_t Ty = TexelIndex(Y);
    auto Tap = [&](double Du, int I) {
      // The clamp copies the texture's edge clamping. It works on a signed int because a tap left
      // of the map is negative: U = 0.5 with Du = -2 floors to -2 and reads column 0.
      return Channel(Pattern(uint32_t(std::clamp(int(std::floor(U + Du)), 0, 15)), Ty), I);
    };
    for (int I = 0; I < 3; ++I) {
      const double Near = Tap(1, I) * (1 - R) + Tap(-1, I) * R, Far = Tap(2, I) * (1 - R) + Tap(-2, I) * R;
      const double Want = (Near * (1 - G) + Far * G) * (1 - B) + Tap(0, I) * B;
      EXPECT_NEAR(Channel(EfbPixel(X, Y), I), Want, 3.0) << X << ", " << Y << " channel " << I;
    }
  }
}

// Computes a 3 x 3 colour matrix with three multiply stages, one per source channel, and two
// additions, then blends the result over the frame by a fixed amount.
TEST_F(GXSoftSetUpQuad, PostEffectSepiaBlendedByAmount) {
  GXTexObj Copy = PatternTexture();
  GXLoadTexObj(&Copy, GX_TEXMAP0);
  PlainCoords(1);
  GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
  const GXColor Back = {40, 80, 120, 255};
  ClearEfb(Back, 0xFFFFFF);
  const uint8_t Amount = 200;
  // The first index is the source channel and the second the output channel, so each row equals
  // the konst colour that multiplies that source. White gives red 200 + 125 + 80 = 405, clamped to
  // 255, but blue only 80.
  const double K[3][3] = {{200, 120, 32}, {125, 75, 32}, {80, 64, 16}};
  GXSetTevKColor(GX_KCOLOR0, {200, 120, 32, Amount});
  GXSetTevKColor(GX_KCOLOR1, {125, 75, 32, 255});
  GXSetTevKColor(GX_KCOLOR2, {80, 64, 16, 255});
  // With a and d zero a stage gives b x c, the texel times the konst. The elements are listed one
  // by one in the stages because an array cannot initialise an array member.
  const GXTevColorArg Times[4] = {GX_CC_ZERO, GX_CC_TEXC, GX_CC_KONST, GX_CC_ZERO};
  // The texture swaps feed red, green and blue in turn to stages 0 to 2, whose products land in
  // C0, C1 and PREV. The last stage also sets the alpha, because the earlier ones leave PREV's
  // alpha at zero.
  Program({
      {.Coord = GX_TEXCOORD0, .Map = GX_TEXMAP0, .Chan = GX_COLOR0A0,
       .C = {Times[0], Times[1], Times[2], Times[3]}, .COut = GX_TEVREG0, .KC = GX_TEV_KCSEL_K0, .Tex = GX_TEV_SWAP1},
      {.Coord = GX_TEXCOORD0, .Map = GX_TEXMAP0, .Chan = GX_COLOR0A0,
       .C = {Times[0], Times[1], Times[2], Times[3]}, .COut = GX_TEVREG1, .KC = GX_TEV_KCSEL_K1, .Tex = GX_TEV_SWAP2},
      {.Coord = GX_TEXCOORD0, .Map = GX_TEXMAP0, .Chan = GX_COLOR0A0,
       .C = {Times[0], Times[1], Times[2], Times[3]}, .KC = GX_TEV_KCSEL_K2, .Tex = GX_TEV_SWAP3},
      {.Coord = GX_TEXCOORD0, .Map = GX_TEXMAP0, .Chan = GX_COLOR0A0, .C = {GX_CC_C0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV}},
      {.Coord = GX_TEXCOORD0, .Map = GX_TEXMAP0, .Chan = GX_COLOR0A0, .C = {GX_CC_C1, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV},
       .A = {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST}, .KA = GX_TEV_KASEL_K0_A},
  });
  DrawQuad(kQ0, kQ0, kQ0 + kQSize, kQ0 + kQSize, -0.5f, {255, 255, 255, 255});
  Check("post-sepia", 0x36b4c15425f2fb54ull);
  const double A = Amount / 255.0;
  for (auto [X, Y] : kSpots) {
    const double U = TexelAt(X, 16), W = TexelAt(Y, 16);
    const double Rgb[3] = {PatternBilinear(U, W, 0), PatternBilinear(U, W, 1), PatternBilinear(U, W, 2)};
    for (int I = 0; I < 3; ++I) {
      // One clamp at the end matches the clamp after each addition, since no term is negative.
      const double Sepia = Clamp255((Rgb[0] * K[0][I] + Rgb[1] * K[1][I] + Rgb[2] * K[2][I]) / 255);
      EXPECT_NEAR(Channel(EfbPixel(X, Y), I), Sepia * A + Channel(Back, I) * (1 - A), 3.0)
          << X << ", " << Y << " channel " << I;
    }
  }
}

TEST_F(GXSoftSetUpQuad, PostEffectBloomAddsHalfOfWhatIsAboveTheKnee) {
  GXTexObj Copy = PatternTexture();
  GXLoadTexObj(&Copy, GX_TEXMAP0);
  PlainCoords(1);
  // Source and frame are added at full weight, so the alpha that the stage leaves at zero has no
  // effect.
  GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE, GX_LO_CLEAR);
  const GXColor Back = {40, 80, 120, 255};
  ClearEfb(Back, 0xFFFFFF);
  GXSetTevKColor(GX_KCOLOR0, {110, 110, 110, 0});
  // The stage gives (texel - 110) / 2, and its clamp turns darker texels into 0 so that they leave
  // the frame alone. A channel of 210 adds 50, taking the background's red from 40 to 90.
  Program({{.Coord = GX_TEXCOORD0, .Map = GX_TEXMAP0, .Chan = GX_COLOR0A0,
            .C = {GX_CC_KONST, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC}, .COp = GX_TEV_SUB, .CScale = GX_CS_DIVIDE_2,
            .KC = GX_TEV_KCSEL_K0}});
  DrawQuad(kQ0, kQ0, kQ0 + kQSize, kQ0 + kQSize, -0.5f, {255, 255, 255, 255});
  Check("post-bloom", 0x3c4c63a054d9e39ull);
  for (auto [X, Y] : kSpots) {
    const double U = TexelAt(X, 16), W = TexelAt(Y, 16);
    for (int I = 0; I < 3; ++I)
      EXPECT_NEAR(Channel(EfbPixel(X, Y), I),
                  Clamp255(Channel(Back, I) + std::max(0.0, PatternBilinear(U, W, I) - 110) / 2), 1.0)
          << X << ", " << Y << " channel " << I;
  }
}

TEST_F(GXSoftSetUpQuad, PostEffectMotionBlurTint) {
  // Two stages without textures: half the tint over the frame, opaque by
  // 1 - 2 x tint red; a red of 128 or more adds nothing.
  GXSetNumTexGens(0);
  GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
  // Stage 1 takes its 1 from K2 red when it subtracts the doubled tint red.
  GXSetTevKColor(GX_KCOLOR2, {255, 255, 255, 255});
  // Doubling in stage 0 clamps at 255, so a red of 128 gives 255 and then 255 - 255 = 0 in stage
  // 1, and the frame stays as it was.
  Program({
      {.C = {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_KONST}, .A = {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST},
       .AScale = GX_CS_SCALE_2, .KC = GX_TEV_KCSEL_K1, .KA = GX_TEV_KASEL_K1_R},
      {.C = {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV}, .CScale = GX_CS_DIVIDE_2,
       .A = {GX_CA_APREV, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST}, .AOp = GX_TEV_SUB, .KA = GX_TEV_KASEL_K2_R},
  });
  const GXColor Back = {40, 80, 120, 255};
  struct Row {
    GXColor Tint;
    GXColor Want;
  };
  // Tint (60, 200, 100): alpha 255 - 120 = 135; half the tint (30, 100, 50) at
  // (135 + 1)/256 over the frame at 120/256, rounded.
  const Row Rows[] = {
      {{60, 200, 100, 0}, {35, 91, 83, 0}},
      {{128, 0, 0, 0}, {40, 80, 120, 0}},
      {{0, 0, 0, 0}, {0, 0, 0, 0}},
  };
  // The frame is cleared for every row, otherwise a row would blend over the result of the one
  // before.
  for (const Row& R : Rows) {
    ClearEfb(Back, 0xFFFFFF);
    GXSetTevKColor(GX_KCOLOR1, R.Tint);
    DrawQuad(kQ0, kQ0, kQ0 + kQSize, kQ0 + kQSize, -0.5f, {255, 255, 255, 255});
    // Without textures and with one konst colour the whole quad is uniform, so a single pixel
    // inside it is enough.
    const GXColor P = EfbPixel(20, 20);
    EXPECT_EQ(P.r, R.Want.r) << int(R.Tint.r);
    EXPECT_EQ(P.g, R.Want.g) << int(R.Tint.r);
    EXPECT_EQ(P.b, R.Want.b) << int(R.Tint.r);
  }
  // The hash is taken after the loop and so covers the last row only: tint 0 gives alpha 255 and
  // an opaque black quad.
  Check("post-motion-blur-tint", 0x6e431751526de325ull);
}


// The parameter is an index into kRows rather than a row, which lets the name generator below look
// up the same entry.
class GXSoftSetUpRow : public GXSoftSetUpRowQuad, public testing::WithParamInterface<size_t> {};

// Sets up the state a row describes, draws once and leaves the comparison to CheckRow. Everything
// that affects the pixels has to be set before DrawQuad.
TEST_P(GXSoftSetUpRow, ImageAndFloatModel) {
  const SetUpRow& Row = kRows[GetParam()];
  ClearEfb(kBack, 0xFFFFFF);
  LoadRowMaps(Row);
  SetRowCoords(Row);
  // Channel 1 is set for every row, though only stages that name GX_COLOR1A1 read it; it then
  // yields kLit.
  GXSetNumChans(2);
  GXSetChanCtrl(GX_COLOR1A1, GX_FALSE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
  GXSetChanMatColor(GX_COLOR1A1, kLit);
  SetRowRegisters(Row);
  SetRowSwapTables(Row);
  // The second test cannot pass and the two are joined by OR, so the first alone decides: alpha
  // 128 passes and 127 does not.
  if (Row.AlphaTest) GXSetAlphaCompare(GX_GREATER, 127, GX_AOP_OR, GX_NEVER, 0);
  // Comparing depth before texturing would let pixels that fail the alpha test still write depth,
  // so a row with AlphaTest keeps ZAfterTex true.
  GXSetZCompLoc(Row.ZAfterTex ? GX_FALSE : GX_TRUE);
  if (Row.Blend) GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
  Program(Row.Stages);
  DrawQuad(kQ0, kQ0, kQ0 + kQSize, kQ0 + kQSize, -0.5f, kVertex);
  CheckRow(Row);
}

INSTANTIATE_TEST_SUITE_P(Renderer, GXSoftSetUpRow, testing::Range(size_t(0), std::size(kRows)),
                         [](const testing::TestParamInfo<size_t>& Info) {
                           std::string Name = kRows[Info.param].Name;
                           // GoogleTest accepts only letters, digits and underscores in a
                           // parameter name, so "terrain-1-fade" becomes "terrain_1_fade". Row
                           // names must still differ after this change.
                           std::replace(Name.begin(), Name.end(), '-', '_');
                           return Name;
                         });

}  // namespace
