/*
 * Shows one personal collection, either favourites as a tool catalogue or history and saved
 * results as cards, narrowed by a search field. Typing, controller changes and retranslation all
 * end in refresh, which reads the library afresh and decides what is visible. A tapped card goes
 * through openRecord to a details dialog or to the tool itself. Deleting and clearing are
 * coroutines that ask first, then change the stored record; they never touch the cards, which
 * follow through refresh.
 */
#include "features/toolbox/presentation/manage/personal_library_page.h"

#include "core/app_services/transient_message_bar.h"
#include "core/design/app_button_styles.h"
#include "core/design/app_icons.h"
#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"
#include "core/localization/date_patterns.h"
#include "core/localization/display_numbers.h"
#include "core/localization/localization.h"
#include "core/localization/qt_translations.h"
#include "core/widgets/app_empty_state.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/dialog_scrim.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/safe_text.h"
#include "core/widgets/tool_feedback.h"
#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/application/dashboard_record.h"
#include "features/toolbox/domain/catalog/tool_search.h"
#include "features/toolbox/presentation/manage/tool_catalog.h"
#include "features/toolbox/presentation/shared/dashboard_tool_labels.h"

#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace velk {

namespace personal_library_page_style {
constexpr int kMaxWidth = 720;
constexpr int kGap = 12;
constexpr int kCardGap = 8;
constexpr int kCardPadding = 12;
// A card shows the result cut to this many lines; the full text is in the dialog of showDetails.
constexpr int kResultLines = 2;
constexpr int kDialogWidth = 480;
constexpr int kDialogMaxHeight = 480;
constexpr int kWindowMargin = 16;
} // namespace personal_library_page_style

// Used by both the cards and the details dialog, so the two show the same time for a record. The
// date follows the app's language, not the system's. The 24-hour setting overrides the language's
// own habit: five past two in the afternoon is then 14:05 in any language, and otherwise takes the
// locale's short form.
QString personalRecordTimestamp(const Instant& at)
{
    const QDateTime local = at.toLocal().toDateTime();
    const QLocale locale(dateLocaleFor(l10n().localeTag()));
    const QString time = PlatformAppearance::instance().use24HourFormat()
                             ? local.time().toString(QStringLiteral("HH:mm"))
                             : displayTime(local.time(), QLocale::ShortFormat, locale);
    return displayDate(local.date(), QLocale::ShortFormat, locale) + QLatin1Char(' ') + time;
}

// Keeps its own copy of the record, which refresh later compares with the library to see whether
// the card is still current. The texts are set once here, so a new language needs new cards;
// retranslate clears them for that.
PersonalRecordCard::PersonalRecordCard(const ToolRecord& record, QWidget* parent)
    : QFrame(parent), m_record(record)
{
    setObjectName(QStringLiteral("record-") + record.id);
    setProperty("appCard", "outlined");
    const AppTheme& theme = ThemeContext::of(parent);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(personal_library_page_style::kCardPadding,
                            personal_library_page_style::kCardPadding, 4,
                            personal_library_page_style::kCardPadding);
    row->setSpacing(personal_library_page_style::kGap);
    row->addWidget(DashboardToolLabels::buildIcon(record.tool, std::nullopt, std::nullopt, this), 0,
                   Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new ElidedLabel(DashboardToolLabels::label(record.tool, l10n()), this);
    title->setMaxLines(1);
    title->setTextStyle(theme.text.titleSmall);
    texts->addWidget(title);
    // A record without a result gets no result line at all, leaving only the tool's name and the
    // time.
    if (record.result) {
        auto* result = new ElidedLabel(*record.result, this);
        result->setObjectName(QStringLiteral("result"));
        result->setMaxLines(personal_library_page_style::kResultLines);
        result->setTextStyle(theme.text.bodyMedium.withColor(theme.scheme.onSurfaceVariant));
        texts->addWidget(result);
    }
    auto* time = new ElidedLabel(personalRecordTimestamp(record.at), this);
    time->setObjectName(QStringLiteral("time"));
    TextStyle timeStyle = theme.text.bodySmall;
    // Digits of equal width keep the times of cards below one another in line.
    timeStyle.tabularFigures = true;
    time->setTextStyle(timeStyle);
    texts->addWidget(time);
    row->addLayout(texts, 1);
    m_delete = new QToolButton(this);
    m_delete->setObjectName(QStringLiteral("delete"));
    m_delete->setAutoRaise(true);
    m_delete->setFixedSize(48, 48);
    m_delete->setIcon(AppIcons::icon(AppIcon::deleteItem, theme.scheme.onSurfaceVariant));
    m_delete->setToolTip(plainToolTip(l10n().personalDelete()));
    m_delete->setAccessibleName(l10n().personalDelete());
    row->addWidget(m_delete, 0, Qt::AlignVCenter);
    connect(m_delete, &QToolButton::clicked, this, &PersonalRecordCard::deleteRequested);
    setCursor(Qt::PointingHandCursor);
}

// Releasing outside the card cancels the tap. The delete button handles its own clicks, so
// deleting a record does not open it as well.
void PersonalRecordCard::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped();
}

