// The asset files' reader: line by line into records, every name, count and
// number checked; any fault refuses the whole file.
#include "Platform/Physics/KineticAssets.h"

#include "Platform/Physics/KineticCollision.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t MaxName = 63;
constexpr int MaxConvexPoints = 256;

// The words of one line, a cursor over them and the first fault found. Each reader takes words
// from the cursor on and returns false through Fail; the caller refills Words and resets At for
// every line, while Fault stays set and ends the parse.
struct FLineReader {
  std::vector<std::string> Words;
  size_t At = 0;
  std::string Fault;

  // The fault names what it quotes of the file; bytes that are not printable
  // text (a damaged file's) are shown as escapes, never passed to the log raw.
  bool Fail(const std::string& Why) {
    // Only the first fault is kept: later ones on the same line are mostly its consequences.
    if (!Fault.empty())
      return false;
    for (char C : Why) {
      if (C >= 0x20 && C < 0x7F) {
        Fault += C;
      } else {
        char Escape[8];
        // The cast through unsigned char keeps a negative char from widening: byte 0xE9 gives
        // \xe9, not \xffffffe9. Four characters and the terminator fit in the buffer.
        std::snprintf(Escape, sizeof(Escape), "\\x%02x", (unsigned)(unsigned char)C);
        Fault += Escape;
      }
    }
    return false;
  }
  bool Left() const { return At < Words.size(); }
  // A word of the line cut to a name's length, in double quotes. Built by appending:
  // a literal + a temporary string trips GCC 12's false -Wrestrict at -O3.
  static std::string Quoted(const std::string& W) {
    std::string Q(1, '"');
    Q.append(W, 0, MaxName);
    Q += '"';
    return Q;
  }
  bool Name(std::string& Out) {
    if (!Left())
      return Fail("a name is missing");
    const std::string& W = Words[At++];
    if (W.size() > MaxName)
      return Fail("a name is longer than 63 characters");
    // Space, '#', '/' and quotes are refused, so a name is always one word of a line and a key
    // built with '/' splits in one way only.
    for (char C : W)
      if (!(std::isalnum((unsigned char)C) || C == '_' || C == '.' || C == '-'))
        return Fail("name " + Quoted(W) + " has a character names cannot have");
    Out = W;
    return true;
  }
  bool Number(float& Out) {
    if (!Left())
      return Fail("a number is missing");
    const std::string& W = Words[At++];
    char* End = nullptr;
    const double V = std::strtod(W.c_str(), &End);
    // The whole word must be consumed, so "1.5x" fails at the x. strtod also accepts "inf" and
    // "nan", which isfinite refuses, and the bound just below the largest float keeps the cast
    // under it from overflowing: 1e39 is refused.
    if (W.empty() || *End || !std::isfinite(V) || std::fabs(V) > 3.402823e+38)
      return Fail(Quoted(W) + " is not a number");
    Out = (float)V;
    return true;
  }
  // Stops at the first bad word, so Out may be partly written; callers rely on the fault to throw
  // the record away.
  bool Numbers(float* Out, int Count) {
    for (int i = 0; i < Count; i++)
      if (!Number(Out[i]))
        return false;
    return true;
  }
  bool Integer(int& Out, int Low, int High) {
    float V;
    if (!Number(V))
      return false;
    // Counts are read as floats, so "3.0" passes as 3 while "2.5" differs from its floor of 2 and
    // fails. The range is tested before the cast to int.
    if (V != std::floor(V) || V < Low || V > High)
      return Fail("a count or switch is out of range");
    Out = (int)V;
    return true;
  }
  bool Done() { return Left() ? Fail("the line has words left over") : true; }
};

// Both axes must have length 1 and a dot product of 0, each within 0.001, which leaves room for
// numbers rounded when they were written as text.
bool UnitAxes(const FMeFJointFrame& F) {
  auto Len = [](const MeVector3 V) { return std::sqrt(V[0] * V[0] + V[1] * V[1] + V[2] * V[2]); };
  const float Dot = F.Primary[0] * F.Orthogonal[0] + F.Primary[1] * F.Orthogonal[1] + F.Primary[2] * F.Orthogonal[2];
  return std::fabs(Len(F.Primary) - 1) < 1e-3f && std::fabs(Len(F.Orthogonal) - 1) < 1e-3f && std::fabs(Dot) < 1e-3f;
}

