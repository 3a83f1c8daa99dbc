/*
 * Stores a text and announces only real changes, so a view that writes back the text it was just
 * given causes no further signals; the edit count rises before either signal goes out.
 */
#include "features/toolbox/application/text_model.h"

namespace velk {

TextModel::TextModel(QString text, QObject* parent) : QObject(parent), m_text(std::move(text)) {}

void TextModel::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    emit textChanged(m_text);
}

void TextModel::setTextFromUser(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    ++m_userEdits;
    emit textChanged(m_text);
    emit userEdited(m_text);
}

} // namespace velk
