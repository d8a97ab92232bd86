/*
 * Looks up text in per-language configuration files and fills formats whose wording comes from
 * such text. The section helpers and the by-value forms all end in the first Localize, which tries
 * the requested language, then "int", then builds a fallback. Its result pointer refers to the
 * caller's Result string, so it lasts only as long as that string stays unchanged.
 */
#include "Core/Foundation/Localize.h"

#include "Core/Foundation/Config.h"

TCHAR GLanguage[64] = "int";

namespace {

// A name that goes into a file name must not lead out of the folder.
bool HasPathSeparator(const TCHAR* Name) { return appStrchr(Name, '/') || appStrchr(Name, '\\'); }

}  // namespace

const TCHAR* Localize(FString& Result, const TCHAR* Section, const TCHAR* Key, const TCHAR* Package,
                      const TCHAR* LangExt, UBOOL Optional) {
  if (!GIsStarted || !GConfig) {
    Result = Key;
    return *Result;
  }
  const TCHAR* Language = LangExt ? LangExt : GLanguage;
  const bool Plain = !HasPathSeparator(Package);
  // At most two passes: "fra" tries Core.fra, then Core.int, while "int" in any letter case stops
  // after one.
  for (;;) {
    // A separator in Language skips only that pass, so "int" is still tried; one in Package skips
    // every lookup.
    if (Plain && !HasPathSeparator(Language)) {
      const FString Filename = FString::Printf("%s.%s", Package, Language);
      FString Value;
      if (GConfig->GetString(Section, Key, Value, *Filename)) {
        Result = Value;
        return *Result;
      }
    }
    if (appStricmp(Language, "int") == 0)
      break;
    Language = "int";
  }
  // The placeholder names "int" whichever language was asked for, since that was the last one
  // tried.
  Result = Optional ? FString() : FString::Printf("<?%s?%s.%s.%s?>", "int", Package, Section, Key);
  return *Result;
}

const TCHAR* LocalizeError(FString& Result, const TCHAR* Key, const TCHAR* Package, const TCHAR* LangExt) {
  return Localize(Result, "Errors", Key, Package, LangExt, 0);
}

const TCHAR* LocalizeProgress(FString& Result, const TCHAR* Key, const TCHAR* Package, const TCHAR* LangExt) {
  return Localize(Result, "Progress", Key, Package, LangExt, 0);
}

const TCHAR* LocalizeGeneral(FString& Result, const TCHAR* Key, const TCHAR* Package, const TCHAR* LangExt) {
  return Localize(Result, "General", Key, Package, LangExt, 0);
}

FString Localize(const TCHAR* Section, const TCHAR* Key, const TCHAR* Package, const TCHAR* LangExt,
                 UBOOL Optional) {
  FString Result;
  Localize(Result, Section, Key, Package, LangExt, Optional);
  return Result;
}

FString LocalizeError(const TCHAR* Key, const TCHAR* Package, const TCHAR* LangExt) {
  return Localize("Errors", Key, Package, LangExt, 0);
}

FString LocalizeProgress(const TCHAR* Key, const TCHAR* Package, const TCHAR* LangExt) {
  return Localize("Progress", Key, Package, LangExt, 0);
}

FString LocalizeGeneral(const TCHAR* Key, const TCHAR* Package, const TCHAR* LangExt) {
  return Localize("General", Key, Package, LangExt, 0);
}

FString LocalizedFormat(const TCHAR* Format, std::initializer_list<const TCHAR*> Args) {
  FString Out;
  const TCHAR* const* Next = Args.begin();
  // Run marks the start of literal text not yet copied. With "%s of 5%%" and the argument "3", the
  // pieces "3", " of 5" and "%" give "3 of 5%".
  const TCHAR* Run = Format;
  for (const TCHAR* C = Format; *C;) {
    // A lone '%' at the end is compared with the terminator, matches neither case and stays
    // literal.
    if (C[0] == '%' && (C[1] == 's' || C[1] == '%')) {
      Out += FString(Run).Left(INT(C - Run));
      if (C[1] == '%')
        Out += "%";
      else if (Next != Args.end()) {
        const TCHAR* Arg = *Next++;
        Out += Arg ? Arg : "";
      }
      C += 2;
      Run = C;
    } else {
      C++;
    }
  }
  Out += Run;
  return Out;
}
