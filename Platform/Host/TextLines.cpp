/*
 * Reads and takes apart small text files, and formats text. A caller can load a file whole, split
 * it into numbered lines, split those into words and convert words to numbers; each step works on
 * plain strings and keeps no state.
 */
#include "Platform/Host/TextLines.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::string Trim(const std::string& S) {
  const char* Space = " \t\r\n\v\f";
  const size_t Begin = S.find_first_not_of(Space);
  if (Begin == std::string::npos) return std::string();
  return S.substr(Begin, S.find_last_not_of(Space) - Begin + 1);
}

}  // namespace

std::vector<FTextLine> HostSplitTextLines(const std::string& Text) {
  std::vector<FTextLine> Out;
  std::istringstream In(Text);
  int Number = 0;
  for (std::string Line; std::getline(In, Line);) {
    ++Number;
    const size_t Hash = Line.find('#');
    if (Hash != std::string::npos) Line.resize(Hash);
    Line = Trim(Line);
    if (!Line.empty()) Out.push_back(FTextLine{Number, Line});
  }
  return Out;
}

bool HostReadTextFile(const std::string& Path, std::string& Out, std::string* Error) {
  // A folder opens as a stream here, and then reads as nothing.
  std::error_code Ec;
  if (std::filesystem::is_directory(Path, Ec)) {
    if (Error) *Error = Path + ": cannot be read (a folder, not a file)";
    return false;
  }
  std::ifstream In(Path, std::ios::binary);
  if (!In) {
    if (Error) *Error = Path + ": cannot be read (" + strerror(errno) + ")";
    return false;
  }
  std::ostringstream Buffer;
  Buffer << In.rdbuf();
  // An empty file is no failure: it passes with Out empty.
  if (In.bad()) {
    if (Error) *Error = Path + ": cannot be read (" + strerror(errno) + ")";
    return false;
  }
  Out = Buffer.str();
  return true;
}

std::vector<std::string> HostSplitWords(const std::string& Text) {
  std::vector<std::string> Words;
  std::istringstream In(Text);
  for (std::string W; In >> W;) Words.push_back(W);
  return Words;
}

bool HostParseNumber(const std::string& Text, double& Out) {
  if (Text.empty()) return false;
  char* End = nullptr;
  errno = 0;
  const double V = strtod(Text.c_str(), &End);
  // Anything left after the number refuses it, so "1.5x" fails, as do "inf", "nan" and
  // out-of-range values such as "1e999". Out then keeps its old value.
  if (*End || errno == ERANGE || !std::isfinite(V)) return false;
  Out = V;
  return true;
}

std::string HostFormatV(const char* Format, va_list Args) {
  va_list Count;
  // Each vsnprintf pass uses up its list, so measuring and writing both work on copies.
  va_copy(Count, Args);
  const int Size = vsnprintf(nullptr, 0, Format, Count);
  va_end(Count);
  if (Size <= 0) return std::string();
  std::string Text(size_t(Size), '\0');
  va_list Write;
  va_copy(Write, Args);
  // The extra byte is for the terminating null, which lands on the string's own terminator.
  vsnprintf(Text.data(), Text.size() + 1, Format, Write);
  va_end(Write);
  return Text;
}
