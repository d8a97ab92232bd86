// The skinning hand-off of skeletal drawing: the palette of bone matrices
// that the renderer's skinning and shader constants read (g_BoneTable and
// its names, Engine/Actors/EngineGlobals.h). The mesh instances' draws call
// it; benchmarks and tests may too.
#pragma once

#include "Core/Foundation/CoreTypes.h"

class USkeletalMesh;
class USkeletalMeshInstance;

// The palette holds this many bones (three rows each).
inline constexpr INT MAX_SKINNING_BONES = 128;

// Fills the palette from Inst's pose (SpaceBases) against Mesh's inverse
// reference frames, after copying the first bones of Master's pose over
// Inst's when Master is given: row r of bone i maps a reference-pose vertex
// to the current pose in mesh space. A mesh of more than 128 bones (or one
// whose inverse reference frames are not built) is refused: nothing is
// written, g_BoneTableUsed becomes 0 and the result is 0. Returns the bones
// written.
INT ComputeSkinningBones(USkeletalMesh* Mesh, USkeletalMeshInstance* Inst, USkeletalMeshInstance* Master);
