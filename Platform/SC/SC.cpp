#include "Platform/SC/SC.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

void SCInit() {}

uint8_t SCGetProgressiveMode() {
  const char* V = getenv("VMO_PROGRESSIVE");
  return V && strcmp(V, "0") == 0 ? 0 : 1;
}

uint8_t SCGetAspectRatio() {
  const char* V = getenv("VMO_ASPECT");
  return V && strcmp(V, "16:9") == 0 ? SC_ASPECT_RATIO_16x9 : SC_ASPECT_RATIO_4x3;
}

uint8_t SCGetLanguage() {
  static const struct {
    const char* Name;
    const char* Code;
    uint8_t Language;
  } Languages[] = {
      {"japanese", "ja", SC_LANG_JAPANESE}, {"english", "en", SC_LANG_ENGLISH}, {"german", "de", SC_LANG_GERMAN},
      {"french", "fr", SC_LANG_FRENCH},     {"spanish", "es", SC_LANG_SPANISH}, {"italian", "it", SC_LANG_ITALIAN},
      {"dutch", "nl", SC_LANG_DUTCH},
  };
  const char* V = getenv("VMO_LANGUAGE");
  if (V)
    for (const auto& L : Languages)
      if (strcasecmp(V, L.Name) == 0 || strcasecmp(V, L.Code) == 0) return L.Language;
  return SC_LANG_ENGLISH;
}
