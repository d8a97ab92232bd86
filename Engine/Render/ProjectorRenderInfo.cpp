/*
 * Turns a projector's settings into a shared record, then into the shader constants and material
 * needed to draw the projection on a surface. Initialize copies the projector's state into a
 * record obtained from Allocate, so drawing works from the copy. Holders share the record through
 * its reference count, and Render checks at draw time whether it still lives, giving up one
 * reference when it does not. GetAlphaMaterialForProjector finds the mask and alpha test of the
 * receiving surface, in the form GetProjectorMaterial takes to pick and configure a built-in
 * material. SetShaderVariables writes the matching globals.
 */
#include "Engine/Render/ProjectorRenderInfo.h"

#include <new>

#include "Core/Foundation/Archive.h"
#include "Engine/Actors/EngineGlobals.h"
#include "Engine/Render/BuiltInShaders.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/Projector.h"
#include "Engine/Render/SceneNode.h"
#include "Engine/Render/TexModifier.h"
#include "Engine/Render/Texture.h"

// Stays null until the first Allocate, so Release tests it before use.
FProjectorRenderInfoPool* GProjectorRenderInfoPool = nullptr;

FProjectorRenderInfo::FProjectorRenderInfo()
    : Projector(nullptr), ReferenceCount(0), LastRenderTime(0.0), Expires(0.0), Material(nullptr),
      GradientMaterial(nullptr), GroupMask(0), Archetype(0), BlendEquation(0), SrcBlend(0), DstBlend(0),
      Matrix(FMatrix::Identity), InverseMatrix(FMatrix::Identity), ProjectionDepth(0.f), Origin(0, 0, 0),
      Direction(0, 0, 0), BoxCenter(0, 0, 0), BoxExtent(0, 0, 0), GradientMatrix(FMatrix::Identity), Flags(0),
      MaterialOptionA(0), MaterialOptionB(0), MaterialOptionC(0), TransparentFactor(0, 0, 0, 0),
      TransparentColor(0, 0, 0, 0), MaterialColor(0, 0, 0, 0) {
  for (FPlane& P : FrustumPlanes) P = FPlane(0, 0, 0, 0);
}

// Takes a snapshot: later changes to P do not reach the record. P must not be null, and its
// matrices, bounds and frustum planes must already be computed, because they are copied as they
// stand. The count is reset to 0, so a record that still has holders must not be initialized
// again.
void FProjectorRenderInfo::Initialize(AProjector* P, FLOAT ExpireTime) {
  Projector = P;
  ReferenceCount = 0;
  LastRenderTime = 0.0;
  // Zero means the record never expires; Render skips both of its expiry tests then.
  Expires = ExpireTime;
  Material = P->ProjectedMaterial;
  GradientMaterial = P->GradientMaterial;
  GroupMask = (INT)P->ProjectorMask;
  Archetype = P->Archetype;
  BlendEquation = P->BlendEquation;
  SrcBlend = P->SrcBlend;
  DstBlend = P->DstBlend;
  // Goes through SetMatrix so that the inverse is rebuilt along with the matrix.
  SetMatrix(P->TextureMatrix);
  ProjectionDepth = (FLOAT)P->ProjectionDepth;
  Origin = P->Location;
  Direction = P->Rotation.Vector();
  P->Bounds.GetCenterAndExtents(BoxCenter, BoxExtent);
  for (INT i = 0; i < 6; i++) FrustumPlanes[i] = P->FrustumPlanes[i];
  GradientMatrix = P->GradientMatrix;
  const DWORD F = P->ProjectorFlags;
  // A field of view of 0 is a parallel projection, so the perspective flag stays clear. The
  // gradient flag needs both the projector's bit and a gradient material; the bit alone is
  // ignored.
  Flags = (P->FieldOfView != 0 ? PRF_Perspective : 0) | ((F & AProjector::bProjectAnyway) ? PRF_ProjectAnyway : 0) |
          (((F & AProjector::bGradient) && P->GradientMaterial) ? PRF_Gradient : 0) |
          ((F & AProjector::bRenderFlag8) ? PRF_RenderFlag8 : 0) |
          ((F & AProjector::bNoBackfaceFade) ? PRF_NoBackfaceFade : 0);
  MaterialOptionA = (F & AProjector::bMaterialOptionA) ? 1 : 0;
  MaterialOptionB = (F & AProjector::bMaterialOptionB) ? 1 : 0;
  MaterialOptionC = (F & AProjector::bMaterialOptionC) ? 1 : 0;
  TransparentFactor = P->TransparentFactor;
  TransparentColor = P->TransparentColor;
  MaterialColor = P->MaterialColor;
}

