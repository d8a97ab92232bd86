// The software GX back end against Mesa's software OpenGL (llvmpipe, through
// surfaceless EGL, OpenGL 3.3): one frame of a synthetic scene at 640x480 of 30,000
// textured, blended, depth-tested triangles with about 3x overdraw and three
// bilinear mipmapped textures. Both sides run on the same two processors (CPUs 0
// and 1; llvmpipe with LP_NUM_THREADS=2, ours with two band threads); the table
// compares wall time per frame. A second case draws the sample disc's test map
// (Tests/Support/GXFixtures/TestMapFrame.h) through the GX render device, against
// llvmpipe drawing the same triangles.
#include "Bench/BenchPairs.h"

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

#include <sched.h>

#include <cmath>
#include <cstdint>
#include <cstddef>
#include <cstdlib>
#include <utility>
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
// A surfaceless OpenGL 3.3 core context on llvmpipe with two threads, drawing
// into a 640x480 RGBA8 colour and 24-bit depth framebuffer. Open skips the case
// with the reason when there is none.
struct FGLTarget {
  EGLDisplay Display = nullptr;
  EGLContext Context = EGL_NO_CONTEXT;

  bool Open(benchmark::State& State) {
    setenv("LP_NUM_THREADS", "2", 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    auto GetPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    Display = GetPlatformDisplay ? GetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr)
                                 : nullptr;
    if (!Display || !eglInitialize(Display, nullptr, nullptr)) {
      State.SkipWithError("no surfaceless EGL display (libegl-mesa0, libgl1-mesa-dri)");
      return false;
    }
    eglBindAPI(EGL_OPENGL_API);
    const EGLint ConfigAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig Config;
    EGLint Configs = 0;
    eglChooseConfig(Display, ConfigAttribs, &Config, 1, &Configs);
    const EGLint ContextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    Context = eglCreateContext(Display, Configs ? Config : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, ContextAttribs);
    if (Context == EGL_NO_CONTEXT || !eglMakeCurrent(Display, EGL_NO_SURFACE, EGL_NO_SURFACE, Context)) {
      State.SkipWithError("no OpenGL 3.3 context");
      eglTerminate(Display);
      return false;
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
    return true;
  }
  void Close() {
    eglMakeCurrent(Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(Display, Context);
    eglTerminate(Display);
  }
};

// Bytes of vertices into a vertex buffer, bound with a vertex array of its own.
void UploadVertices(const void* Data, size_t Bytes) {
  GLuint Vao, Vbo;
  glGenVertexArrays(1, &Vao);
  glBindVertexArray(Vao);
  glGenBuffers(1, &Vbo);
  glBindBuffer(GL_ARRAY_BUFFER, Vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(Bytes), Data, GL_STATIC_DRAW);
}

GLuint LinkProgram(const char* VertexSource, const char* FragmentSource) {
  GLuint Program = glCreateProgram();
  glAttachShader(Program, Compile(GL_VERTEX_SHADER, VertexSource));
  glAttachShader(Program, Compile(GL_FRAGMENT_SHADER, FragmentSource));
  glLinkProgram(Program);
  glUseProgram(Program);
  return Program;
}
#endif

void PeerFrame(benchmark::State& State) {
#ifndef VMO_BENCH_EGL
  State.SkipWithError("built without EGL (libegl-dev, libgl-dev)");
#else
  Pinned([&] {
    FGLTarget Target;
    if (!Target.Open(State)) return;
    const GLuint Program = LinkProgram(kVertexShader, kFragmentShader);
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
    UploadVertices(V.data(), V.size() * sizeof(FSceneVertex));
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
    GXInit(Fifo.data(), uint32_t(Fifo.size()));
    GXSetBackEnd(Back);
    GXSoftSetThreads(2);
    if (!Device) {
      MallocMEM1.Init();  // the device's vertex ring comes from it
      Device = ConstructObject<UGXRenderDevice>(UGXRenderDevice::StaticClass(), UObject::GetTransientPackage());
      Viewport = ConstructObject<UViewport>(UViewport::StaticClass(), UObject::GetTransientPackage());
      Device->AddToRoot();
      Viewport->AddToRoot();
      Viewport->SizeX = kWidth, Viewport->SizeY = kHeight;
    }
    Device->Init();
    GXSetViewport(0, 0, kWidth, kHeight, 0, 1);
    GXSetScissor(0, 0, kWidth, kHeight);
    GXSetDispCopySrc(0, 0, kWidth, kHeight);
    GXSetDispCopyDst(kWidth, kHeight);
    DrawFrame();
    return true;
  }
  void DrawFrame() {
    Frame->Draw(Device, Viewport);
    GXCopyDisp(Xfb.data(), GX_TRUE);
    GXDrawDone();
  }
  void End() {
    Device->FlushDevice(Viewport);
    GXSetBackEnd(nullptr);
  }
};

FTestMapGX& TestMapGX() {
  static FTestMapGX* GX = new FTestMapGX;
  return *GX;
}

void OursTestMapFrame(benchmark::State& State) {
  Pinned([&] {
    FTestMapGX& GX = TestMapGX();
    if (!GX.Begin(State, &GXGetSoftBackEnd())) return;
    for (auto _ : State) GX.DrawFrame();
    GX.End();
  });
}

#ifdef VMO_BENCH_EGL
// The peer's copy of the frame: the triangles GX drew (captured once through the
// recording back end), their positions taken to clip space and their texture
// coordinates through the draw's texture matrix on the processor, so llvmpipe
// rasterises the same triangles with the same textures, filters, depth and
// blending. GX's clip depth (-w ... 0) becomes OpenGL's (-w ... w).
struct FPeerVertex {
  float Clip[4];
  float S, T;
};
struct FPeerDraw {
  GLint First;
  GLsizei Count;
  GLuint Texture;
  float Color[4];
  bool Blend, DepthTest, DepthWrite;
  GLenum Src, Dst, DepthFunc;
};

GLenum GLBlendFactor(uint8_t Factor, bool Source) {
  switch (Factor) {
    case GX_BL_ZERO: return GL_ZERO;
    case GX_BL_ONE: return GL_ONE;
    case GX_BL_SRCCLR: return Source ? GL_DST_COLOR : GL_SRC_COLOR;
    case GX_BL_INVSRCCLR: return Source ? GL_ONE_MINUS_DST_COLOR : GL_ONE_MINUS_SRC_COLOR;
    case GX_BL_SRCALPHA: return GL_SRC_ALPHA;
    case GX_BL_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case GX_BL_DSTALPHA: return GL_DST_ALPHA;
    default: return GL_ONE_MINUS_DST_ALPHA;
  }
}
GLint GLFilter(uint8_t Filter) {
  const GLint Filters[] = {GL_NEAREST, GL_LINEAR, GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST,
                           GL_NEAREST_MIPMAP_LINEAR, GL_LINEAR_MIPMAP_LINEAR};
  return Filter < 6 ? Filters[Filter] : GL_LINEAR;
}
GLint GLWrap(uint8_t Wrap) { return Wrap == GX_CLAMP ? GL_CLAMP_TO_EDGE : Wrap == GX_MIRROR ? GL_MIRRORED_REPEAT : GL_REPEAT; }

// The texture a draw reads, decoded level by level into an OpenGL texture (one
// per GX image).
GLuint PeerTexture(const GXTexelReader& Reader, std::vector<std::pair<const uint8_t*, GLuint>>& Made) {
  for (const auto& [Image, Name] : Made)
    if (Image == Reader.Fields().Image) return Name;
  GLuint Name;
  glGenTextures(1, &Name);
  glBindTexture(GL_TEXTURE_2D, Name);
  for (uint32_t L = 0; L < Reader.NumLevels(); ++L) {
    const uint32_t W = Reader.LevelWidth(L), H = Reader.LevelHeight(L);
    std::vector<uint8_t> Rgba(size_t(W) * H * 4);
    for (uint32_t Y = 0; Y < H; ++Y)
      for (uint32_t X = 0; X < W; ++X) {
        const GXColor C = Reader.Fetch(L, int32_t(X), int32_t(Y));
        uint8_t* P = &Rgba[(size_t(Y) * W + X) * 4];
        P[0] = C.r, P[1] = C.g, P[2] = C.b, P[3] = C.a;
      }
    glTexImage2D(GL_TEXTURE_2D, GLint(L), GL_RGBA8, GLsizei(W), GLsizei(H), 0, GL_RGBA, GL_UNSIGNED_BYTE, Rgba.data());
  }
  const GXTexObjFields& F = Reader.Fields();
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(Reader.NumLevels() - 1));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLFilter(F.MinFilter));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GLFilter(F.MagFilter));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GLWrap(F.WrapS));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GLWrap(F.WrapT));
  Made.push_back({F.Image, Name});
  return Name;
}

