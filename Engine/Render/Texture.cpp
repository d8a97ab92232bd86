/*
 * Keeps a texture's mips and palette, stores and edits them, and serves their bytes to the render
 * device. Mip bytes sit in lazy arrays, so the code that reads or edits texels goes through
 * LoadedBytes before it takes a data pointer. Each listed texture owns one FStaticTexture, which
 * points back at it and reads its fields live. Edits reach the device through bRenderDataChanged:
 * PostEditChange and RemoveMips raise it, and GetRevision turns it into a new revision number and
 * clears it. GetTextureData then copies or converts a mip into the device's buffer.
 */
#include "Engine/Render/Texture.h"

#include <cstdlib>

#include "Core/Foundation/FileManagerLinear.h"
#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/Package.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Render/RenderDevice.h"
#include "Platform/Host/ByteOrder.h"

IMPLEMENT_CLASS(UPalette)
IMPLEMENT_CLASS(UTexture)

UClient* UTexture::__Client = nullptr;

// RenderDataChanged is transient, so a pending change mark is not stored with the texture.
// RenderInterface is declared native: it is a C++ object that the constructor makes and Destroy
// deletes.
BEGIN_SCRIPT_LAYOUT(UPalette)
  SCRIPT_PROPERTY(Colors, 0)
END_SCRIPT_LAYOUT(UPalette)
BEGIN_SCRIPT_LAYOUT(UTexture)
  SCRIPT_PROPERTY(Palette, 0)
  SCRIPT_PROPERTY(TextureTag, 0)
  SCRIPT_BOOL(TextureFlags, Masked, UTexture::bMasked, 0)
  SCRIPT_BOOL(TextureFlags, AlphaTexture, UTexture::bAlphaTexture, 0)
  SCRIPT_BOOL(TextureFlags, TextureFlag3, UTexture::bTextureFlag3, 0)
  SCRIPT_BOOL(TextureFlags, RenderDataChanged, UTexture::bRenderDataChanged, CPF_Transient)
  SCRIPT_BOOL(TextureFlags, NoPrecache, UTexture::bNoPrecache, 0)
  SCRIPT_NATIVE(RenderInterface)
END_SCRIPT_LAYOUT(UTexture)

namespace {

// Bytes of mip M, loaded first; 0 when it has none.
INT LoadedBytes(FMipmap& M) {
  // GetData is taken only after this call, since until the load the array may not hold the bytes
  // that Num counts.
  M.DataArray.Load();
  return M.DataArray.Num();
}

// The mip at Index, or null.
FMipmap* MipAt(UTexture* Texture, INT Index) {
  // A null texture and an index out of range both give null, so callers need one test before they
  // touch the mip.
  return Texture && Index >= 0 && Index < Texture->Mips.Num() ? &Texture->Mips(Index) : nullptr;
}

// Copies Rows rows of RowBytes bytes from Src to Dest, a row every
// DestStride bytes of Dest.
void CopyRows(BYTE* Dest, INT DestStride, const BYTE* Src, INT RowBytes, INT Rows) {
  // Source rows are packed tightly. With equal strides one copy covers them all; otherwise, for
  // 100-byte rows and a stride of 128, row 2 goes from offset 200 to offset 256 and the 28 padding
  // bytes of each row stay untouched. DestStride must be at least RowBytes, or rows would
  // overwrite each other.
  if (RowBytes == DestStride) {
    appMemcpy(Dest, Src, (size_t)RowBytes * (size_t)Rows);
    return;
  }
  for (INT y = 0; y < Rows; y++)
    appMemcpy(Dest + (size_t)y * DestStride, Src + (size_t)y * RowBytes, (size_t)RowBytes);
}

UBOOL IsGreyFormat(INT Format) { return Format == TEXF_L8 || Format == TEXF_A8 || Format == TEXF_AL8; }
UBOOL IsBlockFormat(INT Format) {
  return Format == TEXF_DXT1 || Format == TEXF_DXT1A || Format == TEXF_DXT3 || Format == TEXF_DXT5;
}

// The flat debugging colour of mip Index of Num.
FColor ColoredMipColor(INT Index, INT Num) {
  // Runs from 0 at mip 0 towards 255: of 4 mips, mip 2 gives 255 * 2 / 4 = 127. Red takes this
  // value and blue its complement, 128. A count of 0 skips the division.
  const INT Step = Num ? 255 * Index / Num : 0;
  const INT Middle = Num ? (Num / 2) / Num : 0;
  return FColor((BYTE)Step, (BYTE)(255 * std::abs(Index - Middle)), (BYTE)(255 - Step), 255);
}

}  // namespace

