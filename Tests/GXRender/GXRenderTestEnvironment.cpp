// Every GXRenderTests process starts the core itself and shuts it down.
#include "Core/Foundation/MallocOrb.h"
#include "Core/Object/ObjectTemplates.h"
#include "GXRender/GXRenderDevice.h"
#include "Tests/Support/CoreTestEnvironment.h"

#include <gtest/gtest.h>

namespace {

// The MEM1 heap holds one vertex ring, and a device takes it as it is made. A case
// leaves its devices behind (nothing collects them), so after each case every
// device gives its ring back: the next case, alone in its process or not, finds
// the heap as a fresh process would.
class FVertexRingReturn : public testing::EmptyTestEventListener {
  void OnTestEnd(const testing::TestInfo&) override {
    for (TObjectIterator<UGXRenderDevice> It; It; ++It) {
      FGXCircularVertexBuffer& Ring = It->VertexRing;
      if (!Ring.Buffer) continue;
      // Not FreeBuffer: GX may already be shut down, and nothing draws now.
      MallocMEM1.Free(Ring.Buffer);
      Ring.Buffer = nullptr;
      Ring.Reset();
    }
  }
};

}  // namespace

static testing::Environment* const GCoreEnvironment = testing::AddGlobalTestEnvironment(new FCoreTestEnvironment);
static const bool GVertexRingReturn = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new FVertexRingReturn);
  return true;
}();
