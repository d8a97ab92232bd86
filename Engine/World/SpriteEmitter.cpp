/*
 * Builds camera-facing or direction-aligned quads for the live particles and draws them as one
 * indexed triangle list. RenderParticles counts the live particles once and gives that number to
 * both the vertex stream and the index buffer, so the two agree. When vertices are wanted the
 * stream calls FillVertexBuffer, which derives camera axes from the scene node and passes them to
 * FillVertices, where orientation, spin and sub-images are worked out. UpdateParticles separately
 * widens the bounding box for the size of the quads.
 */
#include "Engine/World/SpriteEmitter.h"

#include <climits>

#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Render/RenderDevice.h"
#include "Engine/Render/SceneNode.h"
#include "Engine/Render/ShaderMaterial.h"
#include "Engine/World/ParticleDraw.h"

IMPLEMENT_CLASS(USpriteEmitter)
BEGIN_SCRIPT_LAYOUT(USpriteEmitter)
  SCRIPT_PROPERTY(UseDirectionAs, 0)
  SCRIPT_PROPERTY(ProjectionNormal, 0)
  SCRIPT_PROPERTY(NormalizedProjectionNormal, CPF_Transient)
END_SCRIPT_LAYOUT(USpriteEmitter)

INT FSpriteParticleVertex::GetComponents(FVertexComponent* Components) {
  // The order must follow the struct's fields: 12 + 4 + 4 + 8 + 8 bytes make the 36. The second
  // colour travels as specular, which is how the cross-fade factor in its alpha leaves the vertex.
  Components[0] = {CT_Float3, FVF_Position};
  Components[1] = {CT_Color, FVF_Diffuse};
  Components[2] = {CT_Color, FVF_Specular};
  Components[3] = {CT_Float2, FVF_TexCoord0};
  Components[4] = {CT_Float2, EFixedVertexFunction(FVF_TexCoord0 + 1)};
  return 5;
}

void FSpriteParticleVertexStream::GetStreamData(void* Dest) {
  if (Emitter)
    Emitter->FillVertexBuffer((FSpriteParticleVertex*)Dest, SceneNode, this);
}

void FSpriteParticleIndexBuffer::GetContents(void* Dest) {
  _WORD* Out = (_WORD*)Dest;
  for (INT k = 0; k < NumParticles; k++) {
    // Particle 1 gives 4, 5, 6, 6, 5, 7: two triangles sharing the edge between 5 and 6, wound the
    // same way.
    const _WORD V = (_WORD)(4 * k);
    const _WORD Quad[6] = {V, (_WORD)(V + 1), (_WORD)(V + 2), (_WORD)(V + 2), (_WORD)(V + 1), (_WORD)(V + 3)};
    for (INT i = 0; i < 6; i++)
      *Out++ = Quad[i];
  }
}

void USpriteEmitter::Initialize(INT Max) {
  UParticleEmitter::Initialize(Max);
  // FillVertices reads this copy, so a changed ProjectionNormal has no effect until Initialize
  // runs again.
  NormalizedProjectionNormal = ProjectionNormal.SafeNormal();
}

void USpriteEmitter::PostEditChange() {
  UParticleEmitter::PostEditChange();
  CleanUp();
  Initialize(MaxParticles);
}

INT USpriteEmitter::UpdateParticles(FLOAT DeltaTime) {
  const INT Result = UParticleEmitter::UpdateParticles(DeltaTime);
  if (BoundingBox.IsValid) {
    const FRange& X = StartSizeRange.X;
    const FRange& Y = StartSizeRange.Y;
    // With X 2 to 4, Y 1 to 6 and MaxSizeScale 2 the box grows by 12 on each side; with uniform
    // size only X counts and it grows by 8.
    const FLOAT M = (EmitterFlags2 & bUniformSize) ? X.GetMax() : Max(Max(X.Min, X.Max), Max(Y.Min, Y.Max));
    const FLOAT Grow = MaxSizeScale * M;
    BoundingBox.Min -= FVector(Grow, Grow, Grow);
    BoundingBox.Max += FVector(Grow, Grow, Grow);
  }
  return Result;
}

INT USpriteEmitter::CountLiveParticles() const {
  INT N = 0;
  for (INT i = 0; i < Min(ActiveParticles, Particles.Num()); i++)
    N += (Particles(i).Flags & PTCL_Alive) ? 1 : 0;
  return N;
}

