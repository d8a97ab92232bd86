#include "Tools/ScriptPackages/WorldPackage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <tuple>

#include "Core/Foundation/FileManager.h"
#include "Core/Object/PropertyTagFormat.h"
#include "Core/Object/Package.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/ShaderMaterial.h"
#include "Tools/ScriptKit/KMeshPropsData.h"
#include "Engine/World/StaticMesh.h"
#include "Tools/ScriptKit/PackageBuilder.h"
#include "Tools/ScriptKit/StaticMeshData.h"

namespace {

constexpr DWORD WorldExportFlags = 0x00070004 | 0x00080000;  // public, loaded everywhere, standalone
constexpr INT WorldLicensee = 28;

FVec3 AddScaled(const FVec3& A, const FVec3& B, FLOAT S = 1.f) { return {A[0] + B[0] * S, A[1] + B[1] * S, A[2] + B[2] * S}; }

// One face of four vertices round Centre, with outward Normal and in-plane
// axes U, V (U x V = Normal), each Half long: corners -U-V, +U-V, +U+V, -U+V
// (counter-clockwise seen from outside), drawn as the clockwise triangles
// 0 2 1 and 0 3 2 that face outward.
void Face(FStaticMeshDesc& M, const FVec3& Centre, const FVec3& Normal, const FVec3& U, const FVec3& V, FLOAT HalfU,
          FLOAT HalfV, INT Material) {
  const _WORD First = _WORD(M.Positions.size());
  const FLOAT Signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (const auto& S : Signs) {
    M.Positions.push_back(AddScaled(AddScaled(Centre, U, S[0] * HalfU), V, S[1] * HalfV));
    M.Normals.push_back(Normal);
    M.Colors.push_back({255, 255, 255, 255});
    M.UVSets[0].UVs.push_back({(S[0] + 1.f) * 0.5f, (1.f - S[1]) * 0.5f});
  }
  const _WORD Order[6] = {0, 2, 1, 0, 3, 2};
  for (INT t = 0; t < 2; t++)
    M.Tree.Triangles.push_back({_WORD(First + Order[t * 3]), _WORD(First + Order[t * 3 + 1]),
                                _WORD(First + Order[t * 3 + 2]), _WORD(Material)});
  for (_WORD I : Order)
    M.Indices.push_back(_WORD(First + I));
}

// Each material of the mesh's sections as a StaticMeshMaterial record with
// collision on.
std::vector<BYTE> MaterialsProperty(FPackageBuilder& P, const std::vector<FPackageRef>& Materials) {
  FPackageData Records = P.Data();
  Records.Index(INT(Materials.size()));
  for (FPackageRef Material : Materials)
    Records.ObjectProperty("Material", Material).BoolProperty("EnableCollision", true).EndProperties();
  FPackageData Properties = P.Data();
  Properties.Property("Materials", PTT_Array, Records);
  return Properties.GetBytes();
}

// The bounds and one collision leaf over every triangle.
void Bound(FStaticMeshDesc& M) {
  for (INT c = 0; c < 3; c++) {
    M.Box[c] = M.Box[c + 3] = M.Positions[0][size_t(c)];
    for (const FVec3& P : M.Positions) {
      M.Box[c] = std::fmin(M.Box[c], P[size_t(c)]);
      M.Box[c + 3] = std::fmax(M.Box[c + 3], P[size_t(c)]);
    }
    M.Sphere[c] = (M.Box[c] + M.Box[c + 3]) * 0.5f;
  }
  FLOAT Radius2 = 0.f;
  for (const FVec3& P : M.Positions) {
    const FLOAT D[3] = {P[0] - M.Sphere[0], P[1] - M.Sphere[1], P[2] - M.Sphere[2]};
    Radius2 = std::fmax(Radius2, D[0] * D[0] + D[1] * D[1] + D[2] * D[2]);
  }
  M.Sphere[3] = std::sqrt(Radius2);
  FKDOPNodeDesc Leaf;
  for (INT c = 0; c < 3; c++) {
    Leaf.Min[c] = M.Box[c];
    Leaf.Max[c] = M.Box[c + 3];
  }
  Leaf.bIsLeaf = 1;
  Leaf.A = _WORD(M.Tree.Triangles.size());
  Leaf.B = 0;
  M.Tree.Nodes = {Leaf};
}

// The sections (each a run of Indices as a triangle list), the bounds and
// one collision leaf over every triangle.
void Finish(FStaticMeshDesc& M, const std::vector<std::pair<INT, INT>>& SectionTriangles) {
  Bound(M);
  for (const auto& [First, Count] : SectionTriangles) {
    FStaticMeshSectionDesc S;
    S.FirstIndex = _WORD(First * 3);
    S.NumTriangles = S.NumPrimitives = _WORD(Count);
    S.MinVertexIndex = 65535;
    S.MaxVertexIndex = 0;
    for (INT i = First * 3; i < (First + Count) * 3; i++) {
      S.MinVertexIndex = std::min(S.MinVertexIndex, M.Indices[size_t(i)]);
      S.MaxVertexIndex = std::max(S.MaxVertexIndex, M.Indices[size_t(i)]);
    }
    M.Sections.push_back(S);
  }
}

// A vertex of a strip mesh: its place and texture coordinates.
struct FStripVertex {
  FVec3 P;
  FLOAT U, V;
};

// A mesh of one section drawn as one triangle strip through Strip (pairs of
// repeated indices join its pieces), as terrain decoration layers need;
// normals up, white; its collision triangles the strip's non-degenerate ones.
FStaticMeshDesc StripMesh(const std::vector<FStripVertex>& Vertices, const std::vector<_WORD>& Strip, INT Material) {
  FStaticMeshDesc M;
  M.UVSets.resize(1);
  for (const FStripVertex& V : Vertices) {
    M.Positions.push_back(V.P);
    M.Normals.push_back({0, 0, 1});
    M.Colors.push_back({255, 255, 255, 255});
    M.UVSets[0].UVs.push_back({V.U, V.V});
  }
  M.Indices = Strip;
  for (size_t i = 2; i < Strip.size(); i++) {
    const _WORD A = Strip[i - 2], B = Strip[i - 1], C = Strip[i];
    if (A == B || B == C || A == C)
      continue;
    // Every other triangle of a strip turns the other way.
    if (i % 2)
      M.Tree.Triangles.push_back({B, A, C, _WORD(Material)});
    else
      M.Tree.Triangles.push_back({A, B, C, _WORD(Material)});
  }
  Bound(M);
  FStaticMeshSectionDesc S;
  S.IsStrip = 1;
  S.NumTriangles = S.NumPrimitives = _WORD(Strip.size() - 2);
  S.MinVertexIndex = *std::min_element(Strip.begin(), Strip.end());
  S.MaxVertexIndex = *std::max_element(Strip.begin(), Strip.end());
  M.Sections.push_back(S);
  return M;
}

// A box from Min to Max, one normal a face, one section.
FStaticMeshDesc Box(const FVec3& Min, const FVec3& Max) {
  FStaticMeshDesc M;
  M.UVSets.resize(1);
  const FVec3 C = {(Min[0] + Max[0]) * 0.5f, (Min[1] + Max[1]) * 0.5f, (Min[2] + Max[2]) * 0.5f};
  const FVec3 H = {(Max[0] - Min[0]) * 0.5f, (Max[1] - Min[1]) * 0.5f, (Max[2] - Min[2]) * 0.5f};
  Face(M, {Max[0], C[1], C[2]}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, H[1], H[2], 0);
  Face(M, {Min[0], C[1], C[2]}, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}, H[2], H[1], 0);
  Face(M, {C[0], Max[1], C[2]}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, H[2], H[0], 0);
  Face(M, {C[0], Min[1], C[2]}, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}, H[0], H[2], 0);
  Face(M, {C[0], C[1], Max[2]}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, H[0], H[1], 0);
  Face(M, {C[0], C[1], Min[2]}, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}, H[1], H[0], 0);
  Finish(M, {{0, 12}});
  return M;
}

