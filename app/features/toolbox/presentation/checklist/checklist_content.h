#pragma once

#include "features/toolbox/domain/checklist_item.h"
#include "features/toolbox/presentation/checklist/checklist_list.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace velk {

class DashboardController;
class LimitedLineEdit;
class TextCounter;

// "Add item": opens the editor for a new item. Without an available width a compact filled
// button; with one, an outlined button that drops its label (keeping it as the tooltip) when the
// label would not fit.
class ChecklistAddButton : public QWidget {
    Q_OBJECT
public:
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

// The checklist tool on a card and on the full page: its items with done boxes, reminder lines and
// menus, refreshed from the controller on every change. However long the checklist, it costs what
// its rows on screen cost.
class ChecklistContent : public QWidget {
    Q_OBJECT
public:
    ChecklistContent(DashboardController* controller, bool expanded, QWidget* parent = nullptr);

    // Null on the card, where the card's header carries it.
    ChecklistAddButton* addButton() const { return m_add; }
    QLabel* emptyText() const { return m_empty; }
    // The items as one list that paints only the rows on screen.
    ChecklistListView* list() const { return m_list; }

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
    ChecklistListView* m_list;
};

} // namespace velk
