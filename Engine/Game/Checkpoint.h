// Checkpoints: a text file of the chosen actors of the running level (those
// whose class carries CLASS_Checkpoint), each with its class, its name and the
// properties that differ from its class defaults. UGameEngine::SaveCheckpoint
// writes it and UGameEngine::LoadCheckpoint applies it to the loaded level;
// this header holds the text helpers they use. The file comes from flash and
// is not trusted: a malformed file ends in warnings, never in a crash.
#pragma once

#include "Core/Foundation/CoreTypes.h"

class FFeedbackContext;
class UClass;
class ULevel;
class UObject;
class UProperty;
class UStruct;

// The checkpoint file (an engine path, reached through GFileManager).
extern const TCHAR* const CHECKPOINT_FILENAME;

// A property already assigned while one object's text is imported: the
// property and the array index (-1 when none was written).
struct FDefinedProperty {
  UProperty* Property;
  INT Index;
  bool operator==(const FDefinedProperty& Other) const {
    return Property == Other.Property && Index == Other.Index;
  }
};

// At *Stream, after blanks: the word "BEGIN" then the word Type (whole words,
// letter case aside). On success *Stream moves past them and the blanks after
// them; otherwise it is left as it was.
UBOOL GetBEGIN(const TCHAR** Stream, const TCHAR* Type);
// The same with "END".
UBOOL GetEND(const TCHAR** Stream, const TCHAR* Type);

// Imports property lines ("Name=Value", "Name(Index)=Value", "Name[Index]=
// Value") into Object, an object of ObjectClass, up to a line "End Actor" or
// "End DefaultProperties" ("End Object" too when Depth is not 0) or the end
// of Data. Malformed lines and unknown, unsaved or repeated properties draw a
// warning on Warn and are skipped; only properties an export writes (see
// UProperty::Port) are assigned. SubobjectOuter names the functions of
// delegates below depth 0. Returns where the import stopped.
const TCHAR* ImportProperties(UClass* ObjectClass, BYTE* Object, ULevel* Level, const TCHAR* Data,
                              UObject* SubobjectOuter, FFeedbackContext* Warn, INT Depth);

// Sets to none every actor reference in Data (laid out as Struct, structs
// searched inside, dynamic arrays not) to an actor that Level's actor list
// does not hold.
void ForceValid(ULevel* Level, UStruct* Struct, BYTE* Data);
