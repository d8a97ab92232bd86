// The segment query against the primitives and convex meshes: the segment
// is taken into the geometry's frame and each shape finds its first surface
// crossing as a fraction of the segment (doubles, so that touching cases
// decide the same way on every machine).
#include "Platform/Physics/KineticSegment.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Platform/Physics/KineticCollisionObjects.h"
#include "Platform/Physics/KineticVec.h"

namespace {

using FVec = TKVec<double>;

// A segment S + t D (t from 0 to 1) in the geometry's frame. A crossing is
// kept when it lies on the segment and comes before the best so far.
struct FSegment {
  FVec S, D;
  double BestT = 2.0;
  FVec Normal{0, 0, 0};

  void Offer(double T, const FVec& N) {
    if (T >= 0.0 && T <= 1.0 && T < BestT) {
      BestT = T;
      Normal = N;
    }
  }
  FVec At(double T) const { return S + D * T; }
};

// The entry into a sphere of radius R about C (a segment starting outside).
void CrossSphere(FSegment& Seg, const FVec& C, double R) {
  if (!(R > 0.0))
    return;
  const FVec P = Seg.S - C;
  const double A = Seg.D.Dot(Seg.D), B = P.Dot(Seg.D), Cc = P.Dot(P) - R * R;
  const double Disc = B * B - A * Cc;
  if (Disc < 0.0)
    return;
  const double T = (-B - std::sqrt(Disc)) / A;
  Seg.Offer(T, (Seg.At(T) - C) * (1.0 / R));
}

// The crossings of the side of a cylinder about Z (radius R, |z| <= Half).
void CrossCylinderSide(FSegment& Seg, double R, double Half) {
  const double A = Seg.D.X * Seg.D.X + Seg.D.Y * Seg.D.Y;
  if (A <= 0.0 || !(R > 0.0))
    return;
  const double B = Seg.S.X * Seg.D.X + Seg.S.Y * Seg.D.Y;
  const double C = Seg.S.X * Seg.S.X + Seg.S.Y * Seg.S.Y - R * R;
  const double Disc = B * B - A * C;
  if (Disc < 0.0)
    return;
  const double Root = std::sqrt(Disc);
  for (const double T : {(-B - Root) / A, (-B + Root) / A}) {
    const FVec P = Seg.At(T);
    if (std::fabs(P.Z) <= Half)
      Seg.Offer(T, FVec{P.X / R, P.Y / R, 0.0});
  }
}

// The crossings of a cylinder's two caps.
void CrossCylinderCaps(FSegment& Seg, double R, double Half) {
  if (Seg.D.Z == 0.0)
    return;
  for (const double Z : {-Half, Half}) {
    const double T = (Z - Seg.S.Z) / Seg.D.Z;
    const FVec P = Seg.At(T);
    if (P.X * P.X + P.Y * P.Y <= R * R)
      Seg.Offer(T, FVec{0.0, 0.0, Z < 0.0 ? -1.0 : 1.0});
  }
}

// The entry into a box of half sides H (slabs).
void CrossBox(FSegment& Seg, const double H[3]) {
  double Enter = -1.0, Exit = 2.0;
  FVec N{0, 0, 0};
  for (int i = 0; i < 3; i++) {
    const double S = Seg.S[i], D = Seg.D[i];
    if (D == 0.0) {
      if (std::fabs(S) > H[i])
        return;
      continue;
    }
    double Near = (-H[i] - S) / D, Far = (H[i] - S) / D;
    double Sign = -1.0;
    if (Near > Far) {
      std::swap(Near, Far);
      Sign = 1.0;
    }
    if (Near > Enter) {
      Enter = Near;
      N = FVec{i == 0 ? Sign : 0.0, i == 1 ? Sign : 0.0, i == 2 ? Sign : 0.0};
    }
    Exit = std::min(Exit, Far);
  }
  if (Enter <= Exit)
    Seg.Offer(Enter, N);
}

// The entry into a convex mesh through its facet planes (outward N, N.p +
// offset = 0 on the facet).
void CrossConvex(FSegment& Seg, const FMcdGeometry* G) {
  double Enter = -1.0, Exit = 2.0;
  FVec N{0, 0, 0};
  for (const std::array<float, 4>& Plane : G->HullPlanes) {
    const FVec PN{Plane[0], Plane[1], Plane[2]};
    const double Dist = PN.Dot(Seg.S) + Plane[3], Den = PN.Dot(Seg.D);
    if (Den == 0.0) {
      if (Dist > 0.0)
        return;
      continue;
    }
    const double T = -Dist / Den;
    if (Den < 0.0) {
      if (T > Enter) {
        Enter = T;
        N = PN;
      }
    } else {
      Exit = std::min(Exit, T);
    }
  }
  if (!G->HullPlanes.empty() && Enter <= Exit)
    Seg.Offer(Enter, N);
}

// Whether a point of the geometry's frame lies in the shape (surface
// included).
bool Contains(const FMcdGeometry* G, const FVec& P) {
  const double R = G->Size[0];
  switch (G->Type) {
    case MCD_Sphere:
      return P.Dot(P) <= R * R;
    case MCD_Box:
      return std::fabs(P.X) <= 0.5 * G->Size[0] && std::fabs(P.Y) <= 0.5 * G->Size[1] &&
             std::fabs(P.Z) <= 0.5 * G->Size[2];
    case MCD_Cylinder:
      return P.X * P.X + P.Y * P.Y <= R * R && std::fabs(P.Z) <= 0.5 * G->Size[1];
    case MCD_Sphyl: {
      const double Half = 0.5 * G->Size[1];
      const double Z = P.Z - std::fmax(-Half, std::fmin(Half, P.Z));
      return P.X * P.X + P.Y * P.Y + Z * Z <= R * R;
    }
    case MCD_ConvexMesh:
      for (const std::array<float, 4>& Plane : G->HullPlanes)
        if (Plane[0] * P.X + Plane[1] * P.Y + Plane[2] * P.Z + Plane[3] > 0.0)
          return false;
      return !G->HullPlanes.empty();
    default:
      return false;
  }
}

}  // namespace

