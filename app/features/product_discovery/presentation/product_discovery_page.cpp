/*
 * Draws the screen that asks for a product brief and lists the kept ones, and the page that reads
 * one brief finding by finding. The controller holds the briefs; the pages hold only what is
 * chosen or open. Clicks call the controller or change the chosen topic, and its changed signal
 * leads back to each page's refresh(), which sets the widgets from the controller's state. Cards
 * live longer than a refresh: the list keeps them by a brief's key, the brief page by a finding's
 * url. Language changes throw the cards away before refreshing, because their texts are fixed when
 * made.
 */
#include "features/product_discovery/presentation/product_discovery_page.h"

#include "core/app_services/page_navigator.h"
#include "core/app_services/transient_message_bar.h"
#include "core/design/app_button_styles.h"
#include "core/design/app_icons.h"
#include "core/design/app_typography.h"
#include "core/design/bundled_image.h"
#include "core/design/directional_icon.h"
#include "core/design/theme_context.h"
#include "core/localization/bidi_isolate.h"
#include "core/localization/localization.h"
#include "core/localization/qt_translations.h"
#include "core/widgets/app_empty_state.h"
#include "core/widgets/app_heading.h"
#include "core/widgets/await_dialog.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/eliding_push_button.h"
#include "core/widgets/filter_chip.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/safe_text.h"
#include "core/widgets/tool_feedback.h"
#include "features/ai/presentation/model_settings_page.h"
#include "features/ai/presentation/model_usage_views.h"
#include "features/product_discovery/application/product_discovery_controller.h"
#include "features/product_discovery/domain/discovery_topic.h"
#include "features/product_discovery/presentation/development_pages.h"
#include "features/toolbox/presentation/shared/dashboard_tool_labels.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextOption>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace velk {

namespace product_discovery_page_style {
constexpr int kSectionGap = 16;
constexpr int kCardPadding = 16;
constexpr int kCardGap = 12;
constexpr int kChipGap = 8;
constexpr int kListGap = 12;
constexpr int kActionGap = 8;
constexpr int kSourceIcon = 18;
constexpr int kApproveMinWidth = 280;
constexpr int kApproveMaxWidth = 560;
// The widest the error text keeps to one line before the link.
constexpr int kErrorLineWidth = 360;
} // namespace product_discovery_page_style

namespace {

// The object name is more than a label: fillCard() and findingAction() find a card's buttons by
// it, so a renamed button must be renamed there too. The name is read as Latin-1.
QPushButton* discoveryButton(ButtonKind kind, QWidget* parent, const char* name)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    AppButtonStyles::setKind(button, kind);
    // A push button inside a QDialog is auto-default unless told otherwise, and Enter could then
    // press one the user never chose. The approval dialog's buttons come from here as well.
    button->setAutoDefault(false);
    return button;
}

// Returns the frame and hands its layout back through column, overwriting whatever the caller's
// pointer held. The card owns the layout, so the caller only adds to it and never deletes it.
QFrame* discoveryOutlinedCard(QWidget* parent, QVBoxLayout*& column)
{
    using namespace product_discovery_page_style;
    auto* card = new QFrame(parent);
    card->setProperty("appCard", "outlined");
    column = new QVBoxLayout(card);
    column->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    column->setSpacing(kCardGap);
    return card;
}

// Day and topic alone would give two briefs made on the same day for the same topic one key, and
// so one card. The creation time in microseconds keeps them apart: one second past the epoch adds
// 1000000 as the last part.
QString discoveryBriefKey(const ProductBrief& brief)
{
    return brief.day() + u'|' + discoveryTopicName(brief.topic()) + u'|' +
           QString::number(brief.createdAt().microsecondsSinceEpoch());
}

// An empty name means the source has no mark of its own. sourceMarkImage() turns that into a null
// image, and pixmap() then draws the generic site icon.
QString sourceMarkFile(ProductSource source)
{
    switch (source) {
    case ProductSource::googlePlay:
        return QStringLiteral("google_play.png");
    case ProductSource::github:
        return QStringLiteral("github.png");
    case ProductSource::appStore:
        return QStringLiteral("app_store.png");
    default:
        return QString();
    }
}

QImage sourceMarkImage(ProductSource source)
{
    const QString file = sourceMarkFile(source);
    if (file.isEmpty())
        return {};
    // The marks ship beside the icon set.
    return readBundledPng(
        QDir(AppIcons::directory()).filePath(QStringLiteral("../product_discovery/") + file));
}

} // namespace

// ---- source icon

ProductSourceFavicon::ProductSourceFavicon(ProductSource source, int size, QWidget* parent)
    : QWidget(parent), m_source(source), m_size(size)
{
    setFixedSize(size, size);
    // Clicks fall through to the widget beneath, so an icon laid over a button does not swallow
    // the press.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Decoration: the source's name is said beside it.
    setAccessibleName(QString());
}

// Asks for the image itself instead of keeping a second list of sources, so the answer agrees with
// pixmap(), which falls back to the generic icon on the same null test.
bool ProductSourceFavicon::hasBuiltInMark(ProductSource source)
{
    return !sourceMarkImage(source).isNull();
}

