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

// The entries of Dir named Name: the exact name when it exists, then those whose
// names match without regard to letter case, in byte order.
std::vector<std::string> FindEntries(const std::string& Dir, const std::string& Name) {
  std::vector<std::string> Found;
  struct stat St;
  if (lstat((Dir + "/" + Name).c_str(), &St) == 0) Found.push_back(Name);
  DIR* D = opendir(Dir.c_str());
  if (!D) return Found;
  std::vector<std::string> Others;
  while (dirent* E = readdir(D))
    if (strcasecmp(E->d_name, Name.c_str()) == 0 && Name != E->d_name) Others.push_back(E->d_name);
  closedir(D);
  std::sort(Others.begin(), Others.end());
  Found.insert(Found.end(), Others.begin(), Others.end());
  return Found;
}

// Spells Names[I..] below the host directory Host into Result ("/a/b"). Folders
// whose names differ only in case are one folder on the disc: the path is looked
// for in each, the preferred first; when none holds it all, the preferred one is
// spelled as far as it goes and the given spelling kept from there. True when
// every component names an entry.
bool MatchFrom(const std::string& Host, const std::vector<std::string>& Names, size_t I, std::string& Result) {
  Result.clear();
  if (I == Names.size()) return true;
  const std::vector<std::string> Entries = FindEntries(Host, Names[I]);
  std::string First;
  for (size_t K = 0; K < Entries.size(); ++K) {
    std::string Rest;
    if (MatchFrom(Host + "/" + Entries[K], Names, I + 1, Rest)) {
      Result = "/" + Entries[K] + Rest;
      return true;
    }
    if (K == 0) First = "/" + Entries[K] + Rest;
  }
  if (!Entries.empty()) {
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
