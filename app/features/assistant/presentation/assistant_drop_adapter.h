#pragma once

#include "features/assistant/application/composer_inputs.h"
#include "tarvel/presentation/drop_details.h"

namespace velk {

// A drop onto the conversation as the workspace takes it: the dropped files in drop order (each
// read through its item's openRead(), asking for access when it carries a bookmark), directories
// left out, and the dropped texts with their MIME types.
AssistantDrop assistantDropFrom(const tarvel::DropDetails& details);

} // namespace velk
