#pragma once
// A deliberately misplaced include: the layer check must reject it.
#include "features/toolbox/presentation/dashboard/tool_card.h"
