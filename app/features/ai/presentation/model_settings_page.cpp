/*
 * Lists the configured models in one card per kind and carries out adding, editing, removing and
 * choosing the default; a link button elsewhere opens the page. Loading and saving are coroutines
 * that pass a whole ModelSettings value through the shared store, and m_settings is replaced only
 * once the store call has succeeded. Both end in refresh(), which throws the rows away and builds
 * new ones from m_settings, so rows are found by model id and pointers to them must not be kept.
 * While m_saving is set, rows are disabled and new actions refused. After a wait,
 * modelPageMounted() decides whether the page may still be touched.
 */
#include "features/ai/presentation/model_settings_page.h"

#include "core/app_services/page_navigator.h"
#include "core/app_services/transient_message_bar.h"
#include "core/design/app_button_styles.h"
#include "core/design/app_typography.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/localization/qt_translations.h"
#include "core/widgets/keyboard_navigation.h"
#include "core/widgets/safe_text.h"
#include "features/ai/presentation/model_dialogs.h"
#include "features/ai/presentation/model_editor_page.h"
#include "features/ai/presentation/model_labels.h"
#include "features/ai/presentation/model_usage_page.h"
#include "features/ai/presentation/user_center_page.h"

#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace velk {

namespace model_settings_page_style {
constexpr int kDescriptionGap = 12;
constexpr int kSectionGap = 12;
constexpr int kStatusGap = 12;
constexpr int kProgressHeight = 4;
constexpr int kRowHeight = 56;
constexpr int kRowTwoLineHeight = 72;
constexpr int kPaddingHorizontal = 16;
constexpr int kIconSize = 24;
constexpr int kIconGap = 16;
constexpr int kTrailingGap = 8;
constexpr int kMenuButton = 48;
constexpr int kMenuItemHeight = 48;
constexpr int kMinimumWidth = 160;
constexpr int kDivider = 1;
constexpr double kHoverOpacity = 0.08;
constexpr double kPressedOpacity = 0.12;
} // namespace model_settings_page_style

bool modelPageMounted(const QWidget* page)
{
    // A QPointer whose page has been deleted arrives here as null.
    if (!page)
        return false;
    PageNavigator* navigator = PageNavigator::of(page);
    if (!navigator)
        return true;
    if (navigator->rootPage() == page)
        return true;
    QLayout* stack = navigator->layout();
    // Pages above the root are looked up in the navigator's layout; indexOf() gives -1 for a
    // widget it no longer holds.
    return stack && stack->indexOf(const_cast<QWidget*>(page)) >= 0;
}

ModelListRow::ModelListRow(std::optional<AppIcon> icon, QWidget* parent)
    : QAbstractButton(parent), m_icon(icon)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Makes Qt send the hover enter and leave events that event() turns into m_hovered.
    setAttribute(Qt::WA_Hover);
    // The fixed vertical policy holds the row at the height sizeHint() gives.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    onThemeChanged(this, [this] { update(); });
}

// Also rebuilds the accessible name and the size, which depend on the subtitle too. setSubtitle()
// comes through here for that reason, so the two setters can be called in either order.
void ModelListRow::setTitle(const QString& title, bool heading)
{
    m_title = title;
    m_heading = heading;
    // The texts are painted and not held in labels, so assistive tools get them from here: title
    // "A" with subtitle "B" reads "A, B".
    setAccessibleName(m_subtitle.isEmpty() ? title : title + QStringLiteral(", ") + m_subtitle);
    updateGeometry();
    update();
}

void ModelListRow::setSubtitle(const QString& subtitle)
{
    m_subtitle = subtitle;
    setTitle(m_title, m_heading);
}

// The row becomes the widget's parent and deletes it in the end. A child given to a row already on
// screen would need its own show(); rebuildSections() sets it before the row appears.
void ModelListRow::setTrailing(QWidget* widget)
{
    m_trailing = widget;
    if (widget)
        widget->setParent(this);
    placeTrailing();
}

QSize ModelListRow::sizeHint() const
{
    using namespace model_settings_page_style;
    return {kMinimumWidth, m_subtitle.isEmpty() ? kRowHeight : kRowTwoLineHeight};
}

