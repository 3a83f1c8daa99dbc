#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velk {

class AppHeading;
class AppSwitch;
class PanelBox;
class ToolReadout;
struct ScenarioDrafts;

// The road-trip budget: a distance in km or miles, optionally doubled for the way back, then
// consumption and price for the fuel needed and its cost. Everything typed lives in the mode's
// trip draft, so the flow can be rebuilt at any time without losing it.
class TripFlow : public QWidget {
    Q_OBJECT
public:
    explicit TripFlow(std::shared_ptr<ScenarioDrafts> drafts, QWidget* parent = nullptr);

    // The text for the result bar, none while there is no estimate.
    std::optional<QString> resultText() const { return m_resultText; }

    QPushButton* kilometreButton() const { return m_units[0]; }
    QPushButton* mileButton() const { return m_units[1]; }
    QLineEdit* distanceField() const { return m_distance; }
    QLabel* distanceError() const { return m_distanceError; }
    AppSwitch* roundTripSwitch() const { return m_roundTrip; }
    QWidget* fuelSection() const { return m_fuel; }
    ToolReadout* totalReadout() const { return m_total; }
    QLineEdit* consumptionField() const { return m_consumption; }
    QLineEdit* priceField() const { return m_price; }
    PanelBox* estimateCard() const { return m_estimate; }
    ToolReadout* costReadout() const { return m_cost; }
    QLabel* litresLine() const { return m_litres; }
    QLabel* invalidLine() const { return m_invalid; }

signals:
    void resultTextChanged();

private:
    void retranslate();
    void restyle();
    void refresh();

    std::shared_ptr<ScenarioDrafts> m_drafts;
    std::optional<QString> m_resultText;

    AppHeading* m_heading;
    QPushButton* m_units[2];
    QLabel* m_distanceLabel;
    QLineEdit* m_distance;
    QLabel* m_distanceError;
    AppSwitch* m_roundTrip;
    QLabel* m_roundTripLabel;
    QWidget* m_fuel;
    AppHeading* m_fuelHeading;
    QLabel* m_totalLabel;
    ToolReadout* m_total;
    QLabel* m_consumptionLabel;
    QLineEdit* m_consumption;
    QLabel* m_priceLabel;
    QLineEdit* m_price;
    PanelBox* m_estimate;
    QLabel* m_costLabel;
    ToolReadout* m_cost;
    QLabel* m_litres;
    QLabel* m_invalid;
};

} // namespace velk
