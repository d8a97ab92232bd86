// Material translation: a material tree (modifiers over a shader material) as
// the render interface's GX passes. Only shader materials draw as surfaces;
// bitmaps and other materials draw only as texture slots of a shader material.
#include "GXRender/RenderInterface.h"

#include "Core/Foundation/MathUtils.h"
#include "Core/Object/ObjectTemplates.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineGlobals.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/Level.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/RenderResource.h"
#include "Engine/Render/ShaderMaterial.h"
#include "Engine/Render/TexModifier.h"
#include "GXRender/GXRenderDevice.h"

namespace {

constexpr BYTE kLightMapSlot = 4;  // a pixel-shader slot kind: the slot takes the light map
constexpr BYTE kKeepCoordinates = 13;  // a texture modifier's source that changes nothing

// Copies channel by channel, so the byte order inside the two colour types does not matter.
GXColor AsGXColor(FColor C) { return GXColor{C.R, C.G, C.B, C.A}; }

// A non-zero override wins over a non-zero pass definition; 0 for both leaves
// the setting as the template has it.
BYTE Pick(BYTE Override, BYTE Definition) { return Override ? Override : Definition; }

// An exact comparison: a matrix that differs from identity by rounding alone counts as a real
// transform.
bool IsIdentity(const FMatrix& M) { return M == FMatrix::Identity; }

// The scaled alpha reference: (reference + 1) x scale / 256.
INT ScaledAlphaRef(BYTE Reference, const FGXRenderInterface::FGXSavedState* Saved) {
  // Without a saved state the scale is 255, which gives the reference back: 127 becomes 128 x 255
  // / 256 = 127 after truncation. A scale of 128 halves it, to 64.
  const INT Scale = Saved ? Saved->AlphaRefScale : 255;
  return (INT(Reference) + 1) * Scale / 256;
}

// The settings a pass takes from its material, pass definition and template by
// precedence. Fields left unset keep what the pass already holds.
struct FPassSettings {
  // In each field 0 means unset. On/off settings therefore use 1 for on and any other non-zero
  // value for off.
  BYTE ZWrite, ZFunc, AlphaFunc, AlphaRef, BlendOp, Blending, SrcFactor, DstFactor, TwoSided;

  // Def may be null, when the shader has no render state for the pass; the material's overrides
  // then stand alone. M must not be null.
  FPassSettings(const UZulShaderMaterial* M, const FZulRenderState* Def)
      : ZWrite(Pick(M->ZWriteOverride, Def ? Def->ZWrite : 0)),
        ZFunc(Pick(M->DepthFunctionOverride, Def ? Def->DepthFunction : 0)),
        AlphaFunc(Pick(M->AlphaFunctionOverride, Def ? Def->AlphaFunction : 0)),
        AlphaRef(Pick(M->AlphaRefOverride, Def ? Def->AlphaRef : 0)),
        BlendOp(Pick(M->BlendEquationOverride, Def ? Def->BlendEquation : 0)),
        Blending(Pick(M->AlphaBlendOverride, Def ? Def->AlphaBlend : 0)),
        SrcFactor(Pick(M->SrcBlendOverride, Def ? Def->SrcBlend : 0)),
        DstFactor(Pick(M->DstBlendOverride, Def ? Def->DstBlend : 0)),
        TwoSided(Pick(M->Switch11Override, Def ? Def->Switch11 : 0)) {}

