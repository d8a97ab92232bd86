// The conversions between body frames that both kits share: they read only
// the bodies' transforms.
#include "Platform/Physics/KineticConstraints.h"

// Takes a point or a direction from one body's frame to another's by way of world space, a null
// body meaning the world itself; Out is written last, from a local, so it may be the same array as
// In.
void KdtConvertPositionVector(const FKdtBody* From, const MeVector3 In, const FKdtBody* To, MeVector3 Out) {
  MeVector3 World = {In[0], In[1], In[2]};
  MeMatrix4 TM;
  if (From) {
    KdtBodyGetTransform(From, TM);
    MeTMTransform(World, TM, In);
  }
  if (To) {
    KdtBodyGetTransform(To, TM);
    MeTMInverseTransform(Out, TM, World);
  } else {
    for (int i = 0; i < 3; i++)
      Out[i] = World[i];
  }
}

// Rotates only, so origins drop out: between two unrotated bodies 10 apart a direction comes back
// unchanged, where a point would shift by 10.
void KdtConvertVector(const FKdtBody* From, const MeVector3 In, const FKdtBody* To, MeVector3 Out) {
  MeVector3 World = {In[0], In[1], In[2]};
  MeMatrix4 TM;
  if (From) {
    KdtBodyGetTransform(From, TM);
    MeTMRotate(World, TM, In);
  }
  if (To) {
    KdtBodyGetTransform(To, TM);
    MeTMInverseRotate(Out, TM, World);
  } else {
    for (int i = 0; i < 3; i++)
      Out[i] = World[i];
  }
}
