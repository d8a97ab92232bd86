/*
 * Builds textures in memory for tests: each builder constructs a UTexture, sets its format and
 * size, empties its mip array and copies bytes into new mips. One builder writes a TPL file on the
 * spot and stores it as a single mip; the other copies the mips of a description.
 */
#include "Tests/Support/EngineFixtures/TplTexture.h"

#include <cstring>
#include <vector>

#include "Core/Object/Object.h"
#include "Engine/Render/Texture.h"
#include "Tools/ScriptKit/TextureData.h"

UTexture* MakeTplTexture(UObject* Outer, FName Name, DWORD Flags, INT Width, INT Height, DWORD Format, FColor Color) {
  // Four bytes a texel in the order R, G, B, A: 4 x 4 texels take 64 bytes.
  FRgbaImage Rgba(size_t(Width * Height) * 4);
  for (size_t i = 0; i < Rgba.size(); i += 4) {
    Rgba[i] = Color.R, Rgba[i + 1] = Color.G, Rgba[i + 2] = Color.B, Rgba[i + 3] = Color.A;
  }
  const std::vector<BYTE> File = WriteTplFile({TplImage(_WORD(Width), _WORD(Height), Format, Rgba)});
  UTexture* T = (UTexture*)UObject::StaticConstructObject(UTexture::StaticClass(), Outer, Name, Flags);
  T->Format = TEXF_TPL_NATIVE;
  T->USize = Width;
  T->VSize = Height;
  T->Mips.Empty();
  // The mip holds the whole TPL file, so its byte count is the file's.
  FMipmap* Mip = ::new (T->Mips) FMipmap(0, 0, INT(File.size()));
  Mip->USize = Width;
  Mip->VSize = Height;
  std::memcpy(Mip->DataArray.GetData(), File.data(), File.size());
  return T;
}

UTexture* MakeDescTexture(UObject* Outer, FName Name, DWORD Flags, const FTextureDesc& Desc) {
  UTexture* T = (UTexture*)UObject::StaticConstructObject(UTexture::StaticClass(), Outer, Name, Flags);
  if (!T)
    return nullptr;
  T->Format = Desc.Format;
  T->USize = T->UClamp = Desc.USize;
  T->VSize = T->VClamp = Desc.VSize;
  // Rounds up to a power of two: 64 gives 6, 100 gives 7.
  T->UBits = (BYTE)appCeilLogTwo(Desc.USize);
  T->VBits = (BYTE)appCeilLogTwo(Desc.VSize);
  T->Mips.Empty();
  for (const FTextureMipDesc& M : Desc.Mips) {
    FMipmap* Mip = ::new (T->Mips) FMipmap(M.UBits, M.VBits, INT(M.Data.size()));
    Mip->USize = M.USize;
    Mip->VSize = M.VSize;
    // A mip without bytes still keeps its place in the list.
    if (!M.Data.empty())
      std::memcpy(Mip->DataArray.GetData(), M.Data.data(), M.Data.size());
  }
  return T;
}