QPixmap ProductSourceFavicon::pixmap(ProductSource source, int size, const AppTheme& theme,
                                     qreal devicePixelRatio)
{
    QImage mark = sourceMarkImage(source);
    if (mark.isNull())
        return AppIcons::pixmap(AppIcon::siteGeneric, size, theme.scheme.onSurfaceVariant, devicePixelRatio);
    // The size is in logical units while the image is scaled in device pixels: an 18 unit icon on
    // a 1.5 ratio screen becomes 27 pixels, and stays sharp.
    const int pixels = qRound(size * devicePixelRatio);
    QImage image = mark.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                       .scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // SourceIn keeps the mark's transparency and replaces its colour with the theme's text colour,
    // so this single-colour mark stays readable on light and dark surfaces. The other marks keep
    // their own colours.
    if (source == ProductSource::github) {
        QPainter tint(&image);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(image.rect(), theme.scheme.onSurface);
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    // Tells Qt that the 27 pixels of the example above stand for 18 units. Without it the pixmap
    // would be drawn at 27 units and run past the widget's fixed size.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

// The pixmap is made from the theme and pixel ratio of the moment, so nothing has to be reset when
// the window moves to another screen or the theme changes; a repaint is enough.
void ProductSourceFavicon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, pixmap(m_source, m_size, ThemeContext::of(this), devicePixelRatioF()));
}

// ---- discovery page

ProductDiscoveryPage::ProductDiscoveryPage(ProductDiscoveryController* controller,
                                           DiscoveryPageServices services, QWidget* parent)
    : DiscoveryScaffold(parent), m_controller(controller), m_services(std::move(services))
{
    using namespace product_discovery_page_style;
    // The constructor builds the widgets without texts. retranslate() fills in the fixed ones and
    // ends in refresh(), which sets those that depend on the controller, together with what is
    // shown and enabled.
    setObjectName(QStringLiteral("productDiscoveryPage"));
    const AppTheme& theme = ThemeContext::of(this);
    column()->setSpacing(kSectionGap);

    // The research card.
    QVBoxLayout* research = nullptr;
    QFrame* researchCard = discoveryOutlinedCard(this, research);
    m_modeHeading = new AppHeading(QString(), 2, 0, researchCard);
    research->addWidget(m_modeHeading);
    auto* modes = new QWidget(researchCard);
    auto* modeFlow = new FlowLayout(modes, kChipGap, kChipGap);
    // The order matters: retranslate() labels these chips by position, and refresh() checks the
    // chip whose position equals int(m_mode). A mode added or moved here must keep the same place
    // in the enum and in both of those methods.
    for (DiscoveryTopicMode mode :
         {DiscoveryTopicMode::tool, DiscoveryTopicMode::newApps, DiscoveryTopicMode::random}) {
        auto* chip = new FilterChip(QString(), modes);
        chip->setCheckable(true);
        modeFlow->addWidget(chip);
        m_modeChips.append(chip);
        // A checkable chip flips its own mark on a click, even when it was the chosen one.
        // setTopicMode() ends in refresh(), which sets the marks from m_mode again, so exactly the
        // chosen chip stays checked.
        connect(chip, &QAbstractButton::clicked, this, [this, mode] { setTopicMode(mode); });
    }
    research->addWidget(modes);
    m_topic = discoveryLabel(researchCard, theme.text.bodyLarge);
    m_topic->setObjectName(QStringLiteral("discoveryTopic"));
    research->addWidget(m_topic);
    m_exploreHelp = discoveryLabel(researchCard, AppTypography::supportingText(theme));
    keepAtWindowStart(m_exploreHelp);
    research->addWidget(m_exploreHelp);
    m_toolLabel = discoveryLabel(researchCard, theme.text.labelLarge);
    research->addWidget(m_toolLabel);
    m_toolChoice = new QComboBox(researchCard);
    m_toolChoice->setObjectName(QStringLiteral("discoveryToolChoice"));
    m_toolLabel->setBuddy(m_toolChoice);
    research->addWidget(m_toolChoice);
    // activated is sent for a choice made by the user, not for setCurrentIndex(), so refresh() can
    // move the selection without coming back here. The index is a place in allDashboardTools(),
    // the order in which retranslate() adds the items.
    connect(m_toolChoice, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < int(allDashboardTools().size()))
            selectTool(allDashboardTools()[size_t(index)]);
    });
    m_sourcesHeading = new AppHeading(QString(), 3, 0, researchCard);
    m_sourcesHeading->setPlacedByWindow(true);
    research->addWidget(m_sourcesHeading);
    auto* sources = new QWidget(researchCard);
    auto* sourceFlow = new FlowLayout(sources, kChipGap, kChipGap);
    // One chip per source, in the array's order; the value itself is not needed here because
    // retranslate() gives chip i the label of source i. The chips only inform, so they cannot be
    // checked or reached by the keyboard.
    for (ProductSource source : allProductSources) {
        Q_UNUSED(source);
        auto* chip = new FilterChip(QString(), sources);
        chip->setCheckable(false);
        chip->setFocusPolicy(Qt::NoFocus);
        sourceFlow->addWidget(chip);
        m_sourceChips.append(chip);
    }
    research->addWidget(sources);
    m_help = discoveryLabel(researchCard, AppTypography::supportingText(theme));
    keepAtWindowStart(m_help);
    research->addWidget(m_help);
    m_activeModel = discoveryLabel(researchCard, AppTypography::technicalText(theme));
    research->addWidget(m_activeModel);
    m_errorRow = new QWidget(researchCard);
    // The link follows the text on its line; the text wraps before it when the line is short.
    auto* errorLine = new QHBoxLayout(m_errorRow);
    errorLine->setContentsMargins(0, 0, 0, 0);
    errorLine->setSpacing(4);
    // refresh() gives this label a minimum width of its text's width plus 2, but at most 360. A
    // text 200 wide gets 202 and stays on one line, while one 500 wide gets 360 and may wrap
    // before the link.
    m_error = discoveryLabel(m_errorRow, theme.text.bodyMedium.withColor(theme.scheme.error));
    m_error->setObjectName(QStringLiteral("discoveryError"));
    errorLine->addWidget(m_error);
    // The same text button as on Product watch's settings page and beside the assistant's notices.
    m_settingsLink = new ModelSettingsLink(m_services.modelSettingsPage, {}, m_errorRow);
    errorLine->addWidget(m_settingsLink);
    // Takes up the width left over, so the link stays next to the text instead of drifting to the
    // far end of the row.
    errorLine->addStretch(1);
    research->addWidget(m_errorRow);
    m_working = discoveryLabel(researchCard, theme.text.bodyMedium);
    m_working->setObjectName(QStringLiteral("discoveryWorking"));
    research->addWidget(m_working);
    m_cancel = discoveryButton(ButtonKind::outlined, researchCard, "discoveryCancel");
    m_openToday = discoveryButton(ButtonKind::filled, researchCard, "discoveryOpenToday");
    m_generate = discoveryButton(ButtonKind::filled, researchCard, "discoveryGenerate");
    // The card's one action closes it at the end of its line.
    for (QPushButton* button : {m_cancel, m_openToday, m_generate})
        research->addWidget(button, 0, Qt::AlignTrailing);
    column()->addWidget(researchCard);

    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_controller)
            m_controller->cancel();
    });
    // The brief is looked up at the click, not captured by an earlier refresh, so the topic and
    // day are those of the moment. If they have no brief any more, the click does nothing.
    connect(m_openToday, &QPushButton::clicked, this, [this] {
        const auto topic = topicInEffect();
        if (!m_controller || !topic)
            return;
        if (const auto today = m_controller->briefFor(m_controller->today(), *topic))
            openBrief(*today);
    });
    connect(m_generate, &QPushButton::clicked, this, [this] {
        if (!m_controller)
            return;
        // The same button serves as Retry. When the first load failed there are no briefs to work
        // with, so a click loads again and does not generate. The test matches failedLoad in
        // refresh(), which sets the button's text; change both together.
        if (!m_controller->loaded() && m_controller->error()) {
            m_controller->load();
            return;
        }
        if (const auto topic = topicInEffect())
            m_controller->generate(*topic);
    });

    // Development progress.
    m_progress = new DiscoveryCardButton(this);
    m_progress->setObjectName(QStringLiteral("discoveryProgressCard"));
    m_progressTitle = discoveryLabel(m_progress, theme.text.titleMedium);
    // The label lies on top of the card button and would otherwise take the mouse, leaving its
    // text as a dead spot in the clickable card.
    m_progressTitle->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_progress->content()->addWidget(m_progressTitle);
    column()->addWidget(m_progress);
    connect(m_progress, &QAbstractButton::clicked, this, [this] {
        if (m_controller && m_controller->loaded())
            openDevelopmentProgress(this, m_controller, m_services);
    });

    // The kept briefs.
    m_archiveHeading = new AppHeading(QString(), 2, 0, this);
    m_archiveHeading->setPlacedByWindow(true);
    column()->addWidget(m_archiveHeading);
    m_empty = new AppEmptyState(AppIcon::empty, QString(), nullptr, this);
    column()->addWidget(m_empty);
    m_briefList = new QWidget(this);
    auto* briefColumn = new QVBoxLayout(m_briefList);
    briefColumn->setContentsMargins(0, 0, 0, 0);
    briefColumn->setSpacing(kListGap);
    // Keeps one card per brief key and lays the cards out in this column. refresh() hands it the
    // whole list of keys each time, and retranslate() empties it so that the cards are made again.
    m_briefRows = std::make_unique<KeyedWidgets<QString, DiscoveryCardButton>>(briefColumn);
    column()->addWidget(m_briefList);
    column()->addStretch(1);

    if (m_controller)
        connect(m_controller, &ProductDiscoveryController::changed, this, &ProductDiscoveryPage::refresh);
    followDiscoveryTheme(this);
    bindRetranslate(this, [this] { retranslate(); });
}

