#pragma once

#include "core/json/json_value.h"
#include "core/time/instant.h"
#include "features/wisdom/domain/zodiac.h"
#include "features/wisdom/presentation/zodiac_birth_time_dialog.h"

#include <QCoroTask>
#include <QDate>
#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringView>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace velk {

class AppLifecycle;
class Clock;
class DashboardController;
class FilterChip;
class ToolResult;
class WisdomCard;
class WisdomStore;
class ZodiacReadingViews;
class ZodiacWheel;

// Reading writes of one page run one after another; a birth-date save waits until the chain is
// idle. The chain outlives a closed page until its last write ends.
class ZodiacWriteChain : public QObject {
    Q_OBJECT
public:
    QList<ZodiacReading> queue;
    bool running = false;
signals:
    void idle();
};

// The zodiac page: the birth date kept on this device, the sun sign it gives (both possible signs
// near a boundary, with a birth-time check that settles most), and a daily or weekly editorial
// reading for the sign, stored per period.
class ZodiacContent : public QWidget {
    Q_OBJECT
public:
    using UseInAssistant = std::function<void(const QString& text)>;
    static constexpr int prepareMilliseconds = 660;

    explicit ZodiacContent(DashboardController* controller, UseInAssistant useInAssistant = {},
                           QWidget* parent = nullptr);
    ~ZodiacContent() override;

    std::optional<QDate> birthDate() const { return m_birthDate; }
    std::optional<Instant> birthInstant() const { return m_birthInstant; }
    ZodiacPeriod period() const { return m_period; }
    bool loading() const { return m_loading; }
    bool loadFailed() const { return m_loadFailed; }
    bool preparing() const { return m_preparing; }
    QList<ZodiacSign> signs() const;
    // The reading shown: the stored one when it covers the fresh one, else the fresh one.
    std::optional<ZodiacReading> shownReading() const;

    // What the page's controls run.
    void editBirthday();
    void clearBirthday();
    void checkBirthTime();
    void showPeriod(ZodiacPeriod period);
    void cancelPreparing();
    void retryLoad();

    QPushButton* dateButton() const { return m_dateButton; }
    QPushButton* clearButton() const { return m_clearButton; }
    QLabel* loadError() const { return m_loadError; }
    QLabel* possibleLine() const { return m_possible; }
    QPushButton* checkButton() const { return m_checkButton; }
    QWidget* bothSigns() const;
    QLabel* sunSignLine() const;
    QLabel* instantLine() const;
    QLabel* keyLine() const;
    QWidget* basis() const;
    FilterChip* dailyChip() const { return m_dailyChip; }
    FilterChip* weeklyChip() const { return m_weeklyChip; }
    QWidget* periodRow() const { return m_periodRow; }
    QWidget* activity() const;
    QWidget* readingView() const;
    QLabel* periodDates() const;
    ToolResult* resultBar() const;
    ZodiacWheel* wheel() const;
    // The birth-time dialog while it is open.
    ZodiacBirthTimeDialog* birthTimeDialog() const;

signals:
    void stateChanged();

private:
    QCoro::Task<> load();
    QCoro::Task<> save(std::optional<QDate> date);
    QCoro::Task<> runEditBirthday();
    QCoro::Task<> runClear();
    QCoro::Task<> runCheckBirthTime(QDate date);
    static QCoro::Task<> runWrites(std::shared_ptr<ZodiacWriteChain> chain,
                                   std::shared_ptr<WisdomStore> store, QPointer<ZodiacContent> page);
    void ensureServices();
    void cacheReading();
    std::optional<ZodiacReading> freshReading() const;
    void onLifecycle();
    QDate today() const;
    QDate now() const;
    void refresh();
    void retranslate();

    std::shared_ptr<const Clock> m_clock;
    QPointer<AppLifecycle> m_lifecycle;
    std::shared_ptr<WisdomStore> m_store;
    std::shared_ptr<ZodiacWriteChain> m_writes;
    bool m_servicesBound = false;

    std::optional<QDate> m_birthDate;
    std::optional<Instant> m_birthInstant;
    QDate m_today;
    ZodiacPeriod m_period = ZodiacPeriod::daily;
    bool m_loading = true;
    bool m_loadFailed = false;
    bool m_preparing = false;
    QTimer* m_revealTimer;
    std::optional<ZodiacReading> m_cached;

    QVBoxLayout* m_column;
    WisdomCard* m_birthCard;
    QLabel* m_intro;
    QLabel* m_loadError;
    QPushButton* m_dateButton;
    QPushButton* m_clearButton;
    QLabel* m_possible;
    QPushButton* m_checkButton;
    QWidget* m_periodRow;
    FilterChip* m_dailyChip;
    FilterChip* m_weeklyChip;
    std::unique_ptr<ZodiacReadingViews> m_views;
    QPointer<ZodiacBirthTimeDialog> m_dialog;
};

} // namespace velk
