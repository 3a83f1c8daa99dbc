#pragma once

#include "features/wisdom/domain/zodiac.h"
#include "features/wisdom/presentation/zodiac_content.h"

#include <QLabel>
#include <QPointer>
#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace velk {

class DashboardController;
class ToolResult;
class ZodiacWheel;

// The parts of the zodiac page that follow its state: both possible signs, the basis card and the
// reading (or the activity while it is prepared). Each is rebuilt only when what it shows changed,
// and read back through the page's accessors. The page owns it and outlives it.
class ZodiacReadingViews {
public:
    // Where the parts go: the page's column, the birth card, the slot in it for both signs, and the
    // period row the reading follows.
    struct Places {
        QVBoxLayout* column = nullptr;
        QWidget* birthCard = nullptr;
        QVBoxLayout* signsSlot = nullptr;
        QWidget* periodRow = nullptr;
    };

    ZodiacReadingViews(ZodiacContent* page, Places places, QPointer<DashboardController> controller,
                       ZodiacContent::UseInAssistant useInAssistant);

    void rebuildSigns();
    void rebuildBasis();
    void rebuildReading();
    // Rebuilds every part on the next refresh (texts or theme changed).
    void invalidate();

    QWidget* bothSigns() const { return m_bothSigns.data(); }
    QLabel* sunSignLine() const { return m_sunSign.data(); }
    QLabel* instantLine() const { return m_instantLine.data(); }
    QLabel* keyLine() const { return m_keyLine.data(); }
    QWidget* basis() const { return m_basis.data(); }
    QWidget* activity() const { return m_activity.data(); }
    QWidget* readingView() const { return m_reading.data(); }
    QLabel* periodDates() const { return m_periodDates.data(); }
    ToolResult* resultBar() const;
    ZodiacWheel* wheel() const;

private:
    QWidget* buildReading(const ZodiacReading& reading);

    ZodiacContent* m_page;
    Places m_places;
    QPointer<DashboardController> m_controller;
    ZodiacContent::UseInAssistant m_useInAssistant;

    QPointer<QWidget> m_bothSigns;
    QString m_signsKey;
    QPointer<QWidget> m_basis;
    QString m_basisKey;
    QPointer<QLabel> m_sunSign;
    QPointer<QLabel> m_instantLine;
    QPointer<QLabel> m_keyLine;
    QPointer<QWidget> m_activity;
    QPointer<QWidget> m_reading;
    QString m_readingKey;
    QPointer<QLabel> m_periodDates;
    QPointer<ToolResult> m_resultBar;
    QPointer<ZodiacWheel> m_wheel;
};

} // namespace velk
