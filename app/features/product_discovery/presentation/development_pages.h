#pragma once

#include "core/widgets/keyed_widgets.h"
#include "features/product_discovery/domain/development/development_report.h"
#include "features/product_discovery/domain/development/development_status.h"
#include "features/product_discovery/domain/development/development_task.h"
#include "features/product_discovery/domain/product_brief.h"
#include "features/product_discovery/presentation/discovery_page_parts.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace velk {

class AppEmptyState;
class AppHeading;
class ElidedLabel;
class IconView;
class ProductDiscoveryController;

// How an approved task leaves this device.
enum class TaskTransferMethod { nearby, file, share };

// Asks how to hand the task over: "Connect devices" (only with onNearby), "Save task file", and
// "Share task file" where sharing exists; then does it. Reports by message; never throws.
QCoro::Task<> transferDevelopmentTask(QWidget* context, DiscoveryPageServices services, DevelopmentTask task,
                                      std::function<void()> onNearby);
// Picks a progress report file and goes on with confirmDevelopmentReport.
QCoro::Task<> importDevelopmentReport(QWidget* context, ProductDiscoveryController* controller,
                                      DiscoveryPageServices services);
// Finds the report's approved task, asks, and applies the report.
QCoro::Task<> confirmDevelopmentReport(QWidget* context, ProductDiscoveryController* controller,
                                       DevelopmentReport report);

// A card that is one button: its content laid out inside, an outline around, a chevron at the end.
class DiscoveryCardButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit DiscoveryCardButton(QWidget* parent = nullptr);
    QVBoxLayout* content() const { return m_content; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QVBoxLayout* m_content;
    bool m_hovered = false;
};

// Every approved task of the kept briefs with its status; import of progress reports.
class DevelopmentProgressPage : public DiscoveryScaffold {
    Q_OBJECT
public:
    DevelopmentProgressPage(ProductDiscoveryController* controller, DiscoveryPageServices services,
                            QWidget* parent = nullptr);

    QPushButton* connectButton() const { return m_connect; }
    QPushButton* importButton() const { return m_import; }
    AppEmptyState* emptyState() const { return m_empty; }
    // One card per approved finding, in brief order and finding order.
    QList<DiscoveryCardButton*> taskCards() const;

    void refresh();

private:
    void openTask(const ProductBrief& brief, const ProductFinding& finding);

    QPointer<ProductDiscoveryController> m_controller;
    DiscoveryPageServices m_services;
    QLabel* m_help;
    QPushButton* m_connect;
    QPushButton* m_import;
    AppEmptyState* m_empty;
    QWidget* m_list;
    // One row per approved finding, kept across refreshes while its texts stay the same.
    std::unique_ptr<KeyedWidgets<QString, DiscoveryCardButton>> m_rows;
};

// One approved task: its proposal and status, copy, status change and hand-over.
class DevelopmentTaskPage : public DiscoveryScaffold {
    Q_OBJECT
public:
    DevelopmentTaskPage(ProductDiscoveryController* controller, DiscoveryPageServices services,
                        ProductBrief brief, ProductFinding finding, QWidget* parent = nullptr);

    // Pushes the page over the context's page.
    static void open(QWidget* context, ProductDiscoveryController* controller, DiscoveryPageServices services,
                     ProductBrief brief, ProductFinding finding);

    AppEmptyState* emptyState() const { return m_empty; }
    QWidget* taskCard() const { return m_card; }
    AppHeading* heading() const { return m_heading; }
    QLabel* statusLabel() const { return m_status; }
    QLabel* reportLabel() const { return m_report; }
    QPushButton* copyButton() const { return m_copy; }
    QPushButton* updateButton() const { return m_update; }
    QPushButton* transferButton() const { return m_transfer; }
    QLabel* estimateLabel() const { return m_estimate; }

    void refresh();

private:
    QCoro::Task<> update(DevelopmentStatus current);

    QPointer<ProductDiscoveryController> m_controller;
    DiscoveryPageServices m_services;
    ProductBrief m_brief;
    ProductFinding m_finding;
    AppEmptyState* m_empty;
    QWidget* m_body;
    QWidget* m_card;
    AppHeading* m_heading;
    QLabel* m_proposal;
    QLabel* m_status;
    QLabel* m_report;
    QLabel* m_help;
    QPushButton* m_copy;
    QPushButton* m_update;
    QPushButton* m_transfer;
    QLabel* m_acceptance;
    QLabel* m_estimate;
};

// Opens the progress page over the context's page.
void openDevelopmentProgress(QWidget* context, ProductDiscoveryController* controller,
                             DiscoveryPageServices services);

} // namespace velk
