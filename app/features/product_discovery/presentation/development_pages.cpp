/*
 * Shows approved findings as development tasks and runs the dialogs that move a task along. A page
 * of cards opens a page for one task, from which the task can be copied, transferred or given
 * another status; a report file is imported from the card page. State lives in the controller: the
 * pages read it again on its changed signal, and the task page uses its own brief and finding to
 * look up the stored ones. Each dialog flow is a coroutine, so after an await it checks its
 * guarded pointers before it touches the page or the controller again.
 */
#include "features/product_discovery/presentation/development_pages.h"

#include "core/app_services/page_navigator.h"
#include "core/app_services/transient_message_bar.h"
#include "core/design/app_button_styles.h"
#include "core/design/app_icons.h"
#include "core/design/app_typography.h"
#include "core/design/directional_icon.h"
#include "core/design/theme_context.h"
#include "core/localization/bidi_isolate.h"
#include "core/localization/localization.h"
#include "core/localization/qt_translations.h"
#include "core/widgets/app_empty_state.h"
#include "core/widgets/app_heading.h"
#include "core/widgets/app_text_section.h"
#include "core/widgets/await_dialog.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/eliding_push_button.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/safe_text.h"
#include "core/widgets/tool_feedback.h"
#include "features/product_discovery/application/product_discovery_controller.h"
#include "features/product_discovery/data/development_file_access.h"
#include "features/product_discovery/presentation/development_file_pickers.h"
#include "features/toolbox/presentation/shared/dashboard_tool_labels.h"
#include "features/toolbox/presentation/shared/tool_sharing.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <memory>

