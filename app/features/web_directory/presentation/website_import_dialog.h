#pragma once

#include "features/web_directory/domain/website_import_rule.h"
#include "features/web_directory/domain/website_link_collection.h"
#include "platform/http/http_client.h"

#include <QCoroTask>
#include <QDialog>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;

namespace velk {

class LimitedLineEdit;
class WebsiteCollector;

// Imports sites from a public page of links: the page's address and at least one filter, the
// links collected from it that the directory does not hold yet, handed to `onSave`. Closes with
// the number of saved sites; stays open with a message when nothing was found or saved.
class WebsiteImportDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kSourceLimit = 2000;
    static constexpr int kFilterLimit = 200;
    static constexpr int kMaxWidth = 560;
    // The most sites one import saves (the collector's own cap).
    static constexpr int kMaxSites = 50;

    // Gives the number of sites saved, 0 when none was new, none when storing failed.
    using Save = std::function<QCoro::Task<std::optional<int>>(QList<WebsiteCollectedLink>)>;

    WebsiteImportDialog(QSet<QString> knownLinks, Save onSave, HttpClient http = HttpClient(),
                        QWidget* parent = nullptr);
    ~WebsiteImportDialog() override;

    // Shows the dialog over the context's window (a click beside it does nothing) and completes
    // with the number of saved sites, or none when it was closed.
    static QCoro::Task<std::optional<int>> ask(QWidget* context, QSet<QString> knownLinks, Save onSave,
                                               HttpClient http = HttpClient());

    int savedCount() const { return m_savedCount; }
    bool isBusy() const { return m_collector != nullptr || m_saving; }
    bool isCollecting() const { return m_collector != nullptr; }
    bool isSaving() const { return m_saving; }
    QString message() const;

    LimitedLineEdit* sourceField() const { return m_source; }
    LimitedLineEdit* domainField() const { return m_domain; }
    LimitedLineEdit* pathField() const { return m_path; }
    LimitedLineEdit* keywordField() const { return m_keyword; }
    QPushButton* submitButton() const { return m_submit; }
    QPushButton* cancelButton() const { return m_cancel; }
    QProgressBar* progressBar() const { return m_progress; }
    // The error under a field, empty when it was accepted.
    QString sourceError() const;
    QString domainError() const;
    QString pathError() const;

    QCoro::Task<> submit();

public slots:
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void cancelCollection();
    void setMessage(const QString& message);
    void sync();

    QSet<QString> m_known;
    Save m_onSave;
    HttpClient m_http;
    std::shared_ptr<WebsiteCollector> m_collector;
    bool m_saving = false;
    int m_savedCount = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

    LimitedLineEdit* m_source;
    LimitedLineEdit* m_domain;
    LimitedLineEdit* m_path;
    LimitedLineEdit* m_keyword;
    QLabel* m_sourceError;
    QLabel* m_domainError;
    QLabel* m_pathError;
    QProgressBar* m_progress;
    QLabel* m_message;
    QScrollArea* m_scroll;
    QPushButton* m_cancel;
    QPushButton* m_submit;
};

} // namespace velk