// Whether the symmetric tensor (XX YY ZZ XY XZ YZ) is positive definite: a
// Cholesky factorisation in double whose pivots all stay clearly above zero
// (the dynamics refuse a body whose inertia is not, and abort).
bool PositiveDefinite(const float I[6]) {
  const double A[3][3] = {{I[0], I[3], I[4]}, {I[3], I[1], I[5]}, {I[4], I[5], I[2]}};
  // The floor scales with the largest diagonal entry, so the test does not depend on the units of
  // the inertia. An all-zero tensor has a floor of 0 and still fails, as its first pivot is not
  // above it.
  const double Floor = 1e-9 * std::max({std::fabs(A[0][0]), std::fabs(A[1][1]), std::fabs(A[2][2])});
  double L[3][3] = {};
  for (int j = 0; j < 3; j++) {
    double D = A[j][j];
    for (int k = 0; k < j; k++)
      D -= L[j][k] * L[j][k];
    // Pivot j is the diagonal entry less what the earlier columns explain. With XX = YY = ZZ = 1
    // and XY = 2, the first pivot is 1 and L[1][0] is 2, so the second is 1 - 4 = -3 and the
    // tensor is refused. Written as a negation so that a NaN fails too.
    if (!(D > Floor))
      return false;
    L[j][j] = std::sqrt(D);
    for (int i = j + 1; i < 3; i++) {
      double S = A[i][j];
      for (int k = 0; k < j; k++)
        S -= L[i][k] * L[j][k];
      L[i][j] = S / L[j][j];
    }
  }
  return true;
}

// Whether the transform's upper 3 x 3 is a rotation: unit rows, each
// perpendicular to the others, right-handed (the dynamics turn it into a
// quaternion and abort on one that is not).
bool IsRotation(const MeMatrix4 TM) {
  auto Dot = [&](int A, int B) { return TM[A][0] * TM[B][0] + TM[A][1] * TM[B][1] + TM[A][2] * TM[B][2]; };
  for (int i = 0; i < 3; i++) {
    // The pairs tested are rows 0 and 1, 1 and 2, 2 and 0, so each pair is met once.
    if (!(std::fabs(Dot(i, i) - 1) < 1e-3f) || !(std::fabs(Dot(i, (i + 1) % 3)) < 1e-3f))
      return false;
  }
  const float Det = TM[0][0] * (TM[1][1] * TM[2][2] - TM[1][2] * TM[2][1]) -
                    TM[0][1] * (TM[1][0] * TM[2][2] - TM[1][2] * TM[2][0]) +
                    TM[0][2] * (TM[1][0] * TM[2][1] - TM[1][1] * TM[2][0]);
  // Perpendicular unit rows give a determinant near 1 or -1; the negative one is a mirror image,
  // which no quaternion can express.
  return Det > 0;
}

// A linear search for the first record of that name. The pointer aims into Records, so it is good
// only until that vector grows or goes away.
template <typename T>
const T* FindNamed(const std::vector<T>& Records, const std::string& Name) {
  for (const T& R : Records)
    if (R.Name == Name)
      return &R;
  return nullptr;
}

// The asset's references and numbers that only make sense together.
bool CheckAsset(const FMeFAsset& A, FLineReader& R) {
  // Runs at the asset's "end", when all its records are in, so a joint, a disabled pair or a part
  // may name something that is defined further down.
  for (const FMeFAssetPart& P : A.Parts) {
    if (P.ModelType != MEF_BodyOnly && P.Geometry.empty())
      return R.Fail("part " + P.Name + " needs a geometry");
    if (!P.Geometry.empty() && !FindNamed(A.Geometries, P.Geometry))
      return R.Fail("part " + P.Name + " names no geometry of the asset");
    if (P.ModelType != MEF_GeometryOnly && !(P.Mass > 0))
      return R.Fail("part " + P.Name + " has no mass");
  }
  for (const FMeFJoint& J : A.Joints)
    for (const std::string& Part : J.Parts)
      if (!FindNamed(A.Parts, Part))
        return R.Fail("joint " + J.Name + " names no part " + Part);
  for (const auto& Pair : A.DisabledPairs)
    if (!FindNamed(A.Parts, Pair.first) || !FindNamed(A.Parts, Pair.second))
      return R.Fail("a disabled pair names no part of the asset");
  return true;
}

bool Unique(const std::vector<std::string>& Seen, const std::string& Name) {
  for (const std::string& S : Seen)
    if (S == Name)
      return false;
  return true;
}

}  // namespace

