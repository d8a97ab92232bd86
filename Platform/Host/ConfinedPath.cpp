#include "Platform/Host/ConfinedPath.h"

#include <vector>

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

bool HostNormalizeConfined(const std::string& Current, const std::string& Path, std::string& Out) {
  std::vector<std::string> Parts;
  auto Walk = [&Parts](const std::string& P) {
    size_t i = 0;
    while (i <= P.size()) {
      size_t j = P.find('/', i);
      if (j == std::string::npos) j = P.size();
      std::string C = P.substr(i, j - i);
      if (C == "..") {
        if (Parts.empty()) return false;
        Parts.pop_back();
      } else if (!C.empty() && C != ".") {
        Parts.push_back(C);
      }
      i = j + 1;
    }
    return true;
  };
  if (Path.empty() || Path[0] != '/') {
    if (!Walk(Current)) return false;
  }
  if (!Walk(Path)) return false;
  std::string Result;
  for (const std::string& C : Parts) {
    Result.push_back('/');
    Result.append(C);
  }
  if (Result.empty()) Result.push_back('/');
  Out.swap(Result);
  return true;
}

std::string HostJoinRoot(const std::string& Root, const std::string& Normalized) {
  std::string R = Root;
  while (R.size() > 1 && R.back() == '/') R.pop_back();
  return Normalized == "/" ? R : R + Normalized;
}

namespace {

// The entry of Dir named Name: the exact name when it exists, else the first (in
// byte order) whose name matches without regard to letter case.
bool FindEntry(const std::string& Dir, const std::string& Name, std::string& Found) {
  struct stat St;
  if (lstat((Dir + "/" + Name).c_str(), &St) == 0) {
    Found = Name;
    return true;
  }
  DIR* D = opendir(Dir.c_str());
  if (!D) return false;
  bool Any = false;
  while (dirent* E = readdir(D)) {
    if (strcasecmp(E->d_name, Name.c_str()) == 0 && (!Any || Found.compare(E->d_name) > 0)) {
      Found = E->d_name;
      Any = true;
    }
  }
  closedir(D);
  return Any;
}

}  // namespace

bool HostMatchCase(const std::string& Root, const std::string& Normalized, std::string& Spelled) {
  std::string Host = HostJoinRoot(Root, "/");
  std::string Result;
  bool AllFound = true;
  size_t I = 1;
  while (I < Normalized.size()) {
    size_t J = Normalized.find('/', I);
    if (J == std::string::npos) J = Normalized.size();
    std::string Name = Normalized.substr(I, J - I);
    std::string Found;
    if (AllFound && FindEntry(Host, Name, Found))
      Name = Found;
    else
      AllFound = false;
    Host += "/" + Name;
    Result += "/" + Name;
    I = J + 1;
  }
  Spelled = Result.empty() ? "/" : Result;
  return AllFound;
}