INT USpriteEmitter::RenderParticles(FDynamicActor* DynActor, FLevelSceneNode* SceneNode, TList<FDynamicLight*>* Lights,
                                    FRenderInterface* RI) {
  UParticleEmitter::RenderParticles(DynActor, SceneNode, Lights, RI);
  const INT N = CountLiveParticles();
  if (!Texture || N == 0)
    return 0;
  FSpriteParticleVertexStream Stream;
  Stream.Emitter = this;
  Stream.NumParticles = N;
  Stream.SceneNode = SceneNode;
  FSpriteParticleIndexBuffer Indices;
  Indices.NumParticles = N;
  CalcAlphaFog(Stream, 0, DynActor, RI);
  UZulShaderMaterial* Material = SetUpParticleDraw(this, SceneNode, RI, (EmitterFlags2 & bBlendBetweenSubdivisions) != 0, 0);
  if (!Material)
    return 0;
  const INT Base = RI->SetDynamicStream(&Stream);
  const INT First = RI->SetDynamicIndexBuffer(&Indices, Base);
  RI->SetMaterial(5, Material);
  RI->DrawIndexedPrimitive(0, PT_TriangleList, 2 * N, First, 0, 4 * N - 1);
  return N;
}

INT USpriteEmitter::FillVertexBuffer(FSpriteParticleVertex* Dest, FLevelSceneNode* SceneNode,
                                     FSpriteParticleVertexStream* Stream) {
  if (!SceneNode || !Dest)
    return 0;
  // Subtracting the centre point leaves pure directions; their lengths do not matter, as
  // FillVertices normalizes them.
  const FVector P0 = SceneNode->Deproject(FPlane(0.f, 0.f, 0.f, 1.f));
  FVector Up = SceneNode->Deproject(FPlane(0.f, -1000.f, 0.f, 1.f)) - P0;
  FVector Right = SceneNode->Deproject(FPlane(1000.f, 0.f, 0.f, 1.f)) - P0;
  FVector Facing = Right ^ Up;
  FVector Viewer = SceneNode->ViewOrigin;
  if (CoordinateSystem == 1 && Owner) {
    // Here the particle locations are relative to the owner, so the camera is brought into the
    // same space. The axes are only rotated; the viewer is a point and first loses the owner's
    // location.
    const FCoords Frame = GMath.UnitCoords / Owner->Rotation;
    Up = Up.TransformVectorBy(Frame);
    Right = Right.TransformVectorBy(Frame);
    Facing = Facing.TransformVectorBy(Frame);
    Viewer = (Viewer - Owner->Location).TransformVectorBy(Frame);
  }
  // The stream's own count caps the fill, because its GetSize reported room for that many
  // vertices.
  const INT MaxVertices = Stream ? Stream->NumParticles * 4 : CountLiveParticles() * 4;
  FillVertices(Dest, MaxVertices, Up, Right, Facing, Viewer);
  return 0;
}

namespace {

// The texture coordinates of sub-image F of a U x V grid; the upper ends
// clamped to 1 when bClamp.
void SubImage(INT F, INT U, INT V, UBOOL bClamp, FLOAT& A0, FLOAT& A1, FLOAT& B0, FLOAT& B1) {
  if (U <= 0 || V <= 0) {
    A0 = B0 = 0.f;
    A1 = B1 = 1.f;
    return;
  }
  // Sub-images run along V before stepping along U: number 5 of a 4 x 2 grid has 5 / 2 = 2 and 5 %
  // 2 = 1, so U is 0.5 to 0.75 and V 0.5 to 1.
  A0 = (FLOAT)(F / V) / (FLOAT)U;
  A1 = A0 + 1.f / (FLOAT)U;
  B0 = (FLOAT)(F % V) / (FLOAT)V;
  B1 = B0 + 1.f / (FLOAT)V;
  if (bClamp) {
    A1 = Min(A1, 1.f);
    B1 = Min(B1, 1.f);
  }
}

}  // namespace

