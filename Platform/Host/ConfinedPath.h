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
