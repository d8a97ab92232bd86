// The engine's glue to the physics kit: the global data block and the
// per-level world (start-up, level set-up and tear-down, deferred shut-down),
// the kit services (memory and pool hooks, messages, unit conversions, the
// links from kit objects to actors, mass and inertia clamps, joint walks) and
// the physics console commands, and the actor set-up and tear-down. Main
// thread only.
// Engine code may include it.
#pragma once

#include "Core/Foundation/Array.h"
#include "Core/Foundation/CoreTypes.h"
#include "Core/Foundation/Map.h"
#include "Core/Foundation/MathCurve.h"
#include "Core/Foundation/MathTypes.h"
#include "Core/Foundation/Name.h"
// The kit's car-wheel queries the car steering reads.
#include "Platform/Physics/CarWheel.h"
#include "Platform/Physics/KineticKit.h"

#include <vector>

class AActor;
class AKConstraint;
class ATerrainInfo;
class FOutputDevice;
class ULevel;
class UMaterial;
class UModel;
class UStaticMesh;

// Told of every call below with its name, actor and integer argument (0
// when it takes none). Null in the product.
extern void (*GKineticCallHook)(const TCHAR* Call, AActor* Actor, INT Arg);

// Actor set-up and tear-down. Each tells GKineticCallHook first (a test
// seam; null in the product), then does nothing without the glue's block.
// Creates the actor's collision model and, in PHYS_Kinetic, its body.
void KInitActorKinetic(AActor* Actor);
// Releases every geometry the rigid-body integration built for the static
// mesh (its PhysicsGeometries).
void KTermStaticMeshCollision(UStaticMesh* Mesh);
// Takes the actor out of the rigid-body world (body and model).
void KTermActorKinetic(AActor* Actor);
// Removes the actor's body; its model stays where the body was.
void KTermActorDynamics(AActor* Actor);
// Gives the actor a collision model (with the shared null geometry when
// bNullGeometry); none without parameters or geometry, or when it has one.
void KInitActorCollision(AActor* Actor, INT bNullGeometry);
// A new or cached kit geometry for the actor's mesh or brush, or null.
FMcdGeometry* KCreateActorGeometry(AActor* Actor);
// Creates the body of a PHYS_Kinetic actor's model.
void KInitActorDynamics(AActor* Actor);
// Destroys the actor's body, if any, then its model.
void KTermActorCollision(AActor* Actor);
// Destroys a model with its user data, transform and geometry.
void KModelDestroy(FMcdModel* Model);
// Whether rigid bodies collide with the actor.
UBOOL KShouldStopKinetic(AActor* Actor);
// Whether the actor is being destroyed or is gone.
UBOOL KActorBeingDestroyed(const AActor* Actor);
// Carries a model without a body to the actor's location and rotation (and
// refreshes it unless its geometry is the null one); nothing for an actor
// without a model, one whose model has a body, or a bNotMovable one. Called
// after every move through the level.
void KMoveBodilessModel(AActor* Actor);
// Takes the bodies out of the simulation that the level does without: at a
// PhysicsDetailLevel below 2 those of bHighDetailPhysicsOnly parameters, on
// a dedicated server those of bHighDetailPhysicsOnly or bClientPhysicsOnly
// ones. Their models stay. Called once a loaded level's actors have started.
void KTermDetailOnlyDynamics(ULevel* Level);
// Ragdolls (KineticRagdoll.cpp). Creates the ragdoll of the instance's
// actor from its KineticParamsSkel's asset; nothing unless every condition
// holds (the actor in PHYS_KineticRagDoll, no live ragdoll, a level world).
void KInitSkeletonKinetic(class USkeletalMeshInstance* Instance);
// Destroys the instance's live ragdoll: lifters, joints, bodies and models.
void KTermSkeletonKinetic(class USkeletalMeshInstance* Instance);
// Every bone body of a live ragdoll moves at Velocity (engine units per
// second) plus the turn AngVelocity (rotation units per second) about the
// actor's location.
void KSetSkelVel(class USkeletalMeshInstance* Instance, FVector Velocity, FVector AngVelocity);
// Scales every joint's hinge stops or cone angles (never the twist) and
// sets their stiffness.
void KScaleJointLimits(class USkeletalMeshInstance* Instance, FLOAT Scale, FLOAT Stiffness);
// The sum of the bone bodies' masses; 0 without a live ragdoll.
FLOAT KGetSkelMass(class USkeletalMeshInstance* Instance);
// The actor's skeletal mesh instance; null for another mesh or none.
class USkeletalMeshInstance* KSkeletalInstance(AActor* Actor);
// A lifter on the named bone of the actor's live ragdoll (a bone with a
// body), with its own enabled contact group on the bone's body.
void KAddBoneLifter(AActor* Actor, FName BoneName, const FInterpCurve& LiftVel, FLOAT LateralFriction,
                    const FInterpCurve& Softness);
