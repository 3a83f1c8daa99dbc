/*
 * Builds a read-only text edit whose height follows its wrapped text. Both size hints go through
 * heightForWidth, which measures the text at a given width, and each resize makes the layout ask
 * again.
 */
#include "core/widgets/address_text_view.h"

#include "core/widgets/guarded_text_edit.h"

#include <QFontMetrics>
#include <QResizeEvent>
#include <QSizePolicy>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <cmath>
#include <memory>

namespace velk {

namespace {

class AddressTextView : public GuardedTextEdit {
public:
    AddressTextView(int preferredWidth, int maxLines, QWidget* parent)
        : GuardedTextEdit(parent), m_preferredWidth(preferredWidth), m_maxLines(maxLines)
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // Measuring on a clone keeps the visible document's own wrap width untouched; the clone
        // has no parent, so the pointer must free it.
        std::unique_ptr<QTextDocument> copy(document()->clone());
        copy->setTextWidth(width);
        const int lineHeight = QFontMetrics(font()).lineSpacing();
        const int height = int(std::ceil(copy->size().height()));
        // With a line spacing of 20 and m_maxLines 3, text 100 high gives 60, and empty text still
        // gets at least 20. m_maxLines must be at least 1, or the clamp bounds cross.
        return std::clamp(height, lineHeight, m_maxLines * lineHeight);
    }
    QSize sizeHint() const override { return {m_preferredWidth, heightForWidth(m_preferredWidth)}; }
    // Zero width lets a layout shrink the view below its preferred width.
    QSize minimumSizeHint() const override { return {0, heightForWidth(width())}; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        GuardedTextEdit::resizeEvent(event);
        // The minimum height depends on the current width, so the layout's cached hints are stale
        // after a resize.
        updateGeometry();
    }

private:
    int m_preferredWidth;
    int m_maxLines;
};

} // namespace

QTextEdit* addressTextView(const QString& address, int preferredWidth, int maxLines, QWidget* parent)
{
    auto* view = new AddressTextView(preferredWidth, maxLines, parent);
    view->setAcceptRichText(false);
    view->setPlainText(address);
    view->setReadOnly(true);
    view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    view->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setFrameShape(QFrame::NoFrame);
    view->setLayoutDirection(Qt::LeftToRight);
    view->setStyleSheet(QStringLiteral("QTextEdit { background: transparent; border: none; padding: 0; }"));
    // A margin would add to the measured height, while the limit counts line heights alone.
    view->document()->setDocumentMargin(0);
    return view;
}

} // namespace velk
