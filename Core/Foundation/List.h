// Singly linked lists on frame memory. A list is a pointer to its first node and
// grows by prepending: `List = new(GMem) TList<T>(Item, List)`. Nodes are never
// freed one by one; popping the memory stack's mark drops the whole list, so T's
// destructor never runs.
#pragma once

#include "Core/Foundation/CoreTypes.h"

template <class T>
class TList {
public:
  T Element;
  TList<T>* Next;

  TList(const T& InElement, TList<T>* InNext = nullptr) : Element(InElement), Next(InNext) {}
};
