/*
 * Gives the engine's shared drawing state its one definition and its starting values. The counters
 * start at zero and say how much of the fixed arrays is in use, so code that fills an array has to
 * keep the matching counter in step and within the bound.
 */
#include "Engine/Actors/EngineGlobals.h"

#include "Core/Foundation/Name.h"

double g_TimeCycle = 120.0;
INT g_NumLights = 0;
INT GEdShowFogInViewports = 1;
INT g_BoneTableUsed = 0;
INT g_NumMasterBoneNames = 0;
INT g_NumBoneNames = 0;

// g_BoneTableUsed counts planes of this array, not bones, so its upper limit is 384.
FPlane g_BoneTable[384];
FPlane g_ProjectorMatrix[8];
FPlane g_SunlightColor[8];
FPlane g_SunlightVector[8];
FPlane g_VertexScale[8];
FPlane g_TexCoordScale[8];
FPlane g_PointLightColors[8];
FPlane g_PointLightPositions[8];
FPlane g_PointLightAttenuations[8];
FPlane g_CharacterRankColor(0.f, 0.f, 0.f, 35.f);
FPlane g_CharacterHeadHands(1.f, 1.f, 1.f, 1.f);
FPlane g_Wind(0.f, 0.f, 0.f, 0.f);
FPlane g_WindCycles(0.f, 0.f, 0.f, 0.f);
FPlane g_BlastFactor(0.f, 0.f, 0.f, 0.f);
FPlane g_BlastEpicenter[2] = {FPlane(0.f, 0.f, 0.f, 0.f), FPlane(0.f, 0.f, 0.f, 0.f)};
FPlane g_FadeInFadeOut(0.f, 0.f, 0.f, 0.f);
FPlane g_VertexAlphaMask(0.f, 1.f, 0.f, 0.f);
FPlane g_TransparentFactor(0.f, 0.f, 0.f, 0.f);
FPlane g_TransparentColor(0.f, 0.f, 0.f, 0.f);
FPlane g_ProjectorVector(0.f, 0.f, 0.f, 0.f);
FPlane g_ProjectorPosition(0.f, 0.f, 0.f, 0.f);

// g_NumMasterBoneNames and g_NumBoneNames count the names held in these two lists, at most 128
// each.
FName g_MasterBoneNames[128];
FName g_BoneNames[128];
