// The GX cases' peer, Mesa's software OpenGL (llvmpipe through surfaceless EGL,
// OpenGL 3.3), and the pinning both sides run under: the GX draws of a frame,
// captured through the recording back end, drawn again by llvmpipe with the same
// triangles, textures, filters, depth and blending.
#pragma once

#include <sched.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <string>
#include <vector>

#ifdef VMO_BENCH_EGL
#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/glcorearb.h>
#endif

class GXRecordingBackEnd;

// The frame both sides draw.
constexpr uint32_t kPeerWidth = 640, kPeerHeight = 480;

// The two CPUs the frame rows run on: 0 and 1, or the pair VMO_BENCH_CPUS names
// ("2,3"), so that two people on one machine can measure side by side.
inline cpu_set_t BenchCpus() {
  int First = 0, Second = 1;
  if (const char* Env = std::getenv("VMO_BENCH_CPUS")) {
    int A = 0, B = 0;
    if (std::sscanf(Env, "%d,%d", &A, &B) == 2 && A >= 0 && B >= 0 && A < CPU_SETSIZE && B < CPU_SETSIZE) {
      First = A;
      Second = B;
    }
  }
  cpu_set_t Two;
  CPU_ZERO(&Two);
  CPU_SET(First, &Two);
  CPU_SET(Second, &Two);
  return Two;
}

// Runs the body pinned to the bench's two CPUs (when the machine has them), then
// restores the affinity.
template <typename F>
void Pinned(F&& Body) {
  cpu_set_t Old;
  sched_getaffinity(0, sizeof(Old), &Old);
  const cpu_set_t Two = BenchCpus();
  const bool Set = sched_setaffinity(0, sizeof(Two), &Two) == 0;
  Body();
  if (Set) sched_setaffinity(0, sizeof(Old), &Old);
}

#ifdef VMO_BENCH_EGL
// A surfaceless OpenGL 3.3 core context on llvmpipe with two threads, drawing
// into a kPeerWidth x kPeerHeight RGBA8 colour and 24-bit depth framebuffer. Open
// gives the reason when there is none.
struct FGLTarget {
  EGLDisplay Display = nullptr;
  EGLContext Context = EGL_NO_CONTEXT;
  bool Open(std::string* Error);
  void Close();
};

// Bytes of vertices into a vertex buffer, bound with a vertex array of its own.
void UploadVertices(const void* Data, size_t Bytes);
// A program of the two shaders, linked and in use.
GLuint LinkProgram(const char* VertexSource, const char* FragmentSource);

// Captured frames as llvmpipe draws them: the recorded draws as triangle lists,
// their positions taken to clip space and their texture coordinates through the
// draw's texture matrices on the processor; each draw the product of the textures
// its TEV stages read (the first kPeerMaxTextures of them, each through its stage's
// coordinates; white when none is read) times the material colour, with GX's
// blending, depth test and colour, alpha and depth updates. GX's clip depth (-w ... 0) becomes
// OpenGL's (-w ... w).
class FPeerFrames {
public:
  // Appends the recorded draws as one more frame (needs the context: the
  // textures are made here, one per GX image).
  void Capture(const GXRecordingBackEnd& Recorded);
  // The vertices into a buffer and the program in use; once, after the captures.
  void Upload();
  // Draws frame I (cleared first) and waits for it.
  void Draw(size_t I) const;
  size_t NumFrames() const { return FrameEnds.size(); }
  size_t NumTriangles() const;

  // The textures a draw reads at most (the frames' lightmapped surfaces read two).
  static constexpr int kPeerMaxTextures = 2;

private:
  struct FVertex {
    float Clip[4];
    float St[kPeerMaxTextures][2];
  };
  struct FDraw {
    GLint First;
    GLsizei Count;
    int NumTextures;  // 1 ... kPeerMaxTextures (white when the draw reads none)
    GLuint Textures[kPeerMaxTextures];
    float Color[4];
    bool Blend, DepthTest, DepthWrite, ColorWrite, AlphaWrite;
    GLenum Src, Dst, DepthFunc;
  };
  std::vector<FVertex> Vertices;
  std::vector<FDraw> Draws;
  std::vector<size_t> FrameEnds;  // one past each frame's last draw
  std::vector<std::pair<const uint8_t*, GLuint>> Textures;  // by GX image
  GLuint White = 0;  // for draws that read no texture
  // One program per texture count; ColorAt[N - 1] is its colour's uniform.
  GLuint Programs[kPeerMaxTextures] = {};
  GLint ColorAt[kPeerMaxTextures] = {};
};
#endif
