#pragma once

#include "features/web_directory/domain/website.h"
#include "features/web_directory/domain/website_update.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QToolButton;
class QPushButton;
class QMenu;
class QVBoxLayout;

namespace velk {

class ElidedLabel;
class SiteFavorite;
class UpdateCard;
class UpdateControls;
class WebsiteUpdates;

// A description cut after two lines, with a button that shows the rest when there is more.
class SiteDescription : public QWidget {
    Q_OBJECT
public:
    explicit SiteDescription(const QString& text, QWidget* parent = nullptr);
    void setText(const QString& text);
    bool isExpanded() const { return m_expanded; }
    // Whether the text needs more than two lines at the current width.
    bool needsMoreLines() const;
    ElidedLabel* label() const { return m_label; }
    QPushButton* toggle() const { return m_toggle; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void sync();

    ElidedLabel* m_label;
    // Measures the two-line layout whatever is shown.
    ElidedLabel* m_probe;
    QPushButton* m_toggle;
    bool m_expanded = false;
};

// The full page of one site: its description and address, the latest entries of its feed, the
// region note of catalogue entries, and a menu to copy, hand to the assistant, edit or delete.
class WebsiteDetails : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 720;
    static constexpr auto kCheckedDate = "2026-12-01";

    struct Inputs {
        Website website;
        bool isSource = false;
        bool favorite = false;
        std::function<void()> onFavorite;
        std::function<void()> onEdit;
        std::function<void()> onDelete;
        std::function<void()> onOpen;
        std::function<void()> onUseInAssistant;
        std::function<void()> onCopy;
        std::function<void()> onOpenSource;
        QString languageCode;
        // The page's feed entries; the feed section needs them and a site with a feed address.
        const WebsiteUpdates* updates = nullptr;
        std::function<void()> onRefresh;
        std::function<void()> onCancelRefresh;
        std::function<void(const WebsiteUpdate&)> onReadArticle;
    };

    enum class Action { copy, assistant, edit, remove };

    explicit WebsiteDetails(Inputs inputs, QWidget* parent = nullptr);
    void setInputs(Inputs inputs);
    const Inputs& inputs() const { return m_inputs; }

    // Set by the page: closes the details.
    std::function<void()> onBack;

    QString titleText() const;
    SiteFavorite* favoriteButton() const { return m_favorite; }
    QToolButton* menuButton() const { return m_more; }
    // The menu's entries as they stand now (label, enabled), for tests and the menu itself.
    QList<std::tuple<Action, QString, bool>> menuEntries() const;
    void runAction(Action action);
    SiteDescription* description() const { return m_description; }
    // The availability text of a catalogue entry, empty otherwise.
    QString regionText() const;
    QWidget* addressLink() const { return m_link; }
    // The feed section's parts; none for a site without a feed.
    UpdateControls* updateControls() const { return m_controls; }
    QList<UpdateCard*> updateCards() const;
    QString noUpdatesText() const;

private:
    void rebuildBody();
    void syncFeed();
    void openMenu();

    Inputs m_inputs;
    QToolButton* m_back;
    ElidedLabel* m_title;
    SiteFavorite* m_favorite;
    QToolButton* m_more;
    QVBoxLayout* m_body;
    QWidget* m_bodyWidget = nullptr;
    SiteDescription* m_description = nullptr;
    QWidget* m_link = nullptr;
    ElidedLabel* m_region = nullptr;
    UpdateControls* m_controls = nullptr;
    ElidedLabel* m_noUpdates = nullptr;
    QVBoxLayout* m_cardsLayout = nullptr;
    QList<QPointer<UpdateCard>> m_cards;
    QList<WebsiteUpdate> m_shownEntries;
};

} // namespace velk