  void ApplyTo(FGXMaterialState& Pass) const {
    if (ZWrite) Pass.ZWrite = ZWrite == 1;
    if (ZFunc) Pass.ZFunc = FGXRenderInterface::GetGXDepthFunction(ZFunc);
    // The reference is taken only together with a function, so a reference given alone is ignored.
    // Function 8 turns the test off but is still translated and stored.
    if (AlphaFunc) {
      Pass.AlphaTest = AlphaFunc != 8;
      Pass.AlphaFunc = FGXRenderInterface::GetGXAlphaFunction(AlphaFunc);
      if (AlphaRef) Pass.AlphaRef = AlphaRef;
    }
    // Equation and factors count only when the blending switch itself is set. With a switch of 2,
    // for example, blending goes off, yet any equation or factors given are still stored in the
    // pass.
    if (Blending) {
      Pass.Blending = Blending == 1;
      if (BlendOp) {
        Pass.BlendType = FGXRenderInterface::GetGXBlendMode(BlendOp);
        Pass.LogicOp = FGXRenderInterface::GetGXBlendOp(BlendOp);
      }
      if (SrcFactor) Pass.SrcFactor = FGXRenderInterface::GetGXBlendFactor(SrcFactor);
      if (DstFactor) Pass.DstFactor = FGXRenderInterface::GetGXBlendFactor(DstFactor);
    }
    if (TwoSided) Pass.TwoSided = TwoSided == 1;
  }
};

// One row of the final blend's frame-buffer blending table.
struct FFinalBlendRow {
  // When set, the caller leaves the blend type, logic op and factors alone and the rest of the row
  // is filler.
  bool Unchanged;
  DWORD Blending, Type, Src, Dst;
  bool OverrideFog;
  FColor Fog;
};

// Shared by ApplyFinalBlend, which writes to a pass, and ApplyModifierBlend, which writes to the
// deferred state. Only the former uses the fog columns.
FFinalBlendRow FinalBlendRow(const FGXModifierInfo& Info) {
  const FColor Black(0, 0, 0, 0);
  switch (Info.FramebufferBlending) {
    // Source x destination is added twice, giving 2 x source x destination. Fog must fade to the
    // colour that leaves the frame alone, here mid grey: 2 x 127 / 255 is about 0.996. In the
    // additive rows below that neutral colour is black.
    case 1: return {false, 1, GX_BM_BLEND, GX_BL_DSTCLR, GX_BL_SRCCLR, true, FColor(127, 127, 127, 0)};
    case 2: return {false, 1, GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, false, Black};
    case 3: return {false, 1, GX_BM_BLEND, GX_BL_ONE, GX_BL_INVSRCALPHA, true, Black};
    case 4: return {false, 1, GX_BM_BLEND, GX_BL_ONE, GX_BL_INVSRCCLR, true, Black};
    case 5: return {false, 1, GX_BM_BLEND, GX_BL_ZERO, GX_BL_INVSRCCLR, true, Black};
    case 6: return {false, 1, GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_ONE, true, Black};
    case 7: return {false, 1, GX_BM_BLEND, GX_BL_ZERO, GX_BL_ONE, true, Black};
    case 8: return {true, 0, 0, 0, 0, false, Black};
    case 9: return {false, 1, Info.CustomBlendType, Info.CustomSrcFactor, Info.CustomDstFactor, false, Black};
    // Takes code 0 and also codes above 9: the source replaces the frame.
    default: return {false, 0, GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, false, Black};
  }
}

}  // namespace

// The clock for animated texture matrices and bitmaps. It reads 0 when the viewport, its player or
// the level is not there, so callers need no check of their own.
DOUBLE FGXRenderInterface::ViewportTime() const {
  if (!Viewport || !Viewport->PlayerActor || !Viewport->PlayerActor->XLevel) return 0.0;
  return Viewport->PlayerActor->XLevel->ElapsedTime;
}

