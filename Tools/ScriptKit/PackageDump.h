// Text dumps of package files through the loader: the summary and the name,
// import and export tables, with what each import is bound to and what each
// export has created. For failure messages of loader tests and for the
// PackageDump tool.
#pragma once

#include <string>

class ULinkerLoad;

// The tables of a live loader.
std::string DumpPackage(ULinkerLoad* Linker);
// The tables of a file, read by a loader of its own that binds no import and
// creates nothing (and is gone afterwards); for a file the loader refuses, the
// reason (and Refused, when given, is set). The file is opened through
// GFileManager by this exact name.
std::string DumpPackageFile(const char* Filename, bool* Refused = nullptr);
