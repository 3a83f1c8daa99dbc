#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>

namespace velk {

// An in-window dialog on a dimmed layer over the whole window rather than in a window of its own:
// centred, at most `maxWidth` wide, `margin` clear of the window's edges, placed again when the
// window is resized or the dialog's content grows. A press beside the dialog rejects it when
// `pressBesideRejects`, else it is swallowed. The layer lifts as soon as the dialog finishes and
// goes away with it, so a caller that forgets it leaves no dimmed window behind. While the dialog
// is open the keyboard stays in it (Tab and Shift+Tab go round its controls, the page behind takes
// none); it goes back to the control that had it when the layer was made (the one that opened the
// dialog).
class DialogScrim : public QWidget {
    Q_OBJECT
public:
    struct Placement {
        int maxWidth = 0;
        int margin = 0;
        bool pressBesideRejects = false;
        // 0: always `maxWidth` wide. Otherwise as wide as the dialog's content asks, from this to
        // `maxWidth`.
        int minWidth = 0;
    };

    DialogScrim(QWidget* window, QDialog* dialog, Placement placement);

    // Puts the dialog on a new layer over the context's window and shows the layer; the dialog
    // still needs open().
    static DialogScrim* cover(QWidget* context, QDialog* dialog, Placement placement);

    // Covers and opens the dialog, which is deleted once finished, and gives `focus` (else the
    // dialog's first control) the keyboard: on the window's own layer a dialog takes it only when
    // given it. Escape rejects it; the keyboard goes back to the opener when it closes.
    static DialogScrim* open(QWidget* context, QDialog* dialog, Placement placement,
                             QWidget* focus = nullptr);

    QDialog* dialog() const { return qobject_cast<QDialog*>(m_dialog.data()); }
    // The most height the dialog is given: the window's less the margins.
    int dialogRoom() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void place();
    void lift();

    // A widget pointer: the filter still sees the dialog's last events while it is being destroyed,
    // when it is no longer a QDialog.
    QPointer<QWidget> m_dialog;
    Placement m_placement;
    QPointer<QWidget> m_opener;
};

} // namespace velk
