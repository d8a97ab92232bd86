/*
 * Keeps a terrain made from a height texture consistent: it maps grid points to world space, cuts
 * the grid into sectors, derives normals, and checks, stores and releases the data behind them. On
 * a load, Serialize reads the stored state, PostLoad drops or rebuilds what does not fit and sets
 * DF_Pending, and CheckComputeDataOnLoad answers that flag with an Update. An edit goes through
 * PostEditChange, which redoes sectors, coordinates and computed data in that order. Bitmap bits,
 * vertex numbers and sector offsets all count in HeightmapX by HeightmapY points, so a change of
 * grid size touches each of them. Sectors and the collision primitive point back at their terrain
 * and work through it.
 */
#include "Engine/World/TerrainInfo.h"

#include <cmath>

#include "Engine/Game/Engine.h"

#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Game/Level.h"
#include "Engine/Render/ProjectorRenderInfo.h"
#include "Engine/Render/RenderDevice.h"
#include "Engine/Render/Texture.h"
#include "Engine/World/StaticMesh.h"

IMPLEMENT_CLASS(ATerrainInfo)
IMPLEMENT_CLASS(UTerrainSector)
IMPLEMENT_CLASS(UTerrainPrimitive)

BEGIN_SCRIPT_STRUCT(FTerrainLayer, "TerrainLayer")
  SCRIPT_PROPERTY(Texture, 0)
  SCRIPT_PROPERTY(AlphaMap, 0)
  SCRIPT_PROPERTY(UScale, 0)
  SCRIPT_PROPERTY(VScale, 0)
  SCRIPT_PROPERTY(UPan, 0)
  SCRIPT_PROPERTY(VPan, 0)
  SCRIPT_PROPERTY(MappingAxis, 0)
  SCRIPT_PROPERTY(MappingRotation, 0)
  SCRIPT_PROPERTY(LayerRotation, 0)
  SCRIPT_PROPERTY(TextureMatrix, 0)
END_SCRIPT_STRUCT(FTerrainLayer)
SCRIPT_STRUCT_HOME(FTerrainLayer, ATerrainInfo)

BEGIN_SCRIPT_STRUCT(FDecorationLayer, "DecorationLayer")
  SCRIPT_PROPERTY(bEnabled, 0)
  SCRIPT_PROPERTY(ExtraTexture0, 0)
  SCRIPT_PROPERTY(DensityTexture, 0)
  SCRIPT_PROPERTY(ExtraTexture1, 0)
  SCRIPT_PROPERTY(DecoMesh, 0)
  SCRIPT_PROPERTY(CullScaleRange, 0)
  SCRIPT_PROPERTY(FadeStartDistance, 0)
  SCRIPT_PROPERTY(FadeEndDistance, 0)
  SCRIPT_PROPERTY(DensityRange, 0)
  SCRIPT_PROPERTY(TriesPerQuad, 0)
  SCRIPT_PROPERTY(RandomSeed, 0)
  SCRIPT_PROPERTY(bFollowSlope, 0)
  SCRIPT_PROPERTY(SectorOrder, 0)
  SCRIPT_PROPERTY(bOnHiddenQuads, 0)
  SCRIPT_PROPERTY(Unused0, 0)
  SCRIPT_PROPERTY(bNeutralColor, 0)
  SCRIPT_PROPERTY(Unused1, 0)
  SCRIPT_PROPERTY(ExtraTexture2, 0)
  SCRIPT_PROPERTY(MinDrawDistance, 0)
  SCRIPT_PROPERTY_AS(Unused2, INT, 0)
  SCRIPT_PROPERTY(ShaderType, 0)
  SCRIPT_PROPERTY(SizeRange, 0)
  SCRIPT_NATIVE(DisplayList)
END_SCRIPT_STRUCT(FDecorationLayer)
SCRIPT_STRUCT_HOME(FDecorationLayer, ATerrainInfo)

BEGIN_SCRIPT_LAYOUT(ATerrainInfo)
  SCRIPT_PROPERTY(SectorSize, 0)
  SCRIPT_PROPERTY(HeightmapTexture, 0)
  SCRIPT_PROPERTY(TerrainScale, 0)
  SCRIPT_FIXED_ARRAY(Layers, 0)
  SCRIPT_PROPERTY(DecoLayers, 0)
  SCRIPT_PROPERTY(DecoHeightOffset, 0)
  SCRIPT_PROPERTY(DecoDistanceScale, 0)
  SCRIPT_PROPERTY(SunlightColor, 0)
  SCRIPT_PROPERTY(AmbientColor, 0)
  SCRIPT_BOOL(TerrainFlags, bInverted, ATerrainInfo::bInverted, 0)
  SCRIPT_BOOL(TerrainFlags, bCoarseCollision, ATerrainInfo::bCoarseCollision, 0)
  SCRIPT_BOOL(TerrainFlags, bDisabled, ATerrainInfo::bDisabled, 0)
  // The holes and turned edges are properties, so that a map keeps them: the
  // terrain's own stored data has no place for them.
  SCRIPT_NATIVE(ToHeightmap)
  SCRIPT_PROPERTY_AS(QuadVisibilityBitmap, TArray<INT>, 0)
  SCRIPT_PROPERTY_AS(EdgeTurnBitmap, TArray<INT>, 0)
  SCRIPT_NATIVE(DistanceFadeStream)
