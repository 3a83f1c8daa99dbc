#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace velk {

// What makes a layer over its window modal for the keyboard (an in-window dialog on its dimmed
// layer, a bottom sheet): while it is the top such layer of its window, Tab and Shift+Tab cycle
// through its own controls and the keyboard never stays on the page behind it (a rebuild or a
// control hidden there would otherwise hand it over). Clicks behind are the layer's own business:
// it covers the window and takes them.
class ModalLayer : public QObject {
    Q_OBJECT
public:
    // Made a child of `layer`, a direct child of its window that covers it. The layer holds the
    // keyboard while `content` (the dialog on it, or the layer itself) is shown.
    ModalLayer(QWidget* layer, QWidget* content);

    // The layer whose keys and focus count now in the widget's window: the top shown one, else null.
    static QWidget* topIn(const QWidget* widget);
    // Moves the keyboard to the next (or previous) control inside the layer, wrapping round at its
    // ends; for the layer's focusNextPrevChild. False when it holds no control that takes Tab.
    static bool cycle(QWidget* layer, bool next);
    // The first control of the layer that takes Tab, else null.
    static QWidget* firstControl(QWidget* layer);

    // While set (the layer hands the keyboard back as it closes), focus may leave it.
    void setReleasing(bool releasing) { m_releasing = releasing; }

private:
    void focusChanged(QWidget* old, QWidget* now);

    bool holding() const;

    QPointer<QWidget> m_layer;
    QPointer<QWidget> m_content;
    QPointer<QWidget> m_lastInside;
    bool m_releasing = false;
};

} // namespace velk
