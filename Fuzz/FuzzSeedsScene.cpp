// Seeds of the emitter, font and physics asset targets: the sample disc's
// maps, font packages and asset files, damaged asset files (each fault the
// reader refuses: what the dynamics would abort on), and small packages made
// by the engine's saver with emitters whose counts pass their bounds (pools
// of trails and beams among them, and beams branching into each other), a font
// whose cached glyphs name a page and the font's cache texture as their own
// texture, two fonts sharing a texture, and glyph sizes at the edges.
#include <climits>
#include <string>

#include "Core/Object/Object.h"
#include "Core/Object/ObjectFlags.h"
#include "Engine/Canvas/Font.h"
#include "Engine/Render/Texture.h"
#include "Engine/World/BeamEmitter.h"
#include "Engine/World/Emitter.h"
#include "Engine/World/SparkEmitter.h"
#include "Engine/World/TrailEmitter.h"
#include "Fuzz/FuzzSeedsParts.h"
#include "Platform/GX/GXTypes.h"
#include "Tests/Support/EngineFixtures/TplTexture.h"
#include "Tests/Support/MemoryFileManager.h"

namespace fs = std::filesystem;

namespace {

template <class T>
T* MakeIn(UObject* Outer, const char* Name) {
  return (T*)UObject::StaticConstructObject(T::StaticClass(), Outer, FName(Name), RF_Public | RF_Standalone);
}

UTexture* Tpl(UObject* Outer, const char* Name, INT Width, INT Height) {
  return MakeTplTexture(Outer, FName(Name), RF_Public | RF_Standalone, Width, Height, GX_TF_RGB5A3,
                        FColor(200, 100, 50, 255));
}

// An emitter that spawns and draws: a texture, a pool of Max, rate spawning.
template <class T>
T* Emitter(UObject* Package, const char* Name, UTexture* Texture, INT Max) {
  T* E = MakeIn<T>(Package, Name);
  E->Texture = (UMaterial*)Texture;
  E->MaxParticles = Max;
  E->ParticlesPerSecond = E->InitialParticlesPerSecond = 20.f;
  E->LifetimeRange = FRange(1.f, 2.f);
  E->StartSizeRange.X = FRange(5.f, 10.f);
  E->StartVelocityRange.X = FRange(-50.f, 50.f);
  E->Opacity = 1.f;
  E->EmitterFlags |= UParticleEmitter::bRespawnDeadParticles;
  E->AddLocationFromOtherEmitter = E->AddVelocityFromOtherEmitter = E->SpawnFromOtherEmitter = -1;
  return E;
}

// Sparks, a beam and a sprite emitter with a warm-up; with bPastBounds their
// segment, point and plane counts and the warm-up's steps pass their bounds.
void EmitterPackage(UObject* Package, bool bPastBounds) {
  UTexture* Texture = Tpl(Package, "Spark", 8, 8);
  USparkEmitter* Sparks = Emitter<USparkEmitter>(Package, "Sparks", Texture, 16);
  Sparks->LineSegmentsRange = bPastBounds ? FRange(3e9f, 3e9f) : FRange(3.f, 4.f);
  Sparks->TimeBetweenSegmentsRange = FRange(0.05f, 0.1f);
  UBeamEmitter* Beam = Emitter<UBeamEmitter>(Package, "Beam", Texture, 4);
  Beam->BranchEmitter = -1;
  Beam->DetermineEndPointBy = 1;
  Beam->BeamDistanceRange = FRange(100.f, 200.f);
  Beam->LowFrequencyPoints = bPastBounds ? 0x40000000 : 3;
  Beam->HighFrequencyPoints = bPastBounds ? 0x40000000 : 10;
  Beam->RowOfPlanes = bPastBounds ? 0x20000000 : 2;
  UParticleEmitter* Warm = Emitter<UParticleEmitter>(Package, "Warm", Texture, 8);
  Warm->WarmupTicksPerSecond = bPastBounds ? 1e30f : 10.f;
  Warm->RelativeWarmupTime = bPastBounds ? 1e30f : 1.f;
}

// Trails and beams whose records over the pool pass the 16-bit arrays (100 x
// 1000 points, 4 x 0x40000001, 10 x 10000, 256 x 2^24), and two beams
// naming each other as branch emitters with a huge spawn amount.
void EmitterPoolsPackage(UObject* Package) {
  UTexture* Texture = Tpl(Package, "Spark", 8, 8);
  const struct {
    const char* Name;
    INT Max, Points;
  } Trails[] = {{"WideTrail", 100, 1000}, {"WrappingTrail", 4, 0x40000001}};
  for (const auto& T : Trails) {
    UTrailEmitter* E = Emitter<UTrailEmitter>(Package, T.Name, Texture, T.Max);
    E->MaxPointsPerTrail = T.Points;
    E->DistanceThreshold = 5.f;
  }
  const struct {
    const char* Name;
    INT Max, High;
  } Beams[] = {{"WideBeam", 10, 10000}, {"HugeBeam", 256, 1 << 24}};
  for (const auto& B : Beams) {
    UBeamEmitter* E = Emitter<UBeamEmitter>(Package, B.Name, Texture, B.Max);
    E->BranchEmitter = -1;
    E->DetermineEndPointBy = 1;
    E->BeamDistanceRange = FRange(100.f, 200.f);
    E->LowFrequencyPoints = 3;
    E->HighFrequencyPoints = B.High;
  }
  // Emitters 4 and 5 of the file's list: each the other's branch emitter.
  for (INT i = 0; i < 2; i++) {
    UBeamEmitter* E = Emitter<UBeamEmitter>(Package, i ? "BranchB" : "BranchA", Texture, 8);
    E->DetermineEndPointBy = 1;
    E->BeamDistanceRange = FRange(100.f, 100.f);
    E->LowFrequencyPoints = 2;
    E->HighFrequencyPoints = 6;
    E->BranchFlags |= UBeamEmitter::bUseBranching;
    E->BranchEmitter = i ? 4 : 5;
    E->BranchProbability = FRange(1.f, 1.f);
    E->BranchPointsRange = FRange(0.f, 5.f);
    E->BranchSpawnAmountRange = FRange(1e9f, 1e9f);
  }
}

// A page with a glyph on it (index 0), the font's reference to the cache
// texture (index 1) and a glyph texture of its own (index 2); glyph 1 is
// cached from its own texture, glyph 2 (marked as cached) names the page as
// its own and glyph 3 the font's cache texture; glyph 4 lies on the page
// after them.
void PageGlyphFontPackage(UObject* Package) {
  UFont* Font = MakeIn<UFont>(Package, "PageFont");
  Font->Textures.AddItem(Tpl(Package, "Page", 16, 16));
  Font->Textures.AddItem(Tpl(Package, "FontsCache", 32, 32));
  Font->Textures.AddItem(Tpl(Package, "Own", 8, 8));
  Font->Characters.AddZeroed(5);
  const struct {
    BYTE Texture, Source;
    INT bCached;
  } Glyphs[] = {{0, 0, 0}, {1, 2, 1}, {1, 0, 1}, {1, 1, 1}, {0, 0, 0}};
  for (INT i = 0; i < 5; i++) {
    FFontCharacter& C = Font->Characters(i);
    C.GlyphU = 4 * (i % 2);
    C.GlyphWidth = C.GlyphHeight = 8;
    C.TextureIndex = Glyphs[i].Texture;
    C.SourceTextureIndex = Glyphs[i].Source;
    C.bUsesCache = Glyphs[i].bCached;
    C.Font = Font;
  }
}

// Two fonts sharing a texture: one draws it as its page (so a device holds a
// copy), the other caches its one glyph copied from it.
void SharedPageFontPackage(UObject* Package) {
  UTexture* Shared = Tpl(Package, "SharedPage", 16, 16);
  UFont* Paging = MakeIn<UFont>(Package, "PagingFont");
  Paging->Textures.AddItem(Shared);
  Paging->Characters.AddZeroed(2);
  for (INT i = 0; i < 2; i++) {
    FFontCharacter& C = Paging->Characters(i);
    C.GlyphU = 8 * i;
    C.GlyphWidth = C.GlyphHeight = 8;
    C.Font = Paging;
  }
  UFont* Caching = MakeIn<UFont>(Package, "CachingFont");
  Caching->Textures.AddItem(Tpl(Package, "CachingFontsCache", 32, 32));
  Caching->Textures.AddItem(Shared);
  Caching->Characters.AddZeroed(2);
  FFontCharacter& Copied = Caching->Characters(1);
  Copied.GlyphWidth = Copied.GlyphHeight = 16;
  Copied.SourceTextureIndex = 1;
  Copied.bUsesCache = 1;
  Copied.Font = Caching;
}

// Glyph sizes at the ends of the integers and just past their page: 0x7FFFFFF0
// and INT_MIN wide, -1 high, a texel wider and higher than the page, and as
// wide as an integer goes on a texture the font does not have; between them
// glyphs of the page's own size. A second font adds nearly 2^31 texels after
// every character.
void EdgeGlyphFontPackage(UObject* Package) {
  UTexture* Page = Tpl(Package, "EdgePage", 16, 16);
  UFont* Edges = MakeIn<UFont>(Package, "EdgeFont");
  UFont* Spaced = MakeIn<UFont>(Package, "SpacedFont");
  for (UFont* Font : {Edges, Spaced}) {
    Font->Textures.AddItem(Page);
    Font->Characters.AddZeroed(256);
    for (INT i = 0; i < 256; i++) {
      FFontCharacter& C = Font->Characters(i);
      C.GlyphWidth = C.GlyphHeight = 16;
      C.Font = Font;
    }
  }
  const struct {
    TCHAR Ch;
    INT Width, Height;
    BYTE Texture;
  } Glyphs[] = {{'A', 0x7FFFFFF0, 8, 0}, {'B', 8, -1, 0},         {'C', 17, 8, 0},
                {'D', INT_MIN, 8, 0},    {'E', 0x7FFFFFFF, 8, 5}, {'F', 8, 17, 0}};
  for (const auto& G : Glyphs) {
    FFontCharacter& C = Edges->Characters(G.Ch);
    C.GlyphWidth = G.Width;
    C.GlyphHeight = G.Height;
    C.TextureIndex = G.Texture;
  }
  Spaced->ExtraSpacing = 0x7FFFFF00;
}

}  // namespace

