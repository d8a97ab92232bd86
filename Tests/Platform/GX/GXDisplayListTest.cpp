// Display lists: written with the GD writer, run by GXCallDisplayList, compared with
// the same primitives sent immediately; damaged and short lists end without reading
// past their end.
#include "Platform/GX/GD.h"
#include "Tests/Platform/GX/GXTestFixture.h"

#include <cstring>
#include <memory>

namespace {

// Checks that display lists written through GD and replayed draw what immediate calls draw, and
// that the GD writer stops at its buffer's end. SetUp fills three arrays and describes a vertex as
// three 16-bit indices, 6 bytes in the stream. WriteList builds the reference list,
// SendImmediately issues the same primitives, and RunExact replays whole, cut or altered lists.
// Results collect in the inherited Recorder, whose Draws grow until a test clears them.
class GXDisplayListTest : public GXTest {
protected:
  void SetUp() override {
    // The base starts GX and installs the recorder, so the vertex setup below has to follow it.
    GXTest::SetUp();
    for (int I = 0; I < 8; ++I) {
      Positions[I * 3] = float(I), Positions[I * 3 + 1] = float(I * 10), Positions[I * 3 + 2] = -float(I);
      Colors[I * 4] = uint8_t(I), Colors[I * 4 + 1] = 0, Colors[I * 4 + 2] = 0, Colors[I * 4 + 3] = 255;
      TexCoords[I * 2] = int16_t(I * 64), TexCoords[I * 2 + 1] = int16_t(-I * 64);
    }
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_INDEX16);
    GXSetVtxDesc(GX_VA_CLR0, GX_INDEX16);
    GXSetVtxDesc(GX_VA_TEX0, GX_INDEX16);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    // Six fraction bits divide by 64, so entry 3, stored as 192, loads as 3.0.
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_S16, 6);
    GXSetArray(GX_VA_POS, Positions, 12);
    GXSetArray(GX_VA_CLR0, Colors, 4);
    GXSetArray(GX_VA_TEX0, TexCoords, 4);
  }

  // A list of a triangle strip over vertices 0-4 and points 5-7, padded to 32 bytes.
  std::vector<uint8_t> WriteList() {
    // Static storage is shared by all calls, so the bytes are returned as a copy that a later call
    // cannot overwrite.
    alignas(32) static uint8_t Buffer[128];
    GDLObj List;
    GDInitGDLObj(&List, Buffer, sizeof(Buffer));
    GDSetCurrent(&List);
    GDOverflowCheck(64);
    GDBegin(GX_TRIANGLESTRIP, GX_VTXFMT0, 5);
    for (uint16_t I = 0; I < 5; ++I) GDPosition1x16(I), GDColor1x16(I), GDTexCoord1x16(I);
    GDBegin(GX_POINTS, GX_VTXFMT0, 3);
    for (uint16_t I = 5; I < 8; ++I) GDPosition1x16(I), GDColor1x16(I), GDTexCoord1x16(I);
    // The strip takes 3 + 5 * 6 = 33 bytes and the points 3 + 3 * 6 = 21; padding brings these 54
    // to 64, the size checked for above.
    GDPadCurr32();
    GDFlushCurrToMem();
    const uint32_t Size = GDGetCurrOffset();
    GDSetCurrent(nullptr);
    return std::vector<uint8_t>(Buffer, Buffer + Size);
  }

  void SendImmediately() {
    GXBegin(GX_TRIANGLESTRIP, GX_VTXFMT0, 5);
    for (uint16_t I = 0; I < 5; ++I) GXPosition1x16(I), GXColor1x16(I), GXTexCoord1x16(I);
    GXEnd();
    GXBegin(GX_POINTS, GX_VTXFMT0, 3);
    for (uint16_t I = 5; I < 8; ++I) GXPosition1x16(I), GXColor1x16(I), GXTexCoord1x16(I);
    GXEnd();
  }

  // Runs Bytes bytes of the list from a heap block of exactly that size, so the
  // sanitizer sees any read past it.
  void RunExact(const std::vector<uint8_t>& List, size_t Bytes) {
    std::unique_ptr<uint8_t[]> Exact(new uint8_t[Bytes ? Bytes : 1]);
    memcpy(Exact.get(), List.data(), Bytes);
    GXCallDisplayList(Exact.get(), uint32_t(Bytes));
  }

  // GX is handed pointers to these arrays, so they must outlive the draws that index them.
  float Positions[24];
  uint8_t Colors[32];
  int16_t TexCoords[16];
};

// A bytewise match is stricter than float equality: -0.0, which vertex 0 has as its Z, differs
// from 0.0.
bool SameVertex(const GXVertex& A, const GXVertex& B) { return memcmp(&A, &B, sizeof(GXVertex)) == 0; }

TEST_F(GXDisplayListTest, AListReachesTheBackEndAsTheSamePrimitivesAsImmediateVertices) {
  const std::vector<uint8_t> List = WriteList();
  EXPECT_EQ(List.size() % 32, 0u);
  // Immediate draws go first and take slots 0 and 1; the list's draws follow in 2 and 3.
  SendImmediately();
  ASSERT_EQ(Recorder.Draws.size(), 2u);
  GXCallDisplayList(List.data(), uint32_t(List.size()));
  ASSERT_EQ(Recorder.Draws.size(), 4u);
  for (int I = 0; I < 2; ++I) {
    const auto& Immediate = Recorder.Draws[I];
    const auto& Listed = Recorder.Draws[I + 2];
    EXPECT_EQ(Listed.Primitive, Immediate.Primitive);
    ASSERT_EQ(Listed.Vertices.size(), Immediate.Vertices.size());
    for (size_t V = 0; V < Listed.Vertices.size(); ++V)
      EXPECT_TRUE(SameVertex(Listed.Vertices[V], Immediate.Vertices[V])) << "primitive " << I << " vertex " << V;
  }
  // Fixed values catch a mistake that both paths share and the comparison above would miss.
  const GXVertex& V3 = Recorder.Draws[2].Vertices[3];
  EXPECT_EQ(V3.Position[1], 30.0f);
  EXPECT_EQ(V3.Color[0].r, 3);
  EXPECT_EQ(V3.TexCoord[0][0], 3.0f);
  EXPECT_EQ(Recorder.Draws[3].Primitive, GX_POINTS);
}

