// What a terrain generates from its stored data on first use: the layers'
// texture matrices, the grid's vertex stream, one weight stream per used
// layer (alpha read straight from GX-tiled textures), the dominant material
// of each quad, and per sector its bounds, layer passes and quad indices.
#include <cstring>

#include "Core/Object/Class.h"
#include "Engine/Game/Engine.h"
#include "Engine/Game/Level.h"
#include "Engine/Render/RenderDevice.h"
#include "Engine/Render/Texture.h"
#include "Engine/World/TerrainInfo.h"
#include "Platform/Host/ByteOrder.h"

// ---------------------------------------------------------------------------
// Streams and index buffers

INT FTerrainVertexStream::GetComponents(FVertexComponent* Components) {
  Components[0] = {CT_PackedTerrainPosition, FVF_Position};
  Components[1] = {CT_PackedTerrainColor, FVF_Diffuse};
  return 2;
}

void FTerrainVertexStream::GetStreamData(void* Dest) { appMemcpy(Dest, Vertices.GetData(), (size_t)GetSize()); }

void* FTerrainVertexStream::GetStaticData() {
  appMemFlush(Vertices.GetData(), (size_t)GetSize());
  return Vertices.GetData();
}

FArchive& operator<<(FArchive& Ar, FTerrainVertexStream& S) {
  Ar.CountBytes(S.Vertices.Num() * sizeof(FTerrainVertex), S.Vertices.Num() * sizeof(FTerrainVertex));
  return Ar;
}

INT FTerrainWeightStream::GetComponents(FVertexComponent* Components) {
  Components[0].Type = CT_Byte;
  // Slots past 7 have no texture coordinate: the function stays unset.
  Components[0].Function = Slot >= 0 && Slot < 8 ? (EFixedVertexFunction)(FVF_LayerWeight0 + Slot)
                                                 : (EFixedVertexFunction)0;
  return 1;
}

void FTerrainWeightStream::GetStreamData(void* Dest) { appMemcpy(Dest, Weights.GetData(), (size_t)Weights.Num()); }

void* FTerrainWeightStream::GetStaticData() {
  appMemFlush(Weights.GetData(), (size_t)Weights.Num());
  return Weights.GetData();
}

FArchive& operator<<(FArchive& Ar, FTerrainWeightStream& S) {
  Ar.CountBytes(S.Weights.Num(), S.Weights.Num());
  return Ar;
}

void FTerrainSectorIndexBuffer::GetContents(void* Dest) { appMemcpy(Dest, Indices.GetData(), 2 * (size_t)NumIndices); }

void* FTerrainSectorIndexBuffer::GetStaticData() {
  appMemFlush(Indices.GetData(), 2 * (size_t)NumIndices);
  return Indices.GetData();
}

void FTerrainSectorIndexBuffer::Reset() {
  Indices.SetEmptyKeepSlack();
  NumQuads = NumIndices = MinIndex = MaxIndex = 0;
}

FArchive& operator<<(FArchive& Ar, FTerrainSectorIndexBuffer& B) {
  Ar.CountBytes(2 * B.Indices.Num(), 2 * B.Indices.Num());
  return Ar;
}

// ---------------------------------------------------------------------------
// Alpha texels

namespace {

// Offsets of a texel in GX's tiled layouts (W the image width): 8 x 4 blocks of
// 32 bytes for 8-bit texels, 4 x 4 blocks of 32 bytes for 16-bit ones, and
// 4 x 4 blocks of 64 bytes whose first half holds the AR pairs for RGBA8. A
// row of blocks covers the width rounded up to whole blocks, as the image is
// laid out: a width that is no multiple of the block's (a 33-point grid's
// alpha map) would otherwise read each row of blocks from the wrong place.
DWORD TexelOffset8(DWORD X, DWORD Y, DWORD W) {
  return ((X >> 3) + (Y >> 2) * ((W + 7) >> 3)) * 32 + (X & 7) + (Y & 3) * 8;
}
DWORD TexelOffset16(DWORD X, DWORD Y, DWORD W) {
  return ((X >> 2) + (Y >> 2) * ((W + 3) >> 2)) * 32 + ((X & 3) + (Y & 3) * 4) * 2;
}
DWORD TexelOffsetAR(DWORD X, DWORD Y, DWORD W) {
  return ((X >> 2) + (Y >> 2) * ((W + 3) >> 2)) * 64 + ((X & 3) + (Y & 3) * 4) * 2;
}

constexpr INT kTplHeaderSize = 0x40;

}  // namespace

