// What every fuzz target shares: the core started once as the tests start it
// (GMalloc on the tracked C allocator, names, object system), a quiet log that
// keeps the warnings, and a check that stops the run with a message (a
// finding) when a loader breaks a promise other than "no crash".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Core/Foundation/CoreTypes.h"
#include "Tests/Support/CaptureWarn.h"

// Starts the core once; later calls do nothing. GLog goes to the null device,
// GWarn to FuzzWarn().
void FuzzStartCore();

// The warnings and errors since the last FuzzWarn().Lines.clear().
FCaptureWarn& FuzzWarn();

// Engine blocks alive now (GMalloc is the tracked allocator).
INT FuzzLiveBlocks();

// Prints the message and aborts: libFuzzer keeps the input as a finding.
[[noreturn]] void FuzzFail(const char* File, int Line, const std::string& What);

#define FUZZ_CHECK(Cond, What)                                  \
  do {                                                          \
    if (!(Cond)) FuzzFail(__FILE__, __LINE__, std::string(#Cond) + ": " + (What)); \
  } while (0)
