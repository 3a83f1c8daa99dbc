/*
 * Builds what the discovery and development pages have in common: localized texts, checks on a
 * page's place in its navigator, theme-following labels, dialogs and the copy flow. Copying ties
 * most of it together: the task text goes to the clipboard, the page is checked again after the
 * wait, and the outcome appears as a message or as a dialog with the text. A dialog is made first,
 * given its actions by the caller, and only then opened. Labels carry their colour role as a
 * property, which the theme handler reads back to recolour them. Widgets are held through guarded
 * pointers across waits, because a page can be closed meanwhile.
 */
#include "features/product_discovery/presentation/discovery_page_parts.h"

#include "core/app_services/page_navigator.h"
#include "core/app_services/transient_message_bar.h"
#include "core/design/app_button_styles.h"
#include "core/design/theme_context.h"
#include "core/localization/app_language.h"
#include "core/localization/bidi_isolate.h"
#include "core/localization/date_patterns.h"
#include "core/localization/display_numbers.h"
#include "core/localization/localization.h"
#include "core/localization/qt_translations.h"
#include "core/widgets/await_dialog.h"
#include "core/widgets/dialog_action_button.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/dialog_scrim.h"
#include "core/widgets/guarded_text_edit.h"
#include "core/widgets/safe_text.h"
#include "features/ai/presentation/model_usage_format.h"
#include "features/product_discovery/application/product_discovery_controller.h"
#include "features/toolbox/presentation/shared/dashboard_tool_labels.h"
#include "features/toolbox/presentation/shared/tool_sharing.h"
#include "platform/clipboard.h"
#include "platform/file_dialogs.h"
#include "platform/widgets/qt_file_dialogs.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace velk {

namespace discovery_page_parts_style {
constexpr int kDialogPadding = 24;
constexpr int kDialogGap = 16;
constexpr int kActionGap = 8;
// The scrolling body of a dialog stops growing here; the rest scrolls.
constexpr int kDialogBodyMaxHeight = 420;
// Stays below kDialogBodyMaxHeight; a taller field would have to be scrolled inside a body that
// scrolls too.
constexpr int kCopyTextHeight = 240;
// A text to select by hand gets the widest dialog.
constexpr int kCopyDialogWidth = 560;
// How far a dialog stays from the window's edges on a narrow window.
constexpr int kWindowMargin = 16;
} // namespace discovery_page_parts_style

namespace {

const QChar kEstimateDash(0x2013);

// Isolated only for a right-to-left window, where a range of digits would turn around; left to
// right, and in text for other programs, the range is its own characters only.
QString estimateRange(const QLocale& numbers, std::pair<int, int> range, bool isolated)
{
    const QString low = displayInteger(range.first, numbers);
    const QString high = displayInteger(range.second, numbers);
    return isolated ? isolatedRange(low, kEstimateDash, high) : low + kEstimateDash + high;
}

// Both the on-screen estimate and the task text come through here, so their wording and numbers
// agree; they differ only in `isolated`.
QString discoveryEstimateText(const AppLocalizations& texts, ChangeEffort effort, const QLocale& numbers,
                              bool isolated)
{
    return texts.discoveryEstimate(estimateRange(numbers, changeEffortTokens(effort), isolated),
                                   estimateRange(numbers, changeEffortMinutes(effort), isolated));
}

// Reads the UI language on each call, so a language change shows the next time a text is built.
QLocale discoveryNumberLocale()
{
    return modelUsageNumberLocale(l10n().localeTag());
}

// The pushed page that holds the widget (the widget itself when it is one), or none outside a
// navigator.
const QWidget* discoveryPageHolding(const QWidget* widget, const PageNavigator* navigator)
{
    // Climbs until the widget's direct parent is the navigator: from a label in a card on a page,
    // it returns the page. The navigator must not be null, since a top-level widget has a null
    // parent and would then match.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w->parentWidget() == navigator)
            return w;
    }
    return nullptr;
}

} // namespace

FileDialogs& DiscoveryPageServices::dialogs() const
{
    // One instance, built on first use, serves every services value without its own dialogs and
    // lives until the program ends. A reference to the caller's own dialogs lasts only as long as
    // something shares ownership of them.
    static QtFileDialogs toolkitDialogs;
    return fileDialogs ? *fileDialogs : toolkitDialogs;
}

