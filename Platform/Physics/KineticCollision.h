// The physics kit's collision (the Mcd family): the framework, geometries
// (reference-counted, with 32-bit type ids), the null geometry, triangle
// lists filled by a generator, collision models (each with a 32-bit id), the
// geometry manager with its two name tables, the model-pair container, and
// collision contacts with their simplification and the primitives' narrow
// phase.
// Units are the kit's. Main thread only. Any layer may include it.
#pragma once

#include "Platform/Physics/KineticDynamics.h"

struct FMcdFramework;
struct FMcdGeometry;
struct FMcdModel;
struct FMcdModelPair;
struct FMcdModelPairContainer;
struct FMcdGeomMan;
struct FMcdUserTriangle;
struct FMcdIntersectResult;

// Geometry type ids, in the order the registrations below give them.
enum EMcdGeometryType {
  MCD_Null = 0,
  MCD_Sphere = 1,
  MCD_Box = 2,
  MCD_Plane = 3,
  MCD_Cylinder = 4,
  MCD_Sphyl = 5,
  MCD_TriangleList = 6,
  MCD_ConvexMesh = 7,
  MCD_Aggregate = 8,
};

// Starts the collision framework: at most MaxTypes geometry types (0 and
// below: all), pairs and models as the kit likes, LengthScale its tolerance
// unit.
FMcdFramework* McdInit(int MaxTypes, int MaxPairs, int MaxModels, float LengthScale);
// Ends it; geometries and models left are the caller's fault and stay.
void McdTerm(FMcdFramework* Framework);
float McdFrameworkGetLengthScale(const FMcdFramework* Framework);
// Registration of the geometry types and their interactions.
void McdPrimitivesRegisterTypes(FMcdFramework* Framework);
void McdConvexMeshRegisterType(FMcdFramework* Framework);
void McdAggregateRegisterType(FMcdFramework* Framework);
void McdNullRegisterType(FMcdFramework* Framework);
void McdPrimitivesRegisterInteractions(FMcdFramework* Framework);
void McdConvexMeshPrimitivesRegisterInteractions(FMcdFramework* Framework);
void McdAggregateRegisterInteractions(FMcdFramework* Framework);
// Whether a geometry type is registered.
int McdFrameworkIsTypeRegistered(const FMcdFramework* Framework, int Type);
// The default request: word 0 contacts kept per pair, word 1 a face
// normals flag.
int* McdFrameworkGetDefaultRequestPtr(FMcdFramework* Framework);

// A geometry starts with no reference; models add one each.
int McdGeometryGetType(const FMcdGeometry* Geometry);
void McdGeometryIncrementReferenceCount(FMcdGeometry* Geometry);
void McdGeometryDecrementReferenceCount(FMcdGeometry* Geometry);
int McdGeometryGetReferenceCount(const FMcdGeometry* Geometry);
// Destroys an unreferenced geometry (an aggregate drops its elements'
// references, the elements stay); returns 0 and keeps it while referenced
// (and keeps the null geometry, which its manager owns).
int McdGeometryDestroy(FMcdGeometry* Geometry);
void McdGeometrySetUserData(FMcdGeometry* Geometry, void* Data);
void* McdGeometryGetUserData(const FMcdGeometry* Geometry);
// The null geometry: no shape. One per framework.
FMcdGeometry* McdNullGetGeometry(FMcdFramework* Framework);
FMcdGeometry* McdSphereCreate(FMcdFramework* Framework, float Radius);
FMcdGeometry* McdBoxCreate(FMcdFramework* Framework, float X, float Y, float Z);
// A cylinder and a capsule along Z, Height long (the capsule's caps beyond).
FMcdGeometry* McdCylinderCreate(FMcdFramework* Framework, float Radius, float Height);
FMcdGeometry* McdSphylCreate(FMcdFramework* Framework, float Radius, float Height);
// A primitive's sizes: a sphere's radius; a box's side lengths; a cylinder's
// or capsule's radius and the Height it was made with.
float McdSphereGetRadius(const FMcdGeometry* Sphere);
void McdBoxGetDimensions(const FMcdGeometry* Box, float* X, float* Y, float* Z);
float McdCylinderGetRadius(const FMcdGeometry* Cylinder);
float McdCylinderGetHalfHeight(const FMcdGeometry* Cylinder);
float McdSphylGetRadius(const FMcdGeometry* Sphyl);
float McdSphylGetHeight(const FMcdGeometry* Sphyl);
// The convex hull of Count points (X, Y, Z and a spare word each); null
// below four points that span a volume.
FMcdGeometry* McdConvexMeshCreateHull(FMcdFramework* Framework, const float (*Points)[4], int Count, float Fatness);
int McdConvexMeshGetVertexCount(const FMcdGeometry* Mesh);
int McdConvexMeshGetPolygonCount(const FMcdGeometry* Mesh);
// An aggregate of up to MaxElements placed geometries.
FMcdGeometry* McdAggregateCreate(FMcdFramework* Framework, int MaxElements);
// Adds Geometry (one reference) placed by TM; the element's index, or -1
// when the aggregate is full.
int McdAggregateAddElement(FMcdGeometry* Aggregate, FMcdGeometry* Geometry, const MeMatrix4 TM);
// The number of element slots used (removed ones included).
int McdAggregateGetElementCount(const FMcdGeometry* Aggregate);
FMcdGeometry* McdAggregateGetElementGeometry(const FMcdGeometry* Aggregate, int Index);
void McdAggregateGetElementTransform(const FMcdGeometry* Aggregate, int Index, MeMatrix4 TM);
// Empties the slot and drops its reference.
void McdAggregateRemoveElement(FMcdGeometry* Aggregate, int Index);