// Looks for a T at the bottom of a modifier chain and, when Info is given, gathers what the
// modifiers above it ask for. It walks the chain twice: first to learn whether it ends in a T,
// then to collect. A chain that ends in anything else returns null and leaves Info untouched.
template <class T>
T* FGXRenderInterface::CheckMaterial(UMaterial* Material, FGXModifierInfo* Info, INT AllowFallback) {
  if (!Material) return nullptr;
  if (AllowFallback) Material = Material->CheckFallback();
  // A T that is itself the top material has no modifiers above it, so Info keeps its starting
  // values.
  if (T* Direct = Cast<T>(Material)) return Direct;
  UMaterial* Bottom = Material;
  while (UModifier* Modifier = Cast<UModifier>(Bottom)) {
    Bottom = Modifier->Material;
    if (Bottom && AllowFallback) Bottom = Bottom->CheckFallback();
  }
  T* const Result = Cast<T>(Bottom);
  if (!Result || !Info) return Result;

  UBOOL SourceTaken = 0;
  // Runs from the outermost modifier inwards, taking the same fallbacks as the first walk so that
  // both see the same links.
  for (UMaterial* Link = Material; UModifier* Modifier = Cast<UModifier>(Link);) {
    if (UTexModifier* Tex = Cast<UTexModifier>(Modifier)) {
      if (FMatrix* M = Tex->GetMatrix(FLOAT(ViewportTime()))) {
        Info->ModifyTextureTransforms = 1;
        // Outer matrices stand on the left: with modifier A over B over a bitmap the result is A x
        // B.
        Info->Matrix = Info->Matrix * *M;
      }
      // The outermost modifier that names a source decides it, along with the projected flag.
      // Inner ones still add their matrices.
      if (!SourceTaken && Tex->TexCoordSource != kKeepCoordinates) {
        SourceTaken = 1;
        Info->ModifyTextureTransforms = 1;
        Info->TexCoordSource = Tex->TexCoordSource;
        Info->TexCoordProjected = (Tex->TexModifierFlags & UTexModifier::bTexCoordProjected) != 0;
      }
    } else if (UFinalBlend* Final = Cast<UFinalBlend>(Modifier)) {
      // Plain assignments, so of two final blends in a chain the inner one holds. The custom
      // values are translated for every code, though only code 9 reads them.
      Info->ModifyFramebufferBlending = 1;
      Info->FramebufferBlending = Final->FrameBufferBlending;
      Info->CustomBlendType = GetGXBlendMode(Final->BlendEquation);
      Info->CustomLogicOp = GetGXBlendOp(Final->BlendEquation);
      Info->CustomSrcFactor = GetGXBlendFactor(Final->SrcBlend);
      Info->CustomDstFactor = GetGXBlendFactor(Final->DstBlend);
      Info->ZWrite = (Final->FinalBlendFlags & UFinalBlend::bZWrite) != 0;
      Info->ZFunc = (Final->FinalBlendFlags & UFinalBlend::bZTest) ? GX_LEQUAL : GX_ALWAYS;
      Info->AlphaTest = (Final->FinalBlendFlags & UFinalBlend::bAlphaTest) != 0;
      Info->TwoSided = (Final->FinalBlendFlags & UFinalBlend::bTwoSided) != 0;
      Info->AlphaRef = Final->AlphaRef;
    } else if (UColorModifier* Color = Cast<UColorModifier>(Modifier)) {
      // Adds to the flag instead of replacing it, so a colour modifier beneath a two-sided final
      // blend cannot make it one-sided. The colour below is replaced, leaving the innermost one.
      Info->TwoSided |= (Color->ColorFlags & UColorModifier::bRenderTwoSided) != 0;
      Info->Color = Color->Color;
    }
    Link = Modifier->Material;
    if (Link && AllowFallback) Link = Link->CheckFallback();
  }
  return Result;
}

// The template's body is visible only in this source file, so other files can link only against
// the types instantiated here. A further type needs its own line.
template UZulShaderMaterial* FGXRenderInterface::CheckMaterial<UZulShaderMaterial>(UMaterial*, FGXModifierInfo*, INT);
template UBitmapMaterial* FGXRenderInterface::CheckMaterial<UBitmapMaterial>(UMaterial*, FGXModifierInfo*, INT);

// Stores the shader's id in a pass that the pool already holds; an index outside the pool returns
// 0 and changes nothing. A null shader is accepted and stored as id 0, which SetShaderConstants
// reads as no shader.
INT FGXRenderInterface::SetZulVertexShader(FVertexShader* Shader, INT Pass) {
  if (Pass < 0 || Pass >= MaterialPassPool.PassCount) return 0;
  MaterialPassPool.Passes[Pass].VertexShaderId = Shader ? DWORD(Shader->ShaderId) : 0;
  return 1;
}

INT FGXRenderInterface::SetZulPixelShader(FPixelShader* Shader, INT Pass) {
  if (Pass < 0 || Pass >= MaterialPassPool.PassCount) return 0;
  MaterialPassPool.Passes[Pass].PixelShaderId = Shader ? DWORD(Shader->ShaderId) : 0;
  return 1;
}

// The bitmap is asked for its frame at the viewport's time, so an animated one can give a
// different texture on each call. No bitmap or no frame leaves the stage without a texture.
void FGXRenderInterface::SetShaderBitmap(FGXMaterialStateStage& Stage, UBitmapMaterial* Bitmap) {
  UBitmapMaterial* const Frame = Bitmap ? Bitmap->Get(ViewportTime(), Viewport) : nullptr;
  Stage.Texture = Frame ? CacheTexture(Frame->GetRenderInterface()) : nullptr;
}