QString discoveryEstimate(const AppLocalizations& texts, ChangeEffort effort, const QLocale& numbers)
{
    // The direction comes from the texts passed in, not from the UI language, so an estimate in
    // another language is still laid out for that language. A tag that does not parse counts as
    // left to right.
    const std::optional<LocaleTag> locale = LocaleTag::parse(texts.localeTag());
    return discoveryEstimateText(texts, effort, numbers, locale && isRightToLeft(*locale));
}

QString discoveryEstimate(ChangeEffort effort)
{
    return discoveryEstimate(l10n(), effort, discoveryNumberLocale());
}

QString developmentTaskText(const AppLocalizations& texts, const ProductFinding& finding,
                            const QLocale& numbers)
{
    const QString target = finding.target() ? toolName(*finding.target()) : texts.discoveryNewTool();
    // The order is fixed, and single line breaks keep a heading with its body inside one block.
    // The estimate is asked for without isolation, whatever the language, because the marks would
    // end up in the copied text.
    return QStringList{texts.discoveryTaskRules(),
                       finding.proposal(),
                       target,
                       texts.discoveryAcceptance() + u'\n' + finding.acceptance(),
                       discoveryEstimateText(texts, finding.effort(), numbers, false),
                       finding.title() + u'\n' + finding.urlText()}
        .join(QStringLiteral("\n\n"));
}

bool discoveryPageShown(const QWidget* page)
{
    // Also covers a guarded pointer that was cleared while a caller waited.
    if (!page)
        return false;
    const PageNavigator* navigator = PageNavigator::of(page);
    // A page outside any navigator, such as one in a window of its own, has no stack to leave and
    // counts as shown.
    if (!navigator)
        return true;
    const QWidget* held = discoveryPageHolding(page, navigator);
    if (!held)
        return false;
    // The root page is settled here, without depending on the layout lookup below.
    if (held == navigator->rootPage())
        return true;
    // Being a child of the navigator is not enough: a page taken out of its layout counts as gone
    // even while the widget still exists. The cast only serves the lookup; nothing is changed
    // through it.
    QLayout* stack = navigator->layout();
    return stack && stack->indexOf(const_cast<QWidget*>(held)) >= 0;
}

bool discoveryPageOnTop(const QWidget* page)
{
    // Has to come first: past it the page is not null and, if there is a navigator, a page held by
    // it was found, so the lookups below have something to work on.
    if (!discoveryPageShown(page))
        return false;
    const PageNavigator* navigator = PageNavigator::of(page);
    return !navigator || navigator->isOnTop(discoveryPageHolding(page, navigator));
}

namespace {

// Stored as an int in a label's property. `text` is first and so 0, which is also what a missing
// property reads as.
enum class LabelTint { text, supporting, error, primary };
// Besides holding the tint, its presence marks the labels followDiscoveryTheme may recolour.
constexpr char kTintProperty[] = "discoveryTint";

QColor tintColor(LabelTint tint, const AppTheme& theme)
{
    switch (tint) {
    case LabelTint::supporting:
        return theme.scheme.onSurfaceVariant;
    case LabelTint::error:
        return theme.scheme.error;
    case LabelTint::primary:
        return theme.scheme.primary;
    case LabelTint::text:
        break;
    }
    return theme.scheme.onSurface;
}

void applyTint(QLabel* label, const AppTheme& theme)
{
    // Starts from the label's own palette so that its other roles stay as they are. WindowText is
    // the role discoveryLabel sets as the foreground; changing one without the other would leave
    // the label in the wrong colour.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText,
                     tintColor(LabelTint(label->property(kTintProperty).toInt()), theme));
    label->setPalette(palette);
}

} // namespace

QLabel* discoveryLabel(QWidget* parent, const TextStyle& style, bool selectable)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(style.font());
    // Inside a button a label would take the button's text colour.
    label->setForegroundRole(QPalette::WindowText);
    const AppTheme& theme = ThemeContext::of(parent);
    // Keeps the role rather than the colour, since the colour itself goes stale with the next
    // theme. The style must come from the parent's current theme: a colour that equals none of
    // these three falls back to the text colour. Where two roles share a colour, the first match
    // wins.
    LabelTint tint = LabelTint::text;
    if (style.color == theme.scheme.error)
        tint = LabelTint::error;
    else if (style.color == theme.scheme.primary)
        tint = LabelTint::primary;
    else if (style.color == theme.scheme.onSurfaceVariant)
        tint = LabelTint::supporting;
    label->setProperty(kTintProperty, int(tint));
    applyTint(label, theme);
    if (selectable)
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