void ProductDiscoveryPage::retranslate()
{
    const AppLocalizations texts = l10n();
    setTitle(texts.discoveryTitle());
    m_modeHeading->setText(texts.discoveryTopicMode());
    m_modeChips[0]->setLabel(texts.discoverySpecificTool());
    m_modeChips[1]->setLabel(texts.discoveryExploreApps());
    m_modeChips[2]->setLabel(texts.discoveryRandom());
    m_exploreHelp->setText(texts.discoveryExploreHelp());
    m_toolLabel->setText(texts.discoveryChooseTool());
    // Emptying and refilling the box loses its selection. That does no harm, since the choice
    // lives in m_tool and the refresh() at the end of this method sets the index from it again.
    m_toolChoice->clear();
    for (DashboardTool tool : allDashboardTools())
        m_toolChoice->addItem(DashboardToolLabels::label(tool, texts));
    m_toolChoice->setPlaceholderText(texts.discoveryChooseTool());
    m_toolChoice->setAccessibleName(texts.discoveryChooseTool());
    m_sourcesHeading->setText(texts.discoverySearchSources());
    for (int i = 0; i < m_sourceChips.size(); ++i)
        m_sourceChips[i]->setLabel(discoverySourceLabel(allProductSources[size_t(i)], texts));
    m_help->setText(texts.discoveryHelp());
    m_working->setText(texts.discoveryWorking());
    // A single & in a button's text marks the next letter as its shortcut and is not drawn, so
    // texts are escaped before they go on a button.
    m_cancel->setText(escapeMnemonic(toolkitTexts::cancel()));
    m_openToday->setText(escapeMnemonic(texts.discoveryViewToday()));
    m_progressTitle->setText(texts.discoveryProgress());
    placeAtWindowStart(m_progressTitle);
    m_progress->setAccessibleName(texts.discoveryProgress());
    m_archiveHeading->setText(texts.discoveryArchive());
    m_empty->setMessage(texts.discoveryEmpty());
    // The cards' texts are made in the language of their time.
    m_briefRows->clear();
    refresh();
}

