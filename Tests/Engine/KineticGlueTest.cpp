// The physics glue on the fake kit: the global block, the kit's start-up and
// deferred shut-down, each level's world, and the kit services and console
// commands.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Core/Foundation/Malloc.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Actors/Info.h"
#include "Engine/Game/Level.h"
#include "Engine/Physics/KineticClasses.h"
#include "Engine/Physics/KineticGlue.h"
#include "Platform/Physics/KineticBatch.h"
#include "Tests/Support/Engine/EngineTestFixture.h"
#include "Tests/Support/FakeKinetic/FakeKinetic.h"

namespace {

// Keeps the lines written to it.
class FKineticLines : public FOutputDevice {
public:
  // One entry per Serialize call, so a test can check how many lines were printed as well as their
  // text.
  std::vector<std::string> Lines;
  void Serialize(const TCHAR* Text, EName) override { Lines.push_back(Text); }
};

// The fixture starts with no global block and leaves none. SetUp makes neither the block nor a
// world, because some cases test what happens without them; a case calls KInitGameKinetic itself,
// then KInitLevelKinetic or PostLoad for its levels.
class KineticGlueTest : public FEngineTest {
public:
  void SetUp() override {
    FEngineTest::SetUp();
    FFakeKinetic::Get().Reset();
    // The block is global and KInitGameKinetic keeps one that exists, so a block left by an
    // earlier case would carry its changed parameters and counts into this one.
    ASSERT_EQ(KGData, nullptr);
  }
  // Whatever a case left goes: its levels' worlds and the kit.
  void TearDown() override {
    // The worlds go first, while the block they were made with still stands. The loop also passes
    // levels that were never given a world.
    for (ULevel* Level : Levels)
      KTermLevelKinetic(Level);
    if (KGData) {
      // KTermGameKinetic keeps the block while the game runs or a count is above zero, so both
      // conditions are forced here, whatever the case left behind.
      KGData->bGameEnding = 1;
      KGData->ModelCount = KGData->GeometryCount = 0;
      // The block also stays while there is no geometry manager. A case that stopped halfway with
      // the pointer cleared gets a new one, so that the shut-down goes through.
      if (!KGData->GeomManager)
        KGData->GeomManager = McdGMCreate(KGData->Framework);
      KTermGameKinetic();
    }
    FEngineTest::TearDown();
  }

  ULevel* MakeLevel() {
    ULevel* Level = (ULevel*)Make(ULevel::StaticClass());
    // The level is only recorded for TearDown; it has no physics world until the case sets one up.
    Levels.push_back(Level);
    return Level;
  }
  void DestroyLevel(ULevel* Level) {
    // ConditionalDestroy runs the level's own clean-up, but the object can still be read: callers
    // check its cleared pointers afterwards. Taking it out of Levels keeps TearDown from ending it
    // a second time.
    Level->ConditionalDestroy();
    std::erase(Levels, Level);
  }