int McdGeometryHasSegmentTest(const FMcdGeometry* Geometry) {
  if (!Geometry)
    return 0;
  switch (Geometry->Type) {
    case MCD_Sphere:
    case MCD_Box:
    case MCD_Cylinder:
    case MCD_Sphyl:
    case MCD_ConvexMesh:
      return 1;
    default:
      return 0;
  }
}

int McdModelSegmentIntersect(const FMcdModel* Model, const MeVector3 Start, const MeVector3 End,
                             FMcdSegmentHit* Hit) {
  const FMcdGeometry* G = Model ? Model->Geometry : nullptr;
  if (!McdGeometryHasSegmentTest(G) || !Hit)
    return 0;
  static const MeMatrix4 Identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  const MeMatrix4& TM = Model->TM ? *Model->TM : Identity;
  // Into the frame: rows of TM are its axes, row 3 its origin.
  const FVec WorldD{(double)End[0] - Start[0], (double)End[1] - Start[1], (double)End[2] - Start[2]};
  const double Length = WorldD.Length();
  if (!(Length > 0.0) || !std::isfinite(Length))
    return 0;
  const FVec Rel{(double)Start[0] - TM[3][0], (double)Start[1] - TM[3][1], (double)Start[2] - TM[3][2]};
  auto ToFrame = [&](const FVec& V) {
    return FVec{V.X * TM[0][0] + V.Y * TM[0][1] + V.Z * TM[0][2], V.X * TM[1][0] + V.Y * TM[1][1] + V.Z * TM[1][2],
                V.X * TM[2][0] + V.Y * TM[2][1] + V.Z * TM[2][2]};
  };
  FSegment Seg{ToFrame(Rel), ToFrame(WorldD)};

  if (Contains(G, Seg.S)) {
    for (int j = 0; j < 3; j++) {
      Hit->Point[j] = Start[j];
      Hit->Normal[j] = (float)(-WorldD[j] / Length);
    }
    Hit->Distance = 0.f;
    return 1;
  }
  const double R = G->Size[0];
  switch (G->Type) {
    case MCD_Sphere:
      CrossSphere(Seg, FVec{0, 0, 0}, R);
      break;
    case MCD_Box: {
      const double H[3] = {0.5 * G->Size[0], 0.5 * G->Size[1], 0.5 * G->Size[2]};
      CrossBox(Seg, H);
      break;
    }
    case MCD_Cylinder:
      CrossCylinderSide(Seg, R, 0.5 * G->Size[1]);
      CrossCylinderCaps(Seg, R, 0.5 * G->Size[1]);
      break;
    case MCD_Sphyl: {
      // A capsule is its two end spheres and the cylinder between them: the
      // first entry into any of them is the entry into the capsule.
      const double Half = 0.5 * G->Size[1];
      CrossSphere(Seg, FVec{0, 0, -Half}, R);
      CrossSphere(Seg, FVec{0, 0, Half}, R);
      CrossCylinderSide(Seg, R, Half);
      break;
    }
    case MCD_ConvexMesh:
      CrossConvex(Seg, G);
      break;
    default:
      break;
  }
  if (Seg.BestT > 1.0)
    return 0;
  // Back to the world: the frame's axes are TM's rows.
  const FVec& N = Seg.Normal;
  for (int j = 0; j < 3; j++) {
    Hit->Point[j] = (float)(Start[j] + WorldD[j] * Seg.BestT);
    Hit->Normal[j] = (float)(N.X * TM[0][j] + N.Y * TM[1][j] + N.Z * TM[2][j]);
  }
  Hit->Distance = (float)(Seg.BestT * Length);
  return 1;
}
