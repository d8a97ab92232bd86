// Checkpoints: the chosen actors of the running level written as property
// text, and read back into the loaded level.
#include "Engine/Game/Checkpoint.h"

#include "Core/Foundation/FileLoad.h"
#include "Core/Foundation/OutputDevice.h"
#include "Core/Foundation/Parse.h"
#include "Core/Object/Class.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Property.h"
#include "Engine/Actors/Actor.h"
#include "Engine/Actors/Info.h"
#include "Engine/Game/GameEngine.h"
#include "Engine/Game/Level.h"
#include "Engine/Movement/CollisionHash.h"

// Host rule: the checkpoint lives in flash, whose names are at most 12
// characters ("Checkpoint0.zulchk" has 18 and could never be written), and
// among the saves under the profiles, the only flash folder the game reads
// back.
const TCHAR* const CHECKPOINT_FILENAME = "..\\Profiles\\Save\\Chkp0.zulchk";

namespace {

// The file is written here first and moved over the checkpoint only once it
// is complete, so a failed write leaves the earlier checkpoint readable.
const TCHAR* const CheckpointShadowFilename = "..\\Profiles\\Save\\Chkp0.tmp";
// The folder of both, made (with its parents) before the first write.
const TCHAR* const CheckpointFolder = "../Profiles/Save";

// The port flags of the import: delimited text, references checked.
constexpr DWORD CheckpointPortFlags = PPF_Delimited | PPF_CheckReferences;

// A dynamic array's value as the object holds it.
typedef FArrayBase<unsigned short, 65504> FCheckpointArray;

// One actor's block of a checkpoint being read.
struct FCheckpointBlock {
  AActor* Actor;
  FString Text;
};

UBOOL GetWordPair(const TCHAR** Stream, const TCHAR* First, const TCHAR* Type) {
  const TCHAR* Original = *Stream;
  const TCHAR* Str = *Stream;
  if (ParseCommand(&Str, First) && ParseCommand(&Str, Type)) {
    *Stream = Str;
    return 1;
  }
  *Stream = Original;
  return 0;
}

UBOOL IsBlank(TCHAR C) { return C == ' ' || C == '\t'; }

// Whether an actor of Class may come from a checkpoint.
UBOOL IsCheckpointActorClass(UClass* Class) {
  return Class && Class->IsChildOf(AActor::StaticClass()) && (Class->ClassFlags & CLASS_Checkpoint) &&
         !(Class->ClassFlags & CLASS_Abstract);
}

// The actor a begin line names: the object of that name in the level's
// package, or a new actor of Class spawned with that name. Null (with a
// warning for what the file may not ask) when there is none to import into.
AActor* CheckpointActor(ULevel* Level, UClass* Class, FName Name, const FString& Line) {
  if (!IsCheckpointActorClass(Class)) {
    GWarn->Logf(NAME_Warning, "Checkpoint: class %s is not saved in checkpoints: %s", *Class->GetPathName(),
                *Line);
    return nullptr;
  }
  if (Name != NAME_None) {
    if (UObject* Found = UObject::StaticFindObject(nullptr, Level->GetOuter(), Name)) {
      if (!Found->IsA(AActor::StaticClass()) || !IsCheckpointActorClass(Found->GetClass())) {
        GWarn->Logf(NAME_Warning, "Checkpoint: %s is not an actor saved in checkpoints: %s",
                    *Found->GetPathName(), *Line);
        return nullptr;
      }
      return (AActor*)Found;
    }
  }
  return Level->SpawnActor(Class, Name, FVector(0.f, 0.f, 0.f), FRotator(0, 0, 0), nullptr, 1);
}

// A property line's index, from after its "(" or "[" to the closing ")" or
// "]": false when the line ends first.
UBOOL ParsePropertyIndex(const TCHAR*& Str, INT& Index) {
  const TCHAR* Close = Str + 1;
  while (*Close && *Close != ')' && *Close != ']')
    Close++;
  if (!*Close)
    return 0;
  Index = appAtoi(Str + 1);
  Str = Close + 1;
  return 1;
}

// Imports Value into the delegate Property of Object: a value without a dot
// names a function of the class (depth 0) or of SubobjectOuter.
void ImportDelegate(UDelegateProperty* Property, UClass* ObjectClass, BYTE* Object, UObject* SubobjectOuter,
                    INT Depth, const FString& Value, FFeedbackContext* Warn) {
  FString Text = Value;
  if (Value.InStr(".") < 0) {
    const TCHAR* Owner = Depth == 0 ? ObjectClass->GetName() : SubobjectOuter ? SubobjectOuter->GetName() : "None";
    Text = FString::Printf("%s.%s", Owner, *Value);
  }
  FScriptDelegate& Delegate = *(FScriptDelegate*)(Object + Property->Offset);
  Delegate.Object = nullptr;
  Delegate.FunctionName = NAME_None;
  Property->ImportText(*Text, (BYTE*)&Delegate, CheckpointPortFlags);
  if (!Delegate.Object)
    Warn->Logf(NAME_Error, "%s: Delegate assignment failed: %s", *ObjectClass->GetPathName(), *Value);
}

}  // namespace

