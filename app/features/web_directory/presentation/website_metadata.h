#pragma once

#include "core/design/app_icons.h"
#include "core/time/instant.h"

#include <QTimeZone>
#include <QWidget>

class QLabel;

namespace velk {

// A small icon and a line of text side by side (site name, date), in the primary colour when
// emphasised, else in the muted on-surface-variant colour. The text is shown as plain text.
class WebsiteMetadata : public QWidget {
    Q_OBJECT
public:
    WebsiteMetadata(AppIcon icon, const QString& text, bool emphasis = false, QWidget* parent = nullptr);
    // The same row with a filled dot in place of the icon (an unread mark).
    static WebsiteMetadata* dot(const QString& text, bool emphasis = false, QWidget* parent = nullptr);
    QString text() const;
    void setText(const QString& text);

private:
    void restyle();
    AppIcon m_icon;
    bool m_emphasis;
    bool m_dot = false;
    QLabel* m_iconLabel;
    QLabel* m_text;
};

// The instant in `zone` (the local zone of the page's clock) as the locale's short date, a blank
// and its time of day, in the 24-hour form when the platform prefers it.
QString websiteDateTime(const Instant& time, const QTimeZone& zone);

} // namespace velk