INT GetBitsPerPixel(INT Format) {
  static const BYTE Bits[16] = {8, 32, 16, 4, 24, 32, 0, 8, 8, 8, 16, 24, 8, 8, 4, 4};
  // The range test comes before the lookup, so a damaged format code gives 0 bits instead of a
  // read past the table.
  return Format >= 0 && Format < 16 ? Bits[Format] : 0;
}

// Despite the name, the result is the size of NumPixels texels together: 64 texels take 256 bytes
// in RGBA8 and 32 in DXT1. For block formats this is one texel line's share of a block row, which
// GetTextureData multiplies by 4.
INT GetBytesPerPixel(ETextureFormat Format, INT NumPixels) {
  switch (Format) {
    case TEXF_P8:
    case TEXF_DXT3:
    case TEXF_DXT5:
    case TEXF_L8:
    case TEXF_A8:
    case TEXF_AL8: return NumPixels;
    case TEXF_RGBA7:
    case TEXF_RGBA8: return NumPixels * 4;
    case TEXF_RGB16:
    case TEXF_G16: return NumPixels * 2;
    case TEXF_DXT1:
    case TEXF_DXT1A: return NumPixels / 2;
    case TEXF_RGB8: return NumPixels * 3;
    default: return 0;
  }
}

// ---------------------------------------------------------------------------
// Mips and palettes.

FMipmap::FMipmap(BYTE InUBits, BYTE InVBits)
    : USize(InUBits < 32 ? INT(1u << InUBits) : 0),
      VSize(InVBits < 32 ? INT(1u << InVBits) : 0),
      UBits(InUBits),
      VBits(InVBits) {
  // Multiplied in 64 bits because two sides of 2^16 already make 2^32. A product that is zero,
  // negative or too large for an INT leaves the array empty, which readers treat as a mip without
  // bytes.
  const SQWORD Bytes = (SQWORD)USize * (SQWORD)VSize;
  if (Bytes > 0 && Bytes <= 0x7FFFFFFF)
    DataArray.Add((INT)Bytes);
}

FMipmap::FMipmap(BYTE InUBits, BYTE InVBits, INT Size)
    : USize(InUBits < 32 ? INT(1u << InUBits) : 0),
      VSize(InVBits < 32 ? INT(1u << InVBits) : 0),
      UBits(InUBits),
      VBits(InVBits) {
  if (Size > 0)
    DataArray.Add(Size);
}

FArchive& operator<<(FArchive& Ar, FMipmap& M) {
  // This order is the stored form, with the texel data ahead of the sizes, and it serves loading
  // and saving alike. Changing it would make existing packages unreadable.
  return Ar << M.DataArray << M.USize << M.VSize << M.UBits << M.VBits;
}

void UPalette::Serialize(FArchive& Ar) {
  UObject::Serialize(Ar);
  Ar << Colors;
}

// ---------------------------------------------------------------------------
// The texture object.

UTexture::UTexture() {
  // Script properties keep their defaults. Only objects in the object table
  // get a render interface: the class's default object draws nothing and is
  // never destroyed.
  const UBOOL bListed = GetIndex() >= 0 && GetIndex() < GObjObjects.Num() && GObjObjects(GetIndex()) == this;
  RenderInterface = bListed ? new FStaticTexture(this) : nullptr;
}

