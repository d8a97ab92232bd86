// The software GX back end against Mesa's software OpenGL (llvmpipe, through
// surfaceless EGL, OpenGL 3.3): one frame of a synthetic scene at 640x480 of 30,000
// textured, blended, depth-tested triangles with about 3x overdraw and three
// bilinear mipmapped textures. Both sides run on the same two processors (CPUs 0
// and 1; llvmpipe with LP_NUM_THREADS=2, ours with two band threads); the table
// compares wall time per frame. A second case draws the sample disc's test map
// (Tests/Support/GXFixtures/TestMapFrame.h) through the GX render device, against
// llvmpipe drawing the same triangles.
#include "Bench/BenchPairs.h"
#include "Bench/BenchGLPeer.h"

#include "Core/Foundation/MallocOrb.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Package.h"
#include "Engine/Client/Viewport.h"
#include "GXRender/GXRenderDevice.h"
#include "Tests/Support/GXFixtures/TestMapFrame.h"

#include "Platform/GX/GX.h"
#include "Platform/GX/GXBackEnd.h"
#include "Platform/GX/GXTexture.h"
#include "Platform/GX/Soft/GXSoftBackEnd.h"

#include <cmath>
#include <cstdint>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

// Times two scenes, each drawn once through the GX calls and once by llvmpipe. The synthetic scene
// comes from Scene and TexelOf, which both sides read, so vertices and texels are identical;
// OursFrame and PeerFrame then set up matching state by hand. The test map has no second
// description: OursTestMapFrame draws it on the software back end, while PeerTestMapFrame runs it
// once on a recording back end and replays the captured draws in OpenGL. Setup stays outside the
// timed loops, and each timed frame ends by waiting for its drawing to finish.
constexpr uint32_t kWidth = 640, kHeight = 480, kTriangles = 30000, kTexSize = 256, kBatch = 1000;

// PeerFrame hands this memory to OpenGL as it lies, with sizeof as the stride and offsetof for the
// colour and texture coordinates, while OursFrame sends it field by field. A changed field needs
// both sides changed.
struct FSceneVertex {
  float X, Y, Z;
  uint8_t Rgba[4];
  float S, T;
};

// The scene: triangles of about 31 pixels each, spread evenly, so the frame is
// covered about three times; texture coordinates step about two texels a pixel, so
// the first mip level is read.
const std::vector<FSceneVertex>& Scene() {
  // Built on the first call and kept, so both sides draw the same vertices in the same order,
  // which matters because blending depends on order.
  static const std::vector<FSceneVertex> Vertices = [] {
    std::vector<FSceneVertex> V;
    uint32_t Seed = 12345;
    // A fixed seed gives the same scene in every run. The shift drops the low bits, which repeat
    // after short periods in a generator that wraps at a power of two.
    auto Next = [&Seed] { return (Seed = Seed * 1664525u + 1013904223u) >> 8; };
    for (uint32_t I = 0; I < kTriangles; ++I) {
      // The 8 pixels held back keep the whole triangle on screen: X is at most 631, so its right
      // corner is at most 639. Two legs of 8 pixels enclose 32 pixels, and 30,000 x 32 / (640 x
      // 480) gives the overdraw of about 3.
      const float X = float(Next() % (kWidth - 8)), Y = float(Next() % (kHeight - 8));
      const float Z = -float(Next() % 1000) / 1000.0f;
      const float S = float(Next() % 1024) / 1024.0f, T = float(Next() % 1024) / 1024.0f;
      const uint8_t C[4] = {uint8_t(128 + Next() % 128), uint8_t(128 + Next() % 128), uint8_t(128 + Next() % 128),
                            uint8_t(160 + Next() % 96)};
      const float D = 16.0f / kTexSize;  // 8 pixels: 16 texels
      V.push_back({X, Y, Z, {C[0], C[1], C[2], C[3]}, S, T});
      V.push_back({X + 8, Y, Z, {C[0], C[1], C[2], C[3]}, S + D, T});
      V.push_back({X, Y + 8, Z, {C[0], C[1], C[2], C[3]}, S, T + D});
    }
    return V;
  }();
  return Vertices;
}

// Texel I of texture N at a level: a pattern per texture, different per level.
void TexelOf(uint32_t N, uint32_t Level, uint32_t X, uint32_t Y, uint8_t* Out) {
  // The casts wrap at 256, so the ramps repeat across the texture. N must stay within 0 ... 2: the
  // factor 3 - N would be 0 for N = 3 and leave green constant over a level.
  Out[0] = uint8_t(X * (N + 1) + Level * 40);
  Out[1] = uint8_t(Y * (3 - N) + Level * 20);
  // A checkerboard with squares of 8 texels: X = 8, Y = 0 gives 1 ^ 0 = 1 and so 230, while X = 8,
  // Y = 8 gives 0 and so 40.
  Out[2] = uint8_t(((X >> 3) ^ (Y >> 3)) & 1 ? 230 : 40);
  Out[3] = 255;
}
// Counts the full chain down to 1 x 1: 256 gives 8 + 1 = 9 levels.
uint32_t Levels() { return uint32_t(std::log2(kTexSize)) + 1; }

