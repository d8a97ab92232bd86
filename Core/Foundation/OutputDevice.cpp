#include "Core/Foundation/OutputDevice.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "Core/Foundation/CoreGlobals.h"
#include "Core/Foundation/MemCache.h"
#include "Core/Foundation/Name.h"
#include "Platform/OS/OS.h"
#include "Core/Foundation/Parse.h"

namespace {
// The devices the globals point at until core start-up installs the program's.
FOutputDeviceOrb GBuiltinLog;
FOutputDeviceOrbError GBuiltinError;
// The built-in feedback context is never destroyed: its lists hold engine
// memory, which the allocator may already have released when static objects
// are destroyed at exit.
union FBuiltinWarn {
  FFeedbackContextAnsi Device;
  FBuiltinWarn() : Device() {}
  ~FBuiltinWarn() {}
} GBuiltinWarn;
// GNull is a real device that discards everything: callers pass it as an error
// device and write to it without checking for null.
FOutputDeviceNull GNullDevice;
}  // namespace

FOutputDevice* GLog = &GBuiltinLog;
FOutputDeviceError* GError = &GBuiltinError;
FFeedbackContext* GWarn = &GBuiltinWarn.Device;
FOutputDevice* GNull = &GNullDevice;
FShutdownAfterErrorHook GShutdownAfterErrorHook = nullptr;

// The memory cache writes its contents to the log when a request finds no room.
namespace {
void LogCacheLine(const TCHAR* Line, void*) {
  if (GLog)
    GLog->Log(Line);
}
struct FInstallCacheFailureLog {
  FInstallCacheFailureLog() { FMemCache::FailureLog = &LogCacheLine; }
} GInstallCacheFailureLog;
}  // namespace

void appFailAssert(const TCHAR*, const TCHAR*, INT) {}

void FOutputDevice::Log(const TCHAR* Text) {
  if (!FName::SafeSuppressed(NAME_Log))
    Serialize(Text, NAME_Log);
}

void FOutputDevice::Log(const FString& Text) { Log(*Text); }

void FOutputDevice::LogfV(EName Event, const TCHAR* Format, va_list Args) {
  if (FName::SafeSuppressed(Event))
    return;
  // Formatted on the C runtime's heap, so that a line can be logged while the
  // null allocator stands (before core start-up installs the engine's).
  va_list Measure;
  va_copy(Measure, Args);
  const int Length = vsnprintf(nullptr, 0, Format, Measure);
  va_end(Measure);
  std::string Text(Length > 0 ? (size_t)Length : 0, '\0');
  if (Length > 0)
    vsnprintf(Text.data(), (size_t)Length + 1, Format, Args);
  Serialize(Text.c_str(), Event);
}

void FOutputDevice::Logf(EName Event, const TCHAR* Format, ...) {
  va_list Args;
  va_start(Args, Format);
  LogfV(Event, Format, Args);
  va_end(Args);
}

void FOutputDevice::Logf(const TCHAR* Format, ...) {
  va_list Args;
  va_start(Args, Format);
  LogfV(NAME_Log, Format, Args);
  va_end(Args);
}

// The text of a category: the name table's when it holds the name, else the
// built-in text (lines can be logged before the table exists). Valid until the
// name table composes further texts.
static const TCHAR* CategoryText(EName Event) {
  if (FName::IsValid((INT)Event))
    return *FName(Event);
  switch (Event) {
#define NAME_ENTRY(Index, Text, Keyword) \
  case NAME_##Text:                      \
    return #Text;
#include "Core/Foundation/BuiltinNames.inc"
#undef NAME_ENTRY
    default:
      return appItoa((INT)Event);
  }
}