END_SCRIPT_LAYOUT(ATerrainInfo)

BEGIN_SCRIPT_LAYOUT(UTerrainSector)
  SCRIPT_NATIVE(DisplayList)
END_SCRIPT_LAYOUT(UTerrainSector)

BEGIN_SCRIPT_LAYOUT(UTerrainPrimitive)
  SCRIPT_NATIVE(Info)
END_SCRIPT_LAYOUT(UTerrainPrimitive)

// Stored layer records are the script's; this archive only counts them.
FArchive& operator<<(FArchive& Ar, FDecorationLayer& L) {
  // No member is visited here, so the object pointers in a layer stay unseen by this operator.
  // ATerrainInfo::Serialize visits them itself in its loop over DecoLayers.
  Ar.CountBytes(sizeof(FDecorationLayer), sizeof(FDecorationLayer));
  return Ar;
}

FArchive& operator<<(FArchive& Ar, FDecorationLayerData& D) {
  // The outer array is counted first, then each sector's own DecoInfos block, as those are
  // separate allocations. Both arguments are the used size, so spare capacity is not reported.
  Ar.CountBytes(D.SectorInfos.Num() * sizeof(FDecoSectorInfo), D.SectorInfos.Num() * sizeof(FDecoSectorInfo));
  for (INT i = 0; i < D.SectorInfos.Num(); i++)
    Ar.CountBytes(D.SectorInfos(i).DecoInfos.Num() * sizeof(FDecoInfo),
                  D.SectorInfos(i).DecoInfos.Num() * sizeof(FDecoInfo));
  return Ar;
}

// UTerrainSector::Serialize uses this for loading and saving too, so the order, actor first and
// bitmap second, is part of the stored format.
FArchive& operator<<(FArchive& Ar, FTerrainSectorLightInfo& L) {
  return Ar << *(UObject**)&L.LightActor << L.VisibilityBitmap;
}

namespace {
// Stands in for one element of an old stored array. It must read exactly two vectors, or whatever
// follows that array in the stream would be read from the wrong place.
struct FTerrainNormalPair {
  FVector N1, N2;
  friend FArchive& operator<<(FArchive& Ar, FTerrainNormalPair& P) { return Ar << P.N1 << P.N2; }
};
}  // namespace

// ---------------------------------------------------------------------------
// Terrain

ATerrainInfo::ATerrainInfo() {
  DataFlags = 0;
  // Destroy frees this block only when it is not null, so it has to start out null.
  DecoSectorOrder = nullptr;
  CalcCoords();
  // Only objects in the object table own a fade stream: the class's default
  // object is copied into each new terrain and never destroyed.
  const UBOOL bListed = GetIndex() >= 0 && GetIndex() < GObjObjects.Num() && GObjObjects(GetIndex()) == this;
  DistanceFadeStream = bListed ? new FTerrainDistanceFadeStream : nullptr;
}

void ATerrainInfo::CalcCoords() {
  // ToWorld takes a grid point to the world as (point - Origin) times the axis scale. Heights are
  // in 1/256 steps of TerrainScale.Z.
  const FVector L = Location, S = TerrainScale;
  // A zero scale divides to an infinity, as the grid then has no extent.
  ToWorld = FCoords(FVector(-L.X / S.X, -L.Y / S.Y, -256.f * L.Z / S.Z), FVector(S.X, 0.f, 0.f),
                    FVector(0.f, S.Y, 0.f), FVector(0.f, 0.f, S.Z / 256.f));
  // Moves the origin so that the middle grid point at height 32767 lands on Location. With
  // HeightmapX 256, scale 64 and Location.X 128, Origin.X is -2 + 128 = 126, and point 128 maps to
  // (128 - 126) * 64 = 128. HeightmapX and HeightmapY must therefore be current before this runs.
  if (HeightmapTexture)
    ToWorld.Origin += FVector((FLOAT)(HeightmapX / 2), (FLOAT)(HeightmapY / 2), 32767.f);
  ToHeightmap = ToWorld.Inverse();
}

void ATerrainInfo::RefitBitmap(TArray<DWORD>& Bitmap, DWORD Fill) {
  // A bitmap with the right word count keeps its contents. Any other count means its bits belong
  // to a different grid, so all of it is replaced by Fill and nothing is carried over.
  const INT Words = BitmapWords();
  if (Bitmap.Num() == Words)
    return;
  Bitmap.Empty(Words);
  for (INT i = 0; i < Words; i++) Bitmap.AddItem(Fill);
}

