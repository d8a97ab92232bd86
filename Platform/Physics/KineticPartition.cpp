// The kit's partition sizes and its level of detail for partitions too
// large for the solver; shared by both kits, over their public calls.
#include "Platform/Physics/KineticDynamics.h"

namespace {

// A contact of type 2 takes three rows and any other takes one, so two of type 2 and one other
// make 7.
int ContactRows(const FKdtContact* Contact) { return Contact->Params.Type == 2 ? 3 : 1; }

int ConstraintRows(FKdtConstraint* Constraint) {
  // A group is tested first because its rows depend on the contacts it holds now; an empty group
  // counts 0.
  if (FKdtContactGroup* Group = KdtConstraintDCastContactGroup(Constraint)) {
    int Rows = 0;
    for (FKdtContact* C = KdtContactGroupGetFirstContact(Group); C; C = KdtContactGroupGetNextContact(Group, C))
      Rows += ContactRows(C);
    return Rows;
  }
  switch (KdtConstraintGetType(Constraint)) {
    case KDT_Contact:
    case KDT_ConeLimit:
      return 1;
    case KDT_BallAndSocket:
      return 3;
    case KDT_Hinge:
    case KDT_Skeletal:
      return 5;
    case KDT_CarWheel:
      return 4;
    case KDT_Angular3:
      return KdtAngular3RotationIsEnabled(Constraint) ? 2 : 3;
    default:
      return 0;
  }
}

// Adding 3 and clearing the low two bits gives the next multiple of four: 5 becomes 8, and 8 stays
// 8.
int RoundUp4(int Rows) { return (Rows + 3) & ~3; }

}  // namespace

// Rows are added unrounded; rounding must wait until the last constraint is in.
void KdtPartInfoAddConstraint(FKdtPartInfo* Info, FKdtConstraint* Constraint) {
  Info->Rows += ConstraintRows(Constraint);
  if (KdtConstraintDCastContactGroup(Constraint))
    Info->ContactGroups++;
  else
    Info->Joints++;
}

void KdtLODLastPartition(FKdtPartitionOutput* Out, const FKdtPartitionParams* Params) {
  if (Out->PartitionCount <= 0)
    return;
  FKdtPartition& L = Out->Partitions[Out->PartitionCount - 1];
  // Each pass destroys one contact and recounts. Joints are never dropped, so the loop also ends
  // when no contact is left, even with the rows still above the limit.
  while (L.Info.Rows > Params->MaxMatrixSize) {
    // The shallowest contact of the partition's groups goes.
    FKdtContactGroup* Worst = nullptr;
    FKdtContact* WorstContact = nullptr;
    for (int i = 0; i < L.ConstraintCount; i++) {
      FKdtContactGroup* Group = KdtConstraintDCastContactGroup(Out->ConstraintList[L.FirstConstraint + i]);
      if (!Group)
        continue;
      for (FKdtContact* C = KdtContactGroupGetFirstContact(Group); C; C = KdtContactGroupGetNextContact(Group, C))
        if (!WorstContact || C->Penetration < WorstContact->Penetration) {
          Worst = Group;
          WorstContact = C;
        }
    }
    if (!WorstContact)
      break;
    // Destroyed only after the scan, which still follows the links between contacts.
    KdtContactGroupDestroyContact(Worst, WorstContact);
    FKdtPartInfo Info;
    KdtPartInfoReset(&Info);
    for (int i = 0; i < L.ConstraintCount; i++)
      KdtPartInfoAddConstraint(&Info, Out->ConstraintList[L.FirstConstraint + i]);
    Info.Rows = RoundUp4(Info.Rows);
    // The totals move by the change in rounded rows, for example 12 to 8 takes off 4, so this must
    // come before L.Info is overwritten.
    Out->Totals.Rows += Info.Rows - L.Info.Rows;
    L.Info = Info;
  }
}
