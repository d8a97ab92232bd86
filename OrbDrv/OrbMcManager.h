// The memory-card manager (package "OrbDrv"): answers the memory-card console
// commands from its own records; no card device lies behind it, so no card is
// ever read or written. The client makes it, ticks it and passes it commands.
// Main thread only.
#pragma once

#include "Core/Object/Subsystem.h"

class UOrbClient;

// What the manager knows of one card.
struct FOrbMcCard {
  INT bStatusKnown;
  INT bCardPresent;
  INT bFormatted;
  INT bBroken;
  INT bHasData;
  INT Cleared;      // only ever cleared
  INT StatusValue;  // shown with the status
};

class UOrbMcManager : public USubsystem {
  DECLARE_CLASS(UOrbMcManager, USubsystem, CLASS_Transient, "OrbDrv")

public:
  static constexpr INT NumCards = 4;
  // The user configuration's card file and its folder.
  static constexpr const TCHAR* CardFileName = "BASLUS-00000";

  UOrbClient* Client;
  FOrbMcCard Cards[NumCards];

  virtual ~UOrbMcManager() { ConditionalDestroy(); }
  void Destroy() override;

  // Stores the client and clears the status of every card.
  void Init(UOrbClient* InClient);
  // Waits for no card operation and checks no status.
  void Tick(FLOAT DeltaTime = 0.f) override {}
  // MemoryCardStatus, FormatMemoryCard, UnFormatMemoryCard, SaveMemoryCard,
  // LoadMemoryCard, each followed by a card index.
  UBOOL Exec(const TCHAR* Cmd, FOutputDevice& Ar) override;
  // The card reader never opens a file: false.
  UBOOL LoadINIFromMC(INT Card);
  // True (marking the card as holding data, writing nothing) while the user
  // configuration is loaded.
  UBOOL SaveINIToMC(INT Card);
};
