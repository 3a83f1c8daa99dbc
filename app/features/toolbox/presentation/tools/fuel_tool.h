#pragma once

#include "features/toolbox/application/fuel_draft.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QFrame;
class QLabel;
class QVariantAnimation;

namespace velk {

class DashboardController;
class FuelDial;
class ToolLineEdit;
class ToolReadout;
class ToolResult;

// The full scale of the fuel gauge: the smallest of 1, 2 or 5 times a power of ten that holds x,
// at least 10.
double fuelGaugeLimit(double x);

// The fuel cost tool: distance, consumption and price in the units in force, and once they give
// an estimate the gauge with the cost and the fuel needed. The values and units live in the
// run-long FuelDraft; this screen keeps the draft's region and notation in step with the
// dashboard's place, the device locales and the UI language.
class FuelTool : public QWidget {
    Q_OBJECT
public:
    using UseInAssistant = std::function<void(const QString& text)>;

    FuelTool(DashboardController* controller, FuelDraft* draft, UseInAssistant onUseInAssistant,
             QWidget* parent = nullptr);
    ~FuelTool() override;

    ToolLineEdit* distanceField() const { return m_fields[0]; }
    ToolLineEdit* consumptionField() const { return m_fields[1]; }
    ToolLineEdit* priceField() const { return m_fields[2]; }
    QString distanceLabel() const;
    QString consumptionLabel() const;
    QString priceLabel() const;
    QString priceSuffix() const;
    QString priceHelp() const;
    QString invalidText() const;
    bool showsResult() const;
    QString costText() const;
    QString volumeText() const;
    QString costLabel() const;
    QString volumeLabel() const;
    // The result bar while shown, else none.
    ToolResult* resultBar() const;
    FuelDial* dial() const { return m_dial; }
    bool sweeping() const;
    // Region syncs run so far (tests count them).
    int regionSyncs() const { return m_regionSyncs; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void inputsChanged();
    void refresh();
    void scheduleRegionSync();
    void syncRegion();
    void dependenciesChanged();
    bool animate() const;
    void placeResult();

    QPointer<DashboardController> m_controller;
    QPointer<FuelDraft> m_draft;
    FuelDraft::Result m_input;
    FuelNumbers m_numbers;
    bool m_syncScheduled = false;
    int m_regionSyncs = 0;
    bool m_shownOnce = false;

    ToolLineEdit* m_fields[3];
    QLabel* m_labels[3];
    QLabel* m_suffix;
    QLabel* m_help;
    QLabel* m_invalid;
    QFrame* m_card;
    FuelDial* m_dial;
    QWidget* m_readouts;
    QLabel* m_costLabel;
    QLabel* m_volumeLabel;
    ToolReadout* m_cost;
    ToolReadout* m_volume;
    ToolResult* m_result;
    QVariantAnimation* m_sweep;
};

} // namespace velk