void followDiscoveryTheme(QWidget* page, std::function<void()> also)
{
    // The theme and the labels are looked up at each change, so labels added to the page after
    // this call are recoloured too. Labels without the property keep their own colours, and `also`
    // runs last, when the new tints are in place.
    onThemeChanged(page, [page, also] {
        const AppTheme& theme = ThemeContext::of(page);
        for (QLabel* label : page->findChildren<QLabel*>()) {
            if (label->property(kTintProperty).isValid())
                applyTint(label, theme);
        }
        if (also)
            also();
    });
}

namespace {

// The width a label's text takes with its widest paragraph on one line.
int discoveryNaturalWidth(const QLabel* label)
{
    // Paragraphs are measured separately because each starts a new line anyway: with paragraphs of
    // 120 and 300 pixels and no margins the result is 301, the last pixel being spare.
    const QFontMetrics metrics(label->font());
    int widest = 0;
    for (const QString& paragraph : label->text().split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(paragraph));
    const QMargins margins = label->contentsMargins();
    return widest + margins.left() + margins.right() + 2 * label->margin() + 1;
}

// A dialog as wide as its title and text would run on one line, within its bounds: a wrapped
// label alone asks for a fraction of that, which made a short question tall and narrow.
class DiscoveryDialog : public QDialog {
public:
    using QDialog::QDialog;
    // Registers a label for sizeHint, which measures its current text each time it is asked.
    void measure(const QLabel* label) { m_measured.append(label); }

    QSize sizeHint() const override
    {
        // The width is only ever raised: a title 400 wide between margins of 24 raises a hint of
        // 280 to 448. The dialog's maximum width is not applied here, and the height stays the one
        // QDialog worked out.
        QSize hint = QDialog::sizeHint();
        const QMargins margins = layout() ? layout()->contentsMargins() : QMargins();
        for (const QPointer<const QLabel>& label : m_measured) {
            if (label)
                hint.setWidth(
                    std::max(hint.width(), discoveryNaturalWidth(label) + margins.left() + margins.right()));
        }
        return hint;
    }

private:
    // Guarded, so a label deleted before the dialog is skipped.
    QList<QPointer<const QLabel>> m_measured;
};

// The scrolling body: as tall as its content at the dialog's width, up to its maximum height;
// past that it scrolls.
class DiscoveryDialogBody : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    // False without a widget, which is what protects heightForWidth: that one uses the widget
    // unchecked. A body whose height does not depend on its width keeps the usual scroll area
    // sizing.
    bool hasHeightForWidth() const override { return widget() && widget()->hasHeightForWidth(); }
    int heightForWidth(int width) const override
    {
        // The frame takes room on both sides, so it comes off the width before measuring and goes
        // back onto the height. Without a frame, content 300 tall asks for 300, and content 600
        // tall stops at a maximum of 420.
        const int frame = 2 * frameWidth();
        return std::min(widget()->heightForWidth(width - frame) + frame, maximumHeight());
    }

protected:
    // Sees the viewport's resizes: the bar is decided on the area's own size, not the viewport's.
    void resizeEvent(QResizeEvent* event) override
    {
        // A scroll bar shown while the dialog was still being placed narrowed the text, which then
        // needed another line and kept the bar: no bar while the whole content fits.
        if (widget() && widget()->hasHeightForWidth()) {
            // Measures with the area's full width, as if no bar were there, so the bar cannot
            // influence the decision about itself. In an area 300 tall, content of 300 hides the
            // bar and content of 301 allows it.
            const int frame = 2 * frameWidth();
            const bool fits = widget()->heightForWidth(width() - frame) + frame <= height();
            setVerticalScrollBarPolicy(fits ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
        }
        QScrollArea::resizeEvent(event);
    }
};

} // namespace