  // The levels made by MakeLevel and not yet passed to DestroyLevel.
  std::vector<ULevel*> Levels;
};

TEST_F(KineticGlueTest, StartUpSetsTheDefaultsAndASecondStartOnlyRelabels) {
  KInitGameKinetic();
  ASSERT_NE(KGData, nullptr);
  // Params and Want are matched by index, so a parameter added to one needs its value at the same
  // place in the other, and the loop's count of 7 raised.
  const FLOAT Params[] = {KGData->GammaRate,       KGData->WorldEpsilon,     KGData->PenetrationAllowance,
                          KGData->PenetrationScale, KGData->ContactSoftness, KGData->MaxPenetrationDepth,
                          KGData->MaxStepTime};
  const FLOAT Want[] = {6.0f, 0.01f, 0.015f, 0.5f, 0.01f, 0.2f, 0.04f};
  for (INT i = 0; i < 7; i++)
    EXPECT_FLOAT_EQ(Params[i], Want[i]) << "parameter " << i;
  EXPECT_EQ(KGData->bStepWorld, 1);
  EXPECT_EQ(KGData->bTickEnabled, 1);
  EXPECT_EQ(KGData->bUseSafeTime, 1);
  EXPECT_EQ(KGData->bGameEnding, 0);
  EXPECT_EQ(KGData->DebugDrawFlags, 0u);
  EXPECT_EQ(KGData->ModelCount, 0);
  EXPECT_EQ(KGData->GeometryCount, 0);
  EXPECT_STREQ(KGData->SectionName, "KINETIC: POST INIT GAME");
  // The loop relies on the type values running without a gap from MCD_Null to MCD_Aggregate.
  for (INT Type = MCD_Null; Type <= MCD_Aggregate; Type++)
    EXPECT_TRUE(McdFrameworkIsTypeRegistered(KGData->Framework, Type)) << "type " << Type;
  EXPECT_FLOAT_EQ(McdFrameworkGetLengthScale(KGData->Framework), 0.95f);
  EXPECT_EQ(McdModelPairContainerGetCapacity(KGData->PairContainer), 200);
  // No asset file on the disc: an empty database beside a geometry manager.
  ASSERT_NE(KGData->AssetDB, nullptr);
  EXPECT_EQ(MeAssetDBGetAssetCount(KGData->AssetDB), 0);
  ASSERT_NE(KGData->GeomManager, nullptr);
  EXPECT_EQ(McdGMGetGeomCount(KGData->GeomManager), 0);
  // The kit allocates from the engine now.
  EXPECT_EQ(MeMemoryAPI.Create, &KMemCreate);
  EXPECT_EQ(MePoolAPI.GetStruct, &KPoolMallocGetStruct);

  // The block's address, one parameter and the label are noted or changed before the second start.
  // A full restart would put GammaRate back to 6; keeping 3 while the label returns shows that
  // just the label is written.
  FKineticGlobals* Block = KGData;
  KGData->GammaRate = 3.f;
  KSetSecName("ELSEWHERE");
  KInitGameKinetic();
  EXPECT_EQ(KGData, Block);
  EXPECT_FLOAT_EQ(KGData->GammaRate, 3.f);
  EXPECT_STREQ(KGData->SectionName, "KINETIC: POST INIT GAME");
}

// What the kit's memory interface was asked for while a bridge was made.
std::vector<std::pair<unsigned long, unsigned>> GKitBlocks;
// This is a global because the two hooks below are plain function pointers: a lambda that captured
// a local copy could not be assigned to them.
FMeMemoryAPI GSavedKitMemory;

// A level's bridge: every material pair at the kit's defaults without
// callbacks, its flag, and a batch context of the engine's sizes whose every
// block comes from the kit's memory interface.
TEST_F(KineticGlueTest, BridgeStartsFromDefaultsWithItsBatchContext) {
  KInitGameKinetic();
  // The copy is taken after KInitGameKinetic, so it holds the engine's functions and the hooks
  // pass their requests on to those.
  GSavedKitMemory = MeMemoryAPI;
  GKitBlocks.clear();
  // Zeroed requests are logged with an alignment of 0, which tells them apart from the aligned
  // ones in the expected list.
  MeMemoryAPI.CreateZeroed = [](unsigned long Size) {
    GKitBlocks.push_back({Size, 0u});
    return GSavedKitMemory.CreateZeroed(Size);
  };
  MeMemoryAPI.CreateAligned = [](unsigned long Size, unsigned Align) {
    GKitBlocks.push_back({Size, Align});
    return GSavedKitMemory.CreateAligned(Size, Align);
  };
  FMstBridge* Bridge = KBridgeCreate(KGData->Framework, 2);
  // The interface is restored before the first ASSERT. A failed ASSERT leaves the test at once,
  // and the hooks would otherwise stay in place for the cases that follow.
  MeMemoryAPI = GSavedKitMemory;
  ASSERT_NE(Bridge, nullptr);
  EXPECT_EQ(MstBridgeGetFlags(Bridge), 1);
  for (INT M1 = 0; M1 < 2; M1++)
    for (INT M2 = 0; M2 < 2; M2++) {
      const FKdtContactParams* Params = MstBridgeGetContactParams(Bridge, M1, M2);
      ASSERT_NE(Params, nullptr);
      // Comparing the bytes with a value-initialized struct covers its fields without naming them,
      // so a field added later is checked too.
      const FKdtContactParams Defaults{};
      EXPECT_EQ(std::memcmp(Params, &Defaults, sizeof(FKdtContactParams)), 0);
      EXPECT_EQ(MstBridgeGetPerContactCB(Bridge, M1, M2), nullptr);
      EXPECT_EQ(MstBridgeGetPerPairCB(Bridge, M1, M2), nullptr);
    }
  FMcdBatchContext* Batch = MstBridgeGetBatchContext(Bridge);
  ASSERT_NE(Batch, nullptr);
  EXPECT_EQ(McdBatchContextGetFramework(Batch), KGData->Framework);
  const INT Types = McdBatchContextGetTypeCount(Batch);
  // Types index the table directly, so it needs one slot more than the value of MCD_Aggregate, the
  // last type.
  EXPECT_EQ(Types, MCD_Aggregate + 1);
  // The batch's table must lead to the same functions as the framework's; one pair of types is
  // taken as a sample.
  EXPECT_EQ(McdBatchContextGetInteractions(Batch, MCD_Box, MCD_Sphere)->Intersect,
            McdFrameworkGetInteractions(KGData->Framework, MCD_Box, MCD_Sphere)->Intersect);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(McdBatchContextGetScratch(Batch)) % 16, 0u);
  const FMcdBatchSizes& Sizes = McdBatchContextGetSizes(Batch);
  EXPECT_EQ(Sizes.PairCount, 256);
  EXPECT_EQ(Sizes.ContactBytes, 48);
  for (INT i = 0; i < 18; i++) {
    // Buffer 0 holds 256 contacts, buffers 1 to 16 hold 128 each and buffer 17 has no room and no
    // memory. At 48 bytes a contact that is 12288 + 16 x 6144 = 110592 bytes.
    const INT Room = i == 0 ? 256 : i < 17 ? 128 : 0;
    EXPECT_EQ(McdBatchContextGetBufferContacts(Batch, i), Room) << i;
    EXPECT_EQ(McdBatchContextGetBuffer(Batch, i) != nullptr, Room > 0) << i;
  }
  // The scratch area, the interaction table, the pairs, the two entry tables
  // and the 17 contact buffers.
  std::vector<std::pair<unsigned long, unsigned>> Expected = {
      {16384, 16}, {(unsigned long)(Types * Types) * sizeof(FMcdInteractions), 0u}, {256 * sizeof(void*), 0u},
      {25600, 0u}, {5120, 0u}, {256 * 48, 0u}};
  // Buffer 0 is already the last entry of the list above, so this starts at 1 and brings the list
  // to 6 + 16 = 22 blocks. The comparison covers the order of the requests as well as their sizes.
  for (INT i = 1; i < 17; i++)
    Expected.push_back({128 * 48, 0u});
  EXPECT_EQ(GKitBlocks, Expected);
  // A batch has room for 256 pairs; a reset empties it.
  for (INT i = 0; i < 256; i++)
    EXPECT_EQ(McdBatchContextTakePair(Batch), 1);
  // The 257th request is refused with 0 instead of growing the batch.
  EXPECT_EQ(McdBatchContextTakePair(Batch), 0);
  McdBatchContextReset(Batch);
  EXPECT_EQ(McdBatchContextGetUsedPairs(Batch), 0);
  MstBridgeDestroy(Bridge);
}