namespace {

// The alpha texels of one texture read straight from the GX-tiled bytes of
// its first mip, the header read once: loops over many texels of one map
// (weight generation) pay for it once.
class FOrbAlphaTexels {
public:
  explicit FOrbAlphaTexels(UTexture* Texture) {
    if (!Texture || Texture->Format != TEXF_TPL_NATIVE || Texture->Mips.Num() == 0)
      return;
    TLazyArray<BYTE>& Bytes = Texture->Mips(0).DataArray;
    Bytes.Load();
    Size = Bytes.Num();
    if (Size < kTplHeaderSize)
      return;
    Data = Bytes.GetData();
    Width = HostReadBE16(Data + 0x16);
    Format = HostReadBE32(Data + 0x18);
  }

  // Alpha 0..255 of texel (X, Y); 0 without a native texture and past its
  // bytes.
  INT Read(DWORD X, DWORD Y) const {
    INT Alpha = 0;
    ReadRow(Y, X, X + 1, [&](DWORD, INT A) { Alpha = A; });
    return Alpha;
  }

  // Calls Out(X, alpha) for X from X0 up to X1 on row Y: the format is
  // looked up once a row.
  template <class TOut>
  void ReadRow(DWORD Y, DWORD X0, DWORD X1, TOut&& Out) const {
    if (!Data) {
      for (DWORD X = X0; X < X1; X++) Out(X, 0);
      return;
    }
    switch (Format) {
      case 1:  // I8: a row's eight texels of a block lie side by side
        for (DWORD X = X0; X < X1;) {
          const DWORD Block = TexelOffset8(X & ~7u, Y, Width);
          const DWORD End = Min<DWORD>(X1, (X | 7u) + 1);
          if (End - X == 8 && (QWORD)Block + 8 + kTplHeaderSize <= (QWORD)Size) {
            // A whole row of a block within the bytes: no texel to check.
            const BYTE* Texels = Data + kTplHeaderSize + Block;
            for (DWORD i = 0; i < 8; i++) Out(X + i, (INT)Texels[i]);
            X = End;
            continue;
          }
          for (; X < End; X++) Out(X, At(Block + (X & 7)));
        }
        break;
      case 3:  // IA8: alpha is the first byte
        for (DWORD X = X0; X < X1; X++) Out(X, At(TexelOffset16(X, Y, Width)));
        break;
      case 5:  // RGB5A3: an opaque texel (top bit set) has no alpha bits
        for (DWORD X = X0; X < X1; X++) {
          const INT First = At(TexelOffset16(X, Y, Width));
          Out(X, (First & 0x80) ? 255 : ((First >> 4) & 7) * 255 / 7);
        }
        break;
      case 6:  // RGBA8: the alpha of the AR pair
        for (DWORD X = X0; X < X1; X++) Out(X, At(TexelOffsetAR(X, Y, Width)));
        break;
      default:
        for (DWORD X = X0; X < X1; X++) Out(X, 255);
        break;
    }
  }

private:
  const BYTE* Data = nullptr;
  INT Size = 0;
  DWORD Width = 0, Format = 0;

  // A texel past the image (or its bytes) reads 0 rather than whatever lies
  // beyond the mip.
  INT At(DWORD Offset) const {
    return (QWORD)Offset + kTplHeaderSize < (QWORD)Size ? Data[kTplHeaderSize + Offset] : 0;
  }
};

}  // namespace

FString OrbAlphaTextureFault(UTexture* Texture) {
  if (!Texture || Texture->Format != TEXF_TPL_NATIVE || Texture->Mips.Num() == 0)
    return FString();
  TLazyArray<BYTE>& Bytes = Texture->Mips(0).DataArray;
  Bytes.Load();
  const INT Size = Bytes.Num();
  if (Size < kTplHeaderSize)
    return FString::Printf("its first mip holds %i bytes, less than an image header", Size);
  const BYTE* Data = Bytes.GetData();
  const DWORD Width = HostReadBE16(Data + 0x16), Height = HostReadBE16(Data + 0x14);
  if ((INT)Width != Texture->USize || (INT)Height != Texture->VSize)
    return FString::Printf("its image is %u x %u texels, its size %i x %i", Width, Height, Texture->USize,
                           Texture->VSize);
  // Blocks of 8 x 4 texels for 8-bit formats, 4 x 4 for the others.
  QWORD Image = 0;
  switch (HostReadBE32(Data + 0x18)) {
    case 1: Image = (QWORD)((Width + 7) & ~7u) * ((Height + 3) & ~3u); break;
    case 3:
    case 5: Image = (QWORD)((Width + 3) & ~3u) * ((Height + 3) & ~3u) * 2; break;
    case 6: Image = (QWORD)((Width + 3) & ~3u) * ((Height + 3) & ~3u) * 4; break;
    default: break;  // read as 255 without a byte of the image
  }
  if (Image + kTplHeaderSize > (QWORD)Size)
    return FString::Printf("its first mip holds %i bytes, less than its %u x %u image", Size, Width, Height);
  return FString();
}

