// BSP models with their light maps, light bitmaps and light-map pages from any
// bytes through the real loader, with the engine's classes started from their
// tables on an in-memory disc: the file loads or is refused; each model it
// holds then answers every node's surface flags, a few point regions and a line
// check, lights each light map into an image of its size, copies each page's
// stored texels into an image as the GX device makes one (whole 4 x 4 tiles,
// at most 1024 a side), and builds and drops its render sections. Nothing of
// the file is left after a collection and no load is open.
#include <string>
#include <vector>

#include "Core/Foundation/CoreGlobals.h"
#include "Core/Object/Linker.h"
#include "Core/Object/Object.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Package.h"
#include "Engine/Render/LightMap.h"
#include "Engine/Render/Model.h"
#include "Fuzz/FuzzEngine.h"
#include "Fuzz/FuzzSupport.h"
#include "Tests/Support/MemoryFileManager.h"

namespace {

const char* const ModelFuzzFile = "../Maps/Fuzz.zulmap";
FTestMemoryFileManager GModelDisc;

void UseModel(UModel* Model) {
  for (INT i = 0; i < Model->Nodes.Num(); i++)
    Model->NodeSurfaceFlags(i);
  const FVector Points[] = {FVector(0.f, 0.f, 0.f), FVector(100.f, -50.f, 30.f), FVector(-3000.f, 2000.f, 500.f)};
  for (const FVector& Point : Points)
    Model->PointRegion(nullptr, Point);
  Model->FastLineCheck(Points[2], Points[1]);
  for (INT i = 0; i < Model->LightMaps.Num(); i++) {
    FLightMap& Map = Model->LightMaps(i);
    if (Map.SizeX <= 0 || Map.SizeY <= 0) continue;
    FUZZ_CHECK(Map.FitsPage(), "a loaded light map off its page");
    std::vector<FColor> Texels(size_t(Map.SizeX) * size_t(Map.SizeY));
    Map.GetTextureData(0, Texels.data(), Map.SizeX * INT(sizeof(FColor)), TEXF_RGBA8, 0);
  }
  for (INT i = 0; i < Model->LightMapTextures.Num(); i++) {
    FStaticLightMapTexture& Stored = Model->LightMapTextures(i).StaticTexture;
    const INT Width = Stored.GetWidth(), Height = Stored.GetHeight();
    if (Width <= 0 || Height <= 0 || Width > 1024 || Height > 1024) continue;
    const INT TiledWidth = (Width + 3) & ~3, TiledHeight = (Height + 3) & ~3;
    std::vector<FColor> Image(size_t(TiledWidth) * size_t(TiledHeight));
    Stored.GetTextureData(0, Image.data(), TiledWidth * INT(sizeof(FColor)), TEXF_RGBA8, 0);
  }
  Model->BuildRenderData();
  Model->ClearRenderData(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzStartEngine(GModelDisc, "ModelFuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  FuzzLoadUseAndCollect(GModelDisc, ModelFuzzFile, Data, Size, [](UObject* Object) {
    if (UModel* Model = Cast<UModel>(Object))
      UseModel(Model);
  });
  return 0;
}