// Turns the gathered matrix and coordinate source into the stage's matrix. Expects a stage already
// cleared, since some paths leave it as it is, and needs CurrentSavedState for the camera
// transform.
void FGXRenderInterface::ApplyTexModifier(FGXMaterialStateStage& Stage, const FGXModifierInfo* Info) {
  if (!Info || !Info->ModifyTextureTransforms || Info->TexCoordSource >= 16) return;
  const FMatrix& M = Info->Matrix;
  const FMatrix& V = CurrentSavedState->Transforms[TT_WorldToCamera];
  // Lets the cases below skip a product with identity, or the matrix altogether.
  const bool Plain = IsIdentity(M);
  auto Use = [&Stage](const FMatrix& Matrix) {
    Stage.UseMatrix = 1;
    Stage.Matrix = Matrix;
  };
  switch (Info->TexCoordSource) {
    // The inverse of world-to-camera takes camera-space coordinates back to world space before the
    // modifiers' own matrix applies.
    case 8: Use(Plain ? V.Inverse() : V.Inverse() * M); break;
    case 9:
    case 11:
      if (Plain) Stage.UseMatrix = 0;
      else Use(M);
      break;
    case 10: Use(Plain ? V.Transpose() : (M * V).Transpose()); break;
    case 12: break;
    case 13: Stage.UseMatrix = 0; break;
    case 14:
    case 15: Use(M); break;
    // Projected coordinates keep their matrix even when it is identity; unprojected ones drop it.
    default:  // the vertex streams' coordinate sets 0 ... 7
      if (!Info->TexCoordProjected && Plain) Stage.UseMatrix = 0;
      else Use(M);
      break;
  }
}

// Writes the final blend over what the shader material settled, so it has to run after
// FPassSettings. The pass keeps its own alpha compare function, and the final blend's reference is
// tested with that.
void FGXRenderInterface::ApplyFinalBlend(const FGXModifierInfo* Info, FGXMaterialState* Pass) {
  const FFinalBlendRow Row = FinalBlendRow(*Info);
  if (!Row.Unchanged) {
    Pass->Blending = Row.Blending;
    Pass->BlendType = Row.Type;
    Pass->LogicOp = Info->FramebufferBlending == 9 ? Info->CustomLogicOp : DWORD(GX_LO_CLEAR);
    Pass->SrcFactor = Row.Src;
    Pass->DstFactor = Row.Dst;
    // Only ever switches the override on. A row without a fog colour keeps the one the shader
    // material asked for.
    if (Row.OverrideFog) {
      Pass->OverrideFogColor = 1;
      Pass->FogColor = Row.Fog;
    }
  }
  // Applied for code 8 too: that code spares the blending but not depth, culling or alpha test.
  Pass->ZWrite = Info->ZWrite;
  Pass->ZFunc = Info->ZFunc;
  Pass->TwoSided = Info->TwoSided;
  Pass->AlphaTest = Info->AlphaTest;
  Pass->AlphaRef = Info->AlphaRef;
}

// The counterpart of ApplyFinalBlend for the path that skips the pool. It works on GX-level state,
// so blending off is written as GX_BM_NONE and the alpha reference is scaled here.
void FGXRenderInterface::ApplyModifierBlend(const FGXModifierInfo* Info, FGXDeferredState::FGXInternalState* State,
                                            const FGXSavedState* Saved) {
  const FFinalBlendRow Row = FinalBlendRow(*Info);
  if (!Row.Unchanged) {
    State->BlendType = Row.Blending ? Row.Type : DWORD(GX_BM_NONE);
    State->LogicOp = Info->FramebufferBlending == 9 ? Info->CustomLogicOp : DWORD(GX_LO_CLEAR);
    State->SrcFactor = Row.Src;
    State->DstFactor = Row.Dst;
  }
  State->ZUpdateEnable = Info->ZWrite;
  State->ZCompareFunc = Info->ZFunc;
  // A one-sided final blend keeps the cull mode already in the state.
  if (Info->TwoSided) State->CullMode = GX_CULL_NONE;
  State->AlphaTestEnable = Info->AlphaTest;
  State->AlphaRef = ScaledAlphaRef(Info->AlphaRef, Saved);
}