bool ModelListRow::event(QEvent* event)
{
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave) {
        m_hovered = event->type() == QEvent::HoverEnter;
        update();
    } else if (event->type() == QEvent::LayoutDirectionChange) {
        // The trailing widget is placed by hand, not by a layout, so it has to be moved to the
        // other side here.
        placeTrailing();
    }
    return QAbstractButton::event(event);
}

// Coming back to the window leaves m_keyboardFocus as it was, so the ring returns, or stays away,
// just as before the switch.
void ModelListRow::focusInEvent(QFocusEvent* event)
{
    // The ring is for keyboard users; a click, or the keyboard handed back after one, shows none.
    if (event->reason() != Qt::ActiveWindowFocusReason)
        m_keyboardFocus = KeyboardNavigation::focusFromKeys(event->reason());
    QAbstractButton::focusInEvent(event);
}

void ModelListRow::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    placeTrailing();
}

void ModelListRow::placeTrailing()
{
    using namespace model_settings_page_style;
    if (!m_trailing)
        return;
    // In a row 400 wide the button starts at 400 - 8 - 48 = 344 when reading left to right, and at
    // 8 when reading right to left. In a two-line row its top is (72 - 48) / 2 = 12.
    const int x = layoutDirection() == Qt::RightToLeft ? kTrailingGap : width() - kTrailingGap - kMenuButton;
    m_trailing->setGeometry(x, (height() - kMenuButton) / 2, kMenuButton, kMenuButton);
}

