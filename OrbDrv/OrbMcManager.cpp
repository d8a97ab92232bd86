// The memory-card manager: commands answered from the card records.
#include "OrbDrv/OrbMcManager.h"

#include "Core/CoreInit.h"
#include "Core/Foundation/CharUtils.h"
#include "Core/Foundation/Config.h"
#include "Core/Foundation/OutputDevice.h"
#include "Core/Foundation/Parse.h"
#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"
#include "OrbDrv/OrbClient.h"
#include "OrbDrv/OrbInputManager.h"

IMPLEMENT_CLASS(UOrbMcManager)

BEGIN_SCRIPT_LAYOUT(UOrbMcManager)
  SCRIPT_NATIVE(Cards)
END_SCRIPT_LAYOUT(UOrbMcManager)

namespace {

// A save fails only while no configuration is loaded and a load fails on each call, so a failed
// command makes all three tries at once, with no delay between them.
constexpr INT CardTries = 3;

// The card index after a command word; -1 when there is no number.
INT ParseCardIndex(const TCHAR* Str) {
  while (*Str == ' ' || *Str == '\t')
    Str++;
  // A minus sign counts only with a digit after it. "-2" comes back as -2 and "abc" as -1, and
  // both fail the range checks in Exec.
  if (!appIsDigit(*Str) && !(*Str == '-' && appIsDigit(Str[1])))
    return -1;
  return appAtoi(Str);
}

}  // namespace

void UOrbMcManager::Destroy() { USubsystem::Destroy(); }

void UOrbMcManager::Init(UOrbClient* InClient) {
  Client = InClient;
  for (FOrbMcCard& Card : Cards) {
    // Clearing this flag alone makes MemoryCardStatus answer UNKNOWN, whatever the other fields
    // hold.
    Card.bStatusKnown = 0;
    Card.bCardPresent = 0;
    Card.Cleared = 0;
  }
}

UBOOL UOrbMcManager::LoadINIFromMC(INT Card) { return 0; }

UBOOL UOrbMcManager::SaveINIToMC(INT Card) {
  // Card is used as an index without a check, so the caller must test its range first, as Exec
  // does.
  if (!GConfig || !GUserIni[0])
    return 0;
  Cards[Card].bHasData = 1;
  return 1;
}

UBOOL UOrbMcManager::Exec(const TCHAR* Cmd, FOutputDevice& Ar) {
  const TCHAR* Str = Cmd;
  if (ParseCommand(&Str, "MemoryCardStatus")) {
    const INT Index = ParseCardIndex(Str);
    if (Index < 0 || Index >= NumCards) {
      Ar.Log("Bad index");
      return 1;
    }
    const FOrbMcCard& Card = Cards[Index];
    // The order matters: each test means something only once the ones before it have passed, and
    // StatusValue is shown only for a present, unbroken, formatted card.
    if (!Card.bStatusKnown)
      Ar.Log("UNKNOWN");
    else if (!Card.bCardPresent)
      Ar.Log("NO CARD");
    else if (Card.bBroken)
      Ar.Log("INVALID");
    else if (!Card.bFormatted)
      Ar.Log("UNFORMATTED");
    else
      Ar.Logf(Card.bHasData ? "HASDATA %d" : "VALID %d", Card.StatusValue);
    return 1;
  }
  if (ParseCommand(&Str, "FormatMemoryCard")) {
    const INT Index = ParseCardIndex(Str);
    if (Index >= 0 && Index < NumCards && !(Cards[Index].bCardPresent && !Cards[Index].bBroken))
      Ar.Log("False");
    return 1;
  }
  if (ParseCommand(&Str, "UnFormatMemoryCard")) {
    const INT Index = ParseCardIndex(Str);
    if (Index >= 0 && Index < NumCards && (!Cards[Index].bCardPresent || Cards[Index].bBroken))
      Ar.Log("False");
    return 1;
  }
  // A match moves Str past the word, so the index is parsed from what follows; the load word is
  // tried only when the save word did not match.
  const UBOOL bSave = ParseCommand(&Str, "SaveMemoryCard");
  if (bSave || ParseCommand(&Str, "LoadMemoryCard")) {
    const INT Index = ParseCardIndex(Str);
    if (Index >= 0 && Index < NumCards) {
      UBOOL Done = 0;
      for (INT Try = 0; Try < CardTries && !Done; Try++)
        Done = bSave ? SaveINIToMC(Index) : LoadINIFromMC(Index);
      Ar.Log(Done ? "True" : "False");
    }
    return 1;
  }
  // Zero tells the caller that the command was not recognised here.
  return 0;
}
