// The zulCharacters package's class list, lookup function and name counter.
#include "zulCharacters/zulCharactersClasses.h"

#include "Core/Object/Class.h"
#include "zulCharacters/KettrowPawn.h"

const FNativeLookupFunc GzulCharactersNativeLookups[1] = {FindzulCharactersAKettrowPawnNative};

INT GzulCharactersRegisterNamesCount = 0;

void zulCharacters_RegisterNames() { GzulCharactersRegisterNamesCount++; }

INT RegisterzulCharactersClasses() {
  AKettrowPawn::StaticClass();
  AInfantry::StaticClass();
  return 2;
}
