// The fixture of the material and texture-modifier tests: new objects of a
// class, and RGBA8 textures of a size.
#pragma once

#include "Engine/Render/Texture.h"
#include "Tests/Support/Engine/EngineTestFixture.h"

class FMaterialTest : public FEngineTest {
public:
  template <class T>
  T* New() {
    return (T*)Make(T::StaticClass());
  }
  UTexture* Texture(INT U, INT V) {
    UTexture* T = New<UTexture>();
    T->Format = TEXF_RGBA8;
    T->Init(U, V);
    return T;
  }
};
