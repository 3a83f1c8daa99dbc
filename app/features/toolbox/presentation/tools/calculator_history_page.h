#pragma once

#include "features/toolbox/application/calculator_history_store.h"
#include "features/toolbox/presentation/manage/manage_page_frame.h"

#include <QMetaType>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QAbstractButton;
class QToolButton;
class QVBoxLayout;

namespace velk {

class AppEmptyState;

// The remembered calculations, newest first. Tapping one pops the page with that entry as the
// result (a QVariant holding a CalculatorHistoryEntry); clearing asks first. The page loads once
// when made; only Retry and a finished clear load again.
class CalculatorHistoryPage : public ManagePageFrame {
    Q_OBJECT
public:
    enum class Phase { loading, failed, loaded };

    explicit CalculatorHistoryPage(std::shared_ptr<CalculatorHistoryStore> store, QWidget* parent = nullptr);

    Phase phase() const { return m_phase; }
    const std::vector<CalculatorHistoryEntry>& entries() const { return m_entries; }
    bool clearing() const { return m_clearing; }
    QToolButton* clearButton() const { return m_clearButton; }
    // The shown state block (failure or empty), none while loading or listing.
    AppEmptyState* emptyState() const { return m_emptyState; }
    QAbstractButton* retryButton() const { return m_retry; }
    // The entry cards in order.
    QList<QAbstractButton*> cards() const { return m_cards; }

    void reload();

signals:
    // The entry chosen (also when no navigator is there to pop the page).
    void chosen(const velk::CalculatorHistoryEntry& entry);

private:
    static QCoro::Task<> runLoad(QPointer<CalculatorHistoryPage> page,
                                 std::shared_ptr<CalculatorHistoryStore> store, quint64 run);
    static QCoro::Task<> runClear(QPointer<CalculatorHistoryPage> page,
                                  std::shared_ptr<CalculatorHistoryStore> store);
    void refresh();
    void choose(const CalculatorHistoryEntry& entry);

    std::shared_ptr<CalculatorHistoryStore> m_store;
    QToolButton* m_clearButton;
    QWidget* m_body = nullptr;
    AppEmptyState* m_emptyState = nullptr;
    QAbstractButton* m_retry = nullptr;
    QList<QAbstractButton*> m_cards;

    Phase m_phase = Phase::loading;
    std::vector<CalculatorHistoryEntry> m_entries;
    bool m_clearing = false;
    quint64 m_run = 0;
};

} // namespace velk

Q_DECLARE_METATYPE(velk::CalculatorHistoryEntry)
