// Builds consistent BSP models for tests, benchmarks and the sample disc's
// maps: axis-aligned rooms of empty space cut from solid, each in a zone, and
// doorways between rooms whose middle is a portal between their zones. The
// model it fills has every array a loaded model has (nodes with their
// polygons, surfaces, shared points and vectors, vertex links, render bounds,
// leaves, zones), passes the loader's checks, and keeps the solid-leaf rule:
// a point is in solid when the last solid node on its walk has it behind.
// Needs no GoogleTest.
#pragma once

#include <vector>

#include "Core/Foundation/MathTypes.h"

class UModel;

class FModelBuilder {
public:
  // Walls are cut into pieces no larger than this along each side (0: whole).
  FLOAT MaxPieceSize = 0.f;

  // An empty box in zone Zone (1 to 63); returns the room's number.
  INT AddRoom(const FBox& Box, INT Zone);
  // A doorway from room A to room B through the solid between them: the
  // rooms lie apart along one axis, and Opening gives the doorway's extent
  // along the other two (its extent along that axis is the gap). Its middle
  // is a portal: a polygon that bounds no solid, between A's zone and B's.
  void AddPortal(INT RoomA, INT RoomB, const FBox& Opening);
  // Empties Model and fills it. Returns the number of nodes.
  INT Build(UModel* Model) const;

  // The sample disc's maps' rooms: two 1024-unit rooms in zones 1 and 2,
  // 256 units apart along X, joined by a doorway 256 wide and 256 high; the
  // origin lies in the first.
  static FModelBuilder TwoRooms();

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
  std::vector<FPortal> Portals;
};
