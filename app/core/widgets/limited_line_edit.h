#pragma once

#include "core/text/limited_text.h"
#include "core/widgets/guarded_text_edit.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

namespace velk {

class ElidedLabel;

// A line edit whose limit counts user-perceived characters (or code points) instead of UTF-16
// units: a paste that does not fit is cut to what still fits, never in the middle of a character.
class LimitedLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit LimitedLineEdit(qsizetype limit, TextLimitUnit unit = TextLimitUnit::graphemes,
                             QWidget* parent = nullptr);

    qsizetype limit() const { return m_limit; }
    void setLimit(qsizetype limit);
    qsizetype length() const { return limitedLength(text(), m_unit); }

signals:
    // After every change, with the length in the limit's unit.
    void lengthChanged(qsizetype length);
    // An edit was cut or refused because of the limit.
    void limitReached();

private:
    void enforce();

    qsizetype m_limit;
    TextLimitUnit m_unit;
    QString m_accepted;
    bool m_enforcing = false;
};

// The same for multi-line text.
class LimitedPlainTextEdit : public GuardedPlainTextEdit {
    Q_OBJECT
public:
    explicit LimitedPlainTextEdit(qsizetype limit, TextLimitUnit unit = TextLimitUnit::graphemes,
                                  QWidget* parent = nullptr);

    qsizetype limit() const { return m_limit; }
    qsizetype length() const { return limitedLength(toPlainText(), m_unit); }

signals:
    void lengthChanged(qsizetype length);
    void limitReached();

protected:
    void pasteCut() override { emit limitReached(); }

private:
    void enforce();

    qsizetype m_limit;
    TextLimitUnit m_unit;
    QString m_accepted;
    bool m_enforcing = false;
};

// "12/300" under a limited field, at its trailing end; shown in the error colour at the limit.
class TextCounter : public QWidget {
    Q_OBJECT
public:
    TextCounter(qsizetype limit, QWidget* parent = nullptr);
    void setLength(qsizetype length);
    QString text() const;

    // Puts a counter under the edit and keeps it current.
    static TextCounter* attach(LimitedLineEdit* edit);
    static TextCounter* attach(LimitedPlainTextEdit* edit);

private:
    void restyle();

    ElidedLabel* m_label;
    qsizetype m_limit;
    qsizetype m_length = 0;
};

} // namespace velk