// Removes the lifters of bone Bone (every lifter for -1) with their groups.
void KRemoveBoneLifters(AActor* Actor, INT Bone);
// Joins a PHYS_Kinetic constraint actor's joined actors with its kit joint
// (KineticConstraint.cpp); missing or dying joined actors, or actors of
// different passes, leave it without one in mode none.
void KInitConstraintKinetic(AKConstraint* Constraint);
// Destroys a constraint's joint (a PHYS_Kinetic constraint goes to mode
// none).
void KTermConstraintKinetic(AKConstraint* Constraint);
// Collision pairs and the contact update (KineticPairs.cpp). Each tells
// GKineticCallHook first where it did as a stand-in.
// Adds the actor to its level's contact-generation list (1, once) or
// removes every occurrence (0).
void KActorContactGen(AActor* Actor, INT bGenerate);
// Ends every pair of the actor's model, or of its live ragdoll's bones.
void KGoodbyeActorAffectedPairs(AActor* Actor);
// Positions between world units and the kit's (one kit unit is 50 world units).
inline void KU2MEPosition(FLOAT* Out, const FVector& In) {
  Out[0] = In.X * 0.02f;
  Out[1] = In.Y * 0.02f;
  Out[2] = In.Z * 0.02f;
}
inline void KME2UPosition(FVector* Out, const FLOAT* In) { *Out = FVector(In[0] * 50.f, In[1] * 50.f, In[2] * 50.f); }
// The nearest hit of a segment (kit units) on the bodies of the actor's
// ragdoll: point and normal, distance along the segment and body index.
struct FKineticSegmentHit {
  FLOAT Point[3];
  FVector Normal;
  FLOAT Distance;
  INT Body;
};
// Tests the segment (kit units) against the ragdoll's bone models whose
// geometry has a segment test, each model refreshed from its body first;
// 1 with the nearest hit in Hit (Body is the bone's index), else 0.
struct FKineticRagdoll;
UBOOL KRagdollSegmentCheck(FKineticRagdoll& Ragdoll, const FLOAT* Start, const FLOAT* End, FKineticSegmentHit& Hit);
// The level tick's rigid-body step, before the actors tick: the single
// pass (one step of at most MaxStepTime) and the substep pass (one to four
// steps over the frame), each refreshing the ragdolls' triangles and the
// contacts before its world step. Nothing without the block or the level's
// world. DeltaSeconds is the level's clamped, dilated frame time.
void KTickLevelKinetic(ULevel* Level, FLOAT DeltaSeconds);
// After the actors have ticked: the world is no longer being stepped this
// frame (bStepWorld cleared, when the block exists).
void KClearLevelKineticStepped(ULevel* Level);
// A ragdoll's world triangles before a pass's contacts: those around its
// collision box (reset while bBlockKinetic is off).
void KUpdateRagdollTrilist(AActor* Actor, INT Pass);

