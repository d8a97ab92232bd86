// Builds consistent BSP models for tests, benchmarks and the sample disc's
// maps: axis-aligned rooms of empty space cut from solid, each in a zone, and
// doorways between rooms whose middle is a portal between their zones. The
// model it fills has every array a loaded model has (nodes with their
// polygons, surfaces, shared points and vectors, vertex links, render bounds,
// leaves, zones), passes the loader's checks, and keeps the solid-leaf rule:
// a point is in solid when the last solid node on its walk has it behind.
// Every solid leaf gets its collision hull: the planes bounding it, ended by
// -1 and followed by its box, in LeafHulls. Needs no GoogleTest.
#pragma once

#include <vector>

#include "Core/Foundation/MathTypes.h"

class AActor;
class ULevel;
class UModel;
class UPolys;

class FModelBuilder {
public:
  // Walls are cut into pieces no larger than this along each side (0: whole).
  FLOAT MaxPieceSize = 0.f;
  // Each wall piece becomes two triangles (three vertex links a node, where a
  // whole piece takes four): a model of many nodes keeps its vertex links
  // within the array limit of 65504.
  bool bTriangles = false;

  // An empty box in zone Zone (1 to 63); returns the room's number.
  INT AddRoom(const FBox& Box, INT Zone);
  // A doorway from room A to room B through the solid between them: the
  // rooms lie apart along one axis, and Opening gives the doorway's extent
  // along the other two (its extent along that axis is the gap). Its middle
  // is a portal: a polygon that bounds no solid, between A's zone and B's.
  void AddPortal(INT RoomA, INT RoomB, const FBox& Opening);
  // A solid box standing in empty space (inside a room, or with no rooms at
  // all, in the empty outside), its faces in zone Zone with PolyFlags. Faces
  // where two solids touch are left out; solids may not overlap.
  INT AddSolid(const FBox& Box, INT Zone = 0, DWORD PolyFlags = 0);
  // Empties Model and fills it. Returns the number of nodes.
  INT Build(UModel* Model) const;

  // The sample disc's maps' rooms: two 1024-unit rooms in zones 1 and 2,
  // 256 units apart along X, joined by a doorway 256 wide and 256 high; the
  // origin lies in the first.
  static FModelBuilder TwoRooms();

  // A brush's model: one solid box in empty space.
  static FModelBuilder SolidBox(const FBox& Box);

  // Gives every portal surface of a built Model a brush polygon, as an
  // editor's portal brush would: its node's polygon appended to Polys, the
  // surface's actor Brush (which the caller places at the origin with Polys
  // as its brush's list). The level render pass sees through portals only
  // with them.
  static void GivePortalsBrush(UModel* Model, AActor* Brush, UPolys* Polys);
  // Gives every upward-facing node of a built Model a light map of Texels by
  // Texels texels over its polygon's box, in rows on one 512 by 512 page of
  // Level whose stored texels stay empty (the maps are lit on demand from
  // their zone's ambient light and their bitmaps), with Light's bitmap seeing
  // every texel. Returns the number of maps.
  static INT LightFloors(UModel* Model, ULevel* Level, AActor* Light, INT Texels);
  // The same for every node whose plane's Z is at least MinUp (0.9: the
  // floors; -0.5: floors and walls), each map spanning its polygon's box along
  // the two world axes other than the one its plane faces most. Maps past the
  // page's room are left out.
  static INT LightSurfaces(UModel* Model, ULevel* Level, AActor* Light, INT Texels, FLOAT MinUp);

  // Zone of the room a point lies in (inclusive bounds), 0 when none.
  INT ZoneAt(const FVector& Point) const;

private:
  struct FRoom {
    FBox Box;
    INT Zone;
  };
  struct FPortal {
    INT A, B;
    FBox Opening;
  };
  std::vector<FRoom> Rooms;
  struct FSolid {
    FBox Box;
    INT Zone;
    DWORD PolyFlags;
  };
  std::vector<FPortal> Portals;
  std::vector<FSolid> Solids;
};
