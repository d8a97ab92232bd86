/*
 * Measures, flips, cuts and stores convex polygons whose vertices sit in a fixed array, with
 * NumVertices telling how many slots are in use. Split builds a plane, lets SplitWithPlaneFast
 * classify the polygon and build both halves, and copies back the front one. In packages, the
 * list's Serialize checks the record count and the polygon operator checks each vertex count; both
 * report damage through the archive's error flag, which ends the loading loop.
 */
#include "Engine/Render/Polys.h"

#include "Core/Foundation/CompactIndex.h"
#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"

IMPLEMENT_CLASS(UPolys)

BEGIN_SCRIPT_LAYOUT(UPolys)
  SCRIPT_NATIVE(Element)
END_SCRIPT_LAYOUT(UPolys)

void FPoly::Init() {
  Base = Normal = TextureU = TextureV = FVector(0.f, 0.f, 0.f);
  PolyFlags = 0;
  Actor = nullptr;
  Material = nullptr;
  ItemName = NAME_None;
  // The vertex slots keep their old contents; the zero count puts them out of use.
  NumVertices = 0;
  iLink = iBrushPoly = iLinkSurf = INDEX_NONE;
  for (INT i = 0; i < 3; i++)
    ExtraVectors[i] = FVector(0.f, 0.f, 0.f);
  ExtraInt = 0;
  TexelScale = 32.f;
}

void FPoly::Reverse() {
  Normal = -Normal;
  // Five vertices swap 0 with 4 and 1 with 3, and the middle one stays. Flipping the order along
  // with the normal keeps the two in agreement.
  for (INT i = 0; i < NumVertices / 2; i++)
    Exchange(Vertex[i], Vertex[NumVertices - 1 - i]);
}

FLOAT FPoly::Area() const {
  FLOAT Sum = 0.f;
  // Each cross product is as long as twice its triangle's area, so a unit square gives 1 + 1 = 2.
  // Fewer than three vertices give 0.
  for (INT i = 2; i < NumVertices; i++)
    Sum += ((Vertex[i - 1] - Vertex[0]) ^ (Vertex[i] - Vertex[0])).Size();
  return Sum;
}

INT FPoly::SplitWithPlaneFast(const FPlane& Plane, FPoly* Front, FPoly* Back) const {
  enum { Side_Front = 0, Side_Back = 1 };
  BYTE Sides[MAX_VERTICES];
  UBOOL bReachesFront = 0, bReachesBack = 0;
  const INT Num = Clamp(NumVertices, 0, MAX_VERTICES);
  for (INT i = 0; i < Num; i++) {
    const FLOAT Dist = Plane.PlaneDot(Vertex[i]);
    // Sides are told apart at exactly 0, but a split needs a vertex beyond 0.25 on both sides:
    // distances 5 and -0.1 classify as front and cut nothing.
    Sides[i] = Dist >= 0.f ? Side_Front : Side_Back;
    bReachesFront |= Dist > THRESH_SPLIT;
    bReachesBack |= Dist < -THRESH_SPLIT;
  }
  if (!bReachesFront)
    return bReachesBack ? SP_Back : SP_Coplanar;
  if (!bReachesBack)
    return SP_Front;
  if (Front) {
    for (FPoly* Half : {Front, Back}) {
      Half->Base = Base;
      Half->Normal = Normal;
      Half->PolyFlags = PolyFlags;
      Half->NumVertices = 0;
    }
    // Each half gains at most one vertex per side change, so neither can pass
    // the vertex count of the polygon plus two; both are bounded by 32 anyway.
    auto Append = [](FPoly* Half, const FVector& V) {
      if (Half && Half->NumVertices < MAX_VERTICES)
        Half->Vertex[Half->NumVertices++] = V;
    };
    // Starting from the last vertex includes the closing edge.
    INT Prev = Num - 1;
    for (INT i = 0; i < Num; Prev = i++) {
      if (Sides[i] != Sides[Prev]) {
        const FVector& A = Vertex[Prev];
        const FVector& B = Vertex[i];
        const FLOAT DA = Plane.PlaneDot(A), DB = Plane.PlaneDot(B);
        // The signs differ here, so the divisor cannot be 0. Distances 3 and -1 give 3 / 4, a cut
        // three quarters of the way from A to B.
        const FVector Cut = A + (B - A) * (DA / (DA - DB));
        Append(Front, Cut);
        Append(Back, Cut);
      }
      Append(Sides[i] == Side_Front ? Front : Back, Vertex[i]);
    }
  }
  return SP_Split;
}

