#include "design_test_support.h"

#include "core/widgets/guarded_text_edit.h"
#include "core/widgets/limited_line_edit.h"

#include <QClipboard>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTest>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

using namespace velk;

namespace {

struct Field {
    const char* name;
    std::function<std::unique_ptr<QAbstractScrollArea>()> make;
    std::function<QString(QAbstractScrollArea*)> text;
};

QString plainTextOf(QAbstractScrollArea* field)
{
    if (auto* plain = qobject_cast<QPlainTextEdit*>(field))
        return plain->toPlainText();
    return qobject_cast<QTextEdit*>(field)->toPlainText();
}

QMimeData* imageOnly()
{
    auto* mime = new QMimeData;
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    mime->setImageData(image);
    return mime;
}

QMimeData* withText(const QString& text)
{
    auto* mime = new QMimeData;
    mime->setText(text);
    return mime;
}

QMimeData* htmlOnly()
{
    auto* mime = new QMimeData;
    mime->setHtml(QStringLiteral("<b>bold</b>"));
    return mime;
}

const Field fields[] = {
    {"plain", [] { return std::make_unique<GuardedPlainTextEdit>(); }, plainTextOf},
    {"rich", [] { return std::make_unique<GuardedTextEdit>(); }, plainTextOf},
    {"limited", [] { return std::make_unique<LimitedPlainTextEdit>(100); }, plainTextOf},
};

} // namespace

// Qt 6.4 crashes inserting clipboard data that holds no text. Pasting or dropping such data into a
// multi-line field does nothing; text still goes in, and only as plain text.
TEST(GuardedTextEdit, PastesAndDropsOnlyText)
{
    const struct {
        const char* name;
        std::function<QMimeData*()> mime;
        QString inserted;
    } clips[] = {
        {"empty", [] { return new QMimeData; }, QString()},
        {"image only", imageOnly, QString()},
        {"empty text", [] { return withText(QString()); }, QString()},
        {"html only", htmlOnly, QString()},
        {"text", [] { return withText(QStringLiteral("line 1\nline 2")); }, QStringLiteral("line 1\nline 2")},
    };
    for (const Field& field : fields) {
        for (const auto& clip : clips) {
            SCOPED_TRACE(std::string(field.name) + ", " + clip.name);
            const std::unique_ptr<QAbstractScrollArea> edit = field.make();
            edit->resize(200, 100);
            edit->show();
            edit->setFocus();
            QGuiApplication::clipboard()->setMimeData(clip.mime());
            QTest::keySequence(edit.get(), QKeySequence::Paste);
            EXPECT_EQ(field.text(edit.get()), clip.inserted);

            // A drag of the same data is refused unless it holds text.
            const std::unique_ptr<QMimeData> dragged(clip.mime());
            QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, dragged.get(), Qt::LeftButton,
                                  Qt::NoModifier);
            QCoreApplication::sendEvent(edit->viewport(), &enter);
            EXPECT_EQ(enter.isAccepted(), !clip.inserted.isEmpty());
        }
    }
    QGuiApplication::clipboard()->clear();
}