INT GetOrbTexelAlpha(UTexture* Texture, FLOAT U, FLOAT V) {
  return FOrbAlphaTexels(Texture).Read((DWORD)appFastTruncate(U), (DWORD)appFastTruncate(V));
}

INT ATerrainInfo::GetLayerAlpha(INT X, INT Y, INT Layer, UTexture* Texture) const {
  if (!Texture)
    Texture = Layer == -1 ? HeightmapTexture : (Layer >= 0 && Layer < MaxLayers ? Layers[Layer].AlphaMap : nullptr);
  if (!Texture)
    return 0;
  if (Layer != -2 && HeightmapX > 0 && HeightmapY > 0) {
    // In 64 bits: a point times a texture size may pass 32 bits.
    X = (INT)((SQWORD)X * Texture->USize / HeightmapX);
    Y = (INT)((SQWORD)Y * Texture->VSize / HeightmapY);
  }
  return GetOrbTexelAlpha(Texture, (FLOAT)X, (FLOAT)Y);
}

// ---------------------------------------------------------------------------
// Generation

namespace {
FMatrix TransposeOf(const FMatrix& M) {
  FMatrix T;
  for (INT i = 0; i < 4; i++)
    for (INT j = 0; j < 4; j++) T.M[i][j] = M.M[j][i];
  return T;
}

void LoadFirstMip(UTexture* Texture) {
  if (Texture && Texture->Mips.Num() > 0)
    Texture->Mips(0).DataArray.Load();
}
}  // namespace

void ATerrainInfo::CalcLayerTexCoords() {
  for (FTerrainLayer& Layer : Layers) {
    if (!Layer.Texture || !Layer.AlphaMap)
      continue;
    UTexture* Alpha = Layer.AlphaMap;
    if (Alpha->USize != HeightmapX || Alpha->VSize != HeightmapY) {
      Alpha->Format = TEXF_AL8;
      Alpha->Init(HeightmapX, HeightmapY);
    }
    if (Alpha->Format == TEXF_P8 && Alpha->Palette)
      for (INT i = 0; i < Alpha->Palette->Colors.Num() && i < 256; i++)
        Alpha->Palette->Colors(i).A = Alpha->Palette->Colors(i).R;
    if (Abs(Layer.UScale) < 0.0001f)
      Layer.UScale = 1.f;
    if (Abs(Layer.VScale) < 0.0001f)
      Layer.VScale = 1.f;
    // The stored rotation is any float: truncated with saturation.
    FCoords T = GMath.UnitCoords / FRotator(0, appFastTruncate(Layer.MappingRotation), 0);
    T *= ToHeightmap.Transpose();
    T.XAxis /= Layer.UScale;
    T.YAxis /= Layer.VScale;
    T.Origin += FVector(Layer.UPan * Layer.UScale, Layer.VPan * Layer.VScale, 0.f).TransformVectorBy(ToWorld);
    if (Layer.MappingAxis == 1) {
      Exchange(T.Origin.Y, T.Origin.Z);
      Exchange(T.Origin.X, T.Origin.Z);
      Exchange(T.XAxis.X, T.XAxis.Z);
      Exchange(T.YAxis.X, T.YAxis.Y);
      Exchange(T.ZAxis.Y, T.ZAxis.Z);
    } else if (Layer.MappingAxis == 2) {
      Exchange(T.Origin.X, T.Origin.Z);
      Exchange(T.XAxis.X, T.XAxis.Z);
      Exchange(T.ZAxis.X, T.ZAxis.Z);
    }
    T = T * (GMath.UnitCoords / Layer.LayerRotation);
    Layer.TextureMatrix = TransposeOf(ToWorld.Matrix() * T.Matrix());
  }
}

