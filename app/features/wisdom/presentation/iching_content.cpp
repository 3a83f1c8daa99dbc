/*
 * Leads the user from a typed question through six coin throws to a finished I Ching reading, and
 * stores the progress along the way. The state is the question field, m_theme, the revealed
 * m_throws and the one throw in the air, m_pending; refresh() sets the widgets from it after a
 * change. A cast goes from roll() through the animation to reveal(), which appends the throw and
 * saves, and the sixth throw makes rebuildResult() show the reading. Before the first throw, only
 * a draft of the question and theme is stored, through saveDraft(). The first show event runs
 * attach(), which fetches the store and random source that casting needs and then loads the last
 * session. Work that resumes after a co_await first checks that the widget still exists.
 */
#include "features/wisdom/presentation/iching_content.h"

#include "core/app_services/app_lifecycle.h"
#include "core/app_services/page_navigator.h"
#include "core/app_services/transient_message_bar.h"
#include "core/design/app_button_styles.h"
#include "core/design/app_icons.h"
#include "core/design/app_style.h"
#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/localization/qt_translations.h"
#include "core/widgets/app_heading.h"
#include "core/widgets/collapsible_section.h"
#include "core/widgets/filter_chip.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/limited_line_edit.h"
#include "core/widgets/safe_text.h"
#include "core/widgets/tool_feedback.h"
#include "features/toolbox/application/dashboard_controller.h"
#include "features/wisdom/data/wisdom_store.h"
#include "features/wisdom/presentation/iching_cast.h"
#include "features/wisdom/presentation/iching_result.h"
#include "features/wisdom/presentation/iching_result_text.h"
#include "features/wisdom/presentation/wisdom_card.h"
#include "features/wisdom/presentation/wisdom_motion.h"
#include "platform/preferences_store.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace velk {

namespace iching_content_style {
constexpr int blockSpacing = 12;
constexpr int fieldSpacing = 4;
constexpr int chipSpacing = 8;
constexpr int rowSpacing = 8;
constexpr int historySpacing = 8;
// Added to the font height to get the side of a face chip, so the chips grow with the user's font.
constexpr int faceChipInset = 8;
constexpr int movingIcon = 12;
constexpr int buttonIcon = 18;
constexpr int resetIcon = 24;
constexpr int resetButton = 48;
// The question field is at least two text lines high and at most four; longer questions scroll
// inside it.
constexpr int minimumLines = 2;
constexpr int maximumLines = 4;
} // namespace iching_content_style

namespace {

// Both literals are decoded as UTF-8, which the Chinese one needs, and passed as a pair to
// wisdomText(), which gives back one string.
QString ichingPageText(const char* en, const char* zh)
{
    return wisdomText({QString::fromUtf8(en), QString::fromUtf8(zh)});
}

// One wording shared by the reset button's tooltip, its accessible name and the confirmation in
// reset(), so that they cannot drift apart.
QString ichingNewReadingText()
{
    return ichingPageText("Start a new reading", "重新问卦");
}

// One revealed throw in the history: its line number, the three faces and what they make.
QWidget* ichingCoinRow(int index, const CoinThrow& coinThrow, const AppTheme& theme)
{
    // Created without a parent: the layout that rebuildHistory() adds the row to takes it over.
    // The theme's colours are fixed into the row here, so it does not follow a later theme change
    // by itself.
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("iching.coinRow"));
    auto* flow = new FlowLayout(row, iching_content_style::rowSpacing, iching_content_style::rowSpacing);
    flow->setContentsMargins(0, 0, 0, 0);
    auto* number = new QLabel(wisdomText(ichingTexts::line(index + 1)));
    number->setTextFormat(Qt::PlainText);
    flow->addWidget(number);
    for (const CoinFace face : coinThrow.coins()) {
        const bool yang = face == CoinFace::yang;
        auto* chip = new QLabel(QString::number(coinFaceValue(face)));
        chip->setObjectName(QStringLiteral("iching.faceChip"));
        chip->setTextFormat(Qt::PlainText);
        chip->setAlignment(Qt::AlignCenter);
        // A bare 2 or 3 says little when read aloud, so assistive technology is given the face as
        // well.
        chip->setAccessibleName(yang ? ichingPageText("Yang coin, 3", "阳面，3")
                                     : ichingPageText("Yin coin, 2", "阴面，2"));
        const QColor fill = yang ? theme.scheme.primaryContainer : theme.scheme.surfaceContainerHighest;
        const QColor ink = yang ? theme.scheme.onPrimaryContainer : theme.scheme.onSurface;
        // Width and height are equal and the radius is half of them, which makes the chip round: a
        // font height of 16 gives a side of 24 and a radius of 12.
        const int side = chip->fontMetrics().height() + iching_content_style::faceChipInset;
        chip->setFixedSize(side, side);
        // The first arg() call fills %1 to %3 in one pass and takes only strings, so the radius, a
        // number, fills %4 in a second call. HexArgb keeps the alpha of the theme's colours.
        chip->setStyleSheet(
            QStringLiteral("QLabel{background:%1;color:%2;border:1px solid %3;border-radius:%4px;}")
                .arg(fill.name(QColor::HexArgb), ink.name(QColor::HexArgb),
                     theme.scheme.outlineVariant.name(QColor::HexArgb))
                .arg(side / 2));
        flow->addWidget(chip);
    }
    const IChingLine line = coinThrow.line();
    // Reads for example "9 · Old yang" for three yang faces, since 3 + 3 + 3 = 9.
    auto* value = new QLabel(QString::number(ichingLineValue(line)) + QStringLiteral(" · ") +
                             wisdomText(ichingLineTitle(line)));
    value->setTextFormat(Qt::PlainText);
    flow->addWidget(value);
    if (ichingLineIsChanging(line)) {
        auto* icon = new IconView(AppIcon::ichingMovingLine, iching_content_style::movingIcon);
        icon->setColor(theme.scheme.primary);
        icon->setAccessibleName(wisdomText(ichingTexts::moving()));
        flow->addWidget(icon);
    }
    return row;
}

} // namespace

