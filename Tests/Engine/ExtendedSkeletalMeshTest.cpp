// The extended skeletal mesh's stored form at its licensee gates (written by
// the kit's mesh writer plus the sockets, parts and groups, not by the
// engine's saver): the three extra socket values before 4 and the legacy hint
// array before 6 are read and dropped, the reserved words are kept, a damaged
// hint count is refused; its instance class and memory estimate.
#include <gtest/gtest.h>

#include "Core/Object/Linker.h"
#include "Engine/Animation/SkeletalMesh.h"
#include "Tests/Support/Engine/EngineTestFixture.h"
#include "Tools/ScriptKit/MeshData.h"
#include "Tools/ScriptKit/PackageBuilder.h"

namespace {

constexpr DWORD EXPORT_FLAGS = 0x00070004 | 0x00080000;  // public, loaded everywhere, standalone

class ExtendedSkeletalMeshTest : public FEngineTest {
public:
  // A package holding "Mesh0", an extended mesh of one bone stored at
  // licensee Ver, with a socket, a part and a group; HintCount hints (each of
  // one material hint) when Ver is below 6.
  void Put(const std::string& Name, INT Ver, INT HintCount = 1) {
    FPackageBuilder P(Ver);
    const FPackageRef Engine = P.Import("Core", "Package", FPackageRef(), "Engine");
    const FPackageRef Class = P.Import("Core", "Class", Engine, "ExtendedSkeletalMesh");
    const FPackageRef Export = P.Export(Class, FPackageRef(), FPackageRef(), "Mesh0", EXPORT_FLAGS);
    FSkeletalMeshDesc Mesh;
    Mesh.Bones.push_back(FBoneDesc{"Root"});
    std::vector<BYTE> File = WritePackageWithPlacedData(P, {{Export, [&](FPackageData& D, INT FileOffset) {
      D.EndProperties();
      WriteSkeletalMeshData(D, Mesh, FileOffset);
      D.Index(1);
      D.Name("Hat").Name("Cloth").Int(77).Int(1).Name("Root");
      D.Int(10).Int(20).Int(30);
      D.Float(0.f).Float(0.f).Float(0.f);
      D.Float(4.f).Float(5.f).Float(6.f);
      if (Ver < 4)
        D.Int(9).Float(1.f).Float(2.f);
      D.Index(1);
      D.Name("Helmet").Name("Steel").Int(88).Name("HelmetMesh");
      D.Index(1);
      D.String("Kit").Index(2).String("Helmet").String("Pouch");
      if (Ver < 6) {
        D.Index(HintCount);
        for (INT h = 0; h < HintCount && h < 4; h++) {
          D.Index(1);
          D.Index(2).Word(1).Word(2);
          D.Index(1).Word(3);
          D.Index(1).Float(1.f).Float(2.f).Float(3.f);
        }
      }
    }}});
    Disc.SetFile("../Maps/" + Name + ".zulmap", std::string(File.begin(), File.end()));
  }
  UExtendedSkeletalMesh* Load(const std::string& Name) {
    return (UExtendedSkeletalMesh*)UObject::StaticLoadObject(UExtendedSkeletalMesh::StaticClass(), nullptr,
                                                             *FString::Printf("%s.Mesh0", Name.c_str()), nullptr,
                                                             LOAD_None, nullptr);
  }
};

class ExtendedSkeletalMeshGateTest : public ExtendedSkeletalMeshTest, public testing::WithParamInterface<INT> {};

TEST_P(ExtendedSkeletalMeshGateTest, SocketsPartsAndGroupsLoadAndOldExtrasAreDropped) {
  const INT Ver = GetParam();
  Put("Kit", Ver);
  UExtendedSkeletalMesh* Mesh = Load("Kit");
  ASSERT_NE(Mesh, nullptr) << Warn.All();
  ASSERT_EQ(Mesh->AttachmentSockets.Num(), 1);
  const FExtSkelMeshAttachmentSocketDescription& S = Mesh->AttachmentSockets(0);
  EXPECT_EQ(S.SocketName, FName("Hat"));
  EXPECT_EQ(S.BaseMaterialName, FName("Cloth"));
  EXPECT_EQ(S.SocketUnused, 77);
  EXPECT_EQ(S.bAttachToBone, 1);
  EXPECT_EQ(S.BoneName, FName("Root"));
  EXPECT_EQ(S.AttachRotation, FRotator(10, 20, 30));
  EXPECT_EQ(S.AttachScale, FVector(0, 0, 0));
  EXPECT_EQ(S.AttachOffset, FVector(4, 5, 6));
  ASSERT_EQ(Mesh->AttachmentParts.Num(), 1);
  EXPECT_EQ(Mesh->AttachmentParts(0).PartName, FName("Helmet"));
  EXPECT_EQ(Mesh->AttachmentParts(0).PartMaterialName, FName("Steel"));
  EXPECT_EQ(Mesh->AttachmentParts(0).PartUnused, 88);
  EXPECT_EQ(Mesh->AttachmentParts(0).MeshName, FName("HelmetMesh"));
  ASSERT_EQ(Mesh->AttachmentGroups.Num(), 1);
  EXPECT_EQ(Mesh->AttachmentGroups(0).GroupName, FString("Kit"));
  ASSERT_EQ(Mesh->AttachmentGroups(0).PartNames.Num(), 2);
  EXPECT_EQ(Mesh->AttachmentGroups(0).PartNames(1), FString("Pouch"));
  EXPECT_EQ(Mesh->MeshGetInstanceClass(), UExtendedSkeletalMeshInstance::StaticClass());
  // 56 a socket, 16 a part, 20 a group, 12 plus the characters a part name.
  EXPECT_EQ(Mesh->MemFootprint(1), Mesh->USkeletalMesh::MemFootprint(1) + 56 + 16 + 20 + 12 + 6 + 12 + 5);
}

INSTANTIATE_TEST_SUITE_P(Licensees, ExtendedSkeletalMeshGateTest, testing::Values(3, 4, 5, 6, 41),
                         [](const testing::TestParamInfo<INT>& I) { return "Licensee" + std::to_string(I.param); });

TEST_F(ExtendedSkeletalMeshTest, ADamagedHintCountIsRefusedWhereHintsAreStored) {
  Put("Broken", 5, 1 << 28);
  EXPECT_EQ(Load("Broken"), nullptr);
}

}  // namespace