// The dialog belongs to the context's window and takes ownership of `body`, which may be null for
// a dialog of only a title and actions.
QDialog* makeDiscoveryDialog(QWidget* context, const QString& objectName, const QString& title, QWidget* body,
                             int minWidth, int maxWidth)
{
    using namespace discovery_page_parts_style;
    auto* dialog = new DiscoveryDialog(context->window());
    dialog->setObjectName(objectName);
    dialog->setWindowTitle(title);
    dialog->setMinimumWidth(minWidth);
    dialog->setMaximumWidth(maxWidth);
    const AppTheme& theme = ThemeContext::of(context);
    fillDialogBackground(dialog, theme);
    // Callers cast the dialog's layout back to QVBoxLayout to append their actions, so its type
    // has to stay.
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(kDialogPadding, kDialogPadding, kDialogPadding, kDialogPadding);
    column->setSpacing(kDialogGap);
    auto* heading = new QLabel(title, dialog);
    heading->setObjectName(QStringLiteral("discoveryDialogTitle"));
    heading->setTextFormat(Qt::PlainText);
    heading->setWordWrap(true);
    heading->setFont(theme.text.headlineSmall.font());
    column->addWidget(heading);
    dialog->measure(heading);
    if (body) {
        auto* scroll = new DiscoveryDialogBody(dialog);
        scroll->setFrameShape(QFrame::NoFrame);
        // The body follows the viewport's width, so its text wraps; with the horizontal bar off,
        // anything wider would be out of reach.
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(body);
        scroll->setMaximumHeight(kDialogBodyMaxHeight);
        // Lets the dialog's background show through. It has to follow setWidget, which turns the
        // body's background filling on.
        scroll->viewport()->setAutoFillBackground(false);
        body->setAutoFillBackground(false);
        column->addWidget(scroll, 1);
        // Only a body that is itself a label widens the dialog by its text; other bodies count
        // through their ordinary size hint.
        if (const auto* text = qobject_cast<const QLabel*>(body))
            dialog->measure(text);
    }
    return dialog;
}

// Expects a dialog from makeDiscoveryDialog: its parent is the window to cover, and its width
// limits become the layer's. A dialog with no minimum width passes 1 instead of 0.
DialogScrim* openDiscoveryDialog(QDialog* dialog, QWidget* focus)
{
    using namespace discovery_page_parts_style;
    // Over the window, dimmed and centred like every dialog of the app; a press beside it
    // dismisses it, which each caller takes as a cancel.
    return DialogScrim::open(dialog->parentWidget(), dialog,
                             {dialog->maximumWidth(), kWindowMargin, /*pressBesideRejects=*/true,
                              std::max(1, dialog->minimumWidth())},
                             focus);
}

namespace {

// The text could not be put on the clipboard: show it to select by hand, and share it where
// sharing is offered. True when the user chose to share.
QCoro::Task<bool> showDiscoveryCopyFailed(QWidget* context, QString text, bool offerShare)
{
    using namespace discovery_page_parts_style;
    // Created without a parent; makeDiscoveryDialog hands it to the scroll area, which then owns
    // it.
    auto* field = new GuardedPlainTextEdit;
    field->setObjectName(QString::fromLatin1(discoveryDialogNames::copyFailedText));
    field->setPlainText(text);
    field->setReadOnly(true);
    // Comes after setReadOnly, which sets interaction flags of its own; in the other order,
    // selecting by keyboard would be lost.
    field->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    field->setMinimumHeight(kCopyTextHeight);
    QDialog* dialog =
        makeDiscoveryDialog(context, QString::fromLatin1(discoveryDialogNames::copyFailed),
                            l10n().discoveryTaskCopyFailed(), field, kCopyDialogWidth, kCopyDialogWidth);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(kActionGap);
    actions->addStretch(1);
    QPushButton* close = addDialogActionButton(dialog, actions, discoveryDialogNames::close,
                                               toolkitTexts::close(), ButtonKind::text);
    // Closing rejects and sharing accepts, so the result code alone tells them apart. Escape and a
    // press beside the dialog also reject and read as "do not share".
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    if (offerShare) {
        QPushButton* share = addDialogActionButton(dialog, actions, discoveryDialogNames::share,
                                                   l10n().toolShare(), ButtonKind::filled);
        QObject::connect(share, &QPushButton::clicked, dialog, &QDialog::accept);
    }
    static_cast<QVBoxLayout*>(dialog->layout())->addLayout(actions);
    openDiscoveryDialog(dialog, field);
    auto waiting = awaitDialog(dialog);
    // Only the code is used from here on, since the dialog is deleted once it has finished.
    const int code = co_await waiting;
    co_return code == QDialog::Accepted;
}

} // namespace