// Moves one pass into the pending deferred state; nothing is sent to GX here. CullMode is the
// caller's mode for one-sided passes.
void FGXRenderInterface::SetMaterialBlending(FGXMaterialState* Pass, DWORD CullMode) {
  // Compares addresses, not contents. A pass refilled in place would be skipped, which is why
  // SetMaterial clears LastAppliedPass after it rebuilds the pool.
  if (!Pass || Pass == LastAppliedPass) return;
  FGXDeferredState::FGXInternalState& P = Device->DeferredState.Pending;
  if (Pass->VertexDeclaration) P.Declaration = Pass->VertexDeclaration;
  P.VertexShaderId = Pass->VertexShaderId;
  P.PixelShaderId = Pass->PixelShaderId;
  // GX writes no depth while the compare is disabled, so a pass that writes with GX_ALWAYS must
  // keep it on. It goes off only when the pass neither writes nor tests.
  P.ZCompareEnable = !(Pass->ZWrite == 0 && Pass->ZFunc == GX_ALWAYS);
  P.ZUpdateEnable = Pass->ZWrite;
  P.ZCompareFunc = Pass->ZFunc;
  P.AlphaTestEnable = Pass->AlphaTest;
  P.AlphaCompareFunc = Pass->AlphaFunc;
  // GX takes an 8-bit alpha reference, so the scaled value stops at 255.
  P.AlphaRef = Min(255, ScaledAlphaRef(Pass->AlphaRef, CurrentSavedState));
  // A pass without blending writes its colour as it is, whatever type it keeps.
  P.BlendType = Pass->Blending ? Pass->BlendType : DWORD(GX_BM_NONE);
  P.LogicOp = Pass->LogicOp;
  P.SrcFactor = Pass->SrcFactor;
  P.DstFactor = Pass->DstFactor;
  P.CullMode = Pass->TwoSided ? DWORD(GX_CULL_NONE) : CullMode;
  // Slots past the pass's count are set to null, so no texture of an earlier pass stays pending.
  for (INT i = 0; i < GX_MAX_STAGES; i++) P.Textures[i] = i < Pass->StageCount ? Pass->Stages[i].Texture : nullptr;
  LastAppliedPass = Pass;
}

