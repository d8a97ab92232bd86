// Light-map lighting, the lighting tables and the light-map textures.
#include "Engine/Render/LightMap.h"

#include <bit>
#include <cmath>
#include <new>

#include "Core/Foundation/MemCache.h"
#include "Core/Foundation/MemStack.h"
#include "Core/Object/Object.h"
#include "Engine/Actors/Info.h"
#include "Engine/Game/Level.h"
#include "Engine/Render/DynamicLight.h"
#include "Engine/Render/Model.h"
#include "Engine/Render/Texture.h"

FLightingTables LightingTables;

QWORD MakeCacheID(ECacheIDBase Base, DWORD A, DWORD B, UObject* Object) {
  const DWORD Low = DWORD(Base) + (A << 16) + (B << 8);
  const DWORD High = Object ? DWORD(Object->GetIndex()) : 0u;
  return (QWORD(High) << 32) | Low;
}

FLightingTables::FLightingTables() {
  for (INT i = 0; i < 4096; i++) {
    const DOUBLE X = std::sqrt((i + 1) * 0.000244140625);
    Falloff[i] = FLOAT((1.0 - 3.0 * X * X + 2.0 * X * X * X) / X);
  }
  // The 3 x 3 smoothing kernel (row 3 and column 0 zero); 320 is the sum of
  // its entries.
  static constexpr INT Kernel[4][4] = {{0, 24, 40, 24}, {0, 40, 64, 40}, {0, 24, 40, 24}, {0, 0, 0, 0}};
  for (INT k = 0; k < 128; k++)
    for (INT r = 0; r < 4; r++) {
      DWORD Word = 0;
      for (INT c = 0; c < 4; c++) {
        INT Sum = 0;
        for (INT j = 0; j < 4; j++)
          Sum += Kernel[r][j] * ((k >> (c + j)) & 1);
        Word |= DWORD(255 * Sum / 320) << (8 * c);
      }
      Smooth[k][r] = Word;
    }
}

FCachedLightMap::FCachedLightMap(INT InSizeX, INT InSizeY, INT InNumLights)
    : Texels(reinterpret_cast<FColor*>(this + 1)),
      LightValid(reinterpret_cast<INT*>(reinterpret_cast<FColor*>(this + 1) + InSizeX * InSizeY)),
      SizeX(InSizeX),
      SizeY(InSizeY),
      NumLights(InNumLights) {}

QWORD FCachedLightMap::ItemSize(INT SizeX, INT SizeY, INT NumLights) {
  return QWORD(sizeof(FCachedLightMap)) + QWORD(Max(SizeX, 0)) * QWORD(Max(SizeY, 0)) * sizeof(FColor) +
         QWORD(Max(NumLights, 0)) * sizeof(INT);
}

namespace {

// A light-map page's side in texels; a bitmap row of it is 64 bytes.
constexpr INT PageSize = 512;

}  // namespace

UBOOL FLightBitmap::HasSoundRows() const {
  return RowStride >= 0 && RowStride <= PageSize / 8 && Rows >= 0 && Rows <= PageSize &&
         SQWORD(RowStride) * Rows <= Bits.Num();
}

UBOOL FLightMap::FitsPage() const {
  return SizeX >= 0 && SizeY >= 0 && OffsetX >= 0 && OffsetY >= 0 && SQWORD(OffsetX) + SizeX <= PageSize &&
         SQWORD(OffsetY) + SizeY <= PageSize;
}