// A tuft of grass: two crossed quads 24 wide and 40 high standing on the
// origin, one strip; the texture's top (V 0) at the blades' tips, where wind
// bends them most.
FStaticMeshDesc Grass() {
  return StripMesh({{{-12, 0, 0}, 0, 1},
                    {{-12, 0, 40}, 0, 0},
                    {{12, 0, 0}, 1, 1},
                    {{12, 0, 40}, 1, 0},
                    {{0, -12, 0}, 0, 1},
                    {{0, -12, 40}, 0, 0},
                    {{0, 12, 0}, 1, 1},
                    {{0, 12, 40}, 1, 0}},
                   {0, 1, 2, 3, 3, 4, 4, 5, 6, 7}, 0);
}

// A pebble: a low four-sided pyramid 20 wide and 10 high on the origin, its
// sides round the top as one strip.
FStaticMeshDesc Pebble() {
  return StripMesh({{{-10, -10, 0}, 0, 1}, {{10, -10, 0}, 1, 1}, {{10, 10, 0}, 0, 1}, {{-10, 10, 0}, 1, 1},
                    {{0, 0, 10}, 0.5f, 0}},
                   {0, 4, 1, 4, 2, 4, 3, 4, 0}, 0);
}

// A mountain: a four-sided pyramid 2400 wide and 1600 high on the origin.
FStaticMeshDesc Mountain() {
  FStaticMeshDesc M;
  M.UVSets.resize(1);
  const FVec3 Corners[4] = {{-1200, -1200, 0}, {1200, -1200, 0}, {1200, 1200, 0}, {-1200, 1200, 0}};
  for (INT Side = 0; Side < 4; Side++) {
    const FVec3& A = Corners[Side];
    const FVec3& B = Corners[(Side + 1) % 4];
    const FVec3 Out = {(A[0] + B[0]) * 0.5f, (A[1] + B[1]) * 0.5f, 1200.f};
    const FLOAT Length = std::sqrt(Out[0] * Out[0] + Out[1] * Out[1] + Out[2] * Out[2]);
    const _WORD First = _WORD(M.Positions.size());
    for (const auto& [P, U, V] : {std::tuple{A, 0.f, 4.f}, std::tuple{FVec3{0, 0, 1600}, 2.f, 0.f}, std::tuple{B, 4.f, 4.f}}) {
      M.Positions.push_back(P);
      M.Normals.push_back({Out[0] / Length, Out[1] / Length, Out[2] / Length});
      M.Colors.push_back({255, 255, 255, 255});
      M.UVSets[0].UVs.push_back({U, V});
    }
    // Clockwise seen from outside, as the crate's faces.
    const _WORD Order[3] = {0, 1, 2};
    M.Tree.Triangles.push_back({_WORD(First + Order[0]), _WORD(First + Order[1]), _WORD(First + Order[2]), 0});
    for (_WORD I : Order)
      M.Indices.push_back(_WORD(First + I));
  }
  Finish(M, {{0, 4}});
  return M;
}

