// SC: the console's settings. On this host they come from the environment:
//   VMO_LANGUAGE  japanese|english|german|french|spanish|italian|dutch (or ja, en,
//                 de, fr, es, it, nl), any letter case; default english
//   VMO_ASPECT    4:3 or 16:9; default 4:3
//   VMO_PROGRESSIVE  0 or 1 (the progressive-scan setting); default 1
// Values are read at each call; anything else gives the default (the launcher
// refuses such values before start-up, through the parsers below).
#pragma once

#include <cstdint>

enum : uint8_t {
  SC_ASPECT_RATIO_4x3 = 0,
  SC_ASPECT_RATIO_16x9 = 1,
};

enum : uint8_t {
  SC_LANG_JAPANESE = 0,
  SC_LANG_ENGLISH = 1,
  SC_LANG_GERMAN = 2,
  SC_LANG_FRENCH = 3,
  SC_LANG_SPANISH = 4,
  SC_LANG_ITALIAN = 5,
  SC_LANG_DUTCH = 6,
};

// Starts the settings library; nothing to do on this host.
void SCInit();
uint8_t SCGetAspectRatio();
// 1 when the player chose progressive scan, else 0.
uint8_t SCGetProgressiveMode();
uint8_t SCGetLanguage();

// The parsers of the two variables: true when Text names a language (any letter
// case, name or two-letter code) or an aspect ratio, with the value in *Out when
// Out is not null.
bool SCHostParseLanguage(const char* Text, uint8_t* Out);
bool SCHostParseAspect(const char* Text, uint8_t* Out);
// The language names that VMO_LANGUAGE takes, for messages: "japanese, english, ...".
const char* SCHostKnownLanguages();
