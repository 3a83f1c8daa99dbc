#include "features/toolbox/presentation/manage/manage_page_frame.h"

#include "core/design/directional_icon.h"

#include "core/app_services/page_navigator.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/localization/qt_translations.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/page_top_bar.h"
#include "core/widgets/safe_text.h"
#include "core/widgets/scrolling_column.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace velk {

ManagePageFrame::ManagePageFrame(int maxWidth, QWidget* parent) : QWidget(parent), m_maxWidth(maxWidth)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_bar = new PageTopBar([this] { goBack(); }, this);
    m_bar->setObjectName(QStringLiteral("managePageBar"));
    m_back = m_bar->backButton();
    m_title = m_bar->title();
    column->addWidget(m_bar);

    const ScrollingColumn body = makeScrollingColumn(this, this);
    m_scroll = body.scroll;
    m_content = body.column;
    m_viewport = m_scroll->widget();
    m_viewport->setObjectName(QStringLiteral("managePageViewport"));
    m_content->setObjectName(QStringLiteral("managePageBody"));
    m_body = new QVBoxLayout(m_content);
    m_body->setSpacing(0);
    // No alignment on the column: an aligned layout lays itself out in its size hint, which counts
    // one row of wrapping content, so chips and cards would overlap. The column is placed at the
    // top by the scroll area's centring row, as tall as its content needs for the width.
    column->addWidget(m_scroll, 1);

    onThemeChanged(this, [this] { restyle(); });
    onLayoutDirectionChanged(this, [this] { restyle(); });
    bindRetranslate(this, [this] { m_back->setToolTip(plainToolTip(toolkitTexts::back())); });
    placeColumn();
}

void ManagePageFrame::setTitle(const QString& title)
{
    m_title->setText(title);
}

QString ManagePageFrame::title() const
{
    return m_title->text();
}

void ManagePageFrame::addAction(QWidget* action)
{
    m_bar->addAction(action);
}

void ManagePageFrame::goBack()
{
    if (PageNavigator* navigator = PageNavigator::of(this); navigator && navigator->isOnTop(this))
        navigator->pop();
}

void ManagePageFrame::restyle()
{
    m_bar->restyle();
}

void ManagePageFrame::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeColumn();
}

bool ManagePageFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        placeColumn();
    return QWidget::eventFilter(watched, event);
}

// The column takes the whole width up to the limit; the insets follow the width it gets.
void ManagePageFrame::placeColumn()
{
    placeScrollingColumn(m_scroll, m_content, m_maxWidth);
}

} // namespace velk