void FProjectorRenderInfo::SetMatrix(const FMatrix& TextureMatrix) {
  Matrix = TextureMatrix;
  InverseMatrix = TextureMatrix.Inverse();
}

// Returns 1 when the record may be drawn. On 0 the caller's reference has already been given up
// and the record may be freed, so the caller must drop its pointer without touching it or
// releasing it again.
INT FProjectorRenderInfo::Render(DOUBLE Time) {
  if (Expires != 0.0 && !AProjector::TextureClientReady()) {
    RemoveReference();
    return 0;
  }
  // An expiring record ends at its time, or earlier once it has gone undrawn for more than a
  // second. With Expires 20 and a last draw at 12.0, a call at 12.8 keeps it and one at 13.5 drops
  // it. A LastRenderTime of 0 means not drawn yet, which exempts a fresh record from the
  // one-second rule.
  if (Expires != 0.0 && (Time >= Expires || (LastRenderTime != 0.0 && Time - LastRenderTime > 1.0))) {
    RemoveReference();
    return 0;
  }
  LastRenderTime = Time;
  return 1;
}

void FProjectorRenderInfo::RemoveReference() {
  // Only the step from 1 to 0 frees the record. A new record starts at 0, so a holder has to be
  // counted before it may call this.
  if (--ReferenceCount == 0)
    Release(this);
}

FProjectorRenderInfo* FProjectorRenderInfo::Allocate() {
  if (!GProjectorRenderInfoPool)
    GProjectorRenderInfoPool = new FProjectorRenderInfoPool;
  // The constructor runs again in the reused slot, so nothing of the previous record survives.
  // When the pool yields no slot, the record comes from the heap instead.
  if (FProjectorRenderInfo* Slot = GProjectorRenderInfoPool->acquire())
    return new (Slot) FProjectorRenderInfo;
  return new FProjectorRenderInfo;
}

void FProjectorRenderInfo::Release(FProjectorRenderInfo* Info) {
  if (!Info)
    return;
  // The record holds no resources of its own: giving the slot back is enough.
  if (GProjectorRenderInfoPool && GProjectorRenderInfoPool->release(Info))
    return;
  // Reached when there is no pool or it did not take the record back, as for one that Allocate
  // made on the heap.
  delete Info;
}

void FProjectorRenderInfo::SetShaderVariables() const {
  for (INT i = 0; i < 4; i++)
    g_ProjectorMatrix[i] = FPlane(Matrix.M[i][0], Matrix.M[i][1], Matrix.M[i][2], Matrix.M[i][3]);
  g_TransparentFactor = TransparentFactor.Plane();
  g_TransparentColor = TransparentColor.Plane();
  // The fourth component carries a switch beside the direction: 1 turns the backface fade off, 0
  // leaves it on.
  g_ProjectorVector = FPlane(Direction.X, Direction.Y, Direction.Z, (Flags & PRF_NoBackfaceFade) ? 1.f : 0.f);
  // The fourth component is the inverse depth, which scales a distance along the projection to the
  // 0 to 1 range: a depth of 500 gives 0.002. It is 0 without a gradient, and also for a depth of
  // 0, which avoids the division.
  g_ProjectorPosition = FPlane(Origin.X, Origin.Y, Origin.Z,
                               (Flags & PRF_Gradient) && ProjectionDepth != 0.f ? 1.f / ProjectionDepth : 0.f);
}

