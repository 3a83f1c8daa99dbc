#pragma once

#include "features/wisdom/domain/iching_session.h"
#include "features/wisdom/presentation/wisdom_page_services.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;
class QVariantAnimation;
class QVBoxLayout;

namespace velk {

class CollapsibleSection;
class DashboardController;
class FilterChip;
class IChingCastPreview;
class IChingResult;
class LimitedPlainTextEdit;
class TextCounter;
class WisdomStore;

// The I Ching page: a question, a theme, six lines cast one at a time with a toss of three
// coins, and the result once the sixth is in. The cast, finished or not, is kept in the wisdom
// store: after every line, and as a draft before the first one whenever the question could be
// lost (leaving the field, starting a cast, the window closing or hiding, the application
// quitting, the page being left).
class IChingContent : public QWidget {
    Q_OBJECT
public:
    // Builds the tool's page around the body: `beforeFavorite` goes into the app bar.
    using PageBuilder = std::function<QWidget*(QWidget* beforeFavorite, QWidget* content)>;
    using UseInAssistant = std::function<void(const QString& text)>;

    static constexpr int tossDurationMs = 800;

    IChingContent(DashboardController* controller, PageBuilder builder, UseInAssistant useInAssistant = {},
                  QWidget* parent = nullptr);
    ~IChingContent() override;

    // State, for tests and the page's own checks.
    const QList<CoinThrow>& throws() const { return m_throws; }
    const std::optional<CoinThrow>& pending() const { return m_pending; }
    WisdomTheme theme() const { return m_theme; }
    bool isBusy() const { return m_busy; }
    bool isLocked() const { return m_busy || m_pending.has_value(); }
    bool isDirty() const { return m_dirty; }
    QString questionText() const;
    IChingSession session() const;

    // The parts a user reaches.
    LimitedPlainTextEdit* questionField() const { return m_question; }
    QLabel* questionError() const { return m_questionError; }
    QList<FilterChip*> themeChips() const { return m_chips; }
    QPushButton* castButton() const { return m_castButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    QToolButton* resetButton() const { return m_resetButton; }
    IChingCastPreview* castPreview() const { return m_preview; }
    CollapsibleSection* history() const { return m_history; }
    // The result view while six lines are in, else none.
    IChingResult* result() const { return m_result; }
    QVariantAnimation* castMotion() const { return m_castMotion; }

    // What the buttons and the page's events run.
    void roll();
    void cancelRoll();
    QCoro::Task<> saveDraft();
    QCoro::Task<> reset();
    // A theme chip: takes effect only before the first line, while nothing is busy.
    void chooseTheme(WisdomTheme theme);

    // Whether the reset action may run now.
    bool canReset() const;

signals:
    // The state changed: a load, a line, a save or a reset ended.
    void stateChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildBody(QWidget* body);
    void attach();
    QCoro::Task<> load();
    QCoro::Task<> reveal(CoinThrow coinThrow);
    QCoro::Task<bool> persist(std::optional<IChingSession> session);
    void saveWhenUnfocused();
    void leave();
    void refresh();
    void retranslate();
    void rebuildHistory();
    void rebuildResult();
    bool mounted() const { return !m_left; }

    QPointer<DashboardController> m_controller;
    UseInAssistant m_useInAssistant;
    WisdomPageServices m_services;
    std::unique_ptr<WisdomStore> m_store;
    bool m_attached = false;
    bool m_left = false;

    WisdomTheme m_theme = WisdomTheme::life;
    QList<CoinThrow> m_throws;
    std::optional<CoinThrow> m_pending;
    bool m_busy = true;
    bool m_dirty = false;
    bool m_settingQuestion = false;

    QVariantAnimation* m_castMotion;
    QWidget* m_page = nullptr;
    QWidget* m_body = nullptr;
    QLabel* m_questionTitle = nullptr;
    QLabel* m_castTitle = nullptr;
    QLabel* m_castIntro = nullptr;
    LimitedPlainTextEdit* m_question = nullptr;
    QLabel* m_questionLabel = nullptr;
    QLabel* m_questionError = nullptr;
    TextCounter* m_counter = nullptr;
    QList<FilterChip*> m_chips;
    IChingCastPreview* m_preview = nullptr;
    QPushButton* m_castButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    // The cast or cancel button had the keyboard when a cast took it away.
    bool m_castKeyboard = false;
    QToolButton* m_resetButton = nullptr;
    CollapsibleSection* m_history = nullptr;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_resultHolder = nullptr;
    IChingResult* m_result = nullptr;
    QList<CoinThrow> m_resultThrows;
    QPointer<QWidget> m_window;
};

} // namespace velk
