#pragma once

#include "features/toolbox/presentation/tools/calculator_keypad.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;

namespace velk {

class CalculatorReadout;
class Clipboard;
class DashboardController;
class TextModel;
class ToolLineEdit;
class ToolResult;
struct CalculatorHistoryEntry;

// The calculator tool: on a card the field, the readout and Calculate; on the full page also the
// toolbar, the keypads and the result actions. The text is the shared input and the calculation,
// angle, last answer and memory are the controller's, so this screen keeps only what it shows.
class CalculatorContent : public QWidget {
    Q_OBJECT
public:
    using UseInAssistant = std::function<void(const QString& text)>;

    CalculatorContent(DashboardController* controller, TextModel* expression, bool expanded,
                      std::function<void()> onOpenConverter, UseInAssistant onUseInAssistant,
                      std::shared_ptr<Clipboard> clipboard, QWidget* parent = nullptr);

    // What the readout shows now: the number text and whether it is a result (else a preview).
    QString readoutText() const;
    bool readoutIsResult() const;
    // The field's error text, empty when there is none.
    QString errorText() const;
    bool showScientific() const { return m_showScientific; }
    bool showResultActions() const { return m_showResultActions; }
    KeypadGroup group() const { return m_group; }

    ToolLineEdit* field() const { return m_field; }
    QPushButton* calculateButton() const { return m_calculate; }
    QToolButton* moreButton() const { return m_more; }
    ToolResult* resultBar() const { return m_resultBar; }
    QPushButton* copyButton() const { return m_copy; }
    QPushButton* scientificButton() const { return m_scientific; }
    QToolButton* historyButton() const { return m_history; }
    QToolButton* converterButton() const { return m_converter; }
    QPushButton* angleButton() const { return m_angle; }
    QPushButton* groupButton() const { return m_groupButton; }
    CalculatorKeypad* keypad() const { return m_keypad; }

    // The screen's operations, for the keys and for tests.
    void submit();
    void clear();
    void edit(const QString& text, bool backspace = false, const QString& suffix = {});
    void setGroup(KeypadGroup group);
    void toggleScientific();
    void openHistory();
    void copyExpression();
    // What the history page gives back when an entry was chosen.
    void applyHistoryEntry(const CalculatorHistoryEntry& entry);

private:
    static QCoro::Task<> awaitHistoryWrite(QPointer<CalculatorContent> self, QCoro::Task<> write);
    static QCoro::Task<> copyText(QPointer<CalculatorContent> self, std::shared_ptr<Clipboard> clipboard,
                                  QString text);
    void refresh();
    void invalidate();
    void retranslate();
    void restyle();
    void memoryAdd(bool subtract);
    QWidget* buildToolbar();
    void scrollInputIntoView();

    QPointer<DashboardController> m_controller;
    QPointer<TextModel> m_expression;
    bool m_expanded;
    std::function<void()> m_onOpenConverter;
    std::shared_ptr<Clipboard> m_clipboard;

    bool m_showScientific = false;
    bool m_showResultActions = false;
    KeypadGroup m_group = KeypadGroup::functions;

    QWidget* m_inputColumn;
    QLabel* m_caption;
    ToolLineEdit* m_field;
    QLabel* m_error;
    QToolButton* m_more = nullptr;
    CalculatorReadout* m_readout;
    QWidget* m_actions = nullptr;
    ToolResult* m_resultBar = nullptr;
    QPushButton* m_copy = nullptr;
    QPushButton* m_calculate = nullptr;
    QPushButton* m_scientific = nullptr;
    QToolButton* m_history = nullptr;
    QToolButton* m_converter = nullptr;
    QPushButton* m_angle = nullptr;
    QPushButton* m_groupButton = nullptr;
    CalculatorKeypad* m_keypad = nullptr;
};

} // namespace velk