namespace {

// Bytes between rows of a smoothed bitmap: its stride in texels, and at least
// the rectangle's width so a short stride in a file cannot move reads past a
// row. Computed in 64 bits; the bitmaps that reach it have sound rows, so the
// result fits.
INT SmoothedPitch(const FLightBitmap* Bitmap, INT Width) {
  return INT(8 * Max<SQWORD>(Bitmap->RowStride, (SQWORD(Width) + 7) / 8));
}

// Visibility bit of bitmap texel (X, Y); outside the row the first and last
// texels repeat, outside the rectangle the first and last rows. Bits the file
// does not hold are dark.
INT VisibilityBit(const FLightBitmap* Bitmap, INT X, INT Y, INT Rows) {
  const INT RowBits = Max(1, Bitmap->RowStride * 8);
  X = Clamp(X, 0, RowBits - 1);
  Y = Clamp(Y, 0, Rows - 1);
  const INT Byte = Y * Bitmap->RowStride + (X >> 3);
  return Byte >= 0 && Byte < Bitmap->Bits.Num() ? (Bitmap->Bits(Byte) >> (X & 7)) & 1 : 0;
}

// The engine's table sine of an angle given in 65536ths of a turn as a real
// number: truncated, then wrapped to 16 bits (the plain conversion overflows
// after a long-running level).
INT TableAngle(DOUBLE Angle) { return INT(std::fmod(std::trunc(Angle), 65536.0)); }

// The value of a texel in 0..255 rounded to nearest: 2^23 is added to the
// float, whose low mantissa byte is then the rounded value.
BYTE RoundedByte(FLOAT Value) {
  const FLOAT Shifted = Clamp(Value, 0.f, 255.f) + 8388608.f;
  return BYTE(std::bit_cast<DWORD>(Shifted) & 0xFF);
}

BYTE FlooredByte(FLOAT Value) { return BYTE(Clamp(appFloor(Value), 0, 255)); }

// The factor of an animated or shaped light effect at V (texel minus light);
// false when the texel gets nothing.
bool EffectFactor(BYTE Effect, const AActor* Actor, const FVector& V, DOUBLE T, const FVector& SpotDirection,
                  FLOAT& F) {
  const DOUBLE Pi = 3.14159265358979323846;
  const DOUBLE XY2 = DOUBLE(V.X) * V.X + DOUBLE(V.Y) * V.Y;
  switch (Effect) {
    case 4: {
      const DOUBLE P = Actor->LightPhase * Pi / 32.0 + 2.0 * Pi + (Actor->LightPeriod ? 35.0 * T / Actor->LightPeriod : 0.0);
      const DOUBLE M = std::fmod(4.0 * std::atan2(V.X, V.Y) + P, 8.0 * Pi);
      if (M < Pi || M > 3.0 * Pi)
        return false;
      DOUBLE Value = 0.5 + 0.5 * std::cos(M);
      const DOUBLE R = 6e-5 * XY2;
      if (R < 1.0)
        Value *= R;
      F = FLOAT(Value);
      return true;
    }
    case 18: {
      DOUBLE Value = 0.5 + 0.5 * std::cos(6.0 * std::atan2(V.X, V.Y) + 3.5 * T);
      const DOUBLE R = 1e-4 * XY2;
      if (R < 1.0)
        Value = Value * R + (1.0 - R);
      F = FLOAT(Value);
      return true;
    }
    case 5: {
      const DOUBLE D = std::trunc(V.Size());
      F = 0.7f + 0.3f * GMath.SinTab(TableAngle(1024.0 * (D - 35.0 * T)));
      return true;
    }
    case 6: {
      const DOUBLE D = DOUBLE(INT(V.Size()) / 4);
      F = 0.7f + 0.3f * GMath.SinTab(TableAngle(2048.0 * (D - 35.0 * T)));
      return true;
    }
    case 9: {
      const INT K = INT(8.f * V.Size());
      F = (0.9f + 0.1f * GMath.SinTab(TableAngle(16.0 * (2.0 * K - 4000.0 * T)))) *
          (0.9f + 0.1f * GMath.CosTab(TableAngle(16.0 * (K + 4000.0 * T)))) *
          (0.9f + 0.1f * GMath.SinTab(TableAngle(16.0 * (K / 2 - 4000.0 * T))));
      return true;
    }
    case 10: {
      const DOUBLE A = std::atan2(V.X, V.Y), B = std::atan2(std::sqrt(XY2), DOUBLE(V.Z));
      const DOUBLE C1 = 0.5 + 0.5 * std::cos(11.0 * A + 5.0 * T), C2 = 0.5 + 0.5 * std::cos(11.0 * B + 5.0 * T);
      DOUBLE S = C1 + C2 - C1 * C2;
      const DOUBLE R = 5e-5 * XY2;
      if (R < 1.0)
        S *= R;
      F = FLOAT(1.0 - S);
      return true;
    }
    case 16:
      F = FLOAT(0.5 + 0.5 * std::cos(11.0 * std::atan2(std::sqrt(XY2), DOUBLE(V.Z)) + 5.0 * T));
      return true;
    case LE_Spotlight:
    case LE_StaticSpot: {
      const FLOAT C = 1.f - Actor->LightCone / 256.f;
      const FLOAT S = V | SpotDirection;
      const FLOAT Size2 = V.SizeSquared();
      if (!(S > 0.f && S * S > C * C * Size2))
        return false;
      F = Square((S / appSqrt(Size2) - C) / (1.f - C));
      return true;
    }
    default:
      F = 1.f;
      return true;
  }
}

}  // namespace