void ATerrainInfo::GenerateVertices(INT StartX, INT StartY, INT EndX, INT EndY) {
  if (!HeightmapTexture || VertexColors.Num() == 0)
    return;
  const INT Count = HeightmapX * HeightmapY;
  if (Count > MaxGridPoints)
    return;
  LoadFirstMip(HeightmapTexture);
  if (VertexStreams.Num() == 0 || VertexStreams(0).Vertices.Num() != Count) {
    VertexStreams.Empty();
    FTerrainVertexStream* Stream = ::new (VertexStreams) FTerrainVertexStream;
    Stream->Vertices.AddZeroed(Count);
  }
  FTerrainVertexStream& Stream = VertexStreams(0);
  const FHeightReader Heights(*this);
  // Arrays and bounds read once: the vertices' 16-bit stores could alias
  // the counts.
  FTerrainVertex* const Points = Stream.Vertices.GetData();
  const FColor* const Colors = VertexColors.GetData();
  const INT NumColors = VertexColors.Num(), Width = HeightmapX;
  const INT X0 = Max(StartX, 0), X1 = Min(EndX, HeightmapX), Y1 = Min(EndY, HeightmapY);
  for (INT y = Max(StartY, 0); y < Y1; y++)
    for (INT x = X0; x < X1; x++) {
      const INT i = x + y * Width;
      FTerrainVertex& V = Points[i];
      V.X = (_WORD)x;
      V.Y = (_WORD)y;
      V.Z = (SWORD)(Heights.Read(x, y) - 32768);
      const FColor C = i < NumColors ? Colors[i] : FColor(0, 0, 0, 255);
      V.R = C.R;
      V.G = C.G;
      V.B = C.B;
    }
  Stream.IncRevision();
}

namespace {

typedef _WORD FWord8 __attribute__((vector_size(16)));
typedef BYTE FByte8 __attribute__((vector_size(8)));

// Lower[x] * (255 - Alpha[x]) / 255 for x from X0 up to X1, eight at a time.
// The product p is below 65026, where p / 255 is (p + 1 + (p >> 8)) >> 8:
// the sum stays below 65536, so it fits 16-bit lanes.
void ScaleWeights(BYTE* Lower, const BYTE* Alpha, INT X0, INT X1) {
  INT x = X0;
  for (; x + 8 <= X1; x += 8) {
    FByte8 L, A;
    std::memcpy(&L, Lower + x, 8);
    std::memcpy(&A, Alpha + x, 8);
    const FWord8 P = __builtin_convertvector(L, FWord8) * (255 - __builtin_convertvector(A, FWord8));
    const FByte8 Q = __builtin_convertvector((P + 1 + (P >> 8)) >> 8, FByte8);
    std::memcpy(Lower + x, &Q, 8);
  }
  for (; x < X1; x++) Lower[x] = (BYTE)(Lower[x] * (255 - Alpha[x]) / 255);
}

}  // namespace

void ATerrainInfo::GenerateWeightStreams(INT StartX, INT StartY, INT EndX, INT EndY) {
  if (!HeightmapTexture)
    return;
  // Without a vertex stream (no stored colours, or too many points) there is
  // nothing to weigh.
  if (VertexStreams.Num() == 0)
    return;
  const INT n = NumUsedLayers();
  const INT Count = VertexStreams(0).Vertices.Num();
  UBOOL bRefit = WeightStreams.Num() != n;
  for (INT k = 0; k < WeightStreams.Num() && !bRefit; k++) bRefit = WeightStreams(k).Weights.Num() != Count;
  if (bRefit) {
    WeightStreams.Empty();
    for (INT k = 0; k < n; k++) ::new (WeightStreams) FTerrainWeightStream;
    for (INT k = 0; k < n; k++) WeightStreams(k).Weights.AddZeroed(Count);
  }
  const INT X0 = Max(StartX, 0), Y0 = Max(StartY, 0);
  const INT X1 = Min(EndX, HeightmapX), Y1 = Min(EndY, HeightmapY);
  // The streams hold Count bytes each (refitted above); a vertex stream left
  // from another grid size (an edit of the height texture, whose colours are
  // gone) is weighed by no stream, the first included.
  const UBOOL bFits = Y1 <= Y0 || X1 <= X0 || (QWORD)(Y1 - 1) * HeightmapX + X1 <= (QWORD)Count;
  if (n > 0 && bFits)
    for (INT y = Y0; y < Y1; y++)
      for (INT x = X0; x < X1; x++) WeightStreams(0).Weights(x + y * HeightmapX) = 255;
  const FRenderCaps* Caps = GetRenderCaps();
  const UBOOL bScaleLower = Caps && Caps->Caps[6] > 0;
  BYTE* Weights[MaxLayers];
  for (INT k = 0; k < n; k++) Weights[k] = WeightStreams(k).Weights.GetData();
  for (INT k = 1; k < n && bFits; k++) {
    UTexture* Alpha = Layers[k].AlphaMap;
    LoadFirstMip(Alpha);
    const FOrbAlphaTexels Texels(Alpha);
    // A row of the layer's alpha, then each lower layer's row scaled by it:
    // plain loops over bytes.
    for (INT y = Y0; y < Y1; y++) {
      const SIZE_T RowStart = (SIZE_T)y * HeightmapX;
      BYTE* const Row = Weights[k] + RowStart;
      Texels.ReadRow((DWORD)y, (DWORD)X0, (DWORD)X1, [Row](DWORD x, INT a) { Row[x] = (BYTE)a; });
      if (bScaleLower)
        for (INT j = 0; j < k; j++) ScaleWeights(Weights[j] + RowStart, Row, X0, X1);
    }
  }
  for (INT k = 0; k < WeightStreams.Num(); k++) WeightStreams(k).IncRevision();
  VertexColors.Empty();
}

