// A fixture for render-interface tests: a GX render device (its vertex ring on a
// fresh MEM1 heap) locked into a 640x480 viewport for the test, unlocked,
// flushed and its ring freed after it.
#pragma once

#include "Core/Foundation/MallocOrb.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Package.h"
#include "Engine/Client/Viewport.h"
#include "GXRender/GXRenderDevice.h"

#include <gtest/gtest.h>

class GXLockedDeviceTest : public testing::Test {
protected:
  void SetUp() override {
    MallocMEM1.Init();  // the heap the device's vertex ring takes its memory from
    Device = ConstructObject<UGXRenderDevice>(UGXRenderDevice::StaticClass(), UObject::GetTransientPackage());
    Viewport = ConstructObject<UViewport>(UViewport::StaticClass(), UObject::GetTransientPackage());
    Viewport->SizeX = 640, Viewport->SizeY = 480;
    RI = static_cast<FGXRenderInterface*>(Device->Lock(Viewport, nullptr, nullptr));
  }
  void TearDown() override {
    Device->Unlock(RI);
    Device->FlushDevice(Viewport);
    Device->VertexRing.FreeBuffer();
  }
  FGXDeferredState::FGXInternalState& Committed() { return Device->DeferredState.Committed; }

  UGXRenderDevice* Device = nullptr;
  UViewport* Viewport = nullptr;
  FGXRenderInterface* RI = nullptr;
};