BYTE* SmoothLightBitmap(FLightBitmap* Bitmap, INT MinX, INT MinY, INT MaxX, INT MaxY) {
  const INT W = MaxX - MinX + 1, H = MaxY - MinY + 1;
  if (!Bitmap || MaxY == MinY) {
    BYTE* Lit = new (GSceneMem) BYTE[W * H];
    memset(Lit, 255, size_t(W * H));
    return Lit;
  }
  const INT Pitch = SmoothedPitch(Bitmap, W);
  const INT Words = Pitch / 4;
  // Four output texels a word: byte c of a word is texel c of its group.
  DWORD* Sums = NewZeroed<DWORD>(GSceneMem, Words * H);
  for (INT Y = 0; Y < H; Y++)
    for (INT Group = 0; Group < Words; Group++) {
      const INT X0 = Group * 4;
      INT Window = VisibilityBit(Bitmap, X0 - 1, Y, H) << 1;
      for (INT i = 0; i < 5; i++)
        Window |= VisibilityBit(Bitmap, X0 + i, Y, H) << (2 + i);
      const DWORD* Entry = LightingTables.Smooth[Window];
      // The edge rows add their outer part to themselves.
      Sums[Max(Y - 1, 0) * Words + Group] += Entry[0];
      Sums[Y * Words + Group] += Entry[1];
      Sums[Min(Y + 1, H - 1) * Words + Group] += Entry[2];
    }
  BYTE* Out = new (GSceneMem) BYTE[Pitch * H];
  for (INT i = 0; i < Words * H; i++)
    for (INT c = 0; c < 4; c++)
      Out[4 * i + c] = BYTE(Sums[i] >> (8 * c));
  return Out;
}

BYTE* Illuminate(BYTE* Visibility, FBspSurf& Surf, FLightMap* LightMap, FLightBitmap* Bitmap, INT MinX, INT MinY,
                 INT MaxX, INT MaxY, FDynamicLight* Light) {
  const INT W = MaxX - MinX + 1, H = MaxY - MinY + 1;
  BYTE* Out = NewZeroed<BYTE>(GSceneMem, W * H);
  AActor* Actor = Light ? Light->Actor : nullptr;
  UModel* Model = LightMap->Level ? LightMap->Level->Model : nullptr;
  if (!Actor || !Model)
    return Out;
  const INT Pitch = Bitmap && MaxY != MinY ? SmoothedPitch(Bitmap, W) : W;
  const FVector N = Surf.vNormal >= 0 && Surf.vNormal < Model->Vectors.Num() ? Model->Vectors(Surf.vNormal)
                                                                             : FVector(0.f, 0.f, 1.f);
  const BYTE Effect = Actor->LightEffect;

  if (Effect == LE_Sunlight) {
    const FLOAT Dot = N | (-Light->Direction);
    const FLOAT K = (Surf.PolyFlags & 0x100) ? Abs(Dot) : Max(0.f, Dot);
    for (INT Y = 0; Y < H; Y++)
      for (INT X = 0; X < W; X++)
        Out[Y * W + X] = FlooredByte(K * Visibility[Y * Pitch + X]);
    return Out;
  }

  const FLOAT R = Max(1.f, Light->Radius);
  const FLOAT R2 = R * R;
  const FLOAT Height = Abs((Light->Position - LightMap->Origin) | N) / R;
  const DOUBLE T = Actor->LevelInfo ? Actor->LevelInfo->ElapsedTime : 0.0;
  const FVector SpotDirection = Effect == LE_Spotlight || Effect == LE_StaticSpot
                                    ? const_cast<AActor*>(Actor)->GetViewRotation().Vector()
                                    : FVector(0.f, 0.f, 0.f);
  const FLOAT* Falloff = LightingTables.Falloff;

  FVector RowStart = LightMap->Origin + LightMap->UAxis * (MinX + 0.5f) + LightMap->VAxis * (MinY + 0.5f) -
                     Light->Position;
  for (INT Y = 0; Y < H; Y++, RowStart += LightMap->VAxis) {
    FVector V = RowStart;
    for (INT X = 0; X < W; X++, V += LightMap->UAxis) {
      const FLOAT Vis = Visibility[Y * Pitch + X];
      const FLOAT Dist2 = V.SizeSquared();
      BYTE& Value = Out[Y * W + X];
      if (Effect == LE_Cylinder) {
        Value = FlooredByte(Vis * (1.f - (V.X * V.X + V.Y * V.Y) / R2));
        continue;
      }
      const INT Index = appRound(Dist2 * 4093.f / R2);
      if (Vis == 0.f || Index >= 4096)
        continue;
      switch (Effect) {
        case LE_Shell:
          Value = FlooredByte(Vis * Max(0.f, 1.f - appSqrt(Dist2) / R));
          break;
        case LE_QuadraticNonIncidence:
          Value = FlooredByte(Vis * Max(0.f, 1.f - Dist2 / R2));
          break;
        case 14: {
          const FLOAT Frac = appSqrt(Dist2) / R;
          if (Frac < 1.f && Frac > 0.8f)
            Value = FlooredByte(Vis * (1.f - 10.f * Abs(Frac - 0.9f)));
          break;
        }
        case 4:
        case 5:
        case 6:
        case 9:
        case 10:
        case 16:
        case 18:
        case LE_Spotlight:
        case LE_StaticSpot: {
          FLOAT F = 0.f;
          if (EffectFactor(Effect, Actor, V, T, SpotDirection, F))
            Value = FlooredByte(Vis * F * Height * Falloff[Index]);
          break;
        }
        default:
          Value = RoundedByte(Vis * Height * Falloff[Index]);
          break;
      }
    }
  }
  return Out;
}

