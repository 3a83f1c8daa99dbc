/*
 * Builds the page that asks the user's chat model about a wisdom result, and the button that opens
 * it. The first show loads the model settings, and from then on send, cancel and reload change a
 * small set of state fields, which refresh turns into what is visible, enabled and worded.
 * Requests are coroutines, so the page may be cancelled or destroyed while one waits; a serial
 * number and a guarded pointer keep late results out. Successful answers are appended as turns and
 * drawn as cards, while failures go to the notice card.
 */
#include "features/wisdom/presentation/wisdom_ai_page.h"

#include "core/app_services/page_navigator.h"
#include "core/design/app_button_styles.h"
#include "core/design/app_icons.h"
#include "core/design/app_style.h"
#include "core/design/app_typography.h"
#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"
#include "core/json/json_error.h"
#include "core/localization/localization.h"
#include "core/localization/qt_translations.h"
#include "core/widgets/accessibility_roles.h"
#include "core/widgets/limited_line_edit.h"
#include "core/widgets/safe_text.h"
#include "core/widgets/scroll_into_view.h"
#include "features/ai/domain/model_failure.h"
#include "features/ai/presentation/model_labels.h"
#include "features/ai/presentation/model_settings_page.h"
#include "features/wisdom/domain/wisdom_text.h"
#include "features/wisdom/presentation/wisdom_ai_reply_card.h"
#include "features/wisdom/presentation/wisdom_card.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTextBlock>
#include <QVBoxLayout>

#include <cmath>

// Awaited tasks are named locals: GCC 12 can destroy non-trivial temporaries of a co_await
// expression twice.

