/*
 * Watches the drag events of the whole application, picks out those over the view or its children
 * and reports them on the method channel as entered, updated, exited and done. DragEnter reads the
 * drag's data into m_offer and decides m_passingThrough; the events that follow rely on both until
 * a leave or a drop clears them. Hover messages are built from the two flags of the offer alone,
 * while dropMessage reads the data itself.
 */
#include "tarvel_plugin/tarvel_drop_target.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace velk::tarvel {

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;

Qt::DropAction chooseDropEffect(bool offersFiles, bool offersText, Qt::DropActions allowed)
{
    if (!offersFiles && !offersText)
        return Qt::IgnoreAction;
    if (allowed.testFlag(Qt::LinkAction) && !allowed.testFlag(Qt::CopyAction))
        return Qt::LinkAction;
    return Qt::CopyAction;
}

QString textMimeType(const QString& text)
{
    if (text.startsWith(QLatin1String("http://")) || text.startsWith(QLatin1String("https://")) ||
        text.startsWith(QLatin1String("mailto:")))
        return QStringLiteral("text/uri-list");
    return QStringLiteral("text/plain");
}

namespace {

// Null data, web links and empty paths add nothing, so a non-empty result means that at least one
// local file is being dragged.
QStringList localPaths(const QMimeData* data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        if (!path.isEmpty())
            paths << path;
    }
    return paths;
}

// Text the way the platform hands it over: up to the first NUL. A drag of web links only
// (a browser's link) counts as text.
QString draggedText(const QMimeData* data)
{
    if (!data)
        return {};
    QString text;
    if (data->hasText()) {
        text = data->text();
    } else if (data->hasUrls()) {
        for (const QUrl& url : data->urls()) {
            if (!url.isLocalFile()) {
                text = url.toString(QUrl::FullyEncoded);
                break;
            }
        }
    }
    // "ab", a NUL and "cd" give "ab". Text that begins with a NUL becomes empty, and dropMessage
    // then treats it as no text.
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);
    return text;
}

} // namespace

// Both flags can be set for one drag. hoverMessage and dropMessage look at files first, so text
// counts only when there are no files.
DragOffer offerOf(const QMimeData* data)
{
    DragOffer offer;
    if (!data)
        return offer;
    offer.files = !localPaths(data).isEmpty();
    offer.text = data->hasText() || (data->hasUrls() && !draggedText(data).isEmpty());
    return offer;
}

// Both lists are present in each message, and at most one of them has an entry. The type of a text
// is given as "text/plain" even for a link, since only the flags are known here and the text is
// not examined until the drop.
EncodableValue hoverMessage(QPointF position, const DragOffer& offer)
{
    EncodableList items;
    EncodableList strings;
    if (offer.files) {
        // Hovering never reveals names or paths: one placeholder item, whatever the count.
        items.push_back(EncodableMap{{EncodableValue("isDirectory"), EncodableValue(false)},
                                     {EncodableValue("isPromised"), EncodableValue(false)}});
    } else if (offer.text) {
        strings.push_back(EncodableMap{{EncodableValue("mimeType"), EncodableValue("text/plain")}});
    }
    EncodableMap offerMap{{EncodableValue("items"), EncodableValue(std::move(items))},
                          {EncodableValue("strings"), EncodableValue(std::move(strings))},
                          {EncodableValue("isComplete"), EncodableValue(false)}};
    return EncodableMap{{EncodableValue("x"), EncodableValue(position.x())},
                        {EncodableValue("y"), EncodableValue(position.y())},
                        {EncodableValue("offer"), EncodableValue(std::move(offerMap))}};
}

EncodableValue dropMessage(QPointF position, const QMimeData* data)
{
    EncodableList items;
    QString rawText;
    for (const QString& path : localPaths(data)) {
        // This asks the file system at the moment of the drop. A path that no longer exists is
        // still sent, with isDirectory false.
        const QFileInfo info(path);
        items.push_back(
            EncodableMap{{EncodableValue("path"), EncodableValue(QDir::toNativeSeparators(path))},
                         {EncodableValue("isDirectory"), EncodableValue(info.exists() && info.isDir())}});
    }
    // Files win: text is read only when no file came.
    if (items.empty()) {
        const QString text = draggedText(data);
        if (!text.isEmpty()) {
            rawText = text;
            // Only a text item carries "kind" and "value"; a file item has "path" and
            // "isDirectory" instead.
            items.push_back(EncodableMap{{EncodableValue("kind"), EncodableValue("string")},
                                         {EncodableValue("mimeType"), EncodableValue(textMimeType(text))},
                                         {EncodableValue("value"), EncodableValue(text)}});
        }
    }
    if (items.empty())
        return {};
    EncodableMap message{{EncodableValue("x"), EncodableValue(position.x())},
                         {EncodableValue("y"), EncodableValue(position.y())},
                         {EncodableValue("items"), EncodableValue(std::move(items))}};
    // The key is present only for a text drop and repeats the item's value.
    if (!rawText.isEmpty())
        message.emplace_back(EncodableValue("rawText"), EncodableValue(rawText));
    return message;
}