// The outer optional says whether a topic is settled, the inner one which tool it is about. Tool
// mode with nothing picked gives an empty outer value, which disables generating; new apps gives a
// full outer value around an empty inner one, a valid topic without a tool. Callers must test the
// outer value before they read the inner.
std::optional<std::optional<DashboardTool>> ProductDiscoveryPage::topicInEffect() const
{
    switch (m_mode) {
    case DiscoveryTopicMode::random:
        if (!m_controller)
            return std::nullopt;
        // The random topic is worked out from today's date as the controller sees it, not stored,
        // so the label, the lookup of today's brief and the generate button all ask the same
        // question.
        return std::optional<DashboardTool>(discoveryTopic(m_controller->localDate(m_controller->today())));
    case DiscoveryTopicMode::newApps:
        // The in_place form builds the outer value around an empty inner one. Returning a plain
        // nullopt would empty the outer value and read as no topic chosen.
        return std::optional<std::optional<DashboardTool>>(std::in_place, std::nullopt);
    case DiscoveryTopicMode::tool:
        if (!m_tool)
            return std::nullopt;
        return std::optional<DashboardTool>(m_tool);
    }
    return std::nullopt;
}

// The mode changes only while the controller is loaded and idle, so the topic on screen cannot
// drift from the one being generated. refresh() runs even when the change is refused, because the
// clicked chip has already flipped its own mark and must be put back.
void ProductDiscoveryPage::setTopicMode(DiscoveryTopicMode mode)
{
    if (m_controller && m_controller->loaded() && m_controller->idle())
        m_mode = mode;
    refresh();
}

void ProductDiscoveryPage::selectTool(std::optional<DashboardTool> tool)
{
    // Refused under the same conditions as a mode change. The combo box may already show the new
    // entry by then, and the refresh() that follows moves it back to m_tool.
    if (m_controller && m_controller->loaded() && m_controller->idle())
        m_tool = tool;
    refresh();
}

QList<DiscoveryCardButton*> ProductDiscoveryPage::briefCards() const
{
    return m_briefRows->widgets();
}

QString ProductDiscoveryPage::briefCardTitle(DiscoveryCardButton* card) const
{
    auto* title = card ? card->findChild<ElidedLabel*>(QStringLiteral("discoveryBriefTitle")) : nullptr;
    return title ? title->text() : QString();
}

void ProductDiscoveryPage::refresh()
{
    if (!m_controller)
        return;
    const AppLocalizations texts = l10n();
    const ProductDiscoveryController& controller = *m_controller;
    // Stricter than the controller's own idle(): before the first load has succeeded, nothing may
    // be chosen or generated either.
    const bool idle = controller.loaded() && controller.idle();
    using product_discovery_page_style::kErrorLineWidth;

    for (int i = 0; i < m_modeChips.size(); ++i) {
        m_modeChips[i]->setChecked(int(m_mode) == i);
        // The chosen chip stays enabled during work, so the current mode remains readable; only
        // the other modes are greyed out.
        m_modeChips[i]->setEnabled(idle || int(m_mode) == i);
    }
    const auto topic = topicInEffect();
    m_topic->setVisible(m_mode == DiscoveryTopicMode::random);
    // Both levels are tested before **topic reads the tool: the first for a settled topic, the
    // second for a tool inside it.
    if (m_mode == DiscoveryTopicMode::random && topic && *topic)
        m_topic->setText(texts.discoveryTopic(DashboardToolLabels::label(**topic, texts)));
    placeAtWindowStart(m_topic);
    m_exploreHelp->setVisible(m_mode == DiscoveryTopicMode::newApps);
    m_toolLabel->setVisible(m_mode == DiscoveryTopicMode::tool);
    m_toolChoice->setVisible(m_mode == DiscoveryTopicMode::tool);
    m_toolChoice->setEnabled(idle);
    // An index of -1 means that no tool is picked, and the box then shows its placeholder text.
    int toolIndex = -1;
    if (m_tool) {
        const auto& tools = allDashboardTools();
        toolIndex = int(std::find(tools.begin(), tools.end(), *m_tool) - tools.begin());
    }
    if (m_toolChoice->currentIndex() != toolIndex)
        m_toolChoice->setCurrentIndex(toolIndex);

    m_activeModel->setVisible(bool(controller.activeModel()));
    if (controller.activeModel())
        m_activeModel->setText(texts.discoveryActiveModel(*controller.activeModel()));

    const std::optional<DiscoveryError> error = controller.error();
    m_errorRow->setVisible(bool(error));
    if (error) {
        switch (*error) {
        case DiscoveryError::storage:
            m_error->setText(texts.personalSaveFailed());
            break;
        case DiscoveryError::modelRequired:
            m_error->setText(texts.discoveryAddWebSearchModel());
            break;
        case DiscoveryError::request:
            m_error->setText(texts.discoveryFailed());
            break;
        }
        // A wrapped label asks for little width; a short text should keep to one line.
        m_error->setMinimumWidth(
            std::min(m_error->fontMetrics().horizontalAdvance(m_error->text()) + 2, kErrorLineWidth));
        // A failed save or load has nothing to do with the model, so the link to the model
        // settings appears only for the other errors. It is greyed out when the page was made
        // without a settings page to open.
        m_settingsLink->setVisible(*error != DiscoveryError::storage);
        m_settingsLink->setEnabled(bool(m_services.modelSettingsPage));
    }
    m_working->setVisible(controller.generating());

    const std::optional<ProductBrief> today =
        topic ? controller.briefFor(controller.today(), *topic) : std::optional<ProductBrief>();
    // Exactly one of the three buttons is visible. While generating it is Cancel; otherwise it is
    // View today if a brief exists for today and the topic in effect, and Generate if none does.
    // With no topic settled, today is empty, so Generate shows but is disabled.
    m_cancel->setVisible(controller.generating());
    // Cancel stays in place but cannot be pressed once the result is being saved, so the row does
    // not jump for that last step.
    m_cancel->setEnabled(controller.generating() && !controller.saving());
    m_openToday->setVisible(!controller.generating() && bool(today));
    const bool failedLoad = !controller.loaded() && bool(error);
    m_generate->setVisible(!controller.generating() && !today);
    m_generate->setText(escapeMnemonic(failedLoad ? texts.toolRetry() : texts.discoveryGenerate()));
    // A failed load has to enable the button by itself: idle needs a loaded controller, so without
    // this part Retry would show but could not be pressed.
    m_generate->setEnabled(failedLoad || (idle && bool(topic)));

    m_progress->setEnabled(controller.loaded());

    // Waits for the load to finish, so that a user with kept briefs is not told for a moment that
    // there are none.
    m_empty->setVisible(controller.loaded() && controller.briefs().isEmpty());
    // The list carries the order of the cards and the map finds the brief for a key. Both are
    // filled in the same pass, so the lookup in the card maker always finds its key.
    QList<QString> keys;
    QMap<QString, ProductBrief> byKey;
    for (const ProductBrief& brief : controller.briefs()) {
        keys.append(discoveryBriefKey(brief));
        byKey.insert(keys.last(), brief);
    }
    const AppTheme& theme = ThemeContext::of(this);
    m_briefRows->sync(keys, [&](const QString& key) {
        // A copy, because byKey ends with this refresh while the card stays. The click handler
        // below captures it by value for the same reason.
        const ProductBrief brief = *byKey.constFind(key);
        auto* card = new DiscoveryCardButton(m_briefList);
        auto* title = new ElidedLabel(card);
        title->setObjectName(QStringLiteral("discoveryBriefTitle"));
        title->setPlacedByWindow(true);
        title->setMaxLines(1);
        title->setTextStyle(theme.text.titleMedium);
        title->setText(briefTitle(brief, texts));
        title->setAttribute(Qt::WA_TransparentForMouseEvents);
        card->content()->addWidget(title);
        auto* date = discoveryLabel(
            card, AppTypography::technicalText(theme).withColor(theme.scheme.onSurfaceVariant));
        date->setText(discoveryMediumDate(briefDate(brief, controller)));
        date->setAttribute(Qt::WA_TransparentForMouseEvents);
        card->content()->addWidget(date);
        // The card is a button without a text of its own, its words being in child labels, so a
        // screen reader needs them joined here.
        card->setAccessibleName(title->text() + QStringLiteral(", ") + date->text());
        connect(card, &QAbstractButton::clicked, this, [this, brief] { openBrief(brief); });
        return card;
    });
    m_briefList->setVisible(!keys.isEmpty());
}