void ATerrainInfo::SetupSectors() {
  // HeightTextureFault and RefuseDamagedData clamp SectorSize in the same way, and the three must
  // agree, or sectors built here would be refused on the next load. The lower bound of 2 also
  // leaves a last sector, which has n - 1 quads, at least one quad.
  const INT n = Clamp(SectorSize, 2, 256);
  // A height texture that cannot give a grid leaves the terrain without one,
  // as a load refuses it.
  if (HeightmapTexture) {
    // Passes 0 because the grid is about to take the texture's size, so a difference from the
    // present grid is no fault here.
    const FString Why = HeightTextureFault(0);
    if (Why.Len()) {
      GWarn->Logf(NAME_Warning, "Terrain %s: HeightmapTexture %s refused: %s", *GetPathName(),
                  *HeightmapTexture->GetPathName(), *Why);
      HeightmapTexture = nullptr;
    }
  }
  if (HeightmapTexture) {
    // Has to be read before the two sizes are overwritten below.
    const UBOOL bWasEmpty = HeightmapX == 0 && HeightmapY == 0;
    HeightmapX = HeightmapTexture->USize;
    HeightmapY = HeightmapTexture->VSize;
    SectorsX = HeightmapX / n;
    SectorsY = HeightmapY / n;
    // A terrain getting its first grid has its bitmaps extended, not refilled, so words already
    // there survive. New words mean visible quads and unturned edges. A 256 x 256 grid needs 65536
    // / 32 = 2048 words.
    if (bWasEmpty) {
      const INT Words = BitmapWords();
      while (QuadVisibilityBitmap.Num() < Words) QuadVisibilityBitmap.AddItem(0xFFFFFFFFu);
      while (EdgeTurnBitmap.Num() < Words) EdgeTurnBitmap.AddItem(0u);
    }
  } else {
    HeightmapX = HeightmapY = SectorsX = SectorsY = 0;
  }
  if (SectorsX * SectorsY == Sectors.Num())
    return;
  // Reached when the number of sectors has to change. Without a height texture the wanted number
  // is 0, so the old sectors and streams are cleared and the loops below add nothing.
  RefitBitmap(QuadVisibilityBitmap, 0xFFFFFFFFu);
  RefitBitmap(EdgeTurnBitmap, 0u);
  Sectors.Empty();
  VertexStreams.Empty();
  RenderCombinations.Empty();
  for (INT sy = 0; sy < SectorsY; sy++)
    for (INT sx = 0; sx < SectorsX; sx++) {
      // Sectors are added row by row, so the one at column sx and row sy has index sx + sy *
      // SectorsX. Lookups by column and row depend on that order.
      UTerrainSector* Sector = (UTerrainSector*)StaticConstructObject(UTerrainSector::StaticClass(), this);
      Sector->Info = this;
      Sector->OffsetX = sx * n;
      Sector->OffsetY = sy * n;
      // A row of P points has only P - 1 quads, so the last sector is one quad short. With 256
      // points and n = 16, the last sector starts at 240 and has 15 quads, ending on point 255; 16
      // would need a point 256. UTerrainSector::LiesInGrid tests the same limit.
      Sector->QuadsX = sx == SectorsX - 1 ? n - 1 : n;
      Sector->QuadsY = sy == SectorsY - 1 ? n - 1 : n;
      Sectors.AddItem(Sector);
    }
}

void ATerrainInfo::SetBitmapBit(TArray<DWORD>& Bitmap, INT X, INT Y, UBOOL bSet) {
  // One bit for each grid point, row by row, 32 to a word. In a grid 256 wide, X = 5 and Y = 2
  // give i = 517, which is word 16, bit 5. Only the combined index is checked below, so X must
  // already lie within its row: an X of 256 would address the first quad of the next row.
  const INT i = X + Y * HeightmapX;
  if (i < 0 || (i >> 5) >= Bitmap.Num())
    return;
  if (bSet)
    Bitmap(i >> 5) |= 1u << (i & 31);
  else
    Bitmap(i >> 5) &= ~(1u << (i & 31));
}

// Each bitmap holds floor(X * Y / 32) words, so the last quads of a grid whose
// point count is not a multiple of 32 have no bit: they read as plain,
// visible quads rather than as whatever lies past the array.
void ATerrainInfo::SetQuadVisibilityBitmap(INT X, INT Y, UBOOL bVisible) {
  SetBitmapBit(QuadVisibilityBitmap, X, Y, bVisible);
}
void ATerrainInfo::SetEdgeTurnBitmap(INT X, INT Y, UBOOL bTurned) { SetBitmapBit(EdgeTurnBitmap, X, Y, bTurned); }

// Despite the name this array holds one material pointer for each entry rather than bits. An index
// outside it gives null, so callers must expect that.
UMaterial* ATerrainInfo::GetQuadDomMaterialBitmap(INT X, INT Y) const {
  const INT i = X + Y * HeightmapX;
  return i >= 0 && i < QuadDomMaterialBitmap.Num() ? QuadDomMaterialBitmap(i) : nullptr;
}

ATerrainInfo::FHeightReader::FHeightReader(const ATerrainInfo& Info) {
  UTexture* Texture = Info.HeightmapTexture;
  if (!Texture || Texture->Mips.Num() == 0)
    return;
  FMipmap& Mip = Texture->Mips(0);
  // The mip is let go after the level loads; reading it brings it back.
  Mip.DataArray.Load();
  // The reader keeps a bare pointer into the mip, so it must not be used after that mip is
  // unloaded or its array changes.
  Data = Mip.DataArray.GetData();
  Num = Mip.DataArray.Num();
  Width = Texture->USize;
  // Chooses how texels are decoded: 16-bit words or single bytes. HeightTextureFault lists the
  // same formats with their byte sizes, so a format added here has to be added there as well.
  switch (Texture->Format) {
    case TEXF_G16:
      Kind = KWord;
      break;
    case TEXF_P8:
    case TEXF_L8:
    case TEXF_A8:
    case TEXF_AL8:
      Kind = KByte;
      break;
    default:
      break;
  }
}

