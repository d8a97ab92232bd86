// Travel URLs from any text: every valid URL of the engine's protocol with a map,
// printed and parsed again, is the same URL, and prints the same (a soft reboot
// hands the next life the printed form).
#include <string>

#include "Engine/Game/URL.h"
#include "Fuzz/FuzzSupport.h"

namespace {

void SetDefaults() {
  FURL::DefaultProtocol = "vmo";
  FURL::DefaultMap = "Entry.zulmap";
  FURL::DefaultLocalMap = "Menu_map.zulmap";
  FURL::DefaultHost = "";
  FURL::DefaultPortal = "";
  FURL::DefaultMapExt = "zulmap";
  FURL::DefaultSaveExt = "usa";
  FURL::DefaultPort = 7777;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Started = (FuzzStartCore(), SetDefaults(), true);
  (void)Started;
  // The text up to its first NUL, shorter than the parser's buffer.
  std::string Text(reinterpret_cast<const char*>(Data), Size);
  Text = Text.substr(0, Text.find('\0'));
  if (Text.size() > 900) return 0;
  const FURL URL(nullptr, Text.c_str(), TRAVEL_Absolute);
  if (!URL.bValid || !URL.IsInternal() || !URL.Map.Len()) return 0;
  const FString Printed = URL.String();
  if (Printed.Len() >= 1000) return 0;
  const FURL Again(nullptr, *Printed, TRAVEL_Absolute);
  FUZZ_CHECK(Again.bValid, "the printed URL does not parse");
  // Protocols compare without case, so the default one is not printed in
  // whatever case it was given ("vMo:Map" prints as "Map").
  FUZZ_CHECK(appStricmp(*Again.Protocol, *URL.Protocol) == 0, "the protocol changed");
  FUZZ_CHECK(appStrcmp(*Again.Host, *URL.Host) == 0, "the host changed");
  FUZZ_CHECK(Again.Port == URL.Port, "the port changed");
  FUZZ_CHECK(appStrcmp(*Again.Map, *URL.Map) == 0, "the map changed");
  FUZZ_CHECK(appStrcmp(*Again.Portal, *URL.Portal) == 0, "the portal changed");
  FUZZ_CHECK(Again.Options.Num() == URL.Options.Num(), "the options changed");
  for (INT i = 0; i < URL.Options.Num(); i++)
    FUZZ_CHECK(appStrcmp(*Again.Options(i), *URL.Options(i)) == 0, "an option changed");
  FUZZ_CHECK(appStrcmp(*Again.String(), *Printed) == 0, "the printed form changed");
  return 0;
}