UBOOL GetBEGIN(const TCHAR** Stream, const TCHAR* Type) { return GetWordPair(Stream, "BEGIN", Type); }
UBOOL GetEND(const TCHAR** Stream, const TCHAR* Type) { return GetWordPair(Stream, "END", Type); }

const TCHAR* ImportProperties(UClass* ObjectClass, BYTE* Object, ULevel* Level, const TCHAR* Data,
                              UObject* SubobjectOuter, FFeedbackContext* Warn, INT Depth) {
  TArray<FDefinedProperty> Defined;
  FString Line;
  while (ParseLine(&Data, Line, 0)) {
    const TCHAR* Str = *Line;
    if (GetEND(&Str, "Actor") || GetEND(&Str, "DefaultProperties") || (Depth && GetEND(&Str, "Object")))
      break;

    // The property name, up to "=", "(" or "[".
    while (IsBlank(*Str))
      Str++;
    const TCHAR* Start = Str;
    while (*Str && *Str != '=' && *Str != '(' && *Str != '[')
      Str++;
    if (!*Str)
      continue;
    const TCHAR* NameEnd = Str;
    while (NameEnd > Start && IsBlank(NameEnd[-1]))
      NameEnd--;
    const FString Name = FString(Start).Left((INT)(NameEnd - Start));

    INT Index = INDEX_NONE;
    if (*Str == '(' || *Str == '[') {
      if (!ParsePropertyIndex(Str, Index)) {
        Warn->Logf(NAME_ExecWarning, "%s: Missing ')' in default properties subscript: %s",
                   *ObjectClass->GetPathName(), *Line);
        continue;
      }
    }
    while (IsBlank(*Str))
      Str++;
    if (*Str != '=') {
      Warn->Logf(NAME_ExecWarning, "%s: Missing '=' in default properties assignment: %s",
                 *ObjectClass->GetPathName(), *Line);
      continue;
    }
    Str++;
    while (IsBlank(*Str))
      Str++;
    FString Value(Str);
    INT ValueLen = Value.Len();
    while (ValueLen > 0 && (Value[ValueLen - 1] == ';' || IsBlank(Value[ValueLen - 1])))
      ValueLen--;
    Value = Value.Left(ValueLen);

    UProperty* Property = FindField<UProperty>(ObjectClass, *Name);
    if (!Property)
      Property = FindField<UDelegateProperty>(ObjectClass, *FString::Printf("__%s__Delegate", *Name));
    if (!Property) {
      Warn->Logf(NAME_Error, "%s: Unknown property in defaults: %s", *ObjectClass->GetPathName(), *Line);
      continue;
    }
    // What an export never writes (native and transient properties) is never
    // read either: the file may not reach the actor's engine data.
    if (!Property->Port()) {
      Warn->Logf(NAME_Error, "%s: Property not imported from text: %s", *ObjectClass->GetPathName(), *Line);
      continue;
    }
    UArrayProperty* Array = Cast<UArrayProperty>(Property);
    const INT Limit = Array ? FCheckpointArray::Limit : Property->ArrayCount;
    if (Index < INDEX_NONE || Index >= Limit) {
      Warn->Logf(NAME_Error, "%s: Out of bound array default property (%i/%i)", *ObjectClass->GetPathName(), Index,
                 Limit);
      continue;
    }
    const FDefinedProperty Record{Property, Index};
    if (Defined.FindItemIndex(Record) != INDEX_NONE) {
      Warn->Logf(NAME_Error, "redundant data: %s", *Line);
      continue;
    }
    Defined.AddItem(Record);
    if (Property->GetFName() == NAME_Name)
      continue;
    if (Property->IsA(UStrProperty::StaticClass()) && !(Value.Len() >= 2 && Value[0] == '"' && Value[Value.Len() - 1] == '"'))
      Warn->Logf(NAME_Error, "%s: Missing '\"' in string default properties : %s", *ObjectClass->GetPathName(),
                 *Line);

    if (UDelegateProperty* Delegate = Cast<UDelegateProperty>(Property)) {
      ImportDelegate(Delegate, ObjectClass, Object, SubobjectOuter, Depth, Value, Warn);
    } else if (Array && Index != INDEX_NONE) {
      if (!Array->Inner)
        continue;
      FCheckpointArray* Elements = (FCheckpointArray*)(Object + Array->Offset);
      const INT Size = Array->Inner->ElementSize;
      if (Elements->Num() <= Index) {
        const INT First = Elements->Add(Index + 1 - Elements->Num(), Size);
        appMemzero((BYTE*)Elements->GetData() + First * Size, (Index + 1 - First) * Size);
      }
      Array->Inner->ImportText(*Value, (BYTE*)Elements->GetData() + Index * Size, CheckpointPortFlags);
    } else {
      const INT Element = Index == INDEX_NONE ? 0 : Index;
      Property->ImportText(*Value, Object + Property->Offset + Element * Property->ElementSize, CheckpointPortFlags);
    }
  }
  return Data;
}