// The triangles a generator hands a triangle list: vertex, normal and
// surface pointers and a flag word.
struct FMcdUserTriangle {
  MeVector3* Vertices[3];
  MeVector3* Normal;
  void* Surface;
  int Flags;
};
// Fills the list's triangles near a sphere (centre and radius, kit units)
// for the pair and returns their count; points the list at them with
// McdTriangleListSetTriangles.
typedef int (*McdTriangleListGenerator)(FMcdModelPair* Pair, FMcdUserTriangle* Buffer, float* Center, float Radius,
                                        int MaxCount);
// A triangle list bounded by Min and Max that asks Generator for up to
// MaxTriangles triangles.
FMcdGeometry* McdTriangleListCreate(FMcdFramework* Framework, const MeVector3 Min, const MeVector3 Max,
                                    int MaxTriangles, McdTriangleListGenerator Generator);
void McdTriangleListSetTriangles(FMcdGeometry* List, FMcdUserTriangle* Triangles, int Count);
// Asks the list's generator for its triangles near a sphere (centre in the
// list's frame, kit units) on behalf of Pair; returns their count with the
// triangles in *Triangles (none: 0 and null).
int McdTriangleListGenerate(FMcdGeometry* List, FMcdModelPair* Pair, float* Center, float Radius,
                            FMcdUserTriangle** Triangles);
// The list's bounds; 0 when the geometry is not a triangle list.
int McdTriangleListGetBounds(const FMcdGeometry* List, MeVector3 Min, MeVector3 Max);

// A model of a geometry (one reference to it); ids count up from 1.
FMcdModel* McdModelCreate(FMcdGeometry* Geometry);
// Destroys the model and drops its reference.
void McdModelDestroy(FMcdModel* Model);
// A model for a moment's use (each element of an aggregate in turn), of the
// geometry: the framework keeps up to four given back and hands them out
// again, the first given back first, so such models use up no ids (nested
// uses too); one taken while none is kept is made anew. Given back, it holds
// no geometry, user data or transform.
FMcdModel* McdScratchModelTake(FMcdFramework* Framework, FMcdGeometry* Geometry);
void McdScratchModelGive(FMcdFramework* Framework, FMcdModel* Model);
unsigned int McdModelGetId(const FMcdModel* Model);
FMcdGeometry* McdModelGetGeometry(const FMcdModel* Model);
// Replaces the geometry (null for none), moving the reference.
void McdModelSetGeometry(FMcdModel* Model, FMcdGeometry* Geometry);
void McdModelSetUserData(FMcdModel* Model, void* Data);
void* McdModelGetUserData(const FMcdModel* Model);
// The model's transform lives in the caller's matrix (a body's model uses
// the body's).
void McdModelSetTransformPtr(FMcdModel* Model, MeMatrix4* TM);
MeMatrix4* McdModelGetTransformPtr(const FMcdModel* Model);
// How far apart (kit units) the model's contacts are still reported; a
// pair's tolerance is the sum of its two models'.
float McdModelGetContactTolerance(const FMcdModel* Model);
void McdModelSetContactTolerance(FMcdModel* Model, float Tolerance);
// Brings the model's cached bounds up to its transform.
void McdModelUpdate(FMcdModel* Model);
// The model's world box at its transform; empty (every Min above its Max)
// for a geometry without shape.
void McdModelGetAABB(FMcdModel* Model, float* Min, float* Max);
// An element of an aggregate model placed in the world: its transform
// (element x model) and, where bBox says it is kept, its world box.
struct FMcdPlacedElement {
  MeMatrix4 M;
  MeVector3 Min, Max;
  bool bBox;
};
// Element Index of an aggregate model placed in the world, as the model
// keeps it while its transform and geometry stay the same (the record
// lasts as long); null for another model or an index past the elements.
const FMcdPlacedElement* McdModelGetPlacedElementRecord(FMcdModel* Model, int Index);
// Element Index of an aggregate model placed in the world (element x
// model) into TM; the model keeps the placed elements while its transform
// and geometry stay the same. 0 (TM untouched) for another model or an
// index past the elements.
int McdModelGetPlacedElement(FMcdModel* Model, int Index, MeMatrix4 TM);
// Element Index's world box, the same as McdModelGetAABB gives a model of
// the element at its placed transform; kept with the placed elements. 0
// (Min and Max untouched) for another model, an index past the elements,
// an empty slot or an element that is itself an aggregate.
int McdModelGetPlacedElementBox(FMcdModel* Model, int Index, float* Min, float* Max);
// Puts the model on the body (or on none).
void McdModelSetBody(FMcdModel* Model, FKdtBody* Body);
// The body of a model; null for none.
FKdtBody* McdModelGetBody(FMcdModel* Model);
// The model of a body; null for none.
FMcdModel* KdtBodyGetModel(const FKdtBody* Body);

