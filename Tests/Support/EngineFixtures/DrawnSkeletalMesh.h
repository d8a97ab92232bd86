// A small skeletal mesh as a load leaves it, broken up for drawing: the tests
// of saves and the fuzz seeds store it again. Needs no GoogleTest.
#pragma once

class UObject;
class USkeletalMesh;

// "Mesh0" in Package (public): a root bone and a child; one LOD model whose
// drawn variant holds four vertices of one, two, three and one bones in the
// 44-byte stored layout (position 0, normal 12, colour 24, weights 28,
// indices 32, one coordinate set 36), two triangles in one section and batch;
// PostLoad has broken its skin data up.
USkeletalMesh* MakeDrawnSkeletalMesh(UObject* Package);