INT USpriteEmitter::FillVertices(FSpriteParticleVertex* Dest, INT MaxVertices, FVector Up, FVector Right,
                                 FVector Facing, const FVector& Viewer) {
  FVector Projection = NormalizedProjectionNormal;
  if (UseRotationFrom == 1 && Owner)
    Projection = Projection.TransformVectorBy(GMath.UnitCoords * Owner->Rotation);
  Up.Normalize();
  Right.Normalize();
  Facing.Normalize();
  // The sub-image count in 64 bits, as the stored counts may be any numbers.
  const INT U = TextureUSubdivisions, V = TextureVSubdivisions;
  // A count of 0 or less switches off both the stepping and the cross-fade below.
  const INT T = (INT)Clamp<SQWORD>((SQWORD)U * V, INT_MIN, INT_MAX);
  const FParticleZoneTint ZoneTint(this);
  INT Written = 0;
  for (INT i = 0; i < Min(ActiveParticles, Particles.Num()) && Written + 4 <= MaxVertices; i++) {
    const FParticle& P = Particles(i);
    if (!(P.Flags & PTCL_Alive))
      continue;
    const FColor Color = ZoneTint.Apply(P.Color);
    FColor Color2(0, 0, 0, 0);
    const FLOAT R = P.MaxLifetime != 0.f ? Clamp(P.Time / P.MaxLifetime, 0.f, 1.f) : 0.f;
    // Direction, side and the quad's half-axes; the camera-facing modes 0
    // and 7 need neither direction nor side.
    const UBOOL bFacesCamera = UseDirectionAs == 0 || UseDirectionAs == 7;
    FVector D(0.f, 0.f, 0.f), S(0.f, 0.f, 0.f);
    if (!bFacesCamera) {
      // A particle that has not moved has a zero direction, so outside mode 4 its quad shrinks to
      // a point.
      D = UseDirectionAs == 4 ? Projection : (P.Location - P.OldLocation).SafeNormal();
      if (UseDirectionAs == 5 || UseDirectionAs == 6)
        S = D ^ NormalizedProjectionNormal;
      else if (UseDirectionAs != 3 && UseDirectionAs != 4)
        S = (D ^ (P.Location - Viewer)).SafeNormal();
    }
    FVector SpinAxis = Facing;
    FVector A(0.f, 0.f, 0.f), B(0.f, 0.f, 0.f);
    // A is the half-axis up the image, B the one across it. Mode 0 takes Size.X for both and gives
    // a square; a mode past 7 leaves both zero, which puts all four corners on the particle.
    switch (UseDirectionAs) {
      case 0:
        A = Up * P.Size.X;
        B = Right * P.Size.X;
        break;
      case 1:
      case 5:
        A = D * P.Size.Y;
        B = S * P.Size.X;
        break;
      case 2:
      case 6:
        A = S * P.Size.Y;
        B = D * P.Size.X;
        break;
      case 3:
      case 4: {
        // The helper axis must not be parallel to D, or the cross product vanishes. For D = (0, 0,
        // 1) it is X, which puts A along Y and B along minus X.
        const FVector N = Abs(D.X) > 0.57f   ? FVector(0.f, 1.f, 0.f)
                          : Abs(D.Y) > 0.57f ? FVector(0.f, 0.f, 1.f)
                                             : FVector(1.f, 0.f, 0.f);
        A = (D ^ N) * P.Size.Y;
        B = (D ^ A).SafeNormal() * P.Size.X;
        SpinAxis = D;
        break;
      }
      case 7:
        A = Up * P.Size.Y;
        B = Right * P.Size.X;
        break;
      default:
        break;
    }
    if (EmitterFlags & bSpinParticles) {
      FVector StartSpin;
      GetStartSpin(P.Seed, StartSpin);
      const FLOAT W = P.SpinRate.X;
      // A turn is 65536 units. With no start spin, a rate of 16384 has turned a quarter after one
      // second; -16384 is measured as a positive angle, then mirrored to 49151, a quarter the
      // other way.
      const INT Angle = W >= 0.f ? (appRound(P.Time * W + StartSpin.X) & 0xFFFF)
                                 : 65535 - (appRound(P.Time * -W + StartSpin.X) & 0xFFFF);
      // One turn for both half-axes (the terms RotateAngleAxis computes).
      const FLOAT Sn = GMath.SinTab(Angle), C = GMath.CosTab(Angle), OMC = 1.f - C;
      const FVector& X = SpinAxis;
      const FLOAT M[3][3] = {
          {X.X * X.X * OMC + C, X.X * X.Y * OMC - X.Z * Sn, X.X * X.Z * OMC + X.Y * Sn},
          {X.X * X.Y * OMC + X.Z * Sn, X.Y * X.Y * OMC + C, X.Y * X.Z * OMC - X.X * Sn},
          {X.X * X.Z * OMC - X.Y * Sn, X.Y * X.Z * OMC + X.X * Sn, X.Z * X.Z * OMC + C},
      };
      auto Turn = [&M](const FVector& V) {
        return FVector(M[0][0] * V.X + M[0][1] * V.Y + M[0][2] * V.Z, M[1][0] * V.X + M[1][1] * V.Y + M[1][2] * V.Z,
                       M[2][0] * V.X + M[2][1] * V.Y + M[2][2] * V.Z);
      };
      A = Turn(A);
      B = Turn(B);
    }
    // Sub-images.
    FLOAT A0, A1, B0, B1, C0, C1, D0, D1;
    // A particle with a sub-image of its own keeps it for life. Its second set spans the whole
    // texture and its fade factor stays 0.
    if (P.Subdivision != -1) {
      SubImage(P.Subdivision, U, V, 1, A0, A1, B0, B1);
      SubImage(0, 0, 0, 1, C0, C1, D0, D1);
    } else {
      INT F = 0;
      if (P.MaxLifetime != 0.f && T > 0) {
        if (EmitterFlags2 & bUseSubdivisionScale) {
          // Each entry is the life fraction at which a sub-image ends: with 0.25, 0.5 and 1, R =
          // 0.6 gives sub-image 2.
          while (F < SubdivisionScale.Num() && SubdivisionScale(F) < R)
            F++;
        } else if (SubdivisionEnd != 0) {
          const SQWORD Span = Max<SQWORD>(1, (SQWORD)SubdivisionEnd - SubdivisionStart);
          F = (INT)Clamp<SQWORD>(SubdivisionStart + (SQWORD)appFloor(R * (FLOAT)Span), INT_MIN, INT_MAX);
        } else {
          F = appFloor(R * (FLOAT)T);
        }
        // Even stepping through eight sub-images gives 8 at R = 1, one past the last; this brings
        // it back to 7.
        F = Clamp(F, 0, T - 1);
      }
      SubImage(F, U, V, 1, A0, A1, B0, B1);
      C0 = A0, C1 = A1, D0 = B0, D1 = B1;  // the second set, unless cross-fading
      if ((EmitterFlags2 & bBlendBetweenSubdivisions) && T > 0) {
        // The last sub-image has no successor and fades into itself.
        SubImage(F + 1 == T ? F : F + 1, U, V, 0, C0, C1, D0, D1);
        FLOAT Factor;
        if ((EmitterFlags2 & bUseSubdivisionScale) && SubdivisionScale.Num() > T) {
          // Having more than T entries keeps F inside the table. Between 0.25 and 0.5, R = 0.375
          // is halfway: factor 0.5, alpha 127.
          const FLOAT Previous = F > 0 ? SubdivisionScale(F - 1) : 0.f;
          const FLOAT Span = Min(SubdivisionScale(F), 1.f) - Previous;
          Factor = Span != 0.f ? (R - Previous) / Span : 0.f;
        } else {
          Factor = appFractional(R * (FLOAT)T);
        }
        Color2.A = (BYTE)Clamp(appFastTruncate(255.f * Factor), 0, 255);
      }
    }
    const FVector L = P.Location;
    // The index buffer relies on this corner order. Plus A goes with the lower V and plus B with
    // the higher U, so the image stands upright along A.
    const FVector Corners[4] = {L - A - B, L - A + B, L + A - B, L + A + B};
    const FLOAT Us[4] = {A0, A1, A0, A1}, Vs[4] = {B1, B1, B0, B0};
    const FLOAT Us2[4] = {C0, C1, C0, C1}, Vs2[4] = {D1, D1, D0, D0};
    for (INT k = 0; k < 4; k++) {
      FSpriteParticleVertex& Out = Dest[Written++];
      Out.Position = Corners[k];
      Out.Color = Color;
      Out.Color2 = Color2;
      Out.U = Us[k];
      Out.V = Vs[k];
      Out.U2 = Us2[k];
      Out.V2 = Vs2[k];
    }
  }
  return Written;
}
