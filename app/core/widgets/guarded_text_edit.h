#pragma once

#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <optional>

namespace velk {

// Multi-line fields take pasted and dropped data as plain text only, and only when it holds
// some: Qt 6.4 crashes inserting clipboard data without text (an image, or nothing at all), and
// no field here wants pasted markup anyway. Every multi-line field and text view in the app is
// built on one of the two aliases below rather than on QPlainTextEdit or QTextEdit directly.
template <typename Edit> class PasteGuarded : public Edit {
public:
    using Edit::Edit;

    // The text a paste or drop of `source` inserts; none when it holds no text.
    static std::optional<QString> pastedText(const QMimeData* source)
    {
        if (!source || !source->hasText())
            return std::nullopt;
        QString text = source->text();
        if (text.isEmpty())
            return std::nullopt;
        return text;
    }

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override
    {
        return pastedText(source).has_value();
    }
    void insertFromMimeData(const QMimeData* source) override
    {
        if (const std::optional<QString> text = pastedText(source))
            this->insertPlainText(*text);
    }
};

using GuardedPlainTextEdit = PasteGuarded<QPlainTextEdit>;
using GuardedTextEdit = PasteGuarded<QTextEdit>;

} // namespace velk