IChingContent::IChingContent(DashboardController* controller, PageBuilder builder,
                             UseInAssistant useInAssistant, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_useInAssistant(std::move(useInAssistant))
{
    setObjectName(QStringLiteral("iching.content"));
    m_castMotion = new QVariantAnimation(this);
    // Runs on the same 0 to 1 scale as t in ichingCoinPose(), where each coin starts 0.1 after the
    // one before, so the third trails the first by 0.2.
    m_castMotion->setStartValue(0.0);
    m_castMotion->setEndValue(1.0);
    m_castMotion->setDuration(tossDurationMs);
    // A toss that runs to its end is revealed here. Stopping the animation midway does not emit
    // finished, so a cancelled toss never reaches reveal() this way.
    connect(m_castMotion, &QVariantAnimation::finished, this, [this] {
        if (m_pending)
            reveal(*m_pending);
    });

    m_resetButton = new QToolButton;
    m_resetButton->setObjectName(QStringLiteral("iching.reset"));
    m_resetButton->setAutoRaise(true);
    m_resetButton->setFixedSize(iching_content_style::resetButton, iching_content_style::resetButton);
    m_resetButton->setIconSize(QSize(iching_content_style::resetIcon, iching_content_style::resetIcon));
    connect(m_resetButton, &QToolButton::clicked, this, [this] { reset(); });

    m_body = new QWidget;
    m_body->setObjectName(QStringLiteral("iching.body"));
    buildBody(m_body);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // A builder gets the reset button and the body and returns the page that holds them, so the
    // button can sit in a header outside the body.
    if (builder) {
        m_page = builder(m_resetButton, m_body);
    } else {
        // Without a page around it the action stands above the body.
        m_page = new QWidget;
        auto* column = new QVBoxLayout(m_page);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(m_resetButton, 0, Qt::AlignTrailing);
        column->addWidget(m_body);
    }
    layout->addWidget(m_page);

    // Qt on X11 seldom reports the application hidden, and nothing saves when the page is
    // destroyed, so quitting is one more moment the question must not be lost.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        cancelRoll();
        saveDraft();
    });
    bindRetranslate(this, [this] { retranslate(); });
    onThemeChanged(this, [this] {
        const AppTheme& theme = ThemeContext::of(this);
        m_resetButton->setIcon(AppIcons::icon(AppIcon::ichingNewReading, theme.scheme.onSurfaceVariant,
                                              theme.scheme.onSurface.lighter(),
                                              iching_content_style::resetIcon));
        setIconBesideText(m_castButton,
                          AppIcons::icon(AppIcon::ichingCast, theme.scheme.onPrimary, QColor(),
                                         iching_content_style::buttonIcon),
                          iching_content_style::buttonIcon);
        // The history rows carry their colours from when they were built, so a new theme needs new
        // rows.
        rebuildHistory();
    });
    refresh();
}

