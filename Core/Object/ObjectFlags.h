// Flag words of the object system: object flags, class flags, property flags,
// function flags and the port flags of property text.
#pragma once

#include "Core/Foundation/CoreTypes.h"

// Object flags (UObject::ObjectFlags). Bits not listed are carried but not
// interpreted by the object system.
enum EObjectFlags : DWORD {
  RF_Unreachable = 0x00000002,       // not reached by the current collection
  RF_Public = 0x00000004,            // may be referenced from other packages
  RF_TagImp = 0x00000008,            // tagged as import while saving; exported inline
  RF_TagExp = 0x00000010,            // tagged as export while saving
  RF_InSingularFunc = 0x00000020,    // inside a singular script function
  RF_TagGarbage = 0x00000040,        // collection candidate
  RF_PerObjectLocalized = 0x00000100,// localized text is looked up per object
  RF_NeedLoad = 0x00000200,          // created by a loader, data not yet read
  RF_EliminateObject = 0x00000400,   // marking nulls every reference to it
  RF_StateChanged = 0x00001000,      // script state changed
  RF_InEndState = 0x00002000,        // inside an end-state call
  RF_Transient = 0x00004000,         // never saved
  RF_Preloading = 0x00008000,        // being preloaded
  RF_LoadForClient = 0x00010000,
  RF_LoadForServer = 0x00020000,
  RF_LoadForEdit = 0x00040000,
  RF_Standalone = 0x00080000,        // carried by every native class object
  RF_NotForClient = 0x00100000,
  RF_NotForServer = 0x00200000,
  RF_NotForEdit = 0x00400000,
  RF_Destroyed = 0x00800000,         // Destroy has run
  RF_NeedPostLoad = 0x01000000,
  RF_HasStack = 0x02000000,          // has a script state frame
  RF_Native = 0x04000000,            // made by native registration; a root of every collection
  RF_Marked = 0x08000000,
  RF_ErrorShutdown = 0x10000000,     // ShutdownAfterError has run
  RF_DebugPostLoad = 0x20000000,     // the root PostLoad ran
  RF_DebugSerialize = 0x40000000,    // the root Serialize ran
  RF_DebugDestroy = 0x80000000,      // the root Destroy ran

  // Flags a replaced object hands to its replacement.
  RF_KeptOnReplace = RF_Native | RF_Marked | RF_PerObjectLocalized,
  // Flags of every native class object.
  RF_NativeClassFlags = RF_Native | RF_Standalone | RF_Transient | RF_Public,
};

// Class flags (UClass::ClassFlags).
enum EClassFlags : DWORD {
  CLASS_Abstract = 0x00000001,
  CLASS_Compiled = 0x00000002,
  CLASS_Config = 0x00000004,
  CLASS_Transient = 0x00000008,
  CLASS_Parsed = 0x00000010,
  CLASS_Localized = 0x00000020,
  CLASS_RuntimeStatic = 0x00000080,  // objects that stay attached when loaders drop dynamic exports
  CLASS_PerObjectConfig = 0x00000400,
  CLASS_IsAUProperty = 0x00008000,
  CLASS_IsAUObjectProperty = 0x00010000,
  CLASS_IsAUBoolProperty = 0x00020000,
  CLASS_IsAUState = 0x00040000,
  CLASS_IsAUFunction = 0x00080000,
  CLASS_EditInlineNew = 0x00200000,  // instances are created inline with their owner
  CLASS_Poolable = 0x01000000,
  CLASS_Checkpoint = 0x02000000,  // objects written to and read from a checkpoint

  // Bits a class takes from its parent when it is registered.
  CLASS_Inherit = 0x030F86EC,
};

// Property flags (UProperty::PropertyFlags, 16 bits).
enum EPropertyFlags : DWORD {
  CPF_Edit = 0x0001,
  CPF_Input = 0x0002,  // an input variable: the player's input sets it, the pause clears it
  CPF_ExportObject = 0x0004,
  CPF_OptionalParm = 0x0008,
  CPF_Parm = 0x0010,
  CPF_OutParm = 0x0020,
  CPF_ReturnParm = 0x0040,
  CPF_Native = 0x0080,
  CPF_Transient = 0x0100,
  CPF_Config = 0x0200,
  CPF_Localized = 0x0400,
  CPF_Travel = 0x0800,  // carried to the next level with the player
  CPF_GlobalConfig = 0x1000,
  CPF_NeedCtorLink = 0x2000,
  CPF_EditInline = 0x4000,
  CPF_EditInlineUse = 0x8000,
};

// Function flags (UFunction::FunctionFlags) that the object system reads.
enum EFunctionFlags : DWORD {
  FUNC_Singular = 0x00000020,  // never re-entered on the same object while it runs
  FUNC_Net = 0x00000040,     // a 16-bit replication offset follows in the file
  FUNC_Exec = 0x00000200,    // callable from the console
  FUNC_Native = 0x00000400,
  FUNC_Event = 0x00000800,     // raised by native code through ProcessEvent
  FUNC_Delegate = 0x00100000,  // a delegate: called through the delegate stored beside it
};

// State flags (UState::StateFlags).
enum EStateFlags : DWORD {
  STATE_Auto = 0x0002,       // entered when the object is told to go to the state Auto
  STATE_Simulated = 0x0004,  // its code also runs where the actor is not the authority
};

// Port flags of property text export and import.
enum EPropertyPortFlags : DWORD {
  PPF_Localized = 0x1,       // bools as the localized true and false words
  PPF_Delimited = 0x2,       // names and strings in double quotes
  PPF_CheckReferences = 0x4,
};
