/*
 * Forks a child whose standard output and error share one pipe, and gathers what it writes under a
 * deadline. Start prepares and launches the child; ReadMore is the only place that takes bytes off
 * the pipe, and both WaitForLine and Finish loop over it, adding to the same Out. Finish reaps the
 * child, so it comes last; the destructor kills and reaps a child that Finish never took.
 */
#include "Tests/Support/ProcessRunner.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The steady clock keeps deadlines right when the system time is changed during a run.
long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Starts Program with its output on a pipe; returns the pid (-1 on failure) and
// the pipe's reading end in Fd.
pid_t Start(const std::string& Program, const std::vector<std::string>& Args, const std::vector<std::string>& Env,
            int& Fd) {
  std::vector<std::string> EnvStrings;
  for (char** E = environ; *E; ++E)
    if (strncmp(*E, "VMO_", 4) != 0) EnvStrings.push_back(*E);
  // An Env entry replaces the caller's variable of the same name.
  for (const std::string& E : Env) {
    // The name keeps its '=', so an entry "PATH=x" drops "PATH=..." but leaves "PATHEXT=..."
    // alone.
    const std::string Name = E.substr(0, E.find('=') + 1);
    std::erase_if(EnvStrings, [&Name](const std::string& Old) { return Old.rfind(Name, 0) == 0; });
    EnvStrings.push_back(E);
  }

  // The pointer arrays are filled before fork: in a process with threads, the child must not
  // allocate memory between fork and execve.
  std::vector<char*> Argv;
  Argv.push_back(const_cast<char*>(Program.c_str()));
  for (const std::string& A : Args) Argv.push_back(const_cast<char*>(A.c_str()));
  Argv.push_back(nullptr);
  std::vector<char*> Envp;
  for (std::string& E : EnvStrings) Envp.push_back(E.data());
  Envp.push_back(nullptr);

  int Pipe[2];
  if (pipe2(Pipe, O_CLOEXEC) != 0) return -1;
  const pid_t Pid = fork();
  if (Pid == 0) {
    // dup2 leaves close-on-exec off on the copies, so 1 and 2 survive execve while the original
    // pipe ends close.
    dup2(Pipe[1], 1);
    dup2(Pipe[1], 2);
    // The child gets the signals as a fresh process would, whatever the test's
    // own threads have blocked.
    sigset_t None;
    sigemptyset(&None);
    sigprocmask(SIG_SETMASK, &None, nullptr);
    execve(Program.c_str(), Argv.data(), Envp.data());
    // A failed execve shows up as exit code 127; _exit skips the exit handlers and stdio buffers
    // copied from the parent.
    _exit(127);
  }
  // While the parent held a writing end itself, read would never report the end of the output.
  close(Pipe[1]);
  if (Pid < 0) {
    close(Pipe[0]);
    return -1;
  }
  Fd = Pipe[0];
  return Pid;
}

}  // namespace

FRunningProcess::FRunningProcess(const std::string& Program, const std::vector<std::string>& Args,
                                 const std::vector<std::string>& Env) {
  Pid = Start(Program, Args, Env, Fd);
  if (Pid < 0) bEnded = true;
}

FRunningProcess::~FRunningProcess() {
  if (Pid > 0) {
    kill(Pid, SIGKILL);
    waitpid(Pid, nullptr, 0);
  }
  if (Fd >= 0) close(Fd);
}

bool FRunningProcess::ReadMore(long long DeadlineMs) {
  char Buf[4096];
  for (;;) {
    if (bEnded) return false;
    const long long Left = DeadlineMs - NowMs();
    if (Left <= 0) return false;
    pollfd P{Fd, POLLIN, 0};
    const int R = poll(&P, 1, int(Left));
    if (R < 0 && errno == EINTR) continue;
    if (R <= 0) continue;
    const ssize_t N = read(Fd, Buf, sizeof(Buf));
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) {
      bEnded = true;
      return false;
    }
    Out.append(Buf, size_t(N));
    return true;
  }
}

bool FRunningProcess::WaitForLine(const std::string& Line, int TimeoutSeconds) {
  const long long Deadline = NowMs() + TimeoutSeconds * 1000LL;
  // Scanned moves only on a match, so a failed wait leaves its lines for the next one. After "b"
  // is found in "a\nb\n" it is 4, and a wait for "a" no longer sees the first line.
  size_t From = Scanned;
  for (;;) {
    // Whole lines only: a line still being written is looked at once it ends.
    for (size_t End; (End = Out.find('\n', From)) != std::string::npos; From = End + 1) {
      if (Out.compare(From, End - From, Line) == 0) {
        Scanned = End + 1;
        return true;
      }
    }
    if (!ReadMore(Deadline)) return false;
  }
}

void FRunningProcess::Signal(int Signal) {
  if (Pid > 0) kill(Pid, Signal);
}

FProcessResult FRunningProcess::Finish(int TimeoutSeconds) {
  FProcessResult Result;
  const long long Deadline = NowMs() + TimeoutSeconds * 1000LL;
  while (ReadMore(Deadline)) {
  }
  if (Pid > 0) {
    if (!bEnded) kill(Pid, SIGKILL);
    int Status = 0;
    waitpid(Pid, &Status, 0);
    // The system may reuse a reaped pid, so neither Signal nor the destructor may touch it again.
    Pid = -1;
    Result.ExitCode = WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
  }
  Result.Output = Out;
  return Result;
}

FProcessResult RunProcess(const std::string& Program, const std::vector<std::string>& Args,
                          const std::vector<std::string>& Env, int TimeoutSeconds) {
  FRunningProcess Process(Program, Args, Env);
  return Process.Finish(TimeoutSeconds);
}
