// Traces against a terrain: a line or swept box walks only the quads under
// its footprint in grid space, zero-extent lines first reject whole sectors
// by their boxes, and each quad's two triangles are tested front face only.
#include "Core/Foundation/MemStack.h"
#include "Engine/World/TerrainInfo.h"

namespace {

// Slab test of the segment Start + Direction * t, t in [0, 1], against Box.
UBOOL FLineBoxIntersection(const FBox& Box, const FVector& Start, const FVector& End, const FVector& Direction,
                           const FVector& InvDirection) {
  UBOOL bInside = 1;
  FVector Time(0.f, 0.f, 0.f);
  for (INT Axis = 0; Axis < 3; Axis++) {
    const FLOAT S = Start[Axis], D = Direction[Axis];
    if (S < Box.Min[Axis]) {
      if (D <= 0.f)
        return 0;
      bInside = 0;
      Time[Axis] = InvDirection[Axis] * (Box.Min[Axis] - S);
    } else if (S > Box.Max[Axis]) {
      if (D >= 0.f)
        return 0;
      bInside = 0;
      Time[Axis] = InvDirection[Axis] * (Box.Max[Axis] - S);
    }
  }
  if (bInside)
    return 1;
  const FLOAT T = Max(Time.X, Max(Time.Y, Time.Z));
  if (!(T >= 0.f && T <= 1.f))
    return 0;
  const FVector Hit = Start + Direction * T;
  constexpr FLOAT Slack = 0.1f;
  return Hit.X > Box.Min.X - Slack && Hit.X < Box.Max.X + Slack && Hit.Y > Box.Min.Y - Slack &&
         Hit.Y < Box.Max.Y + Slack && Hit.Z > Box.Min.Z - Slack && Hit.Z < Box.Max.Z + Slack;
}

// Whether the sector holding quad (X, Y) may be hit: its box is tested once a
// trace, the answer kept in Cache (0 unknown, 1 missed, 2 met).
// Cache holds a byte for each of the terrain's sectors.
UBOOL SectorRejectFailed(const ATerrainInfo* Info, BYTE* Cache, const FVector& Start, const FVector& End,
                         const FVector& Direction, const FVector& InvDirection, INT X, INT Y) {
  const INT Size = Clamp(Info->SectorSize, 2, 256);
  const INT SX = X / Size, SY = Y / Size;
  if (SX >= Info->SectorsX || SY >= Info->SectorsY)
    return 0;  // the last row and column of quads belong to no sector
  const SQWORD i = SX + (SQWORD)Info->SectorsX * SY;
  if (i >= Info->Sectors.Num() || !Info->Sectors((INT)i))
    return 0;
  if (Cache[i] == 0)
    Cache[i] = FLineBoxIntersection(Info->Sectors(i)->BoundingBox, Start, End, Direction, InvDirection) ? 2 : 1;
  return Cache[i] == 2;
}

}  // namespace