void ATerrainInfo::UpdateVertices(FLOAT Time, INT StartX, INT StartY, INT EndX, INT EndY) {
  const INT n = NumUsedLayers();
  for (INT k = 0; k < n; k++) LoadFirstMip(Layers[k].AlphaMap);
}

void ATerrainInfo::Update(FLOAT Time, INT StartX, INT StartY, INT EndX, INT EndY, INT Relight) {
  if (EndX == 0)
    EndX = HeightmapX;
  if (EndY == 0)
    EndY = HeightmapY;
  if (HeightmapX * HeightmapY > MaxGridPoints && !(DataFlags & DF_Generated))
    GWarn->Logf(NAME_Warning, "Terrain %s has %i x %i points, more than %i: it has no vertices and is not drawn",
                *GetPathName(), HeightmapX, HeightmapY, MaxGridPoints);
  CalcLayerTexCoords();
  GenerateVertices(StartX, StartY, EndX, EndY);
  GenerateWeightStreams(StartX, StartY, EndX, EndY);
  UpdateVertices(Time, StartX, StartY, EndX, EndY);
  UpdateSectorTriangles(StartX, StartY, EndX, EndY, Relight);
  DataFlags |= DF_Generated;
}

void ATerrainInfo::UpdateSectorTriangles(INT StartX, INT StartY, INT EndX, INT EndY, INT Relight) {
  for (INT i = 0; i < Sectors.Num(); i++) {
    UTerrainSector* S = Sectors(i);
    if (S && S->OffsetX <= EndX && S->OffsetY <= EndY && S->OffsetX + S->QuadsX >= StartX &&
        S->OffsetY + S->QuadsY >= StartY)
      S->GenerateTriangles();
  }
}

INT ATerrainInfo::GetRenderCombinationNum(const TArray<INT>& LayerList) {
  for (INT i = 0; i < RenderCombinations.Num(); i++) {
    const TArray<INT>& Layers = RenderCombinations(i).Layers;
    UBOOL bSame = Layers.Num() == LayerList.Num();
    for (INT j = 0; j < Layers.Num() && bSame; j++) bSame = Layers(j) == LayerList(j);
    if (bSame)
      return i;
  }
  FTerrainRenderCombination* C = new (RenderCombinations) FTerrainRenderCombination;
  C->Layers = LayerList;
  return RenderCombinations.Num() - 1;
}

