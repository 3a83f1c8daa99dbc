/*
 * Shows one website as a page: a fixed top bar over a scrolling body that is built from the
 * current inputs. The inputs struct is the page's whole state, and new ones arrive through
 * setInputs, which compares them with the old ones and then either rebuilds the body or only
 * brings the feed section up to date. Clicks do no work of their own here; they pass to callbacks
 * looked up in the stored inputs at that moment. The description is a small widget of its own that
 * measures a hidden copy of its text to decide whether a button for the rest is needed.
 */
#include "features/web_directory/presentation/website_details.h"

#include "core/design/app_button_styles.h"
#include "core/design/app_icons.h"
#include "core/design/app_layout.h"
#include "core/design/app_typography.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/localization/qt_translations.h"
#include "core/widgets/app_dropdown.h"
#include "core/widgets/app_heading.h"
#include "core/widgets/app_text_link.h"
#include "core/widgets/centred_column_layout.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/safe_text.h"
#include "features/web_directory/application/website_updates.h"
#include "features/web_directory/presentation/site_card.h"
#include "features/web_directory/presentation/website_favicon.h"
#include "features/web_directory/presentation/website_metadata.h"
#include "features/web_directory/presentation/website_update_views.h"

#include <QAccessible>
#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace velk {

namespace website_details_style {
constexpr int barHeight = AppLayout::kTopBarHeight;
constexpr int buttonSize = 48;
constexpr int buttonIcon = 24;
constexpr int cardPadding = 12;
constexpr int linkGap = 8;
constexpr int linkIcon = 20;
constexpr int menuEntryHeight = 48;
} // namespace website_details_style

// Label, probe and button are all created and styled before the first sync, because sync uses all
// three.
SiteDescription::SiteDescription(const QString& text, QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_label = new ElidedLabel(text, this);
    m_label->setObjectName(QStringLiteral("siteDescriptionText"));
    m_label->setMaxLines(2);
    column->addWidget(m_label);
    // Stays out of the layout, so its size is whatever needsMoreLines gives it. It must carry the
    // same text, text style and two-line limit as the collapsed label, or the measurement would no
    // longer match what the reader sees.
    m_probe = new ElidedLabel(text, this);
    m_probe->setMaxLines(2);
    m_probe->hide();
    m_toggle = new QPushButton(this);
    m_toggle->setObjectName(QStringLiteral("siteDescriptionToggle"));
    AppButtonStyles::setKind(m_toggle, ButtonKind::text);
    // In a dialog an auto-default button could be pressed by Enter meant for something else.
    m_toggle->setAutoDefault(false);
    m_toggle->hide();
    column->addWidget(m_toggle, 0, Qt::AlignLeading);
    connect(m_toggle, &QPushButton::clicked, this, [this] {
        m_expanded = !m_expanded;
        sync();
    });
    TextStyle style = ThemeContext::of(this).text.bodyMedium;
    m_label->setTextStyle(style);
    m_probe->setTextStyle(style);
    sync();
}

// The expanded state is kept across a new text; sync then decides afresh whether the button is
// needed.
void SiteDescription::setText(const QString& text)
{
    m_label->setText(text);
    m_probe->setText(text);
    sync();
}

// Works by side effect on the probe although it is const: the probe is resized and then asked
// whether it had to cut the text. The label itself can't answer, since once expanded it has
// nothing left to cut.
bool SiteDescription::needsMoreLines() const
{
    // The hidden probe is laid out at the label's width: two lines with an ellipsis or not.
    m_probe->resize(m_label->width(), m_probe->heightForWidth(m_label->width()));
    return m_probe->isElided();
}

void SiteDescription::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    sync();
}

// A language change needs new button wording, and a font change can move the line breaks, so both
// go through sync.
void SiteDescription::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::FontChange)
        sync();
}

// Brings label and button in line with m_expanded and the current width; it is called after each
// change to the text, size, font, language or state. The button's visibility depends on the probe
// and not on m_expanded, so a long text keeps its button while open and can be closed again. If
// the widget grows until two lines are enough, the button goes away.
void SiteDescription::sync()
{
    m_label->setMaxLines(m_expanded ? 0 : 2);
    // Without a width there is nothing to measure, so the button stays hidden until a later
    // resize.
    const bool more = m_label->width() > 0 && needsMoreLines();
    const QString label =
        m_expanded ? l10n().directoryCollapseDescription() : l10n().directoryExpandDescription();
    m_toggle->setText(escapeMnemonic(label));
    m_toggle->setAccessibleDescription(label);
    // Checkable has to come first, as setChecked does nothing on a plain button. A click also
    // flips a checkable button by itself, so the state is set from m_expanded each time to keep
    // the two equal.
    m_toggle->setCheckable(true);
    m_toggle->setChecked(m_expanded);
    m_toggle->setVisible(more);
}