// Paints from back to front: hover or press layer, focus ring, icon, chevron when there is no
// trailing widget, then the text. Positions are worked out for left to right and passed through
// `mirrored` for the other direction.
void ModelListRow::paintEvent(QPaintEvent*)
{
    using namespace model_settings_page_style;
    const AppTheme& theme = ThemeContext::of(this);
    const ColorScheme& s = theme.scheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isEnabled() && (m_hovered || isDown())) {
        QColor layer = s.onSurface;
        layer.setAlphaF(isDown() ? kPressedOpacity : kHoverOpacity);
        painter.fillRect(rect(), layer);
    }
    if (hasFocus() && m_keyboardFocus) {
        // Along the card's rounded corners where the row meets its top or bottom edge.
        const QWidget* card = parentWidget();
        // One less than the card's radius because the ring runs one pixel inside the row; the
        // lower bound covers cards with square corners.
        const qreal radius = std::max(0.0, qreal(theme.card.radius) - 1);
        // Only a row within a pixel of the card's edge gets rounded corners there. In a card 200
        // high, a row at y 128 with height 72 ends at 200 and is rounded below. A row in the
        // middle has 0 for both, and the curves shrink to square corners.
        const qreal top = card && y() <= 1 ? radius : 0;
        const qreal bottom = card && card->height() - (y() + height()) <= 1 ? radius : 0;
        // The pen is 2 wide and centred on the path, so an inset of 1 keeps the whole stroke
        // inside the row.
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        QPainterPath ring;
        ring.moveTo(box.left() + top, box.top());
        ring.lineTo(box.right() - top, box.top());
        ring.quadTo(box.topRight(), QPointF(box.right(), box.top() + top));
        ring.lineTo(box.right(), box.bottom() - bottom);
        ring.quadTo(box.bottomRight(), QPointF(box.right() - bottom, box.bottom()));
        ring.lineTo(box.left() + bottom, box.bottom());
        ring.quadTo(box.bottomLeft(), QPointF(box.left(), box.bottom() - bottom));
        ring.lineTo(box.left(), box.top() + top);
        ring.quadTo(box.topLeft(), QPointF(box.left() + top, box.top()));
        painter.setPen(QPen(s.primary, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(ring);
    }
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int w = width();
    // QRect::right() is the last pixel inside, hence the extra 1. With a width of 400, an icon at
    // 16 and 24 wide has right() 39 and moves to 400 - 39 - 1 = 360, which leaves the same 16 free
    // on the other side.
    auto mirrored = [rtl, w](QRect r) {
        return rtl ? QRect(w - r.right() - 1, r.top(), r.width(), r.height()) : r;
    };
    const QColor iconColor = isEnabled() ? s.onSurfaceVariant : theme.scheme.onSurface.darker(100);
    const int iconTop = (height() - kIconSize) / 2;
    int textStart = kPaddingHorizontal;
    if (m_icon) {
        AppIcons::paint(painter, mirrored(QRect(kPaddingHorizontal, iconTop, kIconSize, kIconSize)), *m_icon,
                        iconColor);
        textStart += kIconSize + kIconGap;
    }
    int trailingWidth = kPaddingHorizontal;
    if (m_trailing) {
        // Must agree with placeTrailing(): 8 + 48 + 8 = 64 pixels are kept clear, so the text does
        // not run under the button.
        trailingWidth = kTrailingGap + kMenuButton + kTrailingGap;
    } else {
        const QRect chevron =
            mirrored(QRect(w - kPaddingHorizontal - kIconSize, iconTop, kIconSize, kIconSize));
        // Saved and restored around the chevron so that the flip does not reach the text drawn
        // afterwards.
        painter.save();
        if (rtl) {
            // The chevron points the way reading goes on.
            painter.translate(chevron.center().x() * 2 + 1, 0);
            painter.scale(-1, 1);
        }
        AppIcons::paint(painter, chevron, AppIcon::forward, iconColor);
        painter.restore();
        trailingWidth = kPaddingHorizontal + kIconSize + kTrailingGap;
    }
    // A row 400 wide with icon and chevron leaves 400 - 56 - 48 = 296 for the text. The lower
    // bound keeps a very narrow row from asking for a negative width.
    const int textWidth = std::max(0, w - textStart - trailingWidth);
    // The text rectangles are already mirrored, so the side is given as absolute; otherwise Qt
    // would swap left and right once more in a right-to-left layout.
    const Qt::Alignment horizontal = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
    const TextStyle titleStyle = m_heading ? theme.text.titleMedium : theme.text.bodyLarge;
    const QFont titleFont = titleStyle.font(font());
    const QFontMetrics titleMetrics(titleFont);
    QColor titleColor = s.onSurface;
    if (!isEnabled())
        titleColor.setAlphaF(0.38);
    painter.setFont(titleFont);
    painter.setPen(titleColor);
    if (m_subtitle.isEmpty()) {
        painter.drawText(mirrored(QRect(textStart, 0, textWidth, height())), horizontal | Qt::AlignVCenter,
                         titleMetrics.elidedText(m_title, Qt::ElideRight, textWidth));
        return;
    }
    const TextStyle subStyle = AppTypography::supportingText(theme);
    const QFont subFont = subStyle.font(font());
    const QFontMetrics subMetrics(subFont);
    // The two lines are centred as one block: heights of 24 and 16 make 40, which starts at 16 in
    // a row of 72.
    const int block = titleMetrics.height() + subMetrics.height();
    const int top = (height() - block) / 2;
    painter.drawText(mirrored(QRect(textStart, top, textWidth, titleMetrics.height())),
                     horizontal | Qt::AlignVCenter,
                     titleMetrics.elidedText(m_title, Qt::ElideRight, textWidth));
    painter.setFont(subFont);
    painter.setPen(subStyle.color);
    // Cut in the middle, so a long endpoint keeps both its start and its end, whereas titles lose
    // their tail.
    painter.drawText(mirrored(QRect(textStart, top + titleMetrics.height(), textWidth, subMetrics.height())),
                     horizontal | Qt::AlignVCenter,
                     subMetrics.elidedText(m_subtitle, Qt::ElideMiddle, textWidth));
}

// Builds the fixed parts from top to bottom; the model cards are added by rebuildSections().
// reload() has to stay last, because load() calls refresh() before its first wait and that uses
// the failure row, the progress bar and the sections.
ModelSettingsPage::ModelSettingsPage(ModelPageServices services, QWidget* parent)
    : AiFullPage(parent), m_services(std::move(services))
{
    using namespace model_settings_page_style;
    setObjectName(QStringLiteral("modelSettingsPage"));
    m_description = new QLabel(this);
    m_description->setObjectName(QStringLiteral("modelConnectionDescription"));
    m_description->setTextFormat(Qt::PlainText);
    m_description->setWordWrap(true);
    m_description->setAlignment(Qt::AlignTop);
    column()->addWidget(m_description);
    column()->addSpacing(kDescriptionGap);

    auto* usageCard = new QFrame(this);
    usageCard->setProperty("appCard", "outlined");
    auto* usageLayout = new QVBoxLayout(usageCard);
    usageLayout->setContentsMargins(0, 0, 0, 0);
    m_usageEntry = new UserCenterEntry(AppIcon::modelUsage, usageCard);
    m_usageEntry->setObjectName(QStringLiteral("modelUsageEntry"));
    usageLayout->addWidget(m_usageEntry);
    connect(m_usageEntry, &QAbstractButton::clicked, this, [this] {
        // The navigator is looked up at the click, since the page may not be in one while it is
        // being built. Once the usage page is on top, a further click does nothing.
        PageNavigator* navigator = PageNavigator::of(this);
        if (navigator && navigator->isOnTop(this))
            navigator->push(QStringLiteral("/model-usage"), new ModelUsagePage(m_services.usage));
    });
    column()->addWidget(usageCard);
    column()->addSpacing(kStatusGap);

    m_failureRow = new QWidget(this);
    auto* failure = new QHBoxLayout(m_failureRow);
    failure->setContentsMargins(0, 0, 0, 0);
    m_failure = new QLabel(m_failureRow);
    m_failure->setObjectName(QStringLiteral("modelLoadFailed"));
    m_failure->setTextFormat(Qt::PlainText);
    m_failure->setWordWrap(true);
    m_failure->setAlignment(Qt::AlignTop);
    m_retry = new QPushButton(m_failureRow);
    m_retry->setObjectName(QStringLiteral("modelRetry"));
    AppButtonStyles::setKind(m_retry, ButtonKind::text);
    connect(m_retry, &QPushButton::clicked, this, &ModelSettingsPage::reload);
    failure->addWidget(m_failure, 1);
    failure->addWidget(m_retry, 0);
    column()->addWidget(m_failureRow);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("modelProgress"));
    // An empty range makes the bar run without a percentage, as the store reports no progress.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(kProgressHeight);
    column()->addWidget(m_progress);
    column()->addSpacing(kStatusGap);

    m_sections = new QWidget(this);
    m_sectionsLayout = new QVBoxLayout(m_sections);
    m_sectionsLayout->setContentsMargins(0, 0, 0, 0);
    m_sectionsLayout->setSpacing(kSectionGap);
    column()->addWidget(m_sections);
    column()->addStretch(1);

    onThemeChanged(this, [this] {
        const AppTheme& theme = ThemeContext::of(this);
        const TextStyle body = theme.text.bodyMedium;
        m_description->setFont(body.font(m_description->font()));
        QPalette palette = m_description->palette();
        palette.setColor(QPalette::WindowText, body.color);
        m_description->setPalette(palette);
        palette = m_failure->palette();
        palette.setColor(QPalette::WindowText, theme.scheme.error);
        m_failure->setPalette(palette);
        // Dividers and menu icons take the theme's colours when made.
        rebuildSections();
    });
    bindRetranslate(this, [this] { retranslate(); });
    reload();
}

