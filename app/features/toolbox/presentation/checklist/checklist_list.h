#pragma once

#include "features/toolbox/domain/checklist_item.h"

#include <QAbstractListModel>
#include <QFont>
#include <QHash>
#include <QIcon>
#include <QListView>
#include <QPair>
#include <QTimer>

#include <optional>

class QAction;
class QMenu;

namespace velk {

// The actions of an item's menu.
enum class ChecklistAction { edit, reminder, deleteItem };

// The checklist items as rows: text, done state as the check state, and the due line of an armed
// reminder as the row's description, which accessibility reads too. An item id listed twice shows
// once. Ticking a row asks for the change (the controller decides) rather than changing the row.
class ChecklistModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { ReminderLineRole = Qt::UserRole + 1, IdRole };

    explicit ChecklistModel(QObject* parent = nullptr);

    // Keeps rows that stay (so the current row follows its item) and updates only what changed.
    void setItems(const QList<ChecklistItem>& items);
    const QList<ChecklistItem>& items() const { return m_items; }
    int rowOf(const QString& id) const;
    // The due line of an armed reminder on an undone item, else empty.
    QString reminderLine(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    void doneRequested(const QString& id, bool done);

private:
    QList<ChecklistItem> m_items;
    QList<QString> m_reminderLines;
};

// The checklist as one list that paints only the rows on screen: each row a done box, the text
// (wrapped, struck through when done), the due line of an armed reminder and a menu button. As
// tall as all its rows, for the page around it to scroll; the row heights are measured once per
// width and text. Keyboard: the arrows move between rows, Space ticks, Enter edits, the menu key
// (or Shift+F10) opens the row's menu.
class ChecklistListView : public QListView {
    Q_OBJECT
public:
    static constexpr int kMinimumRowHeight = 48;

    explicit ChecklistListView(QWidget* parent = nullptr);

    ChecklistModel* checklist() const { return m_model; }
    void setItems(const QList<ChecklistItem>& items);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Rows measured a turn once the list has painted; before that only the rows that can show.
    static constexpr int kRowsPerSlice = 32;

    // A row's height at the view's width (measured now if it was only guessed).
    int rowHeight(int row) const;
    // A row's height as laid out now, guessed or measured.
    int laidOutRowHeight(int row) const;
    // Whether some rows are still guessed at the laid-out width (the slices are not done).
    bool hasGuessedRows() const { return m_rowsGuessed; }
    // Rows measured at the laid-out width so far, and the slices that measured them.
    int measuredRowCount() const;
    int sliceCount() const { return m_slices; }
    // The part of the list the page that scrolls it can show now (top and bottom in the list).
    QPair<int, int> visibleRange() const;
    int visibleBottom() const;
    // A row's box, its done box and its menu button in the view's coordinates.
    QRect rowRect(int row) const;
    QRect doneBoxRect(int row) const;
    QRect menuButtonRect(int row) const;
    // Whether the current row shows the focus ring: the keyboard gave the list the focus or has
    // moved in it since; a click shows none.
    bool showsRowRing() const { return hasFocus() && m_keyboardFocus; }
    // How many lines the row's text takes at the view's width.
    int textLineCount(int row) const;
    // The actions the row's menu offers, in order.
    QList<ChecklistAction> menuActions(int row) const;
    // Opens the row's menu under its menu button; the menu stays until chosen or dismissed.
    void openMenu(int row);
    QMenu* menu() const { return m_menu; }
    QAction* action(ChecklistAction action) const;

    // The list never scrolls inside itself: the page around it brings a row into view.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

signals:
    void doneToggled(const QString& id, bool done);
    void actionChosen(const ChecklistItem& item, ChecklistAction action);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    enum class Part { none, row, doneBox, menuButton };
    struct RowGeometry {
        QRect row;
        QRect doneBox;
        QRect text;
        QRect reminder;
        QRect menuButton;
    };

    void restyle();
    void retranslate();
    void forgetHeights();
    // The text's height at `textWidth` in the text font, measured once per text and width; a
    // guess from its length (no shaping) when `exact` is false and it was not measured yet.
    int textHeight(const QString& text, int textWidth, bool exact = true, bool* measured = nullptr) const;
    // Measures the next guessed rows (a slice) and lays the rows out again.
    void measureMoreRows();
    // Measures rows `from` to `to` at the laid-out width; true when a guessed height changed.
    bool measureRows(int from, int to) const;
    // `measured` tells whether the height is the row's own rather than a guess.
    int rowHeightFor(int row, int textWidth, bool exact = true, bool* measured = nullptr) const;
    int textWidthFor(int width) const;
    RowGeometry geometryOf(int row) const;
    Part partAt(const QPoint& point, int* row) const;
    void paintRow(QPainter& painter, int row, const RowGeometry& box) const;
    void toggle(int row);
    void edit(int row);
    void chooseAction(ChecklistAction action);
    // Brings the row into view in the page that scrolls the list.
    void revealRow(int row);

    ChecklistModel* m_model;
    QFont m_textFont;
    QFont m_reminderFont;
    QColor m_textColour;
    QColor m_mutedColour;
    QColor m_reminderColour;
    QColor m_primary;
    QColor m_onPrimary;
    QColor m_divider;
    QIcon m_moreIcon;
    // The text font's line height and average advance, and the due line's height, in pixels.
    int m_textLineHeight = 1;
    qreal m_averageAdvance = 1.0;
    int m_reminderLineHeight = 0;
    // Text heights by text for the last few text widths: a change of one item measures that item,
    // a new width measures each text once.
    static constexpr qsizetype kMeasuredWidths = 16;
    mutable QList<QPair<int, QHash<QString, int>>> m_textHeights;
    // Where each row starts at m_rowsWidth (one more entry: the end of the last row), until an
    // item or the width changes. Rows not measured yet at that width have a guessed height:
    // measuring a thousand wrapped texts at once stalled the first show, so before the list
    // paints only the rows that can show are measured, and the rest a slice a turn after paint.
    mutable QList<int> m_rowTops;
    mutable int m_rowsWidth = -1;
    mutable bool m_rowsGuessed = false;
    bool m_keyboardFocus = false;
    // The first row still guessed at m_rowsWidth (the count when none is).
    mutable int m_firstGuessed = 0;
    // Rows the next layout measures beyond the visible ones: what the slices reached.
    mutable int m_measureUntil = 0;
    mutable int m_measureWidth = -1;
    int m_slices = 0;
    QTimer* m_measureTimer;
    // Lays the rows out at `width` unless they are laid out there already.
    void layOutRows(int width) const;
    int rowAt(int y) const;

    QMenu* m_menu;
    QAction* m_edit;
    QAction* m_setReminder;
    QAction* m_delete;
    std::optional<ChecklistItem> m_menuItem;
    Part m_pressedPart = Part::none;
    int m_pressedRow = -1;
};

} // namespace velk