IChingContent::~IChingContent() = default;

// Creates the widgets and their connections once. Many labels stay empty here because
// retranslate() fills them, and it sets the card headings again when the language changes.
void IChingContent::buildBody(QWidget* body)
{
    m_column = new QVBoxLayout(body);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(iching_content_style::blockSpacing);

    // The question.
    auto* questionCard = new WisdomCard(ichingPageText("Your question", "你想问什么"));
    questionCard->setObjectName(QStringLiteral("iching.questionCard"));
    auto* field = new QWidget;
    auto* fieldColumn = new QVBoxLayout(field);
    fieldColumn->setContentsMargins(0, 0, 0, 0);
    fieldColumn->setSpacing(iching_content_style::fieldSpacing);
    m_questionLabel = new QLabel(field);
    m_questionLabel->setTextFormat(Qt::PlainText);
    fieldColumn->addWidget(m_questionLabel);
    m_question =
        new LimitedPlainTextEdit(IChingSession::maxQuestionGraphemes, TextLimitUnit::graphemes, field);
    m_question->setObjectName(QStringLiteral("iching.question"));
    m_question->setTabChangesFocus(true);
    const int line = m_question->fontMetrics().lineSpacing();
    // The style sheet's border and padding are in the contents margins once polished; without
    // them the first line had no room and a scroll bar showed in an empty field.
    m_question->ensurePolished();
    const QMargins margins = m_question->contentsMargins();
    // The height limits count text lines, so the space around the text is added on top. With a
    // line spacing of 20 and a frame of 24, the field is 2 × 20 + 24 = 64 high at least and 4 × 20
    // + 24 = 104 at most.
    const int frame = margins.top() + margins.bottom() + 2 * int(m_question->document()->documentMargin());
    m_question->setMinimumHeight(iching_content_style::minimumLines * line + frame);
    m_question->setMaximumHeight(iching_content_style::maximumLines * line + frame);
    m_questionLabel->setBuddy(m_question);
    fieldColumn->addWidget(m_question);
    m_counter = TextCounter::attach(m_question);
    m_questionError = new QLabel(field);
    m_questionError->setObjectName(QStringLiteral("iching.questionError"));
    m_questionError->setTextFormat(Qt::PlainText);
    m_questionError->hide();
    fieldColumn->addWidget(m_questionError);
    questionCard->addChild(field);
    connect(m_question, &QPlainTextEdit::textChanged, this, [this] {
        // The request for a question is answered once one is there, however it came.
        if (!questionText().isEmpty())
            m_questionError->hide();
        // load() and reset() set the text themselves under this flag. Without it, their change
        // would count as an edit and mark a draft for saving that the user never typed.
        if (m_settingQuestion)
            return;
        m_dirty = true;
        // Of the widgets refresh() sets, typing can only change the reset button, so this updates
        // it alone rather than running refresh() on each keystroke.
        m_resetButton->setEnabled(canReset());
    });
    m_question->installEventFilter(this);
    body->installEventFilter(this);

    auto* chips = new QWidget;
    auto* flow = new FlowLayout(chips, iching_content_style::chipSpacing, iching_content_style::chipSpacing);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const WisdomTheme theme : allWisdomThemes) {
        auto* chip = new FilterChip(QString(), chips);
        chip->setObjectName(QStringLiteral("iching.theme.") + wisdomThemeName(theme));
        chip->setCheckable(true);
        connect(chip, &QAbstractButton::clicked, this, [this, theme] { chooseTheme(theme); });
        // The chips keep the order of allWisdomThemes, because retranslate() and refresh() use one
        // index for both lists.
        m_chips << chip;
        flow->addWidget(chip);
    }
    questionCard->addChild(chips);
    m_column->addWidget(questionCard);

    // The cast.
    auto* castCard = new WisdomCard(ichingPageText("Three coins, six lines", "三枚铜钱，六爻起卦"));
    castCard->setObjectName(QStringLiteral("iching.castCard"));
    m_castIntro = new QLabel;
    m_castIntro->setTextFormat(Qt::PlainText);
    m_castIntro->setWordWrap(true);
    castCard->addChild(m_castIntro);
    // The preview shares the animation that roll() starts, so the coins move in step with the
    // timer that ends the toss.
    m_preview = new IChingCastPreview(m_castMotion);
    castCard->addChild(m_preview);
    m_castButton = new QPushButton;
    m_castButton->setObjectName(QStringLiteral("iching.cast"));
    AppButtonStyles::setKind(m_castButton, ButtonKind::filled);
    connect(m_castButton, &QPushButton::clicked, this, [this] { roll(); });
    castCard->addChild(m_castButton);
    m_cancelButton = new QPushButton;
    m_cancelButton->setObjectName(QStringLiteral("iching.cancel"));
    AppButtonStyles::setKind(m_cancelButton, ButtonKind::outlined);
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { cancelRoll(); });
    castCard->addChild(m_cancelButton);
    auto* historyRows = new QWidget;
    // rebuildHistory() reaches this layout through the section's content widget, so the content
    // must keep a layout even while it has no rows.
    auto* historyColumn = new QVBoxLayout(historyRows);
    historyColumn->setContentsMargins(0, 0, 0, 0);
    historyColumn->setSpacing(iching_content_style::historySpacing);
    m_history = new CollapsibleSection(QString(), historyRows);
    m_history->setObjectName(QStringLiteral("iching.history"));
    castCard->addChild(m_history);
    m_column->addWidget(castCard);

    // An empty holder that keeps the result's place in the column; rebuildResult() swaps what is
    // inside it.
    m_resultHolder = new QWidget;
    auto* resultColumn = new QVBoxLayout(m_resultHolder);
    resultColumn->setContentsMargins(0, 0, 0, 0);
    m_column->addWidget(m_resultHolder);
}

