#pragma once
// A screen that reaches a later feature's screens: the layer check must reject it.
#include "features/wisdom/presentation/fortune_content.h"
