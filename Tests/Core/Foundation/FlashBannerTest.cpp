// The save banner, the title folder and block counts of the flash file
// manager, and the in-place TPL reader the banner is made with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Foundation/FileManagerOrbNAND.h"
#include "Platform/Host/ByteOrder.h"
#include "Platform/Host/HostSettings.h"
#include "Platform/Media/TPL.h"
#include "Platform/NAND/NAND.h"
#include "Tests/Support/MemoryFileManager.h"
#include "Tests/Support/TempDir.h"
#include "Tests/Support/TplTestFiles.h"

namespace {

// Absolute flash path of the title's data directory; the tests look below it for both the finished
// banner and the title folder.
const std::string DataHome = "/title/00010000/564d4f45/data";

TEST(TplReaderTest, BindsAndChecksEveryOffsetAgainstTheFile) {
  // The sizes agree with each other: 192 x 64 texels at two bytes each are 24576 bytes, and they
  // start at offset 64, so the file is 24640 bytes long.
  const std::string Good = OneImageTpl(192, 64, 0x5, 24576, 1);
  TPLPalette P;
  TPLDescriptor D;
  ASSERT_TRUE(TPLBind(&P, Good.data(), uint32_t(Good.size())));
  ASSERT_TRUE(TPLGet(&P, 0, &D));
  EXPECT_EQ(D.Width, 192);
  EXPECT_EQ(D.Height, 64);
  EXPECT_EQ(D.TexelOffset, 64u);
  EXPECT_EQ(D.TexelBytes, 24576u);
  EXPECT_FALSE(TPLGet(&P, 1, &D));

  struct FCase {
    const char* What;
    size_t At;        // byte to change (or size to cut to when Cut)
    uint32_t Value;   // new big-endian word
    bool Cut;
    // Whether TPLBind alone accepts the damaged file. Where it does, the damage lies in the
    // image's own data and TPLGet has to refuse it.
    bool BindOk;
  };
  // Two rows aim at 32-bit overflow. 0xffffffc0 + 24576 wraps to 24512, which looks inside the
  // file unless the sum is checked for wrapping; 0x20000000 table entries of eight bytes come to
  // 2^32, which wraps to 0. For plain overrun, texels at 100 would end at 24676, past 24640.
  const FCase Cases[] = {
      {"bad magic", 0, 0x12345678, false, false},
      {"table past the end", 8, 0xfffffff0u, false, false},
      {"huge image count", 4, 0x20000000u, false, false},
      {"header past the end", 12, uint32_t(Good.size() - 10), false, true},
      {"texels past the end", 28, 100, false, true},
      {"texel offset wraps", 28, 0xffffffc0u, false, true},
      {"unknown format", 24, 0x77, false, true},
      {"file cut short", Good.size() - 1, 0, true, true},
      {"file shorter than a header", 8, 0, true, false},
  };
  for (const FCase& C : Cases) {
    std::string Bad = Good;
    if (C.Cut)
      Bad.resize(C.At);
    else
      HostWriteBE32(reinterpret_cast<uint8_t*>(Bad.data()) + C.At, C.Value);
    TPLPalette BP;
    TPLDescriptor BD;
    const bool Bound = TPLBind(&BP, Bad.data(), uint32_t(Bad.size()));
    EXPECT_EQ(Bound, C.BindOk) << C.What;
    // The && keeps TPLGet away from a palette that failed to bind.
    EXPECT_FALSE(Bound && TPLGet(&BP, 0, &BD)) << C.What;
  }
  // Level sizes in whole tiles.
  EXPECT_EQ(TPLTexelBytes(0x5, 48, 48), 4608u);
  // Both sides round up to whole 4 x 4 tiles, so 5 x 5 takes the room of 8 x 8: four tiles of 64
  // bytes.
  EXPECT_EQ(TPLTexelBytes(0x6, 5, 5), 4u * 64u);
  EXPECT_EQ(TPLTexelBytes(0xE, 8, 8), 32u);
  // An unknown format yields zero bytes instead of a guessed size.
  EXPECT_EQ(TPLTexelBytes(0x99, 8, 8), 0u);
}

// Gives each test an empty flash directory and puts an in-memory disc in GFileManager, from which
// MakeBanner gets its pictures; Flash is called directly.
class FlashBannerTest : public testing::Test {
protected:
  void SetUp() override {
    HostSettings().Nand = Dir.Path() + "/nand";
    NANDHostReset();
    GIsGWF42 = 1;
    // The title letter is fixed at the first path conversion, so it has to be cleared after
    // GIsGWF42 changes.
    FileUtilsOrb::ResetNandPrefix();
    OldFiles = GFileManager;
    GFileManager = &Disc;
    Disc.SetFile("../media/nand_banner.tpl", OneImageTpl(192, 64, 0x5, 24576, 7));
    Disc.SetFile("../media/nand_icons.tpl", OneImageTpl(48, 48, 0x5, 4608, 3));
  }
  void TearDown() override {
    // Disc is a member and dies with the fixture, so the global must stop pointing at it first.
    GFileManager = OldFiles;
    NANDHostReset();
  }
  // Returns a marker text when the open fails, so an absent file can be told from an empty one.
  std::string Get(const std::string& Path) {
    NANDFileInfo Info;
    if (NANDOpen(Path.c_str(), &Info, NAND_ACCESS_READ) != NAND_RESULT_OK) return "<missing>";
    uint32_t Length = 0;
    NANDGetLength(&Info, &Length);
    std::string Bytes(Length, '\0');
    NANDRead(&Info, Bytes.data(), Length);
    NANDClose(&Info);
    return Bytes;
  }

