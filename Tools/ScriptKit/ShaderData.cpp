/*
 * Turns shader descriptions into exports of a package that is still being built. The passes of a
 * shader are walked once while three array values grow side by side, one element a pass: render
 * states, vertex shader references and pixel shader references. A pass's own shader objects are
 * exported on the way, since the arrays store their references, and the shader that owns the
 * arrays comes last. Most values that are zero get no property at all.
 */
#include "Tools/ScriptKit/ShaderData.h"

#include <map>

namespace {

constexpr DWORD ShaderObjectFlags = 0x00070004 | 0x00080000;  // public, loaded everywhere, standalone

// Entry i names byte i of a pass's RenderState, so the order here has to follow the byte order in
// the description.
const char* const GRenderStateNames[12] = {"StateByte0",    "ZWrite",   "DepthFunction", "AlphaFunction",
                                           "AlphaRef",      "BlendEquation", "AlphaBlend", "SrcBlend",
                                           "DstBlend",      "StateByte9", "ColorWriteMask", "Switch11"};
// Entry i belongs to bit 31 - i of AlphaMaskFlags; the third name, for example, goes with bit 29
// (0x20000000).
const char* const GShaderFlagNames[4] = {"ShaderFlag1", "ShaderFlag2", "AlphaTestMask", "AlphaMaskFirstChannel"};

}  // namespace

void AddZulShaders(FPackageBuilder& P, const std::vector<FZulShaderDesc>& Shaders) {
  const FPackageRef Core = P.Import("Core", "Package", FPackageRef(), "Core");
  const FPackageRef PackageClass = P.Import("Core", "Class", Core, "Package");
  const FPackageRef Engine = P.Import("Core", "Package", FPackageRef(), "Engine");
  const FPackageRef ShaderClass = P.Import("Core", "Class", Engine, "ZulShader");
  const FPackageRef VertexClass = P.Import("Core", "Class", Engine, "ZulVertexShader");
  const FPackageRef PixelClass = P.Import("Core", "Class", Engine, "ZulPixelShader");
  std::map<std::string, FPackageRef> Groups;
  for (const FZulShaderDesc& S : Shaders) {
    // A name seen for the first time gets a null reference here, which is the sign to export the
    // group. The reference points into the map, so the assignment below is what later shaders of
    // the group find.
    FPackageRef& Group = Groups[S.Group];
    if (Group.IsNull())
      Group = P.Export(PackageClass, FPackageRef(), FPackageRef(), S.Group.c_str(), ShaderObjectFlags,
                       P.Data().EndProperties().GetBytes());
    FPackageData States = P.Data(), Vertex = P.Data(), Pixel = P.Data();
    // An array value starts with its element count, so all three promise one element a pass and
    // the loop must add exactly that.
    States.Index(INT(S.Passes.size()));
    Vertex.Index(INT(S.Passes.size()));
    Pixel.Index(INT(S.Passes.size()));
    for (size_t Pass = 0; Pass < S.Passes.size(); Pass++) {
      const FZulShaderPassDesc& D = S.Passes[Pass];
      for (INT i = 0; i < 12; i++)
        if (D.RenderState[i])
          States.ByteProperty(GRenderStateNames[i], D.RenderState[i]);
      // Closes this pass's element. A pass whose twelve bytes are all zero is stored as this end
      // alone.
      States.EndProperties();
      FPackageRef VertexRef, PixelRef;
      if (!D.VertexShaderName.empty()) {
        FPackageData V = P.Data();
        V.StrProperty("ShaderName", D.VertexShaderName.c_str());
        if (D.NumLightVariants)
          V.IntProperty("NumLightVariants", D.NumLightVariants);
        if (!D.VertexVariables.empty()) {
          FPackageData Variables = P.Data();
          Variables.Index(INT(D.VertexVariables.size()));
          for (const FZulShaderVariableDesc& Variable : D.VertexVariables) {
            FPackageData Value = P.Data();
            const char* const Components[4] = {"X", "Y", "Z", "W"};
            // Only components other than zero are tagged: {0, 0.5, 0, 1} stores Y and W.
            for (INT c = 0; c < 4; c++)
              if (Variable.Value[c] != 0.f)
                Value.FloatProperty(Components[c], Variable.Value[c]);
            if (Variable.Register)
              Variables.ByteProperty("Register", Variable.Register);
            if (Variable.Kind)
              Variables.ByteProperty("Kind", Variable.Kind);
            Variables.StructProperty("Value", "Plane", Value.EndProperties()).EndProperties();
          }
          V.Property("Variables", PTT_Array, Variables);
        }
        // The pass number keeps names apart within the group: pass 1 of a shader "Glow" gives
        // "Glow_VS1".
        VertexRef = P.Export(VertexClass, FPackageRef(), Group, (S.Name + "_VS" + std::to_string(Pass)).c_str(),
                             ShaderObjectFlags, V.EndProperties().GetBytes());
      }
      if (!D.PixelShaderName.empty()) {
        FPackageData Px = P.Data();
        Px.StrProperty("ShaderName", D.PixelShaderName.c_str());
        if (!D.StageSources.empty())
          Px.Property("StageSources", PTT_Array, P.Data().Index(INT(D.StageSources.size())).Bytes(D.StageSources));
        PixelRef = P.Export(PixelClass, FPackageRef(), Group, (S.Name + "_PS" + std::to_string(Pass)).c_str(),
                            ShaderObjectFlags, Px.EndProperties().GetBytes());
      }
      // Written even when the pass has no such shader: the null reference holds the place, so
      // element n stays pass n in both arrays.
      Vertex.Object(VertexRef);
      Pixel.Object(PixelRef);
    }
    FPackageData D = P.Data();
    D.IntProperty("NumPasses", INT(S.Passes.size()));
    if (!S.Passes.empty())
      D.Property("RenderStates", PTT_Array, States).Property("VertexShaders", PTT_Array, Vertex)
          .Property("PixelShaders", PTT_Array, Pixel);
    // Walks from bit 31 down: flags of 0xA0000000 match at i = 0 and i = 2 and set ShaderFlag1 and
    // AlphaTestMask.
    for (INT i = 0; i < 4; i++)
      if (S.AlphaMaskFlags & (0x80000000u >> i))
        D.BoolProperty(GShaderFlagNames[i], true);
    if (S.AlphaMaskPass)
      D.IntProperty("AlphaMaskPass", S.AlphaMaskPass);
    if (S.AlphaMaskSlot)
      D.IntProperty("AlphaMaskSlot", S.AlphaMaskSlot);
    if (S.AlphaMaskCoordinate)
      D.IntProperty("AlphaMaskCoordinate", S.AlphaMaskCoordinate);
    // Unlike its neighbours, this one is stored even when it is 0.
    D.ByteProperty("RequiredUVStreams", S.RequiredUVStreams);
    if (S.GeometryType)
      D.ByteProperty("GeometryType", S.GeometryType);
    P.Export(ShaderClass, FPackageRef(), Group, S.Name.c_str(), ShaderObjectFlags, D.EndProperties().GetBytes());
  }
}
