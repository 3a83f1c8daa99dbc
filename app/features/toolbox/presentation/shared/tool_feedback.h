#pragma once

// The toolbox's message and confirmation helpers are shared by every feature now.
#include "core/widgets/tool_feedback.h"
