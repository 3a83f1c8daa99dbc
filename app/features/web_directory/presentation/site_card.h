#pragma once

#include "features/web_directory/domain/website.h"

#include <QAbstractButton>
#include <QFrame>

#include <functional>

class QToolButton;

namespace velk {

class ElidedLabel;
class WebsiteFavicon;

// The favourite toggle of a site: outlined heart, filled when selected; disabled without an action.
class SiteFavorite : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kSize = 48;
    explicit SiteFavorite(QWidget* parent = nullptr);
    void setState(bool selected, std::function<void()> onPressed);
    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override { return {kSize, kSize}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_selected = false;
    std::function<void()> m_onPressed;
};

// The small "Unreachable" pill after a site's name, in the error-container colours.
class UnreachablePill : public QWidget {
    Q_OBJECT
public:
    explicit UnreachablePill(QWidget* parent = nullptr);
    QString text() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// One listed site: icon, name, description, the open button and (not for cited sources) the
// favourite toggle. A click anywhere else opens its details.
class SiteCard : public QFrame {
    Q_OBJECT
public:
    struct State {
        bool favorite = false;
        bool canFavorite = false;
        bool unreachable = false;
        // Unread feed entries, shown as a badge on the icon.
        int unread = 0;
        // The updates view lists feeds: the description gives way to the feed lines.
        bool updatesView = false;
        // "Unread · title" or "Latest · title"; empty without kept entries.
        QString latest;
        // The language whose description shows; the one the card was made with when empty.
        QString languageCode;
    };

    SiteCard(Website site, bool isSource, const QString& languageCode, QWidget* parent = nullptr);

    const Website& website() const { return m_site; }
    bool isSource() const { return m_isSource; }
    void setState(const State& state);
    // Set by the page.
    std::function<void()> onOpenDetails;
    std::function<void()> onOpenInBrowser;
    std::function<void()> onFavorite;

    ElidedLabel* description() const { return m_description; }
    SiteFavorite* favoriteButton() const { return m_favorite; }
    QToolButton* openButton() const { return m_open; }
    bool showsUnreachable() const;
    QString title() const;
    // The feed line shown under the name (latest entry or "no updates"), empty when none is.
    QString latestText() const;
    // The count on the icon's badge; 0 without a badge.
    int unreadBadge() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void restyle();
    void placeIdentity();
    void placeBadge();
    void showDescription(const QString& languageCode);

    Website m_site;
    bool m_isSource;
    // The icon and the texts.
    QWidget* m_identity;
    WebsiteFavicon* m_icon;
    ElidedLabel* m_name;
    UnreachablePill* m_pill;
    ElidedLabel* m_description;
    ElidedLabel* m_noUpdates;
    ElidedLabel* m_latest;
    QWidget* m_badge = nullptr;
    int m_unread = 0;
    QToolButton* m_open;
    SiteFavorite* m_favorite = nullptr;
    bool m_restyling = false;
    QString m_languageCode;
};

} // namespace velk
