#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <iterator>
#include <optional>

class QBoxLayout;
class QLabel;
class QPushButton;

namespace velk {

// The scientific key group shown beside the basic keys.
enum class KeypadGroup { functions, advanced, memory };
inline constexpr KeypadGroup allKeypadGroups[] = {KeypadGroup::functions, KeypadGroup::advanced,
                                                  KeypadGroup::memory};
QString keypadGroupLabel(KeypadGroup group);

// The calculator page's keys: the basic keys always, and one scientific group when asked. The
// keys change nothing themselves; they call back into the screen, which owns the field and talks
// to the controller. Keys never take the focus, so the field keeps its cursor.
class CalculatorKeypad : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        // A key press on the field: text to insert, backspace, and the suffix a call closes with.
        std::function<void(const QString& text, bool backspace, const QString& suffix)> edit;
        std::function<void()> clear;
        std::function<void()> submit;
        std::function<void()> memoryClear;
        // Adds the shown result to the memory (negated for M−).
        std::function<void(bool subtract)> memoryAdd;
    };

    // What decides which keys work.
    struct State {
        bool showScientific = false;
        KeypadGroup group = KeypadGroup::functions;
        std::optional<double> result;
        std::optional<double> answer;
        std::optional<double> memory;
    };

    explicit CalculatorKeypad(Actions actions, QWidget* parent = nullptr);

    void setState(const State& state);
    // The scientific group stands beside the basic keys (else above them).
    bool sideBySide() const { return m_sideBySide; }
    // The group widget now shown, none while the scientific keys are off.
    QWidget* shownGroup() const;
    QWidget* basicKeys() const { return m_basic; }
    // A scientific group, made now when it has not been shown yet.
    QWidget* group(KeypadGroup which);
    // A key by its label ("7", "sin⁻¹", "M+"); the first such key of the shown groups, or of the
    // groups made so far.
    QPushButton* key(const QString& label) const;
    QPushButton* backspaceKey() const { return m_backspace; }
    // The memory group's line; none until that group is made.
    QLabel* memoryLine() const { return m_memoryLine; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPushButton* makeKey(QWidget* owner, const QString& label, std::function<void()> action,
                         const QString& tooltip = {});
    QPushButton* insertKey(QWidget* owner, const QString& label, const QString& text = {});
    QPushButton* wrappedKey(QWidget* owner, const QString& label, const QString& prefix,
                            const QString& tooltip = {});
    QPushButton* functionKey(QWidget* owner, const QString& label, const QString& name = {});
    QPushButton* answerKey(QWidget* owner);
    QWidget* rows(const QList<QList<QPushButton*>>& keys, QWidget* owner);
    void buildBasic();
    void buildFunctions();
    void buildAdvanced();
    void buildMemory();
    void placeGroups();
    void fitLabels();
    void retranslate();
    void restyle();

    Actions m_actions;
    State m_state;
    bool m_sideBySide = false;
    QBoxLayout* m_layout;
    QWidget* m_basic = nullptr;
    QWidget* m_groups[std::size(allKeypadGroups)] = {};
    QPushButton* m_backspace = nullptr;
    QLabel* m_memoryLine = nullptr;
    QList<QPushButton*> m_answerKeys;
    QList<QPushButton*> m_memoryValueKeys; // MC, MR
    QList<QPushButton*> m_resultKeys;      // M+, M−
    // Tooltip sources, read again when the language changes.
    QList<std::pair<QPushButton*, std::function<QString()>>> m_tooltips;
};

} // namespace velk
