// The files of the save path (the system object's SavePath): the saved level
// of each numbered slot, each slot's copies of the stack of pushed levels, and
// the stack itself (entry 0 at the bottom). Used by the save games, the map
// load ("push") and Browse ("pop", "load=").
#pragma once

#include "Core/Foundation/FileManager.h"
#include "Core/Foundation/String.h"

// "<SavePath>/Save<Slot>.usa".
FString SaveSlotFilename(INT Slot);
// "<SavePath>/Save<Slot><Index>.usa": the slot's copy of stack entry Index.
FString SaveSlotStackFilename(INT Slot, INT Index);
// "<SavePath>/Game<Index>.usa": entry Index of the stack of pushed levels.
FString PushedLevelFilename(INT Index);

// Deletes NameOf(First), NameOf(First + 1), ... as long as each file exists
// with something in it: the first missing or empty file ends the run.
template <class TNameOf>
void DeleteFilledFileRun(INT First, TNameOf NameOf) {
  for (INT i = First; i >= 0; i++) {
    const FString Name = NameOf(i);
    if (GFileManager->FileSize(*Name) <= 0)
      break;
    GFileManager->Delete(*Name);
  }
}