void UTexture::Serialize(FArchive& Ar) {
  UBitmapMaterial::Serialize(Ar);
  if (Ar.IsLoading()) {
    // The count is read separately, before any mip is made, so that it can be checked against the
    // bytes left in the archive.
    INT Count = 0;
    Ar << AR_INDEX(Count);
    Mips.Empty();
    // A mip takes at least 15 bytes; more mips than that would fit are a
    // damaged file. The array is sized once: attached lazy arrays never move.
    const SQWORD Left = appArchiveBytesLeft(Ar);
    // The four size fields take 4 + 4 + 1 + 1 = 10 of the 15 bytes, and the lazy array the rest. A
    // negative Left skips the size test. On failure the archive is marked bad and the texture
    // keeps no mips.
    if (Ar.GetError() || Count < 0 || (Left >= 0 && (SQWORD)Count * 15 > Left)) {
      Ar.ArIsError = 1;
      return;
    }
    Mips.Empty(Count);
    for (INT i = 0; i < Count && !Ar.GetError(); i++) {
      // The bytes stay in the package until first needed, except in
      // linear-load mode, where reads must follow the recorded order.
      const UBOOL SavedLazyLoad = GLazyLoad;
      if (!GLinearLoad)
        GLazyLoad = 1;
      Ar << *::new (Mips) FMipmap();
      // GLazyLoad is global, so it is put back after each mip; otherwise whatever loads next would
      // inherit this setting.
      GLazyLoad = SavedLazyLoad;
    }
  } else if (Ar.IsSaving()) {
    // Must mirror the loading branch: the count as an index, then each mip in order.
    INT Count = Mips.Num();
    Ar << AR_INDEX(Count);
    for (INT i = 0; i < Count; i++)
      Ar << Mips(i);
  } else {
    // Passes that neither load nor save take the array's own operator.
    Ar << Mips;
  }
}

void UTexture::PostLoad() {
  UBitmapMaterial::PostLoad();
  // Pairs palette and format: a P8 texture without a palette gets a grey ramp where entry i is (i,
  // i, i) with alpha 0, so all 256 byte values have a colour to look up. Other formats drop
  // theirs.
  if (Format == TEXF_P8 && !Palette) {
    Palette = (UPalette*)StaticConstructObject(UPalette::StaticClass(), GetOuter(), NAME_None, 0, nullptr, GError,
                                               nullptr);
    Palette->Colors.Empty(256);
    for (INT i = 0; i < 256; i++)
      Palette->Colors.AddItem(FColor((BYTE)i, (BYTE)i, (BYTE)i, 0));
  } else if (Format != TEXF_P8 && Palette) {
    Palette = nullptr;
  }
  // Stored clamp sizes may not exceed the texture: with USize 256, a UClamp of 300 becomes 256.
  UClamp = Clamp(UClamp, 0, USize);
  VClamp = Clamp(VClamp, 0, VSize);
}

void UTexture::Destroy() {
  // The interface holds a raw pointer back to this texture, so it goes first. Nulling the field
  // makes a repeated Destroy harmless, as deleting null does nothing.
  delete RenderInterface;
  RenderInterface = nullptr;
  UBitmapMaterial::Destroy();
}

void UTexture::PostEditChange() {
  UObject::PostEditChange();
  // The next GetRevision call sees this flag and reports a new revision.
  TextureFlags |= bRenderDataChanged;
}

INT UTexture::MaterialSizeBytes() const {
  const SQWORD Bits = GetBitsPerPixel(Format);
  SQWORD Total = 0;
  // An 8-bit 256 by 128 texture counts 32768 bytes for mip 0 and 8192 for mip 1. The limit of 32
  // keeps the shifts defined for an INT, and the sum is kept in 64 bits and capped on return.
  for (INT i = 0; i < Mips.Num() && i < 32; i++)
    Total += Bits * (SQWORD)(USize >> i) * (SQWORD)(VSize >> i) / 8;
  return (INT)Min<SQWORD>(Total, 0x7FFFFFFF);
}

void UTexture::Clear(DWORD Flags) {
  if (!(Flags & 2))
    return;
  for (INT i = 0; i < Mips.Num(); i++)
    if (LoadedBytes(Mips(i)))
      appMemzero(Mips(i).DataArray.GetData(), (size_t)Mips(i).DataArray.Num());
}