void OursFrame(benchmark::State& State) {
  Pinned([&] {
    std::vector<uint8_t> Fifo(0x10000);
    GXInit(Fifo.data(), uint32_t(Fifo.size()));
    GXSetBackEnd(&GXGetSoftBackEnd());
    GXSoftSetThreads(2);
    std::vector<std::vector<uint8_t>> Images(3);
    GXTexObj Tex[3];
    for (uint32_t N = 0; N < 3; ++N) {
      size_t Bytes = 0;
      // The same level sizes are summed here and added to Offset below, so the levels lie back to
      // back and exactly fill the image.
      for (uint32_t L = 0, Size = kTexSize; L < Levels(); ++L, Size /= 2) Bytes += GXGetLevelSize(Size, Size, GX_TF_RGBA8);
      Images[N].resize(Bytes);
      size_t Offset = 0;
      for (uint32_t L = 0, Size = kTexSize; L < Levels(); ++L, Size /= 2) {
        std::vector<uint8_t> Rgba(size_t(Size) * Size * 4);
        for (uint32_t Y = 0; Y < Size; ++Y)
          for (uint32_t X = 0; X < Size; ++X) TexelOf(N, L, X, Y, &Rgba[(size_t(Y) * Size + X) * 4]);
        GXEncodeTexels(Rgba.data(), Size, Size, GX_TF_RGBA8, Images[N].data() + Offset);
        Offset += GXGetLevelSize(Size, Size, GX_TF_RGBA8);
      }
      GXInitTexObj(&Tex[N], Images[N].data(), kTexSize, kTexSize, GX_TF_RGBA8, GX_REPEAT, GX_REPEAT, GX_TRUE);
      // Trilinear minification and linear magnification over levels 0 to 8, the counterpart of the
      // filters PeerFrame sets.
      GXInitTexObjLOD(&Tex[N], GX_LIN_MIP_LIN, GX_LINEAR, 0, float(Levels() - 1), 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
      GXLoadTexObj(&Tex[N], GXTexMapID(N));
    }
    Mtx44 P = {};
    // Maps pixels to clip space with Y pointing down: X = 0, 320, 640 become -1, 0, 1, and Y = 0
    // becomes 1, the top edge.
    P[0][0] = 2.0f / kWidth, P[0][3] = -1;
    P[1][1] = -2.0f / kHeight, P[1][3] = 1;
    P[2][2] = 1, P[3][3] = 1;
    GXSetProjection(P, GX_ORTHOGRAPHIC);
    GXSetViewport(0, 0, kWidth, kHeight, 0, 1);
    GXSetScissor(0, 0, kWidth, kHeight);
    GXSetCullMode(GX_CULL_NONE);
    GXClearVtxDesc();
    // Position, colour and texture coordinate are all sent inline, so the calls between GXBegin
    // and GXEnd must supply them in this order and in the formats set below.
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    GXSetNumChans(1);
    // Lighting is off and the material comes from the vertex, so the vertex colour reaches the TEV
    // stages unchanged.
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetNumTevStages(3);
    // Stage 0 multiplies its texture by the vertex colour and each later stage multiplies by the
    // previous result, giving the same product of four factors as the fragment shader.
    for (uint32_t N = 0; N < 3; ++N) {
      GXSetTevOrder(GXTevStageID(N), GX_TEXCOORD0, GXTexMapID(N), GX_COLOR0A0);
      GXSetTevOp(GXTevStageID(N), GX_MODULATE);
    }
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    GXSetCopyClear({20, 30, 40, 255}, 0xFFFFFF);
    GXSetDispCopySrc(0, 0, kWidth, kHeight);
    GXSetDispCopyDst(kWidth, kHeight);
    std::vector<uint8_t> Xfb(size_t(kWidth) * kHeight * 2);
    // The GX_TRUE clears the frame buffer after copying. This copy exists for that clear: it
    // prepares the first timed frame, as the copy at the end of each frame prepares the next.
    GXCopyDisp(Xfb.data(), GX_TRUE);
    const std::vector<FSceneVertex>& V = Scene();
    for (auto _ : State) {
      // kTriangles must be a multiple of kBatch, or the last batch would read past the vertices. A
      // batch sends 3,000 vertices, and kBatch * 3 has to fit GXBegin's 16-bit count.
      for (uint32_t First = 0; First < kTriangles; First += kBatch) {
        GXBegin(GX_TRIANGLES, GX_VTXFMT0, uint16_t(kBatch * 3));
        for (uint32_t I = First * 3; I < (First + kBatch) * 3; ++I) {
          GXPosition3f32(V[I].X, V[I].Y, V[I].Z);
          GXColor4u8(V[I].Rgba[0], V[I].Rgba[1], V[I].Rgba[2], V[I].Rgba[3]);
          GXTexCoord2f32(V[I].S, V[I].T);
        }
        GXEnd();
      }
      GXCopyDisp(Xfb.data(), GX_TRUE);
      // Waits until the drawing is done, so that the frame's full cost falls inside the timed
      // iteration.
      GXDrawDone();
    }
    GXSetBackEnd(nullptr);
  });
}

#ifdef VMO_BENCH_EGL
// The 640 and 480 are kWidth and kHeight written out, and must change with them. Y is flipped as
// in the GX projection.
const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 Position;
layout(location = 1) in vec4 Color;
layout(location = 2) in vec2 TexCoord;
out vec4 VColor;
out vec2 VTex;
void main() {
  gl_Position = vec4(Position.x * 2.0 / 640.0 - 1.0, 1.0 - Position.y * 2.0 / 480.0, -Position.z * 2.0 - 1.0, 1.0);
  VColor = Color;
  VTex = TexCoord;
})";
const char* kFragmentShader = R"(#version 330 core
in vec4 VColor;
in vec2 VTex;
uniform sampler2D Tex0, Tex1, Tex2;
out vec4 Out;
void main() { Out = VColor * texture(Tex0, VTex) * texture(Tex1, VTex) * texture(Tex2, VTex); })";

