#pragma once

#include "core/design/app_icons.h"
#include "features/environment/domain/dashboard_location.h"
#include "features/toolbox/domain/clock/clock_region.h"

#include <QFrame>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;
class QGridLayout;
class QLabel;
class QVBoxLayout;

namespace velk {

class AppDropdownBase;
class ElidedLabel;
class FlowLayout;
class IconView;
class WorldClockDial;
class WorldClockFlag;

// The corner ribbon's geometry: inset a, side b, indent c and band thickness t.
struct ClockRibbonGeometry {
    qreal a = 0, b = 0, c = 0, t = 0;
};
// The ribbon for a label of this laid-out size, or none when its side passes 80 or it leaves less
// than scale(68) of the available width.
std::optional<ClockRibbonGeometry> measureClockRibbon(const QSizeF& labelSize, qreal available,
                                                      qreal textScale);

// The width from which the work information stands in two columns: 2 × scale(130) + 12.
qreal workInfoTwoColumnMinWidth(qreal textScale);

// A small chip: an icon and a text on a rounded background.
class ClockLabel : public QWidget {
    Q_OBJECT
public:
    ClockLabel(AppIcon icon, QWidget* parent = nullptr);
    void setContent(AppIcon icon, const QString& text, const QColor& foreground, const QColor& background,
                    std::optional<Qt::LayoutDirection> direction = std::nullopt);
    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    IconView* m_icon;
    QLabel* m_text;
    QColor m_background;
};

// The "Local" band across the current card's top-start corner.
class ClockCornerRibbon : public QWidget {
    Q_OBJECT
public:
    explicit ClockCornerRibbon(QWidget* parent = nullptr);
    void setContent(const QString& label, const ClockRibbonGeometry& geometry);
    QString label() const { return m_label; }
    const ClockRibbonGeometry& geometry() const { return m_geometry; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_label;
    ClockRibbonGeometry m_geometry;
};

// Office hours, work status, today's holiday and the contact advice of a place.
class WorkInfo : public QWidget {
    Q_OBJECT
public:
    explicit WorkInfo(QWidget* parent = nullptr);
    void setContent(const ClockRegion& region, const WallTime& time, qreal width);
    // The four values as shown, in order.
    QStringList values() const;
    bool twoColumns() const { return m_twoColumns; }

private:
    struct Item {
        IconView* icon;
        ElidedLabel* label;
        ElidedLabel* value;
        QWidget* box;
    };
    QGridLayout* m_grid;
    QList<Item> m_items;
    bool m_twoColumns = false;
};

// What one card shows; the panel makes these at every tick.
struct ClockCardModel {
    std::optional<WorldClockCity> city;
    ClockRegion region;
    WallTime time;
    bool compact = false;
    bool isCurrent = false;
    qreal width = 0; // the content width the grid gives the card
    bool sideBySide = false;
    std::function<void(WorldClockCity)> onCityChanged;
    std::optional<DashboardLocation> place;
};

// One clock of the world clock panel: the place's header, its time, full date, offset and
// day-or-night chips, and in the full form the dial and the work information.
class ClockCard : public QFrame {
    Q_OBJECT
public:
    explicit ClockCard(ClockCardModel model, QWidget* parent = nullptr);
    void setModel(ClockCardModel model);
    // Only the time moved: the readout, the dial and the work line follow it; the rest is redone
    // only when the day, the offset or the light changes with it.
    void setTime(const WallTime& time);
    const ClockCardModel& model() const { return m_model; }

    // For callers and tests.
    QString title() const;
    QString countryText() const;
    // Whether the country stands on a line of its own under the title (it did not fit beside it).
    bool countryOnOwnLine() const;
    QString timeText() const;
    QString dateText() const;
    QString offsetText() const;
    QString lightText() const;
    QString coordinatesText() const;
    bool hasFlag() const;
    bool hasPicker() const;
    bool hasRibbon() const;
    bool hasLocalChip() const;
    AppDropdownBase* picker() const { return m_picker; }
    WorldClockDial* dial() const { return m_dial; }
    WorkInfo* workInfo() const { return m_workInfo; }
    ClockCornerRibbon* ribbon() const { return m_ribbon; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Border;
    void build();
    void refresh();
    void restyle();
    void placeOverlays();
    void placeCountry();
    // The width of the column beside the dial (or under it) that the header and the time stand in.
    qreal readoutWidth() const;

    ClockCardModel m_model;
    QVBoxLayout* m_column = nullptr;
    ClockLabel* m_localChip = nullptr;
    QWidget* m_headerFace = nullptr;
    AppDropdownBase* m_picker = nullptr;
    QWidget* m_headerHost = nullptr;
    QBoxLayout* m_headerHostLayout = nullptr;
    WorldClockFlag* m_flag = nullptr;
    ElidedLabel* m_title = nullptr;
    ElidedLabel* m_country = nullptr;
    ElidedLabel* m_countryLine = nullptr;
    IconView* m_dropIcon = nullptr;
    QLabel* m_coordinates = nullptr;
    QWidget* m_titleRow = nullptr;
    QLabel* m_time = nullptr;
    QLabel* m_date = nullptr;
    ClockLabel* m_offset = nullptr;
    ClockLabel* m_light = nullptr;
    QBoxLayout* m_faceRow = nullptr;
    WorldClockDial* m_dial = nullptr;
    QFrame* m_divider = nullptr;
    WorkInfo* m_workInfo = nullptr;
    ClockCornerRibbon* m_ribbon = nullptr;
    Border* m_border = nullptr;
    std::optional<ClockRibbonGeometry> m_ribbonGeometry;
    QString m_titleText;
    QString m_countryText;
    QString m_coordinatesText;
};

} // namespace velk