// Builds a pool pass for each pass of the shader. Pass 0 reuses the one SetMaterial has just
// reset; the others are added as copies of MaterialTemplate. A return of 0 can leave passes half
// built, and the caller then resets the pool.
INT FGXRenderInterface::SetZulShaderMaterial(UZulShaderMaterial* Material, const FGXModifierInfo& Info, FString*,
                                             UMaterial**) {
  UZulShader* const Shader = Material->Shader;
  if (!Shader) return 0;
  FGXDeferredState& Deferred = Device->DeferredState;
  for (INT p = 0; p < Shader->NumPasses; p++) {
    INT Index = 0;
    if (p > 0) {
      Index = MaterialPassPool.AddPass(&MaterialTemplate);
      if (Index == INDEX_NONE) break;  // the pool's limit; the pool warned
      // Later passes draw over depth the first has normally laid down, so they start without
      // writing it. The pass definition or a material override, applied further down, can turn it
      // on again.
      MaterialPassPool.Passes[Index].ZWrite = 0;
    }
    FGXMaterialState& Pass = MaterialPassPool.Passes[Index];
    // The template's stages are not wanted; the count is set again once the material's slots are
    // known.
    Pass.StageCount = 0;
    Pass.MaterialFlagA = (Material->ShaderMaterialFlags & UZulShaderMaterial::bMaterialFlag3) != 0;
    Pass.MaterialFlagB = (Material->ShaderMaterialFlags & UZulShaderMaterial::bMaterialFlag4) != 0;
    Pass.OverrideFogColor = (Material->ShaderMaterialFlags & UZulShaderMaterial::bMaterialFlag5) != 0;
    Pass.FogColor = Material->ShaderColor;

    // The shader lists may be shorter than NumPasses; a pass beyond their end gets no shader.
    UZulVertexShader* const VS = p < Shader->VertexShaders.Num() ? Shader->VertexShaders(p) : nullptr;
    UZulPixelShader* const PS = p < Shader->PixelShaders.Num() ? Shader->PixelShaders(p) : nullptr;
    // The vertex shader comes in variants, chosen by the current number of lights.
    if (!SetZulVertexShader(VS ? VS->GetVertexShader(g_NumLights) : nullptr, Index) ||
        !SetZulPixelShader(PS ? PS->Instance : nullptr, Index))
      return 0;
    // Stored as untyped pointers into the shader's and material's own arrays, which must outlive
    // the pass. Each is cast to its exact TArray type first because SetShaderConstants casts back
    // to that type.
    Pass.VSVariables = VS ? static_cast<TArray<FZulVertexShaderVariable>*>(&VS->Variables) : nullptr;
    Pass.PSVariables = PS ? static_cast<TArray<FZulPixelShaderVariable>*>(&PS->Variables) : nullptr;
    Pass.VSConstants = p < Material->VertexShaderRegisters.Num() ? &Material->VertexShaderRegisters(p) : nullptr;
    Pass.PSConstants = p < Material->PixelShaderRegisters.Num() ? &Material->PixelShaderRegisters(p) : nullptr;

    // Comes after the ZWrite default above, so explicit settings win, and before the final blend,
    // which wins over both.
    FPassSettings(Material, p < Shader->RenderStates.Num() ? &Shader->RenderStates(p) : nullptr).ApplyTo(Pass);

    if (p < Material->Textures.Num()) {
      const TArray<UMaterial*>& Slots = Material->Textures(p).Textures;
      Pass.StageCount = Min(Slots.Num(), INT(GX_MAX_STAGES));
      for (INT Slot = 0; Slot < Pass.StageCount; Slot++) {
        FGXMaterialStateStage& Stage = Pass.Stages[Slot];
        // AddPass and ResetState copy only the stages in use, so this slot may still hold values
        // from an earlier material.
        Stage.Texture = nullptr;
        Stage.UseMatrix = 0;
        Stage.Matrix = FMatrix::Identity;
        // A fresh record per slot keeps one texture's modifiers from leaking into the next.
        FGXModifierInfo SlotInfo(CurrentSavedState->GlobalColor);
        // A light map slot ignores the material in it and any modifiers over that material.
        if (PS && Slot < PS->StageSources.Num() && PS->StageSources(Slot) == kLightMapSlot) {
          Stage.Texture = CurrentSavedState->LightMap;
        } else if (UBitmapMaterial* Bitmap = CheckMaterial<UBitmapMaterial>(Slots(Slot), &SlotInfo, 0)) {
          SetShaderBitmap(Stage, Bitmap);
          ApplyTexModifier(Stage, &SlotInfo);
        }
        // Identity is sent as well, so a slot without a matrix does not inherit the one last set
        // for it.
        const FMatrix TexMatrix = Stage.UseMatrix ? Stage.Matrix.Transpose() : FMatrix::Identity;
        Deferred.SetTransform(EGXTransformState(GXTS_Texture0 + Slot), &TexMatrix);
        // A pass has a single modifier colour and each slot overwrites it, so the last slot's
        // colour remains.
        Pass.ModifierColor = AsGXColor(SlotInfo.Color);
      }
    }
  }
  // The final blend over the shader material governs the first pass only; the others keep their
  // own blending.
  if (Info.ModifyFramebufferBlending) ApplyFinalBlend(&Info, &MaterialPassPool.Passes[0]);
  return 1;
}

// Rebuilds the pool for a material, without touching GX. MaterialChanged tells whether a shader
// material was accepted; otherwise the pool holds the one template pass.
void FGXRenderInterface::SetMaterial(BYTE Usage, UMaterial* Material, FString* ErrorString, UMaterial** ErrorMaterial,
                                     INT* NumPasses) {
  MaterialPassPool.ResetState(&MaterialTemplate);
  MaterialChanged = 0;
  // NumPasses is not written for a null material.
  if (!Material) return;
  FGXModifierInfo Info(CurrentSavedState->GlobalColor);
  UZulShaderMaterial* const Shader = CheckMaterial<UZulShaderMaterial>(Material, &Info, 0);
  // Usage 0 accepts any shader material; another value must equal the shader's geometry type.
  if (Shader && (!Usage || (Shader->Shader && Shader->Shader->GeometryType == Usage))) {
    if (SetZulShaderMaterial(Shader, Info, ErrorString, ErrorMaterial))
      MaterialChanged = 1;
    else
      MaterialPassPool.ResetState(&MaterialTemplate);
  }
  if (NumPasses) *NumPasses = MaterialPassPool.PassCount;
  // The pool's passes have new contents at the same addresses, so the next SetMaterialBlending
  // must not take them as already applied.
  LastAppliedPass = nullptr;
}