TEST_F(KineticGlueTest, LevelWorldHasItsWorldModelBridgeAndFactoryRecord) {
  KInitGameKinetic();
  ULevel* Level = MakeLevel();
  KInitLevelKinetic(Level);
  ASSERT_NE(Level->RigidBodyWorld, nullptr);
  EXPECT_FLOAT_EQ(KdtWorldGetLengthScale(Level->RigidBodyWorld), 0.95f);
  EXPECT_FLOAT_EQ(KdtWorldGetMassScale(Level->RigidBodyWorld), 0.95f);
  EXPECT_EQ(KdtWorldGetAutoDisable(Level->RigidBodyWorld), 1);
  EXPECT_FLOAT_EQ(KdtWorldGetEpsilon(Level->RigidBodyWorld), 0.01f);
  // The matrix size is read from the fake's call log; at(0) throws, and so fails the case, if the
  // setter was not called.
  EXPECT_EQ(FFakeKinetic::Get().CallsNamed("KdtWorldSetMaxMatrixSize").at(0).Args.at(0), 256.f);
  // The world model answers anywhere within +-524288 kit units.
  FMcdModel* Model = Level->RigidBodyLevelModel;
  ASSERT_NE(Model, nullptr);
  FMcdGeometry* List = McdModelGetGeometry(Model);
  EXPECT_EQ(McdGeometryGetType(List), MCD_TriangleList);
  // The level hangs on the geometry, not on the model: the model leads to no actor, so code that
  // gets an actor from a model must expect null for the world.
  EXPECT_EQ(McdGeometryGetUserData(List), Level);
  MeVector3 Min, Max;
  ASSERT_TRUE(McdTriangleListGetBounds(List, Min, Max));
  for (INT i = 0; i < 3; i++) {
    EXPECT_EQ(Min[i], -524288.f);
    EXPECT_EQ(Max[i], 524288.f);
  }
  EXPECT_EQ(KModelGetActor(Model), nullptr);
  // The matrix starts on a 16-byte boundary; the two diagonal entries sampled are those of an
  // unmoved, unscaled frame.
  MeMatrix4* TM = McdModelGetTransformPtr(Model);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(TM) % 16, 0u);
  EXPECT_EQ((*TM)[0][0], 1.f);
  EXPECT_EQ((*TM)[3][3], 1.f);
  // The level's own model and geometry count like any other, which holds the block back until the
  // level has gone.
  EXPECT_EQ(KGData->ModelCount, 1);
  EXPECT_EQ(KGData->GeometryCount, 1);
  const int* Request = McdFrameworkGetDefaultRequestPtr(KGData->Framework);
  EXPECT_EQ(Request[0], 10);
  EXPECT_EQ(Request[1], 1);
  // The bridge's default contact parameters and buffers.
  FMstBridge* Bridge = Level->RigidBodySpace;
  ASSERT_NE(Bridge, nullptr);
  EXPECT_EQ(MstBridgeGetMaxMaterials(Bridge), 2);
  EXPECT_EQ(MstBridgeGetModelPairBufferSize(Bridge), 0);
  EXPECT_EQ(MstBridgeGetContactBufferSize(Bridge), 256);
  // KBridgeCreate leaves both callbacks null, so these were put in by the level's set-up.
  EXPECT_NE(MstBridgeGetPerPairCB(Bridge, 0, 0), nullptr);
  EXPECT_NE(MstBridgeGetPerContactCB(Bridge, 0, 0), nullptr);
  const FKdtContactParams* Params = MstBridgeGetContactParams(Bridge, 0, 0);
  EXPECT_EQ(Params->Type, 2);
  EXPECT_EQ(Params->FrictionModel, 1);
  EXPECT_FLOAT_EQ(Params->FrictionCoeff, 0.5f);
  EXPECT_FLOAT_EQ(Params->Softness, 0.01f);
  EXPECT_FLOAT_EQ(Params->Friction, 10.f);
  // The asset factory record: the geometry manager and two makers.
  void** Factory = Level->RigidBodyContactGroup;
  ASSERT_NE(Factory, nullptr);
  EXPECT_EQ(Factory[0], KGData->GeomManager);
  // Of the nine words, 0, 3 and 6 are filled. Word 3 is checked just for being set, while word 6
  // must be this exact function.
  EXPECT_NE(Factory[3], nullptr);
  EXPECT_EQ(Factory[6], (void*)&KdtConstraintCreateFromMeFJoint);
  for (INT i : {1, 2, 4, 5, 7, 8})
    EXPECT_EQ(Factory[i], nullptr) << "word " << i;
  // A second set-up of the same level changes nothing.
  FKdtWorld* World = Level->RigidBodyWorld;
  // The world pointer and the model count show that nothing was made twice. A second world would
  // replace the first one's pointer and raise the count to 2.
  KInitLevelKinetic(Level);
  EXPECT_EQ(Level->RigidBodyWorld, World);
  EXPECT_EQ(KGData->ModelCount, 1);
}