void IChingContent::retranslate()
{
    if (auto* card = m_body->findChild<WisdomCard*>(QStringLiteral("iching.questionCard"));
        card && card->heading())
        card->heading()->setText(ichingPageText("Your question", "你想问什么"));
    if (auto* card = m_body->findChild<WisdomCard*>(QStringLiteral("iching.castCard"));
        card && card->heading())
        card->heading()->setText(ichingPageText("Three coins, six lines", "三枚铜钱，六爻起卦"));
    m_questionLabel->setText(ichingPageText("Question", "问题"));
    m_question->setPlaceholderText(
        ichingPageText("What can I do to move forward?", "我可以怎样往前走一步？"));
    followTextDirection(m_question);
    if (m_questionError->isVisible())
        m_questionError->setText(ichingPageText("Enter a question to begin.", "请输入一个问题再起卦。"));
    const QString locale = l10n().localeTag();
    for (int i = 0; i < m_chips.size(); ++i)
        m_chips.at(i)->setLabel(wisdomLocaleText(locale, wisdomThemeTitle(allWisdomThemes.at(i))));
    m_castIntro->setText(ichingPageText("Cast three coins for each line. Build the hexagram from the bottom "
                                        "up. Yin faces count as 2 and yang faces as 3.",
                                        "每爻投三枚铜钱，从下到上成卦。阴面记 2，阳面记 3。"));
    m_cancelButton->setText(escapeMnemonic(toolkitTexts::cancel()));
    m_history->setTitle(ichingPageText("Coin toss history", "逐爻投掷记录"));
    m_resetButton->setToolTip(plainToolTip(ichingNewReadingText()));
    m_resetButton->setAccessibleName(ichingNewReadingText());
    rebuildHistory();
    refresh();
}

QString IChingContent::questionText() const
{
    return m_question->toPlainText().trimmed();
}

// A snapshot of the current state with the question trimmed. A throw still in the air is not part
// of it, so neither a save nor a reading can include an unrevealed line.
IChingSession IChingContent::session() const
{
    return IChingSession(questionText(), m_theme, m_throws);
}

// There must be something to clear: a question, a throw or a theme other than the default, life. A
// question made only of spaces is trimmed to nothing and does not count.
bool IChingContent::canReset() const
{
    return !isLocked() && (!questionText().isEmpty() || !m_throws.isEmpty() || m_theme != WisdomTheme::life);
}

void IChingContent::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    attach();
}