// The page is created only after a navigator has been found, so without one the click does nothing
// and no page is left without an owner.
void ProductDiscoveryPage::openBrief(const ProductBrief& brief)
{
    if (PageNavigator* navigator = PageNavigator::of(this))
        navigator->push(QStringLiteral("/product-discovery/brief"),
                        new BriefPage(m_controller, m_services, brief));
}

// ---- finding text

FindingText::FindingText(QWidget* parent) : GrowingTextView(parent)
{
    alignToWindow();
}

void FindingText::alignToWindow()
{
    // Each paragraph keeps its own reading order, yet all start at the window's start edge, so a
    // finding or a label that falls back to English lines up with the Arabic around it.
    QTextOption option = document()->defaultTextOption();
    // Without AlignAbsolute Qt would swap left and right inside a right-to-left paragraph, and
    // paragraphs in two scripts would start at opposite edges.
    const Qt::Alignment start = layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    // Setting the option makes the document lay itself out again, so an unchanged alignment stops
    // here.
    if (option.alignment() == (start | Qt::AlignAbsolute))
        return;
    option.setAlignment(start | Qt::AlignAbsolute);
    document()->setDefaultTextOption(option);
}

void FindingText::changeEvent(QEvent* event)
{
    GrowingTextView::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        alignToWindow();
}

QPoint FindingText::menuPosition(const QPoint& requested, const QRect& screen) const
{
    // Too close to the bottom: open from the selection's top instead, kept on the screen.
    const int bottom = screen.y() + screen.height();
    // Say the bottom is at 1000 and kMenuRoom were 300. A request at 600 leaves 400 and is kept.
    // One at 900 leaves 100, so the menu goes to the caret's top edge, held between the screen's
    // top and 700. The area must be at least kMenuRoom high, or the clamp's limits would cross.
    if (bottom - requested.y() >= kMenuRoom)
        return requested;
    const int upper = viewport()->mapToGlobal(cursorRect(textCursor()).topLeft()).y();
    return {requested.x(), std::clamp(upper, screen.top(), bottom - kMenuRoom)};
}

void FindingText::contextMenuEvent(QContextMenuEvent* event)
{
    // The standard selection menu; it has no share entry here.
    QMenu* menu = createStandardContextMenu(event->pos());
    // popup() returns at once, so the menu has to outlive this method. The caller owns a standard
    // context menu, and deleting it on close is what frees it.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QScreen* screen = this->screen();
    // Without a screen the area starts at the click and is one unit higher than kMenuRoom, so
    // menuPosition() finds enough room and returns the click's own place.
    const QRect area =
        screen ? screen->availableGeometry() : QRect(event->globalPos(), QSize(1, 1 + kMenuRoom));
    menu->popup(menuPosition(event->globalPos(), area));
}

// ---- brief page