// Puts a single pass of the shader straight into the pending state, without building the others in
// the pool. A Pass outside the shader's lists gives shader ids of 0 and the template's settings.
INT FGXRenderInterface::CommitZulShaderMaterial(UZulShaderMaterial* Material, const FGXModifierInfo& Info, INT Pass) {
  UZulShader* const Shader = Material->Shader;
  if (!Shader) return 0;
  FGXDeferredState::FGXInternalState& P = Device->DeferredState.Pending;
  MaterialPassPool.PassCount = 1;
  FGXMaterialState& First = MaterialPassPool.Passes[0];
  LastAppliedPass = &First;
  First.MaterialFlagA = (Material->ShaderMaterialFlags & UZulShaderMaterial::bMaterialFlag3) != 0;
  First.MaterialFlagB = (Material->ShaderMaterialFlags & UZulShaderMaterial::bMaterialFlag4) != 0;

  UZulVertexShader* const VS = Pass >= 0 && Pass < Shader->VertexShaders.Num() ? Shader->VertexShaders(Pass) : nullptr;
  UZulPixelShader* const PS = Pass >= 0 && Pass < Shader->PixelShaders.Num() ? Shader->PixelShaders(Pass) : nullptr;
  FVertexShader* const Vertex = VS ? VS->GetVertexShader(g_NumLights) : nullptr;
  P.VertexShaderId = Vertex ? DWORD(Vertex->ShaderId) : 0;
  P.PixelShaderId = PS && PS->Instance ? DWORD(PS->Instance->ShaderId) : 0;

  // The template's settings under the pass definition and the overrides.
  FGXMaterialState Settled;
  // The settings are worked out in a local pass, so those in the pool's first pass are not
  // disturbed.
  Settled.Set(&MaterialTemplate);
  FPassSettings(Material, Pass >= 0 && Pass < Shader->RenderStates.Num() ? &Shader->RenderStates(Pass) : nullptr)
      .ApplyTo(Settled);
  P.ZUpdateEnable = Settled.ZWrite;
  P.ZCompareFunc = Settled.ZFunc;
  P.AlphaTestEnable = Settled.AlphaTest;
  P.AlphaRef = ScaledAlphaRef(Settled.AlphaRef, CurrentSavedState);
  P.AlphaCompareFunc = Settled.AlphaFunc;
  P.BlendType = Settled.Blending ? Settled.BlendType : DWORD(GX_BM_NONE);
  P.LogicOp = Settled.LogicOp;
  P.SrcFactor = Settled.SrcFactor;
  P.DstFactor = Settled.DstFactor;
  P.CullMode = Settled.TwoSided ? DWORD(GX_CULL_NONE) : CurrentSavedState->CullMode;

  INT Bound = 0;
  if (Pass >= 0 && Pass < Material->Textures.Num()) {
    const TArray<UMaterial*>& Slots = Material->Textures(Pass).Textures;
    for (INT Slot = 0; Slot < Slots.Num() && Slot < GX_MAX_STAGES; Slot++, Bound++) {
      FGXModifierInfo SlotInfo(CurrentSavedState->GlobalColor);
      P.Textures[Slot] = nullptr;
      const bool LightMap = PS && Slot < PS->StageSources.Num() && PS->StageSources(Slot) == kLightMapSlot;
      UBitmapMaterial* const Bitmap = LightMap ? nullptr : CheckMaterial<UBitmapMaterial>(Slots(Slot), &SlotInfo, 0);
      if (Bitmap) {
        // A temporary stage, there only because SetShaderBitmap writes into one; its texture is
        // all that is kept.
        FGXMaterialStateStage Stage;
        SetShaderBitmap(Stage, Bitmap);
        P.Textures[Slot] = Stage.Texture;
        // Of this slot's modifier chain only the colour is used here, so the coordinates get an
        // identity transform.
        Device->DeferredState.SetTransform(EGXTransformState(GXTS_Texture0 + Slot), &FMatrix::Identity);
      }
      First.ModifierColor = AsGXColor(SlotInfo.Color);
    }
  }
  // Clears the slots this pass did not fill, all of them when it has no texture list.
  for (INT Slot = Bound; Slot < GX_MAX_STAGES; Slot++) P.Textures[Slot] = nullptr;
  // The material's fog colour replaces the pending one only while distance fog is on.
  if ((CurrentSavedState->FogFlags & FGXSavedState::DistanceFogOn) &&
      (Material->ShaderMaterialFlags & UZulShaderMaterial::bMaterialFlag5))
    P.FogColor = Material->ShaderColor;
  // Comes after the settled values, which it overrides.
  if (Info.ModifyFramebufferBlending) ApplyModifierBlend(&Info, &P, CurrentSavedState);
  // Worked out last because the final blend may have changed both inputs. One that neither writes
  // nor tests depth, for example, leaves 0 and GX_ALWAYS, which turns the compare off.
  P.ZCompareEnable = !(P.ZUpdateEnable == 0 && P.ZCompareFunc == GX_ALWAYS);
  return 1;
}

