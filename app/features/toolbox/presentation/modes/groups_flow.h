/*
 * Declares the panel that turns a typed list of names and a chosen group count into result cards,
 * together with the state kept between runs. A run leaves an optional result text, an error text
 * with its problem kind, and a list of cards. Other code reads these through the accessors and can
 * follow resultTextChanged.
 */
#pragma once

#include "features/toolbox/domain/scenario/scenario_drafts.h"

#include <QList>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;

namespace velk {

class IconView;
class LimitedPlainTextEdit;
class PanelBox;
class SecureRandom;
template <typename T> class AppDropdown;

// Balanced groups: names one per line and a number of groups; Create deals the shuffled names
// round-robin, so group sizes differ by at most one. Pressing it again shuffles again.
class GroupsFlow : public QWidget {
    Q_OBJECT
public:
    static constexpr qsizetype namesLimit = 16000;

    GroupsFlow(std::shared_ptr<ScenarioDrafts> drafts, std::shared_ptr<SecureRandom> random,
               QWidget* parent = nullptr);

    std::optional<QString> resultText() const { return m_resultText; }

    LimitedPlainTextEdit* namesField() const { return m_names; }
    AppDropdown<int>* countChooser() const { return m_count; }
    QLabel* namesError() const { return m_error; }
    QPushButton* generateButton() const { return m_generate; }
    // Returns a copy of the list, so later changes to m_cards do not show in it, though its
    // pointers still name the same widgets.
    QList<PanelBox*> groupCards() const { return m_cards; }
    void generate();

signals:
    void resultTextChanged();

private:
    void retranslate();
    void restyle();
    void refresh();
    void rebuildCards();
    void generateErrorText();

    std::shared_ptr<ScenarioDrafts> m_drafts;
    std::shared_ptr<SecureRandom> m_random;
    std::optional<QString> m_resultText;
    QString m_errorText;
    GroupsProblem m_problem = GroupsProblem::none;

    // These pointers have no initialisers, so the constructor must set them before an accessor
    // hands one out.
    QLabel* m_namesLabel;
    LimitedPlainTextEdit* m_names;
    QLabel* m_error;
    QLabel* m_countLabel;
    AppDropdown<int>* m_count;
    QLabel* m_countText;
    IconView* m_countCaret;
    QPushButton* m_generate;
    QWidget* m_groups;
    QList<PanelBox*> m_cards;
};

} // namespace velk