QCoro::Task<> copyDiscoveryText(QWidget* context, std::shared_ptr<Clipboard> clipboard, QString text,
                                bool offerShare)
{
    // The context can be destroyed during any wait below, so it is reached only through this guard
    // from here on.
    QPointer<QWidget> guard(context);
    const bool share = offerShare && supportsToolSharing();
    bool copied = false;
    // Without a clipboard nothing is tried and `copied` stays false, which leads to the dialog
    // just as a failed write does.
    if (clipboard) {
        try {
            auto writing = clipboard->setText(text);
            co_await writing;
            // Reached only when the write finished without an error. Exceptions other than
            // ClipboardError go on to the caller.
            copied = true;
        } catch (const ClipboardError&) {
            copied = false;
        }
    }
    // The write may have succeeded even so; only the feedback is dropped, so that it does not
    // appear over another page.
    if (!guard || !discoveryPageOnTop(guard))
        co_return;
    if (copied) {
        if (!share) {
            TransientMessageBar::show(guard, l10n().discoveryTaskCopied());
            co_return;
        }
        // The action may be pressed much later, so it holds its own guard and copy of the text and
        // checks the page again. Sharing is started there without being awaited.
        TransientMessageBar::show(guard, l10n().discoveryTaskCopied(), l10n().toolShare(), [guard, text] {
            if (guard && discoveryPageOnTop(guard))
                shareToolContent(guard, text);
        });
        co_return;
    }
    auto asking = showDiscoveryCopyFailed(guard, text, share);
    const bool shareChosen = co_await asking;
    // Asks less than the check before the dialog: the page must still be on the stack but may be
    // covered, as the user has already chosen to share.
    if (shareChosen && guard && discoveryPageShown(guard)) {
        auto sharing = shareToolContent(guard, text);
        co_await sharing;
    }
}

QCoro::Task<> copyDevelopmentTask(QWidget* context, std::shared_ptr<Clipboard> clipboard,
                                  ProductFinding finding)
{
    // The text is put together before the write starts, so it keeps the language of this moment
    // even if that changes during the wait.
    auto copying = copyDiscoveryText(context, std::move(clipboard),
                                     developmentTaskText(l10n(), finding, discoveryNumberLocale()), true);
    co_await copying;
}

QString briefTitle(const ProductBrief& brief, const AppLocalizations& texts)
{
    return brief.topic() ? DashboardToolLabels::label(*brief.topic(), texts) : texts.discoveryExploreApps();
}

QString discoverySourceLabel(ProductSource source, const AppLocalizations& texts)
{
    // Only these two names are localized here; every other source gets the label that does not
    // depend on the texts.
    switch (source) {
    case ProductSource::xiaomi:
        return texts.discoveryXiaomiStore();
    case ProductSource::appGallery:
        return texts.discoveryHuaweiStore();
    default:
        return productSourceLabel(source);
    }
}

QString discoveryMediumDate(const QDate& date)
{
    // The pattern and the locale that fills it in come from the same tag, so the order of the
    // parts and the month names match. The empty time is a placeholder for a pattern of date parts
    // only.
    const QString dateLocale = dateLocaleFor(l10n().localeTag());
    return formatDatePattern(datePatternsFor(dateLocale).yearMonthDay, date, QTime(), QLocale(dateLocale));
}

QDate briefDate(const ProductBrief& brief, const ProductDiscoveryController& controller)
{
    // The brief's own day wins even where its creation moment falls on another local date.
    if (const std::optional<QDate> day = parseDiscoveryDay(brief.day()))
        return *day;
    return controller.localDate(brief.createdAt());
}

std::optional<ProductBrief> currentBrief(const ProductDiscoveryController& controller,
                                         const ProductBrief& brief)
{
    // Matches by identity, not content, so the result can hold newer findings than the brief
    // passed in. It is a copy: later changes in the controller do not reach it, and the caller has
    // to ask again.
    for (const ProductBrief& stored : controller.briefs()) {
        if (stored.sameBrief(brief))
            return stored;
    }
    return std::nullopt;
}

} // namespace velk
