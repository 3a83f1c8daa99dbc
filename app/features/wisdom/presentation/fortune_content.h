#pragma once

#include "core/json/json_value.h"
#include "features/wisdom/domain/fortune_sign.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringView>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace velk {

class AppLifecycle;
class DashboardController;
class FilterChip;
class FlowLayout;
class FortuneSlip;
class ToolResult;
class WisdomAiButton;
class WisdomBasis;
class WisdomCard;
class WisdomStore;
class Clock;
class SecureRandom;

// The verse, hexagram name and image carry their own traditional texts, so nothing is converted:
// English unless the locale name begins with "zh"; then traditional when it holds "Hant".
QString fortuneText(QStringView localeName, const BilingualTextHant& text);

// Every text a draw's result shows, in one language.
struct FortuneResultTexts {
    QString themeTitle;
    QString title;
    QString verse;
    QString imagery;
    QString image;
    QString meaning;
    QString action;
    QString caption;
    int slipNumber = 0;
    QString slipLine;
    QString header;
    QString basis;
    QString deckId;
    // The daily draw's hash and the slip it selects; empty for a free draw.
    QString seedLine;
    QString slipRule;
    int passageNumber = 0;
    QString passageImage;
    QString sourceLink;
    // The nine lines the result bar copies, saves and hands over.
    QString resultText() const;
};

FortuneResultTexts fortuneResultTexts(const FortuneDraw& draw, QStringView localeName);
// What the AI interpretation is told about a draw, keys in a fixed order: mode, date (daily only),
// id, theme, edition, and the verse, meaning and action as shown.
JsonValue fortuneLocalResult(const FortuneDraw& draw, QStringView localeName);

// The daily fortune page: the sign of the day at once, free draws from the whole deck or one
// theme, the slip with its verse and plaque, the sign in everyday words, how it was drawn and a
// button to forget the stored sign. The last draw of each mode is kept in the wisdom store.
class FortuneContent : public QWidget {
    Q_OBJECT
public:
    using UseInAssistant = std::function<void(const QString& text)>;
    static constexpr int drawMilliseconds = 660;

    explicit FortuneContent(DashboardController* controller, UseInAssistant useInAssistant = {},
                            QWidget* parent = nullptr);
    ~FortuneContent() override;

    FortuneMode mode() const { return m_mode; }
    const std::optional<FortuneDraw>& shownDraw() const { return m_draw; }
    std::optional<WisdomTheme> theme() const { return m_theme; }
    bool busy() const { return m_busy; }
    bool failed() const { return m_failed; }
    // A free draw is being animated.
    bool drawing() const;

    // Runs what the page's buttons run.
    void load(FortuneMode mode);
    void pickFree();
    void cancelDraw();
    void clear();
    void setTheme(std::optional<WisdomTheme> theme);

    FilterChip* dailyChip() const { return m_dailyChip; }
    FilterChip* freeChip() const { return m_freeChip; }
    FilterChip* allThemesChip() const { return m_allThemesChip; }
    FilterChip* themeChip(WisdomTheme theme) const;
    QPushButton* drawButton() const { return m_drawButton; }
    QPushButton* retryButton() const { return m_retryButton; }
    QLabel* failureLine() const { return m_failureLine; }
    // The parts of the shown result; none while nothing is shown.
    QWidget* resultView() const;
    FortuneSlip* slip() const;
    ToolResult* resultBar() const;
    QPushButton* clearButton() const;
    QLabel* technicalLine() const;
    QWidget* sourceLink() const;
    // The activity card while a free draw is animated.
    QWidget* activity() const;
    WisdomCard* chooseCard() const;
    WisdomBasis* basis() const;
    WisdomAiButton* aiButton() const;

signals:
    // Every change of what the page shows.
    void stateChanged();

private:
    QCoro::Task<> runLoad(FortuneMode mode);
    QCoro::Task<> showFreeDraw(FortuneDraw draw);
    QCoro::Task<> runClear();
    void ensureServices();
    void onLifecycle();
    bool locked() const;
    void refresh();
    void rebuildResult();
    void syncChooseCard();
    void retranslate();
    QDate today() const;
    QWidget* buildResult(const FortuneDraw& draw);

    QPointer<DashboardController> m_controller;
    UseInAssistant m_useInAssistant;
    std::shared_ptr<const Clock> m_clock;
    std::shared_ptr<SecureRandom> m_random;
    QPointer<AppLifecycle> m_lifecycle;
    bool m_servicesBound = false;
    std::shared_ptr<WisdomStore> m_store;

    std::optional<FortuneDraw> m_draw;
    FortuneMode m_mode = FortuneMode::daily;
    std::optional<WisdomTheme> m_theme;
    QTimer* m_drawTimer;
    std::optional<FortuneDraw> m_pending;
    bool m_busy = true;
    bool m_failed = false;
    // Which load is the page's own: a newer load makes an older one's result stale.
    quint64 m_loadRun = 0;
    bool m_started = false;

    QVBoxLayout* m_column;
    QPointer<WisdomCard> m_chooseCard;
    QWidget* m_chooseBody = nullptr;
    FilterChip* m_dailyChip;
    FilterChip* m_freeChip;
    QWidget* m_themeRow;
    FilterChip* m_allThemesChip;
    QList<FilterChip*> m_themeChips;
    QLabel* m_failureLine;
    QPushButton* m_retryButton;
    QPushButton* m_drawButton;
    QPointer<QWidget> m_activity;
    QPointer<QWidget> m_result;
    std::optional<FortuneDraw> m_resultDraw;
    bool m_resultDark = false;
    QPointer<FortuneSlip> m_slip;
    QPointer<ToolResult> m_resultBar;
    QPointer<QPushButton> m_clearButton;
    QPointer<QLabel> m_technical;
    QPointer<QWidget> m_sourceLink;
    QPointer<WisdomBasis> m_basis;
    QPointer<WisdomAiButton> m_aiButton;
};

} // namespace velk