TEST_F(KineticGlueTest, NoWorldWithoutTheBlockOrForANoPhysicsLevel) {
  // This level is set up before the block exists. The call must return without making a world
  // instead of reading the null block.
  ULevel* Early = MakeLevel();
  KInitLevelKinetic(Early);
  EXPECT_EQ(Early->RigidBodyWorld, nullptr) << "no block yet";
  KInitGameKinetic();
  ULevel* Level = MakeLevel();
  ALevelInfo* Info = MakeLevelInfo();
  // The flag is set and the info added to Actors before PostLoad, since PostLoad is what sets up
  // the world here and decides by that flag.
  Info->LevelFlags |= ALevelInfo::bNoRigidBodyPhysics;
  Level->Actors.AddItem(Info);
  Level->PostLoad();
  EXPECT_EQ(Level->RigidBodyWorld, nullptr);
  EXPECT_EQ(Level->RigidBodyLevelModel, nullptr);
  EXPECT_EQ(KGData->ModelCount, 0);
  // The refusal is not remembered: with the flag cleared, the same level gets its world from
  // another PostLoad.
  Info->LevelFlags &= ~ALevelInfo::bNoRigidBodyPhysics;
  Level->PostLoad();
  EXPECT_NE(Level->RigidBodyWorld, nullptr);
}

// The world's auto-disable thresholds are the level info's, in the order
// velocity, acceleration, angular velocity, angular acceleration; a level
// without a level info takes the class defaults.
TEST_F(KineticGlueTest, WorldSleepsBelowTheLevelInfosThresholds) {
  KInitGameKinetic();
  const char* Setters[] = {"KdtWorldSetAutoDisableVelocityThreshold", "KdtWorldSetAutoDisableAccelerationThreshold",
                           "KdtWorldSetAutoDisableAngularVelocityThreshold",
                           "KdtWorldSetAutoDisableAngularAccelerationThreshold"};
  // Collects the arguments in the order of the calls, so the comparison checks the setters' order
  // too. The filter on the world is needed because the log also holds the calls made for the other
  // level's world.
  auto Thresholds = [&](FKdtWorld* World) {
    std::vector<float> Out;
    for (const FFakeKineticCall& Call : FFakeKinetic::Get().Calls)
      for (const char* Setter : Setters)
        if (Call.Name == Setter && Call.Object == World)
          Out.push_back(Call.Args.at(0));
    return Out;
  };
  ULevel* Level = MakeLevel();
  ALevelInfo* Info = MakeLevelInfo();
  // Four different values, so that two thresholds swapped on their way to the world would show.
  Info->AutoDisableVelocityThreshold = 1.5f;
  Info->AutoDisableAccelerationThreshold = 2.5f;
  Info->AutoDisableAngularVelocityThreshold = 3.5f;
  Info->AutoDisableAngularAccelerationThreshold = 4.5f;
  Level->Actors.AddItem(Info);
  Level->PostLoad();
  ASSERT_NE(Level->RigidBodyWorld, nullptr);
  EXPECT_EQ(Thresholds(Level->RigidBodyWorld), (std::vector<float>{1.5f, 2.5f, 3.5f, 4.5f}));

  ULevel* Bare = MakeLevel();
  KInitLevelKinetic(Bare);
  ASSERT_NE(Bare->RigidBodyWorld, nullptr);
  EXPECT_EQ(Thresholds(Bare->RigidBodyWorld), (std::vector<float>{0.2f, 20.f, 0.2f, 20.f}));
}

// When the block goes: the game ending, and nothing of the kit alive.
struct FShutdownCase {
  const char* Name;
  // Copied into the block before the level is destroyed; false stands for a level change while the
  // game goes on.
  bool bGameEnding;
  INT OtherModels;      // models of actors or ragdolls still alive
  INT OtherGeometries;  // cached geometries still alive
  // The manager's pointer is cleared while the level goes and put back afterwards.
  bool bNoGeomManager;
  // Whether the block is expected right after the level's destruction, not at the end of the test.
  bool bBlockStays;
};

class KineticShutdownTest : public KineticGlueTest, public testing::WithParamInterface<FShutdownCase> {};

TEST_P(KineticShutdownTest, LastLevelGoesBeforeTheBlock) {
  const FShutdownCase& Case = GetParam();
  KInitGameKinetic();
  ULevel* Level = MakeLevel();
  KInitLevelKinetic(Level);
  KGData->bGameEnding = Case.bGameEnding;
  // Added to the count, not assigned, because the level's own model is already in it. With one
  // other model the count is 2 here and must be 1 once the level has gone.
  KGData->ModelCount += Case.OtherModels;
  KGData->GeometryCount += Case.OtherGeometries;
  FMcdGeomMan* Manager = KGData->GeomManager;
  if (Case.bNoGeomManager)
    KGData->GeomManager = nullptr;
  // No separate shut-down call follows: when nothing holds the block back, destroying the level
  // takes it down as well.
  DestroyLevel(Level);
  EXPECT_EQ(Level->RigidBodyWorld, nullptr);
  EXPECT_EQ(Level->RigidBodyLevelModel, nullptr);
  EXPECT_EQ(KGData != nullptr, Case.bBlockStays);
  // The block has gone, so there is nothing left to read or to shut down.
  if (!KGData)
    return;
  EXPECT_EQ(KGData->ModelCount, Case.OtherModels);
  EXPECT_EQ(KGData->GeometryCount, Case.OtherGeometries);
  // The last model or geometry to go (and then the engine's end) shuts down.
  KGData->ModelCount = KGData->GeometryCount = 0;
  KGData->GeomManager = Manager;
  KTermGameKinetic();
  // With the counts at zero and the manager back, bGameEnding alone decides. In the running game
  // the block stays even now, and TearDown ends it.
  EXPECT_EQ(KGData != nullptr, !Case.bGameEnding);
}

// The last three rows each hold back an ending game for one single reason, so a condition dropped
// from the shut-down fails the row named after it.
const FShutdownCase GShutdownCases[] = {
    {"GameRunning", false, 0, 0, false, true},
    {"GameEnding", true, 0, 0, false, false},
    {"ModelLeft", true, 1, 0, false, true},
    {"CachedGeometryLeft", true, 0, 1, false, true},
    {"NoGeometryManager", true, 0, 0, true, true},
};
// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, KineticShutdownTest, testing::ValuesIn(GShutdownCases),
                         [](const testing::TestParamInfo<FShutdownCase>& Info) { return Info.param.Name; });

