// Polygons: FPoly, the engine's convex polygon of up to 32 vertices (brush
// faces, portals, node outlines handed to clipping), and UPolys, the object
// that stores a list of them in a package. Polygon lists in packages are read
// and dropped: brushes carry no polygon list at run time. Engine code may
// include it.
#pragma once

#include "Core/Foundation/LazyArray.h"
#include "Core/Foundation/MathTypes.h"
#include "Core/Foundation/Name.h"
#include "Core/Object/Object.h"

class AActor;
class UMaterial;

// Classification of FPoly::SplitWithPlaneFast.
enum ESplitType { SP_Coplanar = 0, SP_Front = 1, SP_Back = 2, SP_Split = 3 };

class FPoly {
public:
  static constexpr INT MAX_VERTICES = 32;
  // Half-thickness of a plane: vertices closer than this count as on it.
  static constexpr FLOAT THRESH_SPLIT = 0.25f;

  FVector Base;      // a point on the plane
  FVector Normal;
  FVector TextureU;
  FVector TextureV;
  FVector Vertex[MAX_VERTICES];
  DWORD PolyFlags;
  AActor* Actor;     // the owning brush actor
  UMaterial* Material;
  FName ItemName;
  INT NumVertices;
  INT iLink;         // -1 when unset
  INT iBrushPoly;    // -1 when unset
  INT iLinkSurf;     // -1 when unset; not stored in packages
  // Kept with the polygon and copied; the first three are cleared by Init.
  FVector ExtraVectors[4];
  INT ExtraInt;
  FLOAT TexelScale;

  // Every field in the state Init gives, but the fourth extra vector zero too.
  FPoly() : ExtraVectors{} { Init(); }

  void Init();
  // Negates the normal and reverses the vertex order.
  void Reverse();
  // Twice the polygon's area: the fan from vertex 0 summed.
  FLOAT Area() const;
  // Classifies against Plane; on a split, fills Front and Back when given.
  INT SplitWithPlaneFast(const FPlane& Plane, FPoly* Front, FPoly* Back) const;
  // Keeps the part in front of the plane through Base with normal Normal;
  // returns the vertices left (0 when nothing lies in front). With
  // NoOverflow, a polygon of 30 or more vertices is only classified.
  INT Split(const FVector& Normal, const FVector& Base, INT NoOverflow = 0);

  // Package record: the vertex count (compact), plane and axes, the vertices,
  // flags, owner, material, name, links and texel scale. A loaded count
  // outside 0..32 sets the archive's error flag and reads nothing more.
  friend FArchive& operator<<(FArchive& Ar, FPoly& Poly);
};

// A list of polygons stored in a package ("Polys").
class UPolys : public UObject {
  DECLARE_CLASS(UPolys, UObject, CLASS_RuntimeStatic, "Engine")

public:
  TTransArray<FPoly> Element;

  UPolys() : Element(this) {}
  virtual ~UPolys() { ConditionalDestroy(); }

  // Transaction archives see the array itself. Files hold a count, a
  // capacity and the records; loading reads each record into a scratch
  // polygon and drops it, so the list stays empty. A count the bytes left
  // cannot hold, or a damaged record, refuses the file.
  void Serialize(FArchive& Ar) override;
};
