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
// As in the multi-line fields (PasteGuarded), a paste (Ctrl+V, Shift+Insert, the menu's Paste, the
// middle-click paste of the primary selection) is read off the UI thread and no more of it than
// there is room for, and a drop is cut to the room before it goes in.
class LimitedLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit LimitedLineEdit(qsizetype limit, TextLimitUnit unit = TextLimitUnit::graphemes,
                             QWidget* parent = nullptr);

    qsizetype limit() const { return m_limit; }
    void setLimit(qsizetype limit);
    qsizetype length() const { return limitedLength(text(), m_unit); }

    // Pastes the clipboard's (or the primary selection's) text at the cursor once it has been read;
    // a result that arrives after a newer paste is dropped.
    void pasteFrom(PasteSource source);

signals:
    // After every change, with the length in the limit's unit.
    void lengthChanged(qsizetype length);
    // An edit was cut or refused because of the limit; sent after the change.
    void limitReached();
    // A paste could not be read; the field is as it was.
    void pasteFailed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void enforce();
    void insertLimited(QString text, bool cut);

    qsizetype m_limit;
    TextLimitUnit m_unit;
    QString m_accepted;
    bool m_enforcing = false;
    quint64 m_pasteRequest = 0;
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
    void pasteFailed();

protected:
    void pasteCut() override { emit limitReached(); }
    void pasteUnreadable() override { emit pasteFailed(); }

private:
    void enforce();

    qsizetype m_limit;
    TextLimitUnit m_unit;
    QString m_accepted;
    bool m_enforcing = false;
};

// "12/300" under a limited field, at its trailing end; shown in the error colour at the limit. A
// paste cut to the limit, or one that could not be read, is told at its leading end until the next
// change.
class TextCounter : public QWidget {
    Q_OBJECT
public:
    TextCounter(qsizetype limit, QWidget* parent = nullptr);
    void setLength(qsizetype length);
    QString text() const;
    // The notice beside the count; empty when there is none.
    QString notice() const;
    void showCut();
    void showUnreadable();

    // Puts a counter under the edit and keeps it current.
    static TextCounter* attach(LimitedLineEdit* edit);
    static TextCounter* attach(LimitedPlainTextEdit* edit);

private:
    enum class Notice { none, cut, unreadable };
    void showNotice(Notice notice);
    void restyle();

    Notice m_shown = Notice::none;
    ElidedLabel* m_label;
    ElidedLabel* m_notice;
    qsizetype m_limit;
    qsizetype m_length = 0;
};

} // namespace velk
