// AI: the console's audio interface (the DMA that feeds the DAC). On the host the
// output is opened by AX (Platform/AX/AXOutput.h); these keep the calls' shape.
#pragma once

#include <cstdint>

void AIInit(uint8_t* Stack);
void AIReset();
