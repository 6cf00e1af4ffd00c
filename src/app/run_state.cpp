/*
 * Gives the header's extern click state its single, program-wide storage.
 */
#include "app/run_state.h"

int32_t ClickPhase = 0;
int32_t ClickX = 0;
int32_t ClickY = 0;
