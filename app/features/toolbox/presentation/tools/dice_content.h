#pragma once

#include "features/toolbox/domain/calculation/dice.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;
class QVBoxLayout;

namespace velk {

class DashboardController;
class DiceCube;

// Reads a modifier as typed: trimmed, a leading U+2212 read as "-", a whole number from −99 to
// 99; none for anything else (never wrapped).
std::optional<int> parseDiceModifier(const QString& text);

// The dice of the newest roll as cubes with the total, on a raised, rounded panel; a new roll
// tumbles them for 620 ms, or shows at once when motion is reduced.
class DiceTray : public QWidget {
    Q_OBJECT
public:
    static constexpr int rollMilliseconds = 620;

    DiceTray(bool expanded, QWidget* parent = nullptr);

    // `count` tells a new roll from an equal earlier one.
    void setRoll(const std::optional<DiceRoll>& roll, quint64 count);
    bool animating() const;
    QList<DiceCube*> cubes() const;
    QLabel* totalLabel() const { return m_total; }
    // The raised, rounded panel the dice and texts stand on, inside the strip its shadow needs.
    QRectF panelRect() const;
    // The dice, and the column of caption, total and rule beside or under them.
    QWidget* diceGroup() const { return m_dice; }
    QWidget* textGroup() const { return m_texts; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void styleTotal();
    void showMotion(double value);

    bool m_expanded;
    std::optional<DiceRoll> m_roll;
    std::optional<DiceRoll> m_previous;
    quint64 m_count = 0;
    bool m_shown = false;
    QVariantAnimation* m_motion;
    QWidget* m_dice;
    QWidget* m_texts;
    QLabel* m_caption;
    QLabel* m_total;
    QLabel* m_rule;
};

// The dice tool: count and sides, the roll rules and modifier on the full page, the tray, Roll,
// and on the full page the result bar and the recent rolls. All dice state is the controller's.
class DiceContent : public QWidget {
    Q_OBJECT
public:
    using UseInAssistant = std::function<void(const QString& text)>;

    DiceContent(DashboardController* controller, bool expanded, UseInAssistant onUseInAssistant = {},
                QWidget* parent = nullptr);

    DiceTray* tray() const { return m_tray; }
    QPushButton* rollButton() const { return m_roll; }
    QPushButton* modifierButton() const { return m_modifier.data(); }
    QLabel* notationLine() const { return m_notation.data(); }
    QWidget* body() const { return m_body.data(); }
    // The modifier dialog, opened with open(); none while closed.
    QDialog* modifierDialog() const { return m_dialog.data(); }
    void editModifier();

private:
    void rebuild();
    bool enabled() const;

    QPointer<DashboardController> m_controller;
    bool m_expanded;
    UseInAssistant m_onUseInAssistant;
    QVBoxLayout* m_column;
    QPointer<QWidget> m_body;
    QPointer<QWidget> m_after;
    DiceTray* m_tray;
    QPushButton* m_roll;
    QPointer<QPushButton> m_modifier;
    QPointer<QLabel> m_notation;
    QPointer<QDialog> m_dialog;
    bool m_rulesOpen = false;
    bool m_recentOpen = false;
};

} // namespace velk
