// Writers of the shader classes' stored forms (shaders with their passes'
// render states, vertex shaders and pixel shaders with their stage sources)
// from plain descriptions, as tagged property lists, without the engine's
// saver. The sample-disc builder writes the package "t_zulshader" with them;
// loader tests use them too.
#pragma once

#include <string>
#include <vector>

#include "Tools/ScriptKit/PackageBuilder.h"

// A vertex shader variable (ZulVertexShaderVariable): the register it writes
// from, its kind (the renderer's variable type) and its own value.
struct FZulShaderVariableDesc {
  BYTE Register = 0;
  BYTE Kind = 0;
  FLOAT Value[4] = {};
};

struct FZulShaderPassDesc {
  // The render state's twelve bytes (ZulRenderState: 1 depth writes, 2 depth
  // function, 3 and 4 alpha test, 5 blend equation, 6 alpha blending, 7 and 8
  // blend factors, 10 channel mask, 11 switch).
  BYTE RenderState[12] = {};
  std::string VertexShaderName;  // the vertex shader's ShaderName; empty: none
  INT NumLightVariants = 0;
  std::vector<FZulShaderVariableDesc> VertexVariables;  // the vertex shader's Variables
  std::string PixelShaderName;   // the pixel shader's ShaderName; empty: none
  std::vector<BYTE> StageSources;
};

struct FZulShaderDesc {
  std::string Group;  // the shader's group package
  std::string Name;
  std::vector<FZulShaderPassDesc> Passes;  // NumPasses is their count
  DWORD AlphaMaskFlags = 0;  // ShaderFlag1 in bit 31 down to AlphaMaskFirstChannel in bit 28
  INT AlphaMaskPass = 0, AlphaMaskSlot = 0, AlphaMaskCoordinate = 0;
  BYTE RequiredUVStreams = 1;
  BYTE GeometryType = 0;
};

// Adds each shader as an export of class Engine.ZulShader in its group
// (a package export, made once per group), and each pass's vertex and pixel
// shader as exports "<Name>_VS<pass>" and "<Name>_PS<pass>" in the same group.
void AddZulShaders(FPackageBuilder& P, const std::vector<FZulShaderDesc>& Shaders);