// A water surface: a flat 640 x 640 square facing up round the origin.
FStaticMeshDesc Water() {
  FStaticMeshDesc M;
  M.UVSets.resize(1);
  Face(M, {0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, 320, 320, 0);
  Finish(M, {{0, 2}});
  return M;
}

FStaticMeshDesc Crate() {
  FStaticMeshDesc M;
  M.UVSets.resize(1);
  const FLOAT H = 24.f;
  // The sides first (section 0), then top and bottom (section 1).
  Face(M, {H, 0, H}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, H, H, 0);
  Face(M, {-H, 0, H}, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}, H, H, 0);
  Face(M, {0, H, H}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, H, H, 0);
  Face(M, {0, -H, H}, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}, H, H, 0);
  Face(M, {0, 0, 2 * H}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, H, H, 1);
  Face(M, {0, 0, 0}, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}, H, H, 1);
  Finish(M, {{0, 8}, {8, 4}});
  return M;
}

FStaticMeshDesc Pane() {
  FStaticMeshDesc M;
  M.UVSets.resize(1);
  Face(M, {0, 0, 32}, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}, 32, 32, 0);
  Face(M, {0, 0, 32}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 32, 32, 0);
  Finish(M, {{0, 4}});
  return M;
}

// The package's meshes by name.
struct FWorldMesh {
  const char* Name;
  FStaticMeshDesc (*Make)();
};

