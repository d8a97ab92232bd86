// Test helper: runs a program on the X display and, once the program's window is
// shown, asks the window to close as a window manager does (a WM_PROTOCOLS client
// message carrying WM_DELETE_WINDOW). Exits with the program's status (128 + the
// signal when a signal ended it).
//
//   WindowCloser PROGRAM [ARGS...]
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
#include <ctime>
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

}  // namespace

int main(int Argc, char** Argv) {
  if (Argc < 2) {
    fprintf(stderr, "usage: WindowCloser PROGRAM [ARGS...]\n");
    return 2;
  }
  Display* D = XOpenDisplay(nullptr);
  if (!D) {
    fprintf(stderr, "WindowCloser: cannot open the display\n");
    return 125;
  }
  XSetErrorHandler(IgnoreError);
  const pid_t Child = fork();
  if (Child == 0) {
    execv(Argv[1], Argv + 1);
    perror("WindowCloser: exec");
    _exit(127);
  }
  const Atom PidAtom = XInternAtom(D, "_NET_WM_PID", False);
  const Atom Protocols = XInternAtom(D, "WM_PROTOCOLS", False);
  const Atom Delete = XInternAtom(D, "WM_DELETE_WINDOW", False);
  // Polls for the window: the program makes it on its own schedule.
  for (int Try = 0; Try < 3000; ++Try) {
    int WaitStatus = 0;
    if (waitpid(Child, &WaitStatus, WNOHANG) == Child) {
      fprintf(stderr, "WindowCloser: the program ended before its window showed\n");
      return 126;
    }
    if (Window W = FindWindow(D, DefaultRootWindow(D), PidAtom, Child, 2)) {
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
      while (waitpid(Child, &WaitStatus, 0) < 0 && errno == EINTR) {
      }
      XCloseDisplay(D);
      return StatusOf(WaitStatus);
    }
    const timespec Pause{0, 20 * 1000 * 1000};
    nanosleep(&Pause, nullptr);
  }
  fprintf(stderr, "WindowCloser: no window showed\n");
  kill(Child, SIGKILL);
  waitpid(Child, nullptr, 0);
  return 124;
}
