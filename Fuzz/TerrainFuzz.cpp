// Terrain packages and outdoor maps from any bytes through the real loader,
// with the engine's classes started from their tables on an in-memory disc
// that also holds the sample disc's packages (VMO_FUZZ_DISC, else
// build/fuzz/SampleDisc, when there): the file loads or is refused; each
// terrain it holds is generated as a level's first draw makes it, on a level
// whose engine has a render device (coordinates, vertices, weights, dominant
// materials, sector bounds, layer passes, quad indices and decorations), then
// answers a line check and a point check. Every quad index names a grid
// point and every sector kept lies in its grid. Nothing of the file is left
// after a collection and no load is open.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Core/Foundation/CoreGlobals.h"
#include "Core/Object/Linker.h"
#include "Core/Object/Object.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Package.h"
#include "Engine/Game/GameEngine.h"
#include "Engine/Game/Level.h"
#include "Engine/Render/NullRenderDevice.h"
#include "Engine/World/TerrainInfo.h"
#include "Fuzz/FuzzEngine.h"
#include "Fuzz/FuzzSupport.h"
#include "Tests/Support/MemoryFileManager.h"

namespace fs = std::filesystem;

namespace {

const char* const TerrainFuzzFile = "../Maps/Fuzz.zulmap";
FTestMemoryFileManager GTerrainDisc;
// The level, engine and render device a terrain without a level of its own
// generates on; kept for the whole run.
ULevel* GTerrainLevel = nullptr;
UGameEngine* GTerrainEngine = nullptr;

// The sample disc's packages but Core and Engine (made from the tables), so
// that its maps find what they import.
void AddDiscPackages() {
  const char* Root = getenv("VMO_FUZZ_DISC");
  const fs::path System = fs::path(Root ? Root : "build/fuzz/SampleDisc") / "System";
  std::error_code Error;
  if (!fs::is_directory(System, Error)) return;
  for (const fs::directory_entry& E : fs::directory_iterator(System, Error)) {
    const std::string File = E.path().filename().string();
    if (E.path().extension() != ".u" || File == "Core.u" || File == "Engine.u") continue;
    std::ifstream In(E.path(), std::ios::binary);
    GTerrainDisc.SetFile("../System/" + File,
                         std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()));
  }
}

void Generate(ATerrainInfo* T) {
  ULevel* const OwnLevel = T->XLevel;
  if (!OwnLevel) T->XLevel = GTerrainLevel;
  UEngine* const OwnEngine = T->XLevel->Engine;
  if (!OwnEngine) T->XLevel->Engine = GTerrainEngine;

  for (INT i = 0; i < T->Sectors.Num(); i++)
    if (UTerrainSector* S = T->Sectors(i))
      FUZZ_CHECK(S->Info == T && S->LiesInGrid(), "a sector kept outside its grid");
  T->PostLevelLoad();
  T->CheckComputeDataOnLoad();
  // A terrain the load did not ask to generate is generated all the same.
  if (!(T->DataFlags & ATerrainInfo::DF_Generated)) T->Update(0.f, 0, 0, 0, 0, 0);
  const SQWORD Points = (SQWORD)T->HeightmapX * T->HeightmapY;
  for (INT i = 0; i < T->Sectors.Num(); i++) {
    const UTerrainSector* S = T->Sectors(i);
    if (!S) continue;
    const FTerrainSectorIndexBuffer& B = S->IndexBuffer;
    FUZZ_CHECK(B.NumIndices == B.Indices.Num(), "an index count that is not the indices'");
    for (INT k = 0; k < B.Indices.Num(); k++)
      FUZZ_CHECK(B.Indices(k) < Points, "a quad index past the grid");
  }
  FCheckResult Hit(1.f);
  const FVector Above = T->Location + FVector(10.f, 20.f, 5000.f), Below = T->Location - FVector(0.f, 0.f, 5000.f);
  T->LineCheck(Hit, Below, Above, FVector(0.f, 0.f, 0.f), 0, 0);
  FCheckResult Touch(1.f);
  T->PointCheck(Touch, T->Location, FVector(16.f, 16.f, 16.f), 0);

  T->XLevel->Engine = OwnEngine;
  T->XLevel = OwnLevel;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzStartEngine(GTerrainDisc, "TerrainFuzz");
  AddDiscPackages();
  UPackage* Transient = UObject::GetTransientPackage();
  GTerrainLevel = (ULevel*)UObject::StaticConstructObject(ULevel::StaticClass(), Transient);
  GTerrainEngine = (UGameEngine*)UObject::StaticConstructObject(UGameEngine::StaticClass(), Transient);
  GTerrainEngine->RenderDevice =
      (URenderDevice*)UObject::StaticConstructObject(UNullRenderDevice::StaticClass(), Transient);
  GTerrainLevel->AddToRoot();
  GTerrainEngine->AddToRoot();
  GTerrainEngine->RenderDevice->AddToRoot();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  GTerrainDisc.SetFile(TerrainFuzzFile, std::string(reinterpret_cast<const char*>(Data), Size));
  FuzzWarn().Lines.clear();
  UObject::LoadPackage(nullptr, TerrainFuzzFile, LOAD_None);
  FUZZ_CHECK(GObjBeginLoadCount == 0, "a load is still open");
  UPackage* Package = FindObject<UPackage>(nullptr, "Fuzz");
  for (TObjectIterator<ATerrainInfo> It; It; ++It)
    if (IsFromFuzzFile(*It, Package, TerrainFuzzFile)) Generate(*It);
  UObject::ResetLoaders(nullptr, 0, 0);
  UObject::CollectGarbage(RF_Native);
  Package = FindObject<UPackage>(nullptr, "Fuzz");
  for (FObjectIterator It; It; ++It)
    FUZZ_CHECK(!IsFromFuzzFile(*It, Package, TerrainFuzzFile),
               std::string("left after collection: ") + *It->GetFullName());
  return 0;
}
