#include "core/widgets/bottom_sheet.h"

#include "core/design/theme_context.h"
#include "core/widgets/keyboard_navigation.h"
#include "core/widgets/modal_layer.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScopedValueRollback>
#include <QScrollArea>

namespace velk {

BottomSheet* BottomSheet::open(QWidget* host, QWidget* content, std::function<void()> onClosed)
{
    QWidget* window = host->window();
    if (BottomSheet* existing = openIn(window))
        existing->close();
    auto* sheet = new BottomSheet(window, content, std::move(onClosed));
    // On the window's layer, outside the page that opened it: a sheet opened from the toolbox
    // takes the toolbox's colours along.
    if (ThemeContext::isDashboardScoped(host))
        ThemeContext::instance().scopeToDashboard(sheet, true);
    sheet->show();
    sheet->raise();
    content->setFocus(Qt::PopupFocusReason);
    return sheet;
}

namespace {

// Reports its content's height for a width, which the sheet asks before it caps the height.
class BottomSheetScroll : public QScrollArea {
public:
    explicit BottomSheetScroll(QWidget* content)
    {
        setObjectName(QStringLiteral("bottomSheetScroll"));
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setWidget(content);
        viewport()->setAutoFillBackground(false);
        content->setAutoFillBackground(false);
        content->installEventFilter(this);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const QWidget* content = widget();
        return content->hasHeightForWidth() ? content->heightForWidth(width) : content->sizeHint().height();
    }

protected:
    // The sheet follows its content's layout requests; they reach the content, not this wrapper.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
        return QScrollArea::eventFilter(watched, event);
    }
};

} // namespace

QWidget* BottomSheet::scrolling(QWidget* content)
{
    return new BottomSheetScroll(content);
}

BottomSheet* BottomSheet::openIn(const QWidget* widget)
{
    const QWidget* window = widget->window();
    for (BottomSheet* sheet : window->findChildren<BottomSheet*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (sheet->isVisible())
            return sheet;
    }
    return nullptr;
}

BottomSheet::BottomSheet(QWidget* window, QWidget* content, std::function<void()> onClosed)
    : QWidget(window), m_content(content), m_onClosed(std::move(onClosed)),
      // The control the user acted on, also a button that takes no focus from a click.
      m_previousFocus(KeyboardNavigation::opener(window) ? KeyboardNavigation::opener(window)
                                                         : window->focusWidget()),
      m_modal(new ModalLayer(this, this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    content->setParent(this);
    window->installEventFilter(this);
    // Content that grows or shrinks (a part shown on a choice) gets a sheet of its new size.
    content->installEventFilter(this);
    connect(&ThemeContext::instance(), &ThemeContext::changed, this, [this] { update(); });
    place();
}

void BottomSheet::setHeightShare(double share)
{
    if (!(share > 0))
        share = kMaxHeightShare;
    m_heightShare = std::min(share, kMaxHeightShare);
    place();
}

void BottomSheet::setExactHeightShare(double share)
{
    m_exactHeight = true;
    setHeightShare(share);
}

int BottomSheet::scrolledAway(int width)
{
    // A content that is a scroll area reports its list's height already (scrolling()).
    if (qobject_cast<QScrollArea*>(m_content))
        return 0;
    int extra = 0;
    for (QScrollArea* area : m_content->findChildren<QScrollArea*>()) {
        QWidget* list = area->widget();
        if (!list || !area->isVisibleTo(m_content) || !area->widgetResizable())
            continue;
        // Only the outermost: a list inside a scrolled list adds nothing to the sheet.
        bool nested = false;
        for (QWidget* up = area->parentWidget(); up && up != m_content; up = up->parentWidget())
            nested = nested || qobject_cast<QScrollArea*>(up);
        if (nested)
            continue;
        // Its layout changes reach the list, not the content the sheet watches.
        if (!m_lists.contains(list)) {
            m_lists.insert(list);
            list->installEventFilter(this);
        }
        const int listWidth =
            area->viewport()->width() > 0 && area->isVisible() ? area->viewport()->width() : width;
        const int wanted =
            (list->hasHeightForWidth() ? list->heightForWidth(listWidth) : list->sizeHint().height()) +
            2 * area->frameWidth();
        extra += std::max(0, wanted - area->sizeHint().height());
    }
    return extra;
}

void BottomSheet::place()
{
    const QScopedValueRollback<bool> placing(m_placing, true);
    QWidget* window = parentWidget();
    setGeometry(window->rect());
    const int width = std::min(kMaxWidth, window->width());
    const int maxHeight = static_cast<int>(window->height() * m_heightShare);
    const int contentTop = kHandleTop + 4 + 16;
    int contentHeight =
        (m_content->hasHeightForWidth() ? m_content->heightForWidth(width) : m_content->sizeHint().height()) +
        scrolledAway(width);
    contentHeight = std::min(std::max(contentHeight, 0), maxHeight - contentTop - 16);
    if (m_exactHeight)
        contentHeight = std::max(0, maxHeight - contentTop - 16);
    const int height = contentTop + contentHeight + 16;
    m_sheet = QRect((window->width() - width) / 2, window->height() - height, width, height);
    m_content->setGeometry(m_sheet.x(), m_sheet.y() + contentTop, width, contentHeight);
    update();
}

void BottomSheet::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    m_modal->setReleasing(true);
    if (m_previousFocus && m_previousFocus->isVisible())
        m_previousFocus->setFocus(Qt::OtherFocusReason);
    // Run from the event loop: the callback may close the page that holds the sheet.
    if (auto onClosed = std::exchange(m_onClosed, nullptr))
        QMetaObject::invokeMethod(qApp, std::move(onClosed), Qt::QueuedConnection);
}

void BottomSheet::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = ThemeContext::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor scrim = theme.scheme.scrim;
    scrim.setAlphaF(0.32);
    painter.fillRect(rect(), scrim);
    QPainterPath path;
    path.addRoundedRect(QRectF(m_sheet).adjusted(0, 0, 0, kRadius), kRadius, kRadius);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme.dialogBackground);
    painter.drawPath(path.intersected([this] {
        QPainterPath clip;
        clip.addRect(QRectF(m_sheet));
        return clip;
    }()));
    // The drag handle.
    QColor handle = theme.scheme.onSurfaceVariant;
    handle.setAlphaF(0.4);
    painter.setBrush(handle);
    painter.drawRoundedRect(QRectF(m_sheet.center().x() - 16, m_sheet.top() + kHandleTop, 32, 4), 2, 2);
}

void BottomSheet::mousePressEvent(QMouseEvent* event)
{
    if (!m_sheet.contains(event->position().toPoint()))
        close();
    event->accept();
}

void BottomSheet::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool BottomSheet::focusNextPrevChild(bool next)
{
    // Tab goes round the sheet while it is open; once hidden the keyboard moves on as Qt moves it.
    if (isVisible() && ModalLayer::topIn(this) == this) {
        ModalLayer::cycle(this, next);
        return true;
    }
    return QWidget::focusNextPrevChild(next);
}

bool BottomSheet::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    else if (event->type() == QEvent::LayoutRequest && !m_placing &&
             (watched == m_content || m_lists.contains(watched)))
        QMetaObject::invokeMethod(this, &BottomSheet::place, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

} // namespace velk