void ATerrainInfo::CalcDomMaterials() {
  QuadDomMaterialBitmap.Empty();
  const INT Count = HeightmapX * HeightmapY;
  if (Count <= 0)
    return;
  QuadDomMaterialBitmap.AddZeroed(Count);
  const INT n = NumUsedLayers();
  if (n == 0)
    return;
  FLOAT Weights[4][MaxLayers];
  for (INT y = 0; y < HeightmapY - 1; y++)
    for (INT x = 0; x < HeightmapX - 1; x++) {
      const INT Corners[4][2] = {{x, y}, {x + 1, y}, {x, y + 1}, {x + 1, y + 1}};
      for (INT c = 0; c < 4; c++) {
        Weights[c][0] = 1.f;
        for (INT k = 1; k < n; k++) {
          const FLOAT Alpha = (FLOAT)GetLayerAlpha(Corners[c][0], Corners[c][1], k, nullptr) / 255.f;
          Weights[c][k] = Alpha;
          for (INT j = 0; j < k; j++) Weights[c][j] *= 1.f - Alpha;
        }
      }
      FLOAT Best = 0.f;
      UMaterial* Dominant = nullptr;
      for (INT k = 0; k < n; k++) {
        const FLOAT Sum = Weights[0][k] + Weights[1][k] + Weights[2][k] + Weights[3][k];
        if (Sum > Best) {
          Best = Sum;
          Dominant = Layers[k].Texture;
        }
      }
      QuadDomMaterialBitmap(x + y * HeightmapX) = Dominant;
    }
}

// ---------------------------------------------------------------------------
// Sector triangles

UBOOL UTerrainSector::IsSectorAll(INT Layer, BYTE Alpha) const {
  const FOrbAlphaTexels Texels(Info->Layers[Layer].AlphaMap);
  for (INT y = OffsetY; y < OffsetY + QuadsY; y++)
    for (INT x = OffsetX; x < OffsetX + QuadsX; x++)
      if ((Texels.Read((DWORD)x, (DWORD)y) & 255) != Alpha)
        return 0;
  return 1;
}

