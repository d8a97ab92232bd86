// The sample disc's shader package "t_zulshader": one shader for every
// shader identifier's name (a pass per "_p<n>", light variants where the
// names have them) and for every built-in material's path, in the groups the
// built-in materials name. Stage sources give slot n code n, light maps code
// 4 and projector slots codes 8 and 9.
#pragma once

#include <vector>

#include "Tools/ScriptKit/ShaderData.h"

std::vector<FZulShaderDesc> SampleDiscShaders();
// The package file of those shaders (licensee version Licensee).
std::vector<BYTE> ZulShaderPackageFile(INT Licensee = PACKAGE_FILE_VERSION_LICENSEE);
