/*
 * Shows finished RGB frames in an SDL window and turns its close button into a press of the power
 * button. Open takes a count on SDL's video subsystem, builds the window and renderer and
 * registers Handle with the event pump; Present then uploads and draws one frame at a time. The
 * last texture is kept, so Handle can redraw an exposed window without a new frame.
 * SDLOpenWindowPresenter hands the object out only after Open succeeds.
 */
#include "Platform/SDL/SDLWindowPresenter.h"

#include "Platform/Host/HostDisplay.h"
#include "Platform/OS/OS.h"
#include "Platform/SDL/SDLHost.h"

#include <csignal>
#include <cstdlib>
#include <vector>

namespace {

// Set as the last step of a successful Open, so a half-opened window does not appear here.
SDL_Window* GOpenWindow = nullptr;

class FSDLWindowPresenter : public VIPresenter {
public:
  ~FSDLWindowPresenter() override {
    // Each step is guarded because this also cleans up after an Open that stopped halfway. The
    // handler goes first, as it uses the renderer and texture, and the video subsystem last.
    // Handler ids start at 1, so 0 means none.
    if (HandlerId) HostSDLRemoveEventHandler(HandlerId);
    if (Texture) SDL_DestroyTexture(Texture);
    if (Renderer) SDL_DestroyRenderer(Renderer);
    if (Window) SDL_DestroyWindow(Window);
    if (GOpenWindow == Window) GOpenWindow = nullptr;
    if (bStarted) HostSDLQuitSubsystems(SDL_INIT_VIDEO);
  }

  bool Open(std::string& Error) {
    // A display variable that names no reachable server counts as none: SDL
    // would otherwise fall back on an offscreen window nobody sees.
    if (!HostDisplayReachable(&Error)) return false;
    if (!HostSDLInit(SDL_INIT_VIDEO, &Error)) return false;
    bStarted = true;
    // SDL applies this hint to textures as they are created, so it has to be set before Present
    // makes one.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    // Hidden until the renderer exists: making a renderer may replace the window
    // underneath, and a close request sent to the replaced one would be lost.
    Window = SDL_CreateWindow("vmo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 480,
                              SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    // No vertical sync: the frame clock paces the frames.
    if (Window) Renderer = SDL_CreateRenderer(Window, -1, 0);
    if (!Window || !Renderer) {
      Error = SDL_GetError();
      return false;
    }
    WindowId = SDL_GetWindowID(Window);
    HandlerId = HostSDLAddEventHandler([this](const SDL_Event& E) { Handle(E); });
    SDL_SetRenderDrawColor(Renderer, 0, 0, 0, 255);
    SDL_RenderClear(Renderer);
    SDL_RenderPresent(Renderer);
    SDL_ShowWindow(Window);
    GOpenWindow = Window;
    return true;
  }

  void Present(const uint8_t* Rgb, uint32_t Width, uint32_t Height, const uint8_t Curve[256]) override {
    // The texture is reused while the frame size stays the same. After a failed creation it is
    // null, so the next frame tries again.
    if (!Texture || Width != TextureWidth || Height != TextureHeight) {
      if (Texture) SDL_DestroyTexture(Texture);
      Texture = SDL_CreateTexture(Renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, int(Width), int(Height));
      if (!Texture) {
        Report(SDL_GetError());
        return;
      }
      TextureWidth = Width, TextureHeight = Height;
      // With a logical size SDL scales the frame to the window, keeps its aspect and leaves bars
      // beside it; the clear below blackens them.
      SDL_RenderSetLogicalSize(Renderer, int(Width), int(Height));
    }
    Shown.resize(size_t(Width) * Height * 3);
    // Rgb belongs to the caller and is const, so the curve is applied into a buffer of our own,
    // the same curve for red, green and blue.
    for (size_t I = 0; I < Shown.size(); ++I) Shown[I] = Curve[Rgb[I]];
    SDL_UpdateTexture(Texture, nullptr, Shown.data(), int(Width * 3));
    SDL_SetRenderDrawColor(Renderer, 0, 0, 0, 255);
    SDL_RenderClear(Renderer);
    SDL_RenderCopy(Renderer, Texture, nullptr, nullptr);
    SDL_RenderPresent(Renderer);
  }

private:
  void Handle(const SDL_Event& E) {
    if (E.type != SDL_WINDOWEVENT || E.window.windowID != WindowId) return;
    if (E.window.event == SDL_WINDOWEVENT_CLOSE && !bPowerPressed) {
      // The window's close button is the power button, pressed once.
      bPowerPressed = true;
      HostPressPower(SIGTERM);
    } else if (E.window.event == SDL_WINDOWEVENT_EXPOSED && Texture) {
      SDL_RenderClear(Renderer);
      SDL_RenderCopy(Renderer, Texture, nullptr, nullptr);
      SDL_RenderPresent(Renderer);
    }
  }

  void Report(const char* Error) {
    // A failure that recurs every frame is logged once.
    if (bReported) return;
    bReported = true;
    OSReport("Warning: Video: cannot show frames: %s\n", Error);
  }

  bool bStarted = false;
  SDL_Window* Window = nullptr;
  SDL_Renderer* Renderer = nullptr;
  SDL_Texture* Texture = nullptr;
  uint32_t TextureWidth = 0, TextureHeight = 0;
  uint32_t WindowId = 0;
  int HandlerId = 0;
  bool bPowerPressed = false;
  bool bReported = false;
  std::vector<uint8_t> Shown;
};

}  // namespace

std::unique_ptr<VIPresenter> SDLOpenWindowPresenter(std::string& Error) {
  auto Presenter = std::make_unique<FSDLWindowPresenter>();
  // On failure the destructor runs on return and releases whatever Open had made.
  if (!Presenter->Open(Error)) return nullptr;
  return Presenter;
}

SDL_Window* HostSDLPresenterWindow() { return GOpenWindow; }
