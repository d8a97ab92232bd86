// Terrain decoration placement: each layer's copies in one sector, decided
// by the density map and a generator seeded by the layer and the sector, so
// a terrain always gets the same decorations.
#include <cmath>

#include "Core/Foundation/Random.h"
#include "Engine/World/TerrainInfo.h"
#include "Platform/MTX/MTX.h"

namespace {

constexpr FLOAT kPi = 3.14159265358979f;

// One copy's matrix: Trans(Location) × Transpose(Rot(Q)) × Scale(S); the
// transposed rotation carries the mesh's Z axis onto the normal.
void DecoMatrix(FLOAT (&Out)[3][4], const FVector& Location, const FQuat& Q, FLOAT S) {
  Mtx Scale, Rot, Trans;
  PSMTXScale(Scale, S, S, S);
  const Quaternion MQ = {Q.X, Q.Y, Q.Z, Q.W};
  PSMTXQuat(Rot, &MQ);
  PSMTXTranspose(Rot, Rot);
  PSMTXTrans(Trans, Location.X, Location.Y, Location.Z);
  PSMTXConcat(Rot, Scale, Rot);
  PSMTXConcat(Trans, Rot, Out);
}

}  // namespace

void ATerrainInfo::UpdateDecorations(INT SectorIndex) {
  if (SectorIndex < 0 || SectorIndex >= Sectors.Num() || !Sectors(SectorIndex))
    return;
  const UTerrainSector* T = Sectors(SectorIndex);
  // Quads outside the grid have no points to stand on.
  if (!T->LiesInGrid())
    return;
  if (DecoLayerData.Num() == 0) {
    for (INT l = 0; l < DecoLayers.Num(); l++) {
      FDecorationLayerData& Data = DecoLayerData(DecoLayerData.AddZeroed());
      for (INT s = 0; s < Sectors.Num(); s++) ::new (Data.SectorInfos) FDecoSectorInfo();
    }
  }
  const SQWORD Quads = (SQWORD)T->QuadsX * T->QuadsY;
  for (INT l = 0; l < DecoLayers.Num() && l < DecoLayerData.Num(); l++) {
    FDecorationLayer& L = DecoLayers(l);
    if (SectorIndex >= DecoLayerData(l).SectorInfos.Num())
      continue;
    FDecoSectorInfo& I = DecoLayerData(l).SectorInfos(SectorIndex);
    I.DecoInfos.Empty();
    I.Location = T->Location;
    I.Radius = T->Radius;
    L.FadeEndDistance = 5000.f;
    L.FadeStartDistance = 4000.f;
    if (!L.DecoMesh || !L.DensityTexture)
      continue;
    // A sector's attempts stay within MaxSectorDecoTries (one a quad at
    // least), so that the room reserved and the time taken stay bounded.
    const SQWORD MostTries = Max<SQWORD>(ATerrainInfo::MaxSectorDecoTries / Max<SQWORD>(Quads, 1), 1);
    const INT Tries = (INT)Clamp<SQWORD>(L.TriesPerQuad, 0, MostTries);
    I.DecoInfos.Empty((INT)(Quads * Tries));
    const FLOAT Lo = Min(L.SizeRange.Min, L.SizeRange.Max);
    const FLOAT Span = Max(L.SizeRange.Min, L.SizeRange.Max) - Lo;
    // Added as unsigned numbers: a seed near the int range's end wraps, the
    // generator taking the same bits.
    appSRandInit((INT)((DWORD)L.RandomSeed + (DWORD)SectorIndex));
    for (INT y = 0; y < T->QuadsY; y++) {
      for (INT x = 0; x < T->QuadsX; x++) {
        const INT GX = T->OffsetX + x, GY = T->OffsetY + y;
        if (!L.bOnHiddenQuads && !GetQuadVisibilityBitmap(GX, GY))
          continue;
        const INT A = GetGlobalVertex(GX, GY), D = A + HeightmapX + 1;
        const UBOOL bTurned = GetEdgeTurnBitmap(GX, GY);
        for (INT t = 0; t < Tries; t++) {
          const FLOAT Density = FLOAT(GetLayerAlpha(GX, GY, 0, L.DensityTexture) & 255) / 255.f *
                                L.DensityRange.GetSRand();
          if (appSRand() >= Density)
            continue;
          FDecoInfo& Deco = I.DecoInfos(I.DecoInfos.AddZeroed());
          const FLOAT U = appSRand(), V = appSRand();
          FVector Pos, E1, E2;
          INT C0, C1, C2;
          if (bTurned && U + V > 1.f) {
            E1 = Vertices(D - 1) - Vertices(D);
            E2 = Vertices(A + 1) - Vertices(D);
            Pos = Vertices(D) + E1 * (1.f - U) + E2 * (1.f - V);
            C0 = D - 1, C1 = D, C2 = A + 1;
          } else if (bTurned) {
            E1 = Vertices(A + 1) - Vertices(A);
            E2 = Vertices(D - 1) - Vertices(A);
            Pos = Vertices(A) + E1 * U + E2 * V;
            C0 = A, C1 = D - 1, C2 = A + 1;
          } else if (U > V) {
            E1 = Vertices(A) - Vertices(A + 1);
            E2 = Vertices(D) - Vertices(A + 1);
            Pos = Vertices(A + 1) + E1 * (1.f - U) + E2 * V;
            C0 = A, C1 = D, C2 = A + 1;
          } else {
            E1 = Vertices(D) - Vertices(D - 1);
            E2 = Vertices(A) - Vertices(D - 1);
            Pos = Vertices(D - 1) + E1 * U + E2 * (1.f - V);
            C0 = A, C1 = D - 1, C2 = D;
          }
          FVector N = (E1.SafeNormal() ^ E2.SafeNormal()).SafeNormal();
          if (N.Z < 0.f)
            N = -N;
          if (!L.bFollowSlope)
            N = FVector(0.f, 0.f, 1.f);
          if (TerrainFlags & bInverted)
            N = -N;
          const FVector Location = Pos + N * DecoHeightOffset;
          const FLOAT S = Lo + Span * appSRand();
          // Tilt onto the normal.
          FVector Axis = N ^ FVector(0.f, 0.f, 1.f);
          FLOAT Theta = std::acos(Clamp(N.Z, -1.f, 1.f));
          if (N.Z < 0.f)
            Theta = kPi - Theta;
          if (std::fabs(N.Z) - 1.f > 1e-16f) {
            Axis = FVector(0.f, 0.f, 1.f);
            Theta = 0.f;
          }
          Axis.Normalize();
          const FLOAT SinHalf = std::sin(Theta / 2.f);
          FQuat Q(Axis.X * SinHalf, Axis.Y * SinHalf, Axis.Z * SinHalf, std::cos(Theta / 2.f));
          Q.Normalize();
          // A random turn about the vertical.
          const FLOAT Yaw = 2.f * kPi * appSRand();
          if (std::fabs(Yaw) > 1e-16f) {
            FQuat Qz(0.f, 0.f, std::sin(Yaw / 2.f), std::cos(Yaw / 2.f));
            Qz.Normalize();
            Q = Qz * Q;
            Q.Normalize();
          }
          Deco.Color = L.bNeutralColor ? FColor(127, 127, 127, 255) : GetInterpolatedColor(C0, C1, C2);
          DecoMatrix(Deco.Matrix, Location, Q, 1.f + S);
        }
      }
    }
    I.DecoInfos.Shrink();
  }
}