// One world step of the bodies of one pass (their bKSubStepped equal to
// Pass): partitions, the actors' pre-step calls, the solve, the check for
// invalid numbers, safe-time or plain integration, the post-step calls (and
// after the last substep the hard-attached children), then the actors the
// check asks to destroy.
void KWorldStepSafeTime(FKdtWorld* World, FLOAT Step, ULevel* Level, INT Pass, INT bLastSubstep);
// Lives while the rigid-body step holds actors' bodies, pairs and contact
// groups (the contact update and the world step, whose script events may
// ask to destroy an actor). Destruction asked for meanwhile waits: when the
// last scope ends, the actors are destroyed in the order asked.
class FKineticStepScope {
public:
  FKineticStepScope();
  ~FKineticStepScope();
  FKineticStepScope(const FKineticStepScope&) = delete;
  FKineticStepScope& operator=(const FKineticStepScope&) = delete;
};
// Called by the level's DestroyActor: within a step scope the actor is
// marked as being destroyed and its destruction put off (1); otherwise 0
// and the destruction goes ahead.
UBOOL KDeferDestroyActor(ULevel* Level, AActor* Actor, UBOOL bForced);
// Counts the calls that keep an actor to one pre-step and one post-step per
// partition (each actor keeps the tag of its last call in KStepTag).
extern INT GKStepTag;
// The actors of the bodies (of the joints) get preKineticStep(Step), each
// once.
void CallPreBodyStep(FKdtBody** Bodies, INT Count, FLOAT Step);
void CallPreConstraintStep(FKdtConstraint** Constraints, INT Count, FLOAT Step);
// Appends each body's (joint's) actor once to List.
void AddPostBodyStep(TArray<AActor*>& List, FKdtBody** Bodies, INT Count);
void AddPostConstraintStep(TArray<AActor*>& List, FKdtConstraint** Constraints, INT Count);

// A body of a partition as the integration sees it: its centre-of-mass
// frame's quaternion, velocities and the accelerations of the solve.
struct FKdtKeaBody {
  FKdtBody* Body;
  FLOAT Quat[4];
  FLOAT LinVel[3];
  FLOAT AngVel[3];
  FLOAT LinAcc[3];
  FLOAT AngAcc[3];
  INT bFastSpin;        // FastSpinAxis holds the world axis of a fast spin
  FLOAT FastSpinAxis[3];
};
// 1 when a body's acceleration, force or torque, or a joint's force, of the
// solve is infinite or not a number: then every body's motion and force and
// every joint's force is zeroed, and the actors whose parameters have
// bKDestroyOnSimError join DestroyList (once each).
UBOOL CheckSim(FKdtWorld* World, FKdtKeaBody* Bodies, INT Count, FKdtConstraint** Constraints, INT NumConstraints,
               TArray<AActor*>& DestroyList);
// The fraction (0 to 1) of the move from Old to New that the model's safe-time
// spheres travel before they meet an actor that stops rigid bodies; 1 for
// models that are not aggregates with user data.
FLOAT FindModelSafetime(FMcdModel* Model, const FLOAT Old[4][4], const FLOAT New[4][4], AActor* Actor);
// The transform TM advanced over Step by the velocities (the rotation from
// the quaternion Quat, normalised).
void KIntegrateTM(const FLOAT TM[4][4], const FLOAT* Quat, const FLOAT* Vel, const FLOAT* AngVel, FLOAT Step,
                  FLOAT OutTM[4][4]);
// Advances each body's frame (centre of mass) in TMs and its quaternion over
// Step by its velocities; a fast spin turns exactly about its axis.
void KIntegrateSystem(FKdtKeaBody* Bodies, FLOAT (*TMs)[4][4], INT Count, FLOAT Step);

// Partitions of the awake bodies of one pass (KineticPartitions.cpp).
// Fills Out with the partitions seeded by the world's enabled bodies whose
// pass is Pass, in the world's body order; bodies reached through joints
// join whatever their pass, sleeping ones woken (KDT_WokenByPartition).
// Callback runs after each partition is built and may drop it.
void KBuildPartitions(FKdtWorld* World, FKdtPartitionOutput* Out, void (*Callback)(FKdtPartitionOutput*, void*),
                      void* CallbackData, INT Pass);