// Runs on the first show only, since the services and the navigator are looked up from the
// widget's place in the application. Show events repeat, and a second run would connect the
// signals twice and load the stored session over the user's edits.
void IChingContent::attach()
{
    if (m_attached)
        return;
    m_attached = true;
    m_services = WisdomPageServices::of(this);
    // Without preferences or a clock there is no store: load() then restores nothing, but the page
    // still opens.
    if (m_services.preferences && m_services.clock)
        m_store = std::make_unique<WisdomStore>(m_services.preferences, m_services.clock);
    if (m_services.lifecycle) {
        connect(m_services.lifecycle, &AppLifecycle::changed, this, [this](AppLifecycleState state) {
            if (state == AppLifecycleState::hidden || state == AppLifecycleState::paused) {
                cancelRoll();
                saveDraft();
            }
        });
    }
    // Leaving is the page being popped, not another page pushed over it.
    if (PageNavigator* navigator = PageNavigator::of(this)) {
        // The popped page may be this widget or one that contains it, so both are checked.
        connect(navigator, &PageNavigator::popped, this, [this](QWidget* page) {
            if (page && (page == this || page->isAncestorOf(this)))
                leave();
        });
    }
    m_window = window();
    if (m_window && m_window != this)
        m_window->installEventFilter(this);
    load();
}

// Takes effect once. After it, m_left also keeps a closing window from cancelling and saving a
// second time.
void IChingContent::leave()
{
    if (m_left)
        return;
    cancelRoll();
    saveDraft();
    m_left = true;
}

// Only watches: the event is passed to the base class in each case, so the field, the body and the
// window still handle it as usual.
bool IChingContent::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_question && event->type() == QEvent::FocusOut) {
        saveWhenUnfocused();
    } else if (watched == m_body && event->type() == QEvent::MouseButtonPress) {
        // A press anywhere outside the field takes its focus away, which saves the draft.
        if (m_question->hasFocus())
            m_question->clearFocus();
    } else if (watched == m_window && event->type() == QEvent::Close && !m_left) {
        cancelRoll();
        saveDraft();
    }
    return QWidget::eventFilter(watched, event);
}

// Puts back the saved question, theme and throws. Whether the read succeeds, fails or finds
// nothing, m_busy is cleared at the end, so a storage problem does not keep the page locked. If
// six throws come back, refresh() shows their result at once.
QCoro::Task<> IChingContent::load()
{
    QPointer<IChingContent> self(this);
    std::optional<IChingSession> restored;
    bool failed = false;
    if (m_store) {
        try {
            auto task = m_store->loadIChing();
            restored = co_await task;
        } catch (const std::runtime_error&) {
            // Only noted here, because the message needs a live widget and that is checked below.
            failed = true;
        }
    }
    if (!self || !mounted())
        co_return;
    if (failed)
        TransientMessageBar::show(this,
                                  ichingPageText("Could not restore the last cast.", "无法恢复上一次起卦。"));
    if (restored) {
        m_settingQuestion = true;
        m_question->setPlainText(restored->question());
        m_settingQuestion = false;
        m_theme = restored->theme();
        m_throws = restored->throws();
    }
    m_busy = false;
    rebuildHistory();
    refresh();
    emit stateChanged();
}

// Starts one cast and does nothing while the page is locked or once all lines are in. Without a
// question it only shows the request for one, and no coins are thrown.
void IChingContent::roll()
{
    if (isLocked() || m_throws.size() >= IChingSession::maxThrows)
        return;
    if (questionText().isEmpty()) {
        m_questionError->setText(ichingPageText("Enter a question to begin.", "请输入一个问题再起卦。"));
        m_questionError->show();
        return;
    }
    m_questionError->hide();
    // Stores the question before the first line exists. From the first throw on saveDraft() does
    // nothing, because reveal() saves the whole session.
    saveDraft();
    if (m_question->hasFocus())
        m_question->clearFocus();
    // The outcome is settled before the animation starts. The toss only displays it, so with
    // reduced motion the same throw can go straight to reveal().
    const CoinThrow coinThrow = CoinThrow::roll(*m_services.random);
    if (PlatformAppearance::instance().reducedMotion()) {
        reveal(coinThrow);
        return;
    }
    // Set before the animation starts, because the finished handler reveals only what it finds
    // here, and refresh() shows the cancel button because of it.
    m_pending = coinThrow;
    m_castMotion->stop();
    m_castMotion->setCurrentTime(0);
    m_castMotion->start();
    refresh();
    emit stateChanged();
}