const FWorldMesh WorldMeshes[] = {
    {"Crate", Crate},
    {"Pane", Pane},
    {"Grass", Grass},
    {"Pebble", Pebble},
    {"Rock", [] { return Box({-24, -20, -22}, {24, 20, 18}); }},
    {"Pole", [] { return Box({-8, -8, 0}, {8, 8, 640}); }},
    {"Mountain", Mountain},
    {"Water", Water},
};

}  // namespace

bool WriteWorldPackage(const TCHAR* Filename, FString* Error) {
  FPackageBuilder P(WorldLicensee);
  const FPackageRef Engine = P.Import("Core", "Package", FPackageRef(), "Engine");
  const FPackageRef MeshClass = P.Import("Core", "Class", Engine, "StaticMesh");
  const FPackageRef ShaderMaterialClass = P.Import("Core", "Class", Engine, "ZulShaderMaterial");
  const FPackageRef FinalBlendClass = P.Import("Core", "Class", Engine, "FinalBlend");
  const FPackageRef Textures = P.Import("Core", "Package", FPackageRef(), "t_disctest");
  const FPackageRef Rooms = P.Import("Core", "Package", Textures, "Rooms");
  const FPackageRef Wall = P.Import("Engine", "Texture", Rooms, "Wall");
  const FPackageRef Floor = P.Import("Engine", "Texture", Rooms, "Floor");
  const FPackageRef Ceiling = P.Import("Engine", "Texture", Rooms, "Ceiling");
  const FPackageRef Shaders = P.Import("Core", "Package", FPackageRef(), "t_zulshader");
  const FPackageRef ShaderGroup = P.Import("Core", "Package", Shaders, "StaticMesh");
  const FPackageRef Basic = P.Import("Engine", "ZulShader", ShaderGroup, "STM_Basic");

  FPackageData Shader = P.Data();
  FPackageData PassTextures = P.Data();
  PassTextures.Index(1).Property("Textures", PTT_Array, P.Data().Index(1).Object(Floor)).EndProperties();
  Shader.ObjectProperty("Shader", Basic).Property("Textures", PTT_Array, PassTextures).EndProperties();
  const FPackageRef CrateShader =
      P.Export(ShaderMaterialClass, FPackageRef(), FPackageRef(), "CrateShader", WorldExportFlags, Shader.GetBytes());
  FPackageData Glass = P.Data();
  Glass.ObjectProperty("Material", Ceiling).ByteProperty("FrameBufferBlending", FB_AlphaBlend).EndProperties();
  const FPackageRef PaneGlass =
      P.Export(FinalBlendClass, FPackageRef(), FPackageRef(), "PaneGlass", WorldExportFlags, Glass.GetBytes());

  // The crate's rigid-body properties: one box of its size about its middle
  // (kit units, 50 engine units to one), a solid cube's inertia per unit mass.
  FKMeshPropsDesc Props;
  const FLOAT Side = 48.f * 0.02f;
  Props.InertiaTensor[0] = Props.InertiaTensor[3] = Props.InertiaTensor[5] = Side * Side / 6.f;
  Props.COMOffset[2] = Side * 0.5f;
  Props.Boxes.push_back({KTranslationDesc(0.f, 0.f, Side * 0.5f), Side, Side, Side});
  FPackageData PropsData = P.Data();
  PropsData.EndProperties();
  WriteKMeshPropsData(PropsData, Props, PACKAGE_FILE_VERSION);
  const FPackageRef CrateProps = P.Export(P.Import("Core", "Class", Engine, "KMeshProps"), FPackageRef(),
                                          FPackageRef(), "CrateProps", WorldExportFlags, PropsData.GetBytes());
  // The outdoor map's paint (DiscOutdoor, OutdoorMap.h).
  const FPackageRef Outdoor = P.Import("Core", "Package", FPackageRef(), "DiscOutdoor");
  auto OutdoorTexture = [&](const char* Name) { return P.Import("Engine", "Texture", Outdoor, Name); };
  // A shader material on t_zulshader's Group.Name with Texture in its first pass.
  auto ShaderOver = [&](const char* Name, const char* Group, const char* ShaderName, FPackageRef Texture) {
    const FPackageRef Over =
        P.Import("Engine", "ZulShader", P.Import("Core", "Package", Shaders, Group), ShaderName);
    FPackageData Data = P.Data();
    FPackageData Pass = P.Data();
    Pass.Index(1).Property("Textures", PTT_Array, P.Data().Index(1).Object(Texture)).EndProperties();
    Data.ObjectProperty("Shader", Over).Property("Textures", PTT_Array, Pass).EndProperties();
    return P.Export(ShaderMaterialClass, FPackageRef(), FPackageRef(), Name, WorldExportFlags, Data.GetBytes());
  };
  const FPackageRef WaterShader = ShaderOver("WaterShader", "StaticMesh", "STM_Basic", OutdoorTexture("Ripples"));
  ShaderOver("WireShader", "ScreenEffects", "SCR_Wire", OutdoorTexture("Cable"));
  // The water's procedural material: the fluid surface draws it into the
  // frame only as a shader material made for that (a plain texture draws
  // nothing there).
  ShaderOver("RippleShader", "RenderTargetEffects", "RTE_Water", OutdoorTexture("Ripples"));
  const std::pair<const char*, std::vector<FPackageRef>> Materials[] = {
      {"Crate", {Wall, CrateShader}},
      {"Pane", {PaneGlass}},
      {"Grass", {OutdoorTexture("Blade")}},
      {"Pebble", {OutdoorTexture("Pebble")}},
      {"Rock", {OutdoorTexture("Stone")}},
      {"Pole", {OutdoorTexture("Wood")}},
      {"Mountain", {OutdoorTexture("Snow")}},
      {"Water", {WaterShader}},
  };
  std::vector<std::pair<FPackageRef, FStaticMeshDesc>> Meshes;
  for (const auto& [Name, Skins] : Materials) {
    const auto Mesh = std::find_if(std::begin(WorldMeshes), std::end(WorldMeshes),
                                   [Name = Name](const FWorldMesh& M) { return std::strcmp(M.Name, Name) == 0; });
    FStaticMeshDesc Desc = Mesh->Make();
    if (Mesh->Make == Crate)
      Desc.PhysicsProps = CrateProps;
    Desc.Properties = MaterialsProperty(P, Skins);
    Meshes.emplace_back(P.Export(MeshClass, FPackageRef(), FPackageRef(), Name, WorldExportFlags), Desc);
  }
  const std::vector<BYTE> File = WritePackageWithStaticMeshes(P, Meshes);

  std::unique_ptr<FArchive> Out(GFileManager->CreateFileWriter(Filename));
  if (Out) {
    Out->Serialize(const_cast<BYTE*>(File.data()), INT(File.size()));
    Out->Close();
  }
  if (!Out || Out->GetError()) {
    *Error = FString::Printf("%s: cannot write the world package", Filename);
    return false;
  }
  return true;
}

