#include "Platform/Host/ConfinedPath.h"

#include <vector>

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