// The rows hold translated texts of their own, so they are built again along with the fixed
// labels.
void ModelSettingsPage::retranslate()
{
    const AppLocalizations texts = l10n();
    setTitle(texts.modelSettings());
    m_description->setText(texts.modelConnectionDescription());
    placeAtWindowStart(m_description);
    m_usageEntry->setTitle(texts.modelUsage());
    m_failure->setText(texts.chatModelLoadFailed());
    placeAtWindowStart(m_failure);
    m_retry->setText(escapeMnemonic(texts.toolRetry()));
    rebuildSections();
}

// The direction can change without a new language, so the two wrapped labels are aligned here as
// well.
void ModelSettingsPage::changeEvent(QEvent* event)
{
    AiFullPage::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange) {
        placeAtWindowStart(m_description);
        placeAtWindowStart(m_failure);
    }
}

void ModelSettingsPage::reload()
{
    load(QPointer<ModelSettingsPage>(this));
}

// Static and working through a QPointer, because the page may be deleted while the store is being
// read. A failed load does not clear settings from an earlier one: the cards stay and the failure
// row appears above them.
QCoro::Task<> ModelSettingsPage::load(QPointer<ModelSettingsPage> self)
{
    self->m_loadFailed = false;
    self->refresh();
    // This copy keeps the store alive across the wait even if the page and its services go.
    std::shared_ptr<const ModelSettingsStore> store = self->m_services.settings;
    std::optional<ModelSettings> loaded;
    try {
        // A missing store takes the same path as a failing one, so the user gets the error and the
        // retry button.
        if (!store)
            throw std::runtime_error("no settings store");
        auto loading = store->load();
        loaded = co_await loading;
    } catch (...) {
        loaded.reset();
    }
    if (!modelPageMounted(self))
        co_return;
    if (loaded)
        self->m_settings = std::move(loaded);
    else
        self->m_loadFailed = true;
    self->refresh();
}

