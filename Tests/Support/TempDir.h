// A temporary directory removed with its contents when the object dies.
#pragma once

#include <string>

class FTempDir {
public:
  FTempDir();
  ~FTempDir();
  FTempDir(const FTempDir&) = delete;
  FTempDir& operator=(const FTempDir&) = delete;
  const std::string& Path() const { return Root; }
  // Writes a file (creating its folders) under the directory; Rel is relative.
  void WriteFile(const std::string& Rel, const std::string& Bytes) const;
  std::string ReadFile(const std::string& Rel) const;
  bool Exists(const std::string& Rel) const;

private:
  std::string Root;
};
