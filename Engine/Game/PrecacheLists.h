// The objects a level precache visits: every loaded object sorted into the
// first list it matches. The game engine's texture precache makes them; tests
// read them. Engine code may include it.
#pragma once

#include "Core/Foundation/Array.h"

class UObject;
class UStaticMesh;
class USkeletalMesh;
class ATerrainInfo;
class UTexture;

struct FPrecacheLists {
  TArray<UStaticMesh*> StaticMeshes;
  TArray<USkeletalMesh*> SkeletalMeshes;
  TArray<ATerrainInfo*> Terrains;
  TArray<UTexture*> Textures;

  // Reserves 128, 128, 32 and 1024 entries and sorts every object in memory
  // into the first list whose class it is of.
  void Gather();
};