  FTempDir Dir;
  FTestMemoryFileManager Disc;
  FFileManager* OldFiles = nullptr;
  FFileManagerOrbNAND Flash;
};

TEST_F(FlashBannerTest, BannerHoldsTheTitlesAndFirstTexturesAndIsMadeOnce) {
  EXPECT_FALSE(Flash.NandBannerExists());
  ASSERT_TRUE(Flash.MakeBanner());
  EXPECT_TRUE(Flash.NandBannerExists());
  const std::string B = Get(DataHome + "/banner.bin");
  // 160 bytes of header and titles, 24576 of banner texels and 4608 of icon texels.
  ASSERT_EQ(B.size(), 29344u);
  const uint8_t* P = reinterpret_cast<const uint8_t*>(B.data());
  EXPECT_EQ(HostReadBE32(P), uint32_t(NAND_BANNER_SIGNATURE));
  EXPECT_EQ(HostReadBE16(P + 8) & 0xF, 3);  // one icon at speed 3
  const std::string Title = "Ironvale", Sub = "Greywater";
  // Titles are big-endian 16-bit characters in two 64-byte fields, at 32 and at 96.
  for (size_t i = 0; i < Title.size(); i++) EXPECT_EQ(HostReadBE16(P + 32 + i * 2), Title[i]);
  for (size_t i = 0; i < Sub.size(); i++) EXPECT_EQ(HostReadBE16(P + 96 + i * 2), Sub[i]);
  EXPECT_EQ(B.substr(160, 24576), Disc.GetFile("../media/nand_banner.tpl").substr(64, 24576));
  // The icon follows the banner texels: 160 + 24576 = 24736.
  EXPECT_EQ(B.substr(24736, 4608), Disc.GetFile("../media/nand_icons.tpl").substr(64, 4608));
  EXPECT_EQ(Get("/tmp/vmo/banner.bin"), "<missing>");  // moved, not copied

  // A second call changes nothing, even with other pictures on the disc.
  Disc.SetFile("../media/nand_banner.tpl", OneImageTpl(192, 64, 0x5, 24576, 99));
  // False here means the banner was already there, not that making it failed.
  EXPECT_FALSE(Flash.MakeBanner());
  EXPECT_EQ(Get(DataHome + "/banner.bin"), B);
}

TEST_F(FlashBannerTest, SecondGameSubtitle) {
  GIsGWF42 = 0;
  FileUtilsOrb::ResetNandPrefix();
  ASSERT_TRUE(Flash.MakeBanner());
  const std::string B = Get(DataHome + "/banner.bin");
  const std::string Sub = "Stonefall";
  // Looks at the low byte of each big-endian character.
  for (size_t i = 0; i < Sub.size(); i++) EXPECT_EQ(B[96 + i * 2 + 1], Sub[i]);
}

TEST_F(FlashBannerTest, BannerFailsWithoutWritingWhenAPictureIsMissingOrTooSmall) {
  const std::string GoodBanner = Disc.GetFile("../media/nand_banner.tpl");
  Disc.SetFile("../media/nand_icons.tpl", "not a texture file");
  EXPECT_FALSE(Flash.MakeBanner());
  EXPECT_FALSE(Flash.NandBannerExists());
  Disc.SetFile("../media/nand_icons.tpl", OneImageTpl(48, 48, 0x5, 4608, 3));
  // A valid TPL, but it holds 4608 bytes where the banner needs 24576.
  Disc.SetFile("../media/nand_banner.tpl", OneImageTpl(48, 48, 0x5, 4608, 1));  // too few bytes
  EXPECT_FALSE(Flash.MakeBanner());
  EXPECT_FALSE(Flash.NandBannerExists());
  Disc.SetFile("../media/nand_banner.tpl", GoodBanner);
  // The failed attempts left nothing behind that blocks a good one.
  EXPECT_TRUE(Flash.MakeBanner());
}

TEST_F(FlashBannerTest, TitleFolderAndBlocks) {
  EXPECT_FALSE(Flash.TestGameDir());
  EXPECT_TRUE(Flash.MakeGameDir());
  EXPECT_TRUE(Flash.TestGameDir());
  EXPECT_FALSE(Flash.MakeGameDir());  // exists already
  uint8_t Type = 0;
  EXPECT_EQ(NANDGetType((DataHome + "/G").c_str(), &Type), NAND_RESULT_OK);
  EXPECT_EQ(Type, NAND_TYPE_DIR);

  // Blocks are 16384 bytes and a started block counts whole, so 16385 gives 2. For the last row,
  // adding 16383 in 32 bits before dividing would wrap and give 0 instead of 262144.
  const std::pair<DWORD, DWORD> Blocks[] = {{0, 0}, {16360, 1}, {16384, 1}, {16385, 2}, {29344, 2}, {65512, 4},
                                            {0xffffffffu, 262144}};
  for (const auto& B : Blocks) EXPECT_EQ(FFileManagerOrbNAND::CalcBlocks(B.first), B.second) << B.first;
}

}  // namespace
