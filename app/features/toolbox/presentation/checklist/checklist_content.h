#pragma once

#include "core/widgets/keyed_widgets.h"
#include "features/toolbox/domain/checklist_item.h"

#include <QCoroTask>
#include <QDialog>
#include <QFrame>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace velk {

class ElidedLabel;

class DashboardController;
class LimitedLineEdit;
class TextCounter;

// The actions of an item's menu.
enum class ChecklistAction { edit, reminder, deleteItem };

// "Add item": opens the editor for a new item. Without an available width a compact filled
// button; with one, an outlined button that drops its label (keeping it as the tooltip) when the
// label would not fit.
class ChecklistAddButton : public QWidget {
    Q_OBJECT
public:
    // Icon, gap and inner margins around the label of the outlined form.
    static constexpr int kLabelExtra = 36;

    ChecklistAddButton(DashboardController* controller, std::optional<int> availableWidth = std::nullopt,
                       QWidget* parent = nullptr);

    void setAvailableWidth(std::optional<int> width);
    std::optional<int> availableWidth() const { return m_available; }
    QPushButton* button() const { return m_button; }
    bool iconOnly() const { return m_iconOnly; }
    // The label's width in the small body style of this widget's theme.
    qreal labelWidth() const;

private:
    void restyle();

    QPointer<DashboardController> m_controller;
    std::optional<int> m_available;
    bool m_iconOnly = false;
    QPushButton* m_button;
};

// The small text dialog that adds or edits an item: one field of at most 300 characters with its
// counter; Save (and Enter) give the trimmed text while it is not blank.
class ChecklistEditor : public QDialog {
    Q_OBJECT
public:
    static constexpr qsizetype kTextLimit = 300;

    ChecklistEditor(const QString& title, const QString& initialText, QWidget* parent = nullptr);

    LimitedLineEdit* field() const { return m_field; }
    TextCounter* counter() const { return m_counter; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }
    // The field's current text, untrimmed.
    const QString& text() const { return m_text; }
    // The trimmed text once saved.
    const std::optional<QString>& result() const { return m_result; }
    void submit();

private:
    QString m_text;
    std::optional<QString> m_result;
    LimitedLineEdit* m_field;
    TextCounter* m_counter;
    QPushButton* m_save;
    QPushButton* m_cancel;
};

// Opens the editor for a new item (none) or an existing one, and stores what it gives.
QCoro::Task<> editChecklistItem(QWidget* context, DashboardController* controller,
                                std::optional<ChecklistItem> item);

// One checklist entry: done box, text, the due time of an armed reminder and the item's menu.
class ChecklistTile : public QFrame {
    Q_OBJECT
public:
    static constexpr int kMinimumHeight = 48;

    explicit ChecklistTile(QWidget* parent = nullptr);

    void setItem(const ChecklistItem& item);
    const ChecklistItem& item() const { return m_item; }
    void setDividerVisible(bool visible);

    QCheckBox* doneBox() const { return m_done; }
    ElidedLabel* textLabel() const { return m_text; }
    QLabel* reminderLine() const { return m_reminder; }
    QToolButton* menuButton() const { return m_menuButton; }
    // The menu's actions shown now, in order.
    QList<ChecklistAction> menuActions() const;
    QAction* action(ChecklistAction action) const;

signals:
    void doneToggled(bool done);
    void actionChosen(ChecklistAction action);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void restyle();
    void retranslate();

    ChecklistItem m_item;
    QFrame* m_divider;
    QCheckBox* m_done;
    ElidedLabel* m_text;
    QLabel* m_reminder;
    QToolButton* m_menuButton;
    QMenu* m_menu;
    QAction* m_edit;
    QAction* m_setReminder;
    QAction* m_delete;
};

// The checklist tool on a card and on the full page: its items with done boxes, reminder lines and
// menus, refreshed from the controller on every change.
class ChecklistContent : public QWidget {
    Q_OBJECT
public:
    ChecklistContent(DashboardController* controller, bool expanded, QWidget* parent = nullptr);

    // Null on the card, where the card's header carries it.
    ChecklistAddButton* addButton() const { return m_add; }
    QLabel* emptyText() const { return m_empty; }
    // The tiles in checklist order.
    QList<ChecklistTile*> tiles() const;
    ChecklistTile* tile(const QString& id) const;

    // Runs an item's menu action.
    void runAction(const ChecklistItem& item, ChecklistAction action);

private:
    void refresh();
    QCoro::Task<> setDone(QString id, bool done);
    QCoro::Task<> deleteItem(ChecklistItem item);

    QPointer<DashboardController> m_controller;
    bool m_expanded;
    ChecklistAddButton* m_add = nullptr;
    QLabel* m_empty;
    QWidget* m_list;
    QVBoxLayout* m_listLayout;
    // Tiles by item id, so a tile keeps its identity (and its open menu) across changes.
    std::unique_ptr<KeyedWidgets<QString, ChecklistTile>> m_tiles;
};

} // namespace velk
