/*
 * Replays recorded GX draws as OpenGL 3.3 draws into an offscreen framebuffer on a surfaceless EGL
 * context. FGLTarget::Open must come first, since capturing already creates GL textures. Each
 * Capture call appends one frame: it decodes the textures, transforms the vertices to clip space
 * on the CPU and reduces the GX state to an FDraw. Upload then builds the programs and sends the
 * vertices gathered so far in a single buffer, so it belongs after the last Capture. Draw replays
 * one frame from that buffer, relying on the vertex array that Upload leaves bound.
 */
#include "Bench/BenchGLPeer.h"

#ifdef VMO_BENCH_EGL
#include <cstdlib>
#include <iterator>
#include <utility>

#include "Platform/GX/GX.h"
#include "Platform/GX/GXBackEnd.h"
#include "Platform/GX/GXTexture.h"

namespace {

GLuint Compile(GLenum Type, const char* Source) {
  GLuint S = glCreateShader(Type);
  glShaderSource(S, 1, &Source, nullptr);
  glCompileShader(S);
  return S;
}

// GX gives one value to "source colour" and "destination colour": as a source factor it means the
// destination's colour, as a destination factor the source's. Hence the Source flag, so
// GX_BL_SRCCLR becomes GL_DST_COLOR on the source side. The alpha factors mean the same on both
// sides.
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
// The GX filter number is the index into the table, so the table's order matters. A number of 6 or
// more falls back to linear.
GLint GLFilter(uint8_t Filter) {
  const GLint Filters[] = {GL_NEAREST, GL_LINEAR, GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST,
                           GL_NEAREST_MIPMAP_LINEAR, GL_LINEAR_MIPMAP_LINEAR};
  return Filter < 6 ? Filters[Filter] : GL_LINEAR;
}
GLint GLWrap(uint8_t Wrap) { return Wrap == GX_CLAMP ? GL_CLAMP_TO_EDGE : Wrap == GX_MIRROR ? GL_MIRRORED_REPEAT : GL_REPEAT; }

// The texture a draw reads, decoded level by level into an OpenGL texture (one
// per GX image).
GLuint PeerTexture(const GXTexelReader& Reader, std::vector<std::pair<const uint8_t*, GLuint>>& Made) {
  // Textures are matched by image address alone, so an image met again, in this frame or a later
  // one, reuses its GL name along with the filters and wraps set when it was first made.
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
        // Rows are packed without padding, four bytes a texel: in a level 8 wide, texel (3, 2)
        // starts at byte (2 * 8 + 3) * 4 = 76.
        uint8_t* P = &Rgba[(size_t(Y) * W + X) * 4];
        P[0] = C.r, P[1] = C.g, P[2] = C.b, P[3] = C.a;
      }
    glTexImage2D(GL_TEXTURE_2D, GLint(L), GL_RGBA8, GLsizei(W), GLsizei(H), 0, GL_RGBA, GL_UNSIGNED_BYTE, Rgba.data());
  }
  const GXTexObjFields& F = Reader.Fields();
  // OpenGL otherwise expects a mipmap chain down to 1 x 1, and a texture whose chain stops earlier
  // counts as incomplete under a mipmap filter. With 3 levels the last one allowed is 2.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(Reader.NumLevels() - 1));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLFilter(F.MinFilter));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GLFilter(F.MagFilter));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GLWrap(F.WrapS));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GLWrap(F.WrapT));
  Made.push_back({F.Image, Name});
  return Name;
}

// The captured draws' shaders: N textures, each through its own coordinates,
// times the colour.
const char* const kCapturedVertexShader = R"(#version 330 core
layout(location = 0) in vec4 Clip;
layout(location = 1) in vec2 TexCoord0;
layout(location = 2) in vec2 TexCoord1;
out vec2 VTex0;
out vec2 VTex1;
void main() {
  gl_Position = Clip;
  VTex0 = TexCoord0;
  VTex1 = TexCoord1;
})";
const char* const kCapturedFragmentShaders[] = {R"(#version 330 core
in vec2 VTex0;
uniform sampler2D Tex0;
uniform vec4 Color;
out vec4 Out;
void main() { Out = Color * texture(Tex0, VTex0); })",
                                                 R"(#version 330 core