namespace velk {

namespace wisdom_ai_page_style {
// The sparkle beside the button's text.
constexpr int sparkleIcon = 18;
constexpr int itemGap = 12;
constexpr int fieldGap = 4;
// Limits for the height of the follow-up field, in laid-out lines; a longer text scrolls inside
// the field.
constexpr int followUpMinLines = 1;
constexpr int followUpMaxLines = 3;
constexpr int hintMaxLines = 4;
constexpr int progressHeight = 4;
const BilingualText title{QStringLiteral("AI interpretation"), QStringLiteral("AI 辅助解读")};
const BilingualText shareNote{
    QStringLiteral("Tapping send shares the current result with this model for interpretation."),
    QStringLiteral("点击发送后，当前结果会发给此模型用于辅助解读。")};
const BilingualText includeQuestion{QStringLiteral("Include my saved question"),
                                    QStringLiteral("附上我保存的问题")};
const BilingualText yourFollowUp{QStringLiteral("Your follow-up"), QStringLiteral("你的追问")};
const BilingualText readingSettings{QStringLiteral("Reading model settings…"),
                                    QStringLiteral("正在读取模型配置…")};
const BilingualText waiting{QStringLiteral("Waiting for the model…"), QStringLiteral("正在等待模型解读…")};
const BilingualText askFollowUp{QStringLiteral("Ask a follow-up"), QStringLiteral("继续追问")};
// refresh picks between the two hints by the same flag that send passes on, so the hint tells what
// a follow-up will carry.
const BilingualText hintWithQuestion{QStringLiteral("Sends with the current result and your saved question."),
                                     QStringLiteral("追问会连同当前结果及已保存的问题一起发送。")};
const BilingualText hintPlain{QStringLiteral("Sends with the current result."),
                              QStringLiteral("追问会连同当前结果一起发送。")};
const BilingualText sendFirst{QStringLiteral("Send for interpretation"), QStringLiteral("发送并解读")};
const BilingualText sendFollowUp{QStringLiteral("Send follow-up"), QStringLiteral("发送追问")};
// Shown both when the reply is not readable JSON and when it is rejected as an interpretation.
const BilingualText unsupported{
    QStringLiteral(
        "The model did not return a supported interpretation. Try again or choose another text model."),
    QStringLiteral("模型未返回可识别的解读。请重试或换一个文本模型。")};
const BilingualText cancelled{QStringLiteral("Request cancelled. You can try again."),
                              QStringLiteral("请求已取消，可以重试。")};
} // namespace wisdom_ai_page_style

namespace {

// Holds the application's settings page factory. A function-local static is built on first use, so
// the setter can run early without depending on the order in which other statics are set up.
std::function<QWidget*()>& wisdomAiSettingsPage()
{
    static std::function<QWidget*()> page;
    return page;
}

// The model services' own link to their settings page, once the application has named that page.
QWidget* wisdomAiSettingsLink(QWidget* parent, std::function<void()> onReturn)
{
    // An empty factory yields no link, and the constructor then leaves the link row out.
    if (!wisdomAiSettingsPage())
        return nullptr;
    return new ModelSettingsLink(wisdomAiSettingsPage(), std::move(onReturn), parent);
}

// Whether the conversation belongs to another model now: another one, or the same one with
// another address, name or key.
bool wisdomAiModelChanged(const CustomModel& before, const std::optional<CustomModel>& after)
{
    // The configured model is gone, which counts as a change and ends the conversation.
    if (!after)
        return true;
    if (before.id != after->id || before.name != after->name || before.apiKey != after->apiKey)
        return true;
    // Compares the endpoints the two models resolve to. Working one out can throw, and then the
    // models cannot be shown to be equal, so they count as changed.
    try {
        return before.completionEndpoint() != after->completionEndpoint();
    } catch (const std::exception&) {
        return true;
    }
}

} // namespace

void setWisdomAiSettingsPage(std::function<QWidget*()> settingsPage)
{
    wisdomAiSettingsPage() = std::move(settingsPage);
}

// Creates every part once; later changes only show, hide or refill them. Nothing is loaded here,
// because the first show event does that.
WisdomAiPage::WisdomAiPage(WisdomAiContext context, Services services, QWidget* parent)
    : AiFullPage(parent), m_context(std::move(context)), m_services(std::move(services))
{
    using namespace wisdom_ai_page_style;
    setObjectName(QString::fromLatin1(wisdomAiNames::page));
    const AppTheme& theme = ThemeContext::of(this);

    auto* items = new QWidget;
    auto* layout = new QVBoxLayout(items);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(itemGap);
    column()->addWidget(items);

    buildIntro();
    layout->addWidget(m_intro);

    // The turns have a box and layout of their own, so rebuildTurns can empty that layout without
    // touching the other cards.
    m_turnsBox = new QWidget(items);
    m_turnsLayout = new QVBoxLayout(m_turnsBox);
    m_turnsLayout->setContentsMargins(0, 0, 0, 0);
    m_turnsLayout->setSpacing(itemGap);
    layout->addWidget(m_turnsBox);

    m_loading = wisdomLabel(items, QString());
    wisdomStyleLabel(m_loading, AppTypography::supportingText(theme));
    layout->addWidget(m_loading);

    m_waiting = new WisdomCard(items);
    m_waiting->setObjectName(QString::fromLatin1(wisdomAiNames::waiting));
    // With reduced motion there is no bar and its pointer stays null; the waiting text alone then
    // shows the state.
    if (!PlatformAppearance::instance().reducedMotion()) {
        m_waitingBar = new QProgressBar(m_waiting);
        // Equal minimum and maximum make Qt show a busy bar without a percentage, as the length of
        // the wait is unknown.
        m_waitingBar->setRange(0, 0);
        m_waitingBar->setTextVisible(false);
        m_waitingBar->setFixedHeight(progressHeight);
        m_waiting->addChild(m_waitingBar);
    }
    m_waitingText = wisdomLabel(m_waiting, QString());
    setAccessibleRole(m_waitingText, QAccessible::StaticText);
    m_waiting->addChild(m_waitingText);
    m_cancel = new QPushButton(m_waiting);
    m_cancel->setObjectName(QString::fromLatin1(wisdomAiNames::cancel));
    AppButtonStyles::setKind(m_cancel, ButtonKind::text);
    m_cancel->setAutoDefault(false);
    auto* cancelRow = new QHBoxLayout;
    cancelRow->addStretch(1);
    cancelRow->addWidget(m_cancel);
    m_waiting->column()->addLayout(cancelRow);
    connect(m_cancel, &QPushButton::clicked, this, [this] { cancel(); });
    layout->addWidget(m_waiting);

    m_notice = new WisdomCard(items);
    m_notice->setObjectName(QString::fromLatin1(wisdomAiNames::notice));
    m_noticeText = wisdomLabel(m_notice, QString());
    setAccessibleRole(m_noticeText, QAccessible::StaticText);
    m_notice->addChild(m_noticeText);
    // The link keeps this callback and may run it after the page is gone, so it holds a guarded
    // pointer instead of this.
    QPointer<WisdomAiPage> self(this);
    // Coming back from the settings reads the model again. If it is unchanged, the conversation
    // stays.
    const auto onReturn = [self] {
        if (self)
            self->loadModel();
    };
    // A factory passed in the services wins over the application's settings page. Either way the
    // result may be null.
    m_settingsLink = m_services.settingsLink ? m_services.settingsLink(m_notice, onReturn)
                                             : wisdomAiSettingsLink(m_notice, onReturn);
    if (m_settingsLink) {
        auto* linkRow = new QHBoxLayout;
        linkRow->addWidget(m_settingsLink);
        linkRow->addStretch(1);
        m_notice->column()->addLayout(linkRow);
    }
    layout->addWidget(m_notice);

    m_followUpBox = new QWidget(items);
    m_followUpBox->setObjectName(QString::fromLatin1(wisdomAiNames::followUpCard));
    auto* field = new QVBoxLayout(m_followUpBox);
    field->setContentsMargins(0, 0, 0, 0);
    field->setSpacing(fieldGap);
    m_followUpLabel = wisdomLabel(m_followUpBox, QString());
    wisdomStyleLabel(m_followUpLabel, theme.text.labelLarge);
    field->addWidget(m_followUpLabel);
    m_followUp = new LimitedPlainTextEdit(followUpLimit, TextLimitUnit::graphemes, m_followUpBox);
    // Tab moves on to the next control instead of typing a tab character, so keyboard users can
    // leave the field.
    m_followUp->setTabChangesFocus(true);
    m_followUp->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_followUpLabel->setBuddy(m_followUp);
    field->addWidget(m_followUp);
    connect(m_followUp->document(), &QTextDocument::contentsChanged, this, [this] { fitFollowUp(); });
    m_followUpHint = wisdomLabel(m_followUpBox, QString());
    wisdomStyleLabel(m_followUpHint, AppTypography::supportingText(theme));
    m_followUpHint->setMaximumHeight(hintMaxLines * m_followUpHint->fontMetrics().lineSpacing());
    field->addWidget(m_followUpHint);
    layout->addWidget(m_followUpBox);

    m_send = new QPushButton(items);
    m_send->setObjectName(QString::fromLatin1(wisdomAiNames::send));
    AppButtonStyles::setKind(m_send, ButtonKind::filled);
    // The icon is drawn in a theme colour, so it has to be made anew when the theme changes.
    onThemeChanged(m_send, [this] {
        m_send->setIcon(AppIcons::icon(AppIcon::send, ThemeContext::of(m_send).scheme.onPrimary));
    });
    m_send->setAutoDefault(false);
    auto* sendRow = new QHBoxLayout;
    sendRow->addStretch(1);
    sendRow->addWidget(m_send);
    layout->addLayout(sendRow);
    // The returned task is dropped and the coroutine runs on by itself, which is why send checks
    // after its wait that the page still exists.
    connect(m_send, &QPushButton::clicked, this, [this] { send(); });

    bindRetranslate(this, [this] { retranslate(); });
    // contentsChanged fires only on edits, so the empty field needs its first height set here.
    fitFollowUp();
    // At this point the loading flag is true and there is no model, so only the loading text
    // shows; the intro, notice and send button stay hidden.
    refresh();
}

WisdomAiPage::~WisdomAiPage()
{
    // Whatever is still on its way is dropped, and the request itself ends now.
    ++m_requestSerial;
    // The service is created on first use, so a page that was never shown may have none.
    if (m_service)
        m_service->cancel();
}

void WisdomAiPage::buildIntro()
{
    using namespace wisdom_ai_page_style;
    m_intro = new WisdomCard;
    m_intro->setObjectName(QString::fromLatin1(wisdomAiNames::intro));
    m_introNote = wisdomLabel(m_intro, QString());
    wisdomStyleLabel(m_introNote, AppTypography::supportingText(ThemeContext::of(this)));
    m_intro->addChild(m_introNote);
    // Without a saved question the box and its text stay null, so code that uses them must test
    // the box first.
    if (m_context.hasQuestion()) {
        m_questionBox = new QCheckBox(m_intro);
        m_intro->addChild(m_questionBox);
        m_questionText = wisdomLabel(m_intro, QString(), true);
        m_questionText->setText(*m_context.question);
        // Its room stays while it is hidden, so ticking the box never moves Send below it.
        QSizePolicy policy = m_questionText->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        m_questionText->setSizePolicy(policy);
        m_intro->addChild(m_questionText);
        // The flag is set before refresh, which then calls setChecked with the value the box
        // already has. Qt emits no signal for that, so the two do not call each other endlessly.
        connect(m_questionBox, &QCheckBox::toggled, this, [this](bool on) {
            m_includeQuestion = on;
            refresh();
        });
    }
}

// Creates the service on first use and keeps it for the life of the page. Callers get shared
// ownership, so a running coroutine can hold the service longer than the page does.
std::shared_ptr<WisdomAi> WisdomAiPage::service()
{
    if (!m_service) {
        const WisdomAiBackendFactory factory =
            m_services.backend ? m_services.backend : defaultWisdomAiBackendFactory();
        m_service = std::make_shared<WisdomAi>(factory ? factory() : nullptr);
    }
    return m_service;
}

void WisdomAiPage::showEvent(QShowEvent* event)
{
    AiFullPage::showEvent(event);
    // A page can be shown many times, for instance after another page covered it. Only the first
    // show loads the model; later reloads come through the settings link.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    loadModel();
}

QWidget* WisdomAiPage::waitingCard() const
{
    return m_waiting;
}
QWidget* WisdomAiPage::noticeCard() const
{
    return m_notice;
}
QWidget* WisdomAiPage::introCard() const
{
    return m_intro;
}

QString WisdomAiPage::noticeText() const
{
    // Visibility is asked relative to the page, so the answer is right even while the page itself
    // is not on screen.
    return m_notice->isVisibleTo(this) ? m_noticeText->text() : QString();
}

void WisdomAiPage::retranslate()
{
    using namespace wisdom_ai_page_style;
    setTitle(wisdomText(wisdom_ai_page_style::title));
    m_introNote->setText(wisdomText(shareNote));
    if (m_questionBox)
        m_questionBox->setText(escapeMnemonic(wisdomText(includeQuestion)));
    m_loading->setText(wisdomText(readingSettings));
    m_waitingText->setText(wisdomText(waiting));
    m_cancel->setText(escapeMnemonic(toolkitTexts::cancel()));
    m_followUpLabel->setText(wisdomText(askFollowUp));
    m_followUp->setAccessibleName(wisdomText(askFollowUp));
    // The send button, the hint and the notice take their text from the current state, so refresh
    // sets them in the new language.
    refresh();
}

void WisdomAiPage::fitFollowUp()
{
    using namespace wisdom_ai_page_style;
    // One to three lines, growing with the text.
    const QFontMetrics metrics(m_followUp->font());
    int lines = 0;
    // Adds up the wrapped lines of each paragraph. One not laid out yet reports no lines and
    // counts as one: paragraphs with 1, 0 and 3 lines give 1 + 1 + 3 = 5, which is then clamped to
    // 3.
    for (QTextBlock block = m_followUp->document()->begin(); block.isValid(); block = block.next())
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    lines = std::clamp(lines, followUpMinLines, followUpMaxLines);
    const int frame = 2 * m_followUp->frameWidth() +
                      int(std::ceil(2 * m_followUp->document()->documentMargin())) +
                      m_followUp->contentsMargins().top() + m_followUp->contentsMargins().bottom();
    // With a line spacing of 16 and a frame of 10, two lines give 2 * 16 + 10 + 8 = 50 pixels.
    const int height = lines * metrics.lineSpacing() + frame + 8;
    // Most edits leave the line count as it was; returning here avoids a new layout and a scroll
    // on such edits. The minimum is tested too, since the height could match by chance before it
    // was ever fixed.
    if (m_followUp->height() == height && m_followUp->minimumHeight() == height)
        return;
    m_followUp->setFixedHeight(height);
    // The send button stays in view under the growing field while the user types.
    if (m_followUp->hasFocus())
        scrollIntoView(m_send);
}

// Derives the whole display from the model, the turns, the error and the loading, sending and
// question flags. Code that changes one of these must call it afterwards, and calling it again
// without a change is harmless.
void WisdomAiPage::refresh()
{
    using namespace wisdom_ai_page_style;
    const bool hasModel = m_model.has_value();
    // The intro, with its question box, goes away after the first answer. The flag behind the box
    // stays, so follow-ups keep the choice made there.
    m_intro->setVisible(hasModel && m_turns.isEmpty());
    if (m_questionBox) {
        m_questionBox->setEnabled(!m_sending);
        // After clearConversation the flag can be false while the box is still ticked. This call
        // then emits toggled, which runs refresh once more; that inner run finds both equal and
        // ends.
        m_questionBox->setChecked(m_includeQuestion);
        m_questionText->setVisible(m_includeQuestion);
    }
    m_turnsBox->setVisible(hasModel);
    m_loading->setVisible(m_loadingModel);

    // Read before the visibility changes, so the waiting text is announced once when it appears
    // and not on each refresh.
    const bool waitingWasShown = m_waiting->isVisibleTo(this);
    m_waiting->setVisible(m_sending);
    if (m_sending && !waitingWasShown)
        announce(m_waitingText);

    // With a model the notice needs an error; without one it shows even with no error and asks for
    // a model. While loading it stays hidden, because a missing model means nothing yet.
    const bool notice = !m_loadingModel && (!hasModel || m_error);
    // A hidden notice counts as empty text. When the same failure happens twice, send hides the
    // notice in between, so the second one is announced again.
    const QString noticeWas = m_notice->isVisibleTo(this) ? m_noticeText->text() : QString();
    m_noticeText->setText(m_error ? *m_error : l10n().chatModelRequired());
    m_notice->setVisible(notice);
    if (notice && noticeWas != m_noticeText->text())
        announce(m_noticeText);

    m_followUpBox->setVisible(!m_turns.isEmpty());
    m_followUp->setEnabled(!m_sending);
    m_followUpHint->setText(wisdomText(m_includeQuestion ? hintWithQuestion : hintPlain));

    m_send->setVisible(!m_loadingModel && hasModel);
    m_send->setEnabled(!m_sending);
    m_send->setText(escapeMnemonic(wisdomText(m_turns.isEmpty() ? sendFirst : sendFollowUp)));
}

// Brings the cards in line with the turns by adding only what is new. With 2 turns drawn and 3 in
// the list, only the one at index 2 is built, and the existing cards stay untouched.
void WisdomAiPage::rebuildTurns()
{
    using namespace wisdom_ai_page_style;
    // Fewer turns than cards means the conversation was cleared, so all cards go and the count
    // restarts at 0.
    if (m_turnsShown > m_turns.size()) {
        while (QLayoutItem* item = m_turnsLayout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        m_turnsShown = 0;
    }
    for (; m_turnsShown < m_turns.size(); ++m_turnsShown) {
        const WisdomAiTurn& turn = m_turns[m_turnsShown];
        // The first answer has no question of its own, so it gets a reply card only.
        if (turn.question) {
            auto* question = wisdomLabel(nullptr, QString(), true);
            question->setText(*turn.question);
            auto* asked = new WisdomCard(wisdomText(yourFollowUp), std::nullopt, {question}, m_turnsBox);
            m_turnsLayout->addWidget(asked);
        }
        // Needs a model. After a clear the list is empty and the loop does not run, so
        // rebuildTurns may also be called once the model has been reset.
        auto* reply = new WisdomAiReplyCard(*m_model, turn.result, m_turnsBox);
        m_turnsLayout->addWidget(reply);
        // The answer is what comes into view: the question card alone fitted at the bottom with
        // the answer out of sight below it.
        m_lastTurn = reply;
    }
}

// Empties the list before rebuildTurns, which recognises a clear by the shorter list. The question
// flag falls back to false, so the saved question reaches another model only if the user ticks the
// box again. The caller has to refresh.
void WisdomAiPage::clearConversation()
{
    m_turns.clear();
    m_followUp->clear();
    m_includeQuestion = false;
    rebuildTurns();
}

// Sends the first request, or a follow-up once there are turns. The state is set before the wait,
// and after it the page is touched only if this request is still the current one.
QCoro::Task<> WisdomAiPage::send()
{
    using namespace wisdom_ai_page_style;
    if (m_loadingModel || m_sending || !m_model)
        co_return;
    // Stays empty for the first request. Later a text of blanks only is ignored without a notice.
    std::optional<QString> followUp;
    if (!m_turns.isEmpty()) {
        const QString text = m_followUp->toPlainText().trimmed();
        if (text.isEmpty())
            co_return;
        followUp = text;
    }
    // Taken before the new turn exists, so it holds the finished exchanges only; the new follow-up
    // is passed separately.
    const QList<JsonValue> earlier = WisdomAi::earlierMessages(m_turns);
    const int serial = ++m_requestSerial;
    // refresh is about to disable the follow-up field, and Qt would hand the focus of a disabled
    // widget to the next one in the chain.
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    m_error.reset();
    m_sending = true;
    refresh();

    QPointer<WisdomAiPage> self(this);
    // The service outlives the page while its request runs.
    std::shared_ptr<WisdomAi> ai = service();
    std::optional<WisdomAiResult> result;
    std::optional<QString> failure;
    // Handlers are tried in order, so the general runtime error stands last and catches what the
    // specific ones leave.
    try {
        auto asking =
            ai->explain(*m_model, m_context, followUp, m_includeQuestion, l10n().localeTag(), earlier);
        result = co_await std::move(asking);
    } catch (const JsonFormatError&) {
        failure = wisdomText(unsupported);
    } catch (const WisdomReplyError&) {
        failure = wisdomText(unsupported);
    } catch (const ModelFailureError& error) {
        failure = ModelFailureLabel::label(error.failure(), l10n());
    } catch (const std::runtime_error&) {
        failure = l10n().chatModelSendFailed();
    }
    // For example, send takes serial 1 and cancel raises it to 2. When the first request resumes,
    // 1 no longer matches 2 and it leaves without a change; cancel has already reset the sending
    // flag.
    if (!self || self->m_requestSerial != serial)
        co_return;
    if (result) {
        // Cleared on success only, so after a failure or a cancel the typed follow-up is still
        // there to send again.
        m_followUp->clear();
        m_turns.append(WisdomAiTurn{followUp, *result});
        rebuildTurns();
        // The new answer is what the user waits for: it comes into view, from its start.
        if (m_lastTurn)
            scrollIntoView(m_lastTurn);
    } else {
        m_error = failure;
    }
    m_sending = false;
    refresh();
}

// Ends the wait at once from the user's side, without waiting for the request to finish.
void WisdomAiPage::cancel()
{
    // Raised before the service is told to cancel, so the waiting send finds itself outdated even
    // if it resumes during that call.
    ++m_requestSerial;
    if (m_service)
        m_service->cancel();
    m_sending = false;
    m_error = wisdomText(wisdom_ai_page_style::cancelled);
    refresh();
}

// Reads the model settings, on the first show and after a return from the settings page, and keeps
// the conversation only if the model is still the same.
QCoro::Task<> WisdomAiPage::loadModel()
{
    m_loadingModel = true;
    m_error.reset();
    refresh();
    QPointer<WisdomAiPage> self(this);
    // This local copy keeps the service alive if the page is closed during the wait.
    std::shared_ptr<WisdomAi> ai = service();
    std::optional<CustomModel> loaded;
    bool failed = false;
    try {
        auto loading = ai->loadModel();
        loaded = co_await std::move(loading);
    } catch (...) {
        // Whatever went wrong, the settings could not be read.
        failed = true;
    }
    if (!self)
        co_return;
    // Without readable settings it is unknown which model the turns belong to, so both the model
    // and the conversation go.
    if (failed) {
        m_model.reset();
        clearConversation();
        m_error = l10n().chatModelLoadFailed();
    } else {
        // Compares with the old model, so it must come before the assignment below. On the first
        // load there is no old model and nothing to clear.
        if (m_model && wisdomAiModelChanged(*m_model, loaded))
            clearConversation();
        // May be empty when no model is set up; refresh then shows the request to choose one.
        m_model = loaded;
    }
    // The label is made for one model, so it is replaced after each load. Deleting a widget also
    // takes it out of its layout.
    delete m_introModel;
    m_introModel = nullptr;
    if (m_model) {
        m_introModel = new WisdomAiModelLabel(*m_model, std::nullopt, m_intro);
        // Index 0 puts the model above the sharing note and the question box.
        m_intro->column()->insertWidget(0, m_introModel);
    }
    m_loadingModel = false;
    refresh();
}

WisdomAiButton::WisdomAiButton(WisdomAiContext context, WisdomAiPage::Services services, QWidget* parent)
    : QPushButton(parent), m_context(std::move(context)), m_services(std::move(services))
{
    setObjectName(QStringLiteral("wisdomAiButton"));
    AppButtonStyles::setKind(this, ButtonKind::outlined);
    setAutoDefault(false);
    // The button may shrink but does not grow beyond its preferred width, even in a wide layout.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    onThemeChanged(this, [this] {
        setIconBesideText(this,
                          AppIcons::icon(AppIcon::wisdomSparkle, ThemeContext::of(this).scheme.primary,
                                         QColor(), wisdom_ai_page_style::sparkleIcon),
                          wisdom_ai_page_style::sparkleIcon);
    });
    // Uses the page's title, so the button and the page it opens carry the same words.
    bindRetranslate(this, [this] { setText(escapeMnemonic(wisdomText(wisdom_ai_page_style::title))); });
    connect(this, &QPushButton::clicked, this, [this] { open(); });
}

// Each call builds a new page with its own copies of the context and services, so an earlier
// conversation is not continued.
WisdomAiPage* WisdomAiButton::open()
{
    // Outside a navigator there is nowhere to show the page, so none is created and the result is
    // null.
    PageNavigator* navigator = PageNavigator::of(this);
    if (!navigator)
        return nullptr;
    auto* page = new WisdomAiPage(m_context, m_services);
    // The page keeps the look of the place it was opened from.
    if (ThemeContext::isDashboardScoped(this))
        ThemeContext::instance().scopeToDashboard(page);
    navigator->push(QString::fromLatin1(wisdomAiNames::page), page);
    return page;
}

} // namespace velk