// Sets up one pass and commits it at once, where SetMaterial only prepares the pool. NumPasses
// receives the shader's full count, not the one pass committed, so a caller can go through them by
// index.
void FGXRenderInterface::CommitMaterial(BYTE Usage, UMaterial* Material, INT Pass, INT* NumPasses) {
  MaterialChanged = 0;
  UZulShaderMaterial* Shader = nullptr;
  FGXModifierInfo Info(CurrentSavedState->GlobalColor);
  if (Material) Shader = CheckMaterial<UZulShaderMaterial>(Material, &Info, 0);
  if (Shader && (!Usage || (Shader->Shader && Shader->Shader->GeometryType == Usage)))
    MaterialChanged = CommitZulShaderMaterial(Shader, Info, Pass);
  // Without a shader material the count is the one pass that draws nothing.
  if (NumPasses) *NumPasses = Shader && Shader->Shader ? Shader->Shader->NumPasses : 1;
  // The commits run even when no shader material was accepted; MaterialChanged is how a caller can
  // tell.
  FGXDeferredState& Deferred = Device->DeferredState;
  Deferred.CommitStreams();
  Deferred.CommitTextures();
  Deferred.CommitVertexShader();
  Deferred.CommitVertexShaderConstants();
  Deferred.CommitPixelShader();
  Deferred.CommitPixelShaderConstants();
}

// Hands the applied pass's variables and registers to the deferred state. A pass must have been
// applied first: right after SetMaterial has cleared LastAppliedPass the array is only remembered.
void FGXRenderInterface::SetShaderConstants(const TArray<BYTE>* Constants) {
  ShaderConstantArray = Constants;
  if (!CurrentSavedState || !Constants || !LastAppliedPass) return;
  FGXDeferredState& Deferred = Device->DeferredState;
  const FGXMaterialState& Pass = *LastAppliedPass;
  if (Pass.VertexShaderId) {
    // These casts must match the types SetZulShaderMaterial stored. A missing list is passed on as
    // null with a count of 0.
    const auto* Vars = static_cast<const TArray<FZulVertexShaderVariable>*>(Pass.VSVariables);
    const auto* Regs = static_cast<const FZulShaderRegisterArray*>(Pass.VSConstants);
    Deferred.SetVertexShaderConstants(Vars ? Vars->GetData() : nullptr, Vars ? DWORD(Vars->Num()) : 0,
                                      Regs ? Regs->Registers.GetData() : nullptr,
                                      Regs ? DWORD(Regs->Registers.Num()) : 0, Constants);
  }
  // Pixel constants come from the pass's variables and registers alone; the caller's array goes
  // only to the vertex shader.
  if (Pass.PixelShaderId) {
    const auto* Vars = static_cast<const TArray<FZulPixelShaderVariable>*>(Pass.PSVariables);
    const auto* Regs = static_cast<const FZulShaderRegisterArray*>(Pass.PSConstants);
    Deferred.SetPixelShaderConstants(Vars ? Vars->GetData() : nullptr, Vars ? DWORD(Vars->Num()) : 0,
                                     Regs ? Regs->Registers.GetData() : nullptr,
                                     Regs ? DWORD(Regs->Registers.Num()) : 0);
  }
}