// The recorded draws as triangle lists and their states.
void CapturePeerFrame(const GXRecordingBackEnd& Recorded, std::vector<FPeerVertex>& Vertices,
                      std::vector<FPeerDraw>& Draws) {
  std::vector<std::pair<const uint8_t*, GLuint>> Made;
  for (const GXRecordingBackEnd::Draw& D : Recorded.Draws) {
    const GXState& S = D.State;
    auto Convert = [&S](const GXVertex& V) {
      const float* P = V.Position;
      float Eye[3];
      for (int r = 0; r < 3; ++r) {
        const float* Row = S.MatrixMemory[V.PosMtxIndex + r];
        Eye[r] = Row[0] * P[0] + Row[1] * P[1] + Row[2] * P[2] + Row[3];
      }
      FPeerVertex Out;
      for (int r = 0; r < 4; ++r)
        Out.Clip[r] = S.Projection[r][0] * Eye[0] + S.Projection[r][1] * Eye[1] + S.Projection[r][2] * Eye[2] +
                      S.Projection[r][3];
      Out.Clip[2] = 2 * Out.Clip[2] + Out.Clip[3];
      const float* St = V.TexCoord[0];
      Out.S = St[0], Out.T = St[1];
      const uint8_t Slot = S.TexGen[0].Mtx;
      if (Slot != GX_IDENTITY) {
        const float* R0 = S.MatrixMemory[Slot];
        const float* R1 = S.MatrixMemory[Slot + 1];
        Out.S = R0[0] * St[0] + R0[1] * St[1] + R0[2] + R0[3];
        Out.T = R1[0] * St[0] + R1[1] * St[1] + R1[2] + R1[3];
      }
      return Out;
    };
    FPeerDraw Draw;
    Draw.First = GLint(Vertices.size());
    const size_t N = D.Vertices.size();
    auto Tri = [&](size_t A, size_t B, size_t C) {
      Vertices.push_back(Convert(D.Vertices[A]));
      Vertices.push_back(Convert(D.Vertices[B]));
      Vertices.push_back(Convert(D.Vertices[C]));
    };
    switch (D.Primitive) {
      case GX_TRIANGLES: for (size_t i = 0; i + 2 < N; i += 3) Tri(i, i + 1, i + 2); break;
      case GX_TRIANGLESTRIP: for (size_t i = 0; i + 2 < N; ++i) i % 2 ? Tri(i + 1, i, i + 2) : Tri(i, i + 1, i + 2); break;
      case GX_TRIANGLEFAN: for (size_t i = 1; i + 1 < N; ++i) Tri(0, i, i + 1); break;
      case GX_QUADS: for (size_t i = 0; i + 3 < N; i += 4) Tri(i, i + 1, i + 2), Tri(i, i + 2, i + 3); break;
      default: break;
    }
    Draw.Count = GLsizei(Vertices.size()) - Draw.First;
    const uint8_t Map = S.Tev[0].TexMap;
    Draw.Texture = Map < GX_MAX_TEXMAP && D.Maps[Map] ? PeerTexture(*D.Maps[Map], Made) : 0;
    const GXColor C = S.MatColor[0];
    Draw.Color[0] = C.r / 255.f, Draw.Color[1] = C.g / 255.f, Draw.Color[2] = C.b / 255.f, Draw.Color[3] = C.a / 255.f;
    Draw.Blend = S.BlendMode == GX_BM_BLEND;
    Draw.Src = GLBlendFactor(S.BlendSrc, true);
    Draw.Dst = GLBlendFactor(S.BlendDst, false);
    Draw.DepthTest = S.ZCompareEnable != 0;
    Draw.DepthWrite = S.ZUpdateEnable != 0;
    Draw.DepthFunc = GLenum(GL_NEVER + S.ZCompareFunc);  // both lists run never, less, equal, ... always
    if (Draw.Count > 0) Draws.push_back(Draw);
  }
}

