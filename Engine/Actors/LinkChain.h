// Walking chains of links that script or a stored file can set: owners,
// bases, mover followers, inventory, the level's controller and navigation
// lists. Such a chain may loop (a damaged map or save, a native called twice);
// a walk guarded by FChainGuard visits every distinct link at least once and
// then stops where the loop closes, at the cost of one compare a step.
// Any engine code may use it; it holds no state beyond one walk.
#pragma once

#include "Core/Foundation/CoreTypes.h"

class FChainGuard {
public:
  // Call once for each link in walk order, the first included; false when
  // Link was met before (the chain loops and every link has been visited),
  // so the walk stops. The loop test is Brent's: a marker link that jumps
  // ahead at powers of two, so a loop of any length is found within twice
  // its length plus its lead-in.
  UBOOL Step(const void* Link) {
    if (Link == Marker)
      return 0;
    if (Steps == Span) {
      Marker = Link;
      Span *= 2;
      Steps = 0;
    }
    Steps++;
    return 1;
  }

private:
  const void* Marker = nullptr;
  QWORD Span = 1;
  QWORD Steps = 1;
};

// Whether a chain from First reaches Target, stepping by Next (a callable
// giving a link's next link, or null at the end); First itself counts.
template <class T, class FNext>
UBOOL ChainReaches(T* First, const void* Target, FNext&& Next) {
  FChainGuard Guard;
  for (T* Link = First; Link && Guard.Step(Link); Link = Next(Link))
    if (Link == Target)
      return 1;
  return 0;
}

// The last link of a chain from First (First itself when it has no next); a
// chain that loops ends at the link where its loop was found.
template <class T, class FNext>
T* ChainEnd(T* First, FNext&& Next) {
  FChainGuard Guard;
  T* Last = First;
  for (T* Link = First; Link && Guard.Step(Link); Link = Next(Link))
    Last = Link;
  return Last;
}

// A singly linked list whose head is Head and whose links are the member
// Next (the level's controller lists). Item goes in at the head unless it is
// on the list already: a second insertion would link Item to itself and every
// walk of the list would loop. False when it was there.
template <class T>
UBOOL LinkAtHead(T*& Head, T* Item, T* T::*Next) {
  if (ChainReaches(Head, Item, [Next](T* Link) { return Link->*Next; }))
    return 0;
  Item->*Next = Head;
  Head = Item;
  return 1;
}

// Takes Item off such a list; the item's own link is left as it was. A list
// without Item changes nothing.
template <class T>
void Unlink(T*& Head, T* Item, T* T::*Next) {
  FChainGuard Guard;
  for (T** Link = &Head; *Link && Guard.Step(*Link); Link = &((*Link)->*Next))
    if (*Link == Item) {
      *Link = Item->*Next;
      return;
    }
}
