#include "Tools/ScriptPackages/TexturePackage.h"

#include <vector>

#include "Core/Object/Linker.h"
#include "Core/Object/Object.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Package.h"
#include "Engine/Render/Texture.h"
#include "Tools/ScriptKit/ScriptPackageComposer.h"
#include "Tools/ScriptKit/TextureData.h"

namespace {

constexpr DWORD TextureObjectFlags = RF_Public | RF_Standalone | RF_LoadForClient | RF_LoadForServer | RF_LoadForEdit;

struct FRoomTexture {
  const char* Name;
  INT Size;
  DWORD GXFormat;
  FColor A, B;
  INT Cell;
};
const FRoomTexture RoomTextures[] = {
    {"Floor", 64, GX_TF_CMPR, FColor(96, 96, 96), FColor(120, 80, 40), 16},
    {"Wall", 64, GX_TF_RGB565, FColor(200, 90, 60), FColor(150, 60, 40), 8},
    {"Ceiling", 32, GX_TF_RGB5A3, FColor(255, 255, 255), FColor(200, 220, 255), 8},
};

// A texture object of Desc's format, sizes and mips, named Name in Outer.
UTexture* MakeTextureObject(UObject* Outer, const char* Name, const FTextureDesc& Desc) {
  UTexture* T = (UTexture*)UObject::StaticConstructObject(UTexture::StaticClass(), Outer, FName(Name),
                                                          TextureObjectFlags);
  if (!T)
    return nullptr;
  T->Format = Desc.Format;
  T->USize = T->UClamp = Desc.USize;
  T->VSize = T->VClamp = Desc.VSize;
  T->UBits = (BYTE)appCeilLogTwo(Desc.USize);
  T->VBits = (BYTE)appCeilLogTwo(Desc.VSize);
  T->Mips.Empty();
  for (const FTextureMipDesc& M : Desc.Mips) {
    FMipmap* Mip = ::new (T->Mips) FMipmap(M.UBits, M.VBits, INT(M.Data.size()));
    if (!M.Data.empty())
      appMemcpy(Mip->DataArray.GetData(), M.Data.data(), M.Data.size());
  }
  return T;
}

}  // namespace

UPackage* MakeTexturePackage(FString* Error) {
  DeclareNativeClassChainProperties(UTexture::StaticClass());
  UPackage* Package = UObject::CreatePackage(nullptr, "t_disctest");
  UPackage* Rooms = UObject::CreatePackage(Package, "Rooms");
  for (const FRoomTexture& R : RoomTextures) {
    const FTplImageDesc Image = TplImage(_WORD(R.Size), _WORD(R.Size), R.GXFormat,
                                         CheckerImage(R.Size, R.Size, R.Cell, R.A, R.B), true);
    if (!MakeTextureObject(Rooms, R.Name, TplTexture(Image))) {
      *Error = FString::Printf("t_disctest: cannot make Rooms.%s", R.Name);
      return nullptr;
    }
  }
  return Package;
}

bool WriteTexturePackage(const TCHAR* Filename, FString* Error) {
  UPackage* Package = MakeTexturePackage(Error);
  if (!Package)
    return false;
  if (!SavePackage(Package, nullptr, RF_Standalone, Filename)) {
    *Error = FString::Printf("t_disctest: cannot save %s", Filename);
    return false;
  }
  return true;
}

UTexture* RoomTextureFacing(FLOAT NormalZ) {
  const char* Name = NormalZ > 0.5f ? "t_disctest.Rooms.Floor" : NormalZ < -0.5f ? "t_disctest.Rooms.Ceiling"
                                                                                : "t_disctest.Rooms.Wall";
  return Cast<UTexture>(UObject::StaticFindObject(UTexture::StaticClass(), nullptr, Name));
}
