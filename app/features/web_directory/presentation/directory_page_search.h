#pragma once

#include "core/widgets/app_dropdown.h"
#include "features/web_directory/domain/website.h"
#include "features/web_directory/presentation/directory_page.h"
#include "l10n/app_localizations.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>

class QLineEdit;
class QToolButton;
class QWidget;

namespace velk {

// The directory's search: matching sites against the search text, the filter menu of views and
// categories, and handing the text to a web search engine. The page owns it; choosing in the menu
// changes the page through its public operations.
class DirectoryPageSearch {
public:
    using SearchEngine = DirectoryPage::SearchEngine;

    // The page's own filter button, search field and web-search button.
    struct Controls {
        QToolButton* filter = nullptr;
        QLineEdit* search = nullptr;
        QToolButton* webSearch = nullptr;
    };

    DirectoryPageSearch(DirectoryPage* page, Controls controls, const DirectoryPageServices& services);

    // The web-search address of an engine for a text; the value is percent-encoded here, "+" too.
    static QUrl searchAddress(SearchEngine engine, const QString& text);
    static QString engineLabel(SearchEngine engine);
    // The public list of the most visited websites.
    static QUrl rankingAddress();
    // Whether the site matches the query, with the labels of this catalog and this language.
    static bool matches(const Website& site, const QString& query, const AppLocalizations& texts,
                        const QString& languageCode);

    // The filter menu's entries as they would be listed now: text and whether checked (a divider
    // has no text).
    QList<QPair<QString, bool>> filterEntries() const;
    // The filter menu while it is open, else none.
    QWidget* filterMenu() const { return m_filterMenu; }
    void openFilterMenu();
    void openEngineMenu();
    void openWebSearch(SearchEngine engine);
    void openRanking();

private:
    // A line of the filter menu and what choosing it does (nothing for a divider).
    struct FilterItem {
        AppMenuEntry entry;
        std::function<void()> choose;
    };
    QList<FilterItem> filterItems() const;

    DirectoryPage* m_page;
    Controls m_controls;
    const DirectoryPageServices& m_services;
    QPointer<QWidget> m_filterMenu;
};

} // namespace velk
