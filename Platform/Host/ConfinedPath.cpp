#include "Platform/Host/ConfinedPath.h"

#include <algorithm>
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

// The entries of Dir other than Name itself whose names match it without regard
// to letter case, in byte order.
std::vector<std::string> OtherSpellings(const std::string& Dir, const std::string& Name) {
  std::vector<std::string> Found;
  DIR* D = opendir(Dir.c_str());
  if (!D) return Found;
  while (dirent* E = readdir(D))
    if (strcasecmp(E->d_name, Name.c_str()) == 0 && Name != E->d_name) Found.push_back(E->d_name);
  closedir(D);
  std::sort(Found.begin(), Found.end());
  return Found;
}

// Spells Names[I..] below the host directory Host into Result ("/a/b"). Folders
// whose names differ only in case are one folder on the disc: the path is looked
// for in each, the exact name first (the directory is read only when that does
// not hold it all); when none holds it all, the preferred one is spelled as far
// as it goes and the given spelling kept from there. True when every component
// names an entry.
bool MatchFrom(const std::string& Host, const std::vector<std::string>& Names, size_t I, std::string& Result) {
  Result.clear();
  if (I == Names.size()) return true;
  std::string First, Rest;
  bool HaveFirst = false;
  const auto Try = [&](const std::string& Entry) {
    if (MatchFrom(Host + "/" + Entry, Names, I + 1, Rest)) {
      Result = "/" + Entry + Rest;
      return true;
    }
    if (!HaveFirst) First = "/" + Entry + Rest, HaveFirst = true;
    return false;
  };
  struct stat St;
  if (lstat((Host + "/" + Names[I]).c_str(), &St) == 0 && Try(Names[I])) return true;
  for (const std::string& Entry : OtherSpellings(Host, Names[I]))
    if (Try(Entry)) return true;
  if (HaveFirst) {
    Result = First;
    return false;
  }
  for (size_t K = I; K < Names.size(); ++K) Result += "/" + Names[K];
  return false;
}

}  // namespace

bool HostMatchCase(const std::string& Root, const std::string& Normalized, std::string& Spelled) {
  std::vector<std::string> Names;
  for (size_t I = 1; I < Normalized.size();) {
    size_t J = Normalized.find('/', I);
    if (J == std::string::npos) J = Normalized.size();
    Names.push_back(Normalized.substr(I, J - I));
    I = J + 1;
  }
  std::string Result;
  const bool AllFound = MatchFrom(HostJoinRoot(Root, "/"), Names, 0, Result);
  Spelled = Result.empty() ? "/" : Result;
  return AllFound;
}
