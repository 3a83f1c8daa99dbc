#pragma once

#include "core/widgets/app_dropdown.h"
#include "features/toolbox/domain/calculation/length_unit.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QFrame;
class QLabel;
class QToolButton;

namespace velk {

class DashboardController;
class ToolInputs;
class ToolLineEdit;
class ToolResult;

// Reads the converter's value text: white space trimmed at both ends, "," read as ".", then a
// plain decimal number (sign, digits, point, exponent) or a signed "Infinity" or "NaN".
std::optional<double> parseConverterValue(const QString& text);
// The value in the target unit; none without a number or when the result is not finite.
std::optional<double> converterResult(const QString& text, LengthUnit from, LengthUnit to);

// The unit converter: a length typed in one of the nine units, shown in another. The value text
// is the shared input, the units live in the controller, so the card and the full page always
// show the same conversion.
class ConverterTool : public QWidget {
    Q_OBJECT
public:
    ConverterTool(DashboardController* controller, ToolInputs* inputs, bool expanded,
                  QWidget* parent = nullptr);

    // "8.04672 km", or "—" without a result.
    QString figureText() const;
    bool showsInvalidInput() const;
    ToolLineEdit* valueField() const { return m_value; }
    // The unit drop-downs; each shows its unit's symbol.
    AppDropdown<LengthUnit>* fromChooser() const { return m_from; }
    AppDropdown<LengthUnit>* toChooser() const { return m_to; }
    QToolButton* swapButton() const { return m_swap; }
    // The result bar (full page only, while there is a result).
    ToolResult* resultBar() const { return m_result; }

private:
    void refresh();
    void retranslate();
    void restyle();
    AppDropdown<LengthUnit>* makeChooser(const QString& objectName, bool source);

    QPointer<DashboardController> m_controller;
    QPointer<ToolInputs> m_inputs;
    bool m_expanded;

    ToolLineEdit* m_value;
    QLabel* m_fromCaption = nullptr;
    QLabel* m_toCaption = nullptr;
    AppDropdown<LengthUnit>* m_from;
    AppDropdown<LengthUnit>* m_to;
    QToolButton* m_swap;
    QFrame* m_box;
    QLabel* m_boxCaption;
    class ConverterFigure* m_figure;
    QLabel* m_invalid;
    ToolResult* m_result = nullptr;
};

} // namespace velk