TEST_F(KineticGlueTest, DestroyedLevelFreesItsSpareTriangleLists) {
  KInitGameKinetic();
  // One level has a world and one has none, because the spare lists must be freed either way.
  ULevel* WithWorld = MakeLevel();
  ULevel* WithoutWorld = MakeLevel();
  KInitLevelKinetic(WithWorld);
  for (ULevel* Level : {WithWorld, WithoutWorld})
    for (INT i = 0; i < 3; i++) {
      // appMalloc returns raw memory and runs no constructor, so the count is set to 7 first to
      // prove that the init call clears it. Once added to TriListBuffers the record belongs to the
      // level, and the test does not free it.
      auto* Record = (_KineticTriListData*)appMalloc(sizeof(_KineticTriListData), "TriList");
      Record->NumUserTriangles = 7;
      KineticTriListDataInit(Record);
      EXPECT_EQ(Record->NumUserTriangles, 0);
      Level->TriListBuffers.AddItem(Record);
    }
  DestroyLevel(WithWorld);
  DestroyLevel(WithoutWorld);
  EXPECT_EQ(WithWorld->TriListBuffers.Num(), 0);
  EXPECT_EQ(WithoutWorld->TriListBuffers.Num(), 0);
}

TEST_F(KineticGlueTest, AlignedBlocksKeepTheirOffsetInTheWordBefore) {
  for (unsigned int Align : {4u, 16u, 32u}) {
    auto* Block = (BYTE*)KMemCreateAligned(100, Align);
    ASSERT_NE(Block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(Block) % Align, 0u);
    // The word before the block holds the distance back to the start of the real allocation. It is
    // at least 4, to fit the word itself, and rounding up adds at most Align - 1. For Align 16, a
    // start 8 past a boundary gives 8 + 4 = 12, rounded up to 16, so the offset is 8.
    DWORD Offset;
    std::memcpy(&Offset, Block - 4, 4);
    EXPECT_GE(Offset, 4u);
    EXPECT_LT(Offset, Align + 4);
    std::memset(Block, 0xAB, 100);  // the whole size is usable
    KMemDestroyAligned(Block);      // frees the block from its start
  }
  // A request for no bytes gives null, not a pointer to an empty block.
  EXPECT_EQ(KMemCreate(0), nullptr);
  auto* Zeroed = (BYTE*)KMemCreateZeroed(40);
  for (INT i = 0; i < 40; i++)
    EXPECT_EQ(Zeroed[i], 0);
  KMemDestroy(Zeroed);
}

TEST_F(KineticGlueTest, UnitsAndFramesConvert) {
  FLOAT Kit[3];
  // One kit unit is 50 engine units, so 100 becomes 2 and -50 becomes -1. The way back must give
  // the starting vector again.
  KU2MEPosition(Kit, FVector(100, 0, -50));
  EXPECT_FLOAT_EQ(Kit[0], 2.f);
  EXPECT_FLOAT_EQ(Kit[1], 0.f);
  EXPECT_FLOAT_EQ(Kit[2], -1.f);
  FVector Back;
  KME2UPosition(&Back, Kit);
  EXPECT_EQ(Back, FVector(100, 0, -50));
  FLOAT TM[4][4];
  KU2METransform(TM, FVector(50, 0, 0), FRotator(0, 0, 0));
  // Without a rotation the first three rows are those of the identity. The location stands in the
  // fourth row, already in kit units: 50 becomes 1.
  for (INT i = 0; i < 3; i++)
    for (INT j = 0; j < 4; j++)
      EXPECT_FLOAT_EQ(TM[i][j], i == j ? 1.f : 0.f);
  EXPECT_FLOAT_EQ(TM[3][0], 1.f);
  EXPECT_FLOAT_EQ(TM[3][1], 0.f);
  EXPECT_FLOAT_EQ(TM[3][2], 0.f);
  EXPECT_FLOAT_EQ(TM[3][3], 1.f);
  // A turned frame comes back as the same location and rotation.
  KU2METransform(TM, FVector(10, 20, 30), FRotator(0, 16384, 0));
  FVector Location;
  FRotator Rotation;
  KME2UTransform(&Location, &Rotation, TM);
  EXPECT_NEAR(Location.X, 10.f, 1e-4f);
  EXPECT_NEAR(Location.Z, 30.f, 1e-4f);
  // A full turn is 65536 units and the same direction can come back as a negative yaw, so the
  // value is masked first: -49152 and 16384 are the same quarter turn. The tolerance of 2 allows
  // for rounding in the matrix.
  EXPECT_NEAR(Rotation.Yaw & 65535, 16384, 2);
}