// Takes the settings by value so that they live in the coroutine while the store writes. The
// result says whether the write succeeded, and is true even when the page has gone in the
// meantime.
QCoro::Task<bool> ModelSettingsPage::save(QPointer<ModelSettingsPage> self, ModelSettings settings)
{
    if (!self)
        co_return false;
    // Set before the wait, and refresh() follows at once to disable the rows, so no second write
    // starts from them on top of this one.
    self->m_saving = true;
    self->refresh();
    std::shared_ptr<const ModelSettingsStore> store = self->m_services.settings;
    bool saved = false;
    try {
        if (!store)
            throw std::runtime_error("no settings store");
        auto saving = store->save(settings);
        co_await saving;
        saved = true;
    } catch (...) {
        saved = false;
    }
    if (modelPageMounted(self)) {
        // Taken over only after a successful write; after a failure the rows go on showing the
        // previous settings.
        if (saved)
            self->m_settings = std::move(settings);
        self->m_saving = false;
        self->refresh();
    }
    co_return saved;
}

// The save operation handed to the editor; false tells it that nothing was stored. The model is
// merged into the settings as they are now, not as they were when the editor opened.
QCoro::Task<bool> ModelSettingsPage::saveEdited(QPointer<ModelSettingsPage> self, CustomModel model)
{
    if (!modelPageMounted(self) || !self->m_settings)
        co_return false;
    auto saving = save(self, self->m_settings->upsert(model));
    const bool saved = co_await saving;
    co_return saved;
}

// No model means adding one of this kind. Nothing opens while another page is on top, a save is
// running or the settings have not been loaded.
void ModelSettingsPage::openEditor(ModelKind kind, const std::optional<CustomModel>& model)
{
    PageNavigator* navigator = PageNavigator::of(this);
    if (!navigator || !navigator->isOnTop(this) || m_saving || !m_settings)
        return;
    // The editor keeps the callback and may call it when this page is gone; saveEdited() then
    // finds a null pointer and returns false.
    QPointer<ModelSettingsPage> self(this);
    auto* editor = new ModelEditorPage(
        kind, model, [self](CustomModel edited) { return saveEdited(self, std::move(edited)); }, m_services);
    navigator->push(QStringLiteral("/model-editor"), editor);
}

// runAction() reads m_settings without asking, so the check for loaded settings has to happen
// here.
void ModelSettingsPage::handleAction(ModelAction action, const CustomModel& model)
{
    if (!m_settings || m_saving)
        return;
    runAction(QPointer<ModelSettingsPage>(this), action, model);
}

// The model comes by value because save() rebuilds the rows, which destroys the menu entry whose
// handler holds the caller's copy. Making default and removing both compute the new settings first
// and share the save at the end; editing only opens the editor.
QCoro::Task<> ModelSettingsPage::runAction(QPointer<ModelSettingsPage> self, ModelAction action,
                                           CustomModel model)
{
    std::optional<ModelSettings> next;
    switch (action) {
    case ModelAction::edit:
        self->openEditor(model.kind, model);
        co_return;
    case ModelAction::makeDefault:
        next = self->m_settings->withDefault(model.id);
        break;
    case ModelAction::remove: {
        const AppLocalizations texts = l10n();
        auto asking = askModelChoice(self, texts.modelRemoveTitle(), texts.modelRemoveDescription(model.name),
                                     toolkitTexts::cancel(), texts.personalDelete());
        const std::optional<bool> answer = co_await asking;
        // Closing the dialog without an answer gives an empty optional and counts as no. The
        // page's state is checked again, since it may have been closed or begun a save while the
        // question was open.
        if (answer != true || !modelPageMounted(self) || self->m_saving || !self->m_settings)
            co_return;
        next = self->m_settings->remove(model.id);
        break;
    }
    }
    auto saving = save(self, *next);
    const bool saved = co_await saving;
    // save() has already put the page back in order, so all that is left is to tell the user,
    // provided the page is still there.
    if (!saved && modelPageMounted(self))
        TransientMessageBar::show(self, l10n().modelStoreError());
}