BriefPage::BriefPage(ProductDiscoveryController* controller, DiscoveryPageServices services,
                     ProductBrief brief, QWidget* parent)
    : DiscoveryScaffold(parent), m_controller(controller), m_services(std::move(services)),
      m_brief(std::move(brief))
{
    using namespace product_discovery_page_style;
    setObjectName(QStringLiteral("briefPage"));
    column()->setSpacing(kSectionGap);
    // Ends in an ellipsis on a narrow window, the whole summary in its tool tip.
    m_usage = new ElidingPushButton(this);
    m_usage->setObjectName(QStringLiteral("discoveryUsage"));
    AppButtonStyles::setKind(m_usage, ButtonKind::text);
    m_usage->setAutoDefault(false);
    column()->addWidget(m_usage, 0, Qt::AlignLeading);
    // Asks for the brief at the click, so the details belong to the stored version and not to the
    // one the page was opened with.
    connect(m_usage, &QPushButton::clicked, this, [this] {
        if (const auto usage = shownBrief().usage())
            ModelUsageDetails::show(this, *usage);
    });
    m_sections = new QWidget(this);
    m_sectionsLayout = new QVBoxLayout(m_sections);
    m_sectionsLayout->setContentsMargins(0, 0, 0, 0);
    m_sectionsLayout->setSpacing(kSectionGap);
    column()->addWidget(m_sections);
    column()->addStretch(1);
    if (m_controller)
        connect(m_controller, &ProductDiscoveryController::changed, this, &BriefPage::refresh);
    // The finding texts carry the theme's colours in their formats: made again.
    followDiscoveryTheme(this, [this] {
        // fillCard() compares plain text only, and a change of theme leaves that the same, so kept
        // cards would hold on to the old colours. With m_cards empty, refresh() makes each card
        // anew, icons included. A selection in a text is lost here.
        qDeleteAll(m_cards);
        m_cards.clear();
        refresh();
    });
    bindRetranslate(this, [this] {
        // Every text of the cards depends on the language: made again.
        qDeleteAll(m_cards);
        m_cards.clear();
        refresh();
    });
}

// The controller's version comes first, so an approval or a new development status shows up here
// after a refresh. The copy the page was opened with is used when the controller is gone or no
// longer has the brief.
ProductBrief BriefPage::shownBrief() const
{
    if (m_controller) {
        if (auto stored = currentBrief(*m_controller, m_brief))
            return *stored;
    }
    return m_brief;
}

QStringList BriefPage::sectionTitles() const
{
    QStringList titles;
    // m_sectionParts holds headings and no-source notes in page order; the cast lets only the
    // headings through.
    for (QWidget* part : m_sectionParts) {
        if (auto* heading = qobject_cast<AppHeading*>(part))
            titles.append(heading->text());
    }
    return titles;
}

int BriefPage::noSourceNotes() const
{
    int count = 0;
    for (QWidget* part : m_sectionParts) {
        if (part->objectName() == QLatin1String("discoveryNoSource"))
            ++count;
    }
    return count;
}

QWidget* BriefPage::findingCard(const QString& url) const
{
    return m_cards.value(url);
}

QPushButton* BriefPage::findingAction(const QString& url, const QString& objectName) const
{
    QWidget* card = findingCard(url);
    auto* button = card ? card->findChild<QPushButton*>(objectName) : nullptr;
    // isHidden() is true only for a button that was itself hidden, so this works even while the
    // page is not on screen, where isVisible() would be false for all of them.
    return button && !button->isHidden() ? button : nullptr;
}

QString BriefPage::findingText(const QString& url) const
{
    QWidget* card = findingCard(url);
    auto* text = card ? card->findChild<FindingText*>() : nullptr;
    return text ? text->toPlainText() : QString();
}

void BriefPage::refresh()
{
    const ProductBrief brief = shownBrief();
    const AppLocalizations texts = l10n();
    setTitle(briefTitle(brief, texts));
    m_usage->setVisible(bool(brief.usage()));
    if (brief.usage())
        m_usage->setText(
            escapeMnemonic(texts.modelUsage() + QStringLiteral(" · ") + usageSummary(*brief.usage())));

    // Headings and notes are made again; the cards are kept by url so a selection survives.
    for (QWidget* part : std::as_const(m_sectionParts))
        delete part;
    m_sectionParts.clear();
    // Deleting a layout item leaves its widget alone, so the cards survive and can be added again
    // below in the new order. The headings and notes were deleted just above, and their items went
    // with them.
    while (m_sectionsLayout->count() > 0)
        delete m_sectionsLayout->takeAt(0);
    const AppTheme& theme = ThemeContext::of(this);
    QStringList shown;
    for (ProductSource source : allProductSources) {
        QList<ProductFinding> findings;
        for (const ProductFinding& finding : brief.findings()) {
            if (finding.identity().source == source)
                findings.append(finding);
        }
        // A primary source keeps its heading without findings and gets a note under it; any other
        // source without findings is left out altogether.
        if (!productSourcePrimary(source) && findings.isEmpty())
            continue;
        auto* heading = new AppHeading(discoverySourceLabel(source, texts), 2, 0, m_sections);
        // A source's name is a Latin product name: it still starts at the window's start edge.
        heading->setPlacedByWindow(true);
        m_sectionParts.append(heading);
        m_sectionsLayout->addWidget(heading);
        if (findings.isEmpty()) {
            auto* note = discoveryLabel(m_sections, AppTypography::supportingText(theme));
            note->setObjectName(QStringLiteral("discoveryNoSource"));
            note->setText(texts.discoveryNoSource());
            placeAtWindowStart(note);
            m_sectionParts.append(note);
            m_sectionsLayout->addWidget(note);
        }
        for (const ProductFinding& finding : findings) {
            // The url is the card's identity. A known one keeps its widget, and with it the user's
            // selection; only a new one goes through makeCard(). Either way fillCard() then sets
            // all that can change.
            QWidget* card = m_cards.value(finding.urlText());
            if (!card) {
                card = makeCard(finding);
                m_cards.insert(finding.urlText(), card);
            }
            fillCard(card, brief, finding);
            m_sectionsLayout->addWidget(card);
            card->show();
            shown.append(finding.urlText());
        }
    }
    // Removes the cards whose findings are no longer in the brief. erase() returns the next entry,
    // so the iterator moves on by itself only when a card is kept.
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        if (shown.contains(it.key())) {
            ++it;
            continue;
        }
        delete it.value();
        it = m_cards.erase(it);
    }
}