void MergeLightMap(BYTE* Intensities, INT MinX, INT MinY, INT MaxX, INT MaxY, FDynamicLight* Light, FColor* Texels,
                   INT SizeX) {
  // The light's colour for every intensity, in fixed point: each channel's
  // step is the colour scaled up by the largest power of two that keeps
  // 255 steps within 32 bits.
  auto Channel = [](FLOAT C, INT I) -> BYTE {
    const DWORD Scaled = DWORD(Clamp(256.f * C, 0.f, 4294967040.f));
    const INT Shift = 32 - INT(appCeilLogTwo(Scaled));
    if (Shift >= 32)
      return 0;
    const QWORD Step = QWORD(std::floor(DOUBLE(C) * DOUBLE(QWORD(1) << Shift)));
    return BYTE(Min<QWORD>(255, (QWORD(I) * Step) >> Shift));
  };
  FColor Table[256];
  for (INT i = 0; i < 256; i++)
    Table[i] = FColor(Channel(Light->Color.X, i), Channel(Light->Color.Y, i), Channel(Light->Color.Z, i), 255);
  const INT W = MaxX - MinX + 1;
  for (INT Y = MinY; Y <= MaxY; Y++)
    for (INT X = MinX; X <= MaxX; X++)
      Texels[Y * SizeX + X] += Table[Intensities[(Y - MinY) * W + (X - MinX)]];
}

