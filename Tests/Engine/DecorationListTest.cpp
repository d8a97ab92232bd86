// Decoration volumes: a volume with a decoration list spawns its copies at
// play start, each dropped onto the floor below it.
#include <cmath>
#include <string>

#include "Core/Foundation/Random.h"
#include "Core/Object/Class.h"
#include "Engine/Actors/Brush.h"
#include "Engine/Actors/Info.h"
#include "Engine/Game/Level.h"
#include "Engine/Render/Model.h"
#include "Engine/World/DecorationList.h"
#include "Tests/Support/Engine/LevelTestFixture.h"

namespace {

class DecorationListTest : public FEngineLevelTest {
public:
  ADecorationList* List = nullptr;

  void SetUp() override {
    FEngineLevelTest::SetUp();
    Info->ActorFlags |= AActor::bLevelGeometry;
    List = (ADecorationList*)Make(ADecorationList::StaticClass(), "List");
  }

  // A volume over a box of half-size 100 around Location, naming the list.
  AVolume* Volume(const FVector& Location) {
    AVolume* V = (AVolume*)Make(AVolume::StaticClass(), "Volume");
    V->XLevel = Level;
    V->LevelInfo = Info;
    V->Location = Location;
    V->DrawScale = 1.f;
    V->DrawScale3D = FVector(1, 1, 1);
    UModel* Brush = (UModel*)Make(UModel::StaticClass());
    Brush->BoundingBox = FBox(FVector(-100, -100, -100), FVector(100, 100, 100));
    V->Brush = Brush;
    V->DecorationList = List;
    Level->Actors.AddItem(V);
    return V;
  }

  FDecorationType& AddType(const FRange& Count, const FRange& Scale) {
    FDecorationType& T = List->DecorationTypes(List->DecorationTypes.AddZeroed());
    T.CountRange = Count;
    T.ScaleRange = Scale;
    return T;
  }

