// The run's record of files it asked for or needs and could not use: a disc
// package or map refused, a physics asset, movie, sound or ini that was damaged
// or missing. Any layer that refuses such a file (and goes on without it, or
// with a stand-in) reports it here; the launcher ends the life with status 1
// when anything was reported, so a run that did not use everything it asked
// for never ends in status 0.
//
// The first report of a life is written to standard error as one "vmo: " line
// (HostErrorLine); later ones, other than the same again, go to the log as
// warnings. A fatal error after the first report ends the run with its
// message in the log only, so the user reads one line naming the cause.
// Safe to call from any thread.
#pragma once

#include <string>

// Names a file or map this life asked for or needs and could not use, and what
// was used instead where something was. An empty message reports nothing.
void ReportUnusableInput(const std::string& Message);
void ReportUnusableInputf(const char* Format, ...) __attribute__((format(printf, 1, 2)));

// The first report of this life, or "".
const std::string& FirstUnusableInputReport();

// Forgets the reports (the launcher, as a life starts; tests).
void ClearUnusableInputReports();
