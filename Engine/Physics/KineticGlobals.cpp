// The physics glue's global block and the lifecycle of the kit and of each
// level's world.
#include "Core/Foundation/FileManager.h"
#include "Core/Foundation/Malloc.h"
#include "Core/Object/ObjectTemplates.h"
#include "Engine/Actors/Actor.h"
#include "Engine/Actors/Info.h"
#include "Engine/Game/Level.h"
#include "Engine/Physics/KineticAssetsInstance.h"
#include "Engine/Physics/KineticGlue.h"
#include "Platform/Physics/KineticAssets.h"
#include "Platform/Physics/KineticBatch.h"

#include <cstring>
#include <new>

// Brings the physics kit up once per game and a world up per level, and takes both down again.
// KInitGameKinetic fills the block at KGData and installs the engine's memory, pool and message
// functions before the kit starts. KInitLevelKinetic needs that block and its framework, and hangs
// the world, bridge and level model on the ULevel. KTermLevelKinetic undoes the level and then
// tries KTermGameKinetic, which acts only when the game is ending and no counted geometry or model
// remains. KExitKinetic runs this for the levels at exit.
void (*GKineticCallHook)(const TCHAR* Call, AActor* Actor, INT Arg) = nullptr;

// Null means the kit is not up, and KInitLevelKinetic and KTermLevelKinetic then do none of their
// world work.
FKineticGlobals* KGData = nullptr;

namespace {

// Measured from the origin each way, so the level's triangle list spans 1048576 units from side to
// side.
constexpr FLOAT WorldExtent = 524288.f;

// Destroys what a member holds and clears the member.
template <class T, class FDestroy>
void DestroyMember(T*& Member, FDestroy Destroy) {
  Destroy(Member);
  Member = nullptr;
}

// The kit's own memory and pool tables, put back when the kit shuts down so
// that nothing it allocates later lands in a heap that is gone.
FMeMemoryAPI GKitMemoryAPI;
FMePoolAPI GKitPoolAPI;

}  // namespace

// Only the counts are reset; whatever else the record holds stays.
void KineticTriListDataInit(_KineticTriListData* Data) {
  Data->NumUserTriangles = 0;
  Data->NumTriVertices = 0;
  Data->NumTriNormals = 0;
}

FMcdBatchContext* KBatchContextCreate(FMcdFramework* Framework) {
  // A 16 KB scratch area, room for 256 pairs with their entries of 100 and
  // 20 bytes, and 17 buffers of 48-byte contacts: 256, then 128 each.
  const FMcdBatchSizes Sizes{16384, 256, 256, 100, 256, 20, 48, 17, 256, 128};
  return McdBatchContextCreate(Framework, Sizes);
}

FMstBridge* KBridgeCreate(FMcdFramework* Framework, INT MaxMaterials) {
  FMstBridge* Bridge = MstBridgeCreate(Framework, MaxMaterials);
  if (!Bridge)
    return nullptr;
  // Every material pair starts from the kit's defaults without callbacks.
  for (INT M1 = 0; M1 < MaxMaterials; M1++)
    for (INT M2 = 0; M2 <= M1; M2++) {
      // Each unordered pair is visited once: two materials give (0,0), (1,0) and (1,1).
      if (FKdtContactParams* Params = MstBridgeGetContactParams(Bridge, M1, M2))
        KdtContactParamsReset(Params);
      MstBridgeSetPerContactCB(Bridge, M1, M2, nullptr);
      MstBridgeSetPerPairCB(Bridge, M1, M2, nullptr);
    }
  MstBridgeSetFlags(Bridge, 1);
  MstBridgeSetBatchContext(Bridge, KBatchContextCreate(Framework));
  return Bridge;
}