void FProjectorRenderInfo::SerializeReferences(FArchive& Ar) {
  // The cast passes the member itself by reference, so the archive can change the pointer as well
  // as read it.
  Ar << *(UObject**)&Material;
  Ar << *(UObject**)&GradientMaterial;
}

UMaterial* FProjectorRenderInfo::GetProjectorMaterial(FSceneNode* SceneNode, EProjectorClass Class,
                                                      UBitmapMaterial* Mask, INT Switch11, BYTE AlphaFunction,
                                                      BYTE AlphaRef) {
  return GetProjectorMaterial(SceneNode, Material, (EProjectorArchetype)Archetype, Class, Mask, (BYTE)BlendEquation,
                              (BYTE)SrcBlend, (BYTE)DstBlend, Switch11, AlphaFunction, AlphaRef, MaterialOptionA,
                              MaterialOptionB, MaterialOptionC, MaterialColor);
}

// The built-in material of a surface class, archetype and masking.
static UZulShaderMaterial* PickProjectorMaterial(EProjectorClass Class, EProjectorArchetype Archetype, UBOOL bMasked) {
  typedef UZulShaderMaterial* (*FGetter)();
  // Per class: default, default masked, shadow, shadow masked, lit, lit
  // masked, reference pose, reference pose masked.
  struct FRow {
    EProjectorClass Class;
    FGetter Get[8];
  };
  typedef FBuiltInShaders B;
  // Terrain repeats its unmasked getters in the masked columns, so a mask does not change its
  // material. Only skeletal meshes have reference pose materials of their own; the other classes
  // fall back to their default ones.
  static const FRow Rows[] = {
      {PC_BSP,
       {B::GetProjectorMaterial_Default_BSP, B::GetProjectorMaterial_DefaultMasked_BSP,
        B::GetProjectorMaterial_Shadow_BSP, B::GetProjectorMaterial_ShadowMasked_BSP, B::GetProjectorMaterial_Lit_BSP,
        B::GetProjectorMaterial_LitMasked_BSP, B::GetProjectorMaterial_Default_BSP,
        B::GetProjectorMaterial_DefaultMasked_BSP}},
      {PC_Terrain,
       {B::GetProjectorMaterial_Default_Terrain, B::GetProjectorMaterial_Default_Terrain,
        B::GetProjectorMaterial_Shadow_Terrain, B::GetProjectorMaterial_Shadow_Terrain,
        B::GetProjectorMaterial_Lit_Terrain, B::GetProjectorMaterial_Lit_Terrain,
        B::GetProjectorMaterial_Default_Terrain, B::GetProjectorMaterial_Default_Terrain}},
      {PC_StaticMesh,
       {B::GetProjectorMaterial_Default_StaticMesh, B::GetProjectorMaterial_DefaultMasked_StaticMesh,
        B::GetProjectorMaterial_Shadow_StaticMesh, B::GetProjectorMaterial_ShadowMasked_StaticMesh,
        B::GetProjectorMaterial_Lit_StaticMesh, B::GetProjectorMaterial_LitMasked_StaticMesh,
        B::GetProjectorMaterial_Default_StaticMesh, B::GetProjectorMaterial_DefaultMasked_StaticMesh}},
      {PC_SkeletalMesh,
       {B::GetProjectorMaterial_Default_SkeletalMesh, B::GetProjectorMaterial_DefaultMasked_SkeletalMesh,
        B::GetProjectorMaterial_Shadow_SkeletalMesh, B::GetProjectorMaterial_ShadowMasked_SkeletalMesh,
        B::GetProjectorMaterial_Lit_SkeletalMesh, B::GetProjectorMaterial_LitMasked_SkeletalMesh,
        B::GetProjectorMaterial_RefPose_SkeletalMesh, B::GetProjectorMaterial_RefPoseMasked_SkeletalMesh}},
      {PC_ClippedStaticMesh,
       {B::GetProjectorMaterial_Default_Clipped, B::GetProjectorMaterial_DefaultMasked_Clipped,
        B::GetProjectorMaterial_Shadow_Clipped, B::GetProjectorMaterial_ShadowMasked_Clipped,
        B::GetProjectorMaterial_Lit_Clipped, B::GetProjectorMaterial_LitMasked_Clipped,
        B::GetProjectorMaterial_Default_Clipped, B::GetProjectorMaterial_DefaultMasked_Clipped}},
  };
  // Each kind owns two neighbouring columns, unmasked first. PA_Lit with a mask gives 2 * 2 + 1 =
  // 5, the lit masked getter. An archetype not named here uses the default pair, so the column
  // order and these numbers must change together.
  const INT Kind = Archetype == PA_Shadow ? 1 : Archetype == PA_Lit ? 2 : Archetype == PA_RefPose ? 3 : 0;
  for (const FRow& Row : Rows)
    if (Row.Class == Class)
      return Row.Get[Kind * 2 + (bMasked ? 1 : 0)]();
  // A class without a row has no material, and GetProjectorMaterial passes the null on to its
  // caller.
  return nullptr;
}

