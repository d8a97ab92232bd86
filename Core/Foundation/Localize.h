// Localised text: looked up by package, section and key in the package's
// localisation file for a language (Package + "." + language, e.g. "Core.int"),
// read through the configuration cache; falls back to the default language
// "int" and then to a visible placeholder "<?int?Package.Section.Key?>".
#pragma once

#include "Core/Foundation/RunState.h"
#include "Core/Foundation/String.h"

#include <initializer_list>

// The current language code, "int" until changed. The object system's
// GetLanguage and SetLanguage read and set it.
extern TCHAR GLanguage[64];

// Until GIsStarted (RunState.h) is set, no file is consulted.

// Result = the text of Key; returns Result's text. LangExt null means the
// current language. Before the engine has started (or without a
// configuration cache) the text is Key itself. Missing everywhere: the
// placeholder, or the empty text when Optional. A package or language name
// holding a path separator names no file (only the placeholder), so an
// outside name cannot reach beyond the configuration folder.
const TCHAR* Localize(FString& Result, const TCHAR* Section, const TCHAR* Key, const TCHAR* Package,
                      const TCHAR* LangExt = nullptr, UBOOL Optional = 0);
// Localize in section "Errors", "Progress" or "General", not optional.
const TCHAR* LocalizeError(FString& Result, const TCHAR* Key, const TCHAR* Package, const TCHAR* LangExt = nullptr);
const TCHAR* LocalizeProgress(FString& Result, const TCHAR* Key, const TCHAR* Package,
                              const TCHAR* LangExt = nullptr);
const TCHAR* LocalizeGeneral(FString& Result, const TCHAR* Key, const TCHAR* Package,
                             const TCHAR* LangExt = nullptr);

// The same, returning the text as a new string.
FString Localize(const TCHAR* Section, const TCHAR* Key, const TCHAR* Package, const TCHAR* LangExt = nullptr,
                 UBOOL Optional = 0);
FString LocalizeError(const TCHAR* Key, const TCHAR* Package, const TCHAR* LangExt = nullptr);
FString LocalizeProgress(const TCHAR* Key, const TCHAR* Package, const TCHAR* LangExt = nullptr);
FString LocalizeGeneral(const TCHAR* Key, const TCHAR* Package, const TCHAR* LangExt = nullptr);

// A localised text used as a format: each "%s" takes the next of Args (an
// empty text once they run out), "%%" gives "%", and every other character,
// another "%" sequence too, stands as it is. The text comes from a file, so
// it is never handed to printf.
FString LocalizedFormat(const TCHAR* Format, std::initializer_list<const TCHAR*> Args);
