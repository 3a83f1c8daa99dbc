#pragma once

#include "core/design/app_icons.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

namespace velk {

class ElidedLabel;
class ResponsiveMasonry;
struct AppTheme;

// One value of the position card: its label (with an optional icon) over the value. A
// highlighted reading sits on a primary tint and always writes its value left to right.
class LocationReading : public QWidget {
    Q_OBJECT
public:
    LocationReading(const QString& label, const QString& value, std::optional<AppIcon> icon = std::nullopt,
                    bool highlight = false, QWidget* parent = nullptr);

    QString label() const;
    QString value() const;
    bool highlighted() const { return m_highlight; }
    // The narrowest the tile may be with no word of its label or value cut, in the theme's styles.
    int wholeWordsWidth(const AppTheme& theme) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void restyle();

    bool m_highlight;
    IconView* m_icon = nullptr;
    ElidedLabel* m_label;
    QLabel* m_value;
};

// Readings in masonry columns: as many as fit at 88 pixels (scaled with the text) up to a maximum,
// and no narrower than the widest word of a reading needs, so no label is cut inside a word.
class LocationGrid : public QWidget {
    Q_OBJECT
public:
    LocationGrid(QList<LocationReading*> readings, int maxColumns, QWidget* parent = nullptr);

    QList<LocationReading*> readings() const { return m_readings; }
    ResponsiveMasonry* masonry() const { return m_masonry; }

private:
    void fitTileWidth();

    QList<LocationReading*> m_readings;
    ResponsiveMasonry* m_masonry;
};

// A short label on a small neutral rounded background.
class LocationBadge : public QWidget {
    Q_OBJECT
public:
    explicit LocationBadge(const QString& text, QWidget* parent = nullptr);
    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_text;
};

} // namespace velk