void ForceValid(ULevel* Level, UStruct* Struct, BYTE* Data) {
  for (TFieldIterator<UProperty, CLASS_IsAUProperty> It(Struct); It; ++It) {
    UProperty* Property = *It;
    for (INT i = 0; i < Property->ArrayCount; i++) {
      BYTE* Value = Data + Property->Offset + i * Property->ElementSize;
      if (Property->GetClass()->ClassFlags & CLASS_IsAUObjectProperty) {
        UObject*& Object = *(UObject**)Value;
        if (Object && Object->IsA(AActor::StaticClass()) && Level->Actors.FindItemIndex((AActor*)Object) == INDEX_NONE)
          Object = nullptr;
      } else if (UStructProperty* Inner = Cast<UStructProperty>(Property)) {
        ForceValid(Level, Inner->Struct, Value);
      }
    }
  }
}

INT UGameEngine::ShouldCheckpointSaveActor(AActor* Actor) {
  return Actor && !(Actor->GetFlags() & RF_Transient) && (Actor->GetClass()->ClassFlags & CLASS_Checkpoint);
}

void UGameEngine::SaveCheckpoint() {
  ULevel* Level = CurrentLevel;
  if (!Level)
    return;
  FStringOutputDevice Text;
  Text.Logf("Begin Checkpoint Map=%s\r\n", Level->GetOuter()->GetName());
  for (INT i = 0; i < Level->Actors.Num(); i++) {
    AActor* Actor = Level->Actors(i);
    if (!ShouldCheckpointSaveActor(Actor))
      continue;
    UClass* Class = Actor->GetClass();
    Text.Logf("Begin Actor Class=%s Name=%s\r\n", Class->GetName(), Actor->GetName());
    UObject::ExportProperties(Text, Class, (BYTE*)Actor, 3, Class, Class->GetDefaults());
    Text.Log("End Actor\r\n");
  }
  Text.Log("End Checkpoint\r\n");

  GFileManager->MakeDirectory(CheckpointFolder, 1);
  if (!appSaveStringToFile(Text, CheckpointShadowFilename) ||
      !GFileManager->Move(CHECKPOINT_FILENAME, CheckpointShadowFilename, 1, 1, 0)) {
    GFileManager->Delete(CheckpointShadowFilename, 0, 1);
    GWarn->Logf(NAME_Warning, "Writing the checkpoint %s failed: the earlier checkpoint stays", CHECKPOINT_FILENAME);
  }
}

