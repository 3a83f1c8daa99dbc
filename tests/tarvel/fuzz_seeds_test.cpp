/*
 * Replays stored message bytes, whole and cut short, against the application's end of the drop
 * channel and checks that each one is answered. The bytes go straight into the hub from the
 * platform side, so they meet the same decoding as real messages. A live target counts the drops
 * that get through, and the scripted end records what the application calls in return.
 */
#include "engine/engine_view.h"
#include "tarvel/presentation/desktop_drop.h"
#include "tarvel/presentation/drop_channel_call.h"
#include "tarvel/presentation/drop_target.h"

#include "drop_test_support.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace velk;
using namespace velk::tarvel;
using namespace velk::tarvel::test;

// The fuzz target's seeds, and every prefix of them, sent as raw bytes to the application's end:
// each is answered, the well-formed ones as their names say, and nothing else happens to them.
TEST(DropFuzzSeeds, EverySeedAndPrefixIsAnswered)
{
    engine::MessengerHub hub;
    // Its answer table stays empty, so a call from the application is recorded and then refused as
    // not implemented.
    ScriptedNativeEnd native{hub.platform()};
    DesktopDrop drop(hub.application());
    engine::EngineView view;
    view.resize(200, 200);
    DropTarget::Options options;
    options.acceptedKinds = {DropItemKind::file, DropItemKind::directory, DropItemKind::string};
    options.drop = &drop;
    // Counts over all seeds and their prefixes together; it is not reset between messages.
    int drops = 0;
    options.onDrop = [&drops](DropDetails) -> QCoro::Task<> {
        ++drops;
        co_return;
    };
    auto* target = new DropTarget(new QWidget, std::move(options), &view);
    target->setGeometry(0, 0, 200, 200);
    view.show();

    const auto send = [&hub](const QByteArray& bytes) {
        auto reply = std::make_shared<std::optional<QByteArray>>();
        hub.platform()->send(QString::fromLatin1(kDropChannelName), bytes,
                             [reply](const QByteArray& r) { *reply = r; });
        const bool answered = velk::test::waitUntil([reply] { return reply->has_value(); });
        // No answer in time becomes nullopt, so callers check for it with has_value.
        return answered ? engine::StandardCodec::decodeEnvelope(**reply) : std::nullopt;
    };

    const QDir seeds(QStringLiteral(VELK_SOURCE_DIR "/tests/fuzz/tarvel_drop_messages/seeds"));
    const QStringList names = seeds.entryList(QDir::Files);
    // A wrong folder would give an empty list and a loop that passes without testing anything.
    ASSERT_GE(names.size(), 10);
    for (const QString& name : names) {
        QFile file(seeds.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const std::optional<MethodReply> reply = send(bytes);
        ASSERT_TRUE(reply.has_value()) << name.toStdString();
        // Two file names carry a meaning; a seed added under another name is expected to succeed.
        const MethodReply::Kind expected = name == QLatin1String("bad_type") ? MethodReply::Kind::Error
                                           : name == QLatin1String("unknown")
                                               ? MethodReply::Kind::NotImplemented
                                               : MethodReply::Kind::Success;
        EXPECT_EQ(reply->kind, expected) << name.toStdString() << " " << reply->errorMessage.toStdString();
        // Cuts run from the empty message to one byte short of the whole. A prefix may succeed or
        // fail, but it must be answered.
        for (qsizetype cut = 0; cut < bytes.size(); ++cut)
            EXPECT_TRUE(send(bytes.left(cut)).has_value()) << name.toStdString() << " cut at " << cut;
    }
    EXPECT_GE(drops, 4) << "the seeds' drops reach the target";
    // Only the content drop named a session, and its release found no native handler.
    EXPECT_EQ(native.methods(), std::vector<QString>{QStringLiteral("releaseDropSession")});
}
