/*
 * Dims a window and holds a dialog in its middle as a child widget instead of a separate window.
 * Event filters on both keep them in step: a window resize stretches the scrim, a layout request
 * from the dialog refits it, and both lead to place().
 */
#include "features/web_directory/presentation/dialog_scrim.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace velk {

DialogScrim::DialogScrim(QWidget* window, QDialog* dialog, Placement placement)
    : QWidget(window), m_dialog(dialog), m_placement(placement)
{
    setAttribute(Qt::WA_NoMousePropagation);
    // setParent also hides the dialog, so it has to be shown again after this.
    dialog->setParent(this, Qt::Widget);
    window->installEventFilter(this);
    // The dialog grows with its messages and progress.
    dialog->installEventFilter(this);
    setGeometry(window->rect());
    place();
}

void DialogScrim::place()
{
    if (!m_dialog)
        return;
    const int margin = m_placement.margin;
    // With a scrim 400 wide, margin 24 and maxWidth 560, the dialog gets 352 and starts at x = 24.
    const int width = std::min(m_placement.maxWidth, std::max(0, this->width() - 2 * margin));
    const int height = std::min(m_dialog->sizeHint().height(), std::max(0, this->height() - 2 * margin));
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

void DialogScrim::resizeEvent(QResizeEvent*) { place(); }

void DialogScrim::mousePressEvent(QMouseEvent* event)
{
    // The dialog is a child of the scrim, so its geometry and the event position share
    // coordinates.
    if (m_placement.pressBesideRejects && m_dialog && !m_dialog->geometry().contains(event->position().toPoint()))
        m_dialog->reject();
    event->accept();
}

void DialogScrim::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 82));
}

} // namespace velk