TEST_F(KineticGlueTest, MassAndInertiaAreClampedByTheWorldsScales) {
  KInitGameKinetic();
  ULevel* Level = MakeLevel();
  KInitLevelKinetic(Level);
  FKdtBody* Body = KdtBodyCreate(Level->RigidBodyWorld);
  // With a mass scale of 0.95 the limits are 0.95 / 100 = 0.0095 and 0.95 x 100 = 95. A mass of 0
  // is raised to the lower limit, 1000 is cut to the upper one and 5 lies between them.
  const struct {
    FLOAT Given, Stored;
  } Masses[] = {{0.f, 0.0095f}, {1000.f, 95.f}, {5.f, 5.f}};
  for (const auto& M : Masses) {
    KBodySetMass(Body, M.Given);
    EXPECT_FLOAT_EQ(KdtBodyGetMass(Body), M.Stored) << M.Given;
  }
  // L^2 M / 100 = 0.00857...: a smaller diagonal term is raised, a larger
  // one above 100 L^2 M lowered, the others kept.
  const FLOAT Low = 0.95f * 0.95f * 0.95f / 100.f, High = 100.f * 0.95f * 0.95f * 0.95f;
  // The diagonal has one term below the range, one inside it and one above it (the upper limit is
  // about 85.7). The 0.1 beside the raised term shows that terms off the diagonal are not clamped.
  const FLOAT I[4][4] = {{0.001f, 0.1f, 0, 0}, {0.1f, 2.f, 0, 0}, {0, 0, 1000.f, 0}, {0, 0, 0, 1}};
  KBodySetInertiaTensor(Body, I);
  FLOAT T[3][3], Inv[3][3];
  KdtBodyGetInertiaTensor(Body, T);
  EXPECT_FLOAT_EQ(T[0][0], Low);
  EXPECT_FLOAT_EQ(T[1][1], 2.f);
  EXPECT_FLOAT_EQ(T[2][2], High);
  EXPECT_FLOAT_EQ(T[0][1], 0.1f);
  // The stored inverse must belong to the clamped tensor, not to the one passed in, so the product
  // of the two is compared with the identity.
  KdtBodyGetInverseInertiaTensor(Body, Inv);
  for (INT i = 0; i < 3; i++)
    for (INT j = 0; j < 3; j++) {
      FLOAT Sum = 0;
      for (INT k = 0; k < 3; k++)
        Sum += T[i][k] * Inv[k][j];
      EXPECT_NEAR(Sum, i == j ? 1.f : 0.f, 1e-4f) << i << "," << j;
    }
}

TEST_F(KineticGlueTest, KitObjectsLeadBackToTheirActors) {
  KInitGameKinetic();
  ULevel* Level = MakeLevel();
  KInitLevelKinetic(Level);
  AActor* Actor = (AActor*)Make(AActor::StaticClass());
  FMcdModel* Model = McdModelCreate(McdNullGetGeometry(KGData->Framework));
  // The model is given the address of this local, so it has to outlive the lookups below. The body
  // is not told of the actor: it reaches it through the model it is attached to.
  KineticModelUserData Data{Actor};
  McdModelSetUserData(Model, &Data);
  FKdtBody* Body = KdtBodyCreate(Level->RigidBodyWorld);
  McdModelSetBody(Model, Body);
  EXPECT_EQ(KModelGetActor(Model), Actor);
  EXPECT_EQ(KBodyGetActor(Body), Actor);
  EXPECT_EQ(KModelGetActor(nullptr), nullptr);
  EXPECT_EQ(KBodyGetActor(nullptr), nullptr);
  KdtBodyDestroy(Body);
  McdModelDestroy(Model);
}

TEST_F(KineticGlueTest, KitMessagesAreFormattedAndDropped) {
  KInitGameKinetic();
  // Nothing is shown and nothing stops: at every level and kind.
  for (EMeMessageKind Kind : {ME_Info, ME_Warning, ME_Fatal, ME_Debug})
    for (int Level : {0, 1, 5})
      MeMessage(Kind, Level, "body %d went wrong\n", 3);
  // There is no output to compare. The test passes by getting here, which means that even the
  // fatal kind returned to its caller.
  SUCCEED();
}

// One console command: what it answers and prints, and the switch it leaves.
struct FCommandCase {
  const char* Name;
  const char* Command;
  UBOOL Handled;
  const char* Printed;  // "" for nothing
  DWORD DebugDrawFlags;
  // The complete state after the command, not just the switch it sets, so a command that also
  // touches another switch fails its row.
  INT bStepWorld, bTickEnabled, bUseSafeTime, bNoWorldTriangles, bDebugContacts;
};

class KineticCommandTest : public KineticGlueTest, public testing::WithParamInterface<FCommandCase> {};

TEST_P(KineticCommandTest, CommandSetsItsSwitch) {
  const FCommandCase& Case = GetParam();
  KInitGameKinetic();
  FKineticLines Out;
  // The answer is compared as a value, because an unknown option must give 0 for the caller to see
  // the command as not handled.
  EXPECT_EQ(KExecCommand(Case.Command, &Out), Case.Handled);
  if (*Case.Printed) {
    ASSERT_EQ(Out.Lines.size(), 1u);
    EXPECT_EQ(Out.Lines[0], Case.Printed);
  } else {
    EXPECT_TRUE(Out.Lines.empty());
  }
  EXPECT_EQ(KGData->DebugDrawFlags, Case.DebugDrawFlags);
  EXPECT_EQ(KGData->bStepWorld, Case.bStepWorld);
  EXPECT_EQ(KGData->bTickEnabled, Case.bTickEnabled);
  EXPECT_EQ(KGData->bUseSafeTime, Case.bUseSafeTime);
  EXPECT_EQ(KGData->bNoWorldTriangles, Case.bNoWorldTriangles);
  EXPECT_EQ(KGData->bDebugContacts, Case.bDebugContacts);
}

