#include "core/widgets/dialog_parts.h"

#include "core/design/app_theme.h"
#include "core/widgets/dialog_scrim.h"

#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QPalette>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QWidget>

#include <algorithm>

namespace velk {

void fillDialogBackground(QWidget* dialog, const AppTheme& theme)
{
    dialog->setAutoFillBackground(true);
    QPalette palette = dialog->palette();
    palette.setColor(QPalette::Window, theme.dialogBackground);
    dialog->setPalette(palette);
}

QLabel* hiddenMessageLabel(QWidget* parent, const QString& objectName)
{
    auto* label = new QLabel(parent);
    if (!objectName.isEmpty())
        label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->hide();
    return label;
}

namespace {

// The dialog the area is part of, inside the window or a window of its own.
QDialog* dialogOf(const QWidget* widget)
{
    for (QWidget* up = widget->parentWidget(); up; up = up->parentWidget())
        if (auto* dialog = qobject_cast<QDialog*>(up))
            return dialog;
    return nullptr;
}

// What a dialog leaves its body: the room it is given, less its other parts. Inside the window that
// is the layer's room; a dialog of its own window has the screen's, up to its maximum height.
int roomForBody(const QDialog* dialog, const QScrollArea* scroll)
{
    const QLayout* layout = dialog->layout();
    if (!layout || !dialog->isVisible())
        return QWIDGETSIZE_MAX;
    int room = dialog->maximumHeight();
    if (!dialog->isWindow()) {
        const auto* scrim = qobject_cast<const DialogScrim*>(dialog->parentWidget());
        if (!scrim)
            return QWIDGETSIZE_MAX;
        room = std::min(room, scrim->dialogRoom());
    } else if (const QScreen* screen = dialog->screen()) {
        room = std::min(room, screen->availableGeometry().height());
    }
    const int whole =
        layout->hasHeightForWidth() ? dialog->heightForWidth(dialog->width()) : dialog->sizeHint().height();
    const int asked = std::clamp(scroll->sizeHint().height(), scroll->minimumHeight(),
                                 std::max(scroll->minimumHeight(), scroll->maximumHeight()));
    return std::max(0, room - (whole - asked));
}

} // namespace

bool fitScrollBody(QScrollArea* scroll, int bound)
{
    QWidget* body = scroll->widget();
    if (!body)
        return false;
    // Before the area is shown it has no width of its own yet and the hint is all there is;
    // wrapping only adds to it.
    const int width = scroll->contentsRect().width();
    const int wanted = scroll->isVisible() && body->hasHeightForWidth() ? body->heightForWidth(width)
                                                                        : body->sizeHint().height();
    const int frame = scroll->height() - scroll->contentsRect().height();
    QDialog* dialog = dialogOf(scroll);
    // The body takes no more than the dialog's room leaves it, or the dialog's title and buttons
    // would be pushed out of view; past that it scrolls.
    if (dialog)
        bound = std::min(bound, roomForBody(dialog, scroll) - frame);
    bound = std::min(bound, scroll->maximumHeight() - frame);
    const int room = std::max(0, std::min(bound, wanted));
    // A body that fits has nothing to scroll: a bar left from an earlier measure would narrow it,
    // and narrowed it wraps again and needs the bar.
    scroll->setVerticalScrollBarPolicy(wanted <= room ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    if (scroll->minimumHeight() == room + frame)
        return false;
    scroll->setMinimumHeight(room + frame);
    // A dialog inside the window is placed again on its layout request; one of its own only
    // grows when asked.
    if (dialog && dialog->isWindow() && dialog->layout()) {
        dialog->layout()->activate();
        if (dialog->height() < dialog->minimumHeight())
            dialog->resize(dialog->width(), dialog->minimumHeight());
    }
    return true;
}

namespace {

class ScrollBodyFitter : public QObject {
public:
    ScrollBodyFitter(QScrollArea* scroll, int bound)
        : QObject(scroll), m_scroll(scroll), m_area(scroll), m_body(scroll->widget()),
          m_dialog(dialogOf(scroll)), m_bound(bound)
    {
        scroll->installEventFilter(this);
        if (m_body)
            m_body->installEventFilter(this);
        // A dialog is put on its layer after it is made: the layer's size is the room it has.
        if (m_dialog)
            m_dialog->installEventFilter(this);
        fitScrollBody(scroll, bound);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (watched == m_area) {
            if (type == QEvent::Show ||
                (type == QEvent::Resize && static_cast<QResizeEvent*>(event)->size().width() !=
                                               static_cast<QResizeEvent*>(event)->oldSize().width()))
                fitScrollBody(m_scroll, m_bound);
        } else if (watched == m_body && type == QEvent::LayoutRequest) {
            fitScrollBody(m_scroll, m_bound);
        } else if (watched == m_dialog && type == QEvent::LayoutRequest) {
            // Its other parts took or gave back room (a message under the body).
            fitScrollBody(m_scroll, m_bound);
        } else if (watched == m_dialog && type == QEvent::ParentChange) {
            if (m_host)
                m_host->removeEventFilter(this);
            m_host = qobject_cast<DialogScrim*>(static_cast<QWidget*>(watched)->parentWidget());
            if (m_host)
                m_host->installEventFilter(this);
        } else if (watched == m_host && type == QEvent::Resize) {
            fitScrollBody(m_scroll, m_bound);
        }
        return false;
    }

private:
    // Compared as objects only: a widget's own accessors are gone while it is being destroyed,
    // and its events still come.
    QScrollArea* m_scroll;
    const QObject* m_area;
    QPointer<QObject> m_body;
    QPointer<QObject> m_dialog;
    QPointer<QObject> m_host;
    int m_bound;
};

} // namespace

void keepScrollBodyFitted(QScrollArea* scroll, int bound)
{
    new ScrollBodyFitter(scroll, bound);
}

} // namespace velk