// Creates the widgets of every collection, whichever one is shown: refresh then picks the
// catalogue or the card list. Without a controller refresh does nothing, and the page stays
// without content.
PersonalLibraryPage::PersonalLibraryPage(PersonalCollection collection, DashboardController* controller,
                                         ToolInputs::OpenTool onOpenTool, QWidget* parent)
    : ManagePageFrame(personal_library_page_style::kMaxWidth, parent), m_collection(collection),
      m_controller(controller), m_onOpenTool(std::move(onOpenTool))
{
    setObjectName(QStringLiteral("personalLibrary"));
    m_search = new QLineEdit(bodyWidget());
    m_search->setObjectName(QStringLiteral("search"));
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The query is normalised once per edit and kept, so that filtering and the choice of the
        // empty message work from the same text.
        m_query = normalizedToolQuery(text);
        refresh();
    });
    body()->addWidget(m_search);
    body()->addSpacing(personal_library_page_style::kGap);

    m_clear = new QPushButton(bodyWidget());
    m_clear->setObjectName(QStringLiteral("clearHistory"));
    AppButtonStyles::setKind(m_clear, ButtonKind::text);
    connect(m_clear, &QPushButton::clicked, this, [this] { clearHistory(); });
    body()->addWidget(m_clear, 0, Qt::AlignLeading);

    // Takes the member, since the parameter was moved from in the initialiser list, and leaves it
    // in place because openRecord needs it too.
    m_catalog = new ToolCatalog({}, controller, m_onOpenTool, bodyWidget());
    body()->addWidget(m_catalog);
    m_list = new QWidget(bodyWidget());
    auto* list = new QVBoxLayout(m_list);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(personal_library_page_style::kCardGap);
    m_cards = std::make_unique<KeyedWidgets<QString, PersonalRecordCard>>(list);
    body()->addWidget(m_list);
    m_emptyHolder = new QWidget(bodyWidget());
    // Constructing the layout with the holder as its parent installs it, so refresh can reach it
    // through layout().
    new QVBoxLayout(m_emptyHolder);
    m_emptyHolder->layout()->setContentsMargins(0, 0, 0, 0);
    body()->addWidget(m_emptyHolder);

    if (controller)
        connect(controller, &DashboardController::changed, this, &PersonalLibraryPage::refresh);
    onThemeChanged(this, [this] { restyle(); });
    bindRetranslate(this, [this] { retranslate(); });
}

void PersonalLibraryPage::restyle()
{
    const AppTheme& theme = ThemeContext::of(this);
    // The old icon has to go first, or each theme change would add another. On the first run the
    // action list is empty, value(0) is null and Qt ignores the removal. This relies on the search
    // icon being the field's first action.
    m_search->removeAction(m_search->actions().value(0));
    m_search->addAction(AppIcons::icon(AppIcon::toolSearch, theme.scheme.onSurfaceVariant),
                        QLineEdit::LeadingPosition);
}

