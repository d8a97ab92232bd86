#include "Tests/Support/EngineFixtures/ShaderSet.h"

#include <map>
#include <string>

#include "Engine/Render/BuiltInShaders.h"
#include "Engine/Render/ShaderIDs.h"

namespace {

// The group a shader of an identifier's name lives in, by its prefix.
std::string GroupOf(const std::string& Shader) {
  static const std::map<std::string, std::string> Groups = {
      {"BSP", "BSP"},     {"DEC", "DecoLayers"},   {"PRJ", "TerrainShaders"}, {"RTE", "RenderTargetEffects"},
      {"SCR", "ScreenEffects"}, {"SKL", "SkeletalMesh"}, {"STM", "StaticMesh"}, {"TER", "Terrain"}};
  // The terrain's wireframe is looked for beside the skeletal mesh's.
  if (Shader == "TER_Wireframe")
    return "SkeletalMesh";
  const auto It = Groups.find(Shader.substr(0, 3));
  return It != Groups.end() ? It->second : "Misc";
}

bool Has(const std::string& Text, const char* Part) { return Text.find(Part) != std::string::npos; }

// Stage sources of a shader's pass: slot n maps texture n; light maps (the
// device's) take code 4; projections take the projected material (8) and
// its mask (9).
std::vector<BYTE> StagesOf(const std::string& Shader) {
  if (Shader.rfind("PRJ_", 0) == 0)
    return {8, 9};
  if (Has(Shader, "LightingOnly"))
    return {4};
  if (Has(Shader, "Lightmapped"))
    return {0, 4};
  INT Maps = 1;
  if (Has(Shader, "2Texture") || Has(Shader, "Detailed") || Has(Shader, "2Layer"))
    Maps = 2;
  else if (Has(Shader, "3Texture") || Has(Shader, "3Layer"))
    Maps = 3;
  else if (Has(Shader, "4Texture") || Has(Shader, "4Layer"))
    Maps = 4;
  std::vector<BYTE> Stages;
  for (INT i = 0; i < Maps; i++)
    Stages.push_back(BYTE(i));
  return Stages;
}

BYTE GeometryOf(const std::string& Shader) {
  // The render-target effects are drawn as type 6: the fluid surface's
  // procedural texture through the water effect, the light bloom's copy of
  // the screen through the sun glow.
  static const std::map<std::string, BYTE> Types = {{"STM", 1}, {"SKL", 2}, {"TER", 3}, {"PRJ", 4},
                                                    {"SCR", 5}, {"RTE", 6}, {"DEC", 7}, {"BSP", 8}};
  const auto It = Types.find(Shader.substr(0, 3));
  return It != Types.end() ? It->second : 0;
}

bool Blended(const std::string& Shader) {
  return Shader.rfind("PRJ_", 0) == 0 || Has(Shader, "Blended") || Has(Shader, "Particle") || Has(Shader, "Masked") ||
         Has(Shader, "Foliage") || Has(Shader, "Alpha");
}

}  // namespace

std::vector<FZulShaderDesc> SampleDiscShaders() {
  // Shader name -> (pass -> light variants), from the identifiers' names.
  std::map<std::string, std::map<INT, INT>> Passes;
  for (INT Id = 1; Id <= NUM_SHADER_IDS; Id++) {
    const std::string Name = GetShaderNameFromID(Id);
    const size_t P = Name.rfind("_p");
    const size_t L = Name.rfind("_l");
    const std::string Shader = Name.substr(0, P);
    const INT Pass = std::stoi(Name.substr(P + 2));
    INT& Variants = Passes[Shader][Pass];
    if (L != std::string::npos && L > P)
      Variants = std::max(Variants, std::stoi(Name.substr(L + 2)));
  }
  // Every built-in material's shader, one pass, where no identifier names it.
  for (INT i = 0; i < FBuiltInShaders::NumShaderMaterials; i++) {
    const std::string Path = FBuiltInShaders::GetShaderPath(i);
    const std::string Shader = Path.substr(Path.find('.') + 1);
    if (!Passes.count(Shader))
      Passes[Shader][0] = 0;
  }
  std::vector<FZulShaderDesc> Shaders;
  for (const auto& [Shader, ShaderPasses] : Passes) {
    FZulShaderDesc S;
    S.Group = GroupOf(Shader);
    S.Name = Shader;
    S.GeometryType = GeometryOf(Shader);
    const std::vector<BYTE> Stages = StagesOf(Shader);
    S.RequiredUVStreams = BYTE(Has(Shader, "Lightmapped") ? 3 : 1);
    for (const auto& [Pass, Variants] : ShaderPasses) {
      FZulShaderPassDesc D;
      const std::string PassName = Shader + "_p" + std::to_string(Pass);
      D.VertexShaderName = PassName;
      D.PixelShaderName = PassName;
      D.NumLightVariants = Variants;
      D.StageSources = Stages;
      D.RenderState[1] = 1;  // depth writes on
      D.RenderState[2] = 4;  // depth test less or equal (3 is equal)
      D.RenderState[6] = Blended(Shader) ? 1 : 2;
      D.RenderState[10] = 3;  // colour and alpha written
      // A wire's ribbon turns its back face to the viewer from every side
      // (its sideways push and its vertex order flip together), so the wire
      // shader draws both faces.
      if (Shader == "SCR_Wire")
        D.RenderState[11] = 1;
      // Skeletal meshes are skinned from the vertex file: register 0 is the
      // bone base, whose Y the bone matrices (from register 4) set to their
      // first register.
      if (S.GeometryType == 2)
        D.VertexVariables = {{0, 73, {}}, {4, 74, {}}};
      S.Passes.push_back(D);
    }
    if (Has(Shader, "Masked")) {
      S.AlphaMaskFlags = 0x20000000u;  // projections respect the mask in slot 0
      S.AlphaMaskSlot = 0;
    }
    Shaders.push_back(S);
  }
  return Shaders;
}

std::vector<BYTE> ZulShaderPackageFile(INT Licensee) {
  FPackageBuilder P(Licensee);
  AddZulShaders(P, SampleDiscShaders());
  return P.Write();
}
