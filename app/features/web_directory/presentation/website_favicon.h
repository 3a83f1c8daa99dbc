#pragma once

#include "features/web_directory/domain/website.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QWidget>

#include <optional>

namespace velk {

// A site's icon: its own image when its host has a row in the icon table, otherwise a generic
// glyph (one for catalogue entries, another for custom sites and cited sources). The image is
// drawn square at the icon size; while it is being decoded, or when it cannot be loaded, the
// generic glyph stands in, so a missing file never leaves an empty space.
class WebsiteFavicon : public QWidget {
    Q_OBJECT
public:
    static constexpr int defaultSize = 24;

    explicit WebsiteFavicon(const Website& website, QWidget* parent = nullptr);

    void setWebsite(const Website& website);
    void setIconSize(int size);
    int iconSize() const { return m_size; }

    // The icon name of the site's host ("chinanews"), or none without a row.
    static std::optional<QString> iconNameFor(const Website& website);
    // Where the images are read from: set by tests; otherwise "directory" in the application's
    // asset folder (engine::assetFolder).
    static void setDirectory(const QString& path);
    static QString directory();
    // Forgets decoded images (tests that change the folder).
    static void clearCache();

    // What is drawn now, for tests.
    enum class Shown { image, genericSite, uncategorized };
    Shown shown() const;

    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void lookUp();

    Website m_website;
    std::optional<QString> m_iconName;
    int m_size = defaultSize;
};

namespace detail {
// Decodes site images off the UI thread, once per name, and tells every icon when one is ready.
class WebsiteIconImages : public QObject {
    Q_OBJECT
public:
    static WebsiteIconImages& instance();
    // The decoded image; a null image while it loads or when it is missing. Starts the decode.
    QImage image(const QString& name);
    void clear();

signals:
    void decoded(const QString& name);

private:
    enum class State { loading, ready, missing };
    struct Entry {
        State state = State::loading;
        QImage image;
    };
    QHash<QString, Entry> m_entries;
    quint64 m_generation = 0;
};
} // namespace detail

} // namespace velk