void KInitGameKinetic() {
  if (KGData) {
    KSetSecName("KINETIC: POST INIT GAME");
    return;
  }
  void* Block = appMalloc(sizeof(FKineticGlobals), "KGData");
  std::memset(Block, 0, sizeof(FKineticGlobals));
  // Built in place on engine memory, so KTermGameKinetic must call the destructor by hand and then
  // appFree; a plain delete would not match.
  KGData = new (Block) FKineticGlobals;
  KGData->bStepWorld = 1;
  KGData->bTickEnabled = 1;
  KGData->bUseSafeTime = 1;
  KGData->bDebugContacts = 0;
  KGData->GammaRate = 6.0f;
  // KInitLevelKinetic hands this and ContactSoftness to the kit when a level's world is made, so a
  // later change needs a new world or a further kit call to take effect.
  KGData->WorldEpsilon = 0.01f;
  KGData->PenetrationAllowance = 0.015f;
  KGData->PenetrationScale = 0.5f;
  KGData->ContactSoftness = 0.01f;
  KGData->MaxPenetrationDepth = 0.2f;
  KGData->MaxStepTime = 0.04f;

  KSetSecName("KINETIC: SET HANDLERS");
  // The originals are saved first and the replacements go in before McdInit, so that what the kit
  // allocates and what it frees pass through the same functions.
  GKitMemoryAPI = MeMemoryAPI;
  GKitPoolAPI = MePoolAPI;
  MeMemoryAPI = FMeMemoryAPI{KMemCreate, KMemCreateZeroed, KMemCreateAligned, KMemDestroy, KMemDestroyAligned,
                             KMemResize};
  MePoolAPI = FMePoolAPI{KPoolMallocInit,       KPoolMallocDestroy,   KPoolMallocReset,   KPoolMallocGetStruct,
                         KPoolMallocPutStruct, KPoolMallocGetUsed, KPoolMallocGetUnused};
  for (EMeMessageKind Kind : {ME_Info, ME_Warning, ME_Fatal, ME_Debug})
    MeSetDisplay(Kind, KMessageShow);
  MeSetHandler(ME_Info, KDebugHandler);
  MeSetHandler(ME_Warning, KDebugHandler);
  MeSetHandler(ME_Debug, KDebugHandler);
  MeSetHandler(ME_Fatal, KErrorHandler);

  KSetSecName("KINETIC: MCDINIT");
  KGData->Framework = McdInit(3, 0, 0, 0.95f);
  KSetSecName("KINETIC: MCDINIT: REGISTER");
  McdPrimitivesRegisterTypes(KGData->Framework);
  McdConvexMeshRegisterType(KGData->Framework);
  McdAggregateRegisterType(KGData->Framework);
  McdNullRegisterType(KGData->Framework);
  McdPrimitivesRegisterInteractions(KGData->Framework);
  McdConvexMeshPrimitivesRegisterInteractions(KGData->Framework);
  McdAggregateRegisterInteractions(KGData->Framework);
  KSetSecName("KINETIC: MCDINIT: MODELPAIRCONTAINER");
  KGData->PairContainer = McdModelPairContainerCreate(200);
  KGData->ModelCount = 0;
  KGData->GeometryCount = 0;
  KSetSecName("KINETIC: MEFILE");
  // This comes after McdInit because the geometry manager is created on the framework.
  KCreateAssetDB(&KGData->AssetDB, &KGData->GeomManager);
  KSetSecName("KINETIC: POST INIT GAME");
  if (GKineticCallHook)
    GKineticCallHook("KInitGameKinetic", nullptr, 0);
}

void KCreateAssetDB(FMeAssetDB** AssetDB, FMcdGeomMan** GeomManager) {
  KSetSecName("KINETIC: ASSETDB");
  *AssetDB = MeAssetDBCreate();
  KSetSecName("KINETIC: ASSETDBXMLINPUT");
  FMeAssetDBXMLInput* Input = MeAssetDBXMLInputCreate(*AssetDB, nullptr);
  if (!*AssetDB) {
    MeAssetDBXMLInputDestroy(Input);
    return;
  }
  KSetSecName("KINETIC: GEOMMAN");
  *GeomManager = McdGMCreate(KGData ? KGData->Framework : nullptr);
  TArray<FString> Names;
  GFileManager->FindFiles("../KineticData/*.ka", Names, 1, 0);
  for (INT i = 0; i < Names.Num(); i++) {
    // Opened by the path as built: the file managers' GetFilename answers its
    // root ("Z:\\"), not the name, which would open no file at all.
    const FString Path = FString("../KineticData/") + Names(i);
    // A file that does not open is skipped without a message; one that is refused is logged, and
    // the loop goes on to the next.
    if (FMeStream* Stream = MeStreamOpen(*Path, 0)) {
      KSetSecName("KINETIC: INPUTREAD");
      if (!MeAssetDBXMLInputRead(Input, Stream))
        GWarn->Logf(NAME_Warning, "Physics asset file %s refused (%s): none of its assets is used", *Path,
                    MeAssetDBXMLInputGetError(Input));
      KSetSecName("KINETIC: POST INPUTREAD");
      MeStreamClose(Stream);
    }
  }
  // Geometries are described after all files are read, in one pass that ends at the first null
  // asset.
  for (INT i = 0; const FMeFAsset* Asset = MeAssetDBGetAsset(*AssetDB, i); i++)
    MeFAssetDescribeGeometries(*Asset, *GeomManager);
  MeAssetDBXMLInputDestroy(Input);
}