namespace velk {

namespace development_pages_style {
constexpr int kSectionGap = 16;
constexpr int kCardPadding = 16;
constexpr int kCardGap = 8;
constexpr int kListGap = 12;
constexpr int kChevron = 24;
constexpr int kCardMinHeight = 72;
// The two buttons of the progress page: at most this wide together, side by side or stacked.
constexpr int kButtonPairMaxWidth = 400;
constexpr int kButtonPairGap = 16;
constexpr int kButtonPairStackGap = 12;
// Half of kButtonPairGap, taken off each half so that two halves and the gap fill the row: at
// width 400, 192 + 16 + 192. Change the two constants together.
constexpr int kButtonHalfLess = 8;
constexpr int kActionGap = 8;
constexpr int kOptionHeight = 48;
} // namespace development_pages_style

namespace {

QPushButton* devPageButton(const QString& label, ButtonKind kind, QWidget* parent,
                           std::optional<AppIcon> icon = {})
{
    // On a narrow page a label that cannot fit ends in an ellipsis rather than losing both ends.
    auto* button = new ElidingPushButton(escapeMnemonic(label), parent);
    AppButtonStyles::setKind(button, kind);
    // Qt makes a push button inside a dialog auto-default unless told otherwise, and Enter could
    // then press it. These buttons are used in dialogs as well as on pages.
    button->setAutoDefault(false);
    if (icon) {
        const AppTheme& theme = ThemeContext::of(parent);
        // Only the filled kind takes the onPrimary ink; text, outlined and tonal buttons all take
        // primary.
        const QColor color = kind == ButtonKind::filled ? theme.scheme.onPrimary : theme.scheme.primary;
        button->setIcon(AppIcons::icon(*icon, color, theme.scheme.onSurface, 18));
    }
    return button;
}

// Two buttons side by side while they fit, else stacked.
class DevButtonPair : public QWidget {
public:
    DevButtonPair(QPushButton* first, QPushButton* second, QWidget* parent) : QWidget(parent)
    {
        using namespace development_pages_style;
        m_layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_layout->setSpacing(kButtonPairGap);
        // The buttons arrive as children of the page; from here on this widget owns them.
        first->setParent(this);
        second->setParent(this);
        m_layout->addWidget(first);
        m_layout->addWidget(second);
        m_buttons = {first, second};
        setMaximumWidth(kButtonPairMaxWidth);
    }

protected:
    // Chooses the direction from the width just given. Each button counts with the larger of its
    // own hint and half the row. At width 300 the half is 142, so hints of 150 and 120 need 16 +
    // 150 + 142 = 308 and the pair is stacked; with hints of 130 and 120 it needs 16 + 142 + 142 =
    // 300 and stays side by side.
    void resizeEvent(QResizeEvent* event) override
    {
        using namespace development_pages_style;
        const int half = width() / 2 - kButtonHalfLess;
        int needed = kButtonPairGap;
        for (QPushButton* button : m_buttons) {
            // The lower bound matters below a width of 16, where the half turns negative (5 - 8 =
            // -3 at width 10) and Qt does not accept a negative minimum.
            button->setMinimumWidth(std::max(0, std::min(half, width())));
            needed += std::max(button->sizeHint().width(), half);
        }
        const bool fits = needed <= width();
        m_layout->setDirection(fits ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        m_layout->setSpacing(fits ? kButtonPairGap : kButtonPairStackGap);
        QWidget::resizeEvent(event);
    }

private:
    QBoxLayout* m_layout;
    QList<QPushButton*> m_buttons;
};

// A label over its text, the text selectable in the large body style.
AppTextSection* devBriefField(const QString& label, QLabel*& text, QWidget* parent)
{
    // The label goes back to the caller through the text reference, the section through the return
    // value. The section goes into the layout, while the caller keeps the label to fill in later.
    auto* section = new AppTextSection(label, 3, parent);
    text = discoveryLabel(section, ThemeContext::of(parent).text.bodyLarge, true);
    section->addWidget(text);
    return section;
}

QString devReportLine(const DevelopmentReport& report)
{
    // Used by both the import dialog and the task page, so a report reads the same before and
    // after it is applied.
    return developmentBuildTargetLabel(report.target()) + QStringLiteral(" · ") + report.step();
}

QVBoxLayout* devDialogColumn(QDialog* dialog)
{
    // The cast is not checked at run time, so the dialog's top layout has to be a QVBoxLayout. The
    // dialogs passed in here come from makeDiscoveryDialog.
    return static_cast<QVBoxLayout*>(dialog->layout());
}

QHBoxLayout* devDialogActions(QDialog* dialog)
{
    auto* actions = new QHBoxLayout;
    actions->setSpacing(development_pages_style::kActionGap);
    // The stretch comes before the buttons and pushes them to the trailing end. They stand in the
    // order they are added, which is why callers add Cancel before Save.
    actions->addStretch(1);
    devDialogColumn(dialog)->addLayout(actions);
    return actions;
}

// Adds the button without connecting it: the caller decides whether it accepts or rejects the
// dialog. The name becomes the object name and has to be Latin-1.
QPushButton* devDialogAction(QDialog* dialog, QHBoxLayout* actions, const char* name, const QString& label,
                             ButtonKind kind)
{
    auto* button = devPageButton(label, kind, dialog);
    button->setObjectName(QString::fromLatin1(name));
    actions->addWidget(button);
    return button;
}

// Shares the task file as a file of its own name, written to a folder that lives for the share.
QCoro::Task<> devShareTaskFile(QWidget* context, DevelopmentTask task)
{
    QPointer<QWidget> guard(context);
    auto folder = std::make_shared<QTemporaryDir>();
    bool written = false;
    const QString path = QDir(folder->path()).filePath(task.fileName());
    // With no usable folder, written stays false and the user gets the same message as for a
    // failed write.
    if (folder->isValid()) {
        try {
            auto writing = writeDevelopmentTaskFile(path, task);
            co_await writing;
            written = true;
        } catch (const std::exception&) {
            written = false;
        }
    }
    if (!guard)
        co_return;
    if (!written) {
        TransientMessageBar::show(guard, l10n().toolShareFailed());
        co_return;
    }
    // The share is awaited and not just started, because the coroutine's frame holds the temporary
    // folder. Once the frame ends, QTemporaryDir deletes the folder with the file being shared.
    auto sharing = shareToolContent(guard, std::nullopt, path);
    co_await sharing;
}

} // namespace

// Runs in two stages: a dialog that only records a choice, then the chosen transfer once the
// dialog has closed. Services, task and callback are taken by value because the coroutine goes on
// after the click handler that started it has returned, and its frame needs copies of its own
// across the awaits.
QCoro::Task<> transferDevelopmentTask(QWidget* context, DiscoveryPageServices services, DevelopmentTask task,
                                      std::function<void()> onNearby)
{
    if (!context)
        co_return;
    QPointer<QWidget> guard(context);
    auto* options = new QWidget;
    auto* column = new QVBoxLayout(options);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QDialog* dialog = makeDiscoveryDialog(context, QString::fromLatin1(discoveryDialogNames::transfer),
                                          l10n().discoveryTransfer(), options);
    // Shared between this frame and the click handlers, so it can be read after the dialog and its
    // buttons are gone. It stays empty when the dialog is closed in some way other than by an
    // option.
    auto chosen = std::make_shared<std::optional<TaskTransferMethod>>();
    QPushButton* first = nullptr;
    // Captures by reference, which holds only because it is called before the first co_await,
    // while the locals are in place. The click handler inside outlives the call and therefore
    // captures by value.
    const auto addOption = [&](TaskTransferMethod method, const QString& label, const char* name) {
        auto* option = devPageButton(label, ButtonKind::text, options);
        if (!first)
            first = option;
        option->setObjectName(QString::fromLatin1(name));
        option->setMinimumHeight(development_pages_style::kOptionHeight);
        option->setStyleSheet(QStringLiteral("text-align: left;"));
        column->addWidget(option);
        // The choice is stored before accept(), since accepting ends the dialog and lets the
        // coroutine go on to read it.
        QObject::connect(option, &QPushButton::clicked, dialog, [dialog, chosen, method] {
            *chosen = method;
            dialog->accept();
        });
    };
    // This test also covers the switch below: nearby cannot be chosen without a callback, so
    // onNearby is called there without another check.
    if (onNearby)
        addOption(TaskTransferMethod::nearby, l10n().nearbyDevices(), "discoveryTransferNearby");
    addOption(TaskTransferMethod::file, l10n().discoverySaveTaskFile(), "discoveryTransferFile");
    if (supportsToolSharing())
        addOption(TaskTransferMethod::share, l10n().discoveryShareTaskFile(), "discoveryTransferShare");
    // The file option is added under no condition, so first is set here even when neither nearby
    // nor sharing is offered.
    openDiscoveryDialog(dialog, first);
    auto waiting = awaitDialog(dialog);
    co_await waiting;
    // Either no option was taken or the context was deleted while the dialog was open; both end
    // without a message.
    if (!*chosen || !guard)
        co_return;
    switch (**chosen) {
    case TaskTransferMethod::nearby:
        onNearby();
        break;
    case TaskTransferMethod::file: {
        // No result is needed from this call, as saveDevelopmentTask shows its own success or
        // failure.
        auto saving = saveDevelopmentTask(guard, services.dialogs(), task);
        co_await saving;
        break;
    }
    case TaskTransferMethod::share: {
        auto sharing = devShareTaskFile(guard, task);
        co_await sharing;
        break;
    }
    }
}

QCoro::Task<> importDevelopmentReport(QWidget* context, ProductDiscoveryController* controller,
                                      DiscoveryPageServices services)
{
    // The page and the controller can each be deleted while the file dialog is open or the file is
    // being read, so both are guarded, and each guard is tested after the await.
    QPointer<QWidget> guard(context);
    QPointer<ProductDiscoveryController> owner(controller);
    std::optional<DevelopmentReport> report;
    // The handler sets only this flag, so a failed read passes the same page check as a good one
    // before a message is shown.
    bool unreadable = false;
    try {
        auto picking = pickDevelopmentReport(context, services.dialogs());
        report = co_await picking;
    } catch (const std::exception&) {
        // The picker's and the decoder's own texts are not for the user.
        unreadable = true;
    }
    // A page that still exists but is no longer shown counts as gone: neither the message nor the
    // confirmation should appear over whatever the user has moved on to.
    if (!guard || !discoveryPageShown(guard))
        co_return;
    // Tested before the empty report, because a read that threw leaves report empty just as a
    // cancelled dialog does. In the other order a bad file would end in silence.
    if (unreadable) {
        TransientMessageBar::show(guard, l10n().discoveryReportInvalid());
        co_return;
    }
    if (!report || !owner)
        co_return;
    auto confirming = confirmDevelopmentReport(guard, owner, *report);
    co_await confirming;
}

// A report passes three gates before it is applied: its task id must match a known task, the brief
// must accept it for that finding, and the user must agree. The first two show their own message
// when they stop it; a cancelled dialog ends quietly.
QCoro::Task<> confirmDevelopmentReport(QWidget* context, ProductDiscoveryController* controller,
                                       DevelopmentReport report)
{
    QPointer<QWidget> guard(context);
    QPointer<ProductDiscoveryController> owner(controller);
    // Covers null arguments as well as objects already deleted, since a QPointer is null in both
    // cases.
    if (!guard || !owner)
        co_return;
    const auto match = owner->findDevelopmentTask(report.taskId());
    if (!match) {
        TransientMessageBar::show(guard, l10n().discoveryReportNoMatch());
        co_return;
    }
    // Both names refer into match, which therefore has to stay in scope until the apply call after
    // the dialog.
    const auto& [brief, finding] = *match;
    if (!brief.canApplyReport(finding, report)) {
        TransientMessageBar::show(guard, l10n().discoveryReportAlreadyApplied());
        co_return;
    }
    const AppLocalizations texts = l10n();
    QLabel* text = discoveryLabel(guard, ThemeContext::of(guard).text.bodyMedium, true);
    text->setObjectName(QStringLiteral("discoveryImportText"));
    // Three paragraphs parted by blank lines: the proposal, the status the report would set, and
    // its build target with the step.
    text->setText(QStringList{finding.proposal(), developmentStatusLabel(texts, report.developmentStatus()),
                              devReportLine(report)}
                      .join(QStringLiteral("\n\n")));
    QDialog* dialog = makeDiscoveryDialog(guard, QString::fromLatin1(discoveryDialogNames::importReport),
                                          texts.discoveryImportReport(), text);
    QHBoxLayout* actions = devDialogActions(dialog);
    QPushButton* cancel = devDialogAction(dialog, actions, discoveryDialogNames::cancel,
                                          toolkitTexts::cancel(), ButtonKind::text);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(
        devDialogAction(dialog, actions, discoveryDialogNames::accept, texts.toolSave(), ButtonKind::filled),
        &QPushButton::clicked, dialog, &QDialog::accept);
    // The answer that changes nothing has the keyboard first.
    openDiscoveryDialog(dialog, cancel);
    auto waiting = awaitDialog(dialog);
    const int code = co_await waiting;
    // The wait for the answer can outlast the page or the controller. If either has gone, or the
    // page is no longer shown, the report is not applied even though the user accepted it.
    if (code != QDialog::Accepted || !guard || !owner || !discoveryPageShown(guard))
        co_return;
    auto applying = owner->applyDevelopmentReport(brief, finding, report);
    const bool saved = co_await applying;
    // Leaving the page during the apply call suppresses only the message; what was saved stays
    // saved.
    if (guard && discoveryPageShown(guard))
        TransientMessageBar::show(guard,
                                  saved ? l10n().discoveryReportApplied() : l10n().personalSaveFailed());
}

// ---- the card button

DiscoveryCardButton::DiscoveryCardButton(QWidget* parent) : QAbstractButton(parent)
{
    using namespace development_pages_style;
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Asks Qt for the HoverEnter and HoverLeave events that event() turns into m_hovered. Without
    // them the hover layer would not be painted.
    setAttribute(Qt::WA_Hover);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    row->setSpacing(kCardPadding);
    m_content = new QVBoxLayout;
    m_content->setSpacing(4);
    row->addLayout(m_content, 1);
    // It points on, the way the text reads: mirrored right to left.
    auto* chevron = new QLabel(this);
    chevron->setObjectName(QStringLiteral("discoveryCardChevron"));
    chevron->setFixedSize(kChevron, kChevron);
    // The mouse has to reach the card below, so that a click on the icon counts as a click on the
    // card. The labels put on a card are set the same way.
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A pixmap has its colour, direction and pixel density fixed when it is made, so it is drawn
    // once now and again when the theme or the layout direction changes. At a device pixel ratio
    // of 2, the 24 units are asked for as 48 pixels.
    const auto drawChevron = [chevron] {
        const QColor ink = chevron->palette().color(QPalette::WindowText);
        chevron->setPixmap(
            directionalIcon(AppIcon::forward, chevron->layoutDirection(), ink, QColor(), kChevron)
                .pixmap(QSize(kChevron, kChevron), chevron->devicePixelRatioF()));
    };
    drawChevron();
    onLayoutDirectionChanged(chevron, drawChevron);
    onThemeChanged(chevron, drawChevron);
    row->addWidget(chevron, 0, Qt::AlignVCenter);
    // A button's policy holds it at least as wide as its whole title on one line and at that
    // line's height: the layouts then asked for the card's height at that width, and a title
    // wrapped to a narrower card was cut after its first line.
    setSizePolicy(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred, QSizePolicy::PushButton));
    // The layouts ask the content's height for the width; a card is never lower than this.
    setMinimumHeight(kCardMinHeight);
}

// Lifts the layout's height to the card minimum and leaves the width alone: content asking for 50
// gives 72, content asking for 110 stays at 110.
QSize DiscoveryCardButton::sizeHint() const
{
    QSize hint = layout()->sizeHint();
    hint.setHeight(std::max(hint.height(), development_pages_style::kCardMinHeight));
    return hint;
}

QSize DiscoveryCardButton::minimumSizeHint() const
{
    // No height floor is needed here, as the minimum height set in the constructor takes
    // precedence over this hint in layouts.
    return layout()->minimumSize();
}

bool DiscoveryCardButton::event(QEvent* event)
{
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave) {
        m_hovered = event->type() == QEvent::HoverEnter;
        update();
    }
    // The hover events are only noted above. The base class still has to receive every event,
    // since presses, keys and focus reach its handlers through here.
    return QAbstractButton::event(event);
}

