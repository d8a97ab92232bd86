// Paths confined to a root directory: the disc and the flash memory are host
// directories, and no path may leave them.
#pragma once

#include <string>

// Resolves Path (absolute from the root when it starts with '/', else relative to
// Current, itself a root-relative path such as "/System") into a normalised
// root-relative path starting with '/'. "." and empty components are dropped, ".."
// goes up one level; a path that would climb above the root is refused (false).
bool HostNormalizeConfined(const std::string& Current, const std::string& Path, std::string& Out);

// Joins a normalised root-relative path onto the host root directory.
std::string HostJoinRoot(const std::string& Root, const std::string& Normalized);

// Matches each component of a normalised root-relative path against the host
// directory under Root that holds it: the entry of that exact name when there is
// one, else the first in byte order whose name equals it without regard to ASCII
// letter case (the disc's names have no case on the console). Folders whose names
// differ only in case are one folder, as on the disc: the path is looked for in
// each of them (the exact name first). Spelled gets the root-relative path in the
// entries' own spelling; from the first component that names nothing on, the
// given spelling is kept. True when every component names an entry.
bool HostMatchCase(const std::string& Root, const std::string& Normalized, std::string& Spelled);
