#pragma once

#include "engine/method_channel.h"

#include <QObject>
#include <QPointF>
#include <QPointer>

#include <memory>

class QMimeData;
class QWidget;

namespace velk::tarvel {

// Which effect a drag gets: none when it offers neither files nor text; link when the source
// allows link but not copy; copy otherwise (also when the source allows only move).
Qt::DropAction chooseDropEffect(bool offersFiles, bool offersText, Qt::DropActions allowed);

// "text/uri-list" for text that starts exactly with "http://", "https://" or "mailto:".
QString textMimeType(const QString& text);

// What a drag's data offers, read the way the platform's file list and Unicode text are.
struct DragOffer {
    bool files = false;
    bool text = false;
};
DragOffer offerOf(const QMimeData* data);

engine::EncodableValue hoverMessage(QPointF position, const DragOffer& offer);
// The drop message, or null when the drop produced no item (then nothing is sent).
engine::EncodableValue dropMessage(QPointF position, const QMimeData* data);

// Converts a point in physical client pixels to logical pixels for a window of the given DPI
// (0 counts as 96). Qt already delivers logical positions; the Windows build uses this.
QPointF toLogicalPoint(QPointF clientPoint, int dpi);

// The drop target on the engine's view: turns Qt drag events anywhere inside the view into
// channel messages, positions in the view's logical pixels. Drags that started in this
// application and offer neither files nor text pass to the widgets under the pointer.
class TarvelDropTarget : public QObject {
    Q_OBJECT
public:
    TarvelDropTarget(QWidget* view, std::shared_ptr<engine::MethodChannel> channel);
    ~TarvelDropTarget() override;

    // Stops delivering (the stand-in for revoking the registration).
    void detach();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void send(const QString& method, const engine::EncodableValue& argument);

    QPointer<QWidget> m_view;
    std::shared_ptr<engine::MethodChannel> m_channel;
    DragOffer m_offer;
    bool m_passingThrough = false; // the current drag is the application's own, left to its widgets
};

} // namespace velk::tarvel
