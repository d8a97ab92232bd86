/*
 * Keeps one fresh folder under the system's temporary path and resolves relative names against it.
 */
#include "Tests/Support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

FTempDir::FTempDir() {
  std::string Pattern = (fs::temp_directory_path() / "vmo-test-XXXXXX").string();
  // mkdtemp replaces the X's in Pattern itself, so Root is set only afterwards.
  if (!mkdtemp(Pattern.data())) throw std::runtime_error("mkdtemp failed");
  Root = Pattern;
}

FTempDir::~FTempDir() {
  // The error_code form reports a failed removal instead of throwing out of the destructor.
  std::error_code Ec;
  fs::remove_all(Root, Ec);
}

void FTempDir::WriteFile(const std::string& Rel, const std::string& Bytes) const {
  fs::path P = fs::path(Root) / Rel;
  fs::create_directories(P.parent_path());
  std::ofstream Out(P, std::ios::binary | std::ios::trunc);
  Out.write(Bytes.data(), std::streamsize(Bytes.size()));
}

std::string FTempDir::ReadFile(const std::string& Rel) const {
  std::ifstream In(fs::path(Root) / Rel, std::ios::binary);
  std::ostringstream S;
  // A file that cannot be opened reads as an empty string; Exists tells a missing file from an
  // empty one.
  S << In.rdbuf();
  return S.str();
}

bool FTempDir::Exists(const std::string& Rel) const { return fs::exists(fs::path(Root) / Rel); }
