/*
 * Decides from the environment whether a display can be used, by opening a connection to the
 * server and closing it again. A chosen SDL driver settles the question without a connection;
 * otherwise Wayland is tried first and X second. The names are turned into Unix socket addresses
 * or TCP hosts, and both kinds end in Connects, which limits the wait.
 */
#include "Platform/Host/HostDisplay.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <netdb.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Connects a stream socket to Address, waiting at most a second; true when the
// peer accepts.
bool Connects(int Family, const sockaddr* Address, socklen_t Length) {
  // Non-blocking, so that connect returns at once and the poll below sets the time limit.
  const int Fd = socket(Family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (Fd < 0) return false;
  bool Ok = connect(Fd, Address, Length) == 0;
  if (!Ok && errno == EINPROGRESS) {
    pollfd P{Fd, POLLOUT, 0};
    int Err = 0;
    socklen_t ErrLen = sizeof(Err);
    // A socket also becomes writable when its connection fails, so SO_ERROR has to be read to tell
    // success from refusal.
    Ok = poll(&P, 1, 1000) == 1 && getsockopt(Fd, SOL_SOCKET, SO_ERROR, &Err, &ErrLen) == 0 && Err == 0;
  }
  close(Fd);
  return Ok;
}

bool ConnectsUnix(const std::string& Path, bool Abstract) {
  sockaddr_un A{};
  A.sun_family = AF_UNIX;
  const size_t Offset = Abstract ? 1 : 0;
  // At least one byte of sun_path stays free for the terminating NUL of a file path; a longer name
  // is refused, not cut.
  if (Path.size() + Offset >= sizeof(A.sun_path)) return false;
  memcpy(A.sun_path + Offset, Path.data(), Path.size());
  // An abstract name begins with a NUL byte, left by the zeroed struct, and is measured by its
  // length alone. A trailing NUL would be part of the name, so it is counted for file paths only.
  const socklen_t Length = socklen_t(offsetof(sockaddr_un, sun_path) + Offset + Path.size() + (Abstract ? 0 : 1));
  return Connects(AF_UNIX, reinterpret_cast<const sockaddr*>(&A), Length);
}

bool ConnectsTcp(const std::string& Host, int Port) {
  addrinfo Hints{};
  Hints.ai_socktype = SOCK_STREAM;
  addrinfo* List = nullptr;
  if (getaddrinfo(Host.c_str(), std::to_string(Port).c_str(), &Hints, &List) != 0) return false;
  bool Ok = false;
  // A name may resolve to several addresses; they are tried in turn until one accepts, and the
  // time limit applies to each attempt.
  for (addrinfo* A = List; A && !Ok; A = A->ai_next) Ok = Connects(A->ai_family, A->ai_addr, A->ai_addrlen);
  freeaddrinfo(List);
  return Ok;
}

// DISPLAY is "[host]:number[.screen]"; an empty host or "unix" is the local
// socket, a host starting with "/" a socket path.
bool XServerReachable(const std::string& Display) {
  // The last colon is the separator, so the host part may hold colons itself.
  const size_t Colon = Display.rfind(':');
  if (Colon == std::string::npos) return false;
  const std::string Host = Display.substr(0, Colon);
  const char* Number = Display.c_str() + Colon + 1;
  char* End = nullptr;
  const long N = strtol(Number, &End, 10);
  // Display N listens on TCP port 6000 + N, so N may be at most 59535. In ":1.0" the number ends
  // at the dot and N is 1.
  if (End == Number || (*End && *End != '.') || N < 0 || N > 65535 - 6000) return false;
  if (!Host.empty() && Host[0] == '/') return ConnectsUnix(Display, false);
  if (Host.empty() || Host == "unix") {
    const std::string Socket = "/tmp/.X11-unix/X" + std::to_string(N);
    // The abstract socket is tried first, then the socket file of the same name.
    return ConnectsUnix(Socket, true) || ConnectsUnix(Socket, false);
  }
  return ConnectsTcp(Host, int(6000 + N));
}

bool WaylandReachable(const std::string& Name) {
  // An absolute name is the socket itself; others are looked up in XDG_RUNTIME_DIR, and without
  // that variable the answer is false.
  if (!Name.empty() && Name[0] == '/') return ConnectsUnix(Name, false);
  const char* Runtime = getenv("XDG_RUNTIME_DIR");
  return Runtime && *Runtime && ConnectsUnix(std::string(Runtime) + "/" + Name, false);
}

}  // namespace

bool HostDisplayReachable(std::string* Why) {
  const char* Driver = getenv("SDL_VIDEODRIVER");
  if (Driver && *Driver) return true;
  const char* Wayland = getenv("WAYLAND_DISPLAY");
  const char* X = getenv("DISPLAY");
  const bool HaveWayland = Wayland && *Wayland, HaveX = X && *X;
  if (HaveWayland && WaylandReachable(Wayland)) return true;
  if (HaveX && XServerReachable(X)) return true;
  if (Why) {
    // When both variables are set and both servers fail, the message names the X display.
    if (HaveX)
      *Why = std::string("DISPLAY=") + X + " names no reachable X server";
    else if (HaveWayland)
      *Why = std::string("WAYLAND_DISPLAY=") + Wayland + " names no reachable Wayland socket";
    else
      *Why = "no DISPLAY or WAYLAND_DISPLAY";
  }
  return false;
}