in vec2 VTex0;
in vec2 VTex1;
uniform sampler2D Tex0;
uniform sampler2D Tex1;
uniform vec4 Color;
out vec4 Out;
void main() { Out = Color * texture(Tex0, VTex0) * texture(Tex1, VTex1); })"};
// Programs are chosen by texture count minus one, so there must be one fragment shader for each
// count from 1 to kPeerMaxTextures.
static_assert(std::size(kCapturedFragmentShaders) == FPeerFrames::kPeerMaxTextures);

}  // namespace

bool FGLTarget::Open(std::string* Error) {
  // Mesa reads these variables when the driver loads, so they are set before the first EGL call.
  // They select the software rasteriser with two threads, replacing values already in the
  // environment.
  setenv("LP_NUM_THREADS", "2", 1);
  setenv("GALLIUM_DRIVER", "llvmpipe", 1);
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  auto GetPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  Display = GetPlatformDisplay ? GetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr)
                               : nullptr;
  if (!Display || !eglInitialize(Display, nullptr, nullptr)) {
    *Error = "no surfaceless EGL display (libegl-mesa0, libgl1-mesa-dri)";
    return false;
  }
  // EGL creates OpenGL ES contexts unless told otherwise, so this must precede eglCreateContext.
  eglBindAPI(EGL_OPENGL_API);
  const EGLint ConfigAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
  EGLConfig Config;
  EGLint Configs = 0;
  eglChooseConfig(Display, ConfigAttribs, &Config, 1, &Configs);
  const EGLint ContextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                   EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
  // If no config matched, Config was never filled in, so the context is asked for without one.
  Context = eglCreateContext(Display, Configs ? Config : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, ContextAttribs);
  if (Context == EGL_NO_CONTEXT || !eglMakeCurrent(Display, EGL_NO_SURFACE, EGL_NO_SURFACE, Context)) {
    *Error = "no OpenGL 3.3 context";
    eglTerminate(Display);
    return false;
  }
  // The context has no surface and so no default framebuffer. This one stays bound and receives
  // all the drawing; its objects go with the context.
  GLuint Fbo, Color, Depth;
  glGenFramebuffers(1, &Fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, Fbo);
  glGenRenderbuffers(1, &Color);
  glBindRenderbuffer(GL_RENDERBUFFER, Color);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kPeerWidth, kPeerHeight);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, Color);
  glGenRenderbuffers(1, &Depth);
  glBindRenderbuffer(GL_RENDERBUFFER, Depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kPeerWidth, kPeerHeight);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, Depth);
  glViewport(0, 0, kPeerWidth, kPeerHeight);
  return true;
}

