// Texture locks on the GX render interface: a lock caches the named texture, whose
// GX copy reads the texture's own loaded texels where its image header says they
// are; an unlock answers whether the copy is still cached.
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Package.h"
#include "Engine/Render/Texture.h"
#include "Engine/Render/TextureLockInfo.h"
#include "GXRender/GXResourceKinds.h"
#include "Platform/GX/GX.h"
#include "Platform/Host/ByteOrder.h"
#include "Tools/ScriptKit/TextureData.h"

#include "Tests/GXRender/LockedDeviceTest.h"

#include <cstring>
#include <vector>

namespace {

class GXTextureLockTest : public GXLockedDeviceTest {
protected:
  // A TPL-native texture of Width x Height RGBA8 texels, all of one colour.
  static UTexture* NewTplTexture(_WORD Width, _WORD Height) {
    UTexture* T = ConstructObject<UTexture>(UTexture::StaticClass(), UObject::GetTransientPackage());
    const std::vector<BYTE> File =
        WriteTplFile({TplImage(Width, Height, GX_TF_RGBA8, FRgbaImage(size_t(Width) * Height * 4, 200))});
    T->Format = TEXF_TPL_NATIVE, T->USize = Width, T->VSize = Height;
    FMipmap* Mip = ::new (T->Mips) FMipmap(0, 0, INT(File.size()));
    memcpy(Mip->DataArray.GetData(), File.data(), File.size());
    return T;
  }
};

TEST_F(GXTextureLockTest, ALockCachesTheTextureWhoseCopyReadsItsOwnTexelsInPlace) {
  UTexture* Texture = NewTplTexture(16, 8);
  FTextureLockInfo Info;
  Info.Texture = Texture->GetRenderInterface()->GetTextureInterface();
  ASSERT_NE(Info.Texture, nullptr);
  EXPECT_EQ(RI->UnlockTextureDirect(&Info), 0) << "never cached";
  ASSERT_EQ(RI->LockTextureDirect(&Info), 1);

  const DWORD Id = Info.Texture->GetCacheID();
  ASSERT_NE(Id, FRenderResource::NotCached) << "the id is written back";
  FGXTexture* Copy = static_cast<FGXTexture*>(Device->GetCachedResource(Id, CH_Texture));
  ASSERT_NE(Copy, nullptr);
  ASSERT_NE(Copy->TexObj, nullptr);
  // The image header's fields, big-endian in the mip, say where the copy reads.
  BYTE* Mip = Texture->Mips(0).DataArray.GetData();
  EXPECT_EQ(GXGetTexObjData(Copy->TexObj), Mip + HostReadBE32(Mip + 0x1C));
  EXPECT_EQ(GXGetTexObjHeight(Copy->TexObj), HostReadBE16(Mip + 0x14));
  EXPECT_EQ(GXGetTexObjWidth(Copy->TexObj), HostReadBE16(Mip + 0x16));
  EXPECT_EQ(DWORD(GXGetTexObjFmt(Copy->TexObj)), HostReadBE32(Mip + 0x18));
  EXPECT_EQ(GXGetTexObjWidth(Copy->TexObj), 16);

  // Locked again without a revision change: the same copy, not rebuilt.
  GXTexObj* const Object = Copy->TexObj;
  Copy->CachedWidth = 999;
  EXPECT_EQ(RI->LockTextureDirect(&Info), 1);
  EXPECT_EQ(Info.Texture->GetCacheID(), Id);
  EXPECT_EQ(Copy->TexObj, Object);
  EXPECT_EQ(Copy->CachedWidth, 999);
  EXPECT_EQ(RI->UnlockTextureDirect(&Info), 1);

  // Once the copy is flushed the texture has no id and an unlock answers 0.
  RI->UnloadResource(Info.Texture);
  EXPECT_EQ(Info.Texture->GetCacheID(), FRenderResource::NotCached);
  EXPECT_EQ(RI->UnlockTextureDirect(&Info), 0);
}

TEST_F(GXTextureLockTest, ARecordNamingNoTextureLocksNothing) {
  FTextureLockInfo Empty;
  EXPECT_EQ(RI->LockTextureDirect(&Empty), 0);
  EXPECT_EQ(RI->UnlockTextureDirect(&Empty), 0);
  EXPECT_EQ(RI->LockTextureDirect(nullptr), 0);
  EXPECT_EQ(RI->UnlockTextureDirect(nullptr), 0);
}

}  // namespace
