/*
 * Generates the sample disc's media in memory and writes it under the disc root. WriteSampleMedia
 * drives it: the home menu archive first, then the loading sequences, the caption font and the ban
 * icon, stopping at the first failure. The pictures and the sound are computed from formulas, so
 * they come out the same on each run.
 */
#include "Tools/ScreenMedia/SampleMedia.h"

#include "Platform/GX/GXTypes.h"
#include "Platform/Host/ByteOrder.h"
#include "Platform/Media/RSO.h"
#include "Tests/Support/ArchiveBuilder.h"
#include "Tools/FontKit/FontRasterizer.h"
#include "Tools/ScreenMedia/FontFiles.h"
#include "Tools/ScriptKit/TextureData.h"

#include <cstring>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

const char* const Sequences[] = {"default", "Menu_map", "DiscTestMap", "Entry",
                                 "OrbRemote", "OrbRemote_Widescreen", "legal", "SideStick"};
const char* const Codes[] = {"EN", "FR", "DE", "IT", "ES", "NL"};

// The 32-bit FNV-1a hash. The product wraps at 32 bits, and the cast to uint8_t keeps characters
// above 0x7F from being sign-extended into the upper bits.
uint32_t NameHash(const std::string& Name) {
  uint32_t H = 2166136261u;
  for (char C : Name) H = (H ^ uint8_t(C)) * 16777619u;
  return H;
}

// Red and green brighten down the picture and blue across it, from half strength to 63/64. For R =
// 200 the top row gets 200 * 32 / 64 = 100 and the bottom row 200 * 63 / 64 = 196.
FLteTexture Gradient(uint8_t R, uint8_t G, uint8_t B) {
  FLteTexture T;
  T.Format = GX_TF_RGB565, T.Width = 32, T.Height = 32;
  T.Rgba.resize(32 * 32 * 4);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      uint8_t* P = &T.Rgba[size_t(y * 32 + x) * 4];
      P[0] = uint8_t(R * (32 + y) / 64), P[1] = uint8_t(G * (32 + y) / 64), P[2] = uint8_t(B * (32 + x) / 64), P[3] = 255;
    }
  return T;
}

FLteTexture Checker() {
  FLteTexture T;
  T.Format = GX_TF_RGBA8, T.Width = 16, T.Height = 16;
  T.Rgba.resize(16 * 16 * 4);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      uint8_t* P = &T.Rgba[size_t(y * 16 + x) * 4];
      // Squares of four texels: x = 5, y = 2 gives 1 + 0, which is odd, so that texel is dark.
      const bool On = ((x / 4) + (y / 4)) % 2 == 0;
      P[0] = P[1] = P[2] = On ? 240 : 60;
      P[3] = 255;
    }
  return T;
}

bool WriteFile(const fs::path& Path, const std::vector<uint8_t>& Bytes, std::string& Error) {
  fs::create_directories(Path.parent_path());
  std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
  Out.write(reinterpret_cast<const char*>(Bytes.data()), std::streamsize(Bytes.size()));
  // A failed open makes the write fail too, so this one test covers both.
  if (!Out) Error = "cannot write " + Path.string();
  return bool(Out);
}

}  // namespace

FLteSequence SampleLoadingSequence(const std::string& Name) {
  const uint32_t H = NameHash(Name);
  FLteSequence S;
  S.TimeScale = 1.0f;
  S.MotionEnd = 600;
  // The boot intro's hints and legal screen stop at their length: short here, so
  // that a boot into the menu stays quick.
  const bool Intro = Name.rfind("OrbRemote", 0) == 0 || Name == "legal" || Name == "SideStick";
  S.Length = Intro ? 4 : 240;
  // Three different parts of the hash pick the colour, each channel from 64 to 223, so a name
  // keeps its colour. The order matters: layers refer to the gradient as texture 0 and to the
  // checker as texture 1.
  S.Textures = {Gradient(uint8_t(64 + H % 160), uint8_t(64 + (H >> 8) % 160), uint8_t(64 + (H >> 16) % 160)), Checker()};
  // The background, opaque.
  FLteLayer Back;
  // The rest stays at the defaults: texture 0 stretched over 640 x 480, standing still.
  Back.BlendOp = 0;
  S.Layers.push_back(Back);
  // A checker card that drifts right and fades in, holds and fades to half.
  FLteLayer Card;
  Card.X = 80, Card.Y = 120, Card.Width = 160, Card.Height = 160, Card.VelocityX = 0.25f, Card.Texture = 1;
  Card.K[0] = 0, Card.K[1] = 30, Card.K[2] = 120, Card.K[3] = 60;
  Card.A[0] = 0, Card.A[1] = 255, Card.A[2] = 128;
  S.Layers.push_back(Card);
  // The progress bar's head: from the left edge to the right as the load reads.
  FLteLayer Bar;
  // Over 10000 units of progress the head moves 576, from X = 20 to 596. Its right edge then
  // stands at 620, leaving the same margin of 20 as on the left.
  Bar.X = 20, Bar.Y = 420, Bar.Width = 24, Bar.Height = 16, Bar.VelocityX = 576.f / 10000.f, Bar.Texture = 1;
  Bar.ByProgress = 1, Bar.Red = 255, Bar.Green = 200, Bar.Blue = 40;
  S.Layers.push_back(Bar);
  return S;
}

