// Travel URLs: parsing, printing, options and the class-wide defaults.
#include "Engine/Game/URL.h"

#include <new>

#include "Core/Foundation/Archive.h"
#include "Core/Foundation/Config.h"
#include "Core/Foundation/CoreGlobals.h"
#include "Core/Foundation/Parse.h"

namespace {

// Host rule: the default strings are made in place in this store and never
// destroyed. Their text comes from the engine allocator, which is shut down
// before static destructors run; a destructor would free it a second time.
enum { URL_DEFAULT_STRINGS = 10 };
alignas(FString) BYTE GURLDefaultStore[URL_DEFAULT_STRINGS][sizeof(FString)];

FString& DefaultString(INT Index) { return *::new (GURLDefaultStore[Index]) FString(); }

// The working buffer of the parser: the text past its first 1023 characters
// is cut.
enum { URL_BUFFER_SIZE = 1024 };

// Options that do not survive partial and relative travel.
const TCHAR* const GDroppedOptions[] = {"PUSH", "POP", "PEER", "LOAD", "QUIET"};
const TCHAR* const GDroppedOptionKeys[] = {"MENU=", "MENUARG1=", "MENUARG2=", "ft1=",    "ft2=",  "SMode=",
                                           "SSkill=", "SDiff1=",   "SDiff2=",   "SDiff3=", "SRole="};
// Player options that absolute travel to an internal URL carries over.
const TCHAR* const GCarriedOptionKeys[] = {"Name=", "Team=", "Class=", "Skin=", "Face=", "Voice=", "OverrideClass="};

UBOOL BeginsWith(const TCHAR* Text, const TCHAR* Prefix) {
  return appStrnicmp(Text, Prefix, appStrlen(Prefix)) == 0;
}

UBOOL DropsOnTravel(const FString& Option) {
  for (const TCHAR* Dropped : GDroppedOptions)
    if (appStricmp(*Option, Dropped) == 0)
      return 1;
  for (const TCHAR* Key : GDroppedOptionKeys)
    if (BeginsWith(*Option, Key))
      return 1;
  return 0;
}

// Whether the text after a dot begins with Ext followed by a character that is
// not a letter or digit: a map or save file name, not a host.
UBOOL IsFileExtension(const TCHAR* AfterDot, const FString& Ext) {
  return appStrnicmp(AfterDot, *Ext, Ext.Len()) == 0 && !appIsAlnum(AfterDot[Ext.Len()]);
}

// The length of an option's key: up to and including its first "=", else all.
INT OptionKeyLen(const TCHAR* Str) {
  const TCHAR* Equals = appStrchr(Str, '=');
  return Equals ? (INT)(Equals - Str) + 1 : appStrlen(Str);
}

void ReadDefault(FString& Value, const TCHAR* Key, const TCHAR* Filename) {
  Value = "";
  if (GConfig)
    GConfig->GetString("URL", Key, Value, Filename);
}

}  // namespace

FString& FURL::DefaultProtocol = DefaultString(0);
FString& FURL::DefaultProtocolDescription = DefaultString(1);
FString& FURL::DefaultName = DefaultString(2);
FString& FURL::DefaultMap = DefaultString(3);
FString& FURL::DefaultLocalMap = DefaultString(4);
FString& FURL::DefaultHost = DefaultString(5);
FString& FURL::DefaultPortal = DefaultString(6);
FString& FURL::DefaultMapExt = DefaultString(7);
FString& FURL::DefaultSaveExt = DefaultString(8);
FString& FURL::DefaultMenuMap = DefaultString(9);
INT FURL::DefaultPort = 0;

TCHAR* appStrchr(TCHAR* Str, TCHAR A, TCHAR B) {
  TCHAR* FoundA = appStrchr(Str, (INT)A);
  TCHAR* FoundB = appStrchr(Str, (INT)B);
  return FoundA && FoundB ? (FoundA < FoundB ? FoundA : FoundB) : FoundA ? FoundA : FoundB;
}

