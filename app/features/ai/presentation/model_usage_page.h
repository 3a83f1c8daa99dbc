#pragma once

#include "features/ai/data/model_usage_store.h"
#include "features/ai/presentation/ai_full_page.h"

#include <QList>

#include <memory>

class QLabel;
class QPushButton;

namespace velk {

class AppEmptyState;
class ModelUsageDetails;

// A turning arc that says something is loading; it only moves while shown.
class ModelLoadingIndicator : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSize = 40;

    explicit ModelLoadingIndicator(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {kSize, kSize}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    int m_timer = 0;
    int m_angle = 0;
};

// Every stored usage record, newest first, under the sum of the reported totals. Loads once when
// made and again only on retry; records appended meanwhile wait for the next visit.
class ModelUsagePage : public AiFullPage {
    Q_OBJECT
public:
    enum class State { loading, failed, loaded };
    // Cards are made in steps as the list scrolls.
    static constexpr int kBatch = 30;

    explicit ModelUsagePage(std::shared_ptr<const ModelUsageStore> store, QWidget* parent = nullptr);

    State state() const { return m_state; }
    void retry();

    // What the page shows now, for tests.
    const QList<ModelUsageRecord>& records() const { return m_records; }
    QLabel* totalLabel() const { return m_total; }
    AppEmptyState* emptyState() const { return m_empty; }
    QPushButton* retryButton() const { return m_retry; }
    QList<ModelUsageDetails*> detailViews() const { return m_details; }
    ModelLoadingIndicator* loadingIndicator() const { return m_loading; }

signals:
    // The state changed (a load ended or started).
    void stateChanged();

private:
    QCoro::Task<> load();
    void showState();
    void clearList();
    void buildList();
    void addBatch();

    std::shared_ptr<const ModelUsageStore> m_store;
    State m_state = State::loading;
    int m_generation = 0;
    QList<ModelUsageRecord> m_records;
    ModelLoadingIndicator* m_loading = nullptr;
    QWidget* m_list = nullptr;
    QLabel* m_total = nullptr;
    AppEmptyState* m_empty = nullptr;
    QPushButton* m_retry = nullptr;
    QList<ModelUsageDetails*> m_details;
};

} // namespace velk
