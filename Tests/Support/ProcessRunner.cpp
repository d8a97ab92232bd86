#include "ProcessRunner.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

FProcessResult RunProcess(const std::string& Program, const std::vector<std::string>& Args,
                          const std::vector<std::string>& Env, int TimeoutSeconds) {
  FProcessResult Result;
  std::vector<std::string> EnvStrings;
  for (char** E = environ; *E; ++E)
    if (strncmp(*E, "VMO_", 4) != 0) EnvStrings.push_back(*E);
  for (const std::string& E : Env) EnvStrings.push_back(E);

  std::vector<char*> Argv;
  Argv.push_back(const_cast<char*>(Program.c_str()));
  for (const std::string& A : Args) Argv.push_back(const_cast<char*>(A.c_str()));
  Argv.push_back(nullptr);
  std::vector<char*> Envp;
  for (std::string& E : EnvStrings) Envp.push_back(E.data());
  Envp.push_back(nullptr);

  int Pipe[2];
  if (pipe(Pipe) != 0) return Result;
  pid_t Pid = fork();
  if (Pid == 0) {
    dup2(Pipe[1], 1);
    dup2(Pipe[1], 2);
    close(Pipe[0]);
    close(Pipe[1]);
    execve(Program.c_str(), Argv.data(), Envp.data());
    _exit(127);
  }
  close(Pipe[1]);
  auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(TimeoutSeconds);
  char Buf[4096];
  for (;;) {
    auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - std::chrono::steady_clock::now()).count();
    if (Left <= 0) {
      kill(Pid, SIGKILL);
      break;
    }
    pollfd P{Pipe[0], POLLIN, 0};
    int R = poll(&P, 1, int(Left));
    if (R < 0 && errno == EINTR) continue;
    if (R <= 0) continue;
    ssize_t N = read(Pipe[0], Buf, sizeof(Buf));
    if (N <= 0) break;
    Result.Output.append(Buf, size_t(N));
  }
  close(Pipe[0]);
  int Status = 0;
  waitpid(Pid, &Status, 0);
  Result.ExitCode = WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
  return Result;
}