// The index of the first enabled body from From on that is not yet added
// and whose pass is Pass; -1 when none.
INT FindNextUnadded(FKdtWorld* World, INT From, INT Pass);
// The body's pass: 1 when its actor's parameters have bKSubStepped.
INT BodyGetDoubleRate(FKdtBody* Body);
// The partition callback: puts the last partition to sleep and drops it
// when none of its bodies moves (Params: the world's FKdtPartitionParams),
// else reduces it when its rows pass the solver's maximum.
void KAutoDisableLastPartition(FKdtPartitionOutput* Out, void* Params);
// Whether the body must stay awake.
UBOOL KBodyIsMovingTest(FKdtBody* Body, const FKdtPartitionParams* Params);
// Whether any body's actor is a ragdoll (PHYS_KineticRagDoll).
UBOOL PartitionContainsRagdoll(FKdtBody** Bodies, INT Count);
// Draws the level's physics constraints, for debugging: draws nothing, only
// tells the hook. The level view calls it while debug drawing is on.
inline void KLevelDebugDrawConstraints(const ULevel* Level) {
  if (GKineticCallHook)
    GKineticCallHook("KLevelDebugDrawConstraints", nullptr, 0);
}

// A world triangle's surface: scales of the body's friction and restitution
// and the surface's material.
struct FKTriSurface {
  FLOAT FrictionScale;
  FLOAT RestitutionScale;
  UMaterial* SurfaceMaterial;
};
// The world triangles near a body, as the world model's generator hands them
// to the kit. Holds pointers, so its size is the host's.
struct _KineticTriListData {
  FMcdUserTriangle UserTriangles[512];
  INT NumUserTriangles;
  FLOAT TriVertices[1536][4];
  INT NumTriVertices;
  FLOAT TriNormals[512][4];
  FKTriSurface TriSurfaces[512];
  INT NumTriNormals;
};
// Empties the record (its three counts 0).
void KineticTriListDataInit(_KineticTriListData* Data);
// Whether two spheres overlap: the squared centre distance is below the
// squared sum of the radii.
UBOOL KSphereCheck(const FSphere* A, const FSphere* B);
// Adds to Data the BSP polygons of Model touching Sphere (engine units), from
// Node down: each solid polygon (surface without PF_NotSolid) whose bounding
// sphere overlaps as a fan of triangles in kit units, sharing its plane's
// normal, degenerate fan triangles skipped. Stops the whole walk at the
// first polygon that does not fit and keeps what came before.
void KAddBSPTriangles(UModel* Model, INT Node, const FSphere* Sphere, _KineticTriListData* Data);
// Adds to Data the terrain quads of the heightmap rectangle Min..Max
// (inclusive) as two triangles each in kit units: every point at full
// resolution (quads that are not visible skipped, turned quads split along
// their other diagonal), every second one with bCoarseCollision. Nothing for
// a bDisabled terrain, and nothing at all when the rectangle does not fit.
void KAddHeightmapTriangles(ATerrainInfo* Terrain, INT* Min, INT* Max, _KineticTriListData* Data);
// Fills Data (emptied first) with the world triangles touching Sphere, or
// Box when one is given (engine units): the zones' terrains, the BSP and the
// static meshes that block rigid bodies with their own triangles. Nothing
// while KNOTRICOLL is on, without a sphere, or when its centre is not
// finite.
void KTriListQuery(ULevel* Level, FSphere* Sphere, FBox* Box, _KineticTriListData* Data);
// A box (the pair's first model) against a triangle list (its second): the
// generator's triangles near the box, each tested one-sided; at most 400
// contacts and never more than the result holds. Returns the touch flag.
int KBoxTriangleListIntersect(FMcdModelPair* Pair, FMcdIntersectResult* Result);

