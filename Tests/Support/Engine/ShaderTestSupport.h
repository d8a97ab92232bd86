// Shaders made in memory where the built-in materials look for them
// ("t_zulshader.<Group>.<Name>"), and a way to drop the built-in objects an
// earlier test made, so a test's getters build afresh.
#pragma once

#include <initializer_list>

#include "Core/Foundation/OutputDevice.h"
#include "Core/Object/Object.h"
#include "Core/Object/Package.h"
#include "Engine/Render/BuiltInShaders.h"

// A rooted shader of NumPasses passes; pass p gets a pixel shader with
// Stages[p] stage codes (none for a negative count or past the list). Its
// objects stay until the test unroots them (UnrootMemoryShader).
inline UZulShader* MakeMemoryShader(const TCHAR* Group, const TCHAR* Name, INT NumPasses,
                                    std::initializer_list<INT> Stages = {}) {
  UPackage* Package = UObject::CreatePackage(nullptr, ZUL_BUILTIN_SHADER_PACKAGE);
  UPackage* GroupPackage = UObject::CreatePackage(Package, Group);
  UZulShader* Shader = (UZulShader*)UObject::StaticConstructObject(UZulShader::StaticClass(), GroupPackage,
                                                                    FName(Name), 0, nullptr, GError, nullptr);
  Shader->NumPasses = NumPasses;
  Shader->AddToRoot();
  INT Pass = 0;
  for (INT Count : Stages) {
    UZulPixelShader* Pixel = nullptr;
    if (Count >= 0) {
      Pixel = (UZulPixelShader*)UObject::StaticConstructObject(
          UZulPixelShader::StaticClass(), GroupPackage, FName(*FString::Printf("%s_Pixel%i", Name, Pass)), 0, nullptr,
          GError, nullptr);
      Pixel->StageSources.Empty();
      for (INT i = 0; i < Count; i++)
        Pixel->StageSources.AddItem(BYTE(i));
      Pixel->AddToRoot();
    }
    Shader->PixelShaders.AddItem(Pixel);
    Pass++;
  }
  return Shader;
}

inline void UnrootMemoryShader(UZulShader* Shader) {
  for (INT i = 0; i < Shader->PixelShaders.Num(); i++)
    if (Shader->PixelShaders(i))
      Shader->PixelShaders(i)->RemoveFromRoot();
  Shader->RemoveFromRoot();
}

// Every built-in object is forgotten (unrooted, its pointer cleared).
inline void ForgetBuiltInShaders() {
  for (UObject** Entry : GBuiltInShaders.Entries) {
    if (Entry && *Entry) {
      (*Entry)->RemoveFromRoot();
      *Entry = nullptr;
    }
  }
}