void FURL::StaticInit() {
  ReadDefault(DefaultProtocol, "Protocol", nullptr);
  ReadDefault(DefaultProtocolDescription, "ProtocolDescription", nullptr);
  ReadDefault(DefaultName, "Name", nullptr);
  ReadDefault(DefaultMap, "Map", nullptr);
  ReadDefault(DefaultHost, "Host", nullptr);
  ReadDefault(DefaultPortal, "Portal", nullptr);
  ReadDefault(DefaultMapExt, "MapExt", nullptr);
  ReadDefault(DefaultSaveExt, "SaveExt", nullptr);
  FString Port;
  ReadDefault(Port, "Port", nullptr);
  DefaultPort = appAtoi(*Port);
  ReadDefault(DefaultLocalMap, "LocalMap", nullptr);
  StaticInitUser("User");
}

void FURL::StaticInitUser(const TCHAR* Filename) {
  ReadDefault(DefaultMenuMap, "MenuMap", Filename);
  if (!DefaultMenuMap.Len())
    DefaultMenuMap = "Menu_map?SKIPLOGOS";
}

void FURL::StaticExit() {
  for (FString* Default : {&DefaultProtocol, &DefaultProtocolDescription, &DefaultName, &DefaultMap,
                           &DefaultLocalMap, &DefaultHost, &DefaultPortal, &DefaultMapExt, &DefaultSaveExt})
    Default->Empty();
}

FURL::FURL(const TCHAR* Filename)
    : Protocol(DefaultProtocol),
      Host(DefaultHost),
      Port(DefaultPort),
      Map(Filename ? FString(Filename) : DefaultMap),
      Options(),
      Portal(DefaultPortal),
      bValid(1) {}

