// The sample disc's world-object package "DiscWorld", written at licensee
// version 28 by the kit's static mesh writer (not the engine's saver):
//
//   Crate       a 48-unit cube standing on its origin (x and y -24..24, z
//               0..48), one normal per face: section 0 the four sides with
//               t_disctest.Rooms.Wall, section 1 top and bottom with
//               CrateShader; white vertex colours; one collision leaf over
//               its twelve triangles; its PhysicsProps (CrateProps) one
//               box of its size
//   CrateShader a shader material on t_zulshader's StaticMesh.STM_Basic with
//               t_disctest.Rooms.Floor in its first pass
//   Pane        a 64 x 64 quad standing in the YZ plane (y -32..32, z
//               0..64), drawn from both sides with PaneGlass
//   PaneGlass   a final blend of t_disctest.Rooms.Ceiling, alpha-blended
//               through the frame buffer, so the pane is translucent
#pragma once

#include "Core/Foundation/String.h"

class UStaticMesh;

// Writes the package file to Filename through GFileManager; false with Error
// when it cannot.
bool WriteWorldPackage(const TCHAR* Filename, FString* Error);

// The mesh Name of the package "DiscWorld" in memory, made empty the first
// time, with as many vertices as the written mesh (at the origin): what the
// test map's actors name, so that a saved map imports DiscWorld.<Name>.
UStaticMesh* WorldStandIn(const char* Name);
