#pragma once

#include "core/widgets/keyed_widgets.h"
#include "features/toolbox/application/tool_inputs.h"
#include "features/toolbox/domain/tool_library.h"
#include "features/toolbox/domain/tool_record.h"
#include "features/toolbox/presentation/manage/manage_page_frame.h"

#include <QCoroTask>
#include <QDialog>
#include <QFrame>
#include <QList>
#include <QPointer>

#include <memory>

class QLineEdit;
class QPushButton;
class QToolButton;

namespace velk {

class AppEmptyState;
class DashboardController;
class ToolCatalog;

// An entry's time in local time: the locale's short numeric date, a blank and the time of day.
QString personalRecordTimestamp(const Instant& at);

// One history entry or saved result: the tool's icon and name, the result's first lines, the
// time, and a delete button.
class PersonalRecordCard : public QFrame {
    Q_OBJECT
public:
    PersonalRecordCard(const ToolRecord& record, QWidget* parent = nullptr);
    const ToolRecord& record() const { return m_record; }
    QToolButton* deleteButton() const { return m_delete; }

signals:
    void tapped();
    void deleteRequested();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ToolRecord m_record;
    QToolButton* m_delete;
};

// One collection of the personal library: favourites, tool history or saved results, with a
// search, opening, reading and copying results, deleting entries and clearing the history.
class PersonalLibraryPage : public ManagePageFrame {
    Q_OBJECT
public:
    PersonalLibraryPage(PersonalCollection collection, DashboardController* controller,
                        ToolInputs::OpenTool onOpenTool, QWidget* parent = nullptr);

    PersonalCollection collection() const { return m_collection; }
    QLineEdit* searchField() const { return m_search; }
    QPushButton* clearButton() const { return m_clear; }
    ToolCatalog* catalog() const { return m_catalog; }
    AppEmptyState* emptyState() const { return m_empty; }
    QList<PersonalRecordCard*> cards() const { return m_cards->widgets(); }
    // The entries listed now, for history and results.
    QList<ToolRecord> shownRecords() const;
    // The details dialog of the last result opened, while it is shown.
    QDialog* detailsDialog() const { return m_details; }

    // What tapping a card does; the delete and clear flows as the buttons run them.
    void openRecord(const ToolRecord& record);
    QCoro::Task<> deleteRecord(ToolRecord record);
    QCoro::Task<> clearHistory();

private:
    void refresh();
    void retranslate();
    void restyle();
    void showDetails(const ToolRecord& record);

    PersonalCollection m_collection;
    QPointer<DashboardController> m_controller;
    ToolInputs::OpenTool m_onOpenTool;
    QString m_query;
    QLineEdit* m_search;
    QPushButton* m_clear;
    ToolCatalog* m_catalog;
    QWidget* m_list;
    // Cards by record id, so a refresh keeps the cards (and the focus in them) that stay.
    std::unique_ptr<KeyedWidgets<QString, PersonalRecordCard>> m_cards;
    QWidget* m_emptyHolder;
    AppEmptyState* m_empty = nullptr;
    QPointer<QDialog> m_details;
};

} // namespace velk