// The geometry manager: shared geometries under names, the descriptions
// they are made from under names, and the null geometry.
FMcdGeomMan* McdGMCreate(FMcdFramework* Framework);
// Destroys the manager and the geometries it made.
void McdGMDestroy(FMcdGeomMan* Manager);
// The number of geometries the manager made and still holds.
int McdGMGetGeomCount(const FMcdGeomMan* Manager);
FMcdGeometry* McdGMGetNullGeometry(FMcdGeomMan* Manager);
// The geometry of Name, made from the description of that name when there
// is no geometry yet; null when there is neither.
FMcdGeometry* McdGMCreateGeometry(FMcdGeomMan* Manager, const char* Name);
// Records a sphere or box description under Name (kit units).
void McdGMAddSphereDescription(FMcdGeomMan* Manager, const char* Name, float Radius);
void McdGMAddBoxDescription(FMcdGeomMan* Manager, const char* Name, float X, float Y, float Z);
// Records a cylinder or capsule (MCD_Cylinder, MCD_Sphyl: radius, height)
// or a convex hull of Count points (X, Y, Z each) under Name.
void McdGMAddRoundDescription(FMcdGeomMan* Manager, const char* Name, int Type, float Radius, float Height);
void McdGMAddConvexDescription(FMcdGeomMan* Manager, const char* Name, const float* Points, int Count);
// Whether the manager made Geometry (its name tables know it); forgets it
// with Forget.
int McdGMKnowsGeometry(FMcdGeomMan* Manager, FMcdGeometry* Geometry, int bForget);
// Destroys the geometry of Name when nothing references it; 1 if it went.
int McdGMDestroyGeometry(FMcdGeomMan* Manager, const char* Name);

// The sort key of a model (16 bits): its id's low half.
int McdModelGetSortKey(const FMcdModel* Model);
// The material of a model: every model is material 0.
int McdModelGetMaterial(const FMcdModel* Model);

// A new pair of the two models (request zero, no response data).
FMcdModelPair* McdModelPairCreate(FMcdModel* Model1, FMcdModel* Model2);
void McdModelPairDestroy(FMcdModelPair* Pair);
// Starts a pair: its models in the order their interaction asks for, and
// the framework's default request.
void McdHello(FMcdModelPair* Pair);
// Ends a pair's narrow-phase state (the pair stays for its owner).
void McdGoodbye(FMcdModelPair* Pair);

// The narrow phase of a pair into its result; returns the touch flag.
typedef int (*McdIntersectFn)(FMcdModelPair* Pair, FMcdIntersectResult* Result);
// What the framework knows of a pair of geometry types: the intersection
// (none: such models never touch), whether the pair wants its models in the
// other order, and whether its contacts are simplified to the request.
struct FMcdInteractions {
  McdIntersectFn Intersect;
  int bSwap;
  int bCull;
};
const FMcdInteractions* McdFrameworkGetInteractions(const FMcdFramework* Framework, int Type1, int Type2);
// The framework that McdInit made last (the kit keeps one).
FMcdFramework* McdFrameworkGetCurrent();

// A pair of two models that may touch: its models, the request (word 0:
// contacts kept per pair, word 1: the face normals flag), the response data
// (the contact group the dynamics made for it) and the caller's data.
struct FMcdModelPair {
  FMcdModel* Model1;
  FMcdModel* Model2;
  int Request[2];
  void* ResponseData;
  void* UserData;
};

