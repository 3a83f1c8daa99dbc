/*
 * Stacks a custom-painted, checkable header above a content widget and shows or hides that
 * content. A click on the header and a caller's request both go through setExpanded, which keeps
 * the header's checked state, the stored flag and the content's visibility in step. The title,
 * heading level and flush setters are passed on to the header, which only repaints, since its
 * height is fixed.
 */
#include "core/widgets/collapsible_section.h"

#include "core/design/app_icons.h"
#include "core/design/theme_context.h"
#include "core/widgets/app_heading.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/safe_text.h"

#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>

namespace velk {

namespace {

class SectionHeader : public QAbstractButton {
public:
    SectionHeader(const QString& title, QWidget* parent) : QAbstractButton(parent)
    {
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::StrongFocus);
        setCheckable(true);
        setFixedHeight(CollapsibleSection::kHeaderHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setTitle(title);
    }

    void setTitle(const QString& title)
    {
        m_title = title;
        setAccessibleName(title);
        update();
    }
    QString title() const { return m_title; }
    void setHeadingLevel(int level)
    {
        m_headingLevel = level;
        setProperty("headingLevel", level);
        update();
    }
    void setFlush(bool flush)
    {
        m_flush = flush;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const AppTheme& theme = ThemeContext::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || isDown()) {
            QColor layer = theme.scheme.onSurface;
            layer.setAlphaF(isDown() ? 0.12 : 0.08);
            painter.setPen(Qt::NoPen);
            painter.setBrush(layer);
            painter.drawRoundedRect(QRectF(rect()), 8, 8);
        }
        paintFocusRing(painter, this, QRectF(rect()), 8);
        const int inset = m_flush ? 0 : 8;
        const QRect inner = rect().adjusted(inset, 0, -inset, 0);
        // With a 300 px row and the 8 px inset, inner spans x 8 to 291, so the chevron takes 268
        // to 291 and the text ends at 259, leaving an 8 px gap. visualRect mirrors both within
        // inner for right-to-left layouts.
        const QRect chevron = QStyle::visualRect(layoutDirection(), inner,
                                                 QRect(inner.right() - 23, inner.center().y() - 12, 24, 24));
        const QRect text = QStyle::visualRect(layoutDirection(), inner, inner.adjusted(0, 0, -32, 0));
        const TextStyle style =
            m_headingLevel > 0 ? AppHeading::styleFor(m_headingLevel, theme) : theme.text.titleSmall;
        painter.setFont(style.font(font()));
        painter.setPen(style.color);
        drawPlainLine(painter, text, Qt::AlignLeading | Qt::AlignVCenter,
                      painter.fontMetrics().elidedText(m_title, Qt::ElideRight, text.width()),
                      layoutDirection());
        AppIcons::paint(painter, QRectF(chevron), isChecked() ? AppIcon::expandLess : AppIcon::expandMore,
                        theme.scheme.onSurfaceVariant);
    }

private:
    QString m_title;
    int m_headingLevel = 0;
    bool m_flush = false;
};

} // namespace

CollapsibleSection::CollapsibleSection(const QString& title, QWidget* content, bool expanded, QWidget* parent)
    : QWidget(parent), m_header(new SectionHeader(title, this)), m_content(content), m_expanded(expanded)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    // The content must not be null. Reparenting hides a widget, so its visibility is set
    // explicitly once it is in the layout.
    content->setParent(this);
    layout->addWidget(content);
    content->setVisible(expanded);
    m_header->setChecked(expanded);
    // The checkable button has already flipped its own state by the time clicked arrives, so the
    // new state is taken from m_expanded, not from the button.
    connect(m_header, &QAbstractButton::clicked, this, [this] { setExpanded(!m_expanded); });
}

void CollapsibleSection::setExpanded(bool expanded)
{
    // Done before the early return, so a header whose check state was changed from outside through
    // header() is brought back in line even when the section's state stays the same.
    m_header->setChecked(expanded);
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    m_content->setVisible(expanded);
    // Emitted last, so listeners see the new state and visibility; setting the same state again
    // emits nothing.
    emit expandedChanged(expanded);
}

void CollapsibleSection::setTitle(const QString& title)
{
    // The cast holds because the constructor always makes m_header a SectionHeader, a type known
    // only in this source file.
    static_cast<SectionHeader*>(m_header)->setTitle(title);
}

void CollapsibleSection::setHeadingLevel(int level)
{
    static_cast<SectionHeader*>(m_header)->setHeadingLevel(level);
}

void CollapsibleSection::setFlush(bool flush)
{
    static_cast<SectionHeader*>(m_header)->setFlush(flush);
}

QString CollapsibleSection::title() const
{
    return static_cast<SectionHeader*>(m_header)->title();
}

} // namespace velk