void PersonalLibraryPage::retranslate()
{
    const AppLocalizations texts = l10n();
    switch (m_collection) {
    case PersonalCollection::favorites:
        setTitle(texts.favoriteTools());
        break;
    case PersonalCollection::history:
        setTitle(texts.personalHistory());
        break;
    case PersonalCollection::results:
        setTitle(texts.personalRecords());
        break;
    }
    // Favourites are searched as tools, the other two collections as records, hence the two
    // prompts.
    const QString label =
        m_collection == PersonalCollection::favorites ? texts.toolSearch() : texts.personalSearch();
    m_search->setPlaceholderText(label);
    m_search->setAccessibleName(label);
    m_clear->setText(escapeMnemonic(texts.personalClear()));
    // Cards carry texts of their own: make them again in the new language.
    m_cards->clear();
    refresh();
}

// Returns copies in the library's order. Favourites give an empty list because they are tools, not
// records, and refresh filters them itself.
QList<ToolRecord> PersonalLibraryPage::shownRecords() const
{
    if (!m_controller || m_collection == PersonalCollection::favorites)
        return {};
    const ToolLibrary& library = m_controller->record().library();
    const QList<ToolRecord>& source =
        m_collection == PersonalCollection::history ? library.history : library.results;
    const AppLocalizations texts = l10n();
    QList<ToolRecord> shown;
    for (const ToolRecord& record : source) {
        // A record matches by its tool or by its result text. The result is lowered for the
        // comparison: with the query at "km", a result of "12 KM" is found.
        if (matchesTool(record.tool, texts, m_query) ||
            (record.result && record.result->toLower().contains(m_query)))
            shown.append(record);
    }
    return shown;
}

// Rebuilds what is shown from the library and the query, so it can be called at any time and in
// any number.
void PersonalLibraryPage::refresh()
{
    if (!m_controller)
        return;
    const AppLocalizations texts = l10n();
    // Tests the whole history, not the filtered list: the button stays while a search finds
    // nothing, and clearing removes the entries the search hides as well.
    m_clear->setVisible(m_collection == PersonalCollection::history &&
                        !m_controller->record().library().history.isEmpty());

    bool empty = false;
    if (m_collection == PersonalCollection::favorites) {
        QList<DashboardTool> tools;
        for (DashboardTool tool : m_controller->record().library().favorites) {
            // A favourite whose tool is disabled is skipped here but stays in the library, so it
            // returns once the tool is enabled.
            if (m_controller->record().isToolEnabled(tool) && matchesTool(tool, texts, m_query))
                tools.append(tool);
        }
        m_catalog->setTools(tools);
        m_catalog->setVisible(!tools.isEmpty());
        m_list->hide();
        empty = tools.isEmpty();
    } else {
        m_catalog->hide();
        const QList<ToolRecord> shown = shownRecords();
        // Keyed by id; a repeated id (never made by the app, but possible in a stored record)
        // gets a key of its own so no entry is hidden.
        QList<QString> keys;
        QMap<QString, ToolRecord> byKey;
        QMap<QString, int> seen;
        for (const ToolRecord& record : shown) {
            const int count = ++seen[record.id];
            // Records with the ids a, b, a get the keys a, b, a#2. The first of a repeated id
            // keeps the plain id.
            const QString key =
                count == 1 ? record.id : record.id + QStringLiteral("#") + QString::number(count);
            keys.append(key);
            byKey.insert(key, record);
        }
        m_cards->sync(
            keys,
            [this, &byKey](const QString& key) {
                // The record is copied into both connections because byKey lives only as long as
                // this call, while the card's signals come later. The two callbacks capture byKey
                // by reference and so must not outlive the sync.
                const ToolRecord record = byKey.value(key);
                auto* card = new PersonalRecordCard(record, m_list);
                connect(card, &PersonalRecordCard::tapped, this, [this, record] { openRecord(record); });
                connect(card, &PersonalRecordCard::deleteRequested, this,
                        [this, record] { deleteRecord(record); });
                return card;
            },
            [&byKey](PersonalRecordCard* card, const QString& key) {
                // The key alone does not prove a card current. If the first of two records with id
                // a is deleted, the second moves from key a#2 to a, where a card for the deleted
                // one still stands; comparing the records reveals it.
                return card->record() == byKey.value(key);
            });
        // Set for all cards on every pass, because a tool can be enabled or disabled while its
        // card stays. The condition mirrors openRecord: a result can always be shown, otherwise
        // the tool must be enabled.
        for (PersonalRecordCard* card : m_cards->widgets()) {
            const bool live =
                card->record().result || m_controller->record().isToolEnabled(card->record().tool);
            card->setCursor(live ? Qt::PointingHandCursor : Qt::ArrowCursor);
        }
        m_list->setVisible(!shown.isEmpty());
        empty = shown.isEmpty();
    }

    // The empty state is made anew each time, since its icon and message depend on the query, the
    // collection and the language.
    if (m_empty) {
        m_empty->hide();
        m_empty->deleteLater();
        m_empty = nullptr;
    }
    if (empty) {
        AppIcon icon = AppIcon::toolSearch;
        QString message = texts.toolsNoMatches();
        // An empty page has two causes. With a query the search icon and the "no matches" text
        // stay; without one the collection itself has nothing to show and gets its own icon and
        // message.
        if (m_query.isEmpty()) {
            switch (m_collection) {
            case PersonalCollection::favorites:
                icon = AppIcon::favorites;
                message = texts.toolsEmptyFavorites();
                break;
            case PersonalCollection::history:
                icon = AppIcon::history;
                message = texts.personalEmpty();
                break;
            case PersonalCollection::results:
                icon = AppIcon::savedResults;
                message = texts.personalEmpty();
                break;
            }
        }
        m_empty = new AppEmptyState(icon, message, nullptr, m_emptyHolder);
        m_emptyHolder->layout()->addWidget(m_empty);
    }
}