const char GRecognized[] = "Kinetic debugging option recognized";
// The switches start at 1, 1, 1, 0, 0, so a row departs from that just where its command acts:
// KSTEP takes bStepWorld from 1 to 0, KSTOP does the same to bTickEnabled. KDRAWING shows that a
// command must match as a whole word, not as a prefix.
const FCommandCase GCommandCases[] = {
    {"DrawJoints", "KDRAW JOINTS", 1, GRecognized, 0x30, 1, 1, 1, 0, 0},
    {"DrawRepulsorsLowerCase", "kdraw repulsors", 1, GRecognized, 0x1000, 1, 1, 1, 0, 0},
    {"DrawUnknownOption", "KDRAW SPARKLES", 0, "", 0, 1, 1, 1, 0, 0},
    {"Step", "KSTEP", 1, "", 0, 0, 1, 1, 0, 0},
    {"Stop", "KSTOP", 1, "", 0, 1, 0, 1, 0, 0},
    {"SafeTimeAlone", "KSAFETIME", 1, "Kinetic Safe-Time Enabled.", 0, 1, 1, 1, 0, 0},
    {"SafeTimeOff", "KSAFETIME 0", 1, "Kinetic Safe-Time Disabled.", 0, 1, 1, 0, 0, 0},
    {"SafeTimeOn", "KSAFETIME 1", 1, "Kinetic Safe-Time Enabled.", 0, 1, 1, 1, 0, 0},
    {"NoTriColl", "KNOTRICOLL", 1, "", 0, 1, 1, 1, 1, 0},
    {"DebugContacts", "KDEBUGCONTACTS", 1, "", 0, 1, 1, 1, 0, 1},
    {"NotAKitCommand", "KDRAWING", 0, "", 0, 1, 1, 1, 0, 0},
};
INSTANTIATE_TEST_SUITE_P(Cases, KineticCommandTest, testing::ValuesIn(GCommandCases),
                         [](const testing::TestParamInfo<FCommandCase>& Info) { return Info.param.Name; });

TEST_F(KineticGlueTest, CommandsRepeatAndKeepState) {
  KInitGameKinetic();
  FKineticLines Out;
  // Another bit is on beforehand. The joints' bits are 0x30, so the flags go from 0x2 to 0x32 and
  // back to 0x2, with the other bit untouched.
  KGData->DebugDrawFlags = 0x2;
  EXPECT_TRUE(KExecCommand("KDRAW JOINTS", &Out));
  EXPECT_TRUE(KExecCommand("KDRAW JOINTS", &Out));
  EXPECT_EQ(KGData->DebugDrawFlags, 0x2u) << "toggled twice";
  // Safe time is on after start-up, so the table cannot tell "leaves it" from "turns it on".
  // Starting from 0 can.
  KGData->bUseSafeTime = 0;
  // The two KDRAW commands have left a line each, so the list is emptied to make the next answer
  // its first entry.
  Out.Lines.clear();
  EXPECT_TRUE(KExecCommand("KSAFETIME", &Out));
  EXPECT_EQ(KGData->bUseSafeTime, 0) << "no argument leaves it";
  EXPECT_EQ(Out.Lines.at(0), "Kinetic Safe-Time Disabled.");
}

TEST_F(KineticGlueTest, CommandsWithoutTheBlock) {
  // No KInitGameKinetic here. These four commands refuse with one line of explanation and return
  // 0.
  for (const char* Command : {"KDRAW JOINTS", "KSTEP", "KSTOP", "KSAFETIME 1"}) {
    FKineticLines Out;
    EXPECT_EQ(KExecCommand(Command, &Out), 0) << Command;
    ASSERT_EQ(Out.Lines.size(), 1u) << Command;
    EXPECT_EQ(Out.Lines[0], "Cannot execute Kinetic debugging options (No KGData).");
  }
  // These two refuse as well, but print nothing.
  for (const char* Command : {"KNOTRICOLL", "KDEBUGCONTACTS"}) {
    FKineticLines Out;
    EXPECT_EQ(KExecCommand(Command, &Out), 0) << Command;
    EXPECT_TRUE(Out.Lines.empty()) << Command;
  }
}

TEST_F(KineticGlueTest, LevelExecHandsKitCommandsOn) {
  KInitGameKinetic();
  ULevel* Level = MakeLevel();
  FKineticLines Out;
  // The level has no physics world, and the command still works: it changes the global block.
  EXPECT_TRUE(Level->Exec("KSTOP", Out));
  EXPECT_EQ(KGData->bTickEnabled, 0);
}

}  // namespace

namespace {

TEST_F(KineticGlueTest, ConstraintActorsAreKnownByClass) {
  // The base class and a class derived from it both count. An actor with rigid-body physics of its
  // own does not.
  EXPECT_TRUE(IsKConstraint((AActor*)Make(AKHinge::StaticClass())));
  EXPECT_TRUE(IsKConstraint((AActor*)Make(AKConstraint::StaticClass())));
  EXPECT_FALSE(IsKConstraint((AActor*)Make(AKActor::StaticClass())));
  EXPECT_FALSE(IsKConstraint((AActor*)Make(AKTire::StaticClass())));
}

// Records the stand-in calls of the actor physics.
std::vector<std::string> GKineticGlueCalls;
// Just the call's name is kept; the actor and the number are dropped.
void RecordKineticGlueCall(const TCHAR* Call, AActor*, INT) { GKineticGlueCalls.push_back(Call); }

TEST_F(KineticGlueTest, BodyEndsTheJointsOfItsConstraintActorsOnly) {
  KInitGameKinetic();
  ULevel* Level = MakeLevel();
  KInitLevelKinetic(Level);
  FKdtBody* Body = KdtBodyCreate(Level->RigidBodyWorld);
  AActor* Hinge = (AActor*)Make(AKHinge::StaticClass());
  AActor* Plain = (AActor*)Make(AKActor::StaticClass());
  // Three joints on one body: one whose actor is a constraint, one whose actor is not and one
  // without an actor. Only the first may lead to a call.
  FKdtConstraint* Joints[] = {FakeKineticMakeConstraint(KDT_Hinge, Body, nullptr, Hinge),
                              FakeKineticMakeConstraint(KDT_Contact, Body, nullptr, Plain),
                              FakeKineticMakeConstraint(KDT_BallAndSocket, Body, nullptr, nullptr)};
  GKineticGlueCalls.clear();
  // The hook stays set for the two calls below and is cleared straight after them, so later cases
  // do not add to the list. The null body must add no entry.
  GKineticCallHook = RecordKineticGlueCall;
  KBodyTermKConstraints(Body);
  KBodyTermKConstraints(nullptr);
  GKineticCallHook = nullptr;
  EXPECT_EQ(GKineticGlueCalls, std::vector<std::string>{"KTermConstraintKinetic"});
  for (FKdtConstraint* Joint : Joints)
    FakeKineticDestroyConstraint(Joint);
  KdtBodyDestroy(Body);
}

}  // namespace