void UGameEngine::LoadCheckpoint() {
  ULevel* Level = CurrentLevel;
  FString Text;
  if (!Level || !appLoadFileToString(Text, CHECKPOINT_FILENAME))
    return;

  // The blocks of the file, one for each actor (a later block replaces an
  // earlier one of the same actor).
  TArray<FCheckpointBlock> Blocks;
  const TCHAR* Data = *Text;
  FString Line;
  while (ParseLine(&Data, Line, 0)) {
    const TCHAR* Str = *Line;
    if (!GetBEGIN(&Str, "ACTOR"))
      continue;
    UClass* Class = nullptr;
    if (!ParseObject<UClass>(Str, "CLASS=", Class, ANY_PACKAGE) || !Class)
      continue;
    FName Name = NAME_None;
    Parse(Str, "NAME=", Name);
    AActor* Actor = CheckpointActor(Level, Class, Name, Line);

    FString Properties;
    while (ParseLine(&Data, Line, 0)) {
      const TCHAR* Inner = *Line;
      if (GetEND(&Inner, "ACTOR"))
        break;
      Properties += Line;
      Properties += "\r\n";
    }
    if (!Actor)
      continue;
    INT Found = INDEX_NONE;
    for (INT i = 0; i < Blocks.Num() && Found == INDEX_NONE; i++)
      if (Blocks(i).Actor == Actor)
        Found = i;
    if (Found == INDEX_NONE)
      Found = Blocks.AddItem(FCheckpointBlock{Actor, FString()});
    Blocks(Found).Text = Properties;
  }

  ALevelInfo* Info = Level->GetLevelInfo();
  for (INT i = 0; i < Level->Actors.Num(); i++) {
    AActor* Actor = Level->Actors(i);
    if (!Actor)
      continue;
    UBOOL bChanged = 0;
    for (INT j = 0; j < Blocks.Num(); j++) {
      if (Blocks(j).Actor != Actor)
        continue;
      // The collision hash is left while the actor's data changes, so that
      // it never holds an actor whose flags say it is not there.
      FCollisionHashBase* Hash = Actor->IsInOctree() ? Level->CollisionHash : nullptr;
      if (Hash)
        Hash->RemoveActor(Actor);
      const DWORD Destroyed = Actor->ActorFlags & AActor::bDestroyed;
      ImportProperties(Actor->GetClass(), (BYTE*)Actor, Level, *Blocks(j).Text, Level->GetOuter(), GWarn, 0);
      Actor->ActorFlags = (Actor->ActorFlags & ~AActor::bDestroyed) | Destroyed;
      if (Hash && Actor->CollidesWithActors())
        Hash->AddActor(Actor);
      bChanged = 1;
      break;
    }
    if (Actor->LevelInfo != Info) {
      Actor->LevelInfo = Info;
      Actor->Region = FPointRegion{Info, -1, 0};
      ForceValid(Level, Actor->GetClass(), (BYTE*)Actor);
      bChanged = 1;
    }
    if (bChanged)
      Actor->PostEditChange();
  }
}
