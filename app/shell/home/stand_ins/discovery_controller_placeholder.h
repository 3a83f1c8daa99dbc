#pragma once

#include <QList>
#include <QObject>
#include <QString>

namespace velk {

// Stands in for product discovery's controller until that feature arrives: it keeps what the home
// page tells it (foreground, locale, load, dispose) and does no work of its own. The record of
// foreground calls lets tests see the lifecycle reports.
class DiscoveryControllerPlaceholder : public QObject {
    Q_OBJECT
public:
    explicit DiscoveryControllerPlaceholder(QObject* parent = nullptr);

    // Marks the controller loaded; nothing is stored yet to read.
    void load();
    bool loaded() const { return m_loaded; }
    int loadCalls() const { return m_loadCalls; }

    // Unchanged values are ignored, as the real controller does.
    void setForeground(bool foreground);
    bool foreground() const { return m_foreground; }
    // Every value that was taken, in order.
    const QList<bool>& foregroundChanges() const { return m_foregroundChanges; }

    void setLocale(const QString& languageTag);
    const QString& locale() const { return m_locale; }

    void dispose();
    bool disposed() const { return m_disposed; }

signals:
    void changed();

private:
    bool m_loaded = false;
    int m_loadCalls = 0;
    bool m_foreground = false;
    QList<bool> m_foregroundChanges;
    QString m_locale = QStringLiteral("en");
    bool m_disposed = false;
};

} // namespace velk