void UTexture::AddInitialMip() {
  // A value of -1 means the format has no size of its own here, and the mip gets one byte per
  // texel of its power-of-two sides: 100 by 50 gives 128 * 64 = 8192 bytes. The mip is appended,
  // so Init empties Mips first to make it mip 0.
  SQWORD Bytes = -1;
  switch (Format) {
    case TEXF_RGBA8: Bytes = (SQWORD)USize * VSize * 4; break;
    case TEXF_G16: Bytes = (SQWORD)USize * VSize * 2; break;
    case TEXF_L8:
    case TEXF_A8:
    case TEXF_AL8: Bytes = (SQWORD)USize * VSize; break;
    default: break;
  }
  FMipmap* Mip = Bytes < 0 ? ::new (Mips) FMipmap(UBits, VBits)
                           : ::new (Mips) FMipmap(UBits, VBits, (INT)Min<SQWORD>(Bytes, 0x7FFFFFFF));
  if (Mip->DataArray.Num())
    appMemzero(Mip->DataArray.GetData(), (size_t)Mip->DataArray.Num());
}

void UTexture::Init(INT Width, INT Height) {
  USize = UClamp = Width;
  VSize = VClamp = Height;
  // Rounded up to the next power of two: a width of 100 gives 7 bits. Sizes and bits must be set
  // before AddInitialMip, which reads them.
  UBits = (BYTE)appCeilLogTwo((DWORD)USize);
  VBits = (BYTE)appCeilLogTwo((DWORD)VSize);
  Mips.Empty();
  AddInitialMip();
}

void UTexture::Clear(FColor Color) {
  FMipmap* Mip = MipAt(this, 0);
  if (!Mip || !LoadedBytes(*Mip))
    return;
  BYTE* Data = Mip->DataArray.GetData();
  const SQWORD Texels = Max<SQWORD>((SQWORD)USize * VSize, 0);
  if (Format == TEXF_RGBA8) {
    // Never more than the mip holds.
    const SQWORD Count = Min<SQWORD>(Texels, Mip->DataArray.Num() / 4);
    for (SQWORD i = 0; i < Count; i++)
      appMemcpy(Data + i * 4, &Color, 4);
  } else if (IsGreyFormat(Format)) {
    appMemset(Data, Color.A, (size_t)Min<SQWORD>(Texels, Mip->DataArray.Num()));
  }
}

void UTexture::ArithOp(UTexture* Other, BYTE Op) {
  if (!Other)
    return;
  if (FMipmap* OtherMip = MipAt(Other, 0))
    OtherMip->DataArray.Load();
  // Steps in Other's texels per texel of this texture: if Other is 256 wide and this one 64, FU is
  // 4 and texel 3 samples Other at 12. A zero size skips the division.
  const FLOAT FU = USize ? (FLOAT)Other->USize / (FLOAT)USize : 0.f;
  const FLOAT FV = VSize ? (FLOAT)Other->VSize / (FLOAT)VSize : 0.f;
  FMipmap* Mip = MipAt(this, 0);
  if (Format != TEXF_RGBA8 || !Mip || !LoadedBytes(*Mip))
    return;
  // The colour as a word of its bytes in memory order B, G, R, A, B highest.
  auto Word = [](FColor C) { return (DWORD)C.B << 24 | (DWORD)C.G << 16 | (DWORD)C.R << 8 | (DWORD)C.A; };
  auto FromWord = [](DWORD W) {
    FColor C;
    C.B = (BYTE)(W >> 24);
    C.G = (BYTE)(W >> 16);
    C.R = (BYTE)(W >> 8);
    C.A = (BYTE)W;
    return C;
  };
  FColor* Texels = (FColor*)Mip->DataArray.GetData();
  const INT Count = (INT)Min<SQWORD>(Max<SQWORD>((SQWORD)USize * VSize, 0), Mip->DataArray.Num() / 4);
  for (INT y = 0; y < VSize; y++) {
    for (INT x = 0; x < USize; x++) {
      const INT Index = y * USize + x;
      // Texels run in row order, so the first index past the mip's bytes ends the whole pass.
      if (Index >= Count)
        return;
      FColor A;
      appMemcpy(&A, &Texels[Index], 4);
      const FColor B = Other->GetTexel(x * FU, y * FV, (x + 1) * FU, (y + 1) * FV);
      FColor R = A;
      switch (Op) {
        case 0: R = B; break;
        case 1: R = FromWord((DWORD)Min<QWORD>((QWORD)Word(A) + Word(B), 255)); break;
        case 2: R = FromWord(Word(A) < Word(B) ? 0 : Word(A) - Word(B)); break;
        case 3: R = FromWord(Word(A) * Word(B) / 255); break;
        // Shows Other's alpha as an opaque grey.
        case 4: R = FColor(B.A, B.A, B.A, 255); break;
        case 5:
          // Darkens by Other's alpha: a red of 200 under an alpha of 51 becomes 200 * 204 / 255 =
          // 160.
          R = FColor((BYTE)(A.R * (255 - B.A) / 255), (BYTE)(A.G * (255 - B.A) / 255),
                     (BYTE)(A.B * (255 - B.A) / 255), 255);
          break;
        // This case and the next three copy Other's red into one channel and keep the rest, which
        // lets a grey image fill a single channel.
        case 6: R.R = B.R; break;
        case 7: R.G = B.R; break;
        case 8: R.B = B.R; break;
        case 9: R.A = B.R; break;
        default: break;
      }
      appMemcpy(&Texels[Index], &R, 4);
    }
  }
}

