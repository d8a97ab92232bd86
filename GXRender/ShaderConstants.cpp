// Shader constants on the CPU: the engine's shader variables (matrices, time,
// lights, bones, fog ranges, render globals) and explicit registers evaluated
// into the deferred state's vertex and pixel register files. The skinning code
// reads the vertex file; nothing reads the pixel file yet.
#include "GXRender/DeferredState.h"

#include "Core/Foundation/MathUtils.h"
#include "Engine/Actors/EngineGlobals.h"
#include "Engine/Render/ShaderMaterial.h"
#include "GXRender/GXRenderDevice.h"
#include "GXRender/RenderInterface.h"

#include <cmath>
#include <cstring>

namespace {

constexpr INT kVertexRegisterLimit = 256;  // explicit registers and bone blocks
constexpr INT kPixelRegisterLimit = 32;

// Registers a variable type writes (0 for the types that write nothing).
INT RegistersOf(BYTE Type) {
  // The result drives both the limit check and the register count in ProcessShaderVariables. A
  // type added to the switch there needs its size here too, or its writes go unchecked and
  // uncounted.
  if ((Type >= 12 && Type <= 32) || (Type >= 89 && Type <= 96) || Type == 115) return 4;
  if ((Type >= 1 && Type <= 11) || (Type >= 33 && Type <= 73) || Type == 75 || (Type >= 78 && Type <= 88) ||
      (Type >= 97 && Type <= 102) || (Type >= 111 && Type <= 122 && Type != 115))
    return 1;
  return 0;  // 0, 74 (sized by its bones), 76, 77, 103 ... 110, above 122
}

// Four registers, one row each: the matrix in column-vector layout.
void WriteTransposed(FPlane* Out, const FMatrix& M) {
  // Register Row receives column Row of M, so the dot product of that register with (x, y, z, 1)
  // is component Row of the transformed point. The translation in M[3][0 ... 2] ends up in the W
  // of registers 0 to 2.
  for (INT Row = 0; Row < 4; Row++) Out[Row] = FPlane(M.M[0][Row], M.M[1][Row], M.M[2][Row], M.M[3][Row]);
}
// Here the translation stays together in register 3.
void WriteRows(FPlane* Out, const FMatrix& M) {
  for (INT Row = 0; Row < 4; Row++) Out[Row] = FPlane(M.M[Row][0], M.M[Row][1], M.M[Row][2], M.M[Row][3]);
}
constexpr DOUBLE kTwoPi = 6.283185307179586;

FLOAT Component(const FPlane& P, INT i) { return i == 0 ? P.X : i == 1 ? P.Y : i == 2 ? P.Z : P.W; }

FPlane Splat(FLOAT V) { return FPlane(V, V, V, V); }
FPlane Translation(const FMatrix& M) { return FPlane(M.M[3][0], M.M[3][1], M.M[3][2], 1.f); }

// A point light's plane, or zero past the lights in use.
FPlane PointLight(const FPlane* Block, INT Index) { return Index < g_NumLights ? Block[Index] : FPlane(0, 0, 0, 0); }

// 1 at the start and 0 at the end of a fog range: (1 / (s - e), -e / (s - e)),
// or (0, 1) when the range is off or empty.
void FogRange(bool On, FLOAT Start, FLOAT End, FLOAT& Scale, FLOAT& Offset) {
  // Example: 100 to 300 gives Scale -0.005 and Offset 1.5, so Scale * d + Offset is 1 at d = 100
  // and 0 at d = 300. Distances outside the range are not clamped here. The inequality test keeps
  // an empty range from dividing by zero.
  if (On && Start != End) {
    Scale = 1.f / (Start - End);
    Offset = -End / (Start - End);
  } else {
    Scale = 0.f;
    Offset = 1.f;
  }
}

// The master bone a mesh bone's name stands for: the first master slot with
// the name, when the slot of the same number holds another one.
INT RemapBone(INT Bone) {
  // Bone indexes both name tables unchecked; the caller's mask with 0x7F keeps it in 0 ... 127. A
  // name that no master slot holds keeps its own number.
  if (g_BoneNames[Bone] == g_MasterBoneNames[Bone]) return Bone;
  for (INT j = 0; j < g_NumMasterBoneNames && j < 128; j++)
    if (g_MasterBoneNames[j] == g_BoneNames[Bone]) return j;
  return Bone;
}

// Explicit registers after the variables: the masked components of each
// register inside the file's limit.
INT ApplyRegisters(FPlane* Out, const FZulShaderRegister* Regs, DWORD NumRegs, INT Limit, INT Count) {
  // Count is one past the highest register touched, not the number written. With Count 4 and a
  // single entry for register 10 it becomes 11, and registers 4 to 9 keep what they held before.
  for (DWORD i = 0; i < NumRegs; i++) {
    const FZulShaderRegister& R = Regs[i];
    if (R.Register < 0 || R.Register >= Limit) continue;
    Count = Max(Count, R.Register + 1);
    // Bits 0 to 3 stand for X, Y, Z and W. A mask of 5 replaces X and Z and leaves Y and W as a
    // variable or an earlier call wrote them.
    const BYTE Mask = BYTE(R.ComponentMask & 0xFF);
    FPlane& P = Out[R.Register];
    if (Mask & 1) P.X = R.Value.X;
    if (Mask & 2) P.Y = R.Value.Y;
    if (Mask & 4) P.Z = R.Value.Z;
    if (Mask & 8) P.W = R.Value.W;
  }
  return Count;
}

}  // namespace