// Sets up a new reader for each call, mip load included. A loop over many points does less work
// with one FHeightReader of its own.
INT ATerrainInfo::GetHeightmap(INT X, INT Y) const { return FHeightReader(*this).Read(X, Y); }

FVector ATerrainInfo::Vertices(INT i) const {
  // Guards the division below when there is no grid. Otherwise this undoes X + Y * HeightmapX:
  // index 517 in a grid 256 wide is point (5, 2).
  if (HeightmapX <= 0)
    return FVector(0.f, 0.f, 0.f);
  return GridPoint(i % HeightmapX, i / HeightmapX);
}

void ATerrainInfo::GetVertexNormal_Pos(FVector& N1, FVector& N2, INT X, INT Y) const {
  // The corners of the quad, going round from (X, Y). X + 1 and Y + 1 are read as well, so the
  // caller must name a quad, not a point on the last column or row.
  const FVector A = GridPoint(X, Y), A1 = GridPoint(X + 1, Y), D = GridPoint(X + 1, Y + 1),
                D1 = GridPoint(X, Y + 1);
  // A turned edge splits the quad along A1-D1, a plain one along A-D. All four triangles are wound
  // the same way round, so their normals point to the same side of the surface and can be summed.
  // bInverted is not applied here; GetVertexNormal does that.
  if (GetEdgeTurnBitmap(X, Y)) {
    N1 = FPlane(A, A1, D1);
    N2 = FPlane(D1, A1, D);
  } else {
    N1 = FPlane(A, A1, D);
    N2 = FPlane(A, D, D1);
  }
}

FVector ATerrainInfo::GetVertexNormal(INT X, INT Y) const {
  FVector Sum(0.f, 0.f, 0.f), N1, N2;
  // A vertex touches up to four quads, and these flags leave out those beyond the right and bottom
  // edges. An inner vertex sums four quads, one on a side two, and a corner one.
  const UBOOL bRight = X < HeightmapX - 1, bDown = Y < HeightmapY - 1;
  // Adds both triangles of a quad, even where only one of them touches the vertex.
  auto Add = [&](INT QX, INT QY) {
    GetVertexNormal_Pos(N1, N2, QX, QY);
    Sum += N1 + N2;
  };
  if (bRight && bDown)
    Add(X, Y);
  if (X > 0 && bDown)
    Add(X - 1, Y);
  if (Y > 0 && bRight)
    Add(X, Y - 1);
  if (X > 0 && Y > 0)
    Add(X - 1, Y - 1);
  // SafeNormal turns a zero sum into a zero vector instead of dividing by zero, which is also the
  // result when no quad could be added.
  const FVector N = Sum.SafeNormal();
  return (TerrainFlags & bInverted) ? -N : N;
}

FColor ATerrainInfo::GetInterpolatedColor(INT i, INT j, INT k) const {
  // Opaque black stands for "no colour" both here, before any vertex stream exists, and below,
  // when an index is out of range.
  if (VertexStreams.Num() == 0)
    return FColor(0, 0, 0, 255);
  const auto& V = VertexStreams(0).Vertices;
  const INT n = V.Num();
  if (i < 0 || j < 0 || k < 0 || i >= n || j >= n || k >= n)
    return FColor(0, 0, 0, 255);
  return FColor((BYTE)((V(i).R + V(j).R + V(k).R) / 3), (BYTE)((V(i).G + V(j).G + V(k).G) / 3),
                (BYTE)((V(i).B + V(j).B + V(k).B) / 3), 255);
}

INT ATerrainInfo::NumUsedLayers() const {
  // Counting stops at the first layer that lacks a texture or an alpha map. If layers 0, 1 and 3
  // are complete but 2 is not, the result is 2, so used layers must be kept without gaps.
  INT n = 0;
  while (n < MaxLayers && Layers[n].Texture && Layers[n].AlphaMap) n++;
  return n;
}

void ATerrainInfo::CheckComputeDataOnLoad() {
  // PostLoad sets this flag. It is cleared once Update returns, so later calls do nothing until
  // another load sets it again.
  if (!(DataFlags & DF_Pending))
    return;
  Update(0.f, 0, 0, 0, 0, 0);
  DataFlags &= ~DF_Pending;
}

UPrimitive* ATerrainInfo::GetPrimitive() {
  // A terrain without sectors has no grid to collide with and behaves as a plain actor.
  if (Sectors.Num() == 0)
    return AActor::GetPrimitive();
  if (!Primitive) {
    // Made on first use and then kept. Info must be set at once, because the primitive's checks
    // report no hit while it is null.
    Primitive = (UTerrainPrimitive*)StaticConstructObject(UTerrainPrimitive::StaticClass(), this);
    Primitive->Info = this;
  }
  return Primitive;
}