void FOutputDeviceOrb::Serialize(const TCHAR* Text, EName Event) {
  if (FName::SafeSuppressed(Event))
    return;
  // Nothing is allocated here, so that the log works when memory has run out.
  // One write per line, flushed, so that lines survive a process that ends
  // without running its exit handlers.
  // A line that a feedback context already decorated with its category
  // ("Warning: ...") is not given the category twice.
  const TCHAR* const Category = CategoryText(Event);
  const size_t Len = strlen(Category);
  if (strncmp(Text, Category, Len) == 0 && Text[Len] == ':' && Text[Len + 1] == ' ')
    fprintf(stdout, "%s\n", Text);
  else
    fprintf(stdout, "%s: %s\n", Category, Text);
  fflush(stdout);
}

void FOutputDeviceOrb::Flush() { fflush(stdout); }

void FOutputDeviceOrbError::Serialize(const TCHAR* Text, EName) {
  // The shutdown below may release the engine memory Text lives in: keep a copy
  // on the C runtime's heap.
  const std::string Message = Text ? Text : "";
  // The console's trace of the error is detail for developers: the user sees
  // the message alone ("vmo: ..." on standard error).
  if (GLog)
    GLog->Logf(NAME_Dev, "appError called!");
  // A fatal error raised while the object system shuts down after an error
  // goes straight to the fatal screen.
  static bool ShuttingDown = false;
  if (!ShuttingDown && GShutdownAfterErrorHook) {
    ShuttingDown = true;
    GShutdownAfterErrorHook();
  }
  // Dark blue text on white.
  OSFatal(GXColor{0, 0, 128, 0}, GXColor{255, 255, 255, 0}, Message.c_str());
}

void FFeedbackContextAnsi::Serialize(const TCHAR* Text, EName Event) {
  FString Line;
  switch (Event) {
    case NAME_Title:
      return;
    case NAME_Heading:
      Line = FString::Printf("--------------------%s--------------------", Text);
      break;
    case NAME_SubHeading:
      Line = FString::Printf("%s...", Text);
      break;
    case NAME_Error:
    case NAME_Warning:
    case NAME_ExecWarning:
    case NAME_ScriptWarning: {
      const FString Category(CategoryText(Event));
      if (Context)
        Line = FString::Printf("%s : %s: %s", *Context->GetContext(), *Category.Locs(), Text);
      else
        Line = FString::Printf("%s: %s", *Category, Text);
      TArray<FString>& List = Event == NAME_Error ? Errors : Warnings;
      // The list's count is 16-bit: past its limit lines are counted only.
      if (List.Num() < TArray<FString>::Limit)
        List.AddItem(Line);
      if (Event == NAME_Error)
        ErrorCount++;
      else
        WarningCount++;
      break;
    }
    case NAME_Progress:
      fprintf(stdout, "%s\r", Text);
      fflush(stdout);
      return;
    default:
      Line = Text;
      break;
  }
  if (GLog && GLog != this)
    GLog->Serialize(*Line, Event);
  fflush(stdout);
}

UBOOL FFeedbackContextAnsi::YesNof(const TCHAR* Format, ...) {
  va_list Args;
  va_start(Args, Format);
  const FString Question = FString::PrintfV(Format, Args);
  va_end(Args);
  if (!GIsClient)
    return 1;
  fprintf(stdout, "%s (Y/N): ", *Question);
  if (ParseParam(appCmdLine(), "Silent")) {
    // The answer ends the line, so that the next output starts a line of its own.
    fprintf(stdout, "Y\n");
    fflush(stdout);
    return 1;
  }
  fflush(stdout);
  TCHAR Answer[256];
  if (!fgets(Answer, sizeof(Answer), stdin))
    return 0;  // no line at all: no consent
  return Answer[0] == 'Y' || Answer[0] == 'y';
}

void FFeedbackContextAnsi::BeginSlowTask(const TCHAR*, INT) {
  SlowTaskCount++;
  GIsSlowTask = SlowTaskCount > 0;
}

void FFeedbackContextAnsi::EndSlowTask() {
  SlowTaskCount--;
  GIsSlowTask = SlowTaskCount > 0;
}

UBOOL FFeedbackContextAnsi::StatusUpdatef(INT, INT, const TCHAR*, ...) { return 1; }
