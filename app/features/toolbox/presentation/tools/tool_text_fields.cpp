#include "features/toolbox/presentation/tools/tool_text_fields.h"

#include "core/localization/localization.h"
#include "core/widgets/line_paste_guard.h"
#include "features/toolbox/application/text_model.h"
#include "features/toolbox/presentation/shared/tool_view_parts.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QTextBlock>
#include <QTextCursor>

#include <QFontMetricsF>
#include <QTextLayout>

#include <cmath>
#include <memory>

namespace velk {

ToolLineEdit::ToolLineEdit(TextModel* model, qsizetype limit, QWidget* parent)
    : QLineEdit(parent), m_model(model), m_limit(limit)
{
    // The paste guard tells a cut with this limit, not QLineEdit's length.
    setProperty(kTextLimitProperty, limit);
    if (model) {
        apply(model->text());
        connect(model, &TextModel::textChanged, this, [this](const QString& text) {
            if (text != this->text())
                apply(text);
        });
    }
    connect(this, &QLineEdit::textChanged, this, [this] { onEdited(); });
}

void ToolLineEdit::apply(const QString& text)
{
    m_applying = true;
    setText(text);
    m_applying = false;
}

void ToolLineEdit::onEdited()
{
    if (m_applying || !m_model)
        return;
    const LimitedEdit edit = limitEdit(m_model->text(), text(), m_limit);
    if (edit.limited) {
        apply(edit.text);
        setCursorPosition(int(edit.cursor));
    }
    if (text() != m_model->text())
        m_model->setTextFromUser(text());
}

ToolTextEdit::ToolTextEdit(TextModel* model, qsizetype limit, QWidget* parent)
    : GuardedPlainTextEdit(parent), m_model(model), m_limit(limit)
{
    setPasteLimit(limit);
    setTabChangesFocus(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    if (model) {
        apply(model->text());
        connect(model, &TextModel::textChanged, this, [this](const QString& text) {
            if (text != toPlainText())
                apply(text);
        });
    }
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        onEdited();
        updateGeometry();
    });
}

void ToolTextEdit::apply(const QString& text)
{
    const int position = textCursor().position();
    m_applying = true;
    fitWrap(text);
    setPlainText(text);
    m_applying = false;
    // The field may show it otherwise ("\r\n" reads back as "\n"); that is no edit.
    m_shown = toPlainText();
    QTextCursor cursor = textCursor();
    cursor.setPosition(qMin(position, int(text.size())));
    setTextCursor(cursor);
}

void ToolTextEdit::onEdited()
{
    if (m_applying || !m_model)
        return;
    const QString now = toPlainText();
    // A highlighter's rehighlight reports a change too; only a change of the text is the user's.
    if (now == m_shown)
        return;
    const LimitedEdit edit = limitEdit(m_shown, now, m_limit);
    if (edit.limited) {
        m_applying = true;
        fitWrap(edit.text);
        setPlainText(edit.text);
        m_applying = false;
        QTextCursor cursor = textCursor();
        cursor.setPosition(int(edit.cursor));
        setTextCursor(cursor);
    }
    m_shown = toPlainText();
    fitWrap(m_shown);
    if (m_shown != m_model->text())
        m_model->setTextFromUser(m_shown);
    if (edit.limited)
        emit limitReached();
}

void ToolTextEdit::setVisibleLines(int minimum, int maximum)
{
    m_minLines = qMax(1, minimum);
    m_maxLines = qMax(m_minLines, maximum);
    updateGeometry();
}

void ToolTextEdit::setBottomPadding(int padding)
{
    m_bottomPadding = padding;
    setViewportMargins(0, 0, 0, padding);
    // The scroll bar ends where the text area does, above whatever lies over the padding: a
    // see-through spacer takes the padding's height at the bar's foot.
    if (!m_barSpacer) {
        m_barSpacer = new QWidget;
        m_barSpacer->setAttribute(Qt::WA_TransparentForMouseEvents);
        addScrollBarWidget(m_barSpacer, Qt::AlignBottom);
    }
    m_barSpacer->setFixedHeight(padding);
    updateGeometry();
}

void tellPasteNotices(ToolTextEdit* field, QLabel* line)
{
    // Which notice shows, so a change of language can write it again.
    auto unreadable = std::make_shared<bool>(false);
    auto text = [field, unreadable] {
        return *unreadable ? l10n().pasteUnreadable()
                           : l10n().toolTextCut(toolparts::groupedInteger(field->limit()));
    };
    QObject::connect(field, &ToolTextEdit::limitReached, line, [line, unreadable, text] {
        *unreadable = false;
        toolparts::showError(line, text());
    });
    QObject::connect(field, &ToolTextEdit::pasteFailed, line, [line, unreadable, text] {
        *unreadable = true;
        toolparts::showError(line, text());
    });
    if (TextModel* model = field->model())
        QObject::connect(model, &TextModel::userEdited, line, &QLabel::hide);
    bindRetranslate(line, [line, text] {
        if (!line->isHidden())
            line->setText(text());
    });
}

int ToolTextEdit::heightForLines(int lines) const
{
    // One line as the plain-text layout measures it.
    QTextLayout sample(QStringLiteral("Xg"), font());
    sample.beginLayout();
    QTextLine first = sample.createLine();
    first.setLineWidth(1000);
    sample.endLayout();
    const qreal line = std::ceil(qMax(first.height(), QFontMetricsF(font()).lineSpacing()));
    // Frame, style sheet border and padding, viewport margins and a horizontal scroll bar: what
    // the widget adds around its viewport, measured once it has been laid out.
    const int chrome = testAttribute(Qt::WA_Resized) && viewport()->height() > 0
                           ? height() - viewport()->height()
                           : 2 * frameWidth() + m_bottomPadding;
    // The plain-text layout scrolls once the last line's foot passes the viewport's height less
    // one margin and a pixel: two pixels to spare keep the lines that should fit from scrolling.
    constexpr int spare = 2;
    return int(std::ceil(lines * line + 2 * document()->documentMargin())) + spare + chrome;
}

QSize ToolTextEdit::sizeHint() const
{
    // The plain-text layout measures its document in laid-out lines.
    const int lines =
        qBound(m_minLines, int(document()->documentLayout()->documentSize().height()), m_maxLines);
    return {QPlainTextEdit::sizeHint().width(), heightForLines(lines)};
}

QSize ToolTextEdit::minimumSizeHint() const
{
    return {QPlainTextEdit::minimumSizeHint().width(), heightForLines(m_minLines)};
}

void ToolTextEdit::changeEvent(QEvent* event)
{
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        updateGeometry();
}

void ToolTextEdit::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    updateGeometry();
}

} // namespace velk