UMaterial* FProjectorRenderInfo::GetProjectorMaterial(FSceneNode* SceneNode, UMaterial* Projected,
                                                      EProjectorArchetype Archetype, EProjectorClass Class,
                                                      UBitmapMaterial* Mask, BYTE BlendEquation, BYTE SrcBlend,
                                                      BYTE DstBlend, INT Switch11, BYTE AlphaFunction, BYTE AlphaRef,
                                                      INT OptionA, INT OptionB, INT OptionC, FColor Color) {
  if (Projected)
    Projected->PrepareForProjectorUse(SceneNode ? SceneNode->Viewport : nullptr);
  UZulShaderMaterial* M = PickProjectorMaterial(Class, Archetype, Mask != nullptr);
  if (!M)
    return nullptr;
  // Stage kind 8 takes the projected material, kind 9 the mask.
  if (M->Shader)
    for (INT Pass = 0; Pass < M->Textures.Num() && Pass < M->Shader->PixelShaders.Num(); Pass++) {
      UZulPixelShader* PS = M->Shader->PixelShaders(Pass);
      if (!PS)
        continue;
      // The material's texture list and the shader's stage list can differ in length, so the walk
      // stops at the shorter one. Slots of other kinds keep their textures.
      for (INT Slot = 0; Slot < M->Textures(Pass).Textures.Num() && Slot < PS->StageSources.Num(); Slot++) {
        if (PS->StageSources(Slot) == 9)
          M->SetTexture(Pass, Slot, Mask);
        else if (PS->StageSources(Slot) == 8)
          M->SetTexture(Pass, Slot, Projected);
      }
    }
  // All the overrides below are assigned on each call, so no setting from an earlier projection
  // carries over if the same material comes back.
  M->BlendEquationOverride = BlendEquation;
  M->AlphaBlendOverride = BlendEquation != 0 ? 1 : 2;
  M->SrcBlendOverride = SrcBlend;
  M->DstBlendOverride = DstBlend;
  M->Switch11Override = Switch11 ? 1 : 2;
  // A stored 0 would read as no override, as the test in GetAlphaMaterialForProjector shows, so 5
  // takes its place.
  M->AlphaFunctionOverride = AlphaFunction ? AlphaFunction : 5;
  M->AlphaRefOverride = AlphaRef;
  const DWORD Options = UZulShaderMaterial::bMaterialFlag3 | UZulShaderMaterial::bMaterialFlag4 |
                        UZulShaderMaterial::bMaterialFlag5;
  // The three option bits are cleared before being set again, which lets an option go off as well
  // as on; the other flags are kept.
  M->ShaderMaterialFlags = (M->ShaderMaterialFlags & ~Options) | (OptionA ? UZulShaderMaterial::bMaterialFlag3 : 0) |
                           (OptionB ? UZulShaderMaterial::bMaterialFlag4 : 0) |
                           (OptionC ? UZulShaderMaterial::bMaterialFlag5 : 0);
  M->ShaderColor = Color;
  return M;
}