#endif

void PeerFrame(benchmark::State& State) {
#ifndef VMO_BENCH_EGL
  State.SkipWithError("built without EGL (libegl-dev, libgl-dev)");
#else
  Pinned([&] {
    FGLTarget Target;
    std::string Why;
    if (!Target.Open(&Why)) {
      State.SkipWithError(Why.c_str());
      // Leaves only the lambda, so Pinned still restores the affinity.
      return;
    }
    const GLuint Program = LinkProgram(kVertexShader, kFragmentShader);
    GLuint Textures[3];
    glGenTextures(3, Textures);
    for (uint32_t N = 0; N < 3; ++N) {
      glActiveTexture(GL_TEXTURE0 + N);
      glBindTexture(GL_TEXTURE_2D, Textures[N]);
      // Every level down to 1 x 1 is supplied, because a mipmapped filter needs a complete chain
      // to sample the texture. The wrap mode is left at OpenGL's default, repeat, which matches
      // GX_REPEAT.
      for (uint32_t L = 0, Size = kTexSize; L < Levels(); ++L, Size /= 2) {
        std::vector<uint8_t> Rgba(size_t(Size) * Size * 4);
        for (uint32_t Y = 0; Y < Size; ++Y)
          for (uint32_t X = 0; X < Size; ++X) TexelOf(N, L, X, Y, &Rgba[(size_t(Y) * Size + X) * 4]);
        glTexImage2D(GL_TEXTURE_2D, GLint(L), GL_RGBA8, GLsizei(Size), GLsizei(Size), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     Rgba.data());
      }
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      const char* Names[3] = {"Tex0", "Tex1", "Tex2"};
      // Sets a uniform of the program in use, so it relies on LinkProgram having left Program
      // current.
      glUniform1i(glGetUniformLocation(Program, Names[N]), GLint(N));
    }
    const std::vector<FSceneVertex>& V = Scene();
    // Has to come before the attribute pointers, which record the buffer and vertex array bound at
    // the time of the call.
    UploadVertices(V.data(), V.size() * sizeof(FSceneVertex));
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(FSceneVertex), nullptr);
    // GL_TRUE scales the bytes from 0 ... 255 to 0 ... 1, so that the colour works as a factor in
    // the shader.
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(FSceneVertex),
                          reinterpret_cast<void*>(offsetof(FSceneVertex, Rgba)));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(FSceneVertex),
                          reinterpret_cast<void*>(offsetof(FSceneVertex, S)));
    for (GLuint A = 0; A < 3; ++A) glEnableVertexAttribArray(A);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glClearColor(20 / 255.0f, 30 / 255.0f, 40 / 255.0f, 1);
    uint8_t Pixel[4];
    for (auto _ : State) {
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      for (uint32_t First = 0; First < kTriangles; First += kBatch) glDrawArrays(GL_TRIANGLES, GLint(First * 3), kBatch * 3);
      // Reading back even one pixel forces the queued drawing to finish; without it the loop would
      // mostly time the submission of commands.
      glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, Pixel);  // waits for the frame
    }
    Target.Close();
  });
#endif
}


