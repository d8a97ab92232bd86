#include "Tools/ScriptPackages/WorldPackage.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "Core/Foundation/FileManager.h"
#include "Core/Object/PropertyTagFormat.h"
#include "Core/Object/Package.h"
#include "Engine/Render/Material.h"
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

// The sections (each a run of Indices as a triangle list), the bounds and
// one collision leaf over every triangle.
void Finish(FStaticMeshDesc& M, const std::vector<std::pair<INT, INT>>& SectionTriangles) {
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
  const FPackageRef CrateMesh = P.Export(MeshClass, FPackageRef(), FPackageRef(), "Crate", WorldExportFlags);
  const FPackageRef PaneMesh = P.Export(MeshClass, FPackageRef(), FPackageRef(), "Pane", WorldExportFlags);
  FStaticMeshDesc CrateDesc = Crate();
  CrateDesc.PhysicsProps = CrateProps;
  CrateDesc.Properties = MaterialsProperty(P, {Wall, CrateShader});
  FStaticMeshDesc PaneDesc = Pane();
  PaneDesc.Properties = MaterialsProperty(P, {PaneGlass});
  const std::vector<BYTE> File = WritePackageWithStaticMeshes(P, {{CrateMesh, CrateDesc}, {PaneMesh, PaneDesc}});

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
  const FStaticMeshDesc Desc = std::string(Name) == "Pane" ? Pane() : Crate();
  UStaticMesh* Mesh = (UStaticMesh*)UObject::StaticConstructObject(UStaticMesh::StaticClass(), Package, FName(Name),
                                                                   RF_Public | RF_Standalone);
  Mesh->VertexStream.Vertices.AddZeroed(INT(Desc.Positions.size()));
  return Mesh;
}