// The debug drawing options of KDRAW.
enum EKDebugDraw : DWORD {
  KDRAW_Collision = 0x1,
  KDRAW_COM = 0x2,
  KDRAW_Origin = 0x4,
  KDRAW_Joints = 0x30,
  KDRAW_Contacts = 0x100,
  KDRAW_Triangles = 0x200,
  KDRAW_Wheel = 0x400,
  KDRAW_SafeTime = 0x800,
  KDRAW_Repulsors = 0x1000,
};

// What a narrow phase knows of its level's static meshes with triangles of
// their own: outside one every world query walks the octree for them;
// within one the octree is counted once (again after script may have run)
// and, holding none, is not walked.
enum EKMeshCensus : INT {
  KCENSUS_Off = 0,    // no narrow phase runs
  KCENSUS_Stale = 1,  // count on the next world query
  KCENSUS_Some = 2,
  KCENSUS_None = 3,
};

// The glue's global data, from KInitGameKinetic to the shut-down.
struct FKineticGlobals {
  _KineticTriListData WorldTriList;  // shared by the world queries of ordinary bodies
  FMcdFramework* Framework;
  FMeAssetDB* AssetDB;
  FMcdGeomMan* GeomManager;
  char SectionName[256];  // label of the kit allocations that follow
  INT bGameEnding;        // set by the game engine's Destroy; the shut-down waits for it
  FLOAT StepTime;         // seconds of the world step in progress
  DWORD DebugDrawFlags;   // EKDebugDraw bits
  INT bStepWorld;         // the world is stepped this frame
  INT bTickEnabled;
  INT bUseSafeTime;
  INT bNoWorldTriangles;  // world triangle queries answer nothing
  INT MeshCensus;         // EKMeshCensus
  ULevel* MeshCensusLevel;  // the level the census counted
  INT bDebugContacts;
  INT ModelCount;     // collision models alive
  INT GeometryCount;  // geometries alive that the geometry manager does not own
  FMcdModelPairContainer* PairContainer;
  TArray<INT> TriIndexList;
  // The simulation parameters, in the order script reads and writes them.
  FLOAT GammaRate;
  FLOAT WorldEpsilon;
  FLOAT PenetrationAllowance;
  FLOAT PenetrationScale;
  FLOAT ContactSoftness;
  FLOAT MaxPenetrationDepth;
  FLOAT MaxStepTime;
};
extern FKineticGlobals* KGData;

// A collision model's user data: the actor it belongs to (none for the
// world model).
struct KineticModelUserData {
  KineticModelUserData(AActor* InOwner = nullptr) : OwnerActor(InOwner) {}

  AActor* OwnerActor;
  TArray<FMcdModel*> PairedModels;   // models with a live pair with this one
  TArray<FMcdModel*> GoodbyeModels;  // working copy during a contact update
  TArray<FSphere> SafeTimeSpheres;   // for safe-time stepping
};

// Starts the glue and the kit once; a second call only relabels the section.
void KInitGameKinetic();
// Shuts the kit down once the game is ending and no model or geometry is
// left; otherwise nothing. Every path that destroys a model or geometry
// calls it afterwards.
void KTermGameKinetic();
// Host: ends every level's world and then the kit at a life's end. ODE and
// the kit's containers allocate outside the engine's heaps, which the end of
// a life discards without destroying the levels.
void KExitKinetic();
// Creates the asset database and geometry manager and reads the asset files
// "../KineticData/*.ka" once, at start-up (one that does not open is skipped;
// one the reader refuses adds nothing, with a warning naming it).
void KCreateAssetDB(FMeAssetDB** AssetDB, FMcdGeomMan** GeomManager);
// Gives the level its world, bridge, asset factory record and world model;
// nothing without the block or framework, or when it has a world.
void KInitLevelKinetic(ULevel* Level);
// Takes the level's actors out of the kit and destroys its world; frees the
// level's spare triangle-list records.
void KTermLevelKinetic(ULevel* Level);
// The bridge of a level's world, with MaxMaterials materials: each pair's
// contact parameters the kit's defaults without callbacks, and its batch
// context.
FMstBridge* KBridgeCreate(FMcdFramework* Framework, INT MaxMaterials);
// The narrow phase's batch context with the engine's buffer sizes.
struct FMcdBatchContext;
FMcdBatchContext* KBatchContextCreate(FMcdFramework* Framework);
// The world model's triangle generator: the world triangles near the pair's
// body.
int KTriListGenerator(FMcdModelPair* Pair, FMcdUserTriangle* Buffer, float* Center, float Radius, int MaxCount);

