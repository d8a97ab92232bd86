// The ragdoll row of KineticBench (the kit on ODE): registers its two cases,
// "KineticRagdolls/ours" and "KineticRagdolls/peer".
#pragma once

void RegisterKineticRagdollBench();
