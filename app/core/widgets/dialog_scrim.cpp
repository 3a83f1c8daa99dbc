#include "core/widgets/dialog_scrim.h"

#include "core/design/theme_context.h"
#include "core/widgets/keyboard_navigation.h"
#include "core/widgets/modal_layer.h"

#include <QApplication>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace velk {

namespace dialog_scrim_style {
// Black at about a third: the page stays readable behind, the dialog stands out in both themes.
constexpr int dimAlpha = 82;
} // namespace dialog_scrim_style

DialogScrim::DialogScrim(QWidget* window, QDialog* dialog, Placement placement)
    : QWidget(window), m_dialog(dialog), m_placement(placement)
{
    // The control the user acted on, also a tool button that takes no focus from a click (the
    // keyboard itself may still sit on the page's back arrow).
    if (QWidget* acted = KeyboardNavigation::opener(window->window()))
        m_opener = acted;
    else if (QWidget* focused = QApplication::focusWidget(); focused && focused->window() == window->window())
        m_opener = focused;
    setAttribute(Qt::WA_NoMousePropagation);
    new ModalLayer(this, dialog);
    // The style gives a child's layout narrower margins than a window's: a dialog keeps the frame
    // it had as a window, or it came out narrower than its content asked.
    if (QLayout* layout = dialog->layout())
        layout->setContentsMargins(layout->contentsMargins());
    dialog->setParent(this, Qt::Widget);
    window->installEventFilter(this);
    // The dialog grows with its messages and progress.
    dialog->installEventFilter(this);
    connect(dialog, &QDialog::finished, this, &DialogScrim::lift);
    connect(dialog, &QObject::destroyed, this, &QObject::deleteLater);
    setGeometry(window->rect());
    place();
}

DialogScrim* DialogScrim::cover(QWidget* context, QDialog* dialog, Placement placement)
{
    // A dialog sits on the window's layer, outside the page that opened it: one opened from the
    // toolbox takes the toolbox's colours along.
    if (ThemeContext::isDashboardScoped(context))
        ThemeContext::instance().scopeToDashboard(dialog);
    auto* scrim = new DialogScrim(context->window(), dialog, placement);
    scrim->show();
    scrim->raise();
    return scrim;
}

void DialogScrim::lift()
{
    hide();
    // Hiding moved the keyboard to whatever came next in the window; it belongs where it was.
    if (m_opener && m_opener->isVisible() && m_opener->isEnabled())
        m_opener->setFocus(Qt::OtherFocusReason);
}

DialogScrim* DialogScrim::open(QWidget* context, QDialog* dialog, Placement placement, QWidget* focus)
{
    // Qt deletes a closed dialog of its own window only; one inside the window goes this way
    // (after the callers of finished, which may still read it, have run).
    QObject::connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    DialogScrim* scrim = cover(context, dialog, placement);
    dialog->open();
    if (focus)
        focus->setFocus(Qt::OtherFocusReason);
    else if (!dialog->isAncestorOf(QApplication::focusWidget()))
        for (QWidget* next = dialog->nextInFocusChain(); next && next != dialog;
             next = next->nextInFocusChain())
            if (dialog->isAncestorOf(next) && next->isVisibleTo(dialog) && next->isEnabled() &&
                (next->focusPolicy() & Qt::TabFocus)) {
                // Its ring shows when the dialog was opened from the keyboard.
                next->setFocus(Qt::OtherFocusReason);
                break;
            }
    return scrim;
}

int DialogScrim::dialogRoom() const
{
    return std::max(0, height() - 2 * m_placement.margin);
}

void DialogScrim::place()
{
    if (!m_dialog)
        return;
    const int margin = m_placement.margin;
    int wide = m_placement.maxWidth;
    if (m_placement.minWidth > 0)
        wide = std::clamp(m_dialog->sizeHint().width(), m_placement.minWidth,
                          std::max(m_placement.minWidth, wide));
    const int width = std::min(wide, std::max(0, this->width() - 2 * margin));
    // Wrapped texts are taller in a narrower dialog than its natural width suggests.
    const QLayout* layout = m_dialog->layout();
    const int wanted = layout && layout->hasHeightForWidth() ? m_dialog->heightForWidth(width)
                                                             : m_dialog->sizeHint().height();
    const int height = std::min(wanted, dialogRoom());
    m_dialog->setGeometry((this->width() - width) / 2, (this->height() - height) / 2, width, height);
}

bool DialogScrim::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        place();
    } else if (watched == m_dialog && event->type() == QEvent::LayoutRequest) {
        place();
    }
    return false;
}

void DialogScrim::resizeEvent(QResizeEvent*)
{
    place();
}

void DialogScrim::mousePressEvent(QMouseEvent* event)
{
    if (QDialog* dialog = this->dialog();
        m_placement.pressBesideRejects && dialog && !dialog->geometry().contains(event->position().toPoint()))
        dialog->reject();
    event->accept();
}

bool DialogScrim::focusNextPrevChild(bool next)
{
    // Tab goes round the open dialog; once it is hidden the keyboard moves on as Qt moves it.
    if (m_dialog && m_dialog->isVisible() && ModalLayer::topIn(this) == this) {
        ModalLayer::cycle(m_dialog, next);
        return true;
    }
    return QWidget::focusNextPrevChild(next);
}

void DialogScrim::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, dialog_scrim_style::dimAlpha));
}

} // namespace velk