// An actor whose collision model the test gives it.
class ATestJoinedActor : public AActor {
  DECLARE_CLASS(ATestJoinedActor, AActor, 0, "EngineTest")

public:
  // Each actor's model, kept beside the class (its script layout is its base's).
  static inline std::map<const AActor*, FMcdModel*> Models;
  // Called here because in a base class's destructor the object no longer counts as this class,
  // and virtual calls would miss its overrides.
  virtual ~ATestJoinedActor() { ConditionalDestroy(); }
  void* getKModel() const override {
    // Looked up with find, because operator[] would add an empty entry for an actor without a
    // model.
    auto It = Models.find(this);
    return It == Models.end() ? nullptr : It->second;
  }
};
IMPLEMENT_CLASS(ATestJoinedActor)
SCRIPT_LAYOUT_EMPTY(ATestJoinedActor)

namespace {

// Actors A to F, each with a body: A-B hinged, B-C ball and socket, A-D only
// in contact, C-F hinged with F being destroyed, E alone.
TEST_F(KineticGlueTest, JoinedActorsShareTheTagOfAPass) {
  KInitGameKinetic();
  ULevel* Level = MakeLevel();
  KInitLevelKinetic(Level);
  // The model keeps the address of Data, so these records must not move. A fixed array guarantees
  // that, where a growing vector would not.
  struct FJoined {
    ATestJoinedActor* Actor;
    KineticModelUserData Data;
    FKdtBody* Body;
  };
  FJoined Actors[6];
  for (FJoined& J : Actors) {
    J.Actor = (ATestJoinedActor*)Make(ATestJoinedActor::StaticClass());
    // The checks below read -1 as "not reached by any pass".
    J.Actor->RigidJointGroup = -1;
    J.Data = {J.Actor};
    FMcdModel* Model = McdModelCreate(McdNullGetGeometry(KGData->Framework));
    ATestJoinedActor::Models[J.Actor] = Model;
    McdModelSetUserData(Model, &J.Data);
    J.Body = KdtBodyCreate(Level->RigidBodyWorld);
    McdModelSetBody(Model, J.Body);
  }
  enum { A, B, C, D, E, F };
  // Set before the first walk: F hangs on C by a real joint, so nothing but this flag keeps it out
  // of the group.
  Actors[F].Actor->ActorFlags |= AActor::bDestroyed;
  FKdtConstraint* Joints[] = {FakeKineticMakeConstraint(KDT_Hinge, Actors[A].Body, Actors[B].Body, nullptr),
                              FakeKineticMakeConstraint(KDT_BallAndSocket, Actors[B].Body, Actors[C].Body, nullptr),
                              FakeKineticMakeConstraint(KDT_Contact, Actors[A].Body, Actors[D].Body, nullptr),
                              FakeKineticMakeConstraint(KDT_Hinge, Actors[C].Body, Actors[F].Body, nullptr)};
  auto Tags = [&] {
    std::vector<INT> Out;
    for (const FJoined& J : Actors)
      Out.push_back(J.Actor->RigidJointGroup);
    return Out;
  };

  KUpdateJoined(Actors[A].Actor, 1);
  // The tag is a global that other cases may have moved on, so its value is read here instead of
  // being assumed.
  const INT First = currentJoinedTag;
  EXPECT_EQ(Tags(), (std::vector<INT>{First, First, First, -1, -1, -1}));
  // Without a new pass the tag stays; an actor already tagged stops the walk.
  KUpdateJoined(Actors[D].Actor, 0);
  // D now carries the same tag as A although contact alone links them: a call without a new pass
  // adds its actor to the current group.
  EXPECT_EQ(currentJoinedTag, First);
  EXPECT_EQ(Tags(), (std::vector<INT>{First, First, First, First, -1, -1}));
  // A new pass from the middle of the chain reaches both ends, not E.
  KUpdateJoined(Actors[B].Actor, 1);
  const INT Second = currentJoinedTag;
  EXPECT_EQ(Second, First + 1);
  // D keeps the first pass's tag. Old tags are not cleared, so an actor belongs to the current
  // group only if its tag equals currentJoinedTag.
  EXPECT_EQ(Tags(), (std::vector<INT>{Second, Second, Second, First, -1, -1}));
  // No actor: only the tag moves on.
  KUpdateJoined(nullptr, 1);
  EXPECT_EQ(currentJoinedTag, Second + 1);
  EXPECT_EQ(Tags(), (std::vector<INT>{Second, Second, Second, First, -1, -1}));

  // The joints go first, since they refer to the bodies destroyed after them.
  for (FKdtConstraint* Joint : Joints)
    FakeKineticDestroyConstraint(Joint);
  for (FJoined& J : Actors) {
    KdtBodyDestroy(J.Body);
    McdModelDestroy(ATestJoinedActor::Models[J.Actor]);
  }
  // The map is static and would keep pointers to destroyed models. It is emptied last because the
  // loop above still finds the models through it.
  ATestJoinedActor::Models.clear();
}

}  // namespace