void SceneEngineSeeds(FTestMemoryFileManager& Disc) {
  SavedSeed(Disc, "emitters", [](UObject* P) { EmitterPackage(P, false); }, "EmitterFuzz");
  SavedSeed(Disc, "emitters-past-bounds", [](UObject* P) { EmitterPackage(P, true); }, "EmitterFuzz");
  SavedSeed(Disc, "emitter-pools-and-branch-loop", EmitterPoolsPackage, "EmitterFuzz");
  SavedSeed(Disc, "font-page-glyph-cached", PageGlyphFontPackage, "FontFuzz");
  SavedSeed(Disc, "font-shared-page", SharedPageFontPackage, "FontFuzz");
  SavedSeed(Disc, "font-glyph-sizes-at-the-edges", EdgeGlyphFontPackage, "FontFuzz");
}

void SceneDiscSeeds(const fs::path& Disc) {
  for (const char* Name : {"Maps/DiscTestMap.zulmap", "System/DiscTest.u"})
    if (fs::exists(Disc / Name))
      WriteSeed("EmitterFuzz", fs::path(Name).filename().string(), ReadSeedFile(Disc / Name));
  for (const char* Name : {"System/t_zulfonts.u", "System/GUI.u", "System/zulBase.u"})
    if (fs::exists(Disc / Name))
      WriteSeed("FontFuzz", fs::path(Name).filename().string(), ReadSeedFile(Disc / Name));
  const fs::path Figure = Disc / "KineticData/DiscFigure.ka";
  if (!fs::exists(Figure))
    return;
  const std::string Asset = ReadSeedFile(Figure);
  WriteSeed("KineticAssetFuzz", "DiscFigure.ka", Asset);
  // What the dynamics would abort on, each refused by the reader.
  const struct {
    const char* Name;
    const char* From;
    const char* To;
  } Damages[] = {
      {"inertia-not-positive-definite", "inertia 0.0406667 0.0406667 0.0333333 0 0 0",
       "inertia 0.0406667 0.0406667 0.0333333 0 1 0"},
      {"transform-no-rotation", "part arml 0 arml\n",
       "part arml 0 arml\n  transform 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1\n"},
      {"joint-of-one-part", "joint spine skeletal pelvis spine", "joint spine skeletal pelvis pelvis"},
  };
  for (const auto& D : Damages) {
    std::string Damaged = Asset;
    const size_t At = Damaged.find(D.From);
    if (At == std::string::npos)
      continue;
    Damaged.replace(At, std::string(D.From).size(), D.To);
    WriteSeed("KineticAssetFuzz", D.Name, Damaged);
  }
}
