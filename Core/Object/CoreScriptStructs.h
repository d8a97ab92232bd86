// The script tables of Core's value types (vector, rotator, colour, plane,
// box, coordinate frame, matrix, scale, ranges, quaternion, GUID, curves).
// Including this header lets a layout table list members of these types;
// their script structs live in Core's Object class (homes in Object.cpp),
// so every package refers to the same ones. Any code with layout tables may
// include it.
#pragma once

#include "Core/Foundation/MathCurve.h"
#include "Core/Foundation/MathTypes.h"
#include "Core/Object/ScriptLayout.h"

BEGIN_SCRIPT_STRUCT(FVector, "Vector")
  SCRIPT_PROPERTY(X, CPF_Edit)
  SCRIPT_PROPERTY(Y, CPF_Edit)
  SCRIPT_PROPERTY(Z, CPF_Edit)
END_SCRIPT_STRUCT(FVector)

BEGIN_SCRIPT_STRUCT(FRotator, "Rotator")
  SCRIPT_PROPERTY(Pitch, CPF_Edit)
  SCRIPT_PROPERTY(Yaw, CPF_Edit)
  SCRIPT_PROPERTY(Roll, CPF_Edit)
END_SCRIPT_STRUCT(FRotator)

// Bytes in memory order B, G, R, A.
BEGIN_SCRIPT_STRUCT(FColor, "Color")
  SCRIPT_PROPERTY(B, CPF_Edit)
  SCRIPT_PROPERTY(G, CPF_Edit)
  SCRIPT_PROPERTY(R, CPF_Edit)
  SCRIPT_PROPERTY(A, CPF_Edit)
END_SCRIPT_STRUCT(FColor)

BEGIN_SCRIPT_STRUCT(FPlane, "Plane")
  SCRIPT_PROPERTY(X, CPF_Edit)
  SCRIPT_PROPERTY(Y, CPF_Edit)
  SCRIPT_PROPERTY(Z, CPF_Edit)
  SCRIPT_PROPERTY(W, CPF_Edit)
END_SCRIPT_STRUCT(FPlane)

BEGIN_SCRIPT_STRUCT(FSphere, "Sphere")
  SCRIPT_PROPERTY(X, CPF_Edit)
  SCRIPT_PROPERTY(Y, CPF_Edit)
  SCRIPT_PROPERTY(Z, CPF_Edit)
  SCRIPT_PROPERTY(W, CPF_Edit)
END_SCRIPT_STRUCT(FSphere)

BEGIN_SCRIPT_STRUCT(FBox, "Box")
  SCRIPT_PROPERTY(Min, CPF_Edit)
  SCRIPT_PROPERTY(Max, CPF_Edit)
  SCRIPT_PROPERTY(IsValid, CPF_Edit)
END_SCRIPT_STRUCT(FBox)

BEGIN_SCRIPT_STRUCT(FCoords, "Coords")
  SCRIPT_PROPERTY(Origin, CPF_Edit)
  SCRIPT_PROPERTY(XAxis, CPF_Edit)
  SCRIPT_PROPERTY(YAxis, CPF_Edit)
  SCRIPT_PROPERTY(ZAxis, CPF_Edit)
END_SCRIPT_STRUCT(FCoords)

// Script sees the four rows as planes.
BEGIN_SCRIPT_STRUCT(FMatrix, "Matrix")
  SCRIPT_PROPERTY_AT("XPlane", FPlane, SL_OFFSET(M[0]), CPF_Edit)
  SCRIPT_PROPERTY_AT("YPlane", FPlane, SL_OFFSET(M[1]), CPF_Edit)
  SCRIPT_PROPERTY_AT("ZPlane", FPlane, SL_OFFSET(M[2]), CPF_Edit)
  SCRIPT_PROPERTY_AT("WPlane", FPlane, SL_OFFSET(M[3]), CPF_Edit)
END_SCRIPT_STRUCT(FMatrix)

BEGIN_SCRIPT_STRUCT(FScale, "Scale")
  SCRIPT_PROPERTY(Scale, CPF_Edit)
  SCRIPT_PROPERTY(SheerRate, CPF_Edit)
  SCRIPT_PROPERTY(SheerAxis, CPF_Edit)
END_SCRIPT_STRUCT(FScale)

BEGIN_SCRIPT_STRUCT(FRange, "Range")
  SCRIPT_PROPERTY(Min, CPF_Edit)
  SCRIPT_PROPERTY(Max, CPF_Edit)
END_SCRIPT_STRUCT(FRange)

BEGIN_SCRIPT_STRUCT(FRangeVector, "RangeVector")
  SCRIPT_PROPERTY(X, CPF_Edit)
  SCRIPT_PROPERTY(Y, CPF_Edit)
  SCRIPT_PROPERTY(Z, CPF_Edit)
END_SCRIPT_STRUCT(FRangeVector)

BEGIN_SCRIPT_STRUCT(FQuat, "Quat")
  SCRIPT_PROPERTY(X, CPF_Edit)
  SCRIPT_PROPERTY(Y, CPF_Edit)
  SCRIPT_PROPERTY(Z, CPF_Edit)
  SCRIPT_PROPERTY(W, CPF_Edit)
END_SCRIPT_STRUCT(FQuat)

BEGIN_SCRIPT_STRUCT(FGuid, "Guid")
  SCRIPT_PROPERTY_AS(A, INT, 0)
  SCRIPT_PROPERTY_AS(B, INT, 0)
  SCRIPT_PROPERTY_AS(C, INT, 0)
  SCRIPT_PROPERTY_AS(D, INT, 0)
END_SCRIPT_STRUCT(FGuid)

BEGIN_SCRIPT_STRUCT(FInterpCurvePoint, "InterpCurvePoint")
  SCRIPT_PROPERTY(InVal, CPF_Edit)
  SCRIPT_PROPERTY(OutVal, CPF_Edit)
END_SCRIPT_STRUCT(FInterpCurvePoint)

BEGIN_SCRIPT_STRUCT(FInterpCurve, "InterpCurve")
  SCRIPT_PROPERTY(Points, CPF_Edit)
END_SCRIPT_STRUCT(FInterpCurve)
