// The vertex declaration, the component sizes and the ring of dynamic vertices.
#include "GXRender/VertexData.h"

#include "Core/Foundation/MallocOrb.h"
#include "GXRender/RenderLimits.h"
#include "Platform/GX/GX.h"

#include "Tests/GXRender/ComponentStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

TEST(GXComponentSizeTest, EveryTypeHasItsSize) {
  const std::pair<DWORD, INT> Cases[] = {
      {0, 0},  {1, 4},  {2, 4},  {3, 8},  {4, 12}, {5, 16}, {6, 4},  {7, 8},  {8, 4},  {9, 4},
      {10, 4}, {11, 8}, {12, 4}, {13, 8}, {14, 4}, {15, 4}, {16, 8}, {17, 16}, {18, 0}, {4095, 0},
      {0x1000, 2}, {0x1001, 4}, {0x1002, 6}, {0x1003, 8}, {0x1004, 1}, {0x1005, 2}, {0x1006, 3},
      {0x1007, 4}, {0x1008, 2}, {0x1009, 4}, {0x100A, 6}, {0x100B, 8}, {0x100C, 4}, {0x100D, 3},
      {0x100E, 6}, {0x100F, 3}, {0x1010, 1}, {0x1011, 0}, {0xFFFFFFFFu, 0},
  };
  for (const auto& [Type, Size] : Cases) EXPECT_EQ(GetGXComponentSize(Type), Size) << "type " << Type;
}


TEST(GXVertexDeclarationTest, OffsetsRunPerStreamByComponentSize) {
  FComponentStream A({{CT_Float3, FVF_Position}, {CT_PackedNormal3, FVF_Normal}, {CT_Color, FVF_Diffuse}});
  FComponentStream B({{CT_PackedUV, FVF_TexCoord0}, {CT_Float2, EFixedVertexFunction(6)}});
  FVertexStream* Streams[] = {&A, &B};
  FGXVertexDeclaration D;
  D.Set(Streams, 2);
  ASSERT_EQ(D.GetNumElements(), 5);
  const FGXVertexDeclaration::FEntry* E = D.GetDeclaration();
  const INT Expected[5][3] = {{0, 0, 1}, {0, 12, 2}, {0, 15, 3}, {1, 0, 5}, {1, 4, 6}};
  for (INT i = 0; i < 5; i++) {
    EXPECT_EQ(E[i].StreamIndex, Expected[i][0]) << i;
    EXPECT_EQ(E[i].Offset, Expected[i][1]) << i;
    EXPECT_EQ(E[i].Function, DWORD(Expected[i][2])) << i;
  }
}

TEST(GXVertexDeclarationTest, ComponentsPastSixtyFourAreDroppedWithOneWarning) {
  std::vector<FVertexComponent> Forty(40, FVertexComponent{CT_Float1, FVF_Position});
  FComponentStream A(Forty), B(Forty);
  FVertexStream* Streams[] = {&A, &B};
  FGXVertexDeclaration D;
  const INT Before = GXRenderLimitExceededCount(EGXRenderLimit::DeclarationEntries);
  D.Set(Streams, 2);
  EXPECT_EQ(D.GetNumElements(), 64);
  EXPECT_EQ(D.GetDeclaration()[63].StreamIndex, 1);
  EXPECT_EQ(D.GetDeclaration()[63].Offset, 23 * 4);
  EXPECT_EQ(GXRenderLimitExceededCount(EGXRenderLimit::DeclarationEntries), Before + 1);
  D.Set(Streams, 1);
  EXPECT_EQ(D.GetNumElements(), 40) << "a rebuild starts from nothing";
}

// A stream naming more components than a declaration holds fills the
// declaration and drops the rest with the warning, without writing past the
// list it is read into; an absent stream adds nothing and keeps the next
// stream's index.
TEST(GXVertexDeclarationTest, AnAbsentStreamAddsNothingAndALongOneIsCutAtSixtyFour) {
  struct FCase {
    INT First, Second;  // components of the two streams; -1 for an absent stream
    INT Elements;
    INT Warnings;
    INT LastStream;
  };
  const FCase Cases[] = {
      {65, -1, 64, 1, 0}, {200, 3, 64, 1, 0}, {256, 0, 64, 1, 0},
      {-1, 3, 3, 0, 1},   {-1, -1, 0, 0, -1}, {2, -1, 2, 0, 0},
  };
  for (const FCase& C : Cases) {
    FComponentStream A(std::vector<FVertexComponent>(size_t(std::max(C.First, 0)), FVertexComponent{CT_Float1, FVF_Position}));
    FComponentStream B(std::vector<FVertexComponent>(size_t(std::max(C.Second, 0)), FVertexComponent{CT_Float2, FVF_TexCoord0}));
    FVertexStream* Streams[] = {C.First < 0 ? nullptr : &A, C.Second < 0 ? nullptr : &B};
    FGXVertexDeclaration D;
    const INT Before = GXRenderLimitExceededCount(EGXRenderLimit::DeclarationEntries);
    D.Set(Streams, 2);
    EXPECT_EQ(D.GetNumElements(), C.Elements) << C.First << ", " << C.Second;
    EXPECT_EQ(GXRenderLimitExceededCount(EGXRenderLimit::DeclarationEntries) - Before, C.Warnings) << C.First;
    if (C.Elements > 0) {
      EXPECT_EQ(D.GetDeclaration()[C.Elements - 1].StreamIndex, C.LastStream) << C.First << ", " << C.Second;
    }
  }
}