// Reads into a local list and hands it over only when the whole text is good, so Assets is
// untouched on failure. Each line is cut at '#', split into words and dispatched on its first
// word; Asset, Part and Joint remember which record the following lines belong to.
bool MeFAssetsParse(const char* Text, size_t Size, std::vector<FMeFAsset>& Assets, std::string& Error) {
  std::vector<FMeFAsset> Read;
  // Null when nothing of that kind is open; Part and Joint are never both set. They point into
  // vectors that can move when they grow: Read grows only while no asset is open, and each push to
  // Parts or Joints is followed by setting its pointer anew.
  FMeFAsset* Asset = nullptr;
  FMeFAssetPart* Part = nullptr;
  FMeFJoint* Joint = nullptr;
  // The open asset's names of each kind (geometries, parts and joints have
  // a table each: a bone's part and joint share its name), and every asset's.
  std::vector<std::string> Names[3];
  std::vector<std::string> AssetNames;
  FLineReader R;
  size_t Pos = 0;
  int LineNumber = 0;
  while (Pos < Size && R.Fault.empty()) {
    size_t End = Pos;
    while (End < Size && Text[End] != '\n')
      End++;
    std::string Line(Text + Pos, End - Pos);
    // Steps over the newline. A last line without one ends at Size, which puts Pos past it and
    // ends the loop.
    Pos = End + 1;
    LineNumber++;
    // Cut before the split, so "mass 2 # note" leaves just two words, and a line that is all
    // comment leaves none and is skipped.
    if (const size_t Hash = Line.find('#'); Hash != std::string::npos)
      Line.resize(Hash);
    R.Words.clear();
    R.At = 0;
    for (size_t i = 0; i < Line.size();) {
      // A carriage return counts as white space here, so files with CRLF line ends read the same.
      while (i < Line.size() && std::isspace((unsigned char)Line[i]))
        i++;
      size_t j = i;
      while (j < Line.size() && !std::isspace((unsigned char)Line[j]))
        j++;
      if (j > i)
        R.Words.emplace_back(Line, i, j - i);
      i = j;
    }
    if (R.Words.empty())
      continue;
    const std::string Key = R.Words[R.At++];
    if (Key == "asset") {
      if (Asset) {
        R.Fail("an asset starts inside another");
        break;
      }
      Read.emplace_back();
      Asset = &Read.back();
      Part = nullptr;
      Joint = nullptr;
      // Names must be unique only within their asset, so the tables start empty for each one.
      for (std::vector<std::string>& Table : Names)
        Table.clear();
      if (R.Name(Asset->Name) && !Unique(AssetNames, Asset->Name))
        R.Fail("asset " + Asset->Name + " is named twice");
      AssetNames.push_back(Asset->Name);
      R.Done();
      continue;
    }
    if (!Asset) {
      R.Fail("\"" + Key.substr(0, MaxName) + "\" stands outside an asset");
      break;
    }
    // Reads a name and enters it in one table: 0 for geometries, 1 for parts, 2 for joints. The
    // result comes from Fault because a failed name is entered as well, which does no harm once
    // the file is refused.
    auto NewName = [&](std::string& Out, int Table) {
      if (R.Name(Out) && !Unique(Names[Table], Out))
        return R.Fail(Out + " is named twice in the asset");
      Names[Table].push_back(Out);
      return R.Fault.empty();
    };
    if (Key == "end") {
      if (R.Done())
        CheckAsset(*Asset, R);
      // With no asset open, any record but "asset" is refused, so the old Part and Joint pointers
      // are not used before the next asset clears them.
      Asset = nullptr;
    } else if (Key == "geometry") {
      FMeFGeometry G;
      std::string Kind;
      if (NewName(G.Name, 0) && R.Name(Kind)) {
        if (Kind == "sphere") {
          G.Kind = MEF_Sphere;
          R.Numbers(G.Dims, 1);
        } else if (Kind == "box") {
          G.Kind = MEF_Box;
          R.Numbers(G.Dims, 3);
        } else if (Kind == "cylinder" || Kind == "capsule") {
          G.Kind = Kind == "cylinder" ? MEF_Cylinder : MEF_Capsule;
          R.Numbers(G.Dims, 2);
        } else if (Kind == "convex") {
          G.Kind = MEF_Convex;
          int Count = 0;
          if (R.Integer(Count, 4, MaxConvexPoints)) {
            // The cursor already stands past the count. "geometry hull convex 4" with 12 numbers
            // has 16 words and the cursor at 4, leaving 12 = 4 * 3. Checked before the resize and
            // the read, so a wrong count gets its own message.
            if (R.Words.size() - R.At != (size_t)Count * 3)
              R.Fail("the convex geometry's point count does not match its numbers");
            else {
              G.Points.resize((size_t)Count * 3);
              R.Numbers(G.Points.data(), Count * 3);
            }
          }
        } else {
          R.Fail("geometry kind \"" + Kind.substr(0, MaxName) + "\" is unknown");
        }
        for (float D : G.Dims)
          if (D < 0)
            R.Fail("geometry " + G.Name + " has a negative size");
      }
      // Catches surplus numbers too: a sphere with two sizes leaves one word over. The open part
      // or joint stays open across a geometry line.
      if (R.Done())
        Asset->Geometries.push_back(std::move(G));
    } else if (Key == "part") {
      FMeFAssetPart P;
      std::string Geometry;
      if (NewName(P.Name, 1) && R.Integer(P.ModelType, 0, 2) && R.Name(Geometry) && R.Done()) {
        // "-" stands for no geometry; it passes Name because a hyphen is a legal character.
        // CheckAsset accepts it only for a body-only part.
        P.Geometry = Geometry == "-" ? "" : Geometry;
        Asset->Parts.push_back(std::move(P));
        Part = &Asset->Parts.back();
        // Opening a part closes the joint, and a joint closes the part, so a "mass" line after a
        // joint is refused as no record here.
        Joint = nullptr;
      }
    } else if (Key == "joint") {
      FMeFJoint J;
      std::string Kind;
      if (NewName(J.Name, 2) && R.Name(Kind) && R.Name(J.Parts[0]) && R.Name(J.Parts[1]) && R.Done()) {
        if (J.Parts[0] == J.Parts[1])
          R.Fail("joint " + J.Name + " joins part " + J.Parts[0] + " to itself");
        else if (Kind == "ball" || Kind == "hinge" || Kind == "skeletal") {
          J.Kind = Kind == "ball" ? MEF_Ball : Kind == "hinge" ? MEF_Hinge : MEF_Skeletal;
          Asset->Joints.push_back(std::move(J));
          Joint = &Asset->Joints.back();
          Part = nullptr;
        } else {
          R.Fail("joint kind \"" + Kind.substr(0, MaxName) + "\" is unknown");
        }
      }
    } else if (Key == "disable") {
      std::pair<std::string, std::string> Pair;
      if (R.Name(Pair.first) && R.Name(Pair.second) && R.Done())
        Asset->DisabledPairs.push_back(std::move(Pair));
    } else if (Part && (Key == "transform" || Key == "mass" || Key == "massoffset" || Key == "inertia" ||
                        Key == "damping" || Key == "fastspin")) {
      if (Key == "transform") {
        // Sixteen numbers fill the matrix row by row; only the upper 3 x 3 is tested.
        if (R.Numbers(&Part->TM[0][0], 16) && !IsRotation(Part->TM))
          R.Fail("part " + Part->Name + "'s transform holds no rotation");
      } else if (Key == "mass") {
        R.Numbers(&Part->Mass, 1);
      } else if (Key == "massoffset") {
        R.Numbers(Part->MassOffset, 3);
      } else if (Key == "inertia") {
        if (R.Numbers(Part->Inertia, 6) && !PositiveDefinite(Part->Inertia))
          R.Fail("part " + Part->Name + "'s inertia is not positive definite");
      } else if (Key == "damping") {
        // The && stops at the first bad number; its value is not needed, since the fault carries
        // the result. The hinge, cone and twist lines work the same way.
        R.Numbers(&Part->LinearDamping, 1) && R.Numbers(&Part->AngularDamping, 1);
      } else if (R.Numbers(Part->FastSpinAxis, 3)) {
        Part->bFastSpin = 1;
      }
      R.Done();
    } else if (Joint && (Key == "frame1" || Key == "frame2")) {
      // The comparison serves as the index: false is 0 for frame1, true is 1 for frame2.
      FMeFJointFrame& F = Joint->Frames[Key == "frame2"];
      if (R.Numbers(F.Position, 3) && R.Numbers(F.Primary, 3) && R.Numbers(F.Orthogonal, 3) && R.Done() &&
          !UnitAxes(F))
        R.Fail("joint " + Joint->Name + "'s axes are not unit and perpendicular");
    } else if (Joint && Key == "hinge") {
      R.Integer(Joint->bHingeLimited, 0, 1) && R.Numbers(&Joint->HingeLow, 1) && R.Numbers(&Joint->HingeHigh, 1) &&
          R.Numbers(&Joint->HingeStiffness, 1) && R.Numbers(&Joint->HingeDamping, 1) && R.Done();
      // Tested only on a clean line, as after a fault some of the values were not read. Equal
      // stops pass, which leaves the hinge a single angle.
      if (R.Fault.empty() && Joint->HingeLow > Joint->HingeHigh)
        R.Fail("joint " + Joint->Name + "'s low stop lies above its high stop");
    } else if (Joint && Key == "cone") {
      R.Numbers(&Joint->ConePrimary, 1) && R.Numbers(&Joint->ConeSecondary, 1) &&
          R.Numbers(&Joint->ConeStiffness, 1) && R.Numbers(&Joint->ConeDamping, 1) && R.Done();
      if (R.Fault.empty() && (Joint->ConePrimary <= 0 || Joint->ConeSecondary <= 0))
        R.Fail("joint " + Joint->Name + "'s cone angles must be positive");
    } else if (Joint && Key == "twist") {
      R.Numbers(&Joint->TwistLow, 1) && R.Numbers(&Joint->TwistHigh, 1) && R.Numbers(&Joint->TwistStiffness, 1) &&
          R.Numbers(&Joint->TwistDamping, 1) && R.Done();
      if (R.Fault.empty() && Joint->TwistLow > Joint->TwistHigh)
        R.Fail("joint " + Joint->Name + "'s low twist lies above its high twist");
    } else {
      R.Fail("\"" + Key.substr(0, MaxName) + "\" is no record here");
    }
  }
  // Reached without a fault when the text ends inside an asset; the line number reported is then
  // the last line read.
  if (R.Fault.empty() && Asset)
    R.Fail("the last asset has no end");
  if (!R.Fault.empty()) {
    Error = "line " + std::to_string(LineNumber) + ": " + R.Fault;
    return false;
  }
  // All names are compared with the known assets before the first one is moved, so a clash on the
  // second asset does not leave the first one added.
  for (FMeFAsset& A : Read) {
    if (FindNamed(Assets, A.Name)) {
      Error = "asset " + A.Name + " is already known";
      return false;
    }
  }
  for (FMeFAsset& A : Read)
    Assets.push_back(std::move(A));
  return true;
}

