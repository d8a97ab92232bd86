// GX index buffers: cached copies of engine index buffers, and the dynamic ones
// the render interface appends to draw by draw (used as a ring, with the
// device's optional overflow guard).
#include "GXRender/GXRenderDevice.h"

#include "Core/Foundation/RenderResource.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Package.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Indices 0, 1, 2, ... of a given size; counts the copies it makes.
class FTestIndexBuffer : public FIndexBuffer {
public:
  FTestIndexBuffer(INT InBytes, INT InIndexSize, BYTE InFirst = 0) : Bytes(InBytes), IndexSize(InIndexSize) {
    for (INT i = 0; i < Bytes; i++) Contents.push_back(BYTE(InFirst + i));
  }
  INT GetSize() override { return Bytes; }
  INT GetIndexSize() override { return IndexSize; }
  void GetContents(void* Dest) override {
    ++Copies;
    LastDest = Dest;
    if (Bytes > 0) memcpy(Dest, Contents.data(), size_t(Bytes));
  }
  INT Bytes, IndexSize;
  INT Copies = 0;
  void* LastDest = nullptr;
  std::vector<BYTE> Contents;
};

TEST(GXIndexBufferTest, CacheCopiesTheIndicesAndTakesTheRevision) {
  FTestIndexBuffer Engine(12, 2, 7);
  Engine.IncRevision();
  FGXIndexBuffer Buffer(nullptr, nullptr);
  EXPECT_EQ(Buffer.Size, -1);
  Buffer.Cache(&Engine);
  ASSERT_EQ(Buffer.Size, 12);
  EXPECT_EQ(Buffer.CalculateFootprint(), 12);
  EXPECT_EQ(memcmp(Buffer.Data, Engine.Contents.data(), 12), 0);
  EXPECT_EQ(Buffer.Revision, Engine.GetRevision());
  // A changed buffer is copied again into fresh data of its new size.
  Engine.Bytes = 4;
  Engine.Contents[0] = 99;
  Engine.IncRevision();
  Buffer.Cache(&Engine);
  EXPECT_EQ(Buffer.Size, 4);
  EXPECT_EQ(Buffer.Data[0], 99);
  EXPECT_EQ(Buffer.Revision, Engine.GetRevision());
}

TEST(GXDynamicIndexBufferTest, AppendsReturnTheFirstIndexNumberAndWrapOrRegrow) {
  struct FCase {
    const char* Name;
    INT IndexSize;
    std::vector<INT> Sizes;  // bytes of each append, in order
    std::vector<INT> Firsts;  // the first index number each returns
    INT FinalCapacity;
  };
  const FCase Cases[] = {
      {"100 then 60 bytes of 16-bit indices", 2, {100, 60}, {0, 50}, 32768},
      {"32-bit indices count by four", 4, {100, 60}, {0, 25}, 32768},
      {"an append that does not fit before the end starts at 0", 2, {32000, 1000, 10}, {0, 0, 500}, 32768},
      {"an append that exactly fills the buffer stays", 2, {32000, 768}, {0, 16000}, 32768},
      {"an append larger than the capacity regrows it from 0", 2, {100, 40000, 8}, {0, 0, 0}, 40000},
  };
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    FGXDynamicIndexBuffer Dynamic(nullptr, C.IndexSize);
    ASSERT_EQ(Dynamic.Size, INT(FGXDynamicIndexBuffer::InitialCapacity));
    for (size_t i = 0; i < C.Sizes.size(); i++) {
      FTestIndexBuffer Engine(C.Sizes[i], C.IndexSize, BYTE(i * 16 + 1));
      const INT Written = Dynamic.WritePosition + C.Sizes[i] > Dynamic.Size ? 0 : Dynamic.WritePosition;
      EXPECT_EQ(Dynamic.AddIndices(&Engine), C.Firsts[i]) << "append " << i;
      // The indices went straight into the buffer where the result says.
      EXPECT_EQ(Engine.LastDest, Dynamic.Data + Written);
      EXPECT_EQ(memcmp(Dynamic.Data + C.Firsts[i] * C.IndexSize, Engine.Contents.data(), size_t(C.Sizes[i])), 0);
    }
    EXPECT_EQ(Dynamic.Size, C.FinalCapacity);
  }
}

class GXOverflowGuardTest : public testing::Test {
protected:
  void SetUp() override {
    Device = ConstructObject<UGXRenderDevice>(UGXRenderDevice::StaticClass(), UObject::GetTransientPackage());
    ASSERT_NE(Device, nullptr);
  }
  UGXRenderDevice* Device = nullptr;
};

TEST_F(GXOverflowGuardTest, WithTheGuardIndicesPassThroughItAndItRegrowsForLargeAppends) {
  Device->GXFlags |= UGXRenderDevice::CheckForOverflow;
  FGXDynamicIndexBuffer Dynamic(Device, 2);
  FTestIndexBuffer Small(100, 2, 3);
  EXPECT_EQ(Dynamic.AddIndices(&Small), 0);
  EXPECT_EQ(Small.LastDest, Device->OverflowGuard.GetData()) << "written to the guard first";
  EXPECT_EQ(Device->OverflowGuard.Num(), 65535 * 2) << "an empty guard grows to 65535 x 2 bytes";
  EXPECT_EQ(memcmp(Dynamic.Data, Small.Contents.data(), 100), 0) << "then copied into the buffer";
  // n + 4 past the guard's length regrows it to n x 2 bytes.
  FTestIndexBuffer Large(65535 * 2 - 3, 2, 5);
  EXPECT_EQ(Dynamic.AddIndices(&Large), 0) << "larger than the capacity: regrown, from 0";
  EXPECT_EQ(Device->OverflowGuard.Num(), (65535 * 2 - 3) * 2);
  EXPECT_EQ(memcmp(Dynamic.Data, Large.Contents.data(), Large.Contents.size()), 0);

  // Without the flag the guard is not touched.
  Device->GXFlags &= ~UGXRenderDevice::CheckForOverflow;
  FTestIndexBuffer Direct(8, 2);
  Dynamic.WritePosition = 16;
  EXPECT_EQ(Dynamic.AddIndices(&Direct), 8);
  EXPECT_EQ(Direct.LastDest, Dynamic.Data + 16);
}

}  // namespace