class GXCircularVertexBufferTest : public testing::Test {
protected:
  void SetUp() override {
    GXSetDrawSync(0);
    MallocMEM1.Init();  // the heap the ring takes its memory from
    Ring.AllocateBuffer();
    ASSERT_NE(Ring.Buffer, nullptr);
  }
  FGXCircularVertexBuffer Ring;
};

TEST_F(GXCircularVertexBufferTest, TheFirstBlockIsTheBufferStartWithTokenOneAndSizesRoundUpTo32) {
  ASSERT_NE(Ring.Buffer, nullptr);
  EXPECT_EQ(uintptr_t(Ring.Buffer) % 32, 0u);
  EXPECT_EQ(Ring.GetCurrentToken(), 0);
  BYTE* const First = Ring.RequestBlock(33);
  EXPECT_EQ(First, Ring.Buffer);
  EXPECT_EQ(Ring.GetCurrentToken(), 1);
  EXPECT_EQ(Ring.Blocks[Ring.Head].Size, 64u);
  EXPECT_EQ(Ring.RequestBlock(1), Ring.Buffer + 64);
  EXPECT_EQ(Ring.GetCurrentToken(), 2);
  Ring.Reset();
  EXPECT_EQ(Ring.RequestBlock(8), Ring.Buffer);
  EXPECT_EQ(Ring.GetCurrentToken(), 1);
}

TEST_F(GXCircularVertexBufferTest, AWrapWaitsUntilTheBlocksItOverlapsHavePassedTheirTokens) {
  // Three blocks fill the buffer; the fourth does not fit before its end.
  const INT Third = FGXCircularVertexBuffer::BufferSize / 3 & ~31;
  for (INT i = 0; i < 3; i++) Ring.RequestBlock(Third);
  GXSetDrawSync(3);
  // GX is still at token 0 for the next five reads.
  HostGXHoldDrawSync(0, 5);
  BYTE* const Wrapped = Ring.RequestBlock(0x200);
  EXPECT_EQ(Wrapped, Ring.Buffer);
  EXPECT_EQ(Ring.GetCurrentToken(), 4);
  EXPECT_EQ(GXReadDrawSync(), 3) << "every held-back read was used up waiting";
  EXPECT_EQ(Ring.Tail, Ring.Head) << "the overlapped blocks were retired";
}

TEST_F(GXCircularVertexBufferTest, TheFiveHundredTwelfthOutstandingBlockMakesTheNextRequestWait) {
  for (INT i = 0; i < 511; i++) Ring.RequestBlock(32);
  EXPECT_EQ(Ring.Tail, 0);
  EXPECT_EQ(Ring.Head, 510);
  Ring.RequestBlock(32);  // the 512th: the table is full after it
  EXPECT_EQ(Ring.Head, 511);
  GXSetDrawSync(1);
  HostGXHoldDrawSync(0, 3);
  Ring.RequestBlock(32);
  EXPECT_EQ(GXReadDrawSync(), 1) << "the request waited for the oldest block's token";
  EXPECT_EQ(Ring.Tail, 1);
  EXPECT_EQ(Ring.Head, 0);
  EXPECT_EQ(Ring.GetCurrentToken(), 513);
}

// A block larger than the whole ring is refused (null, the ring unchanged,
// one warning naming the size), as is any block while the ring has no memory;
// the whole ring is still a block.
TEST_F(GXCircularVertexBufferTest, ARequestLargerThanTheRingIsRefused) {
  const INT Whole = FGXCircularVertexBuffer::BufferSize;
  struct FCase {
    INT Size;
    bool bGiven;
  };
  const FCase Cases[] = {{Whole, true}, {Whole + 1, false}, {Whole - 31, true}, {0x7fffffff, false}, {64, true}};
  for (const FCase& C : Cases) {
    Ring.Reset();
    const INT Before = GXRenderLimitExceededCount(EGXRenderLimit::VertexRingSize);
    BYTE* const Block = Ring.RequestBlock(C.Size);
    EXPECT_EQ(Block != nullptr, C.bGiven) << C.Size;
    EXPECT_EQ(Ring.Head, C.bGiven ? 0 : -1) << C.Size;
    EXPECT_EQ(GXRenderLimitExceededCount(EGXRenderLimit::VertexRingSize) - Before, C.bGiven ? 0 : 1) << C.Size;
  }
  Ring.FreeBuffer();
  const INT Before = GXRenderLimitExceededCount(EGXRenderLimit::VertexRingMemory);
  EXPECT_EQ(Ring.RequestBlock(64), nullptr);
  EXPECT_EQ(GXRenderLimitExceededCount(EGXRenderLimit::VertexRingMemory), Before + 1);
}

TEST_F(GXCircularVertexBufferTest, TheBufferCanBeLentOutAndTakenBack) {
  Ring.RequestBlock(64);
  Ring.FreeBuffer();
  EXPECT_EQ(Ring.Buffer, nullptr);
  EXPECT_EQ(Ring.Head, -1);
  EXPECT_EQ(Ring.RequestBlock(64), nullptr);
  Ring.AllocateBuffer();
  ASSERT_NE(Ring.Buffer, nullptr);
  EXPECT_EQ(Ring.RequestBlock(64), Ring.Buffer);
}

}  // namespace