std::vector<uint8_t> SampleBanIconFile() {
  FRgbaImage Rgba(64 * 64 * 4);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      BYTE* P = &Rgba[size_t(y * 64 + x) * 4];
      const int Dx = x - 32, Dy = y - 32, R2 = Dx * Dx + Dy * Dy;
      // Squared distances avoid a square root: 28 texels above the centre R2 is 784, between 576
      // and 900, so the texel is on the ring.
      const bool Ring = R2 <= 30 * 30 && R2 >= 24 * 24;
      const bool Slash = std::abs(Dx + Dy) <= 3 && R2 <= 30 * 30;
      const bool Disc = R2 < 24 * 24;
      P[0] = Ring || Slash ? 220 : 255, P[1] = Ring || Slash ? 30 : 255, P[2] = Ring || Slash ? 30 : 255;
      // The ring and the slash are opaque, the disc behind them is translucent white, and the
      // corners outside the circle are fully transparent.
      P[3] = Ring || Slash ? 255 : Disc ? 160 : 0;
    }
  FTplImageDesc Image = TplImage(64, 64, GX_TF_RGB5A3, Rgba);
  Image.WrapS = Image.WrapT = GX_CLAMP;
  return WriteTplFile({Image});
}

bool SampleROMFontImage(std::vector<uint8_t>& Out, std::string& Error) {
  FRasterFont Font;
  if (!RasterizeFontRange(DEJAVU_SANS_TTF, 18, 0x20, 0xFF, Font, Error)) return false;
  Out = BuildROMFontImage(Font);
  return true;
}

bool SampleCaptionFontFile(std::vector<uint8_t>& Out, std::string& Error) {
  FRasterFont Font;
  if (!RasterizeFontRange(DEJAVU_SANS_TTF, 30, 0x20, 0xFF, Font, Error)) return false;
  Out = BuildGxfFontFile(Font);
  return true;
}

// Three big-endian words (magic, Bss, name length) and then the name without a terminator, so the
// length word is what ends it. "OrbHomeMenu" has 11 characters and gives a file of 23 bytes.
std::vector<uint8_t> RsoModuleFile(const std::string& Module, uint32_t Bss) {
  std::vector<uint8_t> File(12 + Module.size());
  HostWriteBE32(File.data(), RSO_MODULE_MAGIC);
  HostWriteBE32(File.data() + 4, Bss);
  HostWriteBE32(File.data() + 8, uint32_t(Module.size()));
  memcpy(File.data() + 12, Module.data(), Module.size());
  return File;
}

std::vector<uint8_t> SampleHomeMenuArchive(const std::string& Module) {
  // Four bytes reserved for the magic, which must be in place before the symbol name is appended.
  std::string Symbols(4, '\0');
  HostWriteBE32(Symbols.data(), RSO_SYMBOLS_MAGIC);
  Symbols += "Vmo_Orb_Fin";
  const std::vector<uint8_t> Rso = RsoModuleFile(Module, 256);
  // The menu's sound bank: 512 KB of a slow 16-bit saw.
  std::string Sound(512 * 1024, '\0');
  // i advances by 2, so the value climbs 74 per sample and wraps at 65536 after about 886 samples.
  for (size_t i = 0; i + 1 < Sound.size(); i += 2) HostWriteBE16(&Sound[i], uint16_t((i * 37) & 0xFFFF));
  FPackedArchiveBuilder B;
  B.Add("Vmo_Orb_Fin.sel", Symbols);
  B.Add("OrbHomeMenu.rso", std::string(Rso.begin(), Rso.end()));
  B.Add("Media\\homebutton\\Roland\\gm16adpcm.pcm", Sound);
  const std::string Built = B.Build();
  return std::vector<uint8_t>(Built.begin(), Built.end());
}

bool WriteSampleMedia(const std::string& DiscRoot, std::string& Error) {
  if (!WriteFile(fs::path(DiscRoot) / "HomeMenu.umd", SampleHomeMenuArchive(), Error)) return false;
  const fs::path Media = fs::path(DiscRoot) / "Media";
  for (const char* Name : Sequences) {
    // Built once per name: the six language files of a sequence have identical bytes.
    const std::vector<uint8_t> File = WriteLteFile(SampleLoadingSequence(Name));
    for (const char* Code : Codes)
      if (!WriteFile(Media / (std::string(Name) + "_" + Code + ".lte"), File, Error)) return false;
  }
  std::vector<uint8_t> Caption;
  // The order of the two tests matters, since Caption is filled by the first and written by the
  // second.
  if (!SampleCaptionFontFile(Caption, Error) || !WriteFile(Media / "CaptionFont.gxf", Caption, Error)) return false;
  return WriteFile(Media / "Icon-HomeButtonMenu_is_not_available.tpl", SampleBanIconFile(), Error);
}
