#include "Tools/ScriptPackages/TexturePackage.h"

#include <vector>

#include "Core/Object/Linker.h"
#include "Core/Object/Object.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Package.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/Texture.h"
#include "Tests/Support/EngineFixtures/TplTexture.h"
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

// A 64 x 64 atlas of 2 x 2 cells, each a round blot of Colour whose radius
// grows from cell to cell, see-through outside it.
FRgbaImage BlotAtlas(FColor Colour) {
  constexpr INT Size = 64, Cell = 32;
  FRgbaImage Image(size_t(Size * Size * 4), 0);
  for (INT Y = 0; Y < Size; Y++)
    for (INT X = 0; X < Size; X++) {
      const INT Index = (Y / Cell) * 2 + X / Cell;
      const FLOAT DX = FLOAT(X % Cell) - 15.5f, DY = FLOAT(Y % Cell) - 15.5f;
      const FLOAT Radius = 8.f + 2.f * FLOAT(Index);
      BYTE* T = &Image[size_t((Y * Size + X) * 4)];
      T[0] = Colour.R;
      T[1] = Colour.G;
      T[2] = Colour.B;
      T[3] = DX * DX + DY * DY <= Radius * Radius ? Colour.A : 0;
    }
  return Image;
}

}  // namespace

UTexture* MakeTextureObject(UObject* Outer, const char* Name, const FTextureDesc& Desc) {
  return MakeDescTexture(Outer, FName(Name), TextureObjectFlags, Desc);
}

UPackage* MakeScreenEffectsPackage(FString* Error) {
  DeclareNativeClassChainProperties(UTexture::StaticClass());
  DeclareNativeClassChainProperties(UFinalBlend::StaticClass());
  UPackage* Package = UObject::CreatePackage(nullptr, "t_interface_mb");
  UPackage* Group = UObject::CreatePackage(Package, "screen_effects");
  const struct {
    const char* Texture;
    const char* Blend;
    FColor Colour;
  } Effects[] = {
      {"t_splats", "t_splats_finalbl", FColor(150, 10, 10, 220)},
      {"t_dirt", "t_dirt_finalbl", FColor(90, 70, 40, 200)},
      {"t_rain", "t_rain_finalbl", FColor(200, 210, 230, 120)},
  };
  for (const auto& E : Effects) {
    const FTplImageDesc Image = TplImage(64, 64, GX_TF_RGB5A3, BlotAtlas(E.Colour), true);
    UTexture* Atlas = MakeTextureObject(Group, E.Texture, TplTexture(Image));
    if (Atlas)
      Atlas->TextureFlags |= UTexture::bAlphaTexture;
    UFinalBlend* Blend = (UFinalBlend*)UObject::StaticConstructObject(UFinalBlend::StaticClass(), Group,
                                                                     FName(E.Blend), TextureObjectFlags);
    if (!Atlas || !Blend) {
      *Error = FString::Printf("t_interface_mb: cannot make screen_effects.%s", E.Blend);
      return nullptr;
    }
    Blend->Material = Atlas;
    Blend->FrameBufferBlending = FB_AlphaBlend;
  }
  return Package;
}

bool WriteScreenEffectsPackage(const TCHAR* Filename, FString* Error) {
  UPackage* Package = MakeScreenEffectsPackage(Error);
  if (!Package)
    return false;
  if (!SavePackage(Package, nullptr, RF_Standalone, Filename)) {
    *Error = FString::Printf("t_interface_mb: cannot save %s", Filename);
    return false;
  }
  return true;
}

