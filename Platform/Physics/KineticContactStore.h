// The contacts of a contact group and what the group keeps of its maker,
// for the kit's own sources (the kit on ODE and the tests' fake share it).
#pragma once

#include <algorithm>
#include <vector>

#include "Platform/Physics/KineticDynamics.h"

struct FKdtContactStore {
  int SortKey = 0;
  int bSwapped = 0;
  void* Generator = nullptr;
  std::vector<FKdtContact*, FMeAllocator<FKdtContact*>> Contacts;

  FKdtContactStore() = default;
  FKdtContactStore(const FKdtContactStore&) = delete;
  FKdtContactStore& operator=(const FKdtContactStore&) = delete;
  ~FKdtContactStore() { Reset(); }

  FKdtContact* Create() {
    FKdtContact* Contact = MeNew<FKdtContact>();
    if (Contact)
      Contacts.push_back(Contact);
    return Contact;
  }
  void Destroy(FKdtContact* Contact) {
    auto It = std::find(Contacts.begin(), Contacts.end(), Contact);
    if (It == Contacts.end())
      return;
    Contacts.erase(It);
    MeDelete(Contact);
  }
  FKdtContact* First() const { return Contacts.empty() ? nullptr : Contacts.front(); }
  FKdtContact* Next(const FKdtContact* Contact) const {
    auto It = std::find(Contacts.begin(), Contacts.end(), Contact);
    return It == Contacts.end() || It + 1 == Contacts.end() ? nullptr : *(It + 1);
  }
  void Reset() {
    for (FKdtContact* Contact : Contacts)
      MeDelete(Contact);
    Contacts.clear();
  }
};