// Takes the throw by value, since it clears m_pending, the very place the animation's handler
// reads the throw from. The line is shown first and saved after that.
QCoro::Task<> IChingContent::reveal(CoinThrow coinThrow)
{
    QPointer<IChingContent> self(this);
    // Cleared before the throw joins m_throws, so that refresh() never shows one throw both in the
    // air and as a finished line.
    m_pending.reset();
    QList<CoinThrow> throws = m_throws;
    throws.append(coinThrow);
    m_throws = throws;
    // Held while the save runs. It keeps saveDraft() from writing and a reset() confirmed in the
    // meantime from going ahead.
    m_busy = true;
    rebuildHistory();
    refresh();
    auto saving = persist(session());
    co_await saving;
    // A failed save keeps the line on screen; the user has been told.
    if (!self || !mounted())
        co_return;
    m_busy = false;
    refresh();
    emit stateChanged();
}

void IChingContent::cancelRoll()
{
    if (!m_pending)
        return;
    m_castMotion->stop();
    m_pending.reset();
    refresh();
    emit stateChanged();
}

// Saves the question and theme before the first throw, and only if they changed. An empty question
// leaves the draft unset, which makes persist() remove the stored entry instead.
QCoro::Task<> IChingContent::saveDraft()
{
    if (!m_dirty || m_busy || !m_throws.isEmpty())
        co_return;
    QPointer<IChingContent> self(this);
    // Cleared before the wait rather than after it, so that an edit made during the save marks the
    // draft again and is not lost. A failed save sets it again below.
    m_dirty = false;
    std::optional<IChingSession> draft;
    if (!questionText().isEmpty())
        draft = session();
    auto saving = persist(draft);
    const bool saved = co_await saving;
    if (!saved && self)
        m_dirty = true;
}

// Writes the session, or clears the stored one when given none, and returns whether that worked; a
// failure is also shown to the user. The session is taken by value, so edits made while the write
// is under way do not alter it.
QCoro::Task<bool> IChingContent::persist(std::optional<IChingSession> session)
{
    QPointer<IChingContent> self(this);
    bool saved = false;
    try {
        if (!m_store)
            throw PreferencesError(QStringLiteral("No preferences store."));
        if (session) {
            auto task = m_store->saveIChing(*session);
            co_await task;
        } else {
            auto task = m_store->clearIChing();
            co_await task;
        }
        saved = true;
    } catch (const std::runtime_error&) {
        saved = false;
    }
    if (!saved && self && mounted())
        TransientMessageBar::show(this, l10n().personalSaveFailed());
    co_return saved;
}

// While the field has the focus the user may still be typing, and the save comes when the focus
// leaves.
void IChingContent::saveWhenUnfocused()
{
    if (!m_question->hasFocus())
        saveDraft();
}

// The theme can change only before the first throw, because the lines already cast belong to the
// reading it was chosen for.
void IChingContent::chooseTheme(WisdomTheme theme)
{
    if (!isLocked() && m_throws.isEmpty() && theme != m_theme) {
        m_theme = theme;
        // A theme without a question is not kept as a draft, so there is nothing to save for it.
        if (!questionText().isEmpty())
            m_dirty = true;
        refresh();
        saveWhenUnfocused();
        emit stateChanged();
        return;
    }
    // A chip pressed while the theme is fixed (or the chosen one again) keeps its old look.
    refresh();
}

// Asks first, then clears the stored session, and empties the page only once that has worked. If
// the removal fails, the question, theme and lines stay as they were.
QCoro::Task<> IChingContent::reset()
{
    if (!canReset())
        co_return;
    QPointer<IChingContent> self(this);
    auto asking = confirmToolChange(
        this, ichingPageText("Clear the current question and cast?", "清除当前问题和卦象，重新开始？"),
        ichingNewReadingText());
    const bool confirmed = co_await asking;
    // Time passes while the confirmation is open, so the widget and m_busy are checked again
    // before anything is removed.
    if (!self || !mounted() || !confirmed || m_busy)
        co_return;
    cancelRoll();
    m_busy = true;
    refresh();
    auto removing = persist(std::nullopt);
    const bool removed = co_await removing;
    if (!self)
        co_return;
    if (mounted() && removed) {
        // Losing the focus asks for a draft save, which m_busy still blocks here, so the old
        // question is not written back after its removal.
        m_question->clearFocus();
        m_settingQuestion = true;
        m_question->clear();
        m_settingQuestion = false;
        m_dirty = false;
        m_questionError->hide();
        // Scrolls only the nearest enclosing scroll area to its top, where the emptied question
        // field is.
        for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
            if (auto* scroll = qobject_cast<QScrollArea*>(w)) {
                scroll->verticalScrollBar()->setValue(0);
                break;
            }
        }
    }
    if (removed) {
        m_throws = {};
        m_theme = WisdomTheme::life;
        rebuildHistory();
    }
    m_busy = false;
    refresh();
    emit stateChanged();
}

