// Per-vertex lighting by GX's colour channels: the scene's sun and point lights
// (chosen per draw by the scene renderer) as GX lights in camera space.
#include "Core/Foundation/CoreGlobals.h"
#include "Core/Foundation/MathUtils.h"
#include "Engine/Actors/EngineGlobals.h"
#include "GXRender/GXRenderDevice.h"
#include "GXRender/RenderInterface.h"
#include "Platform/GX/GX.h"

namespace {

constexpr FLOAT kSunDistance = 50000.f;
constexpr FLOAT kExtraLightDistance = 5000.f;
constexpr INT kMaxPointLights = 4;
constexpr INT kExtraLightMap = 17;
constexpr FLOAT kExtraLightBrightness = 1.75f;

GXColor LightColor(const FPlane& C) {
  return GXColor{appSaturatedByte(255.f * C.X), appSaturatedByte(255.f * C.Y), appSaturatedByte(255.f * C.Z), 255};
}

}  // namespace

void FGXDeferredState::EnableFullLighting(bool bColor0, bool bVertexMaterial, bool bExtraLight) {
  // The camera matrix as GX uses it: transposed, z negated (right-handed).
  FLOAT V[3][4];
  const FMatrix& View = Pending.Transforms[GXTS_WorldToCamera];
  for (INT i = 0; i < 3; i++)
    for (INT j = 0; j < 4; j++) V[i][j] = (i == 2 ? -1.f : 1.f) * View.M[j][i];
  auto Rotate = [&](FLOAT X, FLOAT Y, FLOAT Z, FLOAT Out[3]) {
    for (INT i = 0; i < 3; i++) Out[i] = V[i][0] * X + V[i][1] * Y + V[i][2] * Z;
  };

  const FGXRenderInterface::FGXSavedState* const Saved = Device ? Device->RenderInterface.CurrentSavedState : nullptr;
  const GXColor Ambient =
      Saved ? GXColor{Saved->AmbientLight.R, Saved->AmbientLight.G, Saved->AmbientLight.B, 255} : GXColor{0, 0, 0, 255};
  const INT NumLights = g_NumLights < 0 ? 0 : (g_NumLights > kMaxPointLights ? kMaxPointLights : g_NumLights);
  uint32_t Mask = GX_LIGHT_NULL;

  // Without normals the channel shows the ambient colour alone.
  if (Committed.HasNormal) {
    const FPlane& Sun = g_SunlightColor[0];
    if (Sun.X > 0.f || Sun.Y > 0.f || Sun.Z > 0.f) {
      FLOAT D[3];
      Rotate(g_SunlightVector[0].X, g_SunlightVector[0].Y, g_SunlightVector[0].Z, D);
      GXLightObj* const Light = &Committed.Lights[0];
      GXInitLightAttn(Light, 1.f, 0.f, 0.f, 1.f, 0.f, 0.f);
      GXInitLightPos(Light, kSunDistance * D[0], kSunDistance * D[1], kSunDistance * D[2]);
      GXInitLightColor(Light, LightColor(Sun));
      GXLoadLightObjImm(Light, GX_LIGHT0);
      Mask |= GX_LIGHT0;
    }
    for (INT i = 0; i < NumLights; i++) {
      const FPlane& At = g_PointLightPositions[i];
      const FLOAT Radius = At.W;
      // The radius divides below: a light without a positive radius is left out.
      if (!(Radius > 0.f)) continue;
      FLOAT P[3];
      Rotate(At.X, At.Y, At.Z, P);
      GXLightObj* const Light = &Committed.Lights[i + 1];
      GXInitLightAttn(Light, 1.f, 0.f, 0.f, 1.f / Radius, 0.f, 0.65f / (0.21f * (0.35f * Radius * Radius)));
      GXInitLightPos(Light, P[0] + V[0][3], P[1] + V[1][3], P[2] + V[2][3]);
      GXInitLightColor(Light, LightColor(g_PointLightColors[i]));
      const GXLightID Id = GXLightID(GX_LIGHT1 << i);
      GXLoadLightObjImm(Light, Id);
      Mask |= Id;
    }
    // The overhead light of the one map that asks for it, brighter than the ambient.
    if (GCurrentMapID == kExtraLightMap && bExtraLight) {
      GXLightObj Extra;
      FLOAT Up[3];
      Rotate(0.f, 0.f, 1.f, Up);
      GXInitLightAttn(&Extra, 1.f, 0.f, 0.f, 1.f, 0.f, 0.f);
      GXInitLightPos(&Extra, kExtraLightDistance * Up[0], kExtraLightDistance * Up[1], kExtraLightDistance * Up[2]);
      GXInitLightColor(&Extra, GXColor{appSaturatedByte(kExtraLightBrightness * Ambient.r),
                                       appSaturatedByte(kExtraLightBrightness * Ambient.g),
                                       appSaturatedByte(kExtraLightBrightness * Ambient.b), 255});
      GXLoadLightObjImm(&Extra, GX_LIGHT7);
      Mask |= GX_LIGHT7;
    }
  }

  if (bColor0) {
    GXSetChanAmbColor(GX_COLOR0A0, Ambient);
    GXSetChanAmbColor(GX_COLOR1A1, Black);
  } else {
    GXSetChanAmbColor(GX_COLOR1, Ambient);
  }
  GXSetChanCtrl(bColor0 ? GX_COLOR0 : GX_COLOR1, GX_TRUE, GX_SRC_REG, bVertexMaterial ? GX_SRC_VTX : GX_SRC_REG, Mask,
                GX_DF_CLAMP, GX_AF_SPOT);
}