void FLightMap::GetTextureData(INT MipIndex, void* Dest, INT DestStride, ETextureFormat Format, INT Flags) {
  UModel* Model = Level ? Level->Model : nullptr;
  const INT Index = Model && Model->LightMaps.Num() ? INT(this - &Model->LightMaps(0)) : 0;
  const bool InModel = Model && Index >= 0 && Index < Model->LightMaps.Num();
  const INT NumLights = Bitmaps.Num();
  if (SizeX <= 0 || SizeY <= 0)
    return;

  const QWORD Id = MakeCacheID(CID_LightMap, DWORD(Index), DWORD(iZone), InModel ? Model : nullptr);
  FMemCache::FCacheItem* Item = nullptr;
  FCachedLightMap* Cached = GCache.IsInitialized() ? (FCachedLightMap*)GCache.Get(Id, Item) : nullptr;
  if (Cached && (Cached->SizeX != SizeX || Cached->SizeY != SizeY || Cached->NumLights != NumLights)) {
    Item->Unlock();
    GCache.Flush(Id, 0xFFFFFFFFu);
    Cached = nullptr;
  }
  bool Relight = !Cached;
  const QWORD Size = FCachedLightMap::ItemSize(SizeX, SizeY, NumLights);
  // A map larger than a page (only one made in memory: the loader refuses
  // them) is not lit.
  if (SizeX > PageSize || SizeY > PageSize || Size > QWORD(0x7fffffff)) {
    if (Cached && Item)
      Item->Unlock();
    return;
  }
  // Without the memory cache (or room in it) the map is lit into scratch
  // memory each time.
  FMemMark Scratch(GSceneMem);
  if (!Cached) {
    BYTE* Memory = GCache.IsInitialized() ? GCache.Create(Id, Item, INT(Size)) : nullptr;
    if (!Memory) {
      Memory = GSceneMem.PushBytes(INT(Size), 16);
      Item = nullptr;
    }
    Cached = new (Memory) FCachedLightMap(SizeX, SizeY, NumLights);
  }
  for (INT i = 0; i < NumLights && !Relight; i++)
    Relight = !Cached->LightValid[i];

  if (Relight) {
    AActor* ZoneActor = nullptr;
    if (InModel && iZone >= 0 && iZone < UModel::MaxZones)
      ZoneActor = Model->Zones[iZone].ZoneActor;
    if (!ZoneActor && Level)
      ZoneActor = Level->GetLevelInfo();
    FColor Ambient(0, 0, 0, 255);
    if (ZoneActor) {
      FVector HSV, RGB;
      QuorinHSV_to_HSV(HSV, FVector(ZoneActor->AmbientLightHue, ZoneActor->AmbientLightSaturation,
                                    ZoneActor->AmbientLightBrightness));
      HSV_to_RGB(RGB, HSV);
      Ambient = FColor(RGB * 0.5f, 255);
    }
    for (INT i = 0; i < SizeX * SizeY; i++)
      Cached->Texels[i] = Ambient;

    FBspSurf* Surf = InModel && iSurf >= 0 && iSurf < Model->Surfs.Num() ? &Model->Surfs(iSurf) : nullptr;
    for (INT i = 0; i < NumLights; i++) {
      FLightBitmap& Bitmap = Bitmaps(i);
      AActor* LightActor = Bitmap.LightActor;
      if (!LightActor || (LightActor->ActorFlags & AActor::bDestroyed)) {
        Cached->LightValid[i] = 0;
        continue;
      }
      Cached->LightValid[i] = 1;
      // A rectangle outside the map adds nothing (a damaged file); the light
      // still counts as in.
      if (!Surf || Bitmap.MinX < 0 || Bitmap.MinY < 0 || Bitmap.MaxX >= SizeX || Bitmap.MaxY >= SizeY ||
          Bitmap.MinX > Bitmap.MaxX || Bitmap.MinY > Bitmap.MaxY || !Bitmap.HasSoundRows())
        continue;
      FMemMark Mark(GSceneMem);
      FDynamicLight* Light = LightActor->GetLightRenderData();
      BYTE* Visibility = SmoothLightBitmap(&Bitmap, Bitmap.MinX, Bitmap.MinY, Bitmap.MaxX, Bitmap.MaxY);
      BYTE* Intensities =
          Illuminate(Visibility, *Surf, this, &Bitmap, Bitmap.MinX, Bitmap.MinY, Bitmap.MaxX, Bitmap.MaxY, Light);
      MergeLightMap(Intensities, Bitmap.MinX, Bitmap.MinY, Bitmap.MaxX, Bitmap.MaxY, Light, Cached->Texels, SizeX);
      Mark.Pop();
    }
  }

  BYTE* Out = static_cast<BYTE*>(Dest);
  for (INT Y = 0; Y < SizeY; Y++)
    memcpy(Out + Y * DestStride, Cached->Texels + Y * SizeX, size_t(SizeX) * sizeof(FColor));

  for (INT i = 0; i < DynamicLights.Num(); i++)
    if (DynamicLights(i))
      DynamicLights(i)->GetLightRenderData();
  if (Item)
    Item->Unlock();
  Scratch.Pop();
}

void* FStaticLightMapTexture::GetRawTextureData(INT MipIndex) {
  Data.Load();
  return Data.GetData();
}

void FStaticLightMapTexture::GetTextureData(INT MipIndex, void* Dest, INT DestStride, ETextureFormat InFormat,
                                            INT Flags) {
  Data.Load();
  // Height rows of the page's own width, DestStride apart, and never more than
  // the stored bytes: a file's byte count need not match its width and height,
  // and the caller's image (a device's) holds no more than those rows.
  const INT RowBytes = Width > 0 && Width <= 4096 ? GetBytesPerPixel(ETextureFormat(Format), Width) : 0;
  INT Done = 0;
  for (INT Row = 0; Row < Height && RowBytes > 0 && Done < Data.Num(); Row++) {
    const INT Bytes = Min(RowBytes, Data.Num() - Done);
    memcpy(static_cast<BYTE*>(Dest) + SIZE_T(Row) * SIZE_T(DestStride), &Data(Done), SIZE_T(Bytes));
    Done += Bytes;
  }
  Data.Unload();
}

FTexture* FLightMapTexture::GetChild(INT ChildIndex, INT* ChildX, INT* ChildY) {
  UModel* Model = Level ? Level->Model : nullptr;
  if (!Model || ChildIndex < 0 || ChildIndex >= LightMaps.Num() || LightMaps(ChildIndex) < 0 ||
      LightMaps(ChildIndex) >= Model->LightMaps.Num())
    return nullptr;
  FLightMap& Map = Model->LightMaps(LightMaps(ChildIndex));
  if (ChildX)
    *ChildX = Map.OffsetX;
  if (ChildY)
    *ChildY = Map.OffsetY;
  Map.Level = Level;
  return &Map;
}
