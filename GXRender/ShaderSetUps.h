// What the pixel set-ups of the deferred state share: the inputs they read
// besides the pending and committed state, and the set-ups of the character,
// terrain and projector families. Only the set-up code of GXRender calls these.
#pragma once

#include "GXRender/DeferredState.h"
#include "GXRender/RenderInterface.h"

struct FPixelSetUpInputs {
  FGXDeferredState& State;
  // The render interface's current saved state; null when the deferred state
  // has no device (it then reads as no fog, black ambient, override alpha 255).
  const FGXRenderInterface::FGXSavedState* Saved;

  bool AlphaFog() const { return Saved && (Saved->FogFlags & FGXRenderInterface::FGXSavedState::AlphaFogOn); }
  bool DistanceFog() const { return Saved && (Saved->FogFlags & FGXRenderInterface::FGXSavedState::DistanceFogOn); }
  bool DistanceFade() const { return State.Committed.HasDistanceFade != 0; }
  GXColor Ambient() const {
    return Saved ? GXColor{Saved->AmbientLight.R, Saved->AmbientLight.G, Saved->AmbientLight.B, 255}
                 : GXColor{0, 0, 0, 255};
  }
  // R0 = grey 0.5, its alpha the override alpha under alpha fog; with
  // bOnlyWithoutFade the override applies only when there is no distance-fade value.
  void SetGrayR0(bool bOnlyWithoutFade) const;
};

// Each programs the set-up of Id and returns true, or returns false when Id is
// not of its family.
bool SetUpCharacterPixelShader(const FPixelSetUpInputs& In, DWORD Id);
bool SetUpTerrainPixelShader(const FPixelSetUpInputs& In, DWORD Id);
bool SetUpProjectorPixelShader(const FPixelSetUpInputs& In, DWORD Id);
