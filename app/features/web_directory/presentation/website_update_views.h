#pragma once

#include "features/web_directory/domain/website.h"
#include "features/web_directory/domain/website_update.h"

#include <QFrame>
#include <QPointer>
#include <QTimeZone>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace velk {

class AppHeading;
class ElidedLabel;
class WebsiteMetadata;
class WebsiteUpdates;

// The state of the feed checks for some sites: a progress bar while a refresh runs, the latest
// check among them, a line when one of them failed and a line while the record cannot be saved.
// Hidden when none of these applies.
class UpdateStatus : public QWidget {
    Q_OBJECT
public:
    explicit UpdateStatus(QWidget* parent = nullptr);

    void setState(const WebsiteUpdates* updates, const QList<Website>& sites);

    QProgressBar* progressBar() const { return m_progress; }
    // The visible lines' texts, empty when a line is hidden.
    QString lastRefreshText() const;
    QString failureText() const;
    QString saveFailedText() const;

private:
    void restyle();

    QProgressBar* m_progress;
    WebsiteMetadata* m_lastRefresh;
    QLabel* m_failure;
    QLabel* m_saveFailed;
};

// The head of a site's feed section: the heading, one button that refreshes the site or cancels
// whatever refresh runs, and the status of this one site.
class UpdateControls : public QWidget {
    Q_OBJECT
public:
    explicit UpdateControls(QWidget* parent = nullptr);

    void setState(const WebsiteUpdates* updates, const Website& site);
    std::function<void()> onRefresh;
    std::function<void()> onCancel;

    QPushButton* button() const { return m_button; }
    UpdateStatus* status() const { return m_status; }
    bool showsCancel() const { return m_cancel; }

private:
    void restyle();

    QPushButton* m_button;
    UpdateStatus* m_status;
    bool m_cancel = false;
};

// One feed entry: title, publication time and unread mark, summary, and the way to the reader.
// The whole card opens the entry.
class UpdateCard : public QFrame {
    Q_OBJECT
public:
    // The publication time is shown in `zone`.
    UpdateCard(WebsiteUpdate update, const QTimeZone& zone, QWidget* parent = nullptr);

    const WebsiteUpdate& update() const { return m_update; }
    std::function<void()> onTap;

    QString titleText() const;
    // The texts of the metadata row, in order.
    QStringList metadataTexts() const;
    QString summaryText() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void restyle();

    WebsiteUpdate m_update;
    AppHeading* m_title;
    QList<WebsiteMetadata*> m_metadata;
    ElidedLabel* m_summary = nullptr;
    QLabel* m_readFull;
    bool m_restyling = false;
};

} // namespace velk