void KInitLevelKinetic(ULevel* Level) {
  // A level that already has a world is left alone, so a second call cannot leak the first world.
  if (!KGData || Level->RigidBodyWorld || !KGData->Framework)
    return;
  KSetSecName("KINETIC: MCDSPACE");
  KSetSecName("KINETIC: KDTWORLD");
  FKdtWorld* World = KdtWorldCreate(1, 0, 0.95f, 0.95f);
  Level->RigidBodyWorld = World;
  KdtWorldSetCheckSim(World, 1);
  KdtWorldSetAutoDisable(World, 1);
  KdtWorldSetEpsilon(World, KGData->WorldEpsilon);
  // The level info's thresholds; a level without one takes the class
  // defaults (zero, every resting body may sleep, before they exist).
  const ALevelInfo* Info = Level->GetLevelInfo();
  if (!Info)
    Info = (const ALevelInfo*)ALevelInfo::StaticClass()->GetDefaultObject();
  KdtWorldSetAutoDisableVelocityThreshold(World, Info ? Info->AutoDisableVelocityThreshold : 0.f);
  KdtWorldSetAutoDisableAccelerationThreshold(World, Info ? Info->AutoDisableAccelerationThreshold : 0.f);
  KdtWorldSetAutoDisableAngularVelocityThreshold(World, Info ? Info->AutoDisableAngularVelocityThreshold : 0.f);
  KdtWorldSetAutoDisableAngularAccelerationThreshold(World,
                                                     Info ? Info->AutoDisableAngularAccelerationThreshold : 0.f);
  KdtWorldSetMaxMatrixSize(World, 256);
  // Auto disable lets the kit put bodies to sleep by itself, so these callbacks are how the engine
  // hears of a body being disabled or enabled.
  KdtWorldSetBodyDisableCallback(World, RemoveActiveActorFromBody);
  KdtWorldSetBodyEnableCallback(World, AddActiveActorFromBody);
  KdtWorldSetContactGroupDestroyCallback(World, DestroyContactGroupReferences);

  KSetSecName("KINETIC: MSTBRIDGE");
  FMstBridge* Bridge = KBridgeCreate(KGData->Framework, 2);
  Level->RigidBodySpace = Bridge;
  MstBridgeSetModelPairBufferSize(Bridge, 0);
  MstBridgeSetContactBufferSize(Bridge, 256);

  KSetSecName("KINETIC: ASSETFACTORY");
  void** Factory = (void**)appMalloc(KAF_Words * sizeof(void*), "KAssetFactory");
  KAssetFactoryFill(Factory, KGData->GeomManager);
  // Despite its name the field holds the asset factory's table of KAF_Words pointers, which
  // KTermLevelKinetic releases with appFree.
  Level->RigidBodyContactGroup = Factory;

  KSetSecName("KINETIC: TRILIST");
  KSetSecName("KINETIC: MODEL TM");
  // The model is given a pointer to this matrix, so it must outlive the model. KTermLevelKinetic
  // fetches it back and releases it with the matching DestroyAligned.
  auto* TM = (MeMatrix4*)MeMemoryAPI.CreateAligned(sizeof(MeMatrix4), 16);
  KSetSecName("KINETIC: POST MODEL TM");
  for (INT i = 0; i < 4; i++)
    for (INT j = 0; j < 4; j++)
      (*TM)[i][j] = i == j ? 1.f : 0.f;
  const MeVector3 Min = {-WorldExtent, -WorldExtent, -WorldExtent};
  const MeVector3 Max = {WorldExtent, WorldExtent, WorldExtent};
  FMcdGeometry* List = McdTriangleListCreate(KGData->Framework, Min, Max, 512, KTriListGenerator);
  KGData->GeometryCount++;
  McdGeometrySetUserData(List, Level);
  FMcdModel* Model = McdModelCreate(List);
  Level->RigidBodyLevelModel = Model;
  KGData->ModelCount++;
  McdModelSetTransformPtr(Model, TM);
  McdModelUpdate(Model);
  // Its paired-model lists take the world's pairs.
  auto* UserData = new (appMalloc(sizeof(KineticModelUserData), "KModelUserData")) KineticModelUserData(nullptr);
  McdModelSetUserData(Model, UserData);

  // This pointer leads to the framework's own defaults, so the two values apply to all levels that
  // share the framework.
  int* Request = McdFrameworkGetDefaultRequestPtr(KGData->Framework);
  Request[0] = 10;
  Request[1] = 1;
  // Only pair (0,0) gets callbacks and contact settings here; (1,0) and (1,1) keep the defaults
  // from KBridgeCreate.
  MstBridgeSetPerContactCB(Bridge, 0, 0, KPerContactCB);
  MstBridgeSetPerPairCB(Bridge, 0, 0, KPerPairCB);
  FKdtContactParams* Params = MstBridgeGetContactParams(Bridge, 0, 0);
  KdtContactParamsSetType(Params, 2);
  KdtContactParamsSetFrictionModel(Params, 1);
  KdtContactParamsSetFrictionCoeff(Params, 0.5f);
  KdtContactParamsSetSoftness(Params, KGData->ContactSoftness);
  KdtContactParamsSetFriction(Params, 10.0f);
  KSetSecName("KINETIC: POST INIT LEVEL");
}

