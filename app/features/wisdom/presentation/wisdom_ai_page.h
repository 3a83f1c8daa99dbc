#pragma once

#include "features/ai/presentation/ai_full_page.h"
#include "features/wisdom/application/wisdom_ai.h"

#include <QCoroTask>
#include <QPointer>
#include <QPushButton>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QProgressBar;
class QVBoxLayout;

namespace velk {

class LimitedPlainTextEdit;
class WisdomCard;

// The page where the user's default chat model comments on a wisdom result: a first answer on
// request, then follow-up questions. Every answer is checked before it is shown; the model text
// stays text. Closing the page cancels its request, and nothing that arrives afterwards (or after
// Cancel) changes it.
// The model settings page the notice card's link opens; the application names it once at start.
// Without one the card shows no link.
void setWisdomAiSettingsPage(std::function<QWidget*()> settingsPage);

class WisdomAiPage : public AiFullPage {
    Q_OBJECT
public:
    static constexpr qsizetype followUpLimit = 480;

    // The link that opens the model settings and calls back when the user returns from them.
    using SettingsLinkFactory = std::function<QWidget*(QWidget* parent, std::function<void()> onReturn)>;

    struct Services {
        // Empty: the application's default (defaultWisdomAiBackendFactory).
        WisdomAiBackendFactory backend;
        // Empty: the model services' own link.
        SettingsLinkFactory settingsLink;
    };

    explicit WisdomAiPage(WisdomAiContext context, Services services = {}, QWidget* parent = nullptr);
    ~WisdomAiPage() override;

    const WisdomAiContext& context() const { return m_context; }

    // ---- state, for tests and assistive checks
    const QList<WisdomAiTurn>& turns() const { return m_turns; }
    const std::optional<CustomModel>& model() const { return m_model; }
    bool isLoadingModel() const { return m_loadingModel; }
    bool isSending() const { return m_sending; }
    bool includesQuestion() const { return m_includeQuestion; }
    // The failure shown in the notice card, if any.
    const std::optional<QString>& error() const { return m_error; }
    // The notice card's text as shown (the failure, or the request to choose a model); empty
    // while that card is hidden.
    QString noticeText() const;

    // ---- parts
    QPushButton* sendButton() const { return m_send; }
    QPushButton* cancelButton() const { return m_cancel; }
    QCheckBox* questionBox() const { return m_questionBox; }
    LimitedPlainTextEdit* followUpField() const { return m_followUp; }
    QWidget* waitingCard() const;
    QWidget* noticeCard() const;
    QWidget* introCard() const;
    QWidget* settingsLink() const { return m_settingsLink; }

    // ---- actions (what the buttons and the settings link run)
    QCoro::Task<> send();
    void cancel();
    QCoro::Task<> loadModel();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::shared_ptr<WisdomAi> service();
    void buildIntro();
    void refresh();
    void rebuildTurns();
    void clearConversation();
    void retranslate();
    void fitFollowUp();

    WisdomAiContext m_context;
    Services m_services;
    std::shared_ptr<WisdomAi> m_service;
    QList<WisdomAiTurn> m_turns;
    std::optional<CustomModel> m_model;
    bool m_loadingModel = true;
    bool m_includeQuestion = false;
    bool m_sending = false;
    int m_requestSerial = 0;
    std::optional<QString> m_error;
    bool m_shownOnce = false;

    WisdomCard* m_intro = nullptr;
    QWidget* m_introModel = nullptr;
    QLabel* m_introNote = nullptr;
    QCheckBox* m_questionBox = nullptr;
    QLabel* m_questionText = nullptr;
    QWidget* m_turnsBox = nullptr;
    QVBoxLayout* m_turnsLayout = nullptr;
    QLabel* m_loading = nullptr;
    WisdomCard* m_waiting = nullptr;
    QProgressBar* m_waitingBar = nullptr;
    QLabel* m_waitingText = nullptr;
    QPushButton* m_cancel = nullptr;
    WisdomCard* m_notice = nullptr;
    QLabel* m_noticeText = nullptr;
    QWidget* m_settingsLink = nullptr;
    QWidget* m_followUpBox = nullptr;
    QLabel* m_followUpLabel = nullptr;
    LimitedPlainTextEdit* m_followUp = nullptr;
    QLabel* m_followUpHint = nullptr;
    QPushButton* m_send = nullptr;
    // The model the turn cards were drawn for.
    int m_turnsShown = 0;
    // The newest answer, brought into view when it arrives.
    QPointer<QWidget> m_lastTurn;
};

// The button under a wisdom result that opens the interpretation page for it.
class WisdomAiButton : public QPushButton {
    Q_OBJECT
public:
    explicit WisdomAiButton(WisdomAiContext context, WisdomAiPage::Services services = {},
                            QWidget* parent = nullptr);

    const WisdomAiContext& context() const { return m_context; }
    // Pushes the page on the navigator this button stands in; the page it pushed, or null.
    WisdomAiPage* open();

private:
    WisdomAiContext m_context;
    WisdomAiPage::Services m_services;
};

namespace wisdomAiNames {
inline constexpr const char* page = "wisdomAiPage";
inline constexpr const char* intro = "wisdomAiIntro";
inline constexpr const char* waiting = "wisdomAiWaiting";
inline constexpr const char* notice = "wisdomAiNotice";
inline constexpr const char* followUpCard = "wisdomAiFollowUpCard";
inline constexpr const char* send = "wisdomAiSend";
inline constexpr const char* cancel = "wisdomAiCancel";
} // namespace wisdomAiNames

} // namespace velk
