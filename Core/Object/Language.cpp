// The current language: changing it re-localizes the common words and tells
// every object.
#include "Localize.h"
#include "Object.h"
#include "Parse.h"

const TCHAR* UObject::GetLanguage() { return GLanguage; }

// Word = the "General" text of Key in package Core, cut to the word's size.
static void LocalizeWord(TCHAR (&Word)[LOCALIZED_WORD_SIZE], const TCHAR* Key) {
  appStrncpy(Word, *LocalizeGeneral(Key, "Core"), LOCALIZED_WORD_SIZE);
}

void UObject::SetLanguage(const TCHAR* Code) {
  if (!Code || appStricmp(Code, GLanguage) == 0)
    return;
  // A code too long for GLanguage is cut (callers pass short codes).
  appStrncpy(GLanguage, Code, ARRAY_COUNT(GLanguage));
  LocalizeWord(GNone, "None");
  LocalizeWord(GTrue, "True");
  LocalizeWord(GFalse, "False");
  LocalizeWord(GYes, "Yes");
  LocalizeWord(GNo, "No");
  // Objects made by a change are told too.
  for (INT i = 0; i < GObjObjects.Num(); i++)
    if (UObject* Object = GObjObjects(i))
      Object->LanguageChange();
}
