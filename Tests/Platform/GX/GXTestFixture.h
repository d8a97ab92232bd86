// A fixture for GX tests: GX started afresh, draws going to a recording back end.
#pragma once

#include "Platform/GX/GX.h"
#include "Platform/GX/GXBackEnd.h"

#include <gtest/gtest.h>

#include <vector>

class GXTest : public testing::Test {
protected:
  void SetUp() override {
    GXInit(Fifo.data(), uint32_t(Fifo.size()));
    GXSetBackEnd(&Recorder);
    GXEmbeddedFrameBuffer& Efb = GXGetEmbeddedFrameBuffer();
    for (uint32_t Y = 0; Y < GXEmbeddedFrameBuffer::MaxHeight; ++Y)
      for (uint32_t X = 0; X < GXEmbeddedFrameBuffer::MaxWidth; ++X) Efb.SetColor(X, Y, {0, 0, 0, 0}), Efb.SetDepth(X, Y, 0);
  }
  void TearDown() override { GXSetBackEnd(nullptr); }

  std::vector<uint8_t> Fifo = std::vector<uint8_t>(0x1000);
  GXRecordingBackEnd Recorder;
};
