#pragma once

#include "core/widgets/navigation_entry.h"
#include "features/ai/presentation/ai_full_page.h"

#include <QUrl>

#include <functional>

namespace velk {

// One row of the user centre's card: leading icon, title and a chevron to the trailing side;
// the whole row opens its page.
class UserCenterEntry : public NavigationEntry {
    Q_OBJECT
public:
    explicit UserCenterEntry(AppIcon icon, QWidget* parent = nullptr)
        : NavigationEntry(icon, Frame::rowInCard, parent)
    {
    }
};

// "My settings": one card of three entries (privacy, app updates, discovery settings), each
// opening its page as a full page on top. Takes nothing back from them.
class UserCenterPage : public AiFullPage {
    Q_OBJECT
public:
    struct Services {
        // Opens an outside address in the browser; the privacy page's link uses it.
        std::function<void(QWidget* context, const QUrl& address)> openWebsite;
        std::function<QWidget*()> appUpdatePage;
        // Bound by the home page to its discovery controller.
        std::function<QWidget*()> discoverySettingsPage;
    };
    enum class Entry { privacy, appUpdates, discoverySettings };

    explicit UserCenterPage(Services services, QWidget* parent = nullptr);

    // The entries in their shown order.
    QList<UserCenterEntry*> entries() const { return m_entries; }
    void open(Entry entry);

private:
    void retranslate();

    Services m_services;
    QList<UserCenterEntry*> m_entries;
};

} // namespace velk
