// Where presented frames go: the host option --video=null|draw|png:DIR|window.
// A presenter is called by VIWaitForRetrace on the thread that owns GX.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class VIPresenter {
public:
  virtual ~VIPresenter() = default;
  // One presented frame: Width x Height pixels of RGB bytes, row-major from the top
  // left, as the frame buffer holds them; Curve is the display's gamma curve
  // (VIGammaCurve) for presenters that show the picture.
  virtual void Present(const uint8_t* Rgb, uint32_t Width, uint32_t Height, const uint8_t Curve[256]) = 0;
  // False for a presenter that drops frames: VI then skips converting them.
  virtual bool TakesFrames() const { return true; }
};

// Opens the window presenter: null, with Error set, when there is no display or
// the window cannot be made. The host installs it (Platform/SDL's
// SDLOpenWindowPresenter), so the video interface links no window system.
typedef std::unique_ptr<VIPresenter> (*VIWindowPresenterOpener)(std::string& Error);
void VIHostSetWindowPresenterOpener(VIWindowPresenterOpener Opener);

// What the main thread presents from now on, for presenters that name their
// frames: nullptr for the main loop's frames, else a lower-case word for frames
// drawn outside it ("movie", "home", "exit"). Returns the kind it replaces, so a
// caller can put it back. Main thread only.
const char* VIHostSetFrameKind(const char* Kind);

// The presenter an option value names: "null" (drops frames); "png:DIR" (writes each
// frame to DIR as "frame-000001.png", "frame-000002.png", ..., creating DIR and
// going on from the highest number already there; frames presented by a thread
// that paces on real time, the loading screen's, go to "loading-000001.png", ...
// the same way, and frames of a kind set above to "<kind>-000001.png", ...;
// the frame buffer's picture,
// before the display's gamma); "window" (the installed opener's window, showing
// the picture through the display's gamma; "null" when it cannot open, said once
// in the log). Anything else is "null".
std::unique_ptr<VIPresenter> VICreatePresenter(const std::string& Option);
