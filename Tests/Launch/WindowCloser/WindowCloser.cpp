// Test helper: runs a program on the X display and, once the program's window is
// shown, asks the window to close as a window manager does (a WM_PROTOCOLS client
// message carrying WM_DELETE_WINDOW). Exits with the program's status (128 + the
// signal when a signal ended it).
//
//   WindowCloser [--hold KEY --until TEXT] PROGRAM [ARGS...]
//
// With --hold, the program's standard output passes through this helper: once the
// window shows it gets the input focus and KEY (an X key name, "w") is pressed in
// it, held until a line of the program's output contains TEXT (or two minutes
// pass), then released, and the window is asked to close.
//
// The window is the first viewable one whose _NET_WM_PID is the program's process.
// Status 125 when the display cannot be opened, 126 when the program ended before
// its window showed, 124 when no window showed within a minute (the program is
// killed).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool IsProgramsWindow(Display* D, Window W, Atom PidAtom, pid_t Pid) {
  Atom Type;
  int Format;
  unsigned long Items, After;
  unsigned char* Data = nullptr;
  bool Match = false;
  if (XGetWindowProperty(D, W, PidAtom, 0, 1, False, XA_CARDINAL, &Type, &Format, &Items, &After, &Data) == Success &&
      Data && Type == XA_CARDINAL && Format == 32 && Items == 1)
    Match = pid_t(*reinterpret_cast<unsigned long*>(Data)) == Pid;
  if (Data) XFree(Data);
  if (!Match) return false;
  XWindowAttributes Attributes;
  return XGetWindowAttributes(D, W, &Attributes) && Attributes.map_state == IsViewable;
}

// The program's shown window among the root's children (and theirs, for a window
// manager that reparents), or 0.
Window FindWindow(Display* D, Window Parent, Atom PidAtom, pid_t Pid, int Depth) {
  Window Root, Up, *Children = nullptr;
  unsigned Count = 0;
  if (!XQueryTree(D, Parent, &Root, &Up, &Children, &Count)) return 0;
  Window Found = 0;
  for (unsigned I = 0; I < Count && !Found; ++I) {
    if (IsProgramsWindow(D, Children[I], PidAtom, Pid)) Found = Children[I];
    else if (Depth > 0) Found = FindWindow(D, Children[I], PidAtom, Pid, Depth - 1);
  }
  if (Children) XFree(Children);
  return Found;
}

// Windows come and go while the tree is walked (a program may replace a window it
// has just made): requests about a window that is gone fail, and are passed over.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

int StatusOf(int WaitStatus) { return WIFEXITED(WaitStatus) ? WEXITSTATUS(WaitStatus) : 128 + WTERMSIG(WaitStatus); }

// The program's output when it passes through here: copied to this helper's
// standard output as it comes, its lines searched for a text.
struct FOutput {
  int Fd = -1;
  std::string Line;
  bool Ended = false;

  // Waits up to Ms for output and copies what came; true when a line that
  // ended in this call holds Text.
  bool Pump(int Ms, const char* Text) {
    if (Fd < 0 || Ended) {
      if (Ms > 0) {
        const timespec Pause{0, long(Ms) * 1000 * 1000};
        nanosleep(&Pause, nullptr);
      }
      return false;
    }
    pollfd P{Fd, POLLIN, 0};
    if (poll(&P, 1, Ms) <= 0) return false;
    char Buffer[4096];
    const ssize_t N = read(Fd, Buffer, sizeof(Buffer));
    if (N <= 0) {
      Ended = N == 0 || errno != EINTR;
      return false;
    }
    fwrite(Buffer, 1, size_t(N), stdout);
    fflush(stdout);
    bool Found = false;
    for (ssize_t I = 0; I < N; ++I) {
      if (Buffer[I] != '\n') {
        Line += Buffer[I];
        continue;
      }
      Found = Found || (Text && Line.find(Text) != std::string::npos);
      Line.clear();
    }
    return Found;
  }
};

// A key event of Key in W, as the server sends one to the focused window.
void SendKey(Display* D, Window W, KeyCode Key, bool Down) {
  XEvent Event{};
  Event.xkey.type = Down ? KeyPress : KeyRelease;
  Event.xkey.display = D;
  Event.xkey.window = W;
  Event.xkey.root = DefaultRootWindow(D);
  Event.xkey.time = CurrentTime;
  Event.xkey.same_screen = True;
  Event.xkey.keycode = Key;
  XSendEvent(D, W, True, Down ? KeyPressMask : KeyReleaseMask, &Event);
  XFlush(D);
}

}  // namespace