// The spare triangle-list records go with the level whether or not it had a
// world: a level whose world was never made (no block when it loaded) would
// otherwise keep them for good.
static void FreeSpareTriLists(ULevel* Level) {
  for (INT i = 0; i < Level->TriListBuffers.Num(); i++)
    appFree(Level->TriListBuffers(i));
  // Emptying the list drops the freed pointers, so a second call frees nothing twice.
  Level->TriListBuffers.Empty();
}

void KTermLevelKinetic(ULevel* Level) {
  if (!KGData || !Level->RigidBodyWorld || !Level->RigidBodySpace) {
    FreeSpareTriLists(Level);
    return;
  }
  // Actors go first, while the world, bridge and level model they may be tied to still exist.
  for (INT i = 0; i < Level->Actors.Num(); i++)
    if (AActor* Actor = Level->Actors(i))
      KTermActorKinetic(Actor);
  if (FMcdModel* Model = Level->RigidBodyLevelModel) {
    KGoodbyeAffectedPairs(Model, Level);
    // The geometry and matrix are fetched now because the model is the only way to them here, and
    // they are destroyed after it because it uses both.
    FMcdGeometry* Geometry = McdModelGetGeometry(Model);
    MeMatrix4* TM = McdModelGetTransformPtr(Model);
    if (auto* UserData = (KineticModelUserData*)McdModelGetUserData(Model)) {
      UserData->~KineticModelUserData();
      appFree(UserData);
    }
    McdModelDestroy(Model);
    KGData->ModelCount--;
    Level->RigidBodyLevelModel = nullptr;
    McdGeometryDestroy(Geometry);
    KGData->GeometryCount--;
    MeMemoryAPI.DestroyAligned(TM);
  }
  DestroyMember(Level->RigidBodySpace, MstBridgeDestroy);
  DestroyMember(Level->RigidBodyWorld, KdtWorldDestroy);
  DestroyMember(Level->RigidBodyContactGroup, [](void** Record) { appFree(Record); });
  // This may free KGData and set it to null, so nothing after it may use the block; freeing the
  // spare lists needs only the level.
  KTermGameKinetic();
  FreeSpareTriLists(Level);
}

void KTermGameKinetic() {
  // One geometry or model still counted keeps the whole kit alive, and each level's shutdown tries
  // again. A missing geometry manager also stops here.
  if (!KGData || !KGData->bGameEnding || !KGData->GeomManager || McdGMGetGeomCount(KGData->GeomManager) > 0 ||
      KGData->GeometryCount > 0 || KGData->ModelCount > 0)
    return;
  // Whatever was created on the framework goes before the framework itself.
  DestroyMember(KGData->PairContainer, McdModelPairContainerDestroy);
  DestroyMember(KGData->GeomManager, McdGMDestroy);
  DestroyMember(KGData->AssetDB, MeAssetDBDestroy);
  DestroyMember(KGData->Framework, McdTerm);
  KGData->TriIndexList.Empty();
  KGData->~FKineticGlobals();
  appFree(KGData);
  KGData = nullptr;
  // Put back last, because the destroy calls above must still free through the engine's functions
  // that allocated.
  MeMemoryAPI = GKitMemoryAPI;
  MePoolAPI = GKitPoolAPI;
  if (GKineticCallHook)
    GKineticCallHook("KTermGameKinetic", nullptr, 0);
}

void KExitKinetic() {
  for (TObjectIterator<ULevel> It; It; ++It)
    KTermLevelKinetic(*It);
  if (KGData) {
    // Set after the loop so that, unless it was set earlier, ending one level does not shut the
    // kit down while others remain. The block is tested first because a level's shutdown may
    // already have freed it.
    KGData->bGameEnding = 1;
    KTermGameKinetic();
    // A kit kept for geometries still counted keeps no asset records or
    // geometry descriptions (they are on the C++ heap): nothing makes a
    // ragdoll or a geometry any more, and no instance points into them.
    if (KGData) {
      DestroyMember(KGData->AssetDB, MeAssetDBDestroy);
      // The manager stays while it still lists geometries. Once it is null, later KTermGameKinetic
      // calls return at once and the framework remains.
      if (KGData->GeomManager && McdGMGetGeomCount(KGData->GeomManager) == 0)
        DestroyMember(KGData->GeomManager, McdGMDestroy);
    }
  }
}
