// The language of the object system: GLanguage, the localised common words and
// every object's localized properties follow it.
#include "Core/Foundation/Localize.h"
#include "Core/Object/Object.h"
#include "Core/Foundation/Parse.h"

const TCHAR* UObject::GetLanguage() { return GLanguage; }

void UObject::SetLanguage(const TCHAR* LangExt) {
  if (!LangExt || appStricmp(LangExt, GLanguage) == 0)
    return;
  // A code too long for GLanguage is cut rather than written past it.
  appStrncpy(GLanguage, LangExt, (INT)ARRAY_COUNT(GLanguage));
  appStrncpy(GNone, *LocalizeGeneral("None", "Core"), LOCALIZED_WORD_SIZE);
  appStrncpy(GTrue, *LocalizeGeneral("True", "Core"), LOCALIZED_WORD_SIZE);
  appStrncpy(GFalse, *LocalizeGeneral("False", "Core"), LOCALIZED_WORD_SIZE);
  appStrncpy(GYes, *LocalizeGeneral("Yes", "Core"), LOCALIZED_WORD_SIZE);
  appStrncpy(GNo, *LocalizeGeneral("No", "Core"), LOCALIZED_WORD_SIZE);
  for (INT i = 0; i < GObjObjects.Num(); i++)
    if (UObject* Object = GObjObjects(i))
      Object->LanguageChange();
}
