// The software GX back end against Mesa's software OpenGL (llvmpipe, through
// surfaceless EGL, OpenGL 3.3): one frame of a synthetic scene at 640x480 of 30,000
// textured, blended, depth-tested triangles with about 3x overdraw and three
// bilinear mipmapped textures. Both sides run on the same two processors (CPUs 0
// and 1; llvmpipe with LP_NUM_THREADS=2, ours with two band threads); the table
// compares wall time per frame.
#include "Bench/BenchPairs.h"

#include "Platform/GX/GX.h"
#include "Platform/GX/GXBackEnd.h"
#include "Platform/GX/GXTexture.h"
#include "Platform/GX/Soft/GXSoftBackEnd.h"

#include <sched.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#ifdef VMO_BENCH_EGL
#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/glcorearb.h>
#endif

namespace {

constexpr uint32_t kWidth = 640, kHeight = 480, kTriangles = 30000, kTexSize = 256, kBatch = 1000;

struct FSceneVertex {
  float X, Y, Z;
  uint8_t Rgba[4];
  float S, T;
};

// The scene: triangles of about 31 pixels each, spread evenly, so the frame is
// covered about three times; texture coordinates step about two texels a pixel, so
// the first mip level is read.
const std::vector<FSceneVertex>& Scene() {
  static const std::vector<FSceneVertex> Vertices = [] {
    std::vector<FSceneVertex> V;
    uint32_t Seed = 12345;
    auto Next = [&Seed] { return (Seed = Seed * 1664525u + 1013904223u) >> 8; };
    for (uint32_t I = 0; I < kTriangles; ++I) {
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
  Out[0] = uint8_t(X * (N + 1) + Level * 40);
  Out[1] = uint8_t(Y * (3 - N) + Level * 20);
  Out[2] = uint8_t(((X >> 3) ^ (Y >> 3)) & 1 ? 230 : 40);
  Out[3] = 255;
}
uint32_t Levels() { return uint32_t(std::log2(kTexSize)) + 1; }

// Runs the body pinned to CPUs 0 and 1 (when the machine has them), then restores
// the affinity.
template <typename F>
void Pinned(F&& Body) {
  cpu_set_t Old, Two;
  sched_getaffinity(0, sizeof(Old), &Old);
  CPU_ZERO(&Two);
  CPU_SET(0, &Two);
  CPU_SET(1, &Two);
  const bool Set = sched_setaffinity(0, sizeof(Two), &Two) == 0;
  Body();
  if (Set) sched_setaffinity(0, sizeof(Old), &Old);
}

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
      GXInitTexObjLOD(&Tex[N], GX_LIN_MIP_LIN, GX_LINEAR, 0, float(Levels() - 1), 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
      GXLoadTexObj(&Tex[N], GXTexMapID(N));
    }
    Mtx44 P = {};
    P[0][0] = 2.0f / kWidth, P[0][3] = -1;
    P[1][1] = -2.0f / kHeight, P[1][3] = 1;
    P[2][2] = 1, P[3][3] = 1;
    GXSetProjection(P, GX_ORTHOGRAPHIC);
    GXSetViewport(0, 0, kWidth, kHeight, 0, 1);
    GXSetScissor(0, 0, kWidth, kHeight);
    GXSetCullMode(GX_CULL_NONE);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetNumTevStages(3);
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
    GXCopyDisp(Xfb.data(), GX_TRUE);
    const std::vector<FSceneVertex>& V = Scene();
    for (auto _ : State) {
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
      GXDrawDone();
    }
    GXSetBackEnd(nullptr);
  });
}

#ifdef VMO_BENCH_EGL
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

GLuint Compile(GLenum Type, const char* Source) {
  GLuint S = glCreateShader(Type);
  glShaderSource(S, 1, &Source, nullptr);
  glCompileShader(S);
  return S;
}
#endif

void PeerFrame(benchmark::State& State) {
#ifndef VMO_BENCH_EGL
  State.SkipWithError("built without EGL (libegl-dev, libgl-dev)");
#else
  Pinned([&] {
    setenv("LP_NUM_THREADS", "2", 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    auto GetPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    EGLDisplay Display =
        GetPlatformDisplay ? GetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr) : nullptr;
    if (!Display || !eglInitialize(Display, nullptr, nullptr)) {
      State.SkipWithError("no surfaceless EGL display (libegl-mesa0, libgl1-mesa-dri)");
      return;
    }
    eglBindAPI(EGL_OPENGL_API);
    const EGLint ConfigAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig Config;
    EGLint Configs = 0;
    eglChooseConfig(Display, ConfigAttribs, &Config, 1, &Configs);
    const EGLint ContextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    EGLContext Context = eglCreateContext(Display, Configs ? Config : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, ContextAttribs);
    if (Context == EGL_NO_CONTEXT || !eglMakeCurrent(Display, EGL_NO_SURFACE, EGL_NO_SURFACE, Context)) {
      State.SkipWithError("no OpenGL 3.3 context");
      eglTerminate(Display);
      return;
    }
    GLuint Fbo, Color, Depth;
    glGenFramebuffers(1, &Fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, Fbo);
    glGenRenderbuffers(1, &Color);
    glBindRenderbuffer(GL_RENDERBUFFER, Color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, Color);
    glGenRenderbuffers(1, &Depth);
    glBindRenderbuffer(GL_RENDERBUFFER, Depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kWidth, kHeight);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, Depth);
    glViewport(0, 0, kWidth, kHeight);

    GLuint Program = glCreateProgram();
    glAttachShader(Program, Compile(GL_VERTEX_SHADER, kVertexShader));
    glAttachShader(Program, Compile(GL_FRAGMENT_SHADER, kFragmentShader));
    glLinkProgram(Program);
    glUseProgram(Program);
    GLuint Textures[3];
    glGenTextures(3, Textures);
    for (uint32_t N = 0; N < 3; ++N) {
      glActiveTexture(GL_TEXTURE0 + N);
      glBindTexture(GL_TEXTURE_2D, Textures[N]);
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
      glUniform1i(glGetUniformLocation(Program, Names[N]), GLint(N));
    }
    const std::vector<FSceneVertex>& V = Scene();
    GLuint Vao, Vbo;
    glGenVertexArrays(1, &Vao);
    glBindVertexArray(Vao);
    glGenBuffers(1, &Vbo);
    glBindBuffer(GL_ARRAY_BUFFER, Vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(V.size() * sizeof(FSceneVertex)), V.data(), GL_STATIC_DRAW);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(FSceneVertex), nullptr);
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
      glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, Pixel);  // waits for the frame
    }
    eglMakeCurrent(Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(Display, Context);
    eglTerminate(Display);
  });
#endif
}

}  // namespace

void RegisterGXBenchmarks() {
  AddBenchPair("GX frame: 30k triangles, 3 textures", "llvmpipe GL 3.3", 1, OursFrame, PeerFrame, 2.0, 0, true);
}
