#include "Tools/ScriptPackages/CharacterPackage.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>

#include "Core/Foundation/FileManager.h"
#include "Core/Object/Package.h"
#include "Engine/Animation/SkeletalMesh.h"
#include "Tools/ScriptKit/KMeshPropsData.h"
#include "Tools/ScriptKit/MeshData.h"
#include "Tools/ScriptKit/PackageBuilder.h"

namespace {

constexpr DWORD ExportFlags = 0x00070004 | 0x00080000;  // public, loaded everywhere, standalone

// Count zeroed vertices of the 44-byte layout (position 0, normal 12,
// colour 24, weights 28, indices 32, coordinates 36).
FSkinBufferDesc SkinLayout(INT Count) {
  FSkinBufferDesc B;
  B.NumVertices = Count;
  B.Stride = 44;
  B.PositionOffset = 0;
  B.NormalOffset = 12;
  B.ColorOffset = 24;
  B.WeightOffset = 28;
  B.IndexOffset = 32;
  B.TexCoordOffsets[0] = 36;
  B.Data.assign(size_t(Count * 44), 0);
  return B;
}

// Four vertices: a quad standing in the XZ plane with the corners (X, Z),
// each weighted to up to three bones.
FSkinBufferDesc QuadSkin(const FLOAT (&Corners)[4][2], const BYTE (&Weights)[4][3], const BYTE (&Bones)[4][3]) {
  FSkinBufferDesc B = SkinLayout(4);
  for (INT v = 0; v < 4; v++) {
    BYTE* R = B.Data.data() + size_t(v * 44);
    const FLOAT Floats[6] = {Corners[v][0], 0.f, Corners[v][1], 0.f, -1.f, 0.f};
    std::memcpy(R, Floats, sizeof(Floats));
    const BYTE Color[4] = {200, 180, 160, 255};
    std::memcpy(R + 24, Color, 4);
    std::memcpy(R + 28, Weights[v], 3);
    std::memcpy(R + 32, Bones[v], 3);
    const FLOAT UV[2] = {FLOAT(v & 1), FLOAT(v >> 1)};
    std::memcpy(R + 36, UV, 8);
  }
  return B;
}

// The soldier's quad: standing on the root, its top two corners weighted to
// the spine and the head. Its triangles turn the car's way, the way the
// renderer draws from the side its normals light.
FSkinBufferDesc SoldierSkin() {
  const FLOAT Corners[4][2] = {{-10.f, 0.f}, {10.f, 0.f}, {-10.f, 40.f}, {10.f, 40.f}};
  const BYTE Weights[4][3] = {{255, 0, 0}, {255, 0, 0}, {128, 127, 0}, {0, 255, 0}};
  const BYTE Bones[4][3] = {{0, 0, 0}, {0, 0, 0}, {1, 2, 0}, {2, 0, 0}};
  return QuadSkin(Corners, Weights, Bones);
}

// One LOD of a two-triangle quad drawn with the skeleton's first three
// bones. The engine draws a skinned batch as one triangle strip, so the
// indices are a strip of four: 0 1 2 3 (triangles 0 1 2 and 2 1 3) facing
// -Y, or 0 2 1 3 (triangles 0 2 1 and 1 2 3) facing +Y.
FLODModelDesc QuadLod(const FSkinBufferDesc& Skin, bool bFacingPlusY = false) {
  FLODModelDesc L;
  L.Streams[DRAWN_VARIANT] = Skin;
  L.Indices[DRAWN_VARIANT] = bFacingPlusY ? std::vector<_WORD>{0, 2, 1, 3} : std::vector<_WORD>{0, 1, 2, 3};
  FSectionDesc S;
  S.NumTriangles = 2;
  S.Batches[DRAWN_VARIANT] = {FBatchDesc{0, 4, 0, 3, {0, 1, 2}}};
  L.Sections.push_back(S);
  return L;
}

// The test car: a body with four wheels, a support under the front left
// wheel and a steering wheel; its quad is the body's side (facing +Y, so its
// triangles differ from the soldier's).
FSkeletalMeshDesc Car() {
  FSkeletalMeshDesc M;
  M.Lod.MeshMaterials = {{0, 0}};
  struct FCarBone {
    const char* Name;
    FLOAT X, Y, Z;
    INT Parent;
  };
  const FCarBone Bones[] = {
      {"Body", 0.f, 0.f, 0.f, 0},         {"WheelFL", 60.f, -30.f, -10.f, 0}, {"WheelFR", 60.f, 30.f, -10.f, 0},
      {"WheelRL", -60.f, -30.f, -10.f, 0}, {"WheelRR", -60.f, 30.f, -10.f, 0}, {"SupportFL", 40.f, -20.f, 0.f, 0},
      {"SteeringWheel", 20.f, -10.f, 30.f, 0},
  };
  for (const FCarBone& B : Bones) {
    FBoneDesc Bone;
    Bone.Name = B.Name;
    Bone.Position[0] = B.X;
    Bone.Position[1] = B.Y;
    Bone.Position[2] = B.Z;
    Bone.ParentIndex = B.Parent;
    M.Bones.push_back(Bone);
  }
  const FLOAT Corners[4][2] = {{-80.f, -10.f}, {80.f, -10.f}, {-80.f, 30.f}, {80.f, 30.f}};
  const BYTE Weights[4][3] = {{255, 0, 0}, {255, 0, 0}, {255, 0, 0}, {255, 0, 0}};
  const BYTE Skinned[4][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  M.LODModels.push_back(QuadLod(QuadSkin(Corners, Weights, Skinned), true));
  return M;
}

FSkeletalMeshDesc Soldier() {
  FSkeletalMeshDesc M;
  M.Lod.MeshMaterials = {{0, 0}};
  const char* Names[3] = {"Root", "Spine", "Head"};
  for (INT b = 0; b < 3; b++) {
    FBoneDesc Bone;
    Bone.Name = Names[b];
    Bone.Position[2] = b ? 20.f : 0.f;
    Bone.ParentIndex = b ? b - 1 : 0;
    M.Bones.push_back(Bone);
  }
  FTagDesc Eyes;
  Eyes.Name = "Eyes";
  Eyes.BoneName = "Head";
  Eyes.Coords[0] = 4.f;
  M.Tags.push_back(Eyes);
  for (const char* Bone : {"Spine", "Head"}) {
    FBoneBoxDesc Box;
    Box.BoneName = Bone;
    Box.HitName = std::string(Bone) + "Hit";
    const FLOAT Data[6] = {-8.f, -8.f, 0.f, 8.f, 8.f, 20.f};
    std::memcpy(Box.BoxData, Data, sizeof(Data));
    M.Boxes.push_back(Box);
  }
  M.LODModels.push_back(QuadLod(SoldierSkin(), true));
  return M;
}

// The disc figure: ten bones, each the centre of a box-shaped limb, named
// as the physics asset's parts are (the asset's names are these in lower
// case). Positions are the bones' places when it stands on the origin facing
// +X; sizes are full lengths along X, Y and Z. The asset's joints sit where
// two boxes meet: KneeL and KneeR are hinges about Y, the others cones.
struct FFigureBone {
  const char* Name;
  INT Parent;
  FLOAT X, Y, Z;     // standing place
  FLOAT SX, SY, SZ;  // box
  FLOAT Mass;
  FLOAT JZ;           // height of the joint to the parent (on this bone's X and Y)
  FLOAT A, B, Twist;  // cone angles and twist bound, or a hinge's stops (Twist < 0)
};
constexpr FFigureBone kFigure[] = {
    {"Pelvis", 0, 0.f, 0.f, 48.f, 12.f, 20.f, 10.f, 10.f, 0.f, 0.f, 0.f, 0.f},
    {"Spine", 0, 0.f, 0.f, 60.f, 10.f, 18.f, 14.f, 8.f, 53.f, 0.35f, 0.35f, 0.2f},
    {"Chest", 1, 0.f, 0.f, 75.f, 12.f, 22.f, 16.f, 12.f, 67.f, 0.3f, 0.3f, 0.2f},
    {"Head", 2, 0.f, 0.f, 90.f, 10.f, 10.f, 12.f, 5.f, 83.5f, 0.6f, 0.5f, 0.5f},
    {"ArmL", 2, 0.f, -15.f, 70.f, 6.f, 6.f, 26.f, 3.f, 82.f, 1.2f, 1.2f, 0.5f},
    {"ArmR", 2, 0.f, 15.f, 70.f, 6.f, 6.f, 26.f, 3.f, 82.f, 1.2f, 1.2f, 0.5f},
    {"ThighL", 0, 0.f, -5.f, 33.f, 8.f, 8.f, 20.f, 7.f, 43.f, 0.9f, 0.5f, 0.3f},
    {"KneeL", 6, 0.f, -5.f, 12.f, 7.f, 7.f, 22.f, 4.f, 23.f, -1.2f, 1.2f, -1.f},
    {"ThighR", 0, 0.f, 5.f, 33.f, 8.f, 8.f, 20.f, 7.f, 43.f, 0.9f, 0.5f, 0.3f},
    {"KneeR", 8, 0.f, 5.f, 12.f, 7.f, 7.f, 22.f, 4.f, 23.f, -1.2f, 1.2f, -1.f},
};
constexpr INT kFigureBones = INT(std::size(kFigure));

// Each limb is the four sides of its box, one triangle strip of ten indices
// around its eight corners, skinned wholly to its bone (a section of its own).
FSkeletalMeshDesc Figure() {
  FSkeletalMeshDesc M;
  M.Lod.MeshMaterials = {{0, 0}};
  for (const FFigureBone& B : kFigure) {
    FBoneDesc Bone;
    Bone.Name = B.Name;
    const bool bRoot = &B == kFigure;
    const FFigureBone& Parent = kFigure[B.Parent];
    Bone.Position[0] = bRoot ? B.X : B.X - Parent.X;
    Bone.Position[1] = bRoot ? B.Y : B.Y - Parent.Y;
    Bone.Position[2] = bRoot ? B.Z : B.Z - Parent.Z;
    Bone.ParentIndex = B.Parent;
    M.Bones.push_back(Bone);
  }
  FSkinBufferDesc Skin = SkinLayout(8 * kFigureBones);
  FLODModelDesc L;
  // The corners anticlockwise seen from +Z: the strip's triangles are wound
  // against their outward normals, as the soldier's are, so the renderer
  // draws the limbs' outer faces.
  const FLOAT Around[4][2] = {{1.f, 1.f}, {-1.f, 1.f}, {-1.f, -1.f}, {1.f, -1.f}};
  for (INT b = 0; b < kFigureBones; b++) {
    const FFigureBone& B = kFigure[b];
    for (INT c = 0; c < 8; c++) {
      const FLOAT DX = Around[c / 2][0], DY = Around[c / 2][1], DZ = c % 2 ? 1.f : -1.f;
      BYTE* R = Skin.Data.data() + size_t((8 * b + c) * 44);
      const FLOAT Floats[6] = {B.X + DX * B.SX / 2, B.Y + DY * B.SY / 2, B.Z + DZ * B.SZ / 2,
                               DX * 0.7071f,          DY * 0.7071f,          0.f};
      std::memcpy(R, Floats, sizeof(Floats));
      const BYTE Color[4] = {200, 180, 160, 255};
      std::memcpy(R + 24, Color, 4);
      R[28] = 255;  // wholly the batch's one bone (index 0)
      const FLOAT UV[2] = {FLOAT(c / 2) / 4.f, FLOAT(c % 2)};
      std::memcpy(R + 36, UV, 8);
    }
    FSectionDesc S;
    S.NumTriangles = 8;
    S.Batches[DRAWN_VARIANT] = {FBatchDesc{DWORD(L.Indices[DRAWN_VARIANT].size()), 10, 0, 0, {BYTE(b)}}};
    L.Sections.push_back(S);
    for (INT i = 0; i < 10; i++)
      L.Indices[DRAWN_VARIANT].push_back(_WORD(8 * b + i % 8));
  }
  L.Streams[DRAWN_VARIANT] = Skin;
  M.LODModels.push_back(L);
  return M;
}

}  // namespace

std::string DiscFigureAssetText() {
  // Engine units to kit units.
  constexpr FLOAT K = 0.02f;
  auto Lower = [](const char* Name) {
    std::string L(Name);
    for (char& C : L)
      C = char(std::tolower((unsigned char)C));
    return L;
  };
  std::string T = "# The disc figure of DiscCharacter.Figure: a part a bone, named as its bone in lower case.\n"
                  "asset DiscFigure\n";
  char Line[256];
  for (const FFigureBone& B : kFigure) {
    const std::string Name = Lower(B.Name);
    const FLOAT X = B.SX * K, Y = B.SY * K, Z = B.SZ * K;
    std::snprintf(Line, sizeof(Line), "geometry %s box %g %g %g\npart %s 0 %s\n  mass %g\n  inertia %g %g %g 0 0 0\n",
                  Name.c_str(), X, Y, Z, Name.c_str(), Name.c_str(), B.Mass, B.Mass * (Y * Y + Z * Z) / 12.f,
                  B.Mass * (X * X + Z * Z) / 12.f, B.Mass * (X * X + Y * Y) / 12.f);
    T += Line;
  }
  for (const FFigureBone& B : kFigure) {
    if (&B == kFigure)
      continue;
    const FFigureBone& P = kFigure[B.Parent];
    const std::string Name = Lower(B.Name), Parent = Lower(P.Name);
    const bool bHinge = B.Twist < 0.f;
    // Both frames at the joint, each in its part's frame; a hinge turns about
    // Y, a cone's twist axis runs up the body.
    const char* Axes = bHinge ? "0 1 0 1 0 0" : "0 0 1 1 0 0";
    std::snprintf(Line, sizeof(Line),
                  "joint %s %s %s %s\n  frame1 %g %g %g %s\n  frame2 %g %g %g %s\n", Name.c_str(),
                  bHinge ? "hinge" : "skeletal", Parent.c_str(), Name.c_str(), (B.X - P.X) * K, (B.Y - P.Y) * K,
                  (B.JZ - P.Z) * K, Axes, 0.f, 0.f, (B.JZ - B.Z) * K, Axes);
    T += Line;
    if (bHinge)
      std::snprintf(Line, sizeof(Line), "  hinge 1 %g %g 0 0\n", B.A, B.B);
    else
      std::snprintf(Line, sizeof(Line), "  cone %g %g 0 0\n  twist %g %g 0 0\n", B.A, B.B, -B.Twist, B.Twist);
    T += Line;
    T += "disable " + Parent + " " + Name + "\n";
  }
  T += "disable thighl thighr\nend\n";
  return T;
}

namespace {

// A turn of Degrees about Z.
std::vector<FLOAT> Turn(FLOAT Degrees) {
  const DOUBLE Half = DOUBLE(Degrees) * 3.14159265358979 / 360.0;
  return {0.f, 0.f, FLOAT(std::sin(Half)), FLOAT(std::cos(Half))};
}

FMeshAnimationDesc SoldierAnims(FPackageRef FootStep) {
  FMeshAnimationDesc A;
  A.Bones = {{"Root"}, {"Spine"}, {"Head"}};
  // Walk: the root sways forward along X with a swing, the spine twists,
  // the head holds still.
  FMotionChunkDesc Walk;
  Walk.TrackTime = 16.f;
  Walk.BoneIndices = {0, 1, 2};
  FFlexTrackDesc Root, Spine, Head;
  Root.Kind = FLEXDESC_48;
  Spine.Kind = FLEXDESC_48RotOnly;
  Head.Kind = FLEXDESC_Static;
  for (INT k = 0; k < 16; k++) {
    Root.Rot.push_back(Turn(FLOAT(5.0 * std::sin(k * 3.14159265358979 / 8.0))));
    Root.Pos.push_back({4.f * k, 0.f, 0.f});
    if (k % 4 == 0) {
      Spine.Rot.push_back(Turn(k % 8 ? -10.f : 10.f));
      Spine.Times.push_back(_WORD(k));
    }
  }
  Spine.Pos = {{0.f, 0.f, 20.f}};
  Head.Rot = {Turn(0.f)};
  Head.Pos = {{0.f, 0.f, 20.f}};
  Walk.FlexTracks = {Root, Spine, Head};
  A.Chunks.push_back(Walk);
  FAnimSeqDesc WalkSeq;
  WalkSeq.Name = "Walk";
  WalkSeq.Groups = {"Moving"};
  WalkSeq.FrameCount = 16;
  WalkSeq.Rate = 16.f;
  WalkSeq.Notifies = {{0.25f, "None", FootStep}, {0.75f, "FootStepRight", FPackageRef()}};
  A.Sequences.push_back(WalkSeq);
  // Idle: analog keys, a slow nod of the head.
  FMotionChunkDesc Idle;
  Idle.TrackTime = 2.f;
  Idle.BoneIndices = {0, 1, 2};
  for (INT b = 0; b < 3; b++) {
    FAnalogTrackDesc T;
    T.Times = {0.f, 1.f};
    T.Rot = {Turn(0.f), Turn(b == 2 ? 15.f : 0.f)};
    T.Pos = {{0.f, 0.f, b ? 20.f : 0.f}};
    Idle.AnimTracks.push_back(T);
  }
  A.Chunks.push_back(Idle);
  FAnimSeqDesc IdleSeq;
  IdleSeq.Name = "Idle";
  IdleSeq.FrameCount = 2;
  IdleSeq.Rate = 1.f;
  A.Sequences.push_back(IdleSeq);
  return A;
}

}  // namespace

std::vector<BYTE> CharacterPackageBytes() {
  FPackageBuilder P;
  const FPackageRef Engine = P.Import("Core", "Package", FPackageRef(), "Engine");
  const FPackageRef MeshClass = P.Import("Core", "Class", Engine, "SkeletalMesh");
  const FPackageRef AnimClass = P.Import("Core", "Class", Engine, "MeshAnimation");
  const FPackageRef NotifyClass = P.Import("Core", "Class", Engine, "AnimNotify_Script");
  FPackageData Notify = P.Data();
  Notify.NameProperty("NotifyName", "FootStepLeft");
  Notify.EndProperties();
  const FPackageRef FootStep =
      P.Export(NotifyClass, FPackageRef(), FPackageRef(), "FootStep", ExportFlags, Notify.GetBytes());
  FPackageData Anim = P.Data();
  Anim.EndProperties();
  WriteMeshAnimationData(Anim, SoldierAnims(FootStep));
  const FPackageRef Anims =
      P.Export(AnimClass, FPackageRef(), FPackageRef(), "SoldierAnims", ExportFlags, Anim.GetBytes());
  const FPackageRef Mesh = P.Export(MeshClass, FPackageRef(), FPackageRef(), "Soldier", ExportFlags);
  FSkeletalMeshDesc Desc = Soldier();
  Desc.DefaultAnimation = Anims;
  // The car's rigid-body properties: one box of its body (kit units, 50
  // engine units to one) from 10 below its root to 30 above, a solid box's
  // inertia per unit mass, the wheels below it.
  FKMeshPropsDesc Props;
  const FLOAT X = 160.f * 0.02f, Y = 60.f * 0.02f, Z = 40.f * 0.02f;
  Props.InertiaTensor[0] = (Y * Y + Z * Z) / 12.f;
  Props.InertiaTensor[3] = (X * X + Z * Z) / 12.f;
  Props.InertiaTensor[5] = (X * X + Y * Y) / 12.f;
  Props.COMOffset[2] = 10.f * 0.02f;
  Props.Boxes.push_back({KTranslationDesc(0.f, 0.f, 10.f * 0.02f), X, Y, Z});
  FPackageData PropsData = P.Data();
  PropsData.EndProperties();
  WriteKMeshPropsData(PropsData, Props, PACKAGE_FILE_VERSION);
  const FPackageRef CarProps = P.Export(P.Import("Core", "Class", Engine, "KMeshProps"), FPackageRef(),
                                        FPackageRef(), "CarProps", ExportFlags, PropsData.GetBytes());
  const FPackageRef CarMesh = P.Export(MeshClass, FPackageRef(), FPackageRef(), "Car", ExportFlags);
  const FPackageRef FigureMesh = P.Export(MeshClass, FPackageRef(), FPackageRef(), "Figure", ExportFlags);
  FSkeletalMeshDesc CarDesc = Car();
  CarDesc.MeshProps = CarProps;
  return WritePackageWithSkeletalMeshes(P, {{Mesh, Desc}, {CarMesh, CarDesc}, {FigureMesh, Figure()}});
}

bool WriteCharacterPackage(const TCHAR* Filename, FString* Error) {
  const std::vector<BYTE> File = CharacterPackageBytes();
  std::unique_ptr<FArchive> Out(GFileManager->CreateFileWriter(Filename));
  if (Out) {
    Out->Serialize(const_cast<BYTE*>(File.data()), INT(File.size()));
    Out->Close();
  }
  if (!Out || Out->GetError()) {
    *Error = FString::Printf("%s: cannot write the character package", Filename);
    return false;
  }
  return true;
}

UMesh* CharacterStandIn(const char* Name) {
  UPackage* Package = UObject::CreatePackage(nullptr, "DiscCharacter");
  if (UMesh* Made = (UMesh*)UObject::StaticFindObject(USkeletalMesh::StaticClass(), Package, Name))
    return Made;
  return (UMesh*)UObject::StaticConstructObject(USkeletalMesh::StaticClass(), Package, FName(Name),
                                                RF_Public | RF_Standalone);
}