// The test map's frame (Tests/Support/GXFixtures/TestMapFrame.h) through the GX
// render device: Lock, the setters, DrawIndexedPrimitive per section, Unlock, then
// the display copy and the wait for GX that end a frame. The device, its viewport
// and GX are set up once per process.
struct FTestMapGX {
  UGXRenderDevice* Device = nullptr;
  UViewport* Viewport = nullptr;
  FTestMapFrame* Frame = nullptr;
  // A member, not a local as in OursFrame, because the device outlives a single benchmark run.
  std::vector<uint8_t> Fifo = std::vector<uint8_t>(0x10000);
  std::vector<uint8_t> Xfb = std::vector<uint8_t>(size_t(kWidth) * kHeight * 2);

  // GX started on Back, the frame drawn and ended once.
  bool Begin(benchmark::State& State, GXBackEnd* Back) {
    FString Error;
    Frame = FTestMapFrame::Get(&Error);
    if (!Frame) {
      State.SkipWithError(*FString::Printf("the test map did not load: %s", *Error));
      return false;
    }
    // GX is started again on each Begin, since the back end differs between the two sides; only
    // the block under !Device runs once.
    GXInit(Fifo.data(), uint32_t(Fifo.size()));
    GXSetBackEnd(Back);
    GXSoftSetThreads(2);
    if (!Device) {
      MallocMEM1.Init();  // the device's vertex ring comes from it
      Device = ConstructObject<UGXRenderDevice>(UGXRenderDevice::StaticClass(), UObject::GetTransientPackage());
      Viewport = ConstructObject<UViewport>(UViewport::StaticClass(), UObject::GetTransientPackage());
      // Rooted so that garbage collection does not take the objects, which only this struct's
      // plain pointers hold.
      Device->AddToRoot();
      Viewport->AddToRoot();
      Viewport->SizeX = kWidth, Viewport->SizeY = kHeight;
    }
    Device->Init();
    GXSetViewport(0, 0, kWidth, kHeight, 0, 1);
    GXSetScissor(0, 0, kWidth, kHeight);
    GXSetDispCopySrc(0, 0, kWidth, kHeight);
    GXSetDispCopyDst(kWidth, kHeight);
    // For the software side this is an untimed first frame, whose copy also clears the buffer for
    // the next one. For the peer it is the one frame that gets recorded.
    DrawFrame();
    return true;
  }
  void DrawFrame() {
    Frame->Draw(Device, Viewport);
    GXCopyDisp(Xfb.data(), GX_TRUE);
    GXDrawDone();
  }
  void End() {
    // Needs a Begin that succeeded, as Device is null before the first one. The flush comes while
    // the back end is still set.
    Device->FlushDevice(Viewport);
    GXSetBackEnd(nullptr);
  }
};

FTestMapGX& TestMapGX() {
  // Shared by both test map cases and never deleted, so no destructor runs at exit.
  static FTestMapGX* GX = new FTestMapGX;
  return *GX;
}

void OursTestMapFrame(benchmark::State& State) {
  Pinned([&] {
    FTestMapGX& GX = TestMapGX();
    // Begin has already reported the reason to State, and End must not follow a Begin that failed.
    if (!GX.Begin(State, &GXGetSoftBackEnd())) return;
    for (auto _ : State) GX.DrawFrame();
    GX.End();
  });
}

void PeerTestMapFrame(benchmark::State& State) {
#ifndef VMO_BENCH_EGL
  State.SkipWithError("built without EGL (libegl-dev, libgl-dev)");
#else
  Pinned([&] {
    // The frame's GX draws, recorded once.
    GXRecordingBackEnd Recorded;
    FTestMapGX& GX = TestMapGX();
    if (!GX.Begin(State, &Recorded)) return;
    // Detaches GX from Recorded, a local of this body; the draws stay in it for Capture.
    GX.End();
    FGLTarget Target;
    std::string Why;
    if (!Target.Open(&Why)) {
      State.SkipWithError(Why.c_str());
      return;
    }
    FPeerFrames Frame;
    // Follows Target.Open because Capture makes textures and so needs the context. This is the
    // only capture, which is why the loop draws frame 0.
    Frame.Capture(Recorded);
    Frame.Upload();
    for (auto _ : State) Frame.Draw(0);
    State.counters["triangles"] = double(Frame.NumTriangles());
    Target.Close();
  });
#endif
}

}  // namespace

void RegisterGXBenchmarks() {
  // The 30k and the 3 in the label are written by hand and must follow kTriangles and the number
  // of textures.
  AddBenchPair("GX frame: 30k triangles, 3 textures", "llvmpipe GL 3.3", 1, OursFrame, PeerFrame, 2.0, 0, true);
  AddBenchPair("GX device: test map frame (21k triangles)", "llvmpipe GL 3.3", 1, OursTestMapFrame, PeerTestMapFrame,
               2.0, 0, true);
}
