// Shader identifiers: the small numbers the platform renderer keys its fixed
// set-ups on. An id is the shader name's position (from 1) in one fixed,
// byte-wise sorted table of 236 names; 0 means no shader is known by the
// name. Engine code may include it.
#pragma once

#include "Core/Foundation/String.h"

enum { NUM_SHADER_IDS = 236 };

// The id of Name (compared exactly, case included), or 0.
INT GetShaderIDFromName(const FString& Name);
// The name of id 1 to 236, or null.
const TCHAR* GetShaderNameFromID(INT Id);