WebsiteDetails::WebsiteDetails(Inputs inputs, QWidget* parent) : QWidget(parent), m_inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("websiteDetails"));
    setAutoFillBackground(true);
    const AppTheme& theme = ThemeContext::of(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setFixedHeight(website_details_style::barHeight);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(4, 0, 4, 0);
    m_back = new QToolButton(bar);
    m_back->setObjectName(QStringLiteral("websiteDetailsBack"));
    m_back->setAutoRaise(true);
    m_back->setFixedSize(website_details_style::buttonSize, website_details_style::buttonSize);
    m_back->setIconSize({website_details_style::buttonIcon, website_details_style::buttonIcon});
    // The arrow must point towards the leading edge, which is the right one in a right-to-left
    // window, so the forward icon is used there. The direction is read once, when the page is
    // built.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    m_back->setIcon(AppIcons::icon(rtl ? AppIcon::forward : AppIcon::back, theme.scheme.onSurface));
    m_back->setToolTip(plainToolTip(toolkitTexts::back()));
    m_back->setAccessibleName(toolkitTexts::back());
    connect(m_back, &QToolButton::clicked, this, [this] {
        if (onBack)
            onBack();
    });
    barRow->addWidget(m_back);
    m_title = new ElidedLabel(this);
    m_title->setObjectName(QStringLiteral("websiteDetailsTitle"));
    m_title->setMaxLines(1);
    // Beside the back arrow, also a Latin name in a right-to-left window.
    m_title->setPlacedByWindow(true);
    m_title->setTextStyle(theme.text.titleLarge);
    barRow->addWidget(m_title, 1, Qt::AlignVCenter);
    m_favorite = new SiteFavorite(bar);
    m_favorite->setObjectName(QStringLiteral("websiteDetailsFavorite"));
    barRow->addWidget(m_favorite);
    m_more = new QToolButton(bar);
    m_more->setObjectName(QStringLiteral("websiteDetailsMenu"));
    m_more->setAutoRaise(true);
    m_more->setFixedSize(website_details_style::buttonSize, website_details_style::buttonSize);
    m_more->setIconSize({website_details_style::buttonIcon, website_details_style::buttonIcon});
    m_more->setIcon(AppIcons::icon(AppIcon::moreActions, theme.scheme.onSurfaceVariant));
    connect(m_more, &QToolButton::clicked, this, &WebsiteDetails::openMenu);
    barRow->addWidget(m_more);
    column->addWidget(bar);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content take the viewport's width, so texts wrap instead of scrolling sideways.
    scroll->setWidgetResizable(true);
    auto* content = new QWidget(scroll);
    m_bodyWidget = new QWidget(content);
    m_bodyWidget->setMaximumWidth(kMaxWidth);
    // The whole width up to the maximum, whatever the card holds (a site without notes too).
    auto* centre = new CentredColumnLayout(m_bodyWidget, kMaxWidth, content);
    centre->setContentsMargins(AppLayout::pageInsets(width()), 8, AppLayout::pageInsets(width()), 24);
    m_body = new QVBoxLayout(m_bodyWidget);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(0);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);

    // The body is built first because setInputs expects it. Handing setInputs a copy of the stored
    // inputs then finds no site change, so it fills in the title and the favourite button and
    // refreshes the feed without building the body a second time.
    rebuildBody();
    setInputs(m_inputs);
}

