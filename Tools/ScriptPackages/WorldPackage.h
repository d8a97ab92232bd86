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
//
// and the outdoor map's, painted with DiscOutdoor's textures (OutdoorMap.h):
//
//   Grass       a tuft of two crossed quads 24 wide and 40 high as one
//               triangle strip (a terrain decoration layer's mesh), Blade
//   Pebble      a pyramid 20 wide and 10 high as one strip, Pebble
//   Rock        a box 48 x 40 x 40 whose origin lies 22 above its bottom
//               (where a floor drop of an actor 22 high leaves it), Stone
//   Pole        a post 16 x 16 x 640 standing on its origin, Wood
//   Mountain    a pyramid 2400 wide and 1600 high on its origin, Snow
//   Water       a flat 640 x 640 square round its origin facing up, with
//               WaterShader (STM_Basic over Ripples)
//   WireShader  a shader material on t_zulshader's ScreenEffects.SCR_Wire
//               over Cable, the wires' material
//   RippleShader a shader material on RenderTargetEffects.RTE_Water over Ripples,
//               the water's procedural material
#pragma once

#include "Core/Foundation/String.h"

class UMaterial;
class UStaticMesh;

// Writes the package file to Filename through GFileManager; false with Error
// when it cannot.
bool WriteWorldPackage(const TCHAR* Filename, FString* Error);

// The mesh Name of the package "DiscWorld" in memory, made empty the first
// time, with as many vertices as the written mesh (at the origin): what the
// test map's actors name, so that a saved map imports DiscWorld.<Name>.
// Null for a name the package has no mesh of.
UStaticMesh* WorldStandIn(const char* Name);
// The shader material Name of "DiscWorld" in memory, made empty the first
// time: what the outdoor map's wire manager names.
UMaterial* WorldMaterialStandIn(const char* Name);
