// Line-based text files of the host (input scripts, input maps): "#" starts a
// comment that runs to the end of the line; blank lines are skipped.
#pragma once

#include <cstdarg>
#include <string>
#include <vector>

struct FTextLine {
  int Number;        // 1 for the first line of the text
  std::string Text;  // without its comment and surrounding white space; never empty
};

// The lines of Text that hold something.
std::vector<FTextLine> HostSplitTextLines(const std::string& Text);
// Reads the file whole; false with Error naming the file when it cannot be read.
bool HostReadTextFile(const std::string& Path, std::string& Out, std::string* Error);
// The words of a line, split at white space.
std::vector<std::string> HostSplitWords(const std::string& Text);
// Whether Text is a whole finite number; sets Out.
bool HostParseNumber(const std::string& Text, double& Out);

// The whole text that vsnprintf would make of Format and Args (Args is left
// unread: the caller's va_end still applies).
std::string HostFormatV(const char* Format, va_list Args) __attribute__((format(printf, 1, 0)));