UBOOL ATerrainInfo::LineCheckWithQuad(INT X, INT Y, FCheckResult& Result, const FVector& End, const FVector& Start,
                                      const FVector& Extent, DWORD TraceFlags, UBOOL bIgnoreVisibility) {
  if (IsPendingKill() || (TerrainFlags & bDisabled))
    return 0;
  if (!bIgnoreVisibility && !GetQuadVisibilityBitmap(X, Y))
    return 0;
  const FLOAT f = (TerrainFlags & bInverted) ? -1.f : 1.f;
  const FVector Lift(0.f, 0.f, f * Extent.Z);
  const FVector P00 = GridPoint(X, Y) + Lift, P10 = GridPoint(X + 1, Y) + Lift;
  const FVector P11 = GridPoint(X + 1, Y + 1) + Lift, P01 = GridPoint(X, Y + 1) + Lift;
  const FVector T = End - Start;
  const UBOOL bTurned = GetEdgeTurnBitmap(X, Y);
  const FVector Triangles[2][3] = {{P00, P10, bTurned ? P01 : P11}, {bTurned ? P01 : P00, bTurned ? P10 : P11, bTurned ? P11 : P01}};
  UBOOL bHit = 0;
  for (INT t = 0; t < 2; t++) {
    const FVector& A = Triangles[t][0];
    const FVector& B = Triangles[t][1];
    const FVector& C = Triangles[t][2];
    const FVector N = ((B - A) ^ (C - A)).SafeNormal() * f;
    if (!((N | T) < -0.0001f))
      continue;  // the trace does not enter the front face
    const FPlane Plane(N, t == 0 ? (A | N) : (P11 | N));
    const FVector I = FLinePlaneIntersection(End, Start, Plane);
    if (Result.Actor && !((I - Start).SizeSquared() < (Result.Location - Start).SizeSquared()))
      continue;
    const FLOAT Time = ((I - Start) | T) / (T | T);
    if (Time < 0.f || Time > 1.f)
      continue;
    const FVector Facing = N * f;
    const FVector* Corners[3] = {&A, &B, &C};
    UBOOL bInside = 1;
    for (INT e = 0; e < 3 && bInside; e++) {
      const FVector& From = *Corners[e];
      const FVector& To = *Corners[(e + 1) % 3];
      const FVector Edge = (To - From) ^ Facing;
      bInside = FPlane(Edge, From | Edge).PlaneDot(I) <= Extent.X;
    }
    if (!bInside)
      continue;
    const FLOAT Length = T.Size();
    Result.Location = I;
    Result.Normal = N;
    Result.Time = Clamp(((Result.Location - Start) | T) / (T | T) - 0.5f / Length, 0.f, 1.f);
    Result.Location = Start + T * Result.Time;
    Result.Material = (TraceFlags & 0x1000) ? GetQuadDomMaterialBitmap(X, Y) : nullptr;
    Result.Actor = this;
    if (Owner)
      Result.Normal = Result.Normal.TransformVectorBy(Owner->ToWorld());
    bHit = 1;
  }
  if (bHit && (TraceFlags & 0x40000) && VertexStreams.Num()) {
    const auto& V = VertexStreams(0).Vertices;
    const INT a = GetGlobalVertex(X, Y), d1 = a + HeightmapX;
    const INT Corners[4] = {a, a + 1, d1, d1 + 1};
    INT R = 0, G = 0, B = 0;
    for (INT c : Corners)
      if (c >= 0 && c < V.Num()) {
        R += V(c).R;
        G += V(c).G;
        B += V(c).B;
      }
    Result.ResultFlags |= 1;
    Result.HitColor = FColor((BYTE)(R / 4), (BYTE)(G / 4), (BYTE)(B / 4), 255);
  }
  return bHit;
}

