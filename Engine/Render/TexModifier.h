// Texture modifiers: modifiers that pick where a material's texture
// coordinates come from and produce the texture matrix that scrolls, scales,
// rotates, wobbles or jitters it over level time. The renderer walks a
// material's modifier chain once per draw and multiplies their matrices.
// Engine code and the renderers may include it.
#pragma once

#include "Engine/Render/Material.h"

// Where a texture modifier takes its coordinates from: 0 to 7 UV streams.
enum ETexCoordSrc : BYTE {
  TCS_Stream0 = 0,
  TCS_Stream7 = 7,
  TCS_WorldCoords = 8,
  TCS_CameraCoords = 9,
  TCS_WorldEnvMapCoords = 10,
  TCS_CameraEnvMapCoords = 11,
  TCS_NoChange = 13,
};

class UTexModifier : public UModifier {
  DECLARE_CLASS(UTexModifier, UModifier, 0, "Engine")

public:
  static constexpr DWORD bTexCoordProjected = 0x80000000u;

  BYTE TexCoordSource;
  BYTE TexModifierByte1;
  BYTE TexModifierByte2;
  BYTE TexModifierByte3;
  DWORD TexModifierFlags;

  // By default the wrapped material's coordinates are kept.
  UTexModifier() { TexCoordSource = TCS_NoChange; }
  virtual ~UTexModifier() { ConditionalDestroy(); }
  BYTE RequiredUVStreams() override;
  // The modifier's matrix at level time TimeSeconds, held until the next
  // call; null when it produces none.
  virtual FMatrix* GetMatrix(FLOAT TimeSeconds) { return nullptr; }

protected:
  // Matrix turned about the texel point (UOffset, VOffset) of the material.
  void Recenter(FMatrix& Matrix, FLOAT UOffset, FLOAT VOffset);
};

class UTexPanner : public UTexModifier {
  DECLARE_CLASS(UTexPanner, UTexModifier, 0, "Engine")

public:
  FRotator PanDirection;
  FLOAT PanRate;
  FMatrix Matrix;

  virtual ~UTexPanner() { ConditionalDestroy(); }
  FMatrix* GetMatrix(FLOAT TimeSeconds) override;
};

class UTexPannerTriggered : public UTexPanner {
  DECLARE_CLASS(UTexPannerTriggered, UTexPanner, 0, "Engine")

public:
  static constexpr DWORD bReverse = 0x80000000u;

  INT TriggerTag;
  FLOAT PanDistance;
  FLOAT TriggeredTime;
  DWORD TriggerFlags;

  virtual ~UTexPannerTriggered() { ConditionalDestroy(); }
  FMatrix* GetMatrix(FLOAT TimeSeconds) override;
};

class UVariableTexPanner : public UTexModifier {
  DECLARE_CLASS(UVariableTexPanner, UTexModifier, 0, "Engine")

public:
  FRotator PanDirection;
  FLOAT PanRate;
  FMatrix Matrix;
  FLOAT LastTime;
  FLOAT PanOffset;

  virtual ~UVariableTexPanner() { ConditionalDestroy(); }
  FMatrix* GetMatrix(FLOAT TimeSeconds) override;
};

class UTexScaler : public UTexModifier {
  DECLARE_CLASS(UTexScaler, UTexModifier, 0, "Engine")

public:
  FMatrix Matrix;
  FLOAT UScale;
  FLOAT VScale;
  FLOAT UOffset;
  FLOAT VOffset;

  UTexScaler() { UScale = VScale = 1.f; }
  virtual ~UTexScaler() { ConditionalDestroy(); }
  FMatrix* GetMatrix(FLOAT TimeSeconds) override;
};

class UTexRotator : public UTexModifier {
  DECLARE_CLASS(UTexRotator, UTexModifier, 0, "Engine")

public:
  FMatrix Matrix;
  BYTE RotationType;  // 0 fixed, 1 constant turning, 2 oscillating
  FRotator Rotation;
  FLOAT UOffset;
  FLOAT VOffset;
  FRotator OscillationRate;
  FRotator OscillationAmplitude;
  FRotator OscillationPhase;

  virtual ~UTexRotator() { ConditionalDestroy(); }
  FMatrix* GetMatrix(FLOAT TimeSeconds) override;
};

class UTexOscillator : public UTexModifier {
  DECLARE_CLASS(UTexOscillator, UTexModifier, 0, "Engine")

public:
  FLOAT UOscillationRate;
  FLOAT VOscillationRate;
  FLOAT UOscillationPhase;
  FLOAT VOscillationPhase;
  FLOAT UOscillationAmplitude;
  FLOAT VOscillationAmplitude;
  BYTE UOscillationType;  // 0 pan, 1 stretch, 2 quarter-wave stretch, 3 jitter
  BYTE VOscillationType;
  FLOAT UOffset;
  FLOAT VOffset;
  FMatrix Matrix;
  FLOAT LastUJitterTime;
  FLOAT LastVJitterTime;
  FLOAT CurrentUJitter;
  FLOAT CurrentVJitter;

  virtual ~UTexOscillator() { ConditionalDestroy(); }
  FMatrix* GetMatrix(FLOAT TimeSeconds) override;
  void PostEditChange() override;
};

class UTexOscillatorTriggered : public UTexOscillator {
  DECLARE_CLASS(UTexOscillatorTriggered, UTexOscillator, 0, "Engine")

public:
  static constexpr DWORD bReverse = 0x80000000u;

  INT TriggerTag;
  FLOAT StopAfterPeriod;
  FLOAT TriggeredTime;
  DWORD TriggerFlags;

  virtual ~UTexOscillatorTriggered() { ConditionalDestroy(); }
  FMatrix* GetMatrix(FLOAT TimeSeconds) override;
};

class UTexEnvMap : public UTexModifier {
  DECLARE_CLASS(UTexEnvMap, UTexModifier, 0, "Engine")

public:
  BYTE EnvMapType;  // 0 world space, 1 camera space

  virtual ~UTexEnvMap() { ConditionalDestroy(); }
  FMatrix* GetMatrix(FLOAT TimeSeconds) override;
};

class UTexMatrix : public UTexModifier {
  DECLARE_CLASS(UTexMatrix, UTexModifier, 0, "Engine")

public:
  FMatrix Matrix;

  virtual ~UTexMatrix() { ConditionalDestroy(); }
  FMatrix* GetMatrix(FLOAT TimeSeconds) override { return &Matrix; }
};

class UTexCoordSource : public UTexModifier {
  DECLARE_CLASS(UTexCoordSource, UTexModifier, 0, "Engine")

public:
  INT SourceChannel;

  virtual ~UTexCoordSource() { ConditionalDestroy(); }
  // Clamps SourceChannel into 0..7 and reads coordinates from that stream.
  void PostEditChange() override;
};