void ModelSettingsPage::refresh()
{
    m_failureRow->setVisible(m_loadFailed);
    // Runs during the first load and during saves. A reload with settings already at hand shows no
    // bar, and neither does a failed load.
    m_progress->setVisible(!m_loadFailed && (!m_settings || m_saving));
    rebuildSections();
    emit refreshed();
}

// Searches only the rows of the latest rebuild; older ones may still await deletion but are no
// longer in m_rows.
ModelListRow* ModelSettingsPage::rowFor(const QString& id) const
{
    for (ModelListRow* row : m_rows) {
        if (row->property("modelId").toString() == id)
            return row;
    }
    return nullptr;
}

QToolButton* ModelSettingsPage::menuButtonFor(const QString& id) const
{
    ModelListRow* row = rowFor(id);
    return row ? qobject_cast<QToolButton*>(row->trailing()) : nullptr;
}

// Reads the actions back from the row's menu, in menu order, through the number stored in each
// entry. An unknown id gives an empty list.
QList<ModelSettingsPage::ModelAction> ModelSettingsPage::actionsFor(const QString& id) const
{
    QList<ModelAction> actions;
    QToolButton* button = menuButtonFor(id);
    if (!button || !button->menu())
        return actions;
    for (QAction* action : button->menu()->actions())
        actions.append(ModelAction(action->data().toInt()));
    return actions;
}

