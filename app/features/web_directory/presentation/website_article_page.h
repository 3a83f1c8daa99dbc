#pragma once

#include "features/web_directory/data/website_article_client.h"
#include "features/web_directory/domain/website_update.h"
#include "features/web_directory/presentation/open_website.h"

#include <QTimeZone>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace velk {

class ArticleText;
class ElidedLabel;

// The directory's reader for one feed entry: the title, the site and date, a link to the original
// and the article, which is the entry's own body when the feed carried it and otherwise fetched
// from the entry's page (never for an address the preview rule refuses). Closing the page
// cancels the fetch.
class WebsiteArticlePage : public QWidget {
    Q_OBJECT
public:
    enum class ArticleState { pending, arrived, unavailable, refused };

    // The publication time is shown in `zone`, the local zone of the page's clock.
    WebsiteArticlePage(
        WebsiteUpdate entry, QString siteName, WebsiteLinkServices links, QTimeZone zone,
        std::unique_ptr<WebsiteArticleClient> client = std::make_unique<WebsiteArticleClient>(),
        QWidget* parent = nullptr);
    ~WebsiteArticlePage() override;

    // For tests and for finding what is shown.
    ArticleState articleState() const { return m_state; }
    QString articleText() const { return m_text; }
    QLabel* statusLabel() const { return m_status; }
    QProgressBar* progressBar() const { return m_progress; }
    QPushButton* retryButton() const { return m_retry; }
    QWidget* summarySection() const { return m_summarySection; }
    QWidget* openOriginal() const { return m_openOriginal; }
    QSize sizeHint() const override { return {720, 640}; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startFetch();
    void showState();
    void restyle();
    void placeColumn();
    void goBack();

    WebsiteUpdate m_entry;
    QString m_siteName;
    WebsiteLinkServices m_links;
    std::unique_ptr<WebsiteArticleClient> m_client;
    ArticleState m_state = ArticleState::pending;
    QString m_text;
    quint64 m_generation = 0;

    QToolButton* m_back = nullptr;
    ElidedLabel* m_title = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_body = nullptr;
    QWidget* m_openOriginal = nullptr;
    QWidget* m_divider = nullptr;
    QWidget* m_area = nullptr;
    QVBoxLayout* m_areaLayout = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_retry = nullptr;
    QWidget* m_summarySection = nullptr;
    ArticleText* m_article = nullptr;
};

} // namespace velk