FURL::FURL(const FURL* Base, const TCHAR* Text, ETravelType Type)
    : Protocol(DefaultProtocol),
      Host(DefaultHost),
      Port(DefaultPort),
      Map(DefaultMap),
      Options(),
      Portal(DefaultPortal),
      bValid(1) {
  TCHAR Buffer[URL_BUFFER_SIZE];
  appStrncpy(Buffer, Text ? Text : "", URL_BUFFER_SIZE);
  TCHAR* URL = Buffer;

  if (Type == TRAVEL_Relative && Base) {
    Protocol = Base->Protocol;
    Host = Base->Host;
    Map = Base->Map;
    Portal = Base->Portal;
    Port = Base->Port;
  }
  if ((Type == TRAVEL_Partial || Type == TRAVEL_Relative) && Base)
    for (INT i = 0; i < Base->Options.Num(); i++)
      if (!DropsOnTravel(Base->Options(i)))
        Options.AddItem(Base->Options(i));

  while (*URL == ' ' || *URL == '\t')
    URL++;

  // Options and portal: each piece runs to the next "?" or "#".
  UBOOL bPortalGiven = 0;
  if (TCHAR* Mark = appStrchr(URL, '?', '#')) {
    TCHAR Kind = *Mark;
    *Mark = 0;
    for (TCHAR* Piece = Mark + 1; Piece;) {
      TCHAR* Next = appStrchr(Piece, '?', '#');
      TCHAR NextKind = 0;
      if (Next) {
        NextKind = *Next;
        *Next++ = 0;
      }
      if (Kind == '?') {
        AddOption(Piece);
      } else {
        Portal = Piece;
        bPortalGiven = 1;
      }
      Piece = Next;
      Kind = NextKind;
    }
  }

  UBOOL HostPresent = 0, MapPresent = 0, LocalFile = 0;
  if (appStrlen(URL) > 2 && URL[1] == ':') {
    // A file path with a drive letter: the whole text is the map. Its portal
    // (given with "#", or the base's) stays, so that the URL printed and
    // parsed again is the same.
    // A local file has no host, and so no port either: relative travel from
    // a URL with a port would otherwise keep it, and the printed form
    // ("//:9/C:/Maps/A.zulmap") would not read back.
    Protocol = DefaultProtocol;
    Map = URL;
    Host = "";
    Port = DefaultPort;
    HostPresent = MapPresent = LocalFile = 1;
    URL += appStrlen(URL);
  } else {
    // A protocol word ends at a ":" before any "."; it never holds a "/", so
    // "//host:port/map" names a host with its port.
    TCHAR* Colon = appStrchr(URL, ':');
    TCHAR* Dot = appStrchr(URL, '.');
    TCHAR* Slash = appStrchr(URL, '/');
    if (Colon && Colon >= URL + 2 && (!Dot || Colon < Dot) && (!Slash || Colon < Slash)) {
      *Colon = 0;
      Protocol = URL;
      URL = Colon + 1;
    }
    if (*URL == '/') {
      if (URL[1] != '/') {
        *this = FURL(nullptr);
        bValid = 0;
        return;
      }
      URL += 2;
      HostPresent = 1;
      Host = "";
    }
    // A host: after "//", or a text with a dot that does not begin a map or save
    // file extension. It runs to the first "/", and a ":" in it starts the port.
    Dot = appStrchr(URL, '.');
    const UBOOL HostByDot = Dot && Dot > URL && !IsFileExtension(Dot + 1, DefaultMapExt) &&
                            !IsFileExtension(Dot + 1, DefaultSaveExt);
    if (HostPresent || HostByDot) {
      TCHAR* HostText = URL;
      if (TCHAR* Slash = appStrchr(URL, '/')) {
        *Slash = 0;
        URL = Slash + 1;
      } else {
        URL += appStrlen(URL);
      }
      if (TCHAR* PortText = appStrchr(HostText, ':')) {
        *PortText++ = 0;
        Port = appAtoi(PortText);
      }
      Host = HostText;
      Map = Protocol == DefaultProtocol ? DefaultMap : FString();
      HostPresent = 1;
    }
  }

  // Absolute travel to an internal URL keeps the player's options unless the
  // text gives them again.
  if (Type == TRAVEL_Absolute && Base && IsInternal())
    for (INT i = 0; i < Base->Options.Num(); i++) {
      const FString& Option = Base->Options(i);
      for (const TCHAR* Key : GCarriedOptionKeys) {
        if (!BeginsWith(*Option, Key))
          continue;
        const FString KeyName(appStrlen(Key) - 1, Key);
        if (!*GetOption(*KeyName, ""))
          Options.AddItem(Option);
        break;
      }
    }

  if (!LocalFile && *URL) {
    if (IsInternal()) {
      MapPresent = 1;
      if (TCHAR* Slash = appStrchr(URL, '/')) {
        *Slash = 0;
        TCHAR* PortalText = Slash + 1;
        if (TCHAR* Second = appStrchr(PortalText, '/')) {
          if (Second[1]) {
            *this = FURL(nullptr);
            bValid = 0;
            return;
          }
          *Second = 0;
        }
        // A portal given with "#" is kept over an empty one after the "/": an
        // empty map prints as "//host//#Portal", and a portal with a "/" in it
        // has no other form.
        if (*PortalText || !bPortalGiven)
          Portal = PortalText;
      }
    }
    Map = URL;
  }

  if (!HostPresent && !MapPresent && !Options.Num()) {
    *this = FURL(nullptr);
    bValid = 0;
  }
}

// Whether the map text, printed without a host part, reads back as that map of
// this protocol and no host: a map such as "ab:c" would read as a protocol,
// "a.b" as a host. Only the text before a "?" or "#" counts: a map text that
// holds an option (the default menu map) splits on purpose.
static UBOOL MapReadsBackAlone(const FString& Map) {
  FString Text = Map;
  if (const TCHAR* Mark = appStrchr(const_cast<TCHAR*>(*Map), '?', '#'))
    Text = Map.Left(INT(Mark - *Map));
  if (!Text.Len())
    return 1;
  const FURL Alone(nullptr, *Text, TRAVEL_Absolute);
  return Alone.bValid && Alone.IsInternal() && appStrcmp(*Alone.Map, *Text) == 0 && Alone.Host == FURL::DefaultHost;
}

