// In-place sorting of plain arrays: a quicksort without recursion (an explicit
// stack of 32 ranges) that finishes short ranges with a selection sort.
//
// Elements are ordered by `Compare(A, B)` (negative, zero or positive), found
// for T by ordinary lookup or beside T's own declaration, and swapped with
// `Exchange`. The sort allocates nothing and is not stable: the order of equal
// elements follows from the algorithm below and callers may see it.
#pragma once

#include "Core/Foundation/CoreTypes.h"
#include "Core/Foundation/MathUtils.h"

// Order of two integers. Only the sign is used; comparing instead of
// subtracting keeps the extremes in order.
inline INT Compare(INT A, INT B) { return (A > B) - (A < B); }

template <class T>
struct DefaultCompare {
  INT operator()(const T& A, const T& B) const { return Compare(A, B); }
};

template <class T>
struct DefaultExchange {
  void operator()(T& A, T& B) const { Exchange(A, B); }
};

// The partitioning's two scans, by Comparator one element at a time.
// Above: the first element from Item up to Last that Comparator places after
// Pivot (Last + 1 when none). Below: the first element from Item down to just
// above Floor that it places before Pivot (Floor when none). A caller whose
// order allows a quicker scan passes its own; the elements found must be the
// same.
template <class T, class TComparator>
struct TSortScans {
  TComparator Comparator;
  T* Above(T* Item, T* Last, T& Pivot) {
    while (Item <= Last && Comparator(*Item, Pivot) <= 0)
      Item++;
    return Item;
  }
  T* Below(T* Item, T* Floor, T& Pivot) {
    while (Item > Floor && Comparator(*Item, Pivot) >= 0)
      Item--;
    return Item;
  }
};

// The scans for INT elements ordered from the greatest down (a comparator
// with the sign of B - A), eight elements at a time while none of them is the
// one sought: long runs of equal values cost little.
struct FDescendingIntScans {
  INT* Above(INT* Item, INT* Last, INT& Pivot) const {
    const INT Value = Pivot;
    for (; Last - Item >= 7; Item += 8) {
      INT Any = 0;
      for (INT k = 0; k < 8; k++)
        Any |= Item[k] < Value;
      if (Any)
        break;
    }
    while (Item <= Last && *Item >= Value)
      Item++;
    return Item;
  }
  INT* Below(INT* Item, INT* Floor, INT& Pivot) const {
    const INT Value = Pivot;
    for (; Item - Floor >= 8; Item -= 8) {
      INT Any = 0;
      for (INT k = 0; k < 8; k++)
        Any |= *(Item - k) > Value;
      if (Any)
        break;
    }
    while (Item > Floor && *Item <= Value)
      Item--;
    return Item;
  }
};

// Sorts Num elements from First ascending by Comparator, swapping through
// Exchanger; Scans finds the elements the partitioning exchanges.
template <class T, class TExchanger, class TComparator, class TScans>
void Sort(T* First, INT Num, TExchanger Exchanger, TComparator Comparator, TScans Scans) {
  if (Num < 2)
    return;

  struct FRange {
    T* Min;
    T* Max;
  };
  // The larger part of each partition waits here while the smaller one is
  // worked on, so the stack never holds more than log2(Num) ranges.
  FRange Stack[32] = {};
  INT StackTop = 0;
  Stack[StackTop++] = {First, First + Num - 1};

  while (StackTop > 0) {
    FRange Current = Stack[--StackTop];
    for (;;) {
      const INT Count = INT(Current.Max - Current.Min) + 1;
      if (Count <= 8) {
        // Selection: move the greatest element to the end, then shorten the
        // range. Among equal elements the first one found stays the candidate.
        while (Current.Max > Current.Min) {
          T* Greatest = Current.Min;
          for (T* Item = Current.Min + 1; Item <= Current.Max; Item++)
            if (Comparator(*Item, *Greatest) > 0)
              Greatest = Item;
          Exchanger(*Greatest, *Current.Max);
          Current.Max--;
        }
        break;
      }

      // The middle element is the pivot; it waits at Min during partitioning.
      Exchanger(Current.Min[Count / 2], *Current.Min);
      T* Lower = Current.Min;
      T* Upper = Current.Max + 1;
      for (;;) {
        Lower = Scans.Above(Lower + 1, Current.Max, *Current.Min);
        Upper = Scans.Below(Upper - 1, Current.Min, *Current.Min);
        if (Lower > Upper)
          break;
        Exchanger(*Lower, *Upper);
      }
      Exchanger(*Current.Min, *Upper);

      const FRange Left = {Current.Min, Upper - 1};
      const FRange Right = {Lower, Current.Max};
      const INT LeftCount = INT(Left.Max - Left.Min) + 1;
      const INT RightCount = INT(Right.Max - Right.Min) + 1;
      if (LeftCount >= RightCount) {
        if (LeftCount >= 2)
          Stack[StackTop++] = Left;
        if (RightCount < 2)
          break;
        Current = Right;
      } else {
        if (RightCount >= 2)
          Stack[StackTop++] = Right;
        if (LeftCount < 2)
          break;
        Current = Left;
      }
    }
  }
}

// Sorts Num elements from First ascending by Comparator, swapping through
// Exchanger.
template <class T, class TExchanger, class TComparator>
void Sort(T* First, INT Num, TExchanger Exchanger, TComparator Comparator) {
  Sort(First, Num, Exchanger, Comparator, TSortScans<T, TComparator>{Comparator});
}

// Sorts Num elements from First ascending by Compare(A, B).
template <class T>
void Sort(T* First, INT Num) {
  Sort(First, Num, DefaultExchange<T>(), DefaultCompare<T>());
}