// A container of model pairs with room for Capacity pairs, sorted for the
// narrow phase into hello pairs and staying pairs (in that order). It grows
// when more pairs come than its capacity.
FMcdModelPairContainer* McdModelPairContainerCreate(int Capacity);
void McdModelPairContainerDestroy(FMcdModelPairContainer* Container);
int McdModelPairContainerGetCapacity(const FMcdModelPairContainer* Container);
// Empties it.
void McdModelPairContainerReset(FMcdModelPairContainer* Container);
void McdModelPairContainerInsertHelloPair(FMcdModelPairContainer* Container, FMcdModelPair* Pair);
void McdModelPairContainerInsertStayingPair(FMcdModelPairContainer* Container, FMcdModelPair* Pair);
// Pairs are numbered from 0: the hello pairs first, then the staying ones;
// the staying pairs end at StayingEnd.
int McdModelPairContainerGetHelloCount(const FMcdModelPairContainer* Container);
int McdModelPairContainerGetStayingEnd(const FMcdModelPairContainer* Container);
FMcdModelPair* McdModelPairContainerGetPair(const FMcdModelPairContainer* Container, int Index);

// A collision contact: position, unit normal from the pair's second model
// towards the first, separation (negative when penetrating), the dimension
// word (high byte: the feature on the second model, low byte: on the first;
// 0 vertex, 1 edge, 2 face) and the two sides' element pointers.
struct FMcdContact {
  MeVector3 Position;
  MeVector3 Normal;
  float Separation;
  unsigned short Dims;
  void* Element1;
  void* Element2;
};
// The outcome of intersecting one pair: its contacts (room for Capacity),
// their count, whether the models touch and the summed normal.
// What a simplification knows of the contacts it gave when it kept them
// unchanged (none replaced by a deeper one, none picked out for room): no
// two lie within its merge distance of each other in its plane. The same
// contacts simplified again in that plane (the normal's either sense), with
// that merge distance and room for all, come back as they are.
struct FMcdKeptWhole {
  int bValid;
  int Count;
  MeVector3 Plane;  // the unit normal the distances were measured across
  float Merge;
  int bFrom = 0;  // From holds the normal Plane was made of
  MeVector3 From = {0, 0, 0};
};
struct FMcdIntersectResult {
  FMcdModelPair* Pair;
  FMcdContact* Contacts;
  int Capacity;
  int ContactCount;
  int Touch;
  MeVector3 Normal;
  FMcdKeptWhole Kept{};  // of Contacts, where a simplification made them
};
// Reduces Count contacts to at most Request[0] (all when it is 0 or below)
// in Out, which has room for that many: contacts closer than a hundredth of
// LengthScale in the contact plane (across Normal) merge into the deeper;
// when more are left than fit, the deepest is kept first and each next one
// is the one farthest from those kept (else they keep their order). Contacts with a non-finite position or separation are
// dropped. Returns the number written. With Kept: where it tells that these
// contacts were kept whole in this plane and all fit, they are copied as
// they are; otherwise it is set to what this simplification knows of Out.
int McdContactSimplify(const MeVector3 Normal, const FMcdContact* Contacts, int Count, FMcdContact* Out,
                       const int* Request, float LengthScale, FMcdKeptWhole* Kept = nullptr);
// The narrow phase of two primitive models (sphere, box, cylinder, capsule,
// convex mesh) at their transforms: up to Result's capacity contacts with normals from
// Second towards First, separation the negated depth, dimension words 0 and
// no elements; the result's normal is their normals' normalised sum. Any
// other geometry gives none. Returns the touch flag. The kit on ODE has it.
int McdPrimitivesIntersect(FMcdModel* First, FMcdModel* Second, FMcdIntersectResult* Result);
// The box-triangle test of box-against-triangle-list contacts, in the box's
// frame (centre at the origin, axes along the frame's, half extents Half):
// the triangle V is one-sided with unit Normal N. With d = N . V[0] the
// separation is |d| minus the box's radius along N, or -(|d| + radius) when
// the centre is behind the plane (d > 0); beyond Tolerance there is no
// contact. Points are where the box's edges (along each axis with a nonzero
// normal component, x, y, z in turn, the four edges in the order
// (+, +), (+, -), (-, -), (-, +) of the next two axes) pass through the
// triangle within the box; at most 12. Dims is 0x200 plus the number of
// normal components below 0.0001 in size. Returns the point count; 0 is no
// contact.
// A sphere, capsule, cylinder or convex mesh (the pair's first model)
// against a triangle list (its second): the generator's triangles near the
// first model, each one-sided, its contacts with normals from the triangle
// towards the shape, element 2 the triangle's surface pointer, dimension
// word 0x0202 for contacts on a triangle's face, else 0. Up to the
// result's capacity; the result's normal is the contacts' normals' sum,
// normalised. Returns the touch flag. The kit on ODE has it.
int McdTriangleListIntersect(FMcdModelPair* Pair, FMcdIntersectResult* Result);
int McdVanillaOverlapOBBTri_13(const MeVector3 Half, const MeVector3 V[3], const MeVector3 N, float Tolerance,
                               MeVector3 Points[12], float* Separation, int* Dims);