// Kit memory and pools, from GMalloc.
void* KMemCreate(unsigned long Size);
void* KMemCreateZeroed(unsigned long Size);
// Align a multiple of 4; the offset to the block's start sits in the 32-bit
// word before the returned address.
void* KMemCreateAligned(unsigned long Size, unsigned int Align);
void KMemDestroy(void* Block);
void KMemDestroyAligned(void* Block);
void* KMemResize(void* Block, unsigned long Size);
void KPoolMallocInit(FMePool* Pool, int PoolSize, int StructSize, int Alignment);
void KPoolMallocDestroy(FMePool* Pool);
void KPoolMallocReset(FMePool* Pool);
void* KPoolMallocGetStruct(FMePool* Pool);
void KPoolMallocPutStruct(FMePool* Pool, void* Struct);
int KPoolMallocGetUsed(FMePool* Pool);
int KPoolMallocGetUnused(FMePool* Pool);

// Kit messages: formatted, then dropped by KMessageShow.
void KDebugHandler(int Level, const char* Format, va_list Args);
void KErrorHandler(int Level, const char* Format, va_list Args);
void KMessageShow(int Level, const char* Text);
// Labels the kit allocations that follow.
void KSetSecName(const char* Name);

// Conversions between engine and kit units and frames.
void KU2MEVecCopy(FLOAT* Out, const FVector& In);
void KME2UVecCopy(FVector* Out, const FLOAT* In);
void KU2MEMatrixCopy(FLOAT TM[4][4], const FMatrix* In);
void KU2METransform(FLOAT TM[4][4], const FVector& Location, const FRotator& Rotation);
void KME2UCoords(FCoords* Out, const FLOAT TM[4][4]);
void KME2UTransform(FVector* Location, FRotator* Rotation, const FLOAT TM[4][4]);

// The inertia tensor of a body of Mass from an inertia per unit mass and
// unit scale (xx, xy, xz, yy, yz, zz) at scale S.
void KScaledInertiaTensor(const FLOAT I[6], FLOAT Mass, const FVector& S, FLOAT Out[4][4]);
// Sets the body's centre of mass (kit units, body frame) unless a joint is
// attached to it.
void KSetCOMUnlessJoined(FKdtBody* Body, const FVector& Offset);
class UKineticParams;
// Disables and destroys the contact groups of the parameters' repulsors.
void KDestroyRepulsorContacts(UKineticParams* Params);

// Kit objects back to actors; null for none.
AActor* KModelGetActor(FMcdModel* Model);
AActor* KBodyGetActor(FKdtBody* Body);
// Mass clamped to [M / 100, 100 M], M the world's mass scale.
void KBodySetMass(FKdtBody* Body, FLOAT Mass);
// Diagonal terms clamped to [L^2 M / 100, 100 L^2 M]; the inverse stored
// beside it.
void KBodySetInertiaTensor(FKdtBody* Body, const FLOAT I[4][4]);
// Ends every constraint actor's joint on the body.
void KBodyTermKConstraints(FKdtBody* Body);
// Tags every actor joined to Actor through joints with the current tag
// (a new one when NewPass is nonzero).
void KUpdateJoined(AActor* Actor, INT NewPass);
// The tag of the last KUpdateJoined pass.
extern INT currentJoinedTag;
// The actor's model and body nearest Point (kit units); none when it has
// none.
void KFindNearestActorBody(AActor* Actor, FLOAT* Point, FName Bone, FKdtBody** OutBody, FMcdModel** OutModel);
// Debug drawing of a line; draws nothing.
void KLineDraw(FLOAT* Start, FLOAT* End, FLOAT R, FLOAT G, FLOAT B);
// Whether the physics debug drawing is on (any debug drawing option set).
inline UBOOL KDebugDrawing() { return KGData && KGData->DebugDrawFlags != 0; }
// The physics console commands; 1 when handled.
UBOOL KExecCommand(const TCHAR* Cmd, FOutputDevice* Out);