UStaticMesh* WorldStandIn(const char* Name) {
  UPackage* Package = UObject::CreatePackage(nullptr, "DiscWorld");
  if (UStaticMesh* Made = (UStaticMesh*)UObject::StaticFindObject(UStaticMesh::StaticClass(), Package, Name))
    return Made;
  const auto Made = std::find_if(std::begin(WorldMeshes), std::end(WorldMeshes),
                                 [Name](const FWorldMesh& M) { return std::strcmp(M.Name, Name) == 0; });
  if (Made == std::end(WorldMeshes))
    return nullptr;
  const FStaticMeshDesc Desc = Made->Make();
  UStaticMesh* Mesh = (UStaticMesh*)UObject::StaticConstructObject(UStaticMesh::StaticClass(), Package, FName(Name),
                                                                   RF_Public | RF_Standalone);
  Mesh->VertexStream.Vertices.AddZeroed(INT(Desc.Positions.size()));
  return Mesh;
}

UMaterial* WorldMaterialStandIn(const char* Name) {
  UPackage* Package = UObject::CreatePackage(nullptr, "DiscWorld");
  if (UMaterial* Made = (UMaterial*)UObject::StaticFindObject(UZulShaderMaterial::StaticClass(), Package, Name))
    return Made;
  return (UMaterial*)UObject::StaticConstructObject(UZulShaderMaterial::StaticClass(), Package, FName(Name),
                                                    RF_Public | RF_Standalone);
}