int main(int Argc, char** Argv) {
  const char* HoldKey = nullptr;
  const char* Until = nullptr;
  int First = 1;
  if (Argc >= 5 && !strcmp(Argv[1], "--hold") && !strcmp(Argv[3], "--until")) {
    HoldKey = Argv[2];
    Until = Argv[4];
    First = 5;
  }
  if (Argc <= First) {
    fprintf(stderr, "usage: WindowCloser [--hold KEY --until TEXT] PROGRAM [ARGS...]\n");
    return 2;
  }
  Display* D = XOpenDisplay(nullptr);
  if (!D) {
    fprintf(stderr, "WindowCloser: cannot open the display\n");
    return 125;
  }
  XSetErrorHandler(IgnoreError);
  KeyCode Key = 0;
  if (HoldKey) {
    const KeySym Sym = XStringToKeysym(HoldKey);
    Key = Sym == NoSymbol ? 0 : XKeysymToKeycode(D, Sym);
    if (!Key) {
      fprintf(stderr, "WindowCloser: no key %s on the display\n", HoldKey);
      return 2;
    }
  }
  FOutput Output;
  int Pipe[2] = {-1, -1};
  if (HoldKey && pipe(Pipe) != 0) {
    perror("WindowCloser: pipe");
    return 2;
  }
  fflush(stdout);
  const pid_t Child = fork();
  if (Child == 0) {
    if (Pipe[1] >= 0) {
      dup2(Pipe[1], STDOUT_FILENO);
      close(Pipe[0]);
      close(Pipe[1]);
    }
    execv(Argv[First], Argv + First);
    perror("WindowCloser: exec");
    _exit(127);
  }
  if (Pipe[1] >= 0) {
    close(Pipe[1]);
    Output.Fd = Pipe[0];
  }
  const Atom PidAtom = XInternAtom(D, "_NET_WM_PID", False);
  const Atom Protocols = XInternAtom(D, "WM_PROTOCOLS", False);
  const Atom Delete = XInternAtom(D, "WM_DELETE_WINDOW", False);
  // Polls for the window: the program makes it on its own schedule.
  for (int Try = 0; Try < 3000; ++Try) {
    int WaitStatus = 0;
    if (waitpid(Child, &WaitStatus, WNOHANG) == Child) {
      while (Output.Fd >= 0 && !Output.Ended) Output.Pump(1000, nullptr);
      fprintf(stderr, "WindowCloser: the program ended before its window showed\n");
      return 126;
    }
    if (Window W = FindWindow(D, DefaultRootWindow(D), PidAtom, Child, 2)) {
      if (HoldKey) {
        XSetInputFocus(D, W, RevertToParent, CurrentTime);
        SendKey(D, W, Key, true);
        fprintf(stderr, "WindowCloser: %s held\n", HoldKey);
        bool Seen = false;
        for (int Wait = 0; Wait < 6000 && !Seen && !Output.Ended; ++Wait) Seen = Output.Pump(20, Until);
        SendKey(D, W, Key, false);
        fprintf(stderr, "WindowCloser: %s released%s\n", HoldKey, Seen ? "" : " without the line");
      }
      XEvent Event{};
      Event.xclient.type = ClientMessage;
      Event.xclient.window = W;
      Event.xclient.message_type = Protocols;
      Event.xclient.format = 32;
      Event.xclient.data.l[0] = long(Delete);
      Event.xclient.data.l[1] = CurrentTime;
      XSendEvent(D, W, False, NoEventMask, &Event);
      XFlush(D);
      fprintf(stderr, "WindowCloser: close requested\n");
      while (Output.Fd >= 0 && !Output.Ended) Output.Pump(1000, nullptr);
      while (waitpid(Child, &WaitStatus, 0) < 0 && errno == EINTR) {
      }
      XCloseDisplay(D);
      return StatusOf(WaitStatus);
    }
    Output.Pump(20, nullptr);
  }
  fprintf(stderr, "WindowCloser: no window showed\n");
  kill(Child, SIGKILL);
  waitpid(Child, nullptr, 0);
  return 124;
}