// The bone models of a ragdoll as the pairs see them: one slot per bone
// (empty ones null), the first and last bone with physics, the pairs the
// ragdoll's set-up disabled. A skeletal mesh instance holds one while its
// ragdoll is live.
struct FKineticRagdollBones {
  TArray<FMcdModel*> BoneModels;
  INT FirstBone = 0;
  INT LastBone = -1;
  TMap<QWORD, INT> DisabledPairs;
};

// One bone lifter of a ragdoll: a one-contact group at the bone's centre of
// mass pushing it up at LiftVelCurve's speed (engine units per second) over
// its elapsed time, with SoftnessCurve's softness.
struct FKBoneLifter {
  FInterpCurve LiftVelCurve;
  FInterpCurve SoftnessCurve;
  INT BoneIndex = -1;
  FLOAT LateralFriction = 0.f;
  FLOAT ElapsedTime = 0.f;
  FKdtContactGroup* ContactGroup = nullptr;
};

// A skeletal mesh instance's ragdoll: its bone models (one slot per bone,
// first and last bone with a model, the pairs its asset keeps apart), the
// joint to each bone's parent, whether it lives, the bone the last line
// check hit, the bodies' bounds (engine units), the frozen flag, the
// lifters, its age and the convulsion timing.
struct FKineticRagdoll {
  FKineticRagdollBones Bones;
  TArray<FKdtConstraint*> Joints;
  INT bLive = 0;
  INT LastHitBone = -1;
  FBox Bounds = FBox(0);
  INT bFrozen = 0;
  std::vector<FKBoneLifter> Lifters;
  FLOAT Time = 0.f;
  FLOAT ConvulseEnd = 0.f;
  INT bConvulsing = 0;
  FLOAT NextConvulse = 0.f;
};

// The key of a pair of models, the same in either order: the larger model
// id in the high 32 bits, the smaller in the low.
QWORD KModelsToKey(FMcdModel* M1, FMcdModel* M2);
// The actor's model, or else its live ragdoll's bones (none until ragdolls
// exist); 0 when it has neither.
UBOOL GetModels(AActor* Actor, FMcdModel*& Model, FKineticRagdollBones*& Ragdoll);
// Whether rigid bodies of the two actors may collide at all.
UBOOL ActorsShouldCollide(AActor* A, AActor* B);
// Whether the models' world boxes overlap on every axis (touching counts).
UBOOL CheckModelOverlap(FMcdModel* M1, FMcdModel* M2);
// The same for two world boxes given by their corners.
UBOOL BoxesOverlap(const float* Min1, const float* Max1, const float* Min2, const float* Max2);
// Adds the candidate pairs of two sides (a model or a ragdoll each) to
// List1 and List2: pairs in Disabled are skipped; with Check, bone pairs
// whose boxes do not overlap are too.
void GenerateOverlapPairs(FMcdModel* M1, FKineticRagdollBones* R1, FMcdModel* M2, FKineticRagdollBones* R2,
                          TArray<FMcdModel*>& List1, TArray<FMcdModel*>& List2, UBOOL bCheck,
                          TMap<QWORD, INT>& Disabled);
