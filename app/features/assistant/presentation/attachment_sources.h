#pragma once

#include "features/assistant/application/composer_inputs.h"
#include "tarvel/presentation/drop_byte_stream.h"

namespace velk {

// A dropped item's stream (openRead()) as an attachment source.
std::shared_ptr<AttachmentByteSource> attachmentSource(tarvel::DropByteStream stream);

// Chosen files read in chunks off the UI thread.
AttachmentFileOpener localAttachmentFiles();

} // namespace velk
