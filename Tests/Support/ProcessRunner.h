// Runs a program as a child process and collects its exit status and output
// (end-to-end tests of the real executable).
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

struct FProcessResult {
  int ExitCode = -1;   // exit status, or 128 + signal number
  std::string Output;  // standard output and standard error, interleaved
};

// Runs Program with Args and a clean environment: no VMO_* variables from the
// caller, plus Env ("NAME=value") entries, each in place of the caller's variable
// of that name. Times out after TimeoutSeconds (killed).
FProcessResult RunProcess(const std::string& Program, const std::vector<std::string>& Args,
                          const std::vector<std::string>& Env = {}, int TimeoutSeconds = 60);

// A child process that a test talks to while it runs: wait for a line of its
// output, send it a signal, then collect the rest. Started as RunProcess starts
// one. A process still running when the object dies is killed.
class FRunningProcess {
public:
  FRunningProcess(const std::string& Program, const std::vector<std::string>& Args,
                  const std::vector<std::string>& Env = {});
  ~FRunningProcess();
  FRunningProcess(const FRunningProcess&) = delete;
  FRunningProcess& operator=(const FRunningProcess&) = delete;

  // Reads output until a whole line equal to Line appears after the line that the
  // last successful wait found. False when the output ends or TimeoutSeconds pass
  // first.
  bool WaitForLine(const std::string& Line, int TimeoutSeconds = 60);
  // Sends Signal to the process.
  void Signal(int Signal);
  // Reads the rest of the output and waits for the process to end; kills it when
  // it has not ended after TimeoutSeconds.
  FProcessResult Finish(int TimeoutSeconds = 60);
  // The output read so far.
  const std::string& Output() const { return Out; }

private:
  // Reads what is there, waiting until Deadline (steady-clock milliseconds) at
  // most; false at the end of the output or at the deadline.
  bool ReadMore(long long DeadlineMs);

  pid_t Pid = -1;
  int Fd = -1;
  bool bEnded = false;
  std::string Out;
  size_t Scanned = 0;
};