UPackage* MakeTexturePackage(FString* Error) {
  DeclareNativeClassChainProperties(UTexture::StaticClass());
  UPackage* Package = UObject::CreatePackage(nullptr, "t_disctest");
  UPackage* Rooms = UObject::CreatePackage(Package, "Rooms");
  for (const FRoomTexture& R : RoomTextures) {
    const FTplImageDesc Image = TplImage(_WORD(R.Size), _WORD(R.Size), R.GXFormat,
                                         CheckerImage(R.Size, R.Size, R.Cell, R.A, R.B), true);
    UTexture* Made = MakeTextureObject(Rooms, R.Name, TplTexture(Image));
    if (!Made) {
      *Error = FString::Printf("t_disctest: cannot make Rooms.%s", R.Name);
      return nullptr;
    }
    // The walls are plaster to bullets (the test map's impact handler serves it).
    if (appStricmp(R.Name, "Wall") == 0)
      Made->SurfaceType = 6;
  }
  // The test map's smoke puffs: four grey blots of growing size, 2 x 2.
  UPackage* Effects = UObject::CreatePackage(Package, "Effects");
  const FTplImageDesc Puffs = TplImage(64, 64, GX_TF_RGB5A3, BlotAtlas(FColor(190, 190, 190, 160)), true);
  UTexture* Smoke = MakeTextureObject(Effects, "Smoke", TplTexture(Puffs));
  if (!Smoke) {
    *Error = "t_disctest: cannot make Effects.Smoke";
    return nullptr;
  }
  Smoke->TextureFlags |= UTexture::bAlphaTexture;
  // The test map's sparks, trail and beam: plain white, tinted by each
  // particle's colour.
  const FTplImageDesc White = TplImage(16, 16, GX_TF_RGB5A3, FRgbaImage(size_t(16 * 16 * 4), 255), true);
  if (!MakeTextureObject(Effects, "Glow", TplTexture(White))) {
    *Error = "t_disctest: cannot make Effects.Glow";
    return nullptr;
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

namespace {

// The menu pointer: an arrow whose tip is the image's top-left corner, white
// inside a dark edge, see-through elsewhere. The controller draws it in the
// translucent style (the frame keeps what the texel's colour leaves: one minus
// that colour), which reads colour and not alpha, so the see-through texels
// are black as well as transparent; white there would paint the pointer's
// whole square.
FRgbaImage PointerImage() {
  constexpr INT Size = 32;
  FRgbaImage Image(size_t(Size * Size * 4), 0);
  for (INT Y = 0; Y < Size; Y++)
    for (INT X = 0; X < Size; X++) {
      // Inside the arrow: below the diagonal's steep edge and left of its shallow one.
      const bool Inside = X <= Y && X + Y / 2 <= 24 && Y < 28;
      const bool Edge = Inside && (X == 0 || X == Y || X + Y / 2 >= 23 || Y == 27);
      BYTE* T = &Image[size_t((Y * Size + X) * 4)];
      const BYTE Shade = !Inside ? 0 : Edge ? 20 : 255;
      T[0] = T[1] = T[2] = Shade;
      T[3] = Inside ? 255 : 0;
    }
  return Image;
}

// The frame of framed styles: a border of 4 light texels around a dark,
// half see-through middle.
FRgbaImage FrameImage() {
  constexpr INT Size = 32, Border = 4;
  FRgbaImage Image(size_t(Size * Size * 4), 0);
  for (INT Y = 0; Y < Size; Y++)
    for (INT X = 0; X < Size; X++) {
      const bool Rim = X < Border || Y < Border || X >= Size - Border || Y >= Size - Border;
      BYTE* T = &Image[size_t((Y * Size + X) * 4)];
      T[0] = Rim ? 220 : 20;
      T[1] = Rim ? 200 : 30;
      T[2] = Rim ? 120 : 60;
      T[3] = Rim ? 255 : 160;
    }
  return Image;
}

// The settings page's sample picture: four bright quarters (white, amber,
// sky blue, red) inside a dark rim, so that each image style's placement and
// scaling shows against the menus' dark background.
FRgbaImage EmblemImage() {
  constexpr INT Size = 32, Rim = 2;
  const FColor Quarters[4] = {FColor(250, 250, 250), FColor(255, 190, 50), FColor(90, 170, 255), FColor(230, 60, 50)};
  FRgbaImage Image(size_t(Size * Size * 4), 0);
  for (INT Y = 0; Y < Size; Y++)
    for (INT X = 0; X < Size; X++) {
      const bool Edge = X < Rim || Y < Rim || X >= Size - Rim || Y >= Size - Rim;
      const FColor C = Edge ? FColor(15, 15, 20) : Quarters[(Y < Size / 2 ? 0 : 2) + (X < Size / 2 ? 0 : 1)];
      BYTE* T = &Image[size_t((Y * Size + X) * 4)];
      T[0] = C.R;
      T[1] = C.G;
      T[2] = C.B;
      T[3] = 255;
    }
  return Image;
}

}  // namespace

UPackage* MakeGUITexturePackage(FString* Error) {
  DeclareNativeClassChainProperties(UTexture::StaticClass());
  UPackage* Package = UObject::CreatePackage(nullptr, "t_gui");
  const struct {
    const char* Name;
    _WORD Size;
    FRgbaImage Image;
  } Textures[] = {
      {"WhiteTile", 8, CheckerImage(8, 8, 8, FColor(255, 255, 255), FColor(255, 255, 255))},
      {"Background", 64, CheckerImage(64, 64, 16, FColor(20, 30, 60), FColor(30, 45, 80))},
      {"Frame", 32, FrameImage()},
      {"Pointer", 32, PointerImage()},
      {"Emblem", 32, EmblemImage()},
  };
  for (const auto& T : Textures) {
    UTexture* Made = MakeTextureObject(Package, T.Name, TplTexture(TplImage(T.Size, T.Size, GX_TF_RGB5A3, T.Image)));
    if (!Made) {
      *Error = FString::Printf("t_gui: cannot make %s", T.Name);
      return nullptr;
    }
    if (appStricmp(T.Name, "Frame") == 0 || appStricmp(T.Name, "Pointer") == 0)
      Made->TextureFlags |= UTexture::bAlphaTexture;
  }
  return Package;
}

bool WriteGUITexturePackage(const TCHAR* Filename, FString* Error) {
  UPackage* Package = MakeGUITexturePackage(Error);
  if (!Package)
    return false;
  if (!SavePackage(Package, nullptr, RF_Standalone, Filename)) {
    *Error = FString::Printf("t_gui: cannot save %s", Filename);
    return false;
  }
  return true;
}