// Replaces all rows rather than adding one, since a load, a reset, a new theme or a new language
// can change any of them. takeAt() hands over the layout item alone, so its widget has to be
// deleted separately.
void IChingContent::rebuildHistory()
{
    QWidget* rows = m_history->content();
    QLayout* layout = rows->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    const AppTheme& theme = ThemeContext::of(this);
    for (int i = 0; i < m_throws.size(); ++i)
        layout->addWidget(ichingCoinRow(i, m_throws.at(i), theme));
}

void IChingContent::rebuildResult()
{
    const bool complete = m_throws.size() == IChingSession::maxThrows;
    // refresh() runs often, and without this check each run would rebuild the reading and play its
    // reveal again. Comparing the throws is enough, because the question and theme are fixed from
    // the first throw on.
    if (complete && m_result && m_resultThrows == m_throws)
        return;
    QLayout* layout = m_resultHolder->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // deleteLater() acts only when control returns to the event loop, so the old result is
            // hidden to keep it from showing beside the new one until then.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // Forgotten together with its throws, so the check above cannot take a discarded result for
    // the current one.
    m_result = nullptr;
    m_resultThrows.clear();
    if (!complete)
        return;
    const std::optional<IChingReading> reading = session().reading();
    if (!reading)
        return;
    m_result = new IChingResult(*reading, m_controller, m_theme, questionText(), m_useInAssistant);
    m_resultThrows = m_throws;
    // A new reveal for every complete cast shown anew.
    layout->addWidget(new WisdomResultReveal(m_result));
}

// Sets the widgets from the current state and can be called at any time. It has to follow each
// change to m_throws, m_pending, m_theme or m_busy, or the page shows the old state.
void IChingContent::refresh()
{
    const bool locked = isLocked();
    const bool started = !m_throws.isEmpty();
    m_question->setEnabled(!locked);
    // Once a line is cast the question can be read and selected but not changed, so it stays the
    // one the lines were cast for.
    m_question->setReadOnly(started);
    for (int i = 0; i < m_chips.size(); ++i) {
        FilterChip* chip = m_chips.at(i);
        // Keeps the check mark set here from being signalled as a change. A click has already
        // toggled the chip by itself, so this also puts back the mark when chooseTheme() refuses
        // the choice.
        const QSignalBlocker blocker(chip);
        chip->setChecked(allWisdomThemes.at(i) == m_theme);
        chip->setEnabled(!locked && !started);
    }
    // A cast hides or disables the button that started it, which hands the keyboard to whatever
    // follows; it comes back to the cast or cancel button as soon as one can take it.
    if (m_castButton->hasFocus() || m_cancelButton->hasFocus())
        m_castKeyboard = true;
    const bool complete = m_throws.size() >= IChingSession::maxThrows;
    // Until all six lines are in, exactly one of the two buttons shows: cancel during a toss, cast
    // otherwise. After the sixth both are hidden.
    m_cancelButton->setVisible(!complete && m_pending.has_value());
    m_castButton->setVisible(!complete && !m_pending.has_value());
    m_castButton->setEnabled(!locked);
    if (m_castKeyboard) {
        // isVisibleTo() ignores whether the page itself is on screen. If the button is still
        // disabled, m_castKeyboard stays set and a later refresh() tries again.
        QPushButton* shown = m_cancelButton->isVisibleTo(this) ? m_cancelButton : m_castButton;
        if (complete || (shown->isVisibleTo(this) && shown->isEnabled())) {
            m_castKeyboard = false;
            if (!complete)
                shown->setFocus(Qt::OtherFocusReason);
        }
    }
    m_castButton->setText(
        escapeMnemonic(ichingPageText("Cast line {1} of 6", "投第 {1} 爻（共 6 爻）")
                           .replace(QStringLiteral("{1}"), QString::number(m_throws.size() + 1))));
    m_history->setVisible(started);
    m_preview->setCast(m_throws, m_pending);
    m_resetButton->setEnabled(canReset());
    rebuildResult();
}

} // namespace velk