// Walks the variables in list order, writes each at its own register of Out and returns Count
// raised to one past the highest register written. Where two variables overlap, the later one
// wins. The matrices come from the pending transforms, so those must be set before the constants
// are evaluated.
INT FGXDeferredState::ProcessShaderVariables(FPlane* Out, const FZulShaderVariable* Vars, INT NumVars, INT Count,
                                             const TArray<BYTE>* Bones, INT Limit) {
  if (!Device) return 0;
  const FGXRenderInterface& RI = Device->RenderInterface;
  const FGXRenderInterface::FGXSavedState* const Saved = RI.CurrentSavedState;
  const FGXMaterialState* const LastPass = RI.LastAppliedPass;
  const DOUBLE Cycle = g_TimeCycle;
  // The wrap is done in double precision before the casts to FLOAT, so the fraction of a second
  // survives in a long session. The cycle must not be zero.
  const DOUBLE T = std::fmod(g_TimeSeconds, Cycle);
  // U runs from 0 to two pi over one cycle, so its sine and cosine repeat without a jump. With a
  // cycle of 10 and T = 2.5, U is 1.5708, a quarter turn.
  const DOUBLE U = T / (Cycle / kTwoPi);
  const FMatrix& L = Pending.Transforms[GXTS_LocalToWorld];
  const FMatrix& V = Pending.Transforms[GXTS_WorldToCamera];
  const FMatrix& P = Pending.Transforms[GXTS_CameraToScreen];
  // Register of the latest type 73 variable, where type 74 writes its X, Y and Z. Type 73
  // therefore has to come before type 74 in the list; otherwise register 0 is used.
  INT BoneBase = 0;

  for (INT v = 0; v < NumVars; v++) {
    const FZulShaderVariable& Var = Vars[v];
    const INT R = Var.Register;
    const BYTE Type = Var.Kind;
    // Zero for type 74, whose size depends on the bones and is checked in its own case.
    const INT Written = RegistersOf(Type);
    // A variable whose registers would pass the file is skipped.
    if (Written > 0 && R + Written > Limit) continue;
    FPlane* const O = Out + R;
    switch (Type) {
      // Products are in row-vector order: L * V takes an object-space point to camera space.
      // Writing the rows of an inverse, instead of its transpose, hands over the inverse
      // transpose, the form that keeps normals perpendicular under uneven scaling.
      case 12: case 27: WriteTransposed(O, L); break;
      case 13: case 28: WriteTransposed(O, L.Inverse()); break;
      case 14: case 29: WriteRows(O, L.Inverse()); break;
      case 15: WriteTransposed(O, V); break;
      case 16: WriteTransposed(O, V.Inverse()); break;
      case 17: WriteRows(O, V.Inverse()); break;
      case 18: WriteTransposed(O, L * V); break;
      case 19: case 30: WriteTransposed(O, (L * V).Inverse()); break;
      case 20: WriteRows(O, (L * V).Inverse()); break;
      case 21: WriteTransposed(O, P); break;
      case 22: WriteTransposed(O, V * P); break;
      case 23: WriteTransposed(O, L * V * P); break;
      case 24: case 25: case 26: WriteRows(O, FMatrix::Identity); break;
      case 31: WriteTransposed(O, (L * V).Inverse().Inverse()); break;
      case 32: WriteRows(O, (L * V).Inverse().Inverse()); break;
      // The translation of an inverted view matrix is the camera's position: in world space for V
      // alone, in object space for L * V.
      case 33: *O = Translation(V.Inverse()); break;
      case 34: case 35: *O = Translation((L * V).Inverse()); break;
      case 36: *O = Splat(FLOAT(T)); break;
      case 37: *O = Splat(FLOAT(std::cos(T))); break;
      case 38: *O = Splat(FLOAT(std::sin(T))); break;
      case 39: *O = Splat(FLOAT(std::tan(T))); break;
      case 40: *O = FPlane(FLOAT(T), FLOAT(std::cos(T)), FLOAT(std::sin(T)), FLOAT(std::tan(T))); break;
      case 41: *O = Splat(FLOAT(U)); break;
      case 42: *O = Splat(FLOAT(std::cos(U))); break;
      case 43: *O = Splat(FLOAT(std::sin(U))); break;
      case 44: *O = Splat(FLOAT(std::tan(U))); break;
      case 45: *O = FPlane(FLOAT(U), FLOAT(std::cos(U)), FLOAT(std::sin(U)), FLOAT(std::tan(U))); break;
      case 46: *O = Saved ? Saved->AmbientLight.Plane() : FPlane(0, 0, 0, 0); break;
      case 47: *O = g_SunlightColor[0]; break;
      case 48: *O = g_SunlightVector[0]; break;
      case 73:
        *O = Var.Value;
        BoneBase = R;
        break;
      case 74: {
        INT Used;
        // Three sources in order of preference: the bones the caller lists, the whole bone table,
        // or one identity bone. Each bone takes three registers.
        if (Bones) {
          const INT N = Bones->Num();
          // The break leaves the switch, so a block that does not fit changes neither the bones,
          // the header register nor Count. From register 16, 80 bones just fit a limit of 256: 16
          // + 240 = 256.
          if (R + 3 * N > kVertexRegisterLimit || R + 3 * N > Limit) break;
          for (INT k = 0; k < N; k++) {
            const INT Bone = RemapBone((*Bones)(k) & 0x7F);
            for (INT Plane = 0; Plane < 3; Plane++) O[3 * k + Plane] = g_BoneTable[3 * Bone + Plane];
          }
          Used = 3 * N;
          Out[BoneBase].X = 765.01f;
        } else if (g_BoneTableUsed > 0) {
          // The used count is in planes, not bones; the minimum keeps the copy inside the table.
          Used = Min(g_BoneTableUsed, INT(ARRAY_COUNT(g_BoneTable)));
          if (R + Used > kVertexRegisterLimit || R + Used > Limit) break;
          for (INT k = 0; k < Used; k++) O[k] = g_BoneTable[k];
          Out[BoneBase].X = 1.f;
        } else {
          if (R + 3 > kVertexRegisterLimit || R + 3 > Limit) break;
          // An identity bone leaves vertices skinned with it where they are.
          O[0] = FPlane(1, 0, 0, 0), O[1] = FPlane(0, 1, 0, 0), O[2] = FPlane(0, 0, 1, 0);
          Used = 3;
          Out[BoneBase].X = 1.f;
        }
        // Y tells where the bone block starts. W is not touched and keeps the value type 73 put
        // there.
        Out[BoneBase].Y = FLOAT(R);
        Out[BoneBase].Z = 0.f;
        Count = Max(Count, R + Used);
        break;
      }
      case 75: {
        FLOAT X = 0.f, Y = 1.f, Z = 0.f, W = 1.f;
        if (Saved) {
          // X and Y carry the distance fog, Z and W the alpha fog. A flag of the last applied pass
          // can switch either off, which gives the pair (0, 1): a constant factor of 1, the same
          // as with no saved state.
          FogRange((Saved->FogFlags & FGXRenderInterface::FGXSavedState::DistanceFogOn) &&
                       !(LastPass && LastPass->MaterialFlagA),
                   Saved->DistanceFogStart, Saved->DistanceFogEnd, X, Y);
          FogRange((Saved->FogFlags & FGXRenderInterface::FGXSavedState::AlphaFogOn) &&
                       !(LastPass && LastPass->MaterialFlagB),
                   Saved->AlphaFogStart, Saved->AlphaFogEnd, Z, W);
        }
        *O = FPlane(X, Y, Z, W);
        break;
      }
      case 78: {
        // The pass's colour bytes taken as they lie.
        FColor C(0, 0, 0, 0);
        if (LastPass) memcpy(&C, &LastPass->ModifierColor, sizeof(C));
        *O = C.Plane();
        break;
      }
      case 79: *O = Pending.FogColor.Plane(); break;
      case 80: *O = g_VertexScale[0]; break;
      case 97: *O = g_Wind; break;
      case 98: *O = g_WindCycles; break;
      case 99: *O = g_BlastFactor; break;
      case 100: case 101: *O = g_BlastEpicenter[Type - 100]; break;
      case 102: *O = g_FadeInFadeOut; break;
      // Packs the W of four light positions into one register: lights 0 to 3 for type 111, 4 to 7
      // for type 112.
      case 111: case 112: {
        const INT First = Type == 111 ? 0 : 4;
        *O = FPlane(g_PointLightPositions[First].W, g_PointLightPositions[First + 1].W,
                    g_PointLightPositions[First + 2].W, g_PointLightPositions[First + 3].W);
        break;
      }
      case 113: case 114: {
        const INT First = Type == 113 ? 0 : 4;
        *O = FPlane(1.f / g_PointLightPositions[First].W, 1.f / g_PointLightPositions[First + 1].W,
                    1.f / g_PointLightPositions[First + 2].W, 1.f / g_PointLightPositions[First + 3].W);
        break;
      }
      case 115:
        // Component Row of all four planes goes into register Row, the same transposed layout as
        // WriteTransposed, but from planes instead of an FMatrix.
        for (INT Row = 0; Row < 4; Row++)
          O[Row] = FPlane(Component(g_ProjectorMatrix[0], Row), Component(g_ProjectorMatrix[1], Row),
                          Component(g_ProjectorMatrix[2], Row), Component(g_ProjectorMatrix[3], Row));
        break;
      case 116: *O = g_VertexAlphaMask; break;
      case 117: *O = g_CharacterHeadHands; break;
      case 118: *O = g_CharacterRankColor; break;
      case 119: *O = g_TransparentFactor; break;
      case 120: *O = g_TransparentColor; break;
      case 121: *O = g_ProjectorVector; break;
      case 122: *O = g_ProjectorPosition; break;
      default:
        // Runs of types index an array by their distance from the first: type 59 is the
        // attenuation of light 2. Types that match no run leave the registers alone.
        if (Type >= 1 && Type <= 11) *O = Var.Value;
        else if (Type >= 49 && Type <= 56) *O = PointLight(g_PointLightPositions, Type - 49);
        else if (Type >= 57 && Type <= 64) *O = PointLight(g_PointLightAttenuations, Type - 57);
        else if (Type >= 65 && Type <= 72) *O = PointLight(g_PointLightColors, Type - 65);
        else if (Type >= 81 && Type <= 88) *O = g_TexCoordScale[Type - 81];
        else if (Type >= 89 && Type <= 96) WriteTransposed(O, Pending.Transforms[GXTS_Texture0 + (Type - 89)]);
        break;
    }
    if (Written > 0) Count = Max(Count, R + Written);
  }
  return Count;
}

