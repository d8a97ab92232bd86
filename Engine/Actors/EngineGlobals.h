// Engine-wide globals built at static initialisation: the shader constant
// blocks, the bone name lists and the frame-time cycle. The renderer and the
// other engine subsystems read and write them.
#pragma once

#include "Core/Foundation/MathTypes.h"
#include "Core/Foundation/Name.h"

// The script machine's time cycle, in seconds.
extern double g_TimeCycle;
// The level time of the frame being drawn, in seconds (set by the game engine's
// frame).
extern DOUBLE g_TimeSeconds;
// Dynamic lights of the draw in hand (the point-light blocks' slots in use).
extern INT g_NumLights;
// Whether a fogged physics volume's fog is shown (1).
extern INT GEdShowFogInViewports;
// Planes of g_BoneTable filled for the draw in hand, and the names in
// g_MasterBoneNames.
extern INT g_BoneTableUsed;
extern INT g_NumMasterBoneNames;

// Shader constant blocks.
extern FPlane g_BoneTable[384];
extern FPlane g_ProjectorMatrix[8];
extern FPlane g_SunlightColor[8];
extern FPlane g_SunlightVector[8];
extern FPlane g_VertexScale[8];
extern FPlane g_TexCoordScale[8];
extern FPlane g_PointLightColors[8];
extern FPlane g_PointLightPositions[8];
extern FPlane g_PointLightAttenuations[8];
extern FPlane g_CharacterRankColor;
extern FPlane g_CharacterHeadHands;
extern FPlane g_Wind;
extern FPlane g_WindCycles;
extern FPlane g_BlastFactor;
extern FPlane g_BlastEpicenter[2];
extern FPlane g_FadeInFadeOut;
extern FPlane g_VertexAlphaMask;
extern FPlane g_TransparentFactor;
extern FPlane g_TransparentColor;
extern FPlane g_ProjectorVector;
extern FPlane g_ProjectorPosition;

// Bone name lists of the skinning shaders.
extern FName g_MasterBoneNames[128];
extern FName g_BoneNames[128];
// Names in g_BoneNames.
extern INT g_NumBoneNames;
