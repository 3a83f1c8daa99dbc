#pragma once

#include "platform/clipboard.h"

#include <QList>

namespace velk::test {

// A clipboard for tests: it keeps what was written and can refuse writes, hand back another
// text than was written (as a clipboard manager that rewrites it would), or fail reads.
class FakeClipboard : public Clipboard {
public:
    struct Write {
        QString text;
        ClipboardContent content = ClipboardContent::plain;
    };

    QCoro::Task<> setText(QString text, ClipboardContent content = ClipboardContent::plain) override
    {
        attempts.append(Write{text, content});
        if (refuseWrites)
            throw ClipboardError(QStringLiteral("The clipboard refused the text (test double)"));
        current = readBackAs ? *readBackAs : text;
        currentContent = content;
        if (current != text)
            throw ClipboardError(QStringLiteral("The clipboard did not keep the text (test double)"));
        co_return;
    }

    QCoro::Task<std::optional<QString>> text() override
    {
        if (failReads)
            throw ClipboardError(QStringLiteral("The clipboard could not be read (test double)"));
        co_return current;
    }

    QCoro::Task<std::optional<QByteArray>> imagePng() override
    {
        if (failReads)
            throw ClipboardError(QStringLiteral("The clipboard could not be read (test double)"));
        co_return image;
    }

    // Every write asked for, in order, refused ones included.
    QList<Write> attempts;
    // What the clipboard holds now.
    std::optional<QString> current;
    ClipboardContent currentContent = ClipboardContent::plain;
    std::optional<QByteArray> image;

    bool refuseWrites = false;
    // When set, a write leaves this text on the clipboard instead of the one given.
    std::optional<QString> readBackAs;
    bool failReads = false;
};

} // namespace velk::test