// The pairs of a ragdoll's own bones whose boxes overlap.
void GenerateSelfOverlapPairs(FKineticRagdollBones* Ragdoll, TArray<FMcdModel*>& List1,
                              TArray<FMcdModel*>& List2);
// Starts a new pair: sorted by the models' sort keys, greeted, recorded in
// both models' paired lists and in the level's pair map.
void KHelloModelPair(FMcdModelPair* Pair, ULevel* Level);
// Ends a pair and destroys it (with its contact group).
void KGoodbyeModelPair(FMcdModelPair* Pair, ULevel* Level);
// Ends the pair of the two models, if it lives.
void KGoodbyePair(FMcdModel* M1, FMcdModel* M2, ULevel* Level);
// Ends every pair of the model (in its owner's level).
void KGoodbyeAffectedPairs(FMcdModel* Model, ULevel* Level);
void KGoodbyeAffectedPairs(FMcdModel* Model);
// Disables the pair of the two models (never greeted again until its key
// leaves the level's disabled map) and ends it.
void KDisablePairCollision(FMcdModel* M1, FMcdModel* M2, ULevel* Level);
// Applies a new bBlockKinetic (the bRigidBodyContacts flag) to the actor's
// contact generation and collision geometry.
void KSetActorCollision(AActor* Actor, INT bBlock);
// The contact update of one pass: the pairs of every listed actor whose
// bKSubStepped equals Pass are found, greeted, kept or ended, and handed to
// the narrow phase.
void KUpdateContacts(TArray<AActor*>& List, ULevel* Level, INT Pass);
// The world's body callbacks: an enabled body's actor joins its level's
// contact generation, a disabled one's leaves it.
void AddActiveActorFromBody(FKdtBody* Body);
void RemoveActiveActorFromBody(FKdtBody* Body);
// The world's callback for a contact group about to go: its pair forgets it.
void DestroyContactGroupReferences(FKdtContactGroup* Group);

// Contact generation (KineticContacts.cpp).
// The narrow phase of the container's pairs and their dynamics contacts.
void KHandleCollisions(FMcdModelPairContainer* Container, ULevel* Level);
// Intersects the container's pairs from Iterator on into Results and
// Contacts; 1 when every pair is done, 0 when a buffer filled first.
INT KIntersectEach(FMcdModelPairContainer* Container, INT* Iterator, FMcdIntersectResult* Results,
                   INT* ResultCount, INT MaxResults, FMcdContact* Contacts, INT* ContactCount, INT MaxContacts);
// The narrow phase of one pair; its touch flag.
INT KIntersect(FMcdModelPair* Pair, FMcdIntersectResult* Result);
// An aggregate (the pair's first model) against anything, element by
// element; at most 400 contacts.
INT KAggregateGenericIntersect(FMcdModelPair* Pair, FMcdIntersectResult* Result);
// Starts a temporary pair: ordered as its interaction asks, with the
// default request.
void KSimpleHello(FMcdModelPair* Pair);
// The contact group of a pair (bodies, sort key, swapped flag, generator);
// null when neither model has a body or both have the same one.
FKdtContactGroup* CreateContactGroup(FKdtWorld* World, FMcdModelPair* Pair);
// A collision contact into a dynamics contact with the given parameters.
void ConvertCollisionContact(const FKdtContactParams* Params, const FMcdContact* Collision, FKdtContact* Contact,
                             INT bSwapped);
// Sets a contact's friction, restitution, softness and penetration from the
// actors' parameters and reports impacts; 0 drops the contact.
INT KPerContactCB(FMcdIntersectResult* Result, FMcdContact* Collision, FKdtContact* Contact);
// Whether a contact whose relative velocity (kit units) has the squared
// length SpeedSq raises KImpact against Threshold: 50 times its float root
// above it.
UBOOL KImpactAbove(FLOAT SpeedSq, FLOAT Threshold);
// Keeps every pair.
INT KPerPairCB(FMcdIntersectResult* Result, FKdtContactGroup* Group);