void UTexture::RemoveMips() {
  if (Mips.Num() <= 1)
    return;
  Mips.Remove(1, Mips.Num() - 1);
  TextureFlags |= bRenderDataChanged;
}

FColor UTexture::GetTexel(FLOAT U, FLOAT V, FLOAT U2, FLOAT V2) {
  const FColor None(0, 0, 0, 0);
  FMipmap* Mip = MipAt(this, 0);
  // Outside the texture (or past the mip's bytes): transparent black.
  if (!Mip || !(U >= 0.f) || !(V >= 0.f) || U >= (FLOAT)USize || V >= (FLOAT)VSize)
    return None;
  // Fractions are cut off, with no filtering: with USize 64, (3.5, 2) reads index 2 * 64 + 3 =
  // 131.
  const SQWORD Index = (SQWORD)(INT)V * USize + (SQWORD)(INT)U;
  const INT Bytes = LoadedBytes(*Mip);
  const BYTE* Data = Mip->DataArray.GetData();
  switch (Format) {
    case TEXF_P8:
      // Both steps are checked: the index must lie within the mip and the byte found there within
      // the palette, which may hold fewer than 256 colours.
      if (Index < Bytes && Palette && Data[Index] < Palette->Colors.Num())
        return Palette->Colors(Data[Index]);
      return None;
    case TEXF_RGBA8:
      if (Index * 4 + 4 <= Bytes) {
        FColor C;
        appMemcpy(&C, Data + Index * 4, 4);
        return C;
      }
      return None;
    case TEXF_L8: return Index < Bytes ? FColor(Data[Index], Data[Index], Data[Index], 255) : None;
    case TEXF_A8: return Index < Bytes ? FColor(0, 0, 0, Data[Index]) : None;
    case TEXF_AL8: return Index < Bytes ? FColor(Data[Index], Data[Index], Data[Index], Data[Index]) : None;
    default: return None;
  }
}

void UTexture::Precache(FRenderInterface* RI) {
  if (!RI || (TextureFlags & bNoPrecache))
    return;
  // The outermost object is the package, whose name decides the two exceptions below. The string
  // compares ignore case and return 0 on a match.
  UObject* Outermost = this;
  while (Outermost->GetOuter())
    Outermost = Outermost->GetOuter();
  if (!appStricmp(Outermost->GetName(), "Engine") && !appStrnicmp(GetName(), "S_", 2))
    return;
  if (!appStricmp(Outermost->GetName(), "UDebugMenu"))
    return;
  RI->LoadResource(RenderInterface);
}

// ---------------------------------------------------------------------------
// The render-side interface.

INT FStaticTexture::GetRevision() {
  // Clearing the flag makes each change count once: several edits between two calls give one new
  // revision, and a call without edits returns the same number.
  if (Texture && (Texture->TextureFlags & UTexture::bRenderDataChanged)) {
    IncRevision();
    Texture->TextureFlags &= ~UTexture::bRenderDataChanged;
  }
  return Revision;
}

