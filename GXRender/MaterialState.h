// A material's GX passes: what the modifier chain asks for (FGXModifierInfo), one
// texture stage (FGXMaterialStateStage), one pass (FGXMaterialState) and the
// passes of the material being drawn (FGXMaterialStatePool). The material
// translation fills them, the render interface keeps them and the deferred state
// commits them. Values are GX enumeration values (compare functions, blend types
// and factors, logic ops) unless a field says otherwise. Plain data: only the
// thread that owns GX touches them.
#pragma once

#include "Core/Foundation/MathTypes.h"
#include "GXRender/RenderLimits.h"
#include "Platform/GX/GXTypes.h"

class FGXTexture;
class FGXVertexDeclaration;

struct FGXModifierInfo {
  DWORD ModifyTextureTransforms;  // a texture modifier gave a matrix or a coordinate source
  DWORD ModifyFramebufferBlending;  // a final blend was met
  FMatrix Matrix;                 // product of the texture modifiers' matrices
  BYTE TexCoordSource;            // 0 ... 15; 13 leaves the coordinates as they are
  DWORD TexCoordProjected;
  BYTE FramebufferBlending;       // final-blend code 0 ... 9
  DWORD ZWrite;
  DWORD AlphaTest;
  DWORD TwoSided;
  BYTE AlphaRef;
  DWORD ZFunc;                    // GX_LEQUAL when the final blend tests depth, else GX_ALWAYS
  DWORD CustomBlendType;          // for final-blend code 9
  DWORD CustomLogicOp;
  DWORD CustomSrcFactor;
  DWORD CustomDstFactor;
  FColor Color;                   // from a colour modifier

  explicit FGXModifierInfo(FColor InColor);
};

struct FGXMaterialStateStage {
  FGXTexture* Texture;  // null binds nothing
  INT SlotValue;        // cleared to 0 when a pass is built
  DWORD UseMatrix;      // the coordinates go through Matrix
  FMatrix Matrix;

  // The argument is not used.
  explicit FGXMaterialStateStage(INT);
  // A copy of DefaultMaterialStateStage.
  FGXMaterialStateStage();

  static const FGXMaterialStateStage DefaultMaterialStateStage;
};

struct FGXMaterialState {
  DWORD ZWrite;
  DWORD ZFunc;            // depth is tested unless ZWrite is off and ZFunc is GX_ALWAYS
  DWORD AlphaTest;
  BYTE AlphaRef;          // before the render state's alpha-reference scale
  DWORD AlphaFunc;
  DWORD Blending;
  DWORD BlendType;
  DWORD LogicOp;
  DWORD SrcFactor;
  DWORD DstFactor;
  GXColor ModifierColor;  // the modifier chain's colour for this pass
  DWORD TwoSided;         // culling off
  DWORD MaterialFlagA;    // two flags of the shader material's flag word
  DWORD MaterialFlagB;
  DWORD OverrideFogColor; // fog towards FogColor instead of the scene's
  FColor FogColor;
  FGXVertexDeclaration* VertexDeclaration;  // replaces the pending one when set
  DWORD VertexShaderId;
  DWORD PixelShaderId;
  void* VSVariables;      // the shaders' variable lists and the shader material's
  void* PSVariables;      // constant arrays for this pass
  void* VSConstants;
  void* PSConstants;
  INT StageCount;         // 0 ... GX_MAX_STAGES
  FGXMaterialStateStage Stages[GX_MAX_STAGES];

  FGXMaterialState();
  // Copies every field before the stages from Source, then Source's first
  // StageCount stages; later stages keep what they held. A stage count past
  // GX_MAX_STAGES is cut to it (the rest dropped, with one warning).
  void Set(const FGXMaterialState* Source);
};

struct FGXMaterialStatePool {
  FGXMaterialState Passes[GX_MAX_PASSES];
  INT PassCount;

  FGXMaterialStatePool();
  // Null: PassCount = 0, the passes untouched. Otherwise one pass, Set from State.
  void ResetState(const FGXMaterialState* State);
  // One pass more, Set from State when one is given (else it keeps what it held);
  // returns its index. A pool that already holds GX_MAX_PASSES adds nothing and
  // returns INDEX_NONE (the pass is dropped, with one warning): callers check.
  INT AddPass(const FGXMaterialState* State);
};
