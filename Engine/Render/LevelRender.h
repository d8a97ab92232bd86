// The level render pass: one view of a level drawn by RenderLevel. It gathers
// the level's dynamic lights and projectors (once a frame, in the outermost
// call), walks the BSP tree front to back through per-zone visibility volumes
// grown through portals and cut by anti-portals, collects visible surfaces
// into section draw lists and visible actors into lists, flips the previous
// frame, then draws child views, terrain, BSP, opaque actors, projectors,
// translucent items and coronas. Everything of one call lives in its
// FRenderState and on GSceneMem. Main thread only; the level scene node calls
// RenderLevel, tests call the pieces.
#pragma once

#include "Core/Foundation/Array.h"
#include "Core/Foundation/List.h"
#include "Core/Foundation/MathTypes.h"
#include "Core/Foundation/MemStack.h"
#include "Engine/Render/DynamicActor.h"
#include "Engine/Render/RenderUtil.h"

class ALevelInfo;
class FBspDrawList;
class FDynamicLight;
class FLevelSceneNode;
class FPoly;
class FRenderInterface;
class UCameraEffect;
class UClient;
class ULevel;
class UModel;
class UViewport;
struct FProjectorRenderInfo;

// Show-flag bits the pass reads.
inline constexpr DWORD SHOW_Sky = 0x4;
inline constexpr DWORD SHOW_OccludeAntiPortals = 0x800;
inline constexpr DWORD SHOW_Terrain = 0x40000;
inline constexpr DWORD SHOW_Coronas = 0x400000;
inline constexpr DWORD SHOW_Bsp = 0x2000000;

// Something that tells whether a box or a sphere can be seen.
class FVisibilityInterface {
public:
  virtual ~FVisibilityInterface() = default;
  // Non-zero when the world box may be visible.
  virtual UBOOL Visible(const FBox& Box) = 0;
};

// The visibility of one zone within one call: it is seen through any of its
// frustums, and what lies wholly inside one of its anti-portals is hidden.
class FZoneInfo : public FVisibilityInterface {
public:
  TList<FConvexVolume*>* Frustums = nullptr;
  TList<FConvexVolume*>* AntiPortals = nullptr;

  UBOOL Visible(const FBox& Box) override;
  virtual UBOOL Visible(const FSphere& Sphere);
};

struct FRenderState {
  static constexpr INT MaxZones = 64;

  FLevelSceneNode* SceneNode = nullptr;
  FRenderInterface* RI = nullptr;
  ULevel* Level = nullptr;
  UModel* Model = nullptr;
  ALevelInfo* LevelInfo = nullptr;
  UClient* Client = nullptr;
  INT PostOpaqueEffectOn = 0;
  UCameraEffect* PostOpaqueEffect = nullptr;
  TList<FDynamicActor*>** LeafActors = nullptr;
  TList<FDynamicActor*>* OutsideActors = nullptr;
  FZoneInfo ZoneInfos[MaxZones];
  TList<INT>* VisibleZones = nullptr;
  DWORD VisibleZoneMask = 0;
  BYTE* VisitedPortals = nullptr;
  TList<FLevelSceneNode*>* ChildSceneNodes = nullptr;
  FDynamicLight*** LeafLights = nullptr;
  FProjectorRenderInfo*** LeafProjectors = nullptr;
  TList<FDynamicActor*>* NormalActors = nullptr;
  TList<FTranslucentDrawItem*>* TranslucentItems = nullptr;
  TArray<FDynamicActor*> SortedActors;
  FBspDrawList** DrawLists = nullptr;
  TList<INT>* UsedSections = nullptr;

  // The view's viewport, its player's show flags and its view zone.
  UViewport* Viewport() const;
  DWORD ShowFlags() const;
  INT ViewZone() const;
  // The viewport's visibility-culling bypass.
  UBOOL Bypass() const;
  // Adds zone z to the visible-zone list and, below 32, to the mask.
  void AddVisibleZone(INT Zone);
};

// Pushes Element at the head of a list on GSceneMem.
template <class T>
void PushSceneList(TList<T>*& List, const T& Element) {
  List = new (GSceneMem) TList<T>(Element, List);
}

// Frame tag; a render record carrying it was handled in this call.
extern DWORD CurrentVisibilityTag;
// The outermost call's state and gathered lights and projectors.
extern FRenderState* RootRenderState;
extern FDynamicLight** RootDynamicLights;
extern INT RootNumDynamicLights;
extern FProjectorRenderInfo** RootDynamicProjectors;
extern INT RootNumDynamicProjectors;
// Depth of nested RenderLevel calls.
extern INT iRenderLevelCount;

// Draws one view of the node's level through RI.
void RenderLevel(FLevelSceneNode* SceneNode, FRenderInterface* RI);

// The visibility walk's pieces (LevelVisibility.cpp).
void ProcessNode(FRenderState& State, INT iNode, FDynamicLight** Lights, INT NumLights,
                 FProjectorRenderInfo** Projectors, INT NumProjectors);
void ProcessLeaf(FRenderState& State, INT iLeaf);
void WalkBsp(FRenderState& State, FDynamicLight** Lights, INT NumLights, FProjectorRenderInfo** Projectors,
             INT NumProjectors);
void BuildAntiPortals(FRenderState& State, INT Zone);
FConvexVolume* ExtrudeAntiPortal(FVector View, FDynamicActor* Record);
FConvexVolume* ExtrudePolygon(FRenderState& State, FPoly& Polygon, INT bFarPlane);
INT CheckCullDistance(FVector& View, FDynamicActor* Record, UViewport* Viewport);
FLOAT BoxDistanceSqr(FDynamicActor* Record, FVector& Point);
INT FarPlaneCheck(FRenderState& State, FDynamicActor* Record, FLOAT FarDistance);

// The drawing passes (LevelPasses.cpp).
void RenderChildSceneNodes(FLevelSceneNode* SceneNode, FRenderState& State);
void RenderTerrain(FLevelSceneNode* SceneNode, FRenderState& State, FDynamicLight** Lights,
                   FProjectorRenderInfo** Projectors, INT NumLights, INT NumProjectors);
void RenderBSP(FLevelSceneNode* SceneNode, FRenderState& State);
void SortNormalActors(FLevelSceneNode* SceneNode, FRenderState& State);
void RenderNormalActors(FLevelSceneNode* SceneNode, FRenderState& State, INT Pass);
void RenderOpaqueProjectors(FLevelSceneNode* SceneNode, FRenderState& State);
void RenderTerrainDecorations(FLevelSceneNode* SceneNode, FRenderState& State);
void RenderTranslucentActors(FLevelSceneNode* SceneNode, FRenderState& State);
void RenderCoronas(FLevelSceneNode* SceneNode, FRenderState& State);
void RenderActor(FRenderState& State, FDynamicActor* Record);

// Sort orders; each answers whether A is drawn before B.
struct DynamicActorDistanceSorter {
  bool operator()(FDynamicActor* A, FDynamicActor* B) const { return A->DistanceSquared > B->DistanceSquared; }
};
struct BucketDistanceSorter {
  bool operator()(TList<FDynamicActor*>* const& A, TList<FDynamicActor*>* const& B) const;
};
struct TranslucentDrawItemSorter {
  FLevelSceneNode* SceneNode;
  bool operator()(FTranslucentDrawItem* A, FTranslucentDrawItem* B) const;
};
struct AttachmentNameSorter {
  bool operator()(FAttachmentRenderInfo& A, FAttachmentRenderInfo& B) const;
};