UBOOL ATerrainInfo::LineCheck(FCheckResult& Result, const FVector& End, const FVector& Start, const FVector& Extent,
                              DWORD TraceFlags, UBOOL bIgnoreVisibility) {
  if (!(DataFlags & DF_Generated))
    CheckComputeDataOnLoad();
  if (!HeightmapTexture || !(DataFlags & DF_Generated) || HeightmapX < 2 || HeightmapY < 2)
    return 1;
  FVector HEnd = End.TransformPointBy(ToHeightmap), HStart = Start.TransformPointBy(ToHeightmap);
  const FVector HExtent = Extent.TransformVectorBy(ToHeightmap);
  const FVector Dir = (HEnd - HStart).SafeNormal();
  const FLOAT R = Abs(HExtent.X);

  FMemMark Mark(GMem);
  BYTE* Cache = nullptr;
  FVector D(0.f, 0.f, 0.f), InvD(0.f, 0.f, 0.f);
  if (Extent.IsZero()) {
    // A byte for each sector the reject may look up (SectorsX x SectorsY of
    // a sound terrain).
    Cache = NewZeroed<BYTE>(GMem, Max(Sectors.Num(), 1));
    D = End - Start;
    // Infinities for a zero component, as the slab test expects.
    InvD = FVector(1.f / D.X, 1.f / D.Y, 1.f / D.Z);
  }
  HStart -= Dir * R;
  HEnd += Dir * R;
  const FLOAT LastX = (FLOAT)(HeightmapX - 1), LastY = (FLOAT)(HeightmapY - 1);
  if ((HStart.X < 0.f && HEnd.X < 0.f) || (HStart.Y < 0.f && HEnd.Y < 0.f) ||
      (HStart.X >= LastX && HEnd.X >= LastX) || (HStart.Y >= LastY && HEnd.Y >= LastY)) {
    Mark.Pop();
    return 1;
  }
  Result.Actor = nullptr;
  UBOOL bAnyHit = 0;
  auto Test = [&](INT X, INT Y) {
    if (Cache && !SectorRejectFailed(this, Cache, Start, End, D, InvD, X, Y))
      return (UBOOL)0;
    return LineCheckWithQuad(X, Y, Result, End, Start, Extent, TraceFlags, bIgnoreVisibility);
  };
  // Walks the lines of Major from Major0 to Major1; on each, the Minor cells
  // under the footprint. SwapAxes says whether Major is Y. Grid coordinates
  // are truncated with saturation: a trace's ends and the stored transform
  // may put them past the int range (or make them NaN).
  auto Walk = [&](FLOAT S0, FLOAT S1, FLOAT M0, FLOAT M1, INT Last, INT LastMinor, UBOOL bSwap) {
    const INT A0 = Clamp(appFastTruncate(S0), 0, Last), A1 = Clamp(appFastTruncate(S1), 0, Last);
    const INT Step = A1 >= A0 ? 1 : -1;
    const FLOAT k = (M1 - M0) / (S1 - S0), c = M1 - k * S1;
    INT FirstHit = -1;
    for (INT a = A0;; a += Step) {
      FLOAT m0 = k * (FLOAT)a + c, m1 = k * (FLOAT)(a + 1) + c;
      if (m0 > m1)
        Exchange(m0, m1);
      m0 -= R;
      m1 += R;
      const INT B0 = Clamp(appFastTruncate(m0), 0, LastMinor), B1 = Clamp(appFastTruncate(m1), 0, LastMinor);
      UBOOL bLineHit = 0;
      for (INT b = B0; b <= B1; b++)
        if (bSwap ? Test(b, a) : Test(a, b))
          bLineHit = 1;
      if (bLineHit) {
        bAnyHit = 1;
        if (FirstHit < 0)
          FirstHit = a;
      }
      if (FirstHit >= 0 && bLineHit && (FLOAT)Abs(FirstHit - a) > R)
        break;
      if (a == A1)
        break;
    }
  };
  const INT X0 = Clamp(appFastTruncate(HStart.X), 0, HeightmapX - 2);
  const INT X1 = Clamp(appFastTruncate(HEnd.X), 0, HeightmapX - 2);
  if (X0 != X1) {
    Walk(HStart.X, HEnd.X, HStart.Y, HEnd.Y, HeightmapX - 2, HeightmapY - 2, 0);
  } else {
    const INT Y0 = Clamp(appFastTruncate(HStart.Y), 0, HeightmapY - 2);
    const INT Y1 = Clamp(appFastTruncate(HEnd.Y), 0, HeightmapY - 2);
    if (Y0 == Y1)
      bAnyHit = Test(X0, Y0);
    else
      Walk(HStart.Y, HEnd.Y, HStart.X, HEnd.X, HeightmapY - 2, HeightmapX - 2, 1);
  }
  Mark.Pop();
  return bAnyHit ? 0 : 1;
}

UBOOL ATerrainInfo::PointCheck(FCheckResult& Result, const FVector& Location, const FVector& Extent,
                               UBOOL bIgnoreVisibility) {
  if (LineCheck(Result, Location - FVector(0.f, 0.f, Extent.Z), Location + FVector(0.f, 0.f, Extent.Z),
                FVector(Extent.X, Extent.Y, 0.f), 0, bIgnoreVisibility) != 0)
    return 1;
  Result.Location.Z += Extent.Z;
  return 0;
}
