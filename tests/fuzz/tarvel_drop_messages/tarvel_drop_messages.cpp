// Fuzz target: drag messages of the native drop plugin as the application receives them (the
// standard codec's bytes of a method call), through the item and offer parsers and the whole
// handling of the drop channel.
#include "engine/binary_messenger.h"
#include "engine/standard_codec.h"
#include "tarvel/presentation/desktop_drop.h"
#include "tarvel/presentation/drop_channel_call.h"
#include "tarvel/presentation/drop_items.h"
#include "tarvel/presentation/drop_offer.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>

namespace {

using namespace velk;
using namespace velk::tarvel;

// Registered so that the channel handler is installed; never takes part in a hit test.
class FuzzSilentTarget : public DropTargetNode {
public:
    bool isDropEnabled() const override { return false; }
    QWidget* renderBox() override { return nullptr; }
    engine::EngineView* view() const override { return nullptr; }
    QSet<DropItemKind> acceptedKinds() const override { return {}; }
    DropOperation operation() const override { return DropOperation::copy; }
    std::function<bool(const DragDetails&)> willAccept() const override { return {}; }
    void handleDragEntered(const DragDetails&) override {}
    void handleDragUpdated(const DragDetails&) override {}
    void handleDragExited() override {}
    DropCallback dropCallback() const override { return {}; }
};

void parseDirectly(const engine::MethodCall& call)
{
    const engine::EncodableValue& arguments = call.arguments;
    try {
        if (arguments.is<engine::EncodableMap>()) {
            DropOffer::fromMap(arguments);
            if (arguments[QStringLiteral("offer")].is<engine::EncodableMap>())
                DropOffer::fromMap(arguments[QStringLiteral("offer")]);
        }
        const DropItems items = parseDropItems(arguments, nullptr);
        for (const auto& item : items) {
            (void)item->path();
            (void)item->name();
            (void)item->localPath();
            (void)item->isDirectory();
            (void)item->mimeType();
            (void)item->toString();
        }
        for (const DropItemPreview& preview : previewsFromDropItems(items))
            (void)preview.toString();
    } catch (const DropTypeError&) {
        // A wrong type fails the message: the expected outcome for malformed input.
    }
}

int fuzzTarvelDropMessage(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto call = engine::StandardCodec::decodeMethodCall(bytes))
        parseDirectly(*call);

    // The bytes as they cross the channel; every message is answered, well formed or not.
    static auto* hub = new engine::MessengerHub();
    static auto* drop = [] {
        auto* d = new DesktopDrop(hub->application());
        static FuzzSilentTarget target;
        d->registerTarget(&target);
        return d;
    }();
    (void)drop;
    auto answered = std::make_shared<bool>(false);
    hub->platform()->send(QString::fromLatin1(kDropChannelName), bytes,
                          [answered](const QByteArray&) { *answered = true; });
    for (int round = 0; round < 1000 && !*answered; ++round)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return fuzzTarvelDropMessage(data, size);
}