void PersonalLibraryPage::openRecord(const ToolRecord& record)
{
    // A stored result can be read even if its tool has been disabled, so this comes before the
    // check on the tool.
    if (record.result) {
        showDetails(record);
        return;
    }
    // The card of a removed tool stays listed but does not open it.
    if (!m_controller || !m_controller->record().isToolEnabled(record.tool) || !m_onOpenTool)
        return;
    m_onOpenTool(this, record.tool);
}

// Builds the dialog under the window rather than the page. The time and the result share one
// scroll area, so a long result scrolls while the title and the buttons stay in place.
void PersonalLibraryPage::showDetails(const ToolRecord& record)
{
    const AppTheme& theme = ThemeContext::of(this);
    auto* dialog = new QDialog(window());
    dialog->setObjectName(QStringLiteral("resultDetails"));
    dialog->setWindowTitle(DashboardToolLabels::label(record.tool, l10n()));
    fillDialogBackground(dialog, theme);
    auto* column = new QVBoxLayout(dialog);
    auto* title = new ElidedLabel(dialog->windowTitle(), dialog);
    title->setTextStyle(theme.text.headlineSmall);
    column->addWidget(title);
    auto* scroll = new QScrollArea(dialog);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setMaximumHeight(personal_library_page_style::kDialogMaxHeight);
    auto* content = new QWidget;
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    auto* time = new ElidedLabel(personalRecordTimestamp(record.at), content);
    time->setTextStyle(AppTypography::technicalText(theme));
    contentColumn->addWidget(time);
    auto* text = new QLabel(content);
    text->setObjectName(QStringLiteral("resultText"));
    // Shows the result literally: a result containing "<b>" appears as those characters and is not
    // read as markup.
    text->setTextFormat(Qt::PlainText);
    text->setText(record.result.value_or(QString()));
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->setFont(theme.text.bodyLarge.font());
    contentColumn->addWidget(text);
    contentColumn->addStretch(1);
    // Gives the scroll area ownership of the content, which had no parent until now. Its layout is
    // already in place, as QScrollArea requires.
    scroll->setWidget(content);
    column->addWidget(scroll, 1);
    // The result wraps at the width the dialog gets on the window's layer.
    keepScrollBodyFitted(scroll);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* close = new QPushButton(escapeMnemonic(toolkitTexts::close()), dialog);
    close->setObjectName(QStringLiteral("close"));
    AppButtonStyles::setKind(close, ButtonKind::text);
    auto* copy = new QPushButton(escapeMnemonic(toolkitTexts::copy()), dialog);
    copy->setObjectName(QStringLiteral("copy"));
    copy->setIcon(AppIcons::icon(AppIcon::copy, theme.scheme.onPrimary));
    actions->addWidget(close);
    actions->addWidget(copy);
    column->addLayout(actions);
    connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    // Copied because the record belongs to the caller and may be gone when the button is pressed.
    // The guarded pointers cover the page or the dialog disappearing in the meantime: the text
    // still reaches the clipboard, only the message is left out.
    const QString result = record.result.value_or(QString());
    QPointer<QDialog> guard(dialog);
    QPointer<PersonalLibraryPage> self(this);
    connect(copy, &QPushButton::clicked, dialog, [guard, self, result] {
        QGuiApplication::clipboard()->setText(result);
        // Said through the page: the dialog sits on a layer over the whole window, outside the
        // part of it that holds the message bar.
        if (guard && guard->isVisible() && self)
            TransientMessageBar::show(self, l10n().toolCopied());
    });
    m_details = dialog;
    // Over the page, dimmed behind, as the app's other dialogs; a press beside it closes it.
    DialogScrim::open(this, dialog,
                      {personal_library_page_style::kDialogWidth, personal_library_page_style::kWindowMargin,
                       /*pressBesideRejects=*/true},
                      close);
}