FString ATerrainInfo::HeightTextureFault(UBOOL bStoredGrid) const {
  // Returns the reason the texture cannot be used, or a string of no length if there is nothing to
  // refuse, which covers having no texture at all. Callers test Len().
  UTexture* Heights = HeightmapTexture;
  if (!Heights)
    return FString();
  // Bytes a texel of the formats heights are read from (others read 0).
  const INT TexelBytes = Heights->Format == TEXF_G16 ? 2
                         : Heights->Format == TEXF_P8 || Heights->Format == TEXF_L8 || Heights->Format == TEXF_A8 ||
                                 Heights->Format == TEXF_AL8
                             ? 1
                             : 0;
  // Multiplied in 64 bits, since 65536 x 65536 would wrap to 0 in 32 bits and pass as an empty
  // grid.
  const SQWORD Points = (SQWORD)Heights->USize * Heights->VSize;
  const SQWORD Bytes = Points * TexelBytes;
  if (Heights->USize <= 0 || Heights->VSize <= 0 || Points > 0x7FFFFFFF || Bytes > 0x7FFFFFFF)
    return FString::Printf("its size %i x %i overflows", Heights->USize, Heights->VSize);
  // The grid's bitmaps and sectors live in 16-bit arrays.
  const INT n = Clamp(SectorSize, 2, 256);
  if (Points / 32 > TArray<DWORD>::Limit)
    return FString::Printf("its %i x %i points need more bitmap words than the %i an array holds", Heights->USize,
                           Heights->VSize, TArray<DWORD>::Limit);
  if ((SQWORD)(Heights->USize / n) * (Heights->VSize / n) > TArray<UTerrainSector*>::Limit)
    return FString::Printf("its %i x %i points make more sectors of %i than the %i an array holds", Heights->USize,
                           Heights->VSize, n, TArray<UTerrainSector*>::Limit);
  // Applies to loaded terrains, whose stored grid size must still match the texture. SetupSectors
  // skips it.
  if (bStoredGrid && (Heights->USize != HeightmapX || Heights->VSize != HeightmapY))
    return FString::Printf("its size %i x %i is not the grid's %i x %i", Heights->USize, Heights->VSize, HeightmapX,
                           HeightmapY);
  // A format that heights are not read from has a byte count of 0 and needs no data. For the
  // others the mip is loaded first, because an unloaded one would seem to hold too little. A 256 x
  // 256 TEXF_G16 texture must hold 131072 bytes.
  if (Bytes > 0) {
    INT Held = 0;
    if (Heights->Mips.Num() > 0) {
      Heights->Mips(0).DataArray.Load();
      Held = Heights->Mips(0).DataArray.Num();
    }
    if (Held < Bytes)
      return FString::Printf("its first mip holds %i bytes, less than its %i x %i texels", Held, Heights->USize,
                             Heights->VSize);
  }
  return FString();
}

namespace {

UBOOL FiniteVector(const FVector& V) { return std::isfinite(V.X) && std::isfinite(V.Y) && std::isfinite(V.Z); }

UBOOL FiniteCoords(const FCoords& C) {
  return FiniteVector(C.Origin) && FiniteVector(C.XAxis) && FiniteVector(C.YAxis) && FiniteVector(C.ZAxis);
}

// Whether A and B agree to a float's rounding (relative to their size).
UBOOL Agree(FLOAT A, FLOAT B) { return std::fabs(A - B) <= 1e-4f * Max(1.f, Max(std::fabs(A), std::fabs(B))); }

// The tolerance is 1e-4 of the larger value, but at least 1e-4: 30000 and 30002 agree, as about 3
// is allowed, while 1 and 1.01 do not. A NaN agrees with nothing, but an infinity would agree with
// any finite number, so callers check that values are finite first.
UBOOL AgreeVector(const FVector& A, const FVector& B) { return Agree(A.X, B.X) && Agree(A.Y, B.Y) && Agree(A.Z, B.Z); }

UBOOL AgreeCoords(const FCoords& A, const FCoords& B) {
  return AgreeVector(A.Origin, B.Origin) && AgreeVector(A.XAxis, B.XAxis) && AgreeVector(A.YAxis, B.YAxis) &&
         AgreeVector(A.ZAxis, B.ZAxis);
}

}  // namespace