// Mask, CoordinateIndex and Switch11 are reset at once, but AlphaFunction and AlphaRef are written
// only for a shader material with an alpha test mask. The caller must give those two starting
// values.
void GetAlphaMaterialForProjector(UBitmapMaterial*& Mask, INT& CoordinateIndex, INT& Switch11, BYTE& AlphaFunction,
                                  BYTE& AlphaRef, UMaterial* Surface) {
  Mask = nullptr;
  CoordinateIndex = 0;
  Switch11 = 0;
  // A final blend wraps the material that carries the mask; a chain of them
  // ends at a bounded depth should one lead back to itself.
  for (INT Depth = 0; Surface && Surface->IsA(UFinalBlend::StaticClass()) && Depth < 16; Depth++)
    Surface = ((UFinalBlend*)Surface)->Material;
  if (!Surface)
    return;
  if (Surface->IsA(UZulShaderMaterial::StaticClass())) {
    UZulShaderMaterial* M = (UZulShaderMaterial*)Surface;
    UZulShader* S = M->Shader;
    if (!S)
      return;
    if (S->AlphaMaskFlags & UZulShader::bAlphaTestMask) {
      UBOOL bFound = 0;
      // The material's own override wins over the render state of the shader's first pass.
      if (M->AlphaFunctionOverride) {
        AlphaFunction = M->AlphaFunctionOverride;
        AlphaRef = M->AlphaRefOverride;
        bFound = 1;
      } else if (S->RenderStates.Num()) {
        AlphaFunction = S->RenderStates(0).AlphaFunction;
        AlphaRef = S->RenderStates(0).AlphaRef;
        // An alpha function of 0 in the render state counts as no alpha test, so the surface is
        // then treated as unmasked.
        bFound = AlphaFunction != 0;
      }
      const INT Pass = S->AlphaMaskPass, Slot = S->AlphaMaskSlot;
      // The pass and slot come from the shader while the textures belong to the material, so both
      // indices are checked against the material's lists.
      if (bFound && Pass >= 0 && Pass < M->Textures.Num() && Slot >= 0 && Slot < M->Textures(Pass).Textures.Num()) {
        UMaterial* Found = M->Textures(Pass).Textures(Slot);
        if (Found && Found->IsA(UTexModifier::StaticClass()))
          Found = ((UTexModifier*)Found)->Material;
        // Only one texture modifier is unwrapped. If what lies beneath is not a bitmap, Mask stays
        // null although the coordinate index and switch are still filled in, so callers should go
        // by Mask.
        Mask = (Found && Found->IsA(UBitmapMaterial::StaticClass())) ? (UBitmapMaterial*)Found : nullptr;
        CoordinateIndex = S->AlphaMaskCoordinate;
        Switch11 = (S->RenderStates.Num() && S->RenderStates(0).Switch11 == 1) ? 1 : 0;
      }
    }
    // This global is set for any surface whose material has a shader, whether or not a mask was
    // found.
    g_VertexAlphaMask = (S->AlphaMaskFlags & UZulShader::bAlphaMaskFirstChannel) ? FPlane(1, 0, 0, 0)
                                                                                   : FPlane(0, 1, 0, 0);
    return;
  }
  if (Surface->IsA(UTexture::StaticClass())) {
    UTexture* T = (UTexture*)Surface;
    // Either flag is enough for a plain texture to serve as its own mask, read with the first
    // coordinate set.
    if (T->TextureFlags & (UTexture::bMasked | UTexture::bAlphaTexture)) {
      Mask = T;
      CoordinateIndex = 0;
      Switch11 = (T->TextureFlags & UTexture::bTextureFlag3) ? 1 : 0;
    }
  }
}