void DiscoveryCardButton::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = ThemeContext::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The outline is one unit wide and centred on its path. Moving the path in by half a unit
    // keeps the line inside the widget and on whole pixels: a card of 300 by 72 is drawn from 0.5
    // to 299.5 and from 0.5 to 71.5.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, theme.card.radius, theme.card.radius);
    painter.fillPath(path, theme.card.color);
    // The focus layer is for the keyboard, as rings are: a clicked card shows only its hover.
    if (m_hovered || isDown() || showsFocusRing(this)) {
        // One layer at most is painted, and a press wins: a card that is both hovered and pressed
        // gets 0.12, not the two strengths added together.
        QColor layer = theme.scheme.onSurface;
        layer.setAlphaF(isDown() ? 0.12 : 0.08);
        painter.fillPath(path, layer);
    }
    painter.setPen(QPen(theme.scheme.outlineVariant, 1));
    painter.drawPath(path);
}

// ---- the progress page

DevelopmentProgressPage::DevelopmentProgressPage(ProductDiscoveryController* controller,
                                                 DiscoveryPageServices services, QWidget* parent)
    : DiscoveryScaffold(parent), m_controller(controller), m_services(std::move(services))
{
    using namespace development_pages_style;
    setObjectName(QStringLiteral("developmentProgressPage"));
    const AppTheme& theme = ThemeContext::of(this);
    column()->setSpacing(kSectionGap);
    m_help = discoveryLabel(this, AppTypography::supportingText(theme));
    keepAtWindowStart(m_help);
    column()->addWidget(m_help);
    m_connect = devPageButton(QString(), ButtonKind::filled, this, AppIcon::deviceInput);
    m_connect->setObjectName(QStringLiteral("discoveryConnectDevices"));
    m_import = devPageButton(QString(), ButtonKind::outlined, this, AppIcon::noteAdd);
    m_import->setObjectName(QStringLiteral("discoveryImportReport"));
    column()->addWidget(new DevButtonPair(m_connect, m_import, this), 0, Qt::AlignLeading);
    m_empty = new AppEmptyState(AppIcon::empty, QString(), nullptr, this);
    column()->addWidget(m_empty);
    m_list = new QWidget(this);
    auto* listLayout = new QVBoxLayout(m_list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(kListGap);
    m_rows = std::make_unique<KeyedWidgets<QString, DiscoveryCardButton>>(listLayout);
    column()->addWidget(m_list);
    column()->addStretch(1);

    connect(m_connect, &QPushButton::clicked, this, [this] {
        // Opened with no task to send; the transfer action of the task page passes its task
        // instead.
        if (m_services.openNearbyDevices)
            m_services.openNearbyDevices(this, std::nullopt);
    });
    // A QCoro task starts at once and runs on without being awaited, so the returned one can be
    // dropped. The import shows its own errors.
    connect(m_import, &QPushButton::clicked, this,
            [this] { importDevelopmentReport(this, m_controller, m_services); });
    if (m_controller)
        connect(m_controller, &ProductDiscoveryController::changed, this, &DevelopmentProgressPage::refresh);
    followDiscoveryTheme(this);
    // The fixed texts are set here, the widgets above having been made with empty ones. refresh()
    // comes last because the card subtitles hold a localized status and date, and a new language
    // has to reach them too.
    bindRetranslate(this, [this] {
        setTitle(l10n().discoveryProgress());
        m_help->setText(l10n().discoveryProgressHelp());
        m_connect->setText(escapeMnemonic(l10n().nearbyDevices()));
        m_import->setText(escapeMnemonic(l10n().discoveryImportReport()));
        m_empty->setMessage(l10n().discoveryProgressEmpty());
        refresh();
    });
}

QList<DiscoveryCardButton*> DevelopmentProgressPage::taskCards() const
{
    return m_rows->widgets();
}

// Gathers one row for each approved finding, then brings the cards into line with those rows by
// key. Without a controller no rows are gathered, so the empty state shows and import is disabled;
// a controller that is not idle disables import but leaves the cards in place.
void DevelopmentProgressPage::refresh()
{
    using namespace development_pages_style;
    const bool busy = !m_controller || !m_controller->idle();
    m_connect->setEnabled(bool(m_services.openNearbyDevices));
    m_import->setEnabled(!busy);
    struct Row {
        ProductBrief brief;
        ProductFinding finding;
        QString subtitle;
    };
    // The map sorts by key, so it serves only for lookup. This list keeps the order of the
    // controller's briefs and their findings, which is the order of the cards.
    QList<QString> keys;
    QMap<QString, Row> rows;
    if (m_controller) {
        const AppLocalizations texts = l10n();
        for (const ProductBrief& brief : m_controller->briefs()) {
            for (const ProductFinding& finding : brief.findings()) {
                if (!brief.isApproved(finding))
                    continue;
                // An approved finding with no status recorded is listed as pending.
                const DevelopmentStatus status =
                    brief.developmentStatus(finding).value_or(DevelopmentStatus::pending);
                // Day, creation time in microseconds and address together name the row. The time
                // tells apart two briefs of one day, and the address two findings of one brief.
                // Status is left out on purpose, as a change of it must not make the row a
                // different one.
                const QString key = brief.day() + u'|' +
                                    QString::number(brief.createdAt().microsecondsSinceEpoch()) + u'|' +
                                    finding.urlText();
                keys.append(key);
                rows.insert(key, Row{brief, finding,
                                     developmentStatusLabel(texts, status) + QStringLiteral(" · ") +
                                         isolatedUnit(discoveryMediumDate(briefDate(brief, *m_controller)))});
            }
        }
    }
    const AppTheme& theme = ThemeContext::of(this);
    const auto create = [&](const QString& key) {
        // The lookup is used without a check because each key in keys was inserted into rows in
        // the same step. The comparison passed to sync relies on this as well.
        const Row& row = *rows.constFind(key);
        auto* card = new DiscoveryCardButton(m_list);
        auto* title = new ElidedLabel(card);
        title->setMaxLines(2);
        title->setTextStyle(theme.text.titleMedium);
        title->setPlacedByWindow(true);
        title->setText(row.finding.proposal());
        title->setAttribute(Qt::WA_TransparentForMouseEvents);
        card->content()->addWidget(title);
        QLabel* subtitle = discoveryLabel(
            card, AppTypography::technicalText(theme).withColor(theme.scheme.onSurfaceVariant));
        subtitle->setObjectName(QStringLiteral("discoveryTaskSubtitle"));
        subtitle->setText(row.subtitle);
        placeAtWindowStart(subtitle);
        subtitle->setAttribute(Qt::WA_TransparentForMouseEvents);
        card->content()->addWidget(subtitle);
        card->setAccessibleName(row.finding.proposal());
        // Read by screen readers, but also the value that sync compares below to see whether a
        // card is out of date. It has to be exactly row.subtitle: with other text here, each
        // refresh would find a difference and make the card again.
        card->setAccessibleDescription(row.subtitle);
        // The handler keeps copies of the brief and the finding, since rows is gone once refresh()
        // returns.
        connect(card, &QAbstractButton::clicked, this,
                [this, brief = row.brief, finding = row.finding] { openTask(brief, finding); });
        return card;
    };
    // A row whose status or date changed is made again; the others stay as they are.
    m_rows->sync(keys, create, [&](DiscoveryCardButton* card, const QString& key) {
        return card->accessibleDescription() == rows.constFind(key)->subtitle;
    });
    const int count = int(keys.size());
    m_empty->setVisible(count == 0);
    m_list->setVisible(count > 0);
}

void DevelopmentProgressPage::openTask(const ProductBrief& brief, const ProductFinding& finding)
{
    DevelopmentTaskPage::open(this, m_controller, m_services, brief, finding);
}

void openDevelopmentProgress(QWidget* context, ProductDiscoveryController* controller,
                             DiscoveryPageServices services)
{
    // The page is made inside the test, so when the context has no navigator none is created that
    // nobody would own.
    if (PageNavigator* navigator = PageNavigator::of(context))
        navigator->push(QStringLiteral("/product-discovery/progress"),
                        new DevelopmentProgressPage(controller, std::move(services)));
}

// ---- the task page

DevelopmentTaskPage::DevelopmentTaskPage(ProductDiscoveryController* controller,
                                         DiscoveryPageServices services, ProductBrief brief,
                                         ProductFinding finding, QWidget* parent)
    : DiscoveryScaffold(parent), m_controller(controller), m_services(std::move(services)),
      m_brief(std::move(brief)), m_finding(std::move(finding))
{
    using namespace development_pages_style;
    setObjectName(QStringLiteral("developmentTaskPage"));
    const AppTheme& theme = ThemeContext::of(this);
    column()->setSpacing(kSectionGap);
    m_empty = new AppEmptyState(AppIcon::empty, QString(), nullptr, this);
    column()->addWidget(m_empty);

    // Holds everything that belongs to the task, so refresh() can swap it for the empty state with
    // one call.
    m_body = new QWidget(this);
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(kSectionGap);
    auto* card = new QFrame(m_body);
    card->setProperty("appCard", "outlined");
    m_card = card;
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    cardColumn->setSpacing(kCardGap);
    m_heading = new AppHeading(QString(), 2, 0, card);
    m_heading->setPlacedByWindow(true);
    cardColumn->addWidget(m_heading);
    m_proposal = discoveryLabel(card, theme.text.bodyLarge, true);
    cardColumn->addWidget(m_proposal);
    m_status = discoveryLabel(card, theme.text.labelLarge.withColor(theme.scheme.primary));
    m_status->setObjectName(QStringLiteral("discoveryTaskStatus"));
    cardColumn->addWidget(m_status);
    m_report = discoveryLabel(card, AppTypography::technicalText(theme));
    cardColumn->addWidget(m_report);
    body->addWidget(card);

    m_help = discoveryLabel(m_body, AppTypography::supportingText(theme));
    keepAtWindowStart(m_help);
    body->addWidget(m_help);
    // The three actions wrap onto lines of their own when the page is too narrow for one row.
    auto* actionsBox = new QWidget(m_body);
    actionsBox->setObjectName(QStringLiteral("discoveryTaskActions"));
    auto* actions = new FlowLayout(actionsBox, kActionGap, kActionGap);
    actions->setContentsMargins(0, 0, 0, 0);
    m_copy = devPageButton(QString(), ButtonKind::outlined, m_body, AppIcon::copy);
    m_copy->setObjectName(QStringLiteral("discoveryCopyTask"));
    m_update = devPageButton(QString(), ButtonKind::tonal, m_body);
    m_update->setObjectName(QStringLiteral("discoveryUpdateProgress"));
    m_transfer = devPageButton(QString(), ButtonKind::filled, m_body);
    m_transfer->setObjectName(QStringLiteral("discoveryTransfer"));
    for (QPushButton* button : {m_copy, m_update, m_transfer}) {
        button->setParent(actionsBox);
        actions->addWidget(button);
    }
    body->addWidget(actionsBox);
    body->addWidget(devBriefField(QString(), m_acceptance, m_body));
    m_estimate = discoveryLabel(m_body, AppTypography::technicalText(theme));
    body->addWidget(m_estimate);
    column()->addWidget(m_body);
    column()->addStretch(1);

    connect(m_copy, &QPushButton::clicked, this,
            [this] { copyDevelopmentTask(this, m_services.clipboard, m_finding); });
    // The status is read from the stored brief at the click, so the dialog starts from the present
    // status and not from the one m_brief had when the page opened. With no stored brief or status
    // the click does nothing.
    connect(m_update, &QPushButton::clicked, this, [this] {
        const auto stored = m_controller ? currentBrief(*m_controller, m_brief) : std::nullopt;
        if (const auto status = stored ? stored->developmentStatus(m_finding) : std::nullopt)
            update(*status);
    });
    connect(m_transfer, &QPushButton::clicked, this, [this] {
        const auto stored = m_controller ? currentBrief(*m_controller, m_brief) : std::nullopt;
        // Taken from the stored brief at the moment of the click for the same reason; without a
        // task there is nothing to transfer.
        const auto task = stored ? stored->developmentTask(m_finding) : std::nullopt;
        if (!task)
            return;
        // Left empty when nearby devices are not available, which makes the transfer dialog leave
        // that option out.
        std::function<void()> onNearby;
        if (m_services.openNearbyDevices) {
            // The callback waits in the transfer coroutine while its dialog is open, and the page
            // may be deleted in that time. It therefore holds a guarded pointer and its own copy
            // of the open function instead of this.
            QPointer<DevelopmentTaskPage> self(this);
            onNearby = [self, open = m_services.openNearbyDevices, task] {
                if (self)
                    open(self, task);
            };
        }
        transferDevelopmentTask(this, m_services, *task, onNearby);
    });
    if (m_controller)
        connect(m_controller, &ProductDiscoveryController::changed, this, &DevelopmentTaskPage::refresh);
    followDiscoveryTheme(this);
    bindRetranslate(this, [this] {
        const AppLocalizations texts = l10n();
        setTitle(texts.discoveryProgress());
        m_empty->setMessage(texts.discoveryProgressEmpty());
        m_help->setText(texts.discoveryProgressHelp());
        m_copy->setText(escapeMnemonic(texts.discoveryCopyTask()));
        m_update->setText(escapeMnemonic(texts.discoveryUpdateProgress()));
        m_transfer->setText(escapeMnemonic(texts.discoveryTransfer()));
        // The section is not kept as a member but found as the label's parent. A widget placed
        // between the two would make the cast fail and leave the title empty.
        if (auto* section = qobject_cast<AppTextSection*>(m_acceptance->parentWidget()))
            section->setTitle(texts.discoveryAcceptance());
        refresh();
    });
}

void DevelopmentTaskPage::open(QWidget* context, ProductDiscoveryController* controller,
                               DiscoveryPageServices services, ProductBrief brief, ProductFinding finding)
{
    if (PageNavigator* navigator = PageNavigator::of(context))
        navigator->push(
            QStringLiteral("/product-discovery/task"),
            new DevelopmentTaskPage(controller, std::move(services), std::move(brief), std::move(finding)));
}

// Shows either the task or the empty state, depending on what the controller holds now. A task
// that disappears while its page is open, or a page made without a controller, ends in the empty
// state.
void DevelopmentTaskPage::refresh()
{
    const std::optional<ProductBrief> stored =
        m_controller ? currentBrief(*m_controller, m_brief) : std::nullopt;
    const std::optional<DevelopmentStatus> status =
        stored ? stored->developmentStatus(m_finding) : std::nullopt;
    // A status exists only if stored does, so testing it first makes the access through stored
    // valid. Past the return below, stored and m_controller are both known to be set.
    const bool present = status && stored->developmentTask(m_finding);
    m_empty->setVisible(!present);
    m_body->setVisible(present);
    if (!present)
        return;
    const AppLocalizations texts = l10n();
    // A finding with a target proposes a change to an existing tool and names it; one without
    // proposes a new tool.
    m_heading->setText(m_finding.target() ? texts.discoveryImproveTool(
                                                DashboardToolLabels::label(*m_finding.target(), texts))
                                          : texts.discoveryNewTool());
    m_proposal->setText(m_finding.proposal());
    const QString statusText = developmentStatusLabel(texts, *status);
    // A refresh caused by some other change leaves the label, its accessible name and its
    // placement alone. A new language alters the wording and so passes this test.
    if (m_status->text() != statusText) {
        m_status->setText(statusText);
        m_status->setAccessibleName(statusText);
        placeAtWindowStart(m_status);
    }
    const std::optional<DevelopmentReport> report = stored->developmentReport(m_finding);
    m_report->setVisible(bool(report));
    // Cleared as well as hidden, so no line of an earlier report stays in the label.
    m_report->setText(report ? devReportLine(*report) : QString());
    m_update->setEnabled(m_controller->idle());
    m_acceptance->setText(m_finding.acceptance());
    m_estimate->setText(discoveryEstimate(m_finding.effort()));
    placeAtWindowStart(m_estimate);
}

// Lets the user choose among four statuses and stores the choice if it differs from current. Save
// is enabled only while they differ: starting from pending, choosing completed enables it and
// going back to pending disables it, so accepting the dialog means there is a change to store.
QCoro::Task<> DevelopmentTaskPage::update(DevelopmentStatus current)
{
    using namespace development_pages_style;
    // The coroutine is a member function, and the page can be deleted during either await. After
    // the first one, members are reached through this pointer and no longer through this.
    QPointer<DevelopmentTaskPage> self(this);
    const AppLocalizations texts = l10n();
    auto* options = new QWidget;
    auto* column = new QVBoxLayout(options);
    column->setContentsMargins(0, 0, 0, 0);
    auto* group = new QButtonGroup(options);
    const QList<DevelopmentStatus> offered{DevelopmentStatus::pending, DevelopmentStatus::inProgress,
                                           DevelopmentStatus::awaitingReview, DevelopmentStatus::completed};
    for (DevelopmentStatus status : offered) {
        auto* radio = new QRadioButton(escapeMnemonic(developmentStatusLabel(texts, status)), options);
        radio->setMinimumHeight(kOptionHeight);
        // Set before idToggled is connected below, so the preset choice does not run the handler.
        radio->setChecked(status == current);
        // The enum value serves as the button's id, which lets the handler turn checkedId() back
        // into a status. Ids must not be negative, as QButtonGroup returns -1 when nothing is
        // checked.
        group->addButton(radio, int(status));
        column->addWidget(radio);
    }
    QDialog* dialog = makeDiscoveryDialog(this, QString::fromLatin1(discoveryDialogNames::updateStatus),
                                          texts.discoveryUpdateProgress(), options);
    QHBoxLayout* actions = devDialogActions(dialog);
    QObject::connect(devDialogAction(dialog, actions, discoveryDialogNames::cancel, toolkitTexts::cancel(),
                                     ButtonKind::text),
                     &QPushButton::clicked, dialog, &QDialog::reject);
    QPushButton* save =
        devDialogAction(dialog, actions, discoveryDialogNames::accept, texts.toolSave(), ButtonKind::filled);
    save->setEnabled(false);
    // Kept outside the dialog, which is gone once it has closed.
    auto selection = std::make_shared<DevelopmentStatus>(current);
    // Changing the choice sends this signal twice, for the radio switched off and for the one
    // switched on. Reading checkedId() instead of the signal's own id gives the newly checked
    // status both times.
    QObject::connect(group, &QButtonGroup::idToggled, save, [save, group, current, selection] {
        if (group->checkedId() >= 0)
            *selection = DevelopmentStatus(group->checkedId());
        save->setEnabled(*selection != current);
    });
    QObject::connect(save, &QPushButton::clicked, dialog, &QDialog::accept);
    openDiscoveryDialog(dialog, group->button(int(current)));
    auto waiting = awaitDialog(dialog);
    const int code = co_await waiting;
    // Cancelling, leaving the page or losing the controller while the dialog was open all end here
    // with the status unchanged.
    if (code != QDialog::Accepted || !self || !discoveryPageShown(self) || !self->m_controller)
        co_return;
    auto updating = self->m_controller->updateDevelopmentStatus(self->m_brief, self->m_finding, *selection);
    const bool saved = co_await updating;
    // Only a failure is told here, and only while the page is still shown.
    if (!saved && self && discoveryPageShown(self))
        TransientMessageBar::show(self, l10n().personalSaveFailed());
    co_return;
}

} // namespace velk
