// A GX frame test over a memory disc: the engine's classes started, the
// built-in shaders' package on the disc, a GX render device and a 640x480
// viewport. Tests put packages of their own on the disc in AddToDisc; the
// disc lives for the process, as the loader may read a package again.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Foundation/CoreGlobals.h"
#include "Core/Foundation/FileLoad.h"
#include "Core/Foundation/FileManager.h"
#include "Core/Foundation/MallocOrb.h"
#include "Core/Object/Linker.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Package.h"
#include "Engine/Client/Viewport.h"
#include "GXRender/GXRenderDevice.h"
#include "Tests/Platform/GX/Soft/GXSoftFixture.h"
#include "Tests/Support/EngineFixtures/EngineStart.h"
#include "Tests/Support/EngineFixtures/ShaderSet.h"
#include "Tests/Support/MemoryFileManager.h"

class GXDiscFrameTest : public GXSoftTest {
protected:
  void SetUp() override {
    GXSoftTest::SetUp();
    MallocMEM1.Init();
    static FTestMemoryFileManager* const TheDisc = new FTestMemoryFileManager;
    static TArray<FString>* const Paths = new TArray<FString>;
    Disc = TheDisc;
    GFileManager = Disc;
    Paths->AddItem(FString("../System/*.u"));
    GPackageSearch.Paths = Paths;
    GIsScriptable = 1;
    FString Error;
    ASSERT_TRUE(StartEngineClasses(&Error)) << *Error;
    // The built-in shaders the frame draws through.
    const std::vector<BYTE> Shaders = ZulShaderPackageFile();
    Disc->SetFile("../System/t_zulshader.u", std::string(Shaders.begin(), Shaders.end()));
    AddToDisc();
    if (HasFatalFailure())
      return;

    // After the disc's packages: their garbage collection would take these.
    Device = ConstructObject<UGXRenderDevice>(UGXRenderDevice::StaticClass(), UObject::GetTransientPackage());
    Viewport = ConstructObject<UViewport>(UViewport::StaticClass(), UObject::GetTransientPackage());
    Viewport->SizeX = 640, Viewport->SizeY = 480;
    ASSERT_EQ(Device->Init(), 1);
  }
  void TearDown() override {
    Device->VertexRing.FreeBuffer();
    GXSoftTest::TearDown();
  }

  // Puts the test's own packages on the disc (SaveToDisc) or loads them,
  // before the device is made.
  virtual void AddToDisc() {}

  // Saves Made to the disc as File and forgets its objects in memory (the
  // package takes the name RenamedTo), so that what is drawn comes from the file.
  void SaveToDisc(UPackage* Made, const char* File, const char* RenamedTo) {
    ASSERT_TRUE(SavePackage(Made, nullptr, RF_Standalone, File));
    for (FObjectIterator It; It; ++It)
      if (It->IsIn(Made))
        It->ClearFlags(RF_Standalone);
    Made->Rename(RenamedTo);
    UObject::CollectGarbage(RF_Native);
    UObject::ResetLoaders(nullptr, 0, 1);
  }

  FTestMemoryFileManager* Disc = nullptr;
  UGXRenderDevice* Device = nullptr;
  UViewport* Viewport = nullptr;
};
