// The viewport's engine-side base: registration, construction and input.
#include "Engine/Client/Viewport.h"

#include "Core/Foundation/OutputDevice.h"
#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Canvas/Input.h"

IMPLEMENT_CLASS(UViewport)

// Script sees none of the viewport's members.
BEGIN_SCRIPT_LAYOUT(UViewport)
  SCRIPT_NATIVE(RememberedView)
END_SCRIPT_LAYOUT(UViewport)

UViewport::UViewport() {
  RenderTarget.Viewport = this;
  ProjectionScaleX = ProjectionScaleY = AspectScale = 1.f;
  BytesPerPixel = 4;
  ViewWord1 = -1;
  CinematicsRatio = 1.66f;
  SharingScreenMarker = 0;
}

void UViewport::ReadInput(FLOAT DeltaSeconds) {
  if (DeltaSeconds != -1.f)
    UpdateInput(0, DeltaSeconds);
  if (Input)
    Input->ReadInput(DeltaSeconds, GLog ? *GLog : *GNull);
}
