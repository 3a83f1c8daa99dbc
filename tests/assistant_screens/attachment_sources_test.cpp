/*
 * Writes files of known size into a temporary directory, reads each back through the opener from
 * localAttachmentFiles() and readAttachment, and checks which sizes come back with text and which
 * with an error. A path with no file behind it goes down the same route and has to end in an error
 * too.
 */
#include "features/assistant/application/assistant_workspace_state.h"
#include "features/assistant/presentation/attachment_sources.h"
#include "support/run_task.h"
#include "support/test_support.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velk {
namespace {

// A real file on disk, read in chunks through the drop layer's local reader.
TEST(AttachmentSourcesTest, LocalFilesReadUpToTheLimit)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The first two rows differ by one byte: 131072 is 128 * 1024 and is still taken, 131073 is
    // refused.
    const struct {
        const char* name;
        qsizetype size;
        bool added;
    } cases[] = {
        {"exact.txt", 131072, true}, {"over.txt", 131073, false}, {"large.csv", 3 * 1024 * 1024, false}};
    const AttachmentFileOpener open = localAttachmentFiles();
    for (const auto& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(c.size, 'a'));
        file.close();
        const auto outcome =
            test::runTask(AssistantComposerInputs::readAttachment(QString::fromLatin1(c.name), open(path)));
        ASSERT_TRUE(outcome.done) << c.name;
        EXPECT_EQ(!outcome.error, c.added) << c.name;
        // A refused file has no value to look into. The content is plain ASCII, so the text has as
        // many characters as the file has bytes.
        if (c.added) {
            EXPECT_EQ(outcome.value->text->size(), c.size) << c.name;
        }
    }
    // A file that is not there fails as a read error.
    const auto missing =
        test::runTask(AssistantComposerInputs::readAttachment("gone.txt", open(dir.filePath("gone.txt"))));
    EXPECT_TRUE(missing.error);
}

} // namespace
} // namespace velk