// Variables are evaluated first and explicit registers laid over them, so a register wins where
// both name it. The count restarts at 0 on each call, but register contents carry over. The two
// steps use different limits: the file must hold at least kVertexRegisterLimit planes for the
// explicit registers.
void FGXDeferredState::SetVertexShaderConstants(const FZulVertexShaderVariable* Vars, DWORD NumVars,
                                                const FZulShaderRegister* Regs, DWORD NumRegs,
                                                const TArray<BYTE>* Bones) {
  if (!Pending.VSConstants) return;
  const INT Count = ProcessShaderVariables(Pending.VSConstants, Vars, INT(NumVars), 0, Bones, NumVSConstantPlanes);
  Pending.NumVSConstants = ApplyRegisters(Pending.VSConstants, Regs, NumRegs, kVertexRegisterLimit, Count);
}

// Works like the vertex version on the pixel file, but passes no bone list, so type 74 would take
// the shared bone table or the identity bone.
void FGXDeferredState::SetPixelShaderConstants(const FZulPixelShaderVariable* Vars, DWORD NumVars,
                                               const FZulShaderRegister* Regs, DWORD NumRegs) {
  if (!Pending.PSConstants) return;
  const INT Count = ProcessShaderVariables(Pending.PSConstants, Vars, INT(NumVars), 0, nullptr, NumPSConstantPlanes);
  Pending.NumPSConstants = ApplyRegisters(Pending.PSConstants, Regs, NumRegs, kPixelRegisterLimit, Count);
}