QPointF toLogicalPoint(QPointF clientPoint, int dpi)
{
    // At 144 DPI the scale is 1.5, so the physical point (300, 150) becomes (200, 100).
    const double scale = dpi == 0 ? 1.0 : dpi / 96.0;
    return {clientPoint.x() / scale, clientPoint.y() / scale};
}

// Without a view no filter is installed, and the object stays idle.
TarvelDropTarget::TarvelDropTarget(QWidget* view, std::shared_ptr<engine::MethodChannel> channel)
    : m_view(view), m_channel(std::move(channel))
{
    if (m_view) {
        m_view->setAcceptDrops(true);
        // Drag events go to the widget under the pointer; the filter sees them for the whole view.
        qApp->installEventFilter(this);
    }
}

TarvelDropTarget::~TarvelDropTarget()
{
    detach();
}

// May run more than once: the plugin calls it and the destructor calls it again, by which time the
// pointers are null and removing the filter has no effect. qApp is checked because the application
// object may already be gone.
void TarvelDropTarget::detach()
{
    if (qApp)
        qApp->removeEventFilter(this);
    if (m_view)
        m_view->setAcceptDrops(false);
    m_view = nullptr;
    m_channel.reset();
}

void TarvelDropTarget::send(const QString& method, const EncodableValue& argument)
{
    if (m_channel && m_view)
        m_channel->invokeMethod(method, argument);
}

// Returning true keeps the event from the widget under the pointer; returning false lets it go on
// as if there were no filter.
bool TarvelDropTarget::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Installed on the application, the filter sees each event of every object in its thread, so
    // the cheap type test comes first.
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::DragLeave &&
        type != QEvent::Drop)
        return false;
    // Objects that are not widgets, such as a QWindow, also receive drag events; they fail the
    // cast and are left alone.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!m_view || !widget || !(widget == m_view || m_view->isAncestorOf(widget)))
        return false;

    // This must come before the cast below: QDragLeaveEvent does not derive from QDropEvent and
    // has neither position nor data.
    if (type == QEvent::DragLeave) {
        if ((m_offer.files || m_offer.text) && m_channel)
            send(QStringLiteral("onDragExited"), EncodableValue());
        m_offer = {};
        // Remember the flag before clearing it, so that the widgets that were given the rest of
        // the drag also get its leave event.
        const bool passed = m_passingThrough;
        m_passingThrough = false;
        return !passed;
    }

    // QDragEnterEvent and QDragMoveEvent both derive from QDropEvent, so one cast serves the three
    // remaining types.
    auto* drag = static_cast<QDropEvent*>(event);
    // The event's position is relative to the widget that receives it. For a child at (40, 10) in
    // the view, a pointer at (5, 5) is reported as (45, 15).
    const QPointF position = widget->mapTo(m_view, drag->position());
    if (type == QEvent::DragEnter) {
        m_offer = offerOf(drag->mimeData());
        // A drag that started in this application and carries neither files nor text (a card
        // being moved) belongs to the widgets under the pointer, not to the drop channel.
        m_passingThrough = drag->source() && !m_offer.files && !m_offer.text;
    }
    if (m_passingThrough) {
        // A drop ends the drag without a DragLeave, so the flag has to be cleared here too.
        if (type == QEvent::Drop)
            m_passingThrough = false;
        return false;
    }
    const Qt::DropAction effect = chooseDropEffect(m_offer.files, m_offer.text, drag->possibleActions());
    // A drag from another application with neither files nor text is refused here, yet the event
    // is still consumed, so the widgets below do not see it.
    if (effect == Qt::IgnoreAction) {
        drag->ignore();
    } else {
        drag->setDropAction(effect);
        drag->accept();
    }

    switch (type) {
    case QEvent::DragEnter:
        if (m_offer.files || m_offer.text)
            send(QStringLiteral("onDragEntered"), hoverMessage(position, m_offer));
        break;
    case QEvent::DragMove:
        if (m_offer.files || m_offer.text)
            send(QStringLiteral("onDragUpdated"), hoverMessage(position, m_offer));
        break;
    case QEvent::Drop: {
        const EncodableValue message = dropMessage(position, drag->mimeData());
        if (!message.isNull())
            send(QStringLiteral("onDragDone"), message);
        m_offer = {};
        break;
    }
    default:
        break;
    }
    return true;
}

} // namespace velk::tarvel
