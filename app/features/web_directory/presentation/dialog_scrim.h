#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>

namespace velk {

// The directory's dialogs sit on a dimmed layer over the whole window rather than in windows of
// their own: centred, at most `maxWidth` wide, `margin` clear of the window's edges, placed again
// when the window is resized or the dialog's content grows. A press beside the dialog rejects it
// when `pressBesideRejects`, else it is swallowed.
class DialogScrim : public QWidget {
public:
    struct Placement {
        int maxWidth = 0;
        int margin = 0;
        bool pressBesideRejects = false;
    };

    DialogScrim(QWidget* window, QDialog* dialog, Placement placement);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void place();

    QPointer<QDialog> m_dialog;
    Placement m_placement;
};

} // namespace velk
