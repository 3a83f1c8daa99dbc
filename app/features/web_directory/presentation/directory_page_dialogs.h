#pragma once

#include "features/web_directory/domain/website.h"
#include "features/web_directory/domain/website_link_collection.h"
#include "features/web_directory/domain/website_update.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

namespace velk {

class DirectoryPage;
struct DirectoryPageInputs;
struct DirectoryPageServices;

// The directory's pages and dialogs: a site's details page, the editor, deleting a site or a cited
// source, handing a site to the assistant, the import and the article reader. The page owns it and
// hands it out; it reads the page's state through the page and saves through DirectoryPage::persist.
class DirectoryPageDialogs {
public:
    // `inputs` and `services` are the page's own; `alive` turns false when the page goes, so a step
    // that resumes later stops.
    DirectoryPageDialogs(DirectoryPage* page, const DirectoryPageInputs& inputs,
                         const DirectoryPageServices& services, std::shared_ptr<bool> alive);

    // Pushes the site's details page, which follows the page's state; refreshes its feed when due.
    QCoro::Task<> open(Website site, bool isSource);
    QCoro::Task<> addWebsite();
    QCoro::Task<> edit(QPointer<QWidget> context, std::optional<Website> website);
    QCoro::Task<> deleteWebsite(Website website, QPointer<QWidget> context);
    QCoro::Task<> removeSource(Website website, QPointer<QWidget> context);
    QCoro::Task<> useInAssistant(Website website);
    QCoro::Task<> importWebsites(QPointer<QWidget> context);
    // Stores the links that are new as own sites after the current ones; gives how many were
    // new, or none when storing them failed.
    QCoro::Task<std::optional<int>> saveImportedLinks(QList<WebsiteCollectedLink> links,
                                                      QPointer<QWidget> context);
    // Marks the entry read and opens it in the reader.
    void readArticle(QWidget* context, Website site, WebsiteUpdate update);

private:
    Website siteShownFor(const Website& given) const;
    QCoro::Task<> refreshWhenDue(Website site, QPointer<QWidget> details);

    DirectoryPage* m_page;
    const DirectoryPageInputs& m_inputs;
    const DirectoryPageServices& m_services;
    std::shared_ptr<bool> m_alive;
};

} // namespace velk
