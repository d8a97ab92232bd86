// Runs a program as a child process and collects its exit status and output
// (end-to-end tests of the real executable).
#pragma once

#include <string>
#include <vector>

struct FProcessResult {
  int ExitCode = -1;   // exit status, or 128 + signal number
  std::string Output;  // standard output and standard error, interleaved
};

// Runs Program with Args and a clean environment: no VMO_* variables from the
// caller, plus Env ("NAME=value") entries. Times out after TimeoutSeconds (killed).
FProcessResult RunProcess(const std::string& Program, const std::vector<std::string>& Args,
                          const std::vector<std::string>& Env = {}, int TimeoutSeconds = 60);