// Sets up what stays fixed for a card's life: title, icons, buttons and their actions. The text,
// the button labels and what is visible are left to fillCard(), which must run before the card is
// of use and finds the parts by type and object name.
QWidget* BriefPage::makeCard(const ProductFinding& finding)
{
    using namespace product_discovery_page_style;
    QVBoxLayout* column = nullptr;
    QFrame* card = discoveryOutlinedCard(m_sections, column);
    card->setObjectName(QStringLiteral("discoveryFindingCard"));
    auto* title = new AppHeading(finding.title(), 3, 0, card);
    title->setObjectName(QStringLiteral("discoveryFindingTitle"));
    title->setPlacedByWindow(true);
    column->addWidget(title);
    auto* text = new FindingText(card);
    column->addWidget(text);
    auto* divider = new QFrame(card);
    divider->setProperty("appDivider", "true");
    column->addWidget(divider);
    auto* actions = new QWidget(card);
    auto* flow = new FlowLayout(actions, kActionGap, kActionGap);
    const AppTheme& theme = ThemeContext::of(this);
    // Buttons appear in the order of these calls. The ones that do not apply are hidden later by
    // fillCard(), and the flow layout closes the gap.
    const auto add = [&](const char* name, ButtonKind kind, std::optional<AppIcon> icon) {
        QPushButton* button = discoveryButton(kind, actions, name);
        if (icon)
            button->setIcon(AppIcons::icon(*icon, theme.scheme.primary, theme.scheme.onSurface, kSourceIcon));
        flow->addWidget(button);
        return button;
    };
    QPushButton* source = add("discoveryOpenSource", ButtonKind::text, std::nullopt);
    source->setIcon(QIcon(
        ProductSourceFavicon::pixmap(finding.identity().source, kSourceIcon, theme, devicePixelRatioF())));
    QPushButton* addTask = add("discoveryAddTask", ButtonKind::text, AppIcon::modeChecklistAdd);
    QPushButton* copyTask = add("discoveryCopyTask", ButtonKind::text, AppIcon::copy);
    QPushButton* progress = add("discoveryViewProgress", ButtonKind::text, std::nullopt);
    // Its chevron points on, the way the text reads: mirrored right to left.
    const auto pointProgress = [progress] {
        const AppTheme& now = ThemeContext::of(progress);
        progress->setIcon(directionalIcon(AppIcon::forward, progress->layoutDirection(), now.scheme.primary,
                                          now.scheme.onSurface, product_discovery_page_style::kSourceIcon));
    };
    pointProgress();
    onLayoutDirectionChanged(progress, pointProgress);
    QPushButton* copyContent = add("discoveryCopyContent", ButtonKind::text, AppIcon::copy);
    column->addWidget(actions);

    // Copied, as is the finding in the handlers below: the reference points into a brief that
    // lives only as long as the refresh that made this card.
    const QUrl url = finding.url();
    connect(source, &QPushButton::clicked, this, [this, url] {
        if (m_services.openWebsite)
            m_services.openWebsite(this, url);
    });
    connect(addTask, &QPushButton::clicked, this, [this, finding] { approve(finding); });
    connect(copyTask, &QPushButton::clicked, this,
            [this, finding] { copyDevelopmentTask(this, m_services.clipboard, finding); });
    connect(progress, &QPushButton::clicked, this, [this, finding] {
        DevelopmentTaskPage::open(this, m_controller, m_services, shownBrief(), finding);
    });
    // The title and the text are children of the same card as the button, so the pointers hold for
    // as long as the button can be pressed. Reading them at the click copies the text as shown at
    // that moment, with any status line.
    connect(copyContent, &QPushButton::clicked, this, [this, title, text] {
        copyDiscoveryText(this, m_services.clipboard, title->text() + u'\n' + text->toPlainText());
    });
    return card;
}

