// Engine packages (maps, fonts, meshes, save games) from any bytes through the
// real loader, with the engine's classes started from their tables on an
// in-memory disc: the file loads or is refused; each level it holds answers
// its level info, which is one or none; each glyph of its fonts goes through
// the glyph cache; then the file's objects are collected while the cache still
// holds their glyphs, and the cache shuts down after them. Nothing of the file
// is left and no load is open.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Core/Foundation/CoreGlobals.h"
#include "Core/Foundation/FileLoad.h"
#include "Core/Object/Linker.h"
#include "Core/Object/Object.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Package.h"
#include "Engine/Actors/Info.h"
#include "Engine/Canvas/Font.h"
#include "Engine/Canvas/FontCache.h"
#include "Engine/Game/Level.h"
#include "Engine/Render/Texture.h"
#include "Fuzz/FuzzEngine.h"
#include "Fuzz/FuzzSupport.h"
#include "Tests/Support/Engine/RecordingRenderInterface.h"
#include "Tests/Support/MemoryFileManager.h"

namespace {

const char* const EngineFuzzFile = "../Maps/Fuzz.zulmap";
FTestMemoryFileManager GEngineDisc;
FRecordingRenderInterface GGlyphRI;

// Every glyph of the font through the cache; the first cached glyph's own
// page (the texture it draws from) becomes the cache texture.
void CacheGlyphs(UFont* Font) {
  for (INT i = 0; i < Font->Characters.Num(); i++) {
    FFontCharacter& C = Font->Characters(i);
    if (!GFontCache.bInitialized && C.bUsesCache && C.TextureIndex < Font->Textures.Num() &&
        Font->Textures(C.TextureIndex))
      GFontCache.Initialize(Font->Textures(C.TextureIndex));
    INT U = 0, V = 0;
    if (GFontCache.bInitialized) GFontCache.CacheCharacter(&GGlyphRI, &C, &U, &V);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzStartEngine(GEngineDisc, "EnginePackageFuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  GGlyphRI.Calls.clear();
  // The batcher's flush, then a collection while the cache holds the glyphs
  // of the file's fonts; the cache shuts down after them.
  FuzzLoadUseAndCollect(
      GEngineDisc, EngineFuzzFile, Data, Size,
      [](UObject* Object) {
        if (ULevel* Level = Cast<ULevel>(Object)) {
          ALevelInfo* Info = Level->GetLevelInfo();
          FUZZ_CHECK(!Info || Info->IsA(ALevelInfo::StaticClass()), "a level info that is none");
          for (INT i = 0; i < Level->Actors.Num(); i++)
            FUZZ_CHECK(!Level->Actors(i) || Level->Actors(i)->IsA(AActor::StaticClass()),
                       std::string("an actor list entry that is no actor: ") + *Level->Actors(i)->GetFullName());
        } else if (UFont* Font = Cast<UFont>(Object)) {
          CacheGlyphs(Font);
        }
      },
      [] { GFontCache.UnlockAllCharacters(false); }, [] { GFontCache.Shutdown(); });
  return 0;
}
