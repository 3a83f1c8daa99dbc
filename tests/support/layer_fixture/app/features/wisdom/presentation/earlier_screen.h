#pragma once
// Allowed: a screen uses the screens of an earlier feature and another feature's application layer.
#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/presentation/shared/tool_result.h"