const char* kTestMapVertexShader = R"(#version 330 core
layout(location = 0) in vec4 Clip;
layout(location = 1) in vec2 TexCoord;
out vec2 VTex;
void main() {
  gl_Position = Clip;
  VTex = TexCoord;
})";
const char* kTestMapFragmentShader = R"(#version 330 core
in vec2 VTex;
uniform sampler2D Tex0;
uniform vec4 Color;
out vec4 Out;
void main() { Out = Color * texture(Tex0, VTex); })";
#endif

void PeerTestMapFrame(benchmark::State& State) {
#ifndef VMO_BENCH_EGL
  State.SkipWithError("built without EGL (libegl-dev, libgl-dev)");
#else
  Pinned([&] {
    // The frame's GX draws, recorded once.
    GXRecordingBackEnd Recorded;
    FTestMapGX& GX = TestMapGX();
    if (!GX.Begin(State, &Recorded)) return;
    GX.End();
    FGLTarget Target;
    if (!Target.Open(State)) return;
    const GLuint Program = LinkProgram(kTestMapVertexShader, kTestMapFragmentShader);
    glUniform1i(glGetUniformLocation(Program, "Tex0"), 0);
    const GLint ColorAt = glGetUniformLocation(Program, "Color");
    std::vector<FPeerVertex> Vertices;
    std::vector<FPeerDraw> Draws;
    CapturePeerFrame(Recorded, Vertices, Draws);
    UploadVertices(Vertices.data(), Vertices.size() * sizeof(FPeerVertex));
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(FPeerVertex), nullptr);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(FPeerVertex), reinterpret_cast<void*>(offsetof(FPeerVertex, S)));
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glActiveTexture(GL_TEXTURE0);
    glClearColor(0, 0, 0, 0);
    uint8_t Pixel[4];
    for (auto _ : State) {
      glDepthMask(GL_TRUE);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      for (const FPeerDraw& D : Draws) {
        glBindTexture(GL_TEXTURE_2D, D.Texture);
        glUniform4fv(ColorAt, 1, D.Color);
        if (D.Blend) {
          glEnable(GL_BLEND);
          glBlendFunc(D.Src, D.Dst);
        } else {
          glDisable(GL_BLEND);
        }
        if (D.DepthTest) {
          glEnable(GL_DEPTH_TEST);
          glDepthFunc(D.DepthFunc);
        } else {
          glDisable(GL_DEPTH_TEST);
        }
        glDepthMask(D.DepthWrite ? GL_TRUE : GL_FALSE);
        glDrawArrays(GL_TRIANGLES, D.First, D.Count);
      }
      glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, Pixel);  // waits for the frame
    }
    State.counters["triangles"] = double(Vertices.size() / 3);
    Target.Close();
  });
#endif
}

}  // namespace

void RegisterGXBenchmarks() {
  AddBenchPair("GX frame: 30k triangles, 3 textures", "llvmpipe GL 3.3", 1, OursFrame, PeerFrame, 2.0, 0, true);
  AddBenchPair("GX device: test map frame (21k triangles)", "llvmpipe GL 3.3", 1, OursTestMapFrame, PeerTestMapFrame,
               2.0, 0, true);
}
