#pragma once

#include "shell/home/home_destination.h"
#include "shell/home/home_neighbours.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QToolButton;

namespace velk {

class DashboardController;
class ElidedLabel;

// The home page's top bar: the title of the shown destination at the start, then the actions in
// a fixed order (tool search and more tools on the toolbox, the theme and language buttons, and
// add website on the web directory).
class HomeAppBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDefaultHeight = 56;

    struct Parts {
        DashboardController* dashboard = nullptr;
        // The directory's add-site action; the add button runs it and is disabled while none.
        OptionalActionValue* addAction = nullptr;
        // The toolbox's own title and the bar height it needs; without them the label stands.
        QWidget* toolboxTitle = nullptr;
        std::function<int(const QWidget* context)> toolboxBarHeight;
        QWidget* themeButton = nullptr;
        QWidget* languageButton = nullptr;
        // Without them the buttons stay disabled.
        std::function<void()> searchTools;
        std::function<void()> moreTools;
    };

    explicit HomeAppBar(Parts parts, QWidget* parent = nullptr);

    void setDestination(HomeDestination destination);
    HomeDestination destination() const { return m_destination; }

    // The title shown now: the toolbox's own title widget, or the heading.
    QWidget* titleWidget() const;
    // The heading's text (the shown destination's label).
    QString headingText() const;
    QColor background() const;

    QToolButton* toolSearchButton() const { return m_search; }
    QToolButton* moreToolsButton() const { return m_more; }
    QToolButton* addWebsiteButton() const { return m_add; }
    QWidget* themeButton() const { return m_parts.themeButton; }
    QWidget* languageButton() const { return m_parts.languageButton; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QToolButton* makeAction(const QString& name, const std::function<void()>& onClick);
    void refresh();
    void refreshEnabled();
    void retranslate();
    void restyle();

    Parts m_parts;
    HomeDestination m_destination = HomeDestination::toolbox;
    ElidedLabel* m_heading;
    QToolButton* m_search;
    QToolButton* m_more;
    QToolButton* m_add;
};

} // namespace velk