void ATerrainInfo::RefuseDamagedData() {
  // The height texture: its size, its first mip's bytes, the stored grid.
  if (UTexture* Heights = HeightmapTexture) {
    // The checks run in this order because later ones rely on earlier results: the texture decides
    // whether there is a grid, the grid gives the sector counts, and the counts decide which
    // sectors can stay.
    const FString Why = HeightTextureFault(1);
    if (Why.Len()) {
      GWarn->Logf(NAME_Warning, "Terrain %s: HeightmapTexture %s refused: %s", *GetPathName(),
                  *Heights->GetPathName(), *Why);
      HeightmapTexture = nullptr;
    }
  }
  // The scale: a grid step of no length, or of no finite one, has no grid.
  const UBOOL bScale = FiniteVector(TerrainScale) && TerrainScale.X != 0.f && TerrainScale.Y != 0.f &&
                       TerrainScale.Z != 0.f;
  if (HeightmapTexture && !bScale) {
    GWarn->Logf(NAME_Warning, "Terrain %s: TerrainScale (%g, %g, %g) refused: a grid step must be finite and not 0",
                *GetPathName(), TerrainScale.X, TerrainScale.Y, TerrainScale.Z);
    HeightmapTexture = nullptr;
  }
  // Without a height texture the grid has no size and no sectors.
  if (!HeightmapTexture) {
    // Zeroed before the coordinate checks, so that CalcCoords and the texture and sector checks
    // below see an empty grid rather than the stored one.
    HeightmapX = HeightmapY = SectorsX = SectorsY = 0;
    Sectors.Empty();
  }
  // The stored coordinate systems: ToWorld finite with TerrainScale's axes
  // (else both are made again from TerrainScale and Location), ToHeightmap
  // its inverse (else made again as that).
  if (bScale) {
    const FCoords Axes(FVector(0.f, 0.f, 0.f), FVector(TerrainScale.X, 0.f, 0.f), FVector(0.f, TerrainScale.Y, 0.f),
                       FVector(0.f, 0.f, TerrainScale.Z / 256.f));
    // The origin is tested for being finite but not compared with Location. PostLoad treats
    // ToWorld as the authority and moves Location to suit it.
    if (!FiniteCoords(ToWorld) || !AgreeVector(ToWorld.XAxis, Axes.XAxis) || !AgreeVector(ToWorld.YAxis, Axes.YAxis) ||
        !AgreeVector(ToWorld.ZAxis, Axes.ZAxis)) {
      GWarn->Logf(NAME_Warning,
                  "Terrain %s: ToWorld refused: it is not a finite grid of TerrainScale (%g, %g, %g); made again from "
                  "TerrainScale and Location",
                  *GetPathName(), TerrainScale.X, TerrainScale.Y, TerrainScale.Z);
      CalcCoords();
    } else if (!FiniteCoords(ToHeightmap) || !AgreeCoords(ToHeightmap, ToWorld.Inverse())) {
      GWarn->Logf(NAME_Warning, "Terrain %s: ToHeightmap refused: it is not ToWorld's inverse; made again as that",
                  *GetPathName());
      ToHeightmap = ToWorld.Inverse();
    }
  }
  // The sector counts are the grid's in sectors of SectorSize, and the
  // sectors one for each (traces and projectors find a sector by its column
  // and row).
  if (HeightmapTexture) {
    const INT n = Clamp(SectorSize, 2, 256);
    const INT CountX = HeightmapX / n, CountY = HeightmapY / n;
    if (SectorsX != CountX || SectorsY != CountY) {
      GWarn->Logf(NAME_Warning,
                  "Terrain %s: SectorsX, SectorsY %i x %i refused: the %i x %i grid in sectors of %i has %i x %i; "
                  "those are used",
                  *GetPathName(), SectorsX, SectorsY, HeightmapX, HeightmapY, n, CountX, CountY);
      SectorsX = CountX;
      SectorsY = CountY;
    }
    // The counts above may just have been corrected, so the array is compared with the corrected
    // ones.
    if (Sectors.Num() != SectorsX * SectorsY) {
      GWarn->Logf(NAME_Warning, "Terrain %s: Sectors refused: %i sectors where the grid has %i x %i", *GetPathName(),
                  Sectors.Num(), SectorsX, SectorsY);
      Sectors.Empty();
    }
  }
  for (INT l = 0; l < DecoLayers.Num(); l++) {
    UTexture* Density = DecoLayers(l).DensityTexture;
    if (!Density)
      continue;
    // The grid's points are rescaled to its texels in 32 bits.
    FString Why;
    // The product is what has to fit, not the texture size alone. A density texture 4096 wide on a
    // grid 1024 wide gives 4194304, well inside 32 bits.
    if (Density->USize <= 0 || Density->VSize <= 0 || (SQWORD)Density->USize * HeightmapX > 0x7FFFFFFF ||
        (SQWORD)Density->VSize * HeightmapY > 0x7FFFFFFF)
      Why = FString::Printf("its size %i x %i does not fit the grid's %i x %i", Density->USize, Density->VSize,
                            HeightmapX, HeightmapY);
    else
      Why = OrbAlphaTextureFault(Density);
    if (Why.Len()) {
      GWarn->Logf(NAME_Warning, "Terrain %s: DecoLayers[%i].DensityTexture %s refused: %s", *GetPathName(), l,
                  *Density->GetPathName(), *Why);
      // Only the texture is dropped. The layer stays, so the other layers keep their index.
      DecoLayers(l).DensityTexture = nullptr;
    }
  }
  for (INT i = 0; i < Sectors.Num(); i++) {
    UTerrainSector* Sector = Sectors(i);
    if (!Sector)
      continue;
    FString Why;
    if (!Sector->Info)
      Why = "it names no terrain";
    else if (Sector->Info != this)
      Why = "it belongs to another terrain";
    else if (!Sector->LiesInGrid())
      Why = FString::Printf("its %i x %i quads at %i, %i do not lie in the %i x %i grid", Sector->QuadsX,
                            Sector->QuadsY, Sector->OffsetX, Sector->OffsetY, HeightmapX, HeightmapY);
    if (Why.Len()) {
      GWarn->Logf(NAME_Warning, "Terrain %s: Sectors[%i] %s refused: %s", *GetPathName(), i, *Sector->GetPathName(),
                  *Why);
      // The entry is nulled, not removed, since removal would shift later sectors away from the
      // index their column and row give. Code that walks Sectors must therefore accept null
      // entries.
      Sectors(i) = nullptr;
    }
  }
}

