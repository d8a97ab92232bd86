// The render interface's data as the GX device holds it: the saved state's
// starting values, the state stack of a device (none in the class defaults), the
// capability record, and the device's own starting values.
#include "GXRender/GXRenderDevice.h"

#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Package.h"

#include <gtest/gtest.h>

namespace {

bool IsIdentity(const FMatrix& M) {
  for (INT i = 0; i < 4; i++)
    for (INT j = 0; j < 4; j++)
      if (M.M[i][j] != (i == j ? 1.f : 0.f)) return false;
  return true;
}

TEST(GXSavedStateTest, AFreshStateHasIdentityTransformsFullAlphaBytesAndNothingBound) {
  const FGXRenderInterface::FGXSavedState S;
  EXPECT_EQ(S.ViewportX + S.ViewportY + S.ViewportWidth + S.ViewportHeight, 0);
  for (const FMatrix& M : S.Transforms) EXPECT_TRUE(IsIdentity(M));
  EXPECT_EQ(S.FogFlags, 0);
  EXPECT_EQ(S.AlphaRefScale, 255);
  EXPECT_EQ(S.OverrideAlpha, 255);
  EXPECT_EQ(S.IndexBuffer, nullptr);
  EXPECT_EQ(S.DisplayList, nullptr);
  EXPECT_EQ(S.LightMap, nullptr);
  EXPECT_EQ(S.StreamCount, 0);
  EXPECT_EQ(S.DistanceFogStart + S.DistanceFogEnd + S.AlphaFogStart + S.AlphaFogEnd, 0.f);
  EXPECT_EQ(S.CullMode, 0u) << "no culling";
  EXPECT_EQ(S.GlobalColor.R + S.GlobalColor.G + S.GlobalColor.B + S.GlobalColor.A, 0);
  EXPECT_EQ(S.DistanceFogColor.A, 0);
}

TEST(GXRenderInterfaceDataTest, ADeviceHoldsItsInterfaceWithOneStateAndTheGXCapabilities) {
  UGXRenderDevice* Device =
      ConstructObject<UGXRenderDevice>(UGXRenderDevice::StaticClass(), UObject::GetTransientPackage());
  ASSERT_NE(Device, nullptr);
  FGXRenderInterface& RI = Device->RenderInterface;
  EXPECT_EQ(Device->GetRenderInterface(), &RI);
  EXPECT_EQ(RI.Device, Device);
  ASSERT_EQ(RI.SavedStates.Num(), 1);
  EXPECT_GE(RI.SavedStates.ArrayMaxForMemoryTracking(), INT(FGXRenderInterface::InitialSavedStates)) << "room for 16 reserved";
  EXPECT_EQ(RI.CurrentSavedState, &RI.SavedStates(0));
  EXPECT_EQ(RI.StackIndex, 0);
  EXPECT_EQ(RI.MaterialPassPool.PassCount, 0) << "no pass until a material is set";
  EXPECT_EQ(RI.LastAppliedPass, nullptr);
  EXPECT_EQ(RI.StreamsChanged + RI.IndicesChanged + RI.MaterialChanged, 0u);
  EXPECT_EQ(RI.HitCount, 0);

  RI.UpdateRenderCaps();
  const INT Want[8] = {1, 0, 8, 65535, 65535, 256, 0, 0};
  ASSERT_EQ(Device->GetRenderCaps(), RI.GetRenderCaps());
  for (INT i = 0; i < 8; i++) EXPECT_EQ(Device->GetRenderCaps()->Caps[i], Want[i]) << "field " << i;

  // The device's own starting values.
  EXPECT_EQ(Device->DeviceWord2, 1u);
  EXPECT_EQ(Device->ResolutionPending, 1u);
  EXPECT_EQ(Device->LockCount, 0);
  EXPECT_EQ(Device->LockedViewport, nullptr);
  EXPECT_EQ(GGXBrightnessLocked, 1u) << "the brightness command is refused until unlocked";
  EXPECT_EQ(Device->OverflowGuard.Num(), 0) << "grown only by Init with CheckForOverflow";

  // The class defaults never draw: no stack, no declaration.
  UGXRenderDevice* Defaults = static_cast<UGXRenderDevice*>(UGXRenderDevice::StaticClass()->GetDefaultObject());
  ASSERT_NE(Defaults, nullptr);
  EXPECT_EQ(Defaults->RenderInterface.SavedStates.Num(), 0);
  EXPECT_EQ(Defaults->RenderInterface.CurrentSavedState, nullptr);
  EXPECT_EQ(Defaults->VertexDeclaration, nullptr);
}

TEST(GXRenderInterfaceDataTest, TheOverflowGuardHoldsItsFiveHundredTwelveKilobytes) {
  UGXRenderDevice* Device =
      ConstructObject<UGXRenderDevice>(UGXRenderDevice::StaticClass(), UObject::GetTransientPackage());
  ASSERT_NE(Device, nullptr);
  // The size the device's Init gives it with CheckForOverflow: past the 16-bit
  // arrays' limit, so the guard is an int-width array.
  Device->OverflowGuard.AddZeroed(0x80000);
  EXPECT_EQ(Device->OverflowGuard.Num(), 0x80000);
}

}  // namespace
