#include "Platform/VI/VIPresenter.h"

#include "Platform/Host/FrameClock.h"
#include "Platform/Host/HostError.h"
#include "Platform/OS/OS.h"

#include <png.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>

namespace {

class NullPresenter : public VIPresenter {
public:
  void Present(const uint8_t*, uint32_t, uint32_t, const uint8_t*) override {}
  bool TakesFrames() const override { return false; }
};

// Takes every frame and keeps none: the draws are rasterised as for a shown
// frame, so a run measures the whole frame's cost without writing anything.
class DrawPresenter : public VIPresenter {
public:
  void Present(const uint8_t*, uint32_t, uint32_t, const uint8_t*) override {}
  bool TakesFrames() const override { return true; }
};

// The kind of the main thread's frames (VIHostSetFrameKind).
std::atomic<const char*> GFrameKind{nullptr};

// Writes each frame as the next numbered PNG file in a directory, one sequence
// per kind of frame ("frame", "loading", "movie", ...). Numbers go on from the
// highest already there, so the lives of one run (each a process of its own)
// continue one sequence.
class PngPresenter : public VIPresenter {
public:
  explicit PngPresenter(std::string Dir) : Directory(std::move(Dir)) {
    std::error_code Error;
    std::filesystem::create_directories(Directory, Error);
    for (std::filesystem::directory_iterator It(Directory, Error), End; !Error && It != End; It.increment(Error)) {
      // Whole names only ("<kind>-NNNNNN.png"): a file being written
      // ("frame-000003.png.part") holds no frame.
      const std::string Name = It->path().filename().string();
      const size_t Dash = Name.rfind('-');
      unsigned Number = 0;
      int NameEnd = 0;
      if (Dash == std::string::npos || Dash == 0) continue;
      if (sscanf(Name.c_str() + Dash, "-%6u.png%n", &Number, &NameEnd) == 1 && Dash + size_t(NameEnd) == Name.size() &&
          Name.size() - Dash == 11) {
        uint32_t& Highest = Numbers[Name.substr(0, Dash)];
        if (Number > Highest) Highest = Number;
      }
    }
  }

  void Present(const uint8_t* Rgb, uint32_t Width, uint32_t Height, const uint8_t*) override {
    // Frames of a thread that draws beside the main loop have their own sequence.
    const char* Kind = HostThreadPacesOnRealTime() ? "loading" : GFrameKind.load();
    if (!Kind) Kind = "frame";
    char Name[64];
    snprintf(Name, sizeof(Name), "%.40s-%06u.png", Kind, ++Numbers[Kind]);
    const std::string Path = (std::filesystem::path(Directory) / Name).string();
    // Each file is written beside its name and renamed when whole, so a run
    // that stops leaves whole frames only. A frame that cannot be written (a
    // full disk) stops the run: going on would drop the frames without a word.
    const std::string Part = Path + ".part";
    int Error = 0;
    if (!Write(Part, Rgb, Width, Height, Error) || std::rename(Part.c_str(), Path.c_str()) != 0) {
      if (!Error) Error = errno;
      std::remove(Part.c_str());
      HostStop(HOST_EXIT_CANNOT_RUN, "--video=png:" + Directory + ": the file " + Path + " cannot be written (" +
                                         std::strerror(Error ? Error : EIO) + ")");
    }
  }

private:
  // libpng's errors end the write through the long jump below, without a line of
  // their own; its warnings are dropped.
  static void PngError(png_structp Png, png_const_charp) { png_longjmp(Png, 1); }
  static void PngWarning(png_structp, png_const_charp) {}

  // Error: the reason of a failed write or close (errno), 0 when none was seen.
  static bool Write(const std::string& Path, const uint8_t* Rgb, uint32_t Width, uint32_t Height, int& Error) {
    FILE* File = fopen(Path.c_str(), "wb");
    if (!File) {
      Error = errno;
      return false;
    }
    png_structp Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    png_infop Info = Png ? png_create_info_struct(Png) : nullptr;
    volatile bool Good = Png && Info;
    if (Good && setjmp(png_jmpbuf(Png))) Good = false;  // libpng reports errors by long jump
    if (Good) {
      png_init_io(Png, File);
      png_set_IHDR(Png, Info, Width, Height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                   PNG_FILTER_TYPE_DEFAULT);
      // The fastest deflate level and no row filter: a frame dump is written every
      // frame, and on the game's pictures this is about three times quicker than
      // libpng's defaults and no larger. The pixels are the same either way.
      png_set_compression_level(Png, 1);
      png_set_filter(Png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
      png_write_info(Png, Info);
      for (uint32_t Y = 0; Y < Height; ++Y) png_write_row(Png, const_cast<uint8_t*>(Rgb + size_t(Y) * Width * 3));
      png_write_end(Png, nullptr);
    }
    if (!Good || ferror(File)) Error = errno;
    png_destroy_write_struct(Png ? &Png : nullptr, Info ? &Info : nullptr);
    if (fclose(File) != 0) {
      if (!Error) Error = errno;
      return false;
    }
    return Good;
  }

  std::string Directory;
  std::map<std::string, uint32_t> Numbers;  // the last number of each kind
};

VIWindowPresenterOpener GWindowOpener = nullptr;

}  // namespace

void VIHostSetWindowPresenterOpener(VIWindowPresenterOpener Opener) { GWindowOpener = Opener; }

const char* VIHostSetFrameKind(const char* Kind) { return GFrameKind.exchange(Kind); }

std::unique_ptr<VIPresenter> VICreatePresenter(const std::string& Option) {
  if (Option.rfind("png:", 0) == 0 && Option.size() > 4) return std::make_unique<PngPresenter>(Option.substr(4));
  if (Option == "draw") return std::make_unique<DrawPresenter>();
  if (Option == "window") {
    std::string Error = "no window system";
    if (GWindowOpener)
      if (std::unique_ptr<VIPresenter> Window = GWindowOpener(Error)) return Window;
    OSReport("Init: Video: no window (%s), frames are not shown\n", Error.c_str());
  }
  return std::make_unique<NullPresenter>();
}
