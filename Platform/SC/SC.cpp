/*
 * Turns setting text into codes through two parsers shared with the getters. A getter sets its
 * default first and passes the variable to a parser that writes only on a match, so unset or
 * unrecognised text leaves the default standing.
 */
#include "Platform/SC/SC.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

const struct {
  const char* Name;
  const char* Code;
  uint8_t Language;
} Languages[] = {
    {"japanese", "ja", SC_LANG_JAPANESE}, {"english", "en", SC_LANG_ENGLISH}, {"german", "de", SC_LANG_GERMAN},
    {"french", "fr", SC_LANG_FRENCH},     {"spanish", "es", SC_LANG_SPANISH}, {"italian", "it", SC_LANG_ITALIAN},
    {"dutch", "nl", SC_LANG_DUTCH},
};

}  // namespace

bool SCHostParseLanguage(const char* Text, uint8_t* Out) {
  // Text must not be null, as strcasecmp needs a string; SCGetLanguage checks getenv's result
  // first.
  for (const auto& L : Languages)
    if (strcasecmp(Text, L.Name) == 0 || strcasecmp(Text, L.Code) == 0) {
      if (Out) *Out = L.Language;
      return true;
    }
  return false;
}

bool SCHostParseAspect(const char* Text, uint8_t* Out) {
  const bool Wide = strcmp(Text, "16:9") == 0;
  // The match is exact, so "16:9 " with a trailing space is refused and Out stays untouched.
  if (!Wide && strcmp(Text, "4:3") != 0) return false;
  if (Out) *Out = Wide ? SC_ASPECT_RATIO_16x9 : SC_ASPECT_RATIO_4x3;
  return true;
}

const char* SCHostKnownLanguages() { return "japanese, english, german, french, spanish, italian, dutch (or ja, en, de, fr, es, it, nl)"; }


void SCInit() {}

uint8_t SCGetProgressiveMode() {
  const char* V = getenv("VMO_PROGRESSIVE");
  // Only the exact text "0" gives 0; an empty value or "00" gives 1.
  return V && strcmp(V, "0") == 0 ? 0 : 1;
}

uint8_t SCGetAspectRatio() {
  const char* V = getenv("VMO_ASPECT");
  uint8_t Aspect = SC_ASPECT_RATIO_4x3;
  if (V) SCHostParseAspect(V, &Aspect);
  return Aspect;
}

uint8_t SCGetLanguage() {
  const char* V = getenv("VMO_LANGUAGE");
  uint8_t Language = SC_LANG_ENGLISH;
  if (V) SCHostParseLanguage(V, &Language);
  return Language;
}