  TArray<ADecoVolumeObject*> Spawned() const {
    TArray<ADecoVolumeObject*> Out;
    for (INT i = 0; i < Level->Actors.Num(); i++)
      if (ADecoVolumeObject* D = Cast<ADecoVolumeObject>(Level->Actors(i)))
        if (!(D->ActorFlags & AActor::bDestroyed))
          Out.AddItem(D);
    return Out;
  }
};

// The composed Engine package carries what the class's static constructor
// sets on inherited members, though its parent, Actor, is of the same package.
TEST_F(DecorationListTest, TheLoadedClassKeepsItsOwnInheritedDefaults) {
  const ADecoVolumeObject* Default = (ADecoVolumeObject*)ADecoVolumeObject::StaticClass()->GetDefaultObject();
  ASSERT_NE(ADecoVolumeObject::StaticClass()->GetLinker(), nullptr) << "bound to the composed package";
  EXPECT_EQ(Default->DrawType, 8);
  EXPECT_EQ(Default->DrawScale, 1.f);
  EXPECT_EQ(Default->DrawScale3D, FVector(1.f, 1.f, 1.f));
  EXPECT_TRUE(Default->ActorFlags2 & AActor::bMoveAllowed);
}

TEST_F(DecorationListTest, EachTypeSpawnsItsCountOfCopiesThatFindAFloor) {
  Model->AddSolid(FBox(FVector(-1000, -1000, -200), FVector(1000, 1000, -150)));
  AVolume* V = Volume(FVector(0, 0, 0));
  FDecorationType& Rocks = AddType(FRange(3.f, 3.f), FRange(0.f, 0.f));
  Rocks.bAlignToFloor = 0;
  appRandInit(5);
  V->PostBeginPlay();
  const TArray<ADecoVolumeObject*> Copies = Spawned();
  ASSERT_EQ(Copies.Num(), 3);
  for (INT i = 0; i < Copies.Num(); i++) {
    const ADecoVolumeObject* D = Copies(i);
    // Inside the volume's box (the drop itself is the level's ToFloor).
    EXPECT_LE(std::fabs(D->Location.X), 100.f);
    EXPECT_LE(std::fabs(D->Location.Y), 100.f);
    EXPECT_LE(D->Location.Z, 100.f);
    // No rotation flag: the floor drop's rotation, no scale range: the default.
    EXPECT_EQ(D->Rotation, FRotator(0, 0, 0));
    EXPECT_EQ(D->DrawScale, 1.f);
    EXPECT_EQ(D->DrawType, 8);
  }
}

TEST_F(DecorationListTest, AFractionalCountTruncatesToNoneOrOne) {
  Model->AddSolid(FBox(FVector(-1000, -1000, -200), FVector(1000, 1000, -150)));
  AVolume* V = Volume(FVector(0, 0, 0));
  AddType(FRange(0.f, 1.9f), FRange(0.f, 0.f));
  INT Seen[2] = {0, 0};
  for (INT Seed = 0; Seed < 16; Seed++) {
    const INT Before = Spawned().Num();
    appRandInit(Seed);
    V->PostBeginPlay();
    const INT Added = Spawned().Num() - Before;
    ASSERT_TRUE(Added == 0 || Added == 1) << Seed;
    Seen[Added]++;
  }
  EXPECT_GT(Seen[0], 0);
  EXPECT_GT(Seen[1], 0);
}

TEST_F(DecorationListTest, AScaleRangeSetsTheDrawScaleAndTheRotationFlagsTurn) {
  Model->AddSolid(FBox(FVector(-1000, -1000, -200), FVector(1000, 1000, -150)));
  AVolume* V = Volume(FVector(0, 0, 0));
  FDecorationType& T = AddType(FRange(2.f, 2.f), FRange(2.f, 2.f));
  T.bRandomizeYaw = 1;
  appRandInit(3);
  V->PostBeginPlay();
  const TArray<ADecoVolumeObject*> Copies = Spawned();
  ASSERT_EQ(Copies.Num(), 2);
  for (INT i = 0; i < Copies.Num(); i++) {
    EXPECT_EQ(Copies(i)->DrawScale, 2.f);
    EXPECT_EQ(Copies(i)->Rotation.Pitch, 0);
    EXPECT_EQ(Copies(i)->Rotation.Roll, 0);
    EXPECT_GE(Copies(i)->Rotation.Yaw, 0);
    EXPECT_LE(Copies(i)->Rotation.Yaw, 32767);
  }
}

TEST_F(DecorationListTest, AboveNothingNoCopyStaysAndWithoutAListNoneIsMade) {
  AVolume* V = Volume(FVector(0, 0, 0));
  AddType(FRange(3.f, 3.f), FRange(0.f, 0.f));
  V->PostBeginPlay();
  EXPECT_EQ(Spawned().Num(), 0);
  Model->AddSolid(FBox(FVector(-1000, -1000, -200), FVector(1000, 1000, -150)));
  V->DecorationList = nullptr;
  V->PostBeginPlay();
  EXPECT_EQ(Spawned().Num(), 0);
}

// A count range is a stored float pair: any float is truncated with
// saturation (NaN and huge negatives spawn none), and a count past what the
// level's actor list has room for spawns that room (one warning naming the
// volume and the field), never past the list's end.
TEST_F(DecorationListTest, HugeOrNaNCountsSpawnWithinTheLevelsRoom) {
  Model->AddSolid(FBox(FVector(-1000, -1000, -200), FVector(1000, 1000, -150)));
  AVolume* V = Volume(FVector(0, 0, 0));
  // A level whose actor list has room for four more (its default physics
  // volume, which the first spawn would add, made first).
  Info->GetDefaultPhysicsVolume();
  Level->Actors.AddZeroed(TTransArray<AActor*>::Limit - 4 - Level->Actors.Num());
  const struct {
    FLOAT Count;
    INT Copies;
    size_t Warnings;
  } Cases[] = {{std::nanf(""), 0, 0}, {-1e30f, 0, 0}, {1e30f, 4, 1}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Count);
    List->DecorationTypes.Empty();
    AddType(FRange(C.Count, C.Count), FRange(0.f, 0.f));
    Warn.Lines.clear();
    V->PostBeginPlay();
    EXPECT_EQ(Spawned().Num(), C.Copies);
    ASSERT_EQ(Warn.Lines.size(), C.Warnings) << Warn.All();
    if (C.Warnings) {
      EXPECT_NE(Warn.Lines[0].find("DecorationTypes[0].CountRange"), std::string::npos) << Warn.All();
    }
    EXPECT_LE(Level->Actors.Num(), TTransArray<AActor*>::Limit);
  }
}

}  // namespace