void ATerrainInfo::PostLoad() {
  AActor::PostLoad();
  RefuseDamagedData();
  const FVector Centre =
      FVector((FLOAT)(HeightmapX / 2), (FLOAT)(HeightmapY / 2), 32767.f).TransformPointBy(ToWorld);
  // Location is corrected from the stored grid, not the other way round. A squared distance up to
  // 5, a little over 2 units, passes as rounding and leaves Location untouched.
  if ((Location - Centre).SizeSquared() > 5.f)
    Location = Centre;
  // Bitmaps of another size than the grid's are refilled: visible, plain.
  RefitBitmap(QuadVisibilityBitmap, 0xFFFFFFFFu);
  RefitBitmap(EdgeTurnBitmap, 0u);
  // Nothing is computed yet. The flag leaves that to CheckComputeDataOnLoad.
  DataFlags |= DF_Pending;
}

void ATerrainInfo::PostLevelLoad() {
  // Work that reads texels belongs before the unloads below, since reading a mip after them loads
  // it again.
  CalcDomMaterials();
  auto Unload = [](UTexture* Texture) {
    if (Texture && Texture->Mips.Num() > 0)
      Texture->Mips(0).DataArray.Unload();
  };
  Unload(HeightmapTexture);
  for (INT i = 0; i < DecoLayers.Num(); i++) {
    Unload(DecoLayers(i).ExtraTexture0);
    Unload(DecoLayers(i).DensityTexture);
    Unload(DecoLayers(i).ExtraTexture1);
    Unload(DecoLayers(i).ExtraTexture2);
  }
  for (FTerrainLayer& Layer : Layers) Unload(Layer.AlphaMap);
}

void ATerrainInfo::PostEditChange() {
  AActor::PostEditChange();
  if (XLevel)
    XLevel->UpdateTerrainArrays();
  DecoLayerData.Empty();
  RenderCombinations.Empty();
  // Must come before CalcCoords, which takes half of the HeightmapX and HeightmapY set here to
  // centre the grid. Update comes last, so it works from the new sectors and coordinates.
  SetupSectors();
  CalcCoords();
  Update(0.f, 0, 0, 0, 0, 0);
}

void ATerrainInfo::Destroy() {
  if (XLevel)
    XLevel->UpdateTerrainArrays();
  if (DecoSectorOrder) {
    // The block goes back to GMalloc, so whatever fills DecoSectorOrder must allocate it there.
    GMalloc->Free(DecoSectorOrder);
    DecoSectorOrder = nullptr;
  }
  delete DistanceFadeStream;
  DistanceFadeStream = nullptr;
  AActor::Destroy();
}

void ATerrainInfo::Serialize(FArchive& Ar) {
  AActor::Serialize(Ar);
  // Clears the mark on loading, so a terrain read from a package does not count as already
  // generated.
  if (Ar.IsLoading())
    DataFlags &= ~DF_Generated;
  if (Ar.IsLoading() || Ar.IsSaving()) {
    // From here to the return is the stored form of a terrain. The order and types of these fields
    // are the package format, so moving, adding or removing one would misread existing maps.
    Ar << reinterpret_cast<TArray<UObject*>&>(Sectors);
    // A reference to anything but a sector is dropped.
    for (INT i = 0; i < Sectors.Num(); i++)
      if (Sectors(i) && !Sectors(i)->IsA(UTerrainSector::StaticClass()))
        Sectors(i) = nullptr;
    // Two arrays of older packages, read and dropped, written empty: the
    // vertex positions and the pairs of triangle normals.
    TArray<FVector, INT, 2147483616> OldVertices;
    TArray<FTerrainNormalPair, INT, 2147483616> OldNormalPairs;
    // The two sector counts lie between the old arrays in the stream, which is why the arrays are
    // still read although their contents are thrown away.
    Ar << OldVertices << SectorsX << SectorsY << OldNormalPairs;
    Ar << ToWorld << ToHeightmap << HeightmapX << HeightmapY;
    Ar << VertexColors;
    if (Ar.IsLoading())
      CheckComputeDataOnLoad();
    return;
  }
  // Reference collection and memory counting visit every member.
  Ar << *(UObject**)&HeightmapTexture << TerrainScale;
  // Counts the fixed array as one block, then visits just the object pointers inside it.
  Ar.CountBytes(sizeof(Layers), sizeof(Layers));
  for (FTerrainLayer& Layer : Layers) Ar << *(UObject**)&Layer.Texture << *(UObject**)&Layer.AlphaMap;
  Ar << DecoLayers;
  // The layer operator only counts bytes, so the objects a layer holds are visited here. An object
  // pointer added to FDecorationLayer needs a place in this list, or the collector will not see
  // that reference.
  for (INT i = 0; i < DecoLayers.Num(); i++) {
    FDecorationLayer& L = DecoLayers(i);
    Ar << *(UObject**)&L.ExtraTexture0 << *(UObject**)&L.DensityTexture << *(UObject**)&L.ExtraTexture1
       << *(UObject**)&L.DecoMesh << *(UObject**)&L.ExtraTexture2;
  }
  Ar << DecoHeightOffset << DecoDistanceScale << SunlightColor << AmbientColor << TerrainFlags << DataFlags;
  Ar << DecoLayerData << reinterpret_cast<TArray<UObject*>&>(Sectors) << HeightmapX << HeightmapY << SectorsX << SectorsY;
  Ar << *(UObject**)&Primitive << ToWorld << ToHeightmap;
  Ar << QuadVisibilityBitmap << EdgeTurnBitmap << RenderCombinations << VertexStreams << WeightStreams
     << VertexColors;
  Ar << reinterpret_cast<TArray<UObject*, INT, 2147483616>&>(QuadDomMaterialBitmap) << *(UObject**)&DecoMaterial;
}