INT FStaticTexture::GetWidth() { return Texture->USize; }
INT FStaticTexture::GetHeight() { return Texture->VSize; }
INT FStaticTexture::GetNumMips() { return Texture->Mips.Num(); }
INT FStaticTexture::GetLowDetailStartingMipNum() { return Texture->LowDetailStartingMip; }
ETextureFormat FStaticTexture::GetFormat() { return (ETextureFormat)Texture->Format; }
// Returns UClampMode, not the UClamp size that Init and PostLoad maintain.
INT FStaticTexture::GetUClamp() { return Texture->UClampMode; }
INT FStaticTexture::GetVClamp() { return Texture->VClampMode; }

void* FStaticTexture::GetRawTextureData(INT MipIndex) {
  FMipmap* Mip = MipAt(Texture, MipIndex);
  // The pointer leads into the mip's own array, so it must not be used after that mip is unloaded
  // or the mips are changed.
  return Mip && LoadedBytes(*Mip) ? Mip->DataArray.GetData() : nullptr;
}

void FStaticTexture::GetTextureData(INT MipIndex, void* DestData, INT DestStride, ETextureFormat DestFormat,
                                    INT ColoredMips) {
  FMipmap* Mip = MipAt(Texture, MipIndex);
  if (!Mip || !DestData || !LoadedBytes(*Mip))
    return;
  BYTE* Dest = (BYTE*)DestData;
  const BYTE* Src = Mip->DataArray.GetData();
  const SQWORD Bytes = Mip->DataArray.Num();
  const ETextureFormat SrcFormat = (ETextureFormat)Texture->Format;
  // Blocks cover 4 by 4 texels and even the smallest mip fills one, so a 2 by 1 mip still has one
  // column and one row.
  const INT BlockColumns = Max(4, Mip->USize) / 4, BlockRows = Max(4, Mip->VSize) / 4;

  // Debug view: the mip's texels are replaced by one flat colour per level, yet a mip without
  // bytes has already returned above.
  if (ColoredMips) {
    const FColor C = ColoredMipColor(MipIndex, Texture->Mips.Num());
    const DWORD Packed = C.HiColor555();
    INT BlockBytes = 0;
    DWORD Words[4] = {Packed, 0, 0, 0};
    if (DestFormat == TEXF_DXT1 || DestFormat == TEXF_DXT1A) {
      BlockBytes = 8;
    } else if (DestFormat == TEXF_DXT3) {
      BlockBytes = 16;
      // In the 16-byte formats the first two words hold the block's alpha and the colour part
      // starts at Words[2]. The 8-byte formats use only Words[0] and Words[1].
      Words[0] = Words[1] = 0x77777777u;
      Words[2] = Packed;
    } else if (DestFormat == TEXF_DXT5) {
      BlockBytes = 16;
      Words[0] = 0x8081FFFFu;
      Words[1] = 0xFFFFFFFFu;
      Words[2] = Packed;
    } else if (DestFormat == TEXF_RGBA8) {
      FColor Fill = C;
      Fill.A = 128;
      // Fills whole strides, padding included, so Dest must hold DestStride * VSize bytes.
      const SQWORD Count = (SQWORD)DestStride * Mip->VSize / 4;
      for (SQWORD i = 0; i < Count; i++)
        appMemcpy(Dest + i * 4, &Fill, 4);
      return;
    } else {
      return;
    }
    // Block words as the hardware reads them: big-endian.
    for (INT y = 0; y < BlockRows; y++)
      for (INT x = 0; x < BlockColumns; x++)
        for (INT w = 0; w < BlockBytes / 4; w++)
          HostWriteBE32(Dest + (size_t)y * DestStride + (size_t)x * BlockBytes + w * 4, Words[w]);
    return;
  }

  if (IsBlockFormat(DestFormat)) {
    // One row of blocks holds four texel lines: a 64-wide DXT1 mip gives 32 * 4 = 128 bytes, or 16
    // blocks of 8. The bytes are copied as stored, with no compression done here.
    const INT RowBytes = GetBytesPerPixel(SrcFormat, Max(4, Mip->USize)) * 4;
    if (RowBytes > 0 && (SQWORD)RowBytes * BlockRows <= Bytes)
      CopyRows(Dest, DestStride, Src, RowBytes, BlockRows);
    return;
  }
  if (SrcFormat == DestFormat || (IsGreyFormat(SrcFormat) && IsGreyFormat(DestFormat))) {
    const INT RowBytes = GetBytesPerPixel(SrcFormat, Mip->USize);
    if (RowBytes > 0 && Mip->VSize > 0 && (SQWORD)RowBytes * Mip->VSize <= Bytes)
      CopyRows(Dest, DestStride, Src, RowBytes, Mip->VSize);
    return;
  }
  if (DestFormat != TEXF_RGBA8 || Mip->USize <= 0 || Mip->VSize <= 0)
    return;
  const SQWORD Texels = (SQWORD)Mip->USize * Mip->VSize;
  // One test for all conversions below: the mip must hold every texel they will read, otherwise
  // Dest is left untouched.
  if ((SQWORD)GetBytesPerPixel(SrcFormat, Mip->USize) * Mip->VSize > Bytes)
    return;

  // Each source texel to a colour, written row by row.
  auto Convert = [&](INT RowStride, auto&& ToColor) {
    for (INT y = 0; y < Mip->VSize; y++)
      for (INT x = 0; x < Mip->USize; x++) {
        const FColor C = ToColor((SQWORD)y * Mip->USize + x);
        appMemcpy(Dest + (size_t)y * RowStride + (size_t)x * 4, &C, 4);
      }
  };
  switch (SrcFormat) {
    case TEXF_P8: {
      // Shared by every palette conversion and overwritten by each.
      static FColor Table[256];
      UPalette* Palette = Texture->Palette;
      if (!Palette || Texels > Bytes)
        return;
      const INT Num = Min(Palette->Colors.Num(), 256);
      for (INT i = 0; i < Num; i++)
        Table[i] = Palette->Colors(i);
      // In masked textures palette index 0 marks the holes, so it becomes transparent black
      // whatever colour the palette stores.
      if (Texture->TextureFlags & UTexture::bMasked)
        Table[0] = FColor(0, 0, 0, 0);
      // The stride is rounded down to whole 4-byte texels here: 1027 becomes 1024.
      Convert(DestStride & ~3, [&](SQWORD i) { return Table[Src[i]]; });
      break;
    }
    case TEXF_G16:
      Convert(DestStride, [&](SQWORD i) {
        // Keeps the high byte of the big-endian word, so a height of 0xAB12 becomes the grey 0xAB.
        const BYTE V = (BYTE)(HostReadBE16(Src + i * 2) >> 8);
        return FColor(V, V, V, 255);
      });
      break;
    // The three one-byte formats expand as they do in GetTexel, so both give the same colour for a
    // texel.
    case TEXF_A8: Convert(DestStride, [&](SQWORD i) { return FColor(0, 0, 0, Src[i]); }); break;
    case TEXF_L8: Convert(DestStride, [&](SQWORD i) { return FColor(Src[i], Src[i], Src[i], 255); }); break;
    case TEXF_AL8: Convert(DestStride, [&](SQWORD i) { return FColor(Src[i], Src[i], Src[i], Src[i]); }); break;
    default: break;
  }
}

void FStaticTexture::UnloadAllMips() {
  if (!Texture || (Texture->BitmapFlags & UBitmapMaterial::bKeepMipsResident) || Texture->Format == TEXF_G16)
    return;
  for (INT i = 0; i < Texture->Mips.Num(); i++)
    Texture->Mips(i).DataArray.Unload();
}

void FStaticTexture::UnloadRawTextureData(INT MipIndex) {
  // Acts on the one mip asked for, without the resident and G16 exceptions of UnloadAllMips.
  if (FMipmap* Mip = MipAt(Texture, MipIndex))
    Mip->DataArray.Unload();
}

void FStaticTexture::GetPalette(FColor* Dest, INT Num) {
  if (!Dest || Num <= 0)
    return;
  UPalette* Palette = Texture ? Texture->Palette : nullptr;
  // Without palette colours the caller still gets defined data: Num zeroed entries.
  if (!Palette || !Palette->Colors.Num()) {
    appMemzero(Dest, (size_t)Num * sizeof(FColor));
    return;
  }
  // Copies no more than the smaller of the two counts, so neither the palette nor Dest is overrun.
  appMemcpy(Dest, Palette->Colors.GetData(), (size_t)Min(Num, Palette->Colors.Num()) * sizeof(FColor));
}