void FGLTarget::Close() {
  // A context that is still current is not destroyed until it is released, so it is released
  // first.
  eglMakeCurrent(Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(Display, Context);
  eglTerminate(Display);
}

// Leaves the new vertex array and buffer bound, because the caller's glVertexAttribPointer calls
// record into them.
void UploadVertices(const void* Data, size_t Bytes) {
  GLuint Vao, Vbo;
  glGenVertexArrays(1, &Vao);
  glBindVertexArray(Vao);
  glGenBuffers(1, &Vbo);
  glBindBuffer(GL_ARRAY_BUFFER, Vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(Bytes), Data, GL_STATIC_DRAW);
}

// Leaves the program in use, so the caller can set uniforms straight away.
GLuint LinkProgram(const char* VertexSource, const char* FragmentSource) {
  GLuint Program = glCreateProgram();
  glAttachShader(Program, Compile(GL_VERTEX_SHADER, VertexSource));
  glAttachShader(Program, Compile(GL_FRAGMENT_SHADER, FragmentSource));
  glLinkProgram(Program);
  glUseProgram(Program);
  return Program;
}

void FPeerFrames::Capture(const GXRecordingBackEnd& Recorded) {
  if (!White) {
    const uint8_t Texel[4] = {255, 255, 255, 255};
    glGenTextures(1, &White);
    glBindTexture(GL_TEXTURE_2D, White);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, Texel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  }
  for (const GXRecordingBackEnd::Draw& D : Recorded.Draws) {
    const GXState& S = D.State;
    // The textures the stages read, in stage order, and the coordinates each reads
    // them at (a stage's texture coordinate generator).
    FDraw Draw;
    Draw.NumTextures = 0;
    uint8_t Coords[kPeerMaxTextures] = {};
    // Textures are packed in stage order, whatever their map number: if stage 0 reads map 2, stage
    // 1 none and stage 2 map 0, then Textures holds map 2 and map 0. Stages beyond
    // kPeerMaxTextures textures are left out.
    for (uint32_t t = 0; t < S.NumTevStages && t < GX_MAX_TEVSTAGE && Draw.NumTextures < kPeerMaxTextures; ++t) {
      const uint8_t Map = S.Tev[t].TexMap;
      if (S.Tev[t].TexEnabled && Map < GX_MAX_TEXMAP && D.Maps[Map]) {
        Coords[Draw.NumTextures] = S.Tev[t].TexCoord < GX_MAX_TEXCOORD ? S.Tev[t].TexCoord : 0;
        Draw.Textures[Draw.NumTextures++] = PeerTexture(*D.Maps[Map], Textures);
      }
    }
    // Multiplying by white leaves the plain colour, and a count of at least 1 keeps the index
    // NumTextures - 1 valid in Draw.
    if (!Draw.NumTextures) Draw.Textures[Draw.NumTextures++] = White;
    auto Convert = [&S, &Coords](const GXVertex& V) {
      const float* P = V.Position;
      float Eye[3];
      for (int r = 0; r < 3; ++r) {
        // PosMtxIndex counts rows, not matrices; a position matrix is three consecutive rows of
        // four.
        const float* Row = S.MatrixMemory[V.PosMtxIndex + r];
        Eye[r] = Row[0] * P[0] + Row[1] * P[1] + Row[2] * P[2] + Row[3];
      }
      FVertex Out;
      for (int r = 0; r < 4; ++r)
        Out.Clip[r] = S.Projection[r][0] * Eye[0] + S.Projection[r][1] * Eye[1] + S.Projection[r][2] * Eye[2] +
                      S.Projection[r][3];
      // GX clip depth runs from -w at the near plane to 0 at the far plane, OpenGL's from -w to w.
      // So z = -w stays -w, and z = 0 becomes w.
      Out.Clip[2] = 2 * Out.Clip[2] + Out.Clip[3];
      for (int i = 0; i < kPeerMaxTextures; ++i) {
        const GXTexGenState& Gen = S.TexGen[Coords[i]];
        // A generator whose source is not one of the eight texture coordinates reads set 0.
        const uint8_t Source = Gen.Src >= GX_TG_TEX0 && Gen.Src <= GX_TG_TEX7 ? Gen.Src - GX_TG_TEX0 : 0;
        const float* St = V.TexCoord[Source];
        Out.St[i][0] = St[0], Out.St[i][1] = St[1];
        if (Gen.Mtx != GX_IDENTITY) {
          const float* R0 = S.MatrixMemory[Gen.Mtx];
          const float* R1 = S.MatrixMemory[Gen.Mtx + 1];
          // The input is (s, t, 1, 1), so the third and fourth columns are both added whole. Just
          // two rows are applied, with no projective divide.
          Out.St[i][0] = R0[0] * St[0] + R0[1] * St[1] + R0[2] + R0[3];
          Out.St[i][1] = R1[0] * St[0] + R1[1] * St[1] + R1[2] + R1[3];
        }
      }
      return Out;
    };
    Draw.First = GLint(Vertices.size());
    const size_t N = D.Vertices.size();
    // Each primitive type is expanded to separate triangles, so one glDrawArrays mode serves all
    // draws.
    auto Tri = [&](size_t A, size_t B, size_t C) {
      Vertices.push_back(Convert(D.Vertices[A]));
      Vertices.push_back(Convert(D.Vertices[B]));
      Vertices.push_back(Convert(D.Vertices[C]));
    };
    switch (D.Primitive) {
      case GX_TRIANGLES: for (size_t i = 0; i + 2 < N; i += 3) Tri(i, i + 1, i + 2); break;
      // Odd strip triangles swap their first two vertices to keep the winding: four vertices give
      // 0 1 2 and 2 1 3. Writing i + 2 < N also avoids the unsigned wrap of N - 2 for short draws.
      case GX_TRIANGLESTRIP: for (size_t i = 0; i + 2 < N; ++i) i % 2 ? Tri(i + 1, i, i + 2) : Tri(i, i + 1, i + 2); break;
      case GX_TRIANGLEFAN: for (size_t i = 1; i + 1 < N; ++i) Tri(0, i, i + 1); break;
      case GX_QUADS: for (size_t i = 0; i + 3 < N; i += 4) Tri(i, i + 1, i + 2), Tri(i, i + 2, i + 3); break;
      // Other primitives add no vertices, so their Count is 0 and the draw is dropped below.
      default: break;
    }
    Draw.Count = GLsizei(Vertices.size()) - Draw.First;
    const GXColor C = S.MatColor[0];
    Draw.Color[0] = C.r / 255.f, Draw.Color[1] = C.g / 255.f, Draw.Color[2] = C.b / 255.f, Draw.Color[3] = C.a / 255.f;
    Draw.Blend = S.BlendMode == GX_BM_BLEND;
    Draw.Src = GLBlendFactor(S.BlendSrc, true);
    Draw.Dst = GLBlendFactor(S.BlendDst, false);
    Draw.DepthTest = S.ZCompareEnable != 0;
    Draw.DepthWrite = S.ZUpdateEnable != 0;
    Draw.ColorWrite = S.ColorUpdate != 0;
    Draw.AlphaWrite = S.AlphaUpdate != 0;
    Draw.DepthFunc = GLenum(GL_NEVER + S.ZCompareFunc);  // both lists run never, less, equal, ... always
    if (Draw.Count > 0) Draws.push_back(Draw);
  }
  // Stores the end of the frame in Draws, not its length: frames of 3 and 2 draws store 3 and 5. A
  // frame without draws repeats the previous end and replays as a bare clear.
  FrameEnds.push_back(Draws.size());
}

void FPeerFrames::Upload() {
  for (int N = 0; N < kPeerMaxTextures; ++N) {
    Programs[N] = LinkProgram(kCapturedVertexShader, kCapturedFragmentShaders[N]);
    glUniform1i(glGetUniformLocation(Programs[N], "Tex0"), 0);
    // The one-texture program has no Tex1.
    if (N) glUniform1i(glGetUniformLocation(Programs[N], "Tex1"), 1);
    ColorAt[N] = glGetUniformLocation(Programs[N], "Color");
  }
  UploadVertices(Vertices.data(), Vertices.size() * sizeof(FVertex));
  glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(FVertex), nullptr);
  glEnableVertexAttribArray(0);
  for (GLuint i = 0; i < kPeerMaxTextures; ++i) {
    glVertexAttribPointer(1 + i, 2, GL_FLOAT, GL_FALSE, sizeof(FVertex),
                          reinterpret_cast<void*>(offsetof(FVertex, St) + i * sizeof(FVertex::St[0])));
    glEnableVertexAttribArray(1 + i);
  }
  glClearColor(0, 0, 0, 0);
}

