#pragma once

#include "features/toolbox/application/tool_inputs.h"
#include "features/toolbox/domain/compass/compass_bearing.h"

#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace velk {

class CompassDial;

// "336° NW": the bearing rounded to a whole degree (halves away from zero) within 0 to 359, and
// the direction of the unrounded bearing; "—°" without one.
QString compassBearingText(std::optional<double> bearing);

// The compass: the initial bearing between two typed points, as text and on the rose. On a card
// the fields fold away behind a toggle; the texts live in the tool inputs, so what was typed on
// the page shows on the card at once.
class ManualCompassContent : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 352;

    ManualCompassContent(ToolInputs::Compass compass, bool expanded, QWidget* parent = nullptr);

    std::optional<CompassCoordinates> start() const;
    std::optional<CompassCoordinates> destination() const;
    std::optional<double> bearing() const;
    bool fieldsShown() const;
    QString bearingText() const;

    // Null on the page.
    QToolButton* toggle() const { return m_toggle; }
    QLineEdit* startField() const { return m_start; }
    QLineEdit* endField() const { return m_end; }
    QLabel* startError() const { return m_startError; }
    QLabel* endError() const { return m_endError; }
    QLabel* bearingLabel() const { return m_bearing; }
    QLabel* noBearingLine() const { return m_noBearing; }
    CompassDial* dial() const { return m_dial; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void retranslate();
    void restyle();

    ToolInputs::Compass m_compass;
    bool m_expanded;
    bool m_fieldsShown = false;

    QToolButton* m_toggle = nullptr;
    QWidget* m_fields;
    QLabel* m_help;
    QLabel* m_startCaption;
    QLabel* m_endCaption;
    QLineEdit* m_start;
    QLineEdit* m_end;
    QLabel* m_startError;
    QLabel* m_endError;
    QLabel* m_caption = nullptr;
    QLabel* m_bearing;
    QLabel* m_noBearing;
    CompassDial* m_dial;
    QVBoxLayout* m_column;
};

} // namespace velk
