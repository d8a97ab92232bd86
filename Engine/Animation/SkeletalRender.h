// Skeletal drawing: the skinning hand-off (the palette of bone matrices that
// the renderer's skinning and shader constants read, g_BoneTable and its
// names in Engine/Actors/EngineGlobals.h) and the drawing half shared by the
// plain and the extended skeletal instances' Render: lighting, materials,
// batches and projectors on the render interface. The mesh instances' draws
// call it; benchmarks and tests may too.
#pragma once

#include "Core/Foundation/Array.h"
#include "Core/Foundation/List.h"
#include "Core/Foundation/MathTypes.h"

class AActor;
class FDynamicActor;
class FDynamicLight;
class FLevelSceneNode;
class FRenderInterface;
class UMaterial;
class UTexture;
class UZulShaderMaterial;
class USkeletalMesh;
class USkeletalMeshInstance;
struct FProjectorRenderInfo;

// The palette holds this many bones (three rows each).
inline constexpr INT MAX_SKINNING_BONES = 128;

// Fills the palette from Inst's pose (SpaceBases) against Mesh's inverse
// reference frames, after copying the first bones of Master's pose over
// Inst's when Master is given: row r of bone i maps a reference-pose vertex
// to the current pose in mesh space. A mesh of more than 128 bones (or one
// whose inverse reference frames are not built) is refused: nothing is
// written, g_BoneTableUsed becomes 0 and the result is 0. Returns the bones
// written.
INT ComputeSkinningBones(USkeletalMesh* Mesh, USkeletalMeshInstance* Inst, USkeletalMeshInstance* Master);

// Hands the names of Mesh's reference bones (at most 128) to the renderer
// as g_BoneNames and g_NumBoneNames.
void SetDrawnBoneNames(USkeletalMesh* Mesh);

// The skin variant of a level-of-detail model that an interface's skinning
// capability (the sixth number of its caps) selects: 2 from 256, 1 from 192,
// 0 from 96; -1 below 96, where nothing is drawn.
INT SkinVariantForCaps(INT Caps);

// The built-in final blend configured to draw Texture over Default, whose
// first texture slot takes it: masked, an alpha test at 127; an alpha
// texture, blending mode 2; two-sided as the texture is. Without a texture
// its blending is cleared. Null without the built-in final blend.
UMaterial* FinalBlendForTexture(UTexture* Texture, UZulShaderMaterial* Default);

// The sunlight scale of a mesh lit from a floor of FloorColor: the fourth
// root of its brightness over 255, within 0..1.
FLOAT FloorLightBrightness(const FColor& FloorColor);

// Show-flag bits of the viewing player that skeletal drawing reads.
inline constexpr DWORD SHOW_Selection = 0x00020000u;   // editor-highlighted actors drawn green
inline constexpr DWORD SHOW_Projectors = 0x20000000u;

// One mesh being drawn: the base mesh of an actor, or a part drawn with it.
struct ExSkelRenderContext {
  AActor* Actor = nullptr;          // the drawn record's actor (for parts too)
  AActor* LightingActor = nullptr;  // whose floor colour lights the mesh
  USkeletalMesh* Mesh = nullptr;
  USkeletalMeshInstance* Instance = nullptr;
  FMatrix MeshToWorld;
  FMatrix WorldToMesh;
  FVector ActorLocation;
  TArray<INT> MaterialEnabled;  // per material slot: sections with it are drawn
};

// The render state shared by the steps of one draw. Valid only during a
// skeletal instance's Render; a draw that may run inside another saves and
// restores it (FSkeletalRenderScope).
struct ExSkelRenderHelp {
  static FDynamicActor* Owner;
  static FLevelSceneNode* SceneNode;
  static TList<FDynamicLight*>* Lights;
  static TList<FProjectorRenderInfo*>* Projectors;
  static FRenderInterface* RI;
  static INT bDrawWireframe;
};

// Sets the render state for one draw and puts back the one before it.
class FSkeletalRenderScope {
public:
  FSkeletalRenderScope(FDynamicActor* Owner, FLevelSceneNode* SceneNode, TList<FDynamicLight*>* Lights,
                       TList<FProjectorRenderInfo*>* Projectors, FRenderInterface* RI);
  ~FSkeletalRenderScope();

private:
  FDynamicActor* SavedOwner;
  FLevelSceneNode* SavedSceneNode;
  TList<FDynamicLight*>* SavedLights;
  TList<FProjectorRenderInfo*>* SavedProjectors;
  FRenderInterface* SavedRI;
  INT SavedWireframe;
};

// How the drawing half runs for one mesh.
struct FSkeletalDrawSetup {
  // The base mesh sets the transform and the lighting; a part reuses them.
  UBOOL bTransformAndLighting = 1;
  // Whether the transform is set again here (the plain draw set it before
  // the palette).
  UBOOL bSetTransform = 0;
  // The record's GX clipping set-up runs after lighting and materials (the
  // extended draw) instead of before the pose (the plain draw, its caller).
  UBOOL bClipAfterSetup = 0;
  // The actor whose skins the sections' materials come from.
  AActor* MaterialOwner = nullptr;
  // Sections whose slot is disabled here are skipped; null draws every slot.
  const TArray<INT>* MaterialEnabled = nullptr;
};

// Whether the view draws skins: a scene node whose viewport's skin toggle
// ("REND SKIN") is off.
UBOOL SkeletalSkinVisible(FLevelSceneNode* SceneNode);

// Sets the render device's small-object clipping flag for the record being
// drawn: set while its sphere's radius is below 500 and its actor allows it.
void SetSmallObjectClipping(FDynamicActor* Owner);

// The drawing half of a skeletal draw with ExSkelRenderHelp's state: the
// lighting, the final blend's default material, then per section of the
// first level-of-detail model its material and batches in the variant the
// interface's caps choose, the projectors, and GX clipping switched back on.
void DrawSkeletalMesh(ExSkelRenderContext& Context, const FSkeletalDrawSetup& Setup);