void UTerrainSector::GenerateTriangles() {
  if (!Info)
    return;
  const INT HX = Info->HeightmapX;
  const ATerrainInfo::FHeightReader Heights(*Info);
  auto Point = [&](INT X, INT Y) {
    return Info->GridPoint(X + OffsetX, Y + OffsetY, Heights.Read(X + OffsetX, Y + OffsetY));
  };

  // The bounds are made with or without a render device: traces and
  // projectors read them, and an engine without a device (a server, a tool)
  // would otherwise find no terrain to hit. A local box, so the loop keeps
  // it in registers.
  const FVector P00 = Point(0, 0);
  FBox Bounds(P00, P00);
  // A point's world coordinate c is ((X - O.X) * A.X + (Y - O.Y) * A.Y) +
  // (H - O.Z) * A.Z for axis A of ToWorld (as TransformPointBy sums it): the
  // X terms are taken once per column, the Y terms once per row.
  const FCoords& W = Info->ToWorld;
  // Sectors are at most 256 quads wide; a wider stored one takes the heap
  // (an array as wide as the grid's rows may be).
  FVector Narrow[257];
  TArray<FVector, INT, 2147483616> Wide;
  FVector* Columns = Narrow;
  if (QuadsX >= 257) {
    Wide.Add(QuadsX + 1);
    Columns = Wide.GetData();
  }
  for (INT x = 0; x <= QuadsX; x++) {
    const FLOAT TX = (FLOAT)(x + OffsetX) - W.Origin.X;
    Columns[x] = FVector(TX * W.XAxis.X, TX * W.YAxis.X, TX * W.ZAxis.X);
  }
  for (INT y = 0; y <= QuadsY; y++) {
    const FLOAT TY = (FLOAT)(y + OffsetY) - W.Origin.Y;
    const FVector Row(TY * W.XAxis.Y, TY * W.YAxis.Y, TY * W.ZAxis.Y);
    for (INT x = 0; x <= QuadsX; x++) {
      const FLOAT TZ = (FLOAT)Heights.Read(x + OffsetX, y + OffsetY) - W.Origin.Z;
      const FVector& C = Columns[x];
      Bounds += FVector(C.X + Row.X + TZ * W.XAxis.Z, C.Y + Row.Y + TZ * W.YAxis.Z, C.Z + Row.Z + TZ * W.ZAxis.Z);
    }
  }
  BoundingBox = Bounds;
  Location = P00 + (Point(0, QuadsY) - P00) / 2.f + (Point(QuadsX, 0) - P00) / 2.f;
  Radius = (Location - P00).Size();

  FRenderCaps* Caps = Info->GetRenderCaps();
  if (!Caps)
    return;

  // Layers this sector shows: not covered by nothing, not hidden under a
  // higher layer that covers the whole sector.
  RenderPasses.Empty();
  const INT m = Caps->Caps[6];
  const INT n = Info->NumUsedLayers();
  TArray<INT> List;
  for (INT i = 0; i < n; i++) {
    if ((m > 1 || i > 0) && IsSectorAll(i, 0))
      continue;
    UBOOL bHidden = 0;
    for (INT j = i + 1; j < n && !bHidden; j++) bHidden = IsSectorAll(j, 255);
    if (!bHidden)
      List.AddItem(i);
  }
  const INT PerPass = m > 1 ? m : 1;
  TArray<INT> Pass;
  auto EndPass = [&]() {
    if (Pass.Num()) {
      FTerrainSectorRenderPass* P = new (RenderPasses) FTerrainSectorRenderPass;
      P->RenderCombinationNum = Info->GetRenderCombinationNum(Pass);
      Pass.Empty();
    }
  };
  for (INT i = 0; i < List.Num(); i++) {
    Pass.AddItem(List(i));
    // A layer that is no plain texture (a shader) ends its pass.
    UMaterial* Texture = Info->Layers[List(i)].Texture;
    if (Pass.Num() >= PerPass || !Texture || !Texture->IsA(UTexture::StaticClass()))
      EndPass();
  }
  EndPass();

  IndexBuffer.Reset();
  // The index range is kept while the quads are written.
  DWORD LoIndex = 0x7FFFFFFF, HiIndex = 0;
  // Only quads of the grid are indexed, and only while the vertex stream
  // holds the grid's points (an edit of the height texture leaves the last
  // grid's stream): at most MaxGridPoints of them keep every index within 16
  // bits and within the stream, and the room within 32.
  const SQWORD GridPoints = (SQWORD)HX * Info->HeightmapY;
  if (Info->VertexStreams.Num() > 0 && Info->VertexStreams(0).Vertices.Num() == GridPoints && QuadsX > 0 &&
      QuadsY > 0 && LiesInGrid() && (SQWORD)4 * QuadsX * QuadsY <= (SQWORD)4 * ATerrainInfo::MaxGridPoints) {
    // Room for every quad at once (the store is kept from the last
    // generation); the hidden quads' room is dropped after.
    TArray<_WORD, INT, 2147483616>& Indices = IndexBuffer.Indices;
    const INT Room = 4 * QuadsX * QuadsY;
    Indices.Add(Room);
    _WORD* Out = Indices.GetData();
    // The bitmaps' words and counts read once (index stores could alias
    // their counts).
    const DWORD* Visible = Info->QuadVisibilityBitmap.GetData();
    const DWORD* Turned = Info->EdgeTurnBitmap.GetData();
    const INT NumVisible = Info->QuadVisibilityBitmap.Num(), NumTurned = Info->EdgeTurnBitmap.Num();
    INT Quads = 0;
    for (INT y = 0; y < QuadsY; y++)
      for (INT x = 0; x < QuadsX; x++) {
        const INT Bit = x + OffsetX + (y + OffsetY) * HX;
        if (!ATerrainInfo::BitmapBit(Visible, NumVisible, Bit, 1))
          continue;
        // The quad's first corner is the point of the same grid index.
        const _WORD a = (_WORD)Bit, a1 = (_WORD)(a + 1);
        const _WORD d1 = (_WORD)(a + HX), d = (_WORD)(d1 + 1);
        _WORD* Q = Out + 4 * Quads++;
        if (ATerrainInfo::BitmapBit(Turned, NumTurned, Bit, 0)) {
          Q[0] = d1, Q[1] = d, Q[2] = a1, Q[3] = a;
        } else {
          Q[0] = a, Q[1] = d1, Q[2] = d, Q[3] = a1;
        }
        // Either split writes the same four corners.
        LoIndex = Min<DWORD>(LoIndex, Min(Min(a, a1), Min(d1, d)));
        HiIndex = Max<DWORD>(HiIndex, Max(Max(a, a1), Max(d1, d)));
      }
    Indices.Remove(4 * Quads, Room - 4 * Quads, 0);
    IndexBuffer.NumQuads = Quads;
  }
  IndexBuffer.NumIndices = IndexBuffer.Indices.Num();
  if (IndexBuffer.NumIndices) {
    IndexBuffer.MinIndex = (INT)LoIndex;
    IndexBuffer.MaxIndex = (INT)HiIndex;
  }
  IndexBuffer.IncRevision();
  const INT Index = Info->Sectors.FindItemIndex(this);
  if (Index != INDEX_NONE)
    Info->UpdateDecorations(Index);
}
