#include "GXRender/RenderInterface.h"

#include <cstring>

FGXRenderInterface::FGXSavedState::FGXSavedState() {
  // Plain data: all zero, then the fields that start otherwise.
  memset(static_cast<void*>(this), 0, sizeof(*this));
  for (FMatrix& M : Transforms) M = FMatrix::Identity;
  AlphaRefScale = 255;
  OverrideAlpha = 255;
}

FGXRenderInterface::FGXRenderInterface(UGXRenderDevice* InDevice)
    : Device(InDevice),
      Viewport(nullptr),
      CurrentSavedState(nullptr),
      StackIndex(0),
      HitData(nullptr),
      HitSize(nullptr),
      HitCount(0),
      LastAppliedPass(nullptr),
      StreamsChanged(0),
      IndicesChanged(0),
      MaterialChanged(0) {}

void FGXRenderInterface::CreateStateStack() {
  SavedStates.Empty(InitialSavedStates);
  SavedStates.AddItem(FGXSavedState());
  CurrentSavedState = &SavedStates(0);
}

void FGXRenderInterface::UpdateRenderCaps() {
  static constexpr INT GXCaps[8] = {1, 0, 8, 65535, 65535, 256, 0, 0};
  for (INT i = 0; i < 8; i++) RenderCaps.Caps[i] = GXCaps[i];
}