FRenderCaps* ATerrainInfo::GetRenderCaps() const {
  // Null when the terrain is in no level or the level has no engine or render device, so callers
  // must check the result.
  URenderDevice* Device = XLevel && XLevel->Engine ? XLevel->Engine->RenderDevice : nullptr;
  return Device ? Device->GetRenderCaps() : nullptr;
}

// ---------------------------------------------------------------------------
// Sectors

UBOOL UTerrainSector::LiesInGrid() const {
  // Quads exist for x < HeightmapX - 1 and y < HeightmapY - 1.
  return Info && QuadsX >= 0 && QuadsY >= 0 && OffsetX >= 0 && OffsetY >= 0 &&
         (SQWORD)OffsetX + QuadsX < Info->HeightmapX && (SQWORD)OffsetY + QuadsY < Info->HeightmapY;
}

// Turns a sector's own vertex position into an index for the whole grid, the form
// ATerrainInfo::Vertices takes. With offsets 16 and 32 in a grid 256 wide, local (3, 1) gives 33 *
// 256 + 19 = 8467. Info must not be null.
INT UTerrainSector::GetGlobalVertex(INT X, INT Y) const { return (Y + OffsetY) * Info->HeightmapX + X + OffsetX; }

// Worked out on the whole grid, so two neighbouring sectors get the same normal for a vertex on
// their common border and no seam shows in the lighting.
FVector UTerrainSector::GetVertexNormal(INT X, INT Y) const { return Info->GetVertexNormal(X + OffsetX, Y + OffsetY); }

void UTerrainSector::Destroy() {
  // The sector owns these records but only shares their render info, so it deletes the first and
  // gives up one reference to the second. The reference has to go first, as the pointer to it lies
  // in the record.
  for (INT i = 0; i < Projectors.Num(); i++)
    if (FStaticProjectorInfo* Record = Projectors(i)) {
      if (Record->RenderInfo)
        Record->RenderInfo->RemoveReference();
      delete Record;
    }
  Projectors.Empty();
  UObject::Destroy();
}

void UTerrainSector::Serialize(FArchive& Ar) {
  UObject::Serialize(Ar);
  Ar << *(UObject**)&Info << QuadsX << QuadsY << OffsetX << OffsetY << BoundingBox << LightInfos;
  // Packages end here: index buffer, render passes and projectors are not stored. The rest is for
  // reference collection and memory counting.
  if (Ar.IsLoading() || Ar.IsSaving())
    return;
  Ar << IndexBuffer << RenderPasses;
  for (INT i = 0; i < Projectors.Num(); i++)
    if (FStaticProjectorInfo* Record = Projectors(i)) {
      Ar.CountBytes(sizeof(FStaticProjectorInfo), sizeof(FStaticProjectorInfo));
      // Objects used by a projector's render info are reached through this call, as the record
      // itself only has its bytes counted.
      if (Record->RenderInfo)
        Record->RenderInfo->SerializeReferences(Ar);
    }
}

// ---------------------------------------------------------------------------
// Collision primitive

void UTerrainPrimitive::Serialize(FArchive& Ar) {
  UPrimitive::Serialize(Ar);
  // Keeps the terrain visible to the collector as long as the primitive refers to it.
  Ar << *(UObject**)&Info;
}

UBOOL UTerrainPrimitive::PointCheck(FCheckResult& Result, AActor* Owner, const FVector& Location,
                                    const FVector& Extent, DWORD ExtraNodeFlags) {
  // A result of 1 means no hit, so a primitive without a terrain blocks nothing. Owner and
  // ExtraNodeFlags are not passed on.
  return Info ? Info->PointCheck(Result, Location, Extent, 0) : 1;
}

UBOOL UTerrainPrimitive::LineCheck(FCheckResult& Result, AActor* Owner, const FVector& End, const FVector& Start,
                                   const FVector& Extent, DWORD ExtraNodeFlags, DWORD TraceFlags) {
  // Follows the same rule as PointCheck, with 1 for a clear line. TraceFlags reach the terrain;
  // Owner and ExtraNodeFlags do not.
  return Info ? Info->LineCheck(Result, End, Start, Extent, TraceFlags, 0) : 1;
}
