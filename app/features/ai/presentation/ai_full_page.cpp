#include "features/ai/presentation/ai_full_page.h"

#include "core/app_services/page_navigator.h"
#include "core/design/app_icons.h"
#include "core/design/app_typography.h"
#include "core/design/theme_context.h"
#include "core/localization/qt_translations.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/page_top_bar.h"
#include "core/widgets/safe_text.h"
#include "core/widgets/scrolling_column.h"

#include <QCoreApplication>
#include <QEvent>
#include <QIcon>
#include <QPixmap>
#include <QScrollArea>
#include <QToolButton>
#include <QTransform>
#include <QVBoxLayout>

namespace velk {

AiFullPage::AiFullPage(QWidget* parent) : QWidget(parent)
{
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    m_topBar = new PageTopBar([this] { goBack(); }, this);
    m_back = m_topBar->backButton();
    m_title = m_topBar->title();
    page->addWidget(m_topBar);

    const ScrollingColumn body = makeScrollingColumn(this, this);
    m_scroll = body.scroll;
    m_column = body.column;
    // No Tab stop of its own: it draws no focus, and Tab reaching a control scrolls it into view.
    m_scroll->setFocusPolicy(Qt::ClickFocus);
    m_columnLayout = new QVBoxLayout(m_column);
    m_columnLayout->setSpacing(0);
    page->addWidget(m_scroll, 1);

    onThemeChanged(this, [this] { restyleFrame(); });
}

QString AiFullPage::title() const
{
    return m_title->text();
}

void AiFullPage::setTitle(const QString& title)
{
    m_title->setText(title);
}

void AiFullPage::goBack()
{
    if (PageNavigator* navigator = PageNavigator::of(this); navigator && navigator->isOnTop(this))
        navigator->pop();
}

void AiFullPage::addTopBarAction(QWidget* action)
{
    m_topBar->addAction(action);
}

void AiFullPage::setUnderBar(QWidget* widget)
{
    widget->setParent(this);
    // Its room stays while it is hidden: a progress line that comes and goes never moves the page.
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
    static_cast<QVBoxLayout*>(layout())->insertWidget(1, widget);
}

void AiFullPage::settleColumn()
{
    m_columnLayout->activate();
    if (QLayout* centre = m_scroll->widget()->layout())
        centre->activate();
    // The scroll area sizes its widget for the new height on a layout request of its own.
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(m_scroll, &request);
}

void AiFullPage::restyleFrame()
{
    m_topBar->restyle();
}

void AiFullPage::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        restyleFrame();
}

bool AiFullPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        placeColumn();
    return QWidget::eventFilter(watched, event);
}

void AiFullPage::placeColumn()
{
    placeScrollingColumn(m_scroll, m_column, kMaxWidth);
}

} // namespace velk