void FPeerFrames::Draw(size_t I) const {
  // glClear obeys the write masks, and the last draw of the previous frame may have left them off.
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  for (size_t d = I ? FrameEnds[I - 1] : 0; d < FrameEnds[I]; ++d) {
    const FDraw& D = Draws[d];
    glUseProgram(Programs[D.NumTextures - 1]);
    // Counting down leaves texture unit 0 active afterwards.
    for (int i = D.NumTextures - 1; i >= 0; --i) {
      glActiveTexture(GLenum(GL_TEXTURE0 + i));
      glBindTexture(GL_TEXTURE_2D, D.Textures[i]);
    }
    glUniform4fv(ColorAt[D.NumTextures - 1], 1, D.Color);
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
    // OpenGL writes no depth while the depth test is disabled, so this mask matters just for draws
    // that test.
    glDepthMask(D.DepthWrite ? GL_TRUE : GL_FALSE);
    const GLboolean Color = D.ColorWrite ? GL_TRUE : GL_FALSE;
    glColorMask(Color, Color, Color, D.AlphaWrite ? GL_TRUE : GL_FALSE);
    glDrawArrays(GL_TRIANGLES, D.First, D.Count);
  }
  uint8_t Pixel[4];
  glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, Pixel);  // waits for the frame
}

// Covers all captured frames together, not a single one.
size_t FPeerFrames::NumTriangles() const { return Vertices.size() / 3; }
#endif