FString FURL::String(UBOOL FullyQualified) const {
  FString Result;
  if (Protocol != DefaultProtocol || FullyQualified) {
    Result += Protocol;
    Result += ":";
  }
  // The host part always begins with "//": without it a port alone (":9/Map")
  // or a host without a dot would read back as a map. An empty map needs it
  // too: with nothing before the options the text would read back as the
  // default map, or as no URL at all.
  const UBOOL bEmptyMap = !Map.Len();
  if (Host != DefaultHost || Port != DefaultPort || bEmptyMap || (IsInternal() && !MapReadsBackAlone(Map))) {
    Result += "//";
    Result += Host;
    if (Port != DefaultPort)
      Result += FString::Printf(":%i", Port);
    Result += "/";
  }
  // An internal URL after a host part reads the default map unless map text
  // follows: an empty map is the empty text before a "/" ("////", "//host//").
  if (bEmptyMap && IsInternal())
    Result += "/";
  if (Map.Len())
    Result += Map;
  for (INT i = 0; i < Options.Num(); i++) {
    Result += "?";
    Result += Options(i);
  }
  if (Portal.Len()) {
    Result += "#";
    Result += Portal;
  }
  return Result;
}

UBOOL FURL::IsInternal() const { return Protocol == DefaultProtocol; }

UBOOL FURL::IsLocalInternal() const { return IsInternal() && Host.Len() == 0; }

void FURL::AddOption(const TCHAR* Str) {
  const INT KeyLen = OptionKeyLen(Str);
  const UBOOL HasEquals = appStrchr(Str, '=') != nullptr;
  for (INT i = 0; i < Options.Num(); i++)
    if (HasEquals ? appStrnicmp(*Options(i), Str, KeyLen) == 0 : appStricmp(*Options(i), Str) == 0) {
      Options(i) = Str;
      return;
    }
  Options.AddItem(FString(Str));
}

void FURL::RemoveOption(const TCHAR* Str) {
  const INT KeyLen = OptionKeyLen(Str);
  for (INT i = 0; i < Options.Num(); i++)
    if (appStrnicmp(*Options(i), Str, KeyLen) == 0) {
      Options.Remove(i);
      return;
    }
}

FString FURL::OptionsText() const {
  FString Text;
  for (INT i = 0; i < Options.Num(); i++)
    Text += FString("?") + Options(i);
  return Text;
}

UBOOL FURL::ParseOption(const TCHAR* Key, FString& Value, UBOOL bLastWins) const {
  UBOOL bFound = 0;
  for (INT i = 0; i < Options.Num() && !(bFound && !bLastWins); i++) {
    FString Found;
    if (Parse(*Options(i), Key, Found)) {
      Value = Found;
      bFound = 1;
    }
  }
  return bFound;
}

UBOOL FURL::HasOption(const TCHAR* Str) const {
  for (INT i = 0; i < Options.Num(); i++)
    if (appStricmp(*Options(i), Str) == 0)
      return 1;
  return 0;
}

const TCHAR* FURL::GetOption(const TCHAR* Match, const TCHAR* Default) const {
  const INT Len = appStrlen(Match);
  for (INT i = 0; i < Options.Num(); i++)
    if (appStrnicmp(*Options(i), Match, Len) == 0)
      return *Options(i) + Len;
  return Default;
}

void FURL::LoadURLConfig(const TCHAR* Section, const TCHAR* Filename) {
  // Host rule: the whole section is read, not a fixed buffer's worth.
  if (!GConfig)
    return;
  FConfigSection* Pairs = GConfig->GetSectionPrivate(Section, 0, 1, Filename);
  if (!Pairs)
    return;
  // AddOption does not touch the section, so iterating it directly is safe.
  for (FConfigSection::TIterator It(*Pairs); It; ++It)
    AddOption(*(It.Key() + "=" + It.Value()));
}

void FURL::SaveURLConfig(const TCHAR* Section, const TCHAR* Item, const TCHAR* Filename) const {
  if (!GConfig)
    return;
  for (INT i = 0; i < Options.Num(); i++) {
    const TCHAR* Option = *Options(i);
    const TCHAR* Equals = appStrchr(Option, '=');
    if (!Equals)
      continue;
    const FString Key((INT)(Equals - Option), Option);
    if (appStricmp(*Key, Item) == 0)
      GConfig->SetString(Section, *Key, Equals + 1, Filename);
  }
}

FArchive& operator<<(FArchive& Ar, FURL& URL) {
  return Ar << URL.Protocol << URL.Host << URL.Map << URL.Portal << URL.Options << URL.Port << URL.bValid;
}