TEST_F(GXDisplayListTest, EveryCutOfTheListDrawsOnlyItsWholePrimitivesAndReadsNothingPastItsEnd) {
  const std::vector<uint8_t> List = WriteList();
  const size_t FirstEnd = 3 + 5 * 6, SecondEnd = FirstEnd + 3 + 3 * 6;
  for (size_t Cut = 0; Cut <= List.size(); ++Cut) {
    Recorder.Draws.clear();
    RunExact(List, Cut);
    // Cuts of 0 to 32 bytes draw nothing, 33 to 53 the strip alone, and 54 to 64 both, since only
    // padding is lost.
    const size_t Expected = Cut >= SecondEnd ? 2 : Cut >= FirstEnd ? 1 : 0;
    EXPECT_EQ(Recorder.Draws.size(), Expected) << "cut at " << Cut;
  }
}

TEST_F(GXDisplayListTest, ADamagedCommandEndsTheList) {
  std::vector<uint8_t> List = WriteList();
  const size_t FirstEnd = 3 + 5 * 6;
  struct Case {
    const char* Name;
    uint8_t Byte;
  } Cases[] = {{"unknown command", 0xFF}, {"primitive 0x88 does not exist", 0x88}, {"nested call", 0x40}};
  for (const Case& C : Cases) {
    std::vector<uint8_t> Damaged = List;
    // FirstEnd is the offset of the second primitive's command byte, so the strip before it still
    // draws.
    Damaged[FirstEnd] = C.Byte;
    Recorder.Draws.clear();
    RunExact(Damaged, Damaged.size());
    EXPECT_EQ(Recorder.Draws.size(), 1u) << C.Name;
  }
  // A vertex count beyond the list's bytes draws nothing.
  std::vector<uint8_t> Huge = List;
  // Bytes 1 and 2 are the strip's big-endian count: 65535 vertices of 6 bytes need 393210, far
  // more than the 61 left.
  Huge[1] = 0xFF, Huge[2] = 0xFF;
  Recorder.Draws.clear();
  RunExact(Huge, Huge.size());
  EXPECT_TRUE(Recorder.Draws.empty());
  // Register loads that run past the end stop it too.
  const uint8_t Loads[][6] = {{0x08, 0x50, 0, 0}, {0x10, 0x00, 0x10, 0x10, 0x00, 0x00}, {0x61, 0x00}};
  // Shorter rows are zero-filled to six bytes, so the real lengths are kept here. RunExact's tight
  // block is what exposes an overrun.
  const size_t Sizes[] = {4, 6, 2};
  for (int I = 0; I < 3; ++I) {
    Recorder.Draws.clear();
    std::vector<uint8_t> L(Loads[I], Loads[I] + Sizes[I]);
    RunExact(L, L.size());
    EXPECT_TRUE(Recorder.Draws.empty());
  }
}

TEST_F(GXDisplayListTest, RegisterLoadsAndPaddingAreSkipped) {
  // One padding byte, then loads of 6, 13 and 5 bytes and a single-byte command. A wrong length
  // for one of them would put the parser out of step before the primitive.
  std::vector<uint8_t> List = {0x00, 0x08, 0x50, 0x00, 0x00, 0x00, 0x01, 0x10, 0x00, 0x01, 0x10, 0x00,
                               0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x61, 0x45, 0x00, 0x00, 0x02, 0x48};
  const std::vector<uint8_t> Primitive = {0xB8, 0x00, 0x01, 0x00, 0x07, 0x00, 0x07, 0x00, 0x07};
  List.insert(List.end(), Primitive.begin(), Primitive.end());
  RunExact(List, List.size());
  ASSERT_EQ(Recorder.Draws.size(), 1u);
  EXPECT_EQ(Recorder.Draws[0].Vertices[0].Position[0], 7.0f);
}

TEST(GDWriterTest, AFullListCallsTheOverflowCallbackAndWritesNothingPastItsEnd) {
  static int Calls;
  // The static outlives the test body, so a repeated run must start again from zero.
  Calls = 0;
  std::unique_ptr<uint8_t[]> Buffer(new uint8_t[5]);
  GDLObj List;
  GDInitGDLObj(&List, Buffer.get(), 5);
  GDSetCurrent(&List);
  GDSetOverflowCallback([] { ++Calls; });
  GDOverflowCheck(4);
  EXPECT_EQ(Calls, 0);
  GDOverflowCheck(6);
  EXPECT_EQ(Calls, 1);
  GDWrite_u32(0x01020304);
  // Four bytes are already used, so 0x05 lands at index 4, 0x06 is dropped and the callback runs a
  // second time.
  GDWrite_u16(0x0506);  // one byte fits
  EXPECT_EQ(GDGetCurrOffset(), 5u);
  EXPECT_EQ(Buffer[4], 0x05);
  EXPECT_EQ(Buffer[0], 0x01);
  EXPECT_EQ(Calls, 2);
  // GD's current list points at a local, so it is detached before List and Buffer go away.
  GDSetOverflowCallback(nullptr);
  GDSetCurrent(nullptr);
}

}  // namespace
