// A vertex stream that only names its components, for declaration and commit tests.
#pragma once

#include "Core/Foundation/VertexStream.h"

#include <vector>

class FComponentStream : public FVertexStream {
public:
  explicit FComponentStream(std::vector<FVertexComponent> In) : Components(std::move(In)) {}
  INT GetStride() override { return 0; }
  INT GetSize() override { return 0; }
  INT GetComponents(FVertexComponent* Out) override {
    for (size_t i = 0; i < Components.size(); i++) Out[i] = Components[i];
    return INT(Components.size());
  }
  void GetStreamData(void*) override {}
  std::vector<FVertexComponent> Components;
};