// Takes the record by value: the coroutine goes on after its caller has returned, and by then a
// refresh may have destroyed the card whose connection held the record. The copy lives in the
// coroutine's own frame.
QCoro::Task<> PersonalLibraryPage::deleteRecord(ToolRecord record)
{
    QPointer<PersonalLibraryPage> self(this);
    const QString message = l10n().personalConfirmDelete();
    const QString confirm = l10n().personalDelete();
    auto confirmToolChangeTask = confirmToolChange(this, message, confirm);
    const bool confirmed = co_await confirmToolChangeTask;
    // The page can be closed while the question is open, so after the wait everything goes through
    // the guarded pointer and not through `this`. A refusal, a vanished page or a vanished
    // controller each end the work with nothing deleted.
    if (!confirmed || !self || !self->m_controller)
        co_return;
    QPointer<DashboardController> controller = self->m_controller;
    auto deleteRecordTask = controller->record().deleteRecord(record);
    const bool saved = co_await deleteRecordTask;
    // Only a failure is reported, and only if the page still exists; success needs no message
    // here.
    if (!saved && self)
        TransientMessageBar::show(self, l10n().personalSaveFailed());
}

// Follows the steps and guards of deleteRecord but empties the whole history, regardless of the
// current search.
QCoro::Task<> PersonalLibraryPage::clearHistory()
{
    QPointer<PersonalLibraryPage> self(this);
    const QString message = l10n().personalConfirmClear();
    const QString confirm = l10n().personalClear();
    auto confirmToolChangeTask = confirmToolChange(this, message, confirm);
    const bool confirmed = co_await confirmToolChangeTask;
    if (!confirmed || !self || !self->m_controller)
        co_return;
    // Held locally because the page may go away during the second wait; after it only the guarded
    // page pointer is used.
    QPointer<DashboardController> controller = self->m_controller;
    auto clearHistoryTask = controller->record().clearHistory();
    const bool saved = co_await clearHistoryTask;
    if (!saved && self)
        TransientMessageBar::show(self, l10n().personalSaveFailed());
}

} // namespace velk