const FMeFAssetPart* MeFAssetLookupPart(const FMeFAsset* Asset, const char* Name) {
  // The null test must come first, as a std::string cannot be built from a null pointer. The
  // result points into the asset and lives no longer than its part list.
  return Asset && Name ? FindNamed(Asset->Parts, std::string(Name)) : nullptr;
}

const FMeFGeometry* MeFAssetLookupGeometry(const FMeFAsset* Asset, const char* Name) {
  return Asset && Name ? FindNamed(Asset->Geometries, std::string(Name)) : nullptr;
}

// Collision is on unless a disabled pair names both parts, in either order; null arguments and
// unknown names therefore give 1.
int MeFAssetPartIsCollisionEnabled(const FMeFAsset* Asset, const char* Part1, const char* Part2) {
  if (!Asset || !Part1 || !Part2)
    return 1;
  for (const auto& Pair : Asset->DisabledPairs)
    if ((Pair.first == Part1 && Pair.second == Part2) || (Pair.first == Part2 && Pair.second == Part1))
      return 0;
  return 1;
}

// The asset's name in front keeps equal geometry names of different assets apart: "body" of asset
// "car" becomes "car/body".
std::string MeFAssetGeometryKey(const FMeFAsset& Asset, const FMeFGeometry& Geometry) {
  return Asset.Name + "/" + Geometry.Name;
}

void MeFAssetDescribeGeometries(const FMeFAsset& Asset, FMcdGeomMan* Manager) {
  if (!Manager)
    return;
  for (const FMeFGeometry& G : Asset.Geometries) {
    const std::string Key = MeFAssetGeometryKey(Asset, G);
    switch (G.Kind) {
      case MEF_Sphere:
        McdGMAddSphereDescription(Manager, Key.c_str(), G.Dims[0]);
        break;
      case MEF_Box:
        McdGMAddBoxDescription(Manager, Key.c_str(), G.Dims[0], G.Dims[1], G.Dims[2]);
        break;
      case MEF_Cylinder:
      case MEF_Capsule:
        McdGMAddRoundDescription(Manager, Key.c_str(), G.Kind == MEF_Cylinder ? MCD_Cylinder : MCD_Sphyl,
                                 G.Dims[0], G.Dims[1]);
        break;
      default:
        // Points holds x, y, z in turn, so 12 floats are passed as 4 points.
        McdGMAddConvexDescription(Manager, Key.c_str(), G.Points.data(), (int)G.Points.size() / 3);
        break;
    }
  }
}