void BriefPage::fillCard(QWidget* card, const ProductBrief& brief, const ProductFinding& finding)
{
    const AppLocalizations texts = l10n();
    const AppTheme& theme = ThemeContext::of(this);
    const bool approved = brief.isApproved(finding);
    auto* text = card->findChild<FindingText*>();
    const auto button = [card](const char* name) {
        return card->findChild<QPushButton*>(QString::fromLatin1(name));
    };

    // What the text holds: rebuilt only when it changes, so a selection in it survives refreshes.
    QString signal =
        finding.signal() == ProductSignal::recent ? texts.discoveryRecent() : texts.discoveryUseful();
    // The isolate keeps the date in one piece with its own reading order, so a right-to-left line
    // does not rearrange its parts around the dot.
    if (finding.published())
        signal += QStringLiteral(" · ") + isolatedUnit(discoveryMediumDate(*finding.published()));
    const QString proposalLabel =
        finding.target() ? texts.discoveryImproveTool(DashboardToolLabels::label(*finding.target(), texts))
                         : texts.discoveryNewTool();
    const QList<std::pair<QString, QString>> sections{{texts.discoveryEvidence(), finding.evidence()},
                                                      {texts.discoveryProblem(), finding.problem()},
                                                      {texts.discoveryInteraction(), finding.interaction()},
                                                      {texts.discoveryHighlight(), finding.highlight()},
                                                      {proposalLabel, finding.proposal()},
                                                      {texts.discoveryAcceptance(), finding.acceptance()}};
    const QString estimate = discoveryEstimate(finding.effort());
    const std::optional<DevelopmentStatus> status = brief.developmentStatus(finding);
    // This must match, character for character, what the cursor inserts below: the signal, then
    // each label, a line break and its body, then the estimate and any status, with an empty line
    // between parts. If the two drift apart, the comparison fails on every refresh and the
    // selection is lost each time.
    QStringList parts{signal};
    for (const auto& [label, body] : sections)
        parts.append(label + u'\n' + body);
    parts.append(estimate);
    if (status)
        parts.append(developmentStatusLabel(texts, *status));
    const QString plain = parts.join(QStringLiteral("\n\n"));
    if (text->toPlainText() != plain) {
        text->clear();
        QTextCursor cursor(text->document());
        QTextCharFormat small;
        small.setFont(theme.text.bodySmall.font());
        small.setForeground(theme.scheme.onSurfaceVariant);
        QTextCharFormat label;
        label.setFont(theme.text.titleSmall.font());
        label.setForeground(theme.scheme.onSurface);
        QTextCharFormat body;
        body.setFont(theme.text.bodyMedium.font());
        body.setForeground(theme.scheme.onSurface);
        // Starts as a copy of the body format and changes only the colour, so the estimate follows
        // the body's font.
        QTextCharFormat supporting = body;
        supporting.setForeground(theme.scheme.onSurfaceVariant);
        // A state, not something to press: in the supporting colour, never in the links' colour.
        QTextCharFormat statusFormat;
        statusFormat.setFont(theme.text.labelLarge.font());
        statusFormat.setForeground(theme.scheme.onSurfaceVariant);
        // Plain insertion only: the texts come from a model.
        cursor.insertText(signal, small);
        for (const auto& [name, value] : sections) {
            cursor.insertText(QStringLiteral("\n\n"), body);
            cursor.insertText(name, label);
            cursor.insertText(QStringLiteral("\n"), body);
            cursor.insertText(value, body);
        }
        cursor.insertText(QStringLiteral("\n\n"), body);
        cursor.insertText(estimate, supporting);
        if (status) {
            cursor.insertText(QStringLiteral("\n\n"), body);
            cursor.insertText(developmentStatusLabel(texts, *status), statusFormat);
        }
    }

    const bool idle = m_controller && m_controller->idle();
    QPushButton* source = button("discoveryOpenSource");
    source->setText(escapeMnemonic(texts.discoveryOpenSource()));
    QPushButton* addTask = button("discoveryAddTask");
    addTask->setText(escapeMnemonic(texts.discoveryAddTask()));
    // An approved finding trades the add button for the copy and progress buttons, so approving a
    // finding twice is not offered.
    addTask->setVisible(!approved);
    addTask->setEnabled(idle);
    QPushButton* copyTask = button("discoveryCopyTask");
    copyTask->setText(escapeMnemonic(texts.discoveryCopyTask()));
    copyTask->setVisible(approved);
    QPushButton* progress = button("discoveryViewProgress");
    progress->setText(escapeMnemonic(texts.discoveryViewProgress()));
    progress->setVisible(approved);
    QPushButton* copyContent = button("discoveryCopyContent");
    copyContent->setText(escapeMnemonic(texts.discoveryCopyContent()));
}

// The finding is taken by value because the coroutine goes on after the click handler has
// returned, when a reference could already be dangling.
QCoro::Task<> BriefPage::approve(ProductFinding finding)
{
    using namespace product_discovery_page_style;
    // The page and the card can both be deleted while the dialog is open, for example when a
    // language change makes the cards again. These pointers turn null then, and an answer given
    // afterwards changes nothing.
    QPointer<BriefPage> self(this);
    QPointer<QWidget> card = findingCard(finding.urlText());
    const AppLocalizations texts = l10n();
    QLabel* message = discoveryLabel(this, ThemeContext::of(this).text.bodyMedium, true);
    message->setObjectName(QStringLiteral("discoveryApproveText"));
    message->setText(texts.discoveryConfirm(finding.proposal()));
    QDialog* dialog =
        makeDiscoveryDialog(this, QString::fromLatin1(discoveryDialogNames::approve),
                            texts.discoveryApprove(), message, kApproveMinWidth, kApproveMaxWidth);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(kActionGap);
    actions->addStretch(1);
    QPushButton* cancel = discoveryButton(ButtonKind::text, dialog, discoveryDialogNames::cancel);
    cancel->setText(escapeMnemonic(toolkitTexts::cancel()));
    QPushButton* accept = discoveryButton(ButtonKind::filled, dialog, discoveryDialogNames::accept);
    accept->setText(escapeMnemonic(texts.discoveryApprove()));
    actions->addWidget(cancel);
    actions->addWidget(accept);
    // Relies on makeDiscoveryDialog() giving the dialog a vertical box layout; another kind of
    // layout there would make this cast invalid.
    static_cast<QVBoxLayout*>(dialog->layout())->addLayout(actions);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(accept, &QPushButton::clicked, dialog, &QDialog::accept);
    // The answer that changes nothing has the keyboard first.
    openDiscoveryDialog(dialog, cancel);
    auto waiting = awaitDialog(dialog);
    const int code = co_await waiting;
    // Everything may have changed during the wait, so each thing used from here on is tested
    // again. Any answer but accept ends here too.
    if (code != QDialog::Accepted || !self || !card || !self->m_controller || !discoveryPageShown(self))
        co_return;
    // The brief is read after the dialog closes, so the approval applies to the stored version and
    // keeps changes made while the question was open.
    auto approving = self->m_controller->approve(self->shownBrief(), finding);
    const bool saved = co_await approving;
    // Saving is a second wait, so the page is tested once more. If it has gone, only the message
    // is dropped; the approval itself has already run. The texts are fetched again because the
    // language may have changed since the dialog opened.
    if (self && card && discoveryPageShown(self))
        TransientMessageBar::show(self, saved ? l10n().discoveryApproved() : l10n().personalSaveFailed());
}

} // namespace velk
