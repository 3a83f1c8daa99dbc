/*
 * Keeps a text field and a text model in step. A line edit has a signal for user edits alone, so
 * two connections suffice; a plain text edit does not, so a small object with a guard flag stands
 * between. Both compare the texts before writing to the field.
 */
#include "features/toolbox/presentation/shared/text_model_binding.h"

#include "features/toolbox/application/text_model.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>

namespace velk {

void bindTextModel(TextModel* model, QLineEdit* field)
{
    if (!model || !field)
        return;
    if (field->text() != model->text())
        field->setText(model->text());
    // textEdited fires only for typing, never for setText, so the two directions cannot loop.
    QObject::connect(field, &QLineEdit::textEdited, model,
                     [model](const QString& text) { model->setTextFromUser(text); });
    // When the user's own typing comes back from the model, the texts are equal and the field is
    // left alone; setText would send the cursor to the end.
    QObject::connect(model, &TextModel::textChanged, field, [field](const QString& text) {
        if (field->text() != text)
            field->setText(text);
    });
}

namespace {

// QPlainTextEdit reports its own setPlainText as a change too; the guard tells them apart.
class PlainTextBinding : public QObject {
public:
    // As a child of the field the binding dies with it, so m_field can be a raw pointer. The model
    // may go first, hence the QPointer.
    PlainTextBinding(TextModel* model, QPlainTextEdit* field) : QObject(field), m_model(model), m_field(field)
    {
        if (field->toPlainText() != model->text())
            apply(model->text());
        connect(field, &QPlainTextEdit::textChanged, this, [this] {
            if (!m_applying && m_model)
                m_model->setTextFromUser(m_field->toPlainText());
        });
        connect(model, &TextModel::textChanged, this, [this](const QString& text) {
            if (m_field->toPlainText() != text)
                apply(text);
        });
    }

private:
    void apply(const QString& text)
    {
        // setPlainText resets the cursor, so its position is restored, cut to the new length:
        // position 10 becomes 4 in a four-character text.
        const int position = m_field->textCursor().position();
        m_applying = true;
        m_field->setPlainText(text);
        m_applying = false;
        QTextCursor cursor = m_field->textCursor();
        cursor.setPosition(qMin(position, int(text.size())));
        m_field->setTextCursor(cursor);
    }

    QPointer<TextModel> m_model;
    QPlainTextEdit* m_field;
    bool m_applying = false;
};

} // namespace

void bindTextModel(TextModel* model, QPlainTextEdit* field)
{
    if (!model || !field)
        return;
    new PlainTextBinding(model, field);
}

} // namespace velk