INT FPoly::Split(const FVector& InNormal, const FVector& InBase, INT NoOverflow) {
  const FPlane Plane(InBase, InNormal);
  if (NoOverflow && NumVertices >= MAX_VERTICES - 2) {
    if (SplitWithPlaneFast(Plane, nullptr, nullptr) == SP_Back)
      return 0;
    return NumVertices;
  }
  FPoly Front, Back;
  switch (SplitWithPlaneFast(Plane, &Front, &Back)) {
    case SP_Back: return 0;
    case SP_Split: {
      // The front half replaces the polygon; its other fields stay.
      NumVertices = Front.NumVertices;
      for (INT i = 0; i < NumVertices; i++)
        Vertex[i] = Front.Vertex[i];
      return NumVertices;
    }
    // Front and coplanar polygons are both kept whole.
    default: return NumVertices;
  }
}

FArchive& operator<<(FArchive& Ar, FPoly& Poly) {
  Ar << AR_INDEX(Poly.NumVertices);
  // The check comes before the vertex loop, which would otherwise write past the 32 slots.
  if (Ar.IsLoading() && (Poly.NumVertices < 0 || Poly.NumVertices > FPoly::MAX_VERTICES)) {
    Poly.NumVertices = 0;
    Ar.ArIsError = 1;
    return Ar;
  }
  Ar << Poly.Base << Poly.Normal << Poly.TextureU << Poly.TextureV;
  for (INT i = 0; i < Poly.NumVertices; i++)
    Ar << Poly.Vertex[i];
  Ar << Poly.PolyFlags;
  Ar << *(UObject**)&Poly.Actor << *(UObject**)&Poly.Material << Poly.ItemName;
  Ar << AR_INDEX(Poly.iLink) << AR_INDEX(Poly.iBrushPoly);
  Ar << Poly.TexelScale;
  return Ar;
}

void UPolys::Serialize(FArchive& Ar) {
  UObject::Serialize(Ar);
  // Tested first, so a transaction archive that also reports loading or saving still takes this
  // branch.
  if (Ar.IsTrans()) {
    Ar << static_cast<TArray<FPoly>&>(Element);
  } else if (Ar.IsLoading()) {
    INT Count = 0, Capacity = 0;
    Ar << Count << Capacity;
    // The smallest record: count, plane and axes, flags, three references
    // of at least one byte, two indices of at least one byte, texel scale.
    constexpr SQWORD MinRecord = 1 + 48 + 4 + 3 + 2 + 4;
    const SQWORD Left = appArchiveBytesLeft(Ar);
    // A record takes at least 62 bytes, so 620 bytes left allow a count of 10 and refuse 11. A
    // negative Left skips this bound.
    if (Ar.GetError() || Count < 0 || (Left >= 0 && Count > Left / MinRecord)) {
      Ar.ArIsError = 1;
      return;
    }
    FPoly Scratch;
    for (INT i = 0; i < Count && !Ar.GetError(); i++)
      Ar << Scratch;
    Element.Empty();
  } else if (Ar.IsSaving()) {
    INT Count = Element.Num();
    // The count is written twice because loading reads a capacity after it.
    Ar << Count << Count;
    for (INT i = 0; i < Element.Num(); i++)
      Ar << Element(i);
  } else {
    // Reference walkers see each polygon's owner and material.
    Ar << static_cast<TArray<FPoly>&>(Element);
  }
}