// Favourite state and callbacks may change without a rebuild, because the body's handlers read
// m_inputs when they are clicked. A rebuild is kept for what the body's texts and structure depend
// on; it also creates a new description, which starts collapsed again.
void WebsiteDetails::setInputs(Inputs inputs)
{
    // Must be worked out before the move below overwrites the old inputs. The updates are compared
    // by pointer, so new entries inside the same object lead to syncFeed and not to a rebuild.
    const bool siteChanged = !(inputs.website == m_inputs.website) ||
                             inputs.languageCode != m_inputs.languageCode ||
                             inputs.updates != m_inputs.updates;
    m_inputs = std::move(inputs);
    m_title->setText(m_inputs.website.name);
    m_title->setToolTip(plainToolTip(m_inputs.website.name));
    m_favorite->setVisible(!m_inputs.isSource);
    m_favorite->setState(m_inputs.favorite, m_inputs.onFavorite);
    m_more->setToolTip(plainToolTip(QStringLiteral("…")));
    if (siteChanged)
        rebuildBody();
    else
        syncFeed();
}

QString WebsiteDetails::titleText() const
{
    return m_title->text();
}

QString WebsiteDetails::regionText() const
{
    return m_region ? m_region->text() : QString();
}

void WebsiteDetails::rebuildBody()
{
    // takeAt hands over the layout item, which therefore has to be deleted here. Widgets are
    // deleted later, not at once, because the click that led to this rebuild may still be running
    // in one of them. Until then they remain children of the body, hence the hide.
    while (QLayoutItem* item = m_body->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // Both are created only under conditions below, so they are reset first; otherwise their
    // accessors would return widgets about to be deleted.
    m_description = nullptr;
    m_region = nullptr;
    const AppTheme& theme = ThemeContext::of(this);
    const Website& site = m_inputs.website;

    auto* card = new QFrame(m_bodyWidget);
    card->setObjectName(QStringLiteral("websiteDetailsCard"));
    // The selector names this one frame, because a style sheet also reaches child widgets and a
    // bare QFrame rule would draw the border around labels inside the card too.
    card->setStyleSheet(
        QStringLiteral("QFrame#websiteDetailsCard { border: 1px solid %1; border-radius: 12px; }")
            .arg(theme.scheme.outlineVariant.name(QColor::HexArgb)));
    auto* cardColumn = new QVBoxLayout(card);
    const int pad = website_details_style::cardPadding;
    cardColumn->setContentsMargins(pad, pad, pad, pad);
    cardColumn->setSpacing(8);
    const QString summary = site.summary(m_inputs.languageCode);
    if (!summary.isEmpty()) {
        m_description = new SiteDescription(summary, card);
        cardColumn->addWidget(m_description);
    }
    auto* link = new QPushButton(card);
    link->setObjectName(QStringLiteral("websiteDetailsAddress"));
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    link->setAccessibleName(site.address);
    link->setAccessibleDescription(QStringLiteral("link"));
    auto* linkRow = new QHBoxLayout(link);
    linkRow->setContentsMargins(0, 0, 0, 0);
    linkRow->setSpacing(website_details_style::linkGap);
    auto* favicon = new WebsiteFavicon(site, link);
    favicon->setIconSize(website_details_style::linkIcon);
    // The icons and the address lie on top of the button, so they let mouse events through;
    // otherwise a click on them would not press the link.
    favicon->setAttribute(Qt::WA_TransparentForMouseEvents);
    linkRow->addWidget(favicon);
    auto* address = new ElidedLabel(site.address, link);
    address->setObjectName(QStringLiteral("websiteDetailsAddressText"));
    // An address reads left to right even in a right-to-left window.
    address->setLayoutDirection(Qt::LeftToRight);
    address->setTextStyle(AppTypography::linkText(theme));
    address->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Beside the icons' middle on one line; a long address wraps and the row grows with it.
    linkRow->addWidget(address, 1, Qt::AlignVCenter);
    auto* openIcon = new IconView(AppIcon::openInNew, website_details_style::linkIcon, link);
    openIcon->setColor(theme.scheme.primary);
    openIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    linkRow->addWidget(openIcon);
    link->setMinimumHeight(40);
    QSizePolicy linkPolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    linkPolicy.setHeightForWidth(true);
    link->setSizePolicy(linkPolicy);
    // A transparent border until the keyboard arrives, so the ring moves nothing.
    link->setStyleSheet(
        QStringLiteral("QPushButton { border: 2px solid transparent; border-radius: 8px; padding: 0; "
                       "text-align: left; background: transparent; } QPushButton:focus { border-color: %1; }"
                       "QPushButton[mouseFocus=\"true\"]:focus { border-color: transparent; }")
            .arg(theme.scheme.onSurface.name(QColor::HexArgb)));
    connect(link, &QPushButton::clicked, this, [this] {
        if (m_inputs.onOpen)
            m_inputs.onOpen();
    });
    cardColumn->addWidget(link);
    m_link = link;
    m_body->addWidget(card);

    m_controls = nullptr;
    m_noUpdates = nullptr;
    m_cardsLayout = nullptr;
    m_cards.clear();
    m_shownEntries.clear();
    // The section needs both a feed address and an updates object. Without them its pointers stay
    // null, and syncFeed and noUpdatesText rely on that to tell that there is no section.
    if (site.feedUrl && m_inputs.updates) {
        m_body->addSpacing(24);
        m_controls = new UpdateControls(m_bodyWidget);
        m_controls->onRefresh = [this] {
            if (m_inputs.onRefresh)
                m_inputs.onRefresh();
        };
        m_controls->onCancel = [this] {
            if (m_inputs.onCancelRefresh)
                m_inputs.onCancelRefresh();
        };
        m_body->addWidget(m_controls);
        m_body->addSpacing(8);
        m_noUpdates = new ElidedLabel(l10n().directoryNoUpdates(), m_bodyWidget);
        m_noUpdates->setObjectName(QStringLiteral("websiteDetailsNoUpdates"));
        m_noUpdates->setTextStyle(theme.text.bodyMedium);
        m_body->addWidget(m_noUpdates);
        m_cardsLayout = new QVBoxLayout;
        m_cardsLayout->setContentsMargins(0, 0, 0, 0);
        m_cardsLayout->setSpacing(8);
        m_body->addLayout(m_cardsLayout);
        // Comes after the controls, the empty text and the card layout exist, since syncFeed uses
        // all of them.
        syncFeed();
    }

    // Only entries with a category get the region part and the source link.
    if (site.category) {
        m_body->addSpacing(24);
        m_body->addWidget(new AppHeading(l10n().directoryRegion(), 2, 0, m_bodyWidget));
        m_body->addSpacing(8);
        // The site's own note is shown when there is one and the language is not "zh". With "en"
        // and a note the note appears; with "zh", or without a note, the localized unknown-region
        // text does.
        const bool ownNote = site.region && m_inputs.languageCode != QStringLiteral("zh");
        m_region = new ElidedLabel(ownNote ? *site.region : l10n().directoryUnknownRegion(), m_bodyWidget);
        m_region->setObjectName(QStringLiteral("websiteDetailsRegion"));
        m_region->setTextStyle(theme.text.bodyMedium);
        m_body->addWidget(m_region);
        m_body->addSpacing(12);
        auto* checked = new WebsiteMetadata(
            AppIcon::info, l10n().directoryChecked() + QStringLiteral(" · ") + QLatin1String(kCheckedDate),
            false, m_bodyWidget);
        checked->setObjectName(QStringLiteral("websiteDetailsChecked"));
        m_body->addWidget(checked, 0, Qt::AlignLeading);
        auto* source = new AppTextLink(
            l10n().directorySource(),
            [this] {
                if (m_inputs.onOpenSource)
                    m_inputs.onOpenSource();
            },
            m_bodyWidget);
        source->setObjectName(QStringLiteral("websiteDetailsSource"));
        m_body->addWidget(source, 0, Qt::AlignLeading);
    }
    m_body->addStretch(1);
}

// Refreshes the feed section in place from the updates object. Controls and the empty text are set
// on each call, while cards are replaced only when the entries differ from those last shown.
void WebsiteDetails::syncFeed()
{
    if (!m_controls || !m_inputs.updates)
        return;
    const WebsiteUpdates& updates = *m_inputs.updates;
    const Website& site = m_inputs.website;
    m_controls->setState(&updates, site);
    const QList<WebsiteUpdate> entries = updates.forSite(site.id);
    // An empty list counts as "no updates" only when no refresh is running and none has failed for
    // this site; otherwise the emptiness may just mean that the entries are not known yet.
    m_noUpdates->setVisible(entries.isEmpty() && !updates.refreshing() && !updates.failedFor({site}));
    if (entries == m_shownEntries && m_cards.size() == entries.size())
        return;
    m_shownEntries = entries;
    // A tapped card's handler may lead back here through new inputs, so the old cards are hidden
    // now and deleted later. The guarded pointers skip cards that are already gone.
    for (const QPointer<UpdateCard>& card : std::as_const(m_cards)) {
        if (card) {
            m_cardsLayout->removeWidget(card);
            card->hide();
            card->deleteLater();
        }
    }
    m_cards.clear();
    for (const WebsiteUpdate& entry : entries) {
        const QTimeZone zone = m_inputs.updates ? m_inputs.updates->localZone() : QTimeZone::systemTimeZone();
        auto* card = new UpdateCard(entry, zone, m_bodyWidget);
        card->onTap = [this, entry] {
            // A copy: reading notifies, and the page then hands this page new inputs.
            const std::function<void(const WebsiteUpdate&)> read = m_inputs.onReadArticle;
            if (read)
                read(entry);
        };
        m_cardsLayout->addWidget(card);
        m_cards.append(card);
    }
}

QList<UpdateCard*> WebsiteDetails::updateCards() const
{
    QList<UpdateCard*> cards;
    for (const QPointer<UpdateCard>& card : m_cards) {
        if (card)
            cards.append(card);
    }
    return cards;
}

QString WebsiteDetails::noUpdatesText() const
{
    // isHidden reports an explicit hide only, so the text is also returned while the page itself
    // is not on screen yet.
    return m_noUpdates && !m_noUpdates->isHidden() ? m_noUpdates->text() : QString();
}

// The entries follow from the category and isSource. A site with a category offers copy and
// assistant; one without a category adds delete, and also edit unless it is a source. Edit and
// delete are listed but disabled when their callback is missing.
QList<std::tuple<WebsiteDetails::Action, QString, bool>> WebsiteDetails::menuEntries() const
{
    QList<std::tuple<Action, QString, bool>> entries;
    entries.append({Action::copy, toolkitTexts::copy(), true});
    entries.append({Action::assistant, l10n().directoryUseInAssistant(), true});
    const bool custom = !m_inputs.isSource && !m_inputs.website.category;
    if (custom)
        entries.append({Action::edit, l10n().directoryEdit(), static_cast<bool>(m_inputs.onEdit)});
    if (!m_inputs.website.category)
        entries.append({Action::remove, l10n().personalDelete(), static_cast<bool>(m_inputs.onDelete)});
    return entries;
}

// The callback is copied out before it runs, so it stays alive even if it makes the page receive
// new inputs. An empty callback is ignored.
void WebsiteDetails::runAction(Action action)
{
    std::function<void()> run;
    switch (action) {
    case Action::copy:
        run = m_inputs.onCopy;
        break;
    case Action::assistant:
        run = m_inputs.onUseInAssistant;
        break;
    case Action::edit:
        run = m_inputs.onEdit;
        break;
    case Action::remove:
        run = m_inputs.onDelete;
        break;
    }
    if (run)
        run();
}

// Each opening builds a new menu, so its entries match the current inputs, and the menu deletes
// itself when it closes.
void WebsiteDetails::openMenu()
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("websiteDetailsMenuList"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setStyleSheet(QStringLiteral("QMenu::item { min-height: %1px; padding: 0 16px; }")
                            .arg(website_details_style::menuEntryHeight - 16));
    for (const auto& [action, label, enabled] : menuEntries()) {
        QAction* entry = menu->addAction(escapeMnemonic(label));
        entry->setEnabled(enabled);
        // A plain copy for the lambda, as structured bindings can't be captured before C++20.
        const Action which = action;
        connect(entry, &QAction::triggered, this, [this, which] { runAction(which); });
    }
    // Under the button, its trailing edge on the button's and kept inside the window: the button
    // sits at the window's edge, so a menu from its leading edge ran past it.
    const QSize size = menu->sizeHint();
    const QRect button(m_more->mapTo(window(), QPoint(0, 0)), m_more->size());
    // QRect::right() is the last pixel inside, hence the + 1. With a button at x 748, 48 wide, the
    // edge is 795 + 1 = 796, and a menu 200 wide starts at 596. In a right-to-left window the
    // trailing edge is the button's left one.
    int left = layoutDirection() == Qt::RightToLeft ? button.left() : button.right() + 1 - size.width();
    // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow; a
    // menu wider than the window then starts at 0.
    left = std::clamp(left, 0, std::max(0, window()->width() - size.width()));
    // Above the button when the window has no room under it.
    menu->popup(QPoint(window()->mapToGlobal(QPoint(left, 0)).x(), appMenuGeometry(m_more, size).top()));
}

} // namespace velk
