// The viewport's engine-side base: registration, construction and input.
#include "Engine/Client/Viewport.h"

#include "Core/Foundation/OutputDevice.h"
#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/CoreInit.h"
#include "Engine/Canvas/Input.h"
#include "Engine/Render/RenderDevice.h"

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

UBOOL UViewport::Lock(BYTE* HitData, INT* HitSize) {
  FrameTime = appSeconds();
  HitTestActive = HitData != nullptr;
  FrameCount++;
  RenderInterface = RenderDevice ? RenderDevice->Lock(this, HitData, HitSize) : nullptr;
  return RenderInterface != nullptr;
}

void UViewport::Unlock() {
  if (RenderDevice)
    RenderDevice->Unlock(RenderInterface);
  RenderInterface = nullptr;
}

UBOOL UViewport::ResizeViewport(DWORD BlitFlags, INT NewX, INT NewY, INT bSaveSize) {
  if (NewX != -1)
    SizeX = NewX;
  if (NewY != -1)
    SizeY = NewY;
  return 1;
}

void UViewport::ReadInput(FLOAT DeltaSeconds) {
  if (DeltaSeconds != -1.f)
    UpdateInput(0, DeltaSeconds);
  if (Input)
    Input->ReadInput(DeltaSeconds, GLog ? *GLog : *GNull);
}