// Discards all cards and builds them again from m_settings. Pointers from rowFor() or
// menuButtonFor() are stale afterwards.
void ModelSettingsPage::rebuildSections()
{
    using namespace model_settings_page_style;
    m_headers.clear();
    m_rows.clear();
    while (QLayoutItem* item = m_sectionsLayout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // A rebuild can start inside the handler of a menu that belongs to one of these cards,
            // so deletion waits for the event loop. Hiding keeps the old card off the screen until
            // then.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt() hands over the layout item, which does not own the widget, so the two are
        // released separately.
        delete item;
    }
    m_sections->setVisible(bool(m_settings));
    if (!m_settings)
        return;
    const AppLocalizations texts = l10n();
    const AppTheme& theme = ThemeContext::of(this);
    // The order here is the order of the cards. A kind missing from this table would get no card,
    // and its models would not be listed.
    const struct {
        ModelKind kind;
        AppIcon icon;
    } kinds[] = {{ModelKind::local, AppIcon::modelLocal},
                 {ModelKind::internet, AppIcon::modelInternet},
                 {ModelKind::custom, AppIcon::modelCustom}};
    for (const auto& section : kinds) {
        auto* card = new QFrame(m_sections);
        card->setObjectName(QStringLiteral("modelSection.%1").arg(modelKindName(section.kind)));
        card->setProperty("appCard", "outlined");
        auto* layout = new QVBoxLayout(card);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto* header = new ModelListRow(section.icon, card);
        header->setObjectName(QStringLiteral("modelSectionHeader"));
        // Rebuilt after every save: the key lets the keyboard find the new entry again.
        header->setProperty("focusKey", modelKindName(section.kind));
        header->setTitle(ModelKindLabel::label(section.kind, texts), true);
        // Another rebuild follows when the save ends and makes the new rows enabled again.
        header->setEnabled(!m_saving);
        connect(header, &QAbstractButton::clicked, this,
                [this, kind = section.kind] { openEditor(kind, std::nullopt); });
        layout->addWidget(header);
        m_headers.append(header);
        // The whole list is gone through for each card, so models of one kind keep their order
        // from the settings.
        for (const CustomModel& model : m_settings->models()) {
            if (model.kind != section.kind)
                continue;
            auto* divider = new QFrame(card);
            divider->setFixedHeight(kDivider);
            divider->setStyleSheet(QStringLiteral("background: %1; border: none;")
                                       .arg(theme.dividerColor.name(QColor::HexArgb)));
            layout->addWidget(divider);
            const bool isDefault = m_settings->defaultId() == model.id;
            auto* row = new ModelListRow(std::nullopt, card);
            row->setObjectName(QStringLiteral("modelRow"));
            row->setProperty("modelId", model.id);
            row->setProperty("focusKey", model.id);
            row->setSubtitle(isDefault ? texts.modelDefaultEndpoint(model.endpoint) : model.endpoint);
            row->setTitle(model.name, false);
            row->setEnabled(!m_saving);
            // The handler holds its own copy of the model, because a save replaces m_settings and
            // a reference into it would dangle.
            connect(row, &QAbstractButton::clicked, this, [this, model] { openEditor(model.kind, model); });

            // Made without a parent; setTrailing() below gives it to the row. The menu belongs to
            // the button, so both go when the row is deleted.
            auto* menuButton = new QToolButton;
            menuButton->setObjectName(QStringLiteral("modelMenu"));
            menuButton->setProperty("focusKey", model.id);
            menuButton->setAutoRaise(true);
            menuButton->setPopupMode(QToolButton::InstantPopup);
            // The thin dots in on-surface: the muted variant gave them under 4.5:1 on the light card.
            menuButton->setIcon(AppIcons::icon(AppIcon::moreActions, theme.scheme.onSurface));
            menuButton->setToolTip(plainToolTip(texts.modelActions(model.name)));
            menuButton->setAccessibleName(texts.modelActions(model.name));
            menuButton->setEnabled(!m_saving);
            auto* menu = new QMenu(menuButton);
            menu->setStyleSheet(
                QStringLiteral("QMenu::item { min-height: %1px; }").arg(kMenuItemHeight - 16));
            const auto addAction = [&](ModelAction action, const QString& text) {
                QAction* item = menu->addAction(escapeMnemonic(text));
                // The number actionsFor() turns back into a ModelAction.
                item->setData(int(action));
                connect(item, &QAction::triggered, this,
                        [this, action, model] { handleAction(action, model); });
            };
            addAction(ModelAction::edit, texts.modelEditAction());
            // The default model is offered edit and remove, the others edit, make default and
            // remove.
            if (!isDefault)
                addAction(ModelAction::makeDefault, texts.modelSetDefault());
            addAction(ModelAction::remove, texts.personalDelete());
            menuButton->setMenu(menu);
            row->setTrailing(menuButton);
            layout->addWidget(row);
            m_rows.append(row);
        }
        m_sectionsLayout->addWidget(card);
    }
}

// The factory holds a copy of the services, so each click builds a fresh page on the same shared
// stores.
ModelSettingsLink::ModelSettingsLink(ModelPageServices services, std::function<void()> onReturned,
                                     QWidget* parent)
    : ModelSettingsLink([services] { return static_cast<QWidget*>(new ModelSettingsPage(services)); },
                        std::move(onReturned), parent)
{
}

ModelSettingsLink::ModelSettingsLink(std::function<QWidget*()> settingsPage, std::function<void()> onReturned,
                                     QWidget* parent)
    : QPushButton(parent), m_settingsPage(std::move(settingsPage)), m_onReturned(std::move(onReturned))
{
    setObjectName(QStringLiteral("modelSettingsLink"));
    AppButtonStyles::setKind(this, ButtonKind::text);
    // Without a factory there is nothing to open, so the link stays disabled.
    setEnabled(bool(m_settingsPage));
    connect(this, &QPushButton::clicked, this, &ModelSettingsLink::openSettings);
    bindRetranslate(this, [this] { setText(escapeMnemonic(l10n().modelSettings())); });
}

// The navigator is checked before the factory runs, so no page is made without someone to take it.
// The value the page returns is ignored; `onReturned` learns only that it has closed.
void ModelSettingsLink::openSettings()
{
    PageNavigator* navigator = PageNavigator::of(this);
    if (!navigator || !m_settingsPage)
        return;
    QPointer<ModelSettingsLink> self(this);
    navigator->push(QStringLiteral("/model-settings"), m_settingsPage(), [self](const QVariant&) {
        // The link may have gone while the page was open: then nobody is left to tell.
        if (self && self->m_onReturned)
            self->m_onReturned();
    });
}

} // namespace velk
