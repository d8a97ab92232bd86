// Texture content written by the tool kit's writers and read back through the
// package loader: TPL files and the TPL-native mips GX reads, every engine
// format's mips, palettes, textures with their lazily read mips, and
// cubemaps with their faces.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Core/Object/Linker.h"
#include "Core/Object/Package.h"
#include "Engine/Render/Cubemap.h"
#include "Engine/Render/Texture.h"
#include "Platform/GX/GX.h"
#include "Platform/GX/GXTexture.h"
#include "Platform/Host/ByteOrder.h"
#include "Tests/Support/Engine/EngineTestFixture.h"
#include "Tools/ScriptKit/PackageBuilder.h"
#include "Tools/ScriptKit/TextureData.h"

namespace {

// Writes textures, palettes and cubemaps as bytes in memory and checks them first as raw data,
// then as objects loaded from a package. The TPL test reads header fields at fixed offsets, and
// the mip test compares encoded sizes with a table. The loading test describes its objects, has
// Put store the finished package on the test's disc and then fetches each object by path with
// Load, so Put must run first. These flags are shared by each export in that package.
constexpr DWORD TextureExportFlags = 0x00070004 | 0x00080000;  // public, loaded everywhere, standalone

const FColor TexelRed(255, 0, 0, 255), TexelBlue(0, 0, 255, 128);

TEST(TplFile, ImagesHaveTheirHeadersAndEveryLevelEncodedByGX) {
  FTplImageDesc First = TplImage(16, 8, GX_TF_RGBA8, CheckerImage(16, 8, 4, TexelRed, TexelBlue), true);
  FTplImageDesc Second = TplImage(8, 8, GX_TF_RGB5A3, CheckerImage(8, 8, 2, TexelBlue, TexelRed));
  Second.WrapS = GX_CLAMP;
  const std::vector<BYTE> File = WriteTplFile({First, Second});
  // A 12-byte file header, two 8-byte table entries and two 36-byte image headers. The image
  // headers therefore start at 12 + 16 = 28 and at 28 + 36 = 64.
  ASSERT_GE(File.size(), 12u + 16u + 72u);
  EXPECT_EQ(HostReadBE32(&File[0]), 0x0020AF30u);
  EXPECT_EQ(HostReadBE32(&File[4]), 2u);
  EXPECT_EQ(HostReadBE32(&File[8]), 12u);
  EXPECT_EQ(HostReadBE32(&File[12]), 28u);
  EXPECT_EQ(HostReadBE32(&File[16]), 0u) << "no palette";
  EXPECT_EQ(HostReadBE32(&File[20]), 64u);
  const BYTE* H1 = &File[28];
  // Height comes before width in an image header, so 8 is read first for a 16 x 8 image.
  EXPECT_EQ(HostReadBE16(H1), 8);
  EXPECT_EQ(HostReadBE16(H1 + 2), 16);
  EXPECT_EQ(HostReadBE32(H1 + 4), DWORD(GX_TF_RGBA8));
  EXPECT_EQ(H1[34], 4) << "16 x 8 down to 1 x 1: levels 0 to 4";
  const DWORD Image1 = HostReadBE32(H1 + 8), Image2 = HostReadBE32(&File[64] + 8);
  EXPECT_EQ(Image1 % 32, 0u);
  EXPECT_EQ(Image2 % 32, 0u);
  // The first image takes room for all five of its levels, so the second may not start before the
  // end of that chain.
  EXPECT_GE(Image2, Image1 + GXGetTexBufferSize(16, 8, GX_TF_RGBA8, GX_TRUE, 5));
  EXPECT_EQ(HostReadBE32(&File[64] + 12), DWORD(GX_CLAMP));
  // Level 0 and level 1 read back as written (level 1 halved: 4 x 4 squares
  // become 2 x 2).
  const GXColor A = GXDecodeTexel(&File[Image1], 16, GX_TF_RGBA8, 5, 1);
  // Texel (5, 1) lies in the second 4 x 4 square of the top row, so it has the second colour,
  // including its alpha of 128.
  EXPECT_EQ(A.r, 0);
  EXPECT_EQ(A.b, 255);
  EXPECT_EQ(A.a, 128);
  // Levels follow each other directly, so level 1 starts one level size after level 0 and is 8
  // texels wide.
  const BYTE* Level1 = &File[Image1] + GXGetLevelSize(16, 8, GX_TF_RGBA8);
  EXPECT_EQ(GXDecodeTexel(Level1, 8, GX_TF_RGBA8, 0, 0).r, 255);
  EXPECT_EQ(GXDecodeTexel(Level1, 8, GX_TF_RGBA8, 2, 0).b, 255);
  // The second image has a single level and nothing follows it, so its end is the end of the file.
  EXPECT_EQ(File.size(), Image2 + GXGetLevelSize(8, 8, GX_TF_RGB5A3));
  // A single image is a TPL-native texture's mip: its header at 20.
  EXPECT_EQ(HostReadBE32(&WriteTplFile({Second})[12]), 20u);
}

TEST(TextureMips, EveryFormatTakesTheBytesItsSizesAsk) {
  const FRgbaImage Image = CheckerImage(8, 4, 1, FColor(10, 20, 30, 40), FColor(200, 100, 50, 25));
  // Entry 0 is a colour the image doesn't use and the other two are in reverse order, so the
  // expected indices 2 and 1 can't come from a default of zero or from the order of the texels.
  const std::vector<FColor> Palette = {FColor(0, 0, 0, 0), FColor(200, 100, 50, 25), FColor(10, 20, 30, 40)};
  struct Case {
    ETextureFormat Format;
    size_t Bytes;
  };
  // The sizes are for 8 x 4 = 32 texels. The block formats hold two 4 x 4 blocks, at 8 bytes each
  // for DXT1 and 16 each for DXT3 and DXT5.
  for (const Case& C : {Case{TEXF_P8, 32}, Case{TEXF_RGBA7, 128}, Case{TEXF_RGB16, 64}, Case{TEXF_DXT1, 16},
                        Case{TEXF_RGB8, 96}, Case{TEXF_RGBA8, 128}, Case{TEXF_NODATA, 0}, Case{TEXF_DXT3, 32},
                        Case{TEXF_DXT5, 32}, Case{TEXF_L8, 32}, Case{TEXF_G16, 64}, Case{TEXF_RRRGGGBBB, 96},
                        Case{TEXF_A8, 32}, Case{TEXF_AL8, 32}, Case{TEXF_DXT1A, 16}}) {
    const std::vector<BYTE> Mip = EncodeTextureMip(C.Format, 8, 4, Image, Palette);
    EXPECT_EQ(Mip.size(), C.Bytes) << INT(C.Format);
    // The second argument is a number of texels, here the whole mip. Formats it answers 0 for, and
    // the two DXT1 forms, are checked against the table alone.
    if (GetBytesPerPixel(C.Format, 32) && C.Format != TEXF_DXT1 && C.Format != TEXF_DXT1A) {
      EXPECT_EQ(Mip.size(), size_t(GetBytesPerPixel(C.Format, 32))) << INT(C.Format);
    }
  }
  const std::vector<BYTE> P8 = EncodeTextureMip(TEXF_P8, 8, 4, Image, Palette);
  EXPECT_EQ(P8[0], 2);
  EXPECT_EQ(P8[1], 1);
  const std::vector<BYTE> Rgba = EncodeTextureMip(TEXF_RGBA8, 8, 4, Image);
  FColor First;
  // The bytes are copied straight into an FColor, so the comparison holds for whatever order the
  // struct keeps its channels in.
  std::memcpy(&First, Rgba.data(), 4);
  EXPECT_EQ(First, FColor(10, 20, 30, 40)) << "the engine's colour in memory";
  // Two bytes in is the second texel, (200, 100, 50). The usual luma weights give 59.8 + 58.7 +
  // 5.7 = 124.2, and only the high byte is compared.
  EXPECT_EQ(HostReadBE16(EncodeTextureMip(TEXF_G16, 8, 4, Image).data() + 2) >> 8, 124) << "luma, big-endian";
  const std::vector<BYTE> Tpl = EncodeTextureMip(TEXF_TPL_NATIVE, 8, 4, Image);
  EXPECT_EQ(HostReadBE32(&Tpl[0]), 0x0020AF30u);
  // Eight texels are given where 8 x 4 needs 32; the result is empty, not a partly filled mip.
  EXPECT_TRUE(EncodeTextureMip(TEXF_RGBA8, 8, 4, FRgbaImage(8)).empty()) << "too few texels";
}

class TextureLoadTest : public FEngineTest {
public:
  // Writes P as "../System/<Name>.u" after giving each placed export its data.
  void Put(const std::string& Name, FPackageBuilder& P, const std::vector<FPlacedExport>& Placed) {
    // The string is built from an iterator range, so zero bytes inside the package don't cut it
    // short.
    const std::vector<BYTE> File = WritePackageWithPlacedData(P, Placed);
    Disc.SetFile("../System/" + Name + ".u", std::string(File.begin(), File.end()));
  }
  template <class T>
  T* Load(const char* Path) {
    // The cast is unchecked and relies on T's own class being the one asked for. Callers test the
    // result for null before using it.
    return (T*)UObject::StaticLoadObject(T::StaticClass(), nullptr, Path, nullptr, LOAD_None, nullptr);
  }
};

TEST_F(TextureLoadTest, WrittenTexturesPalettesAndCubemapsLoadWithTheirMips) {
  FPackageBuilder P;
  const FPackageRef Engine = P.Import("Core", "Package", FPackageRef(), "Engine");
  const FPackageRef TextureClass = P.Import("Core", "Class", Engine, "Texture");
  const FPackageRef PaletteClass = P.Import("Core", "Class", Engine, "Palette");
  const FPackageRef CubemapClass = P.Import("Core", "Class", Engine, "Cubemap");
  // The exports are all declared before any data is described, because the data refers to them:
  // Indexed needs Pal, and the cube's faces need Native and Plain.
  const FPackageRef Pal = P.Export(PaletteClass, FPackageRef(), FPackageRef(), "Pal", TextureExportFlags);
  const FPackageRef Indexed = P.Export(TextureClass, FPackageRef(), FPackageRef(), "Indexed", TextureExportFlags);
  const FPackageRef Plain = P.Export(TextureClass, FPackageRef(), FPackageRef(), "Plain", TextureExportFlags);
  const FPackageRef Native = P.Export(TextureClass, FPackageRef(), FPackageRef(), "Native", TextureExportFlags);
  const FPackageRef Cube = P.Export(CubemapClass, FPackageRef(), FPackageRef(), "Cube", TextureExportFlags);

  // The first colour doesn't occur in the image, so red must be found at index 1 and blue at index
  // 2.
  const std::vector<FColor> Colors = {FColor(1, 2, 3, 4), TexelRed, TexelBlue};
  FTextureDesc IndexedDesc = MakeTexture(TEXF_P8, 4, 4, CheckerImage(4, 4, 1, TexelRed, TexelBlue), 1, Colors);
  // The colours passed to MakeTexture serve to choose the indices; this reference is what gives
  // the loaded texture its palette object.
  IndexedDesc.Palette = Pal;
  IndexedDesc.bMasked = true;
  IndexedDesc.SurfaceType = 3;
  FTextureDesc PlainDesc = MakeTexture(TEXF_RGBA8, 8, 4, CheckerImage(8, 4, 2, TexelRed, TexelBlue), 3);
  // Below the width of 8, so cutting the clamp to the texture's size leaves it as written.
  PlainDesc.UClamp = 6;
  FTextureDesc NativeDesc = MakeTexture(TEXF_TPL_NATIVE, 16, 16, CheckerImage(16, 16, 4, TexelRed, TexelBlue), 5);
  NativeDesc.bNoPrecache = true;
  FTextureDesc CubeDesc = MakeTexture(TEXF_TPL_NATIVE, 16, 16, CheckerImage(16, 16, 8, TexelBlue, TexelRed));
  // Face 2 differs from the others and face 3 is left empty, so a shifted or repeated face would
  // be noticed.
  const FPackageRef Faces[6] = {Native, Native, Plain, FPackageRef(), Native, Native};
  // The lambdas capture the descriptions by reference. They run inside Put, while those locals are
  // still alive.
  Put("TexTest", P,
      {{Pal, [&](FPackageData& D, INT) { WritePaletteData(D, Colors); }},
       {Indexed, [&](FPackageData& D, INT At) { WriteTextureData(D, IndexedDesc, At); }},
       {Plain, [&](FPackageData& D, INT At) { WriteTextureData(D, PlainDesc, At); }},
       {Native, [&](FPackageData& D, INT At) { WriteTextureData(D, NativeDesc, At); }},
       {Cube, [&](FPackageData& D, INT At) { WriteCubemapData(D, CubeDesc, Faces, At); }}});

  UTexture* I = Load<UTexture>("TexTest.Indexed");
  ASSERT_NE(I, nullptr) << Warn.All();
  EXPECT_EQ(I->Format, TEXF_P8);
  EXPECT_EQ(I->USize, 4);
  EXPECT_EQ(I->UBits, 2);
  EXPECT_EQ(I->SurfaceType, 3);
  EXPECT_NE(I->TextureFlags & UTexture::bMasked, 0u);
  ASSERT_NE(I->Palette, nullptr);
  ASSERT_EQ(I->Palette->Colors.Num(), 3);
  EXPECT_EQ(I->Palette->Colors(2), TexelBlue);
  EXPECT_EQ(I->GetTexel(1, 0, 0, 0), TexelBlue);
  EXPECT_EQ(I->GetTexel(0, 0, 0, 0), TexelRed);

  UTexture* T = Load<UTexture>("TexTest.Plain");
  ASSERT_NE(T, nullptr);
  ASSERT_EQ(T->Mips.Num(), 3);
  EXPECT_EQ(T->UClamp, 6);
  // Two halvings take 8 x 4 to 2 x 1, and UBits is the base-2 logarithm of that width, 1.
  EXPECT_EQ(T->Mips(2).USize, 2);
  EXPECT_EQ(T->Mips(2).VSize, 1);
  EXPECT_EQ(T->Mips(2).UBits, 1);
  EXPECT_EQ(T->GetTexel(2, 0, 0, 0), TexelBlue) << "mip 0, read when first needed";
  // GetTexel above needed mip 0 only, so mip 1 is loaded by hand before its bytes are counted: 4 x
  // 2 texels of 4 bytes.
  T->Mips(1).DataArray.Load();
  EXPECT_EQ(T->Mips(1).DataArray.Num(), 4 * 2 * 4);

  UTexture* N = Load<UTexture>("TexTest.Native");
  ASSERT_NE(N, nullptr);
  EXPECT_EQ(N->Format, TEXF_TPL_NATIVE);
  EXPECT_NE(N->TextureFlags & UTexture::bNoPrecache, 0u);
  ASSERT_EQ(N->Mips.Num(), 5);
  BYTE* Mip = (BYTE*)N->RenderInterface->GetRawTextureData(0);
  ASSERT_NE(Mip, nullptr);
  // With a single image the header starts at 20 and ends at 56, which rounds up to 64 for the
  // texels.
  EXPECT_EQ(HostReadBE32(Mip + 20 + 8), 64u) << "the image after the header, 32-byte aligned";
  EXPECT_EQ(Mip[20 + 34], 4);
  // Mip 0 of a native texture holds a whole TPL image, header and all five levels, and not just
  // the largest level.
  EXPECT_EQ(N->Mips(0).DataArray.Num(), INT(64 + GXGetTexBufferSize(16, 16, GX_TF_RGBA8, GX_TRUE, 5)));
  EXPECT_EQ(GXDecodeTexel(Mip + 64, 16, GX_TF_RGBA8, 5, 0).b, 255);

  UCubemap* C = Load<UCubemap>("TexTest.Cube");
  ASSERT_NE(C, nullptr);
  // The pointers are compared, so the face must be the very object loaded above and not a second
  // copy of it.
  EXPECT_EQ(C->Faces[0], N) << Warn.All();
  EXPECT_EQ(C->Faces[2], T);
  EXPECT_EQ(C->Faces[3], nullptr);
  EXPECT_EQ(C->GetRenderInterface()->GetCubemapInterface()->GetFace(2), T->RenderInterface);
  // The empty face 3 is legal and must not have caused a warning either.
  EXPECT_TRUE(Warn.Lines.empty()) << Warn.All();
}

}  // namespace
