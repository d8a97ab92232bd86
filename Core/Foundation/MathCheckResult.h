// The result record of collision queries and the linked lists it builds on.
// Queries allocate the records on a memory stack (16-byte alignment) and chain
// them through Next; the caller releases them with a mark.
#pragma once

#include "Core/Foundation/MathTypes.h"
#include "Core/Foundation/Name.h"

class AActor;
class UPrimitive;
class UMaterial;

// Base of linked result lists. The constructor sets nothing.
struct FIteratorList {
  FIteratorList* Next;

  FIteratorList() = default;
  FIteratorList* GetNext() { return Next; }
};

// The constructor sets nothing.
struct FIteratorActorList : public FIteratorList {
  AActor* Actor;

  FIteratorActorList() = default;
  FIteratorActorList* GetNext() { return (FIteratorActorList*)Next; }
};

struct FCheckResult : public FIteratorActorList {
  FVector Location;      // hit location in world space
  FVector Normal;        // surface normal at the hit
  UPrimitive* Primitive; // the primitive hit, or null
  FLOAT Time;            // fraction of the trace: 0 at the start, 1 at the end
  INT Item;              // part of the primitive hit; -1 for none
  UMaterial* Material;   // material of the surface hit, or null
  DWORD ResultFlags;     // bit 0: HitColor holds a colour
  FColor HitColor;       // lighting colour at the hit
  FName BoneName;        // the bone hit; "None" when none

  // Clears Primitive, Material and ResultFlags; the rest is left unset.
  FCheckResult() : Primitive(nullptr), Material(nullptr), ResultFlags(0) {}
  FCheckResult(FLOAT InTime, FCheckResult* InNext = nullptr)
      : Location(0.f, 0.f, 0.f),
        Normal(0.f, 0.f, 0.f),
        Primitive(nullptr),
        Time(InTime),
        Item(-1),
        Material(nullptr),
        ResultFlags(0),
        HitColor(0, 0, 0, 0),
        BoneName(NAME_None) {
    Next = InNext;
    Actor = nullptr;
  }

  FCheckResult* GetNext() { return (FCheckResult*)Next; }
};
