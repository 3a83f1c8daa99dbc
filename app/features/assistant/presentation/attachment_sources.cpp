/*
 * Adapts a drop byte stream to the attachment source interface, so dropped items and chosen local
 * files are read through the same next() and cancel().
 */
#include "features/assistant/presentation/attachment_sources.h"

namespace velk {

namespace {

class StreamSource : public AttachmentByteSource {
public:
    explicit StreamSource(tarvel::DropByteStream stream) : m_stream(std::move(stream)) {}

    QCoro::Task<std::optional<QByteArray>> next() override
    {
        auto reading = m_stream.next();
        co_return co_await reading;
    }
    void cancel() override { m_stream.cancel(); }

private:
    tarvel::DropByteStream m_stream;
};

} // namespace

std::shared_ptr<AttachmentByteSource> attachmentSource(tarvel::DropByteStream stream)
{
    return std::make_shared<StreamSource>(std::move(stream));
}

AttachmentFileOpener localAttachmentFiles()
{
    // Each call builds a new stream for its path, so sources share no read position.
    return [](const QString& path) {
        return attachmentSource(tarvel::DropByteStream(tarvel::localFileByteSource(path)));
    };
}

} // namespace velk
