// Output devices: sinks of text lines, each line with a name category.
//
// Three global devices serve the whole run: `GLog` (the log), `GError` (fatal
// errors: a line written to it never returns) and `GWarn` (the feedback
// context: counts and collects warnings and errors, frames headings, prints
// progress, asks yes/no questions, and passes lines on to `GLog`). Core start-up
// points them at the devices the program hands it; until then they point at
// built-in devices of the same kinds. `GNull` discards everything.
//
// Lines of a category whose name carries the suppression flag are dropped
// before any formatting. Formatting produces the whole text, however long.
#pragma once

#include <cstdarg>

#include "Core/Foundation/CoreTypes.h"
#include "Core/Foundation/NameTypes.h"
#include "Core/Foundation/RunState.h"
#include "Core/Foundation/String.h"

class FOutputDevice {
public:
  virtual ~FOutputDevice() {}
  // Takes one line of text (no line ending) of category Event.
  virtual void Serialize(const TCHAR* Text, EName Event) = 0;
  virtual void Flush() {}

  // Serialize(Text, NAME_Log) unless "Log" is suppressed.
  void Log(const TCHAR* Text);
  void Log(const FString& Text);
  // Formats and serializes, unless Event is suppressed (then nothing is
  // formatted and no device is called).
  void Logf(EName Event, const TCHAR* Format, ...) __attribute__((format(printf, 3, 4)));
  // Logf with the category "Log".
  void Logf(const TCHAR* Format, ...) __attribute__((format(printf, 2, 3)));
  // The body of every Logf: formats Args and serializes, unless Event is suppressed.
  void LogfV(EName Event, const TCHAR* Format, va_list Args) __attribute__((format(printf, 3, 0)));
};

// The type of GError.
class FOutputDeviceError : public FOutputDevice {};

// A device that discards everything.
class FOutputDeviceNull : public FOutputDevice {
public:
  void Serialize(const TCHAR*, EName) override {}
};

// The log device. On this host it writes each line whose category is not
// suppressed to standard output as "Category: text" (the console's discards
// every line).
class FOutputDeviceOrb : public FOutputDevice {
public:
  void Serialize(const TCHAR* Text, EName Event) override;
  void Flush() override;
};

// The fatal-error device: writes "appError called!" to the debug output, shuts
// the object system down after the error (through GShutdownAfterErrorHook) and
// stops the program with the text on the fatal screen. Never returns.
class FOutputDeviceOrbError : public FOutputDeviceError {
public:
  [[noreturn]] void Serialize(const TCHAR* Text, EName Event) override;
};

// Names where the current work is (for example the object being loaded);
// warnings and errors are prefixed with it while one is set.
class FContextSupplier {
public:
  virtual ~FContextSupplier() {}
  virtual FString GetContext() = 0;
};

class FFeedbackContext : public FOutputDevice {
public:
  // Asks a yes/no question; true for yes.
  virtual UBOOL YesNof(const TCHAR* Format, ...) __attribute__((format(printf, 2, 3))) = 0;
  virtual void BeginSlowTask(const TCHAR* Task, INT StatusWindow) = 0;
  virtual void EndSlowTask() = 0;
  virtual UBOOL StatusUpdatef(INT Numerator, INT Denominator, const TCHAR* Format, ...)
      __attribute__((format(printf, 4, 5))) = 0;
  // Sets the context supplier; null clears it.
  virtual void SetContext(FContextSupplier* InSupplier) = 0;
  // The map-check window does not exist in this program: these do nothing.
  virtual void MapCheck_Show() {}
  virtual void MapCheck_ShowConditionally() {}
  virtual void MapCheck_Hide() {}
  virtual void MapCheck_Clear() {}
  virtual void MapCheck_Add(INT Kind, void* Object, const TCHAR* Message) {
    (void)Kind, (void)Object, (void)Message;
  }

  INT WarningCount = 0;
  INT ErrorCount = 0;
};

// The feedback context GWarn. Lines are decorated by category:
//   "Title"       swallowed: not counted, printed or forwarded;
//   "Heading"     framed by 20 dashes on each side;
//   "SubHeading"  followed by "...";
//   "Error", "Warning", "ExecWarning", "ScriptWarning"
//                 "Category: text", or "Context : category: text" with a
//                 context supplier (the name lower-cased); counted and recorded
//                 in Errors or Warnings;
//   "Progress"    printed to standard output followed by "\r", not forwarded;
// and then forwarded with their category to GLog.
class FFeedbackContextAnsi : public FFeedbackContext {
public:
  void Serialize(const TCHAR* Text, EName Event) override;
  // Without GIsClient the answer is yes, silently. Otherwise the question and
  // " (Y/N): " go to standard output; the switch "Silent" on the command line
  // answers yes; else a line is read from standard input, and the answer is yes
  // exactly when it starts with "Y" or "y" (no line at all is no).
  UBOOL YesNof(const TCHAR* Format, ...) override __attribute__((format(printf, 2, 3)));
  void BeginSlowTask(const TCHAR* Task, INT StatusWindow) override;
  void EndSlowTask() override;
  // Nothing is shown; returns true.
  UBOOL StatusUpdatef(INT Numerator, INT Denominator, const TCHAR* Format, ...) override
      __attribute__((format(printf, 4, 5)));
  void SetContext(FContextSupplier* InSupplier) override { Context = InSupplier; }

  INT SlowTaskCount = 0;
  FContextSupplier* Context = nullptr;
  // The decorated lines of every error and warning. Each holds at most the
  // 16-bit array's limit; past it lines are no longer recorded, but still
  // counted.
  TArray<FString> Errors;
  TArray<FString> Warnings;
};

// Collects every line into its string, with no separator, ignoring categories.
class FStringOutputDevice : public FString, public FOutputDevice {
public:
  FStringOutputDevice(const TCHAR* InitialText = "") : FString(InitialText) {}
  using FString::operator=;
  void Serialize(const TCHAR* Text, EName) override { *this += Text; }
};

// Does nothing: a failed assertion is not reported and execution continues.
void appFailAssert(const TCHAR* Expression, const TCHAR* File, INT Line);

extern FOutputDevice* GLog;
extern FOutputDeviceError* GError;
extern FFeedbackContext* GWarn;
// The device that discards everything. (On the console this pointer stays null,
// though callers pass it as an error device; here it is a real device.)
extern FOutputDevice* GNull;

// Shuts the object system down after a fatal error, before the fatal screen;
// the object system sets it. Null: nothing to shut down.
typedef void (*FShutdownAfterErrorHook)();
extern FShutdownAfterErrorHook GShutdownAfterErrorHook;
