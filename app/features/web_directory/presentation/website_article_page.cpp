/*
 * Shows one feed entry as a reading page whose lower area depends on m_state. The constructor
 * builds the widgets and then picks the starting state: text already in the entry, a fetch, or a
 * refusal. startFetch runs a coroutine whose callback stores the outcome and calls showState,
 * which translates the state into visible widgets. Each fetch carries a number from m_generation,
 * and a callback with an older number changes nothing. Translated texts, theme colours and the
 * column's width have their own update paths, so any of them can change while a fetch is running.
 */
#include "features/web_directory/presentation/website_article_page.h"

#include "core/app_services/page_navigator.h"
#include "core/design/app_button_styles.h"
#include "core/design/app_icons.h"
#include "core/design/app_theme.h"
#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/localization/qt_translations.h"
#include "core/widgets/accessibility_roles.h"
#include "core/widgets/app_heading.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/safe_text.h"
#include "core/widgets/scrolling_column.h"
#include "features/web_directory/presentation/article_text.h"
#include "features/web_directory/presentation/website_metadata.h"

#include <QCoroTask>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace velk {

namespace website_article_page_style {
constexpr int kMaxWidth = 720;
constexpr int kBarHeight = 56;
// Together with the space around the glyph, (48 - 24) / 2 = 12, this puts the back arrow 16 from
// the edge, the same distance as the end padding.
constexpr int kBarStartPadding = 4;
constexpr int kBarEndPadding = 16;
constexpr int kBackSize = 48;
constexpr int kIconSize = 24;
constexpr int kMetadataGap = 12;
constexpr int kMetadataLineGap = 8;
constexpr int kSectionGap = 16;
constexpr int kAreaGap = 12;
constexpr int kProgressHeight = 4;
} // namespace website_article_page_style

namespace {

// Runs one fetch; a result that arrives after a newer fetch started, or after the page closed,
// is dropped.
QCoro::Task<> websiteArticlePageFetch(QPointer<WebsiteArticlePage> page, WebsiteArticleClient* client,
                                      QUrl url, std::function<void(std::optional<QString>)> done)
{
    // Stays empty when the fetch throws, so a failure reaches the callback as a missing text. The
    // parameters are taken by value because the coroutine outlives the call that started it.
    std::optional<QString> text;
    try {
        auto fetching = client->fetch(url);
        text = co_await std::move(fetching);
    } catch (...) {
    }
    // Has to be tested before the callback runs, since that callback holds a bare pointer to the
    // page. Whether the result is still the newest is decided in the callback itself.
    if (page)
        done(std::move(text));
}

} // namespace

WebsiteArticlePage::WebsiteArticlePage(WebsiteUpdate entry, QString siteName, WebsiteLinkServices links,
                                       QTimeZone zone, std::unique_ptr<WebsiteArticleClient> client,
                                       QWidget* parent)
    : QWidget(parent), m_entry(std::move(entry)), m_siteName(std::move(siteName)), m_links(std::move(links)),
      m_client(std::move(client))
{
    using namespace website_article_page_style;
    setObjectName(QStringLiteral("websiteArticlePage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setProperty("appTopBar", "true");
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setFixedHeight(kBarHeight);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(kBarStartPadding, 0, kBarEndPadding, 0);
    m_back = new QToolButton(bar);
    m_back->setObjectName(QStringLiteral("back"));
    m_back->setFixedSize(kBackSize, kBackSize);
    m_back->setIconSize({kIconSize, kIconSize});
    m_back->setAutoRaise(true);
    connect(m_back, &QToolButton::clicked, this, &WebsiteArticlePage::goBack);
    m_title = new ElidedLabel(bar);
    m_title->setObjectName(QStringLiteral("pageTitle"));
    m_title->setMaxLines(1);
    barLayout->addWidget(m_back);
    // The stretch gives the title the width left by the back button; a longer title is cut to one
    // line.
    barLayout->addWidget(m_title, 1, Qt::AlignVCenter);
    column->addWidget(bar);

    const ScrollingColumn body = makeScrollingColumn(this, this);
    m_scroll = body.scroll;
    m_content = body.column;
    m_body = new QVBoxLayout(m_content);
    m_body->setSpacing(kSectionGap);
    column->addWidget(m_scroll, 1);

    auto* heading = new AppHeading(m_entry.title, 1, 0, m_content);
    heading->setObjectName(QStringLiteral("articleTitle"));
    m_body->addWidget(heading);

    auto* metadata = new QWidget(m_content);
    auto* flow = new FlowLayout(metadata, kMetadataGap, kMetadataLineGap);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->addWidget(new WebsiteMetadata(AppIcon::siteGeneric, m_siteName, false, metadata));
    // An entry without a publication time gets no date item at all. The zone is needed just for
    // this text and is not kept.
    if (m_entry.published)
        flow->addWidget(new WebsiteMetadata(AppIcon::calendar, websiteDateTime(*m_entry.published, zone),
                                            false, metadata));
    m_body->addWidget(metadata);

    auto* open = new QPushButton(m_content);
    open->setObjectName(QStringLiteral("openOriginal"));
    AppButtonStyles::setKind(open, ButtonKind::text);
    open->setCursor(Qt::PointingHandCursor);
    setAccessibleRole(open, QAccessible::Link);
    connect(open, &QPushButton::clicked, this, [this] {
        // The click handler does not wait for an answer, and the page makes no use of the result.
        auto asking = confirmOpenWebsite(this, m_entry.url, m_links);
        Q_UNUSED(asking);
    });
    m_openOriginal = open;
    m_body->addWidget(open, 0, Qt::AlignLeading);

    auto* divider = new QFrame(m_content);
    divider->setFrameShape(QFrame::HLine);
    divider->setObjectName(QStringLiteral("articleDivider"));
    m_divider = divider;
    m_body->addWidget(divider);

    // Holds the parts that depend on the state: progress, status, retry, summary and, once there
    // is a text, the article. showState decides which of them are seen.
    m_area = new QWidget(m_content);
    m_areaLayout = new QVBoxLayout(m_area);
    m_areaLayout->setContentsMargins(0, 0, 0, 0);
    m_areaLayout->setSpacing(kAreaGap);
    m_progress = new QProgressBar(m_area);
    m_progress->setObjectName(QStringLiteral("articleProgress"));
    // An empty range turns the bar into a busy indicator, as the page has no measure of how far a
    // fetch has come.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(kProgressHeight);
    m_status = new QLabel(m_area);
    m_status->setObjectName(QStringLiteral("articleStatus"));
    // Keeps the label from guessing the format and reading a text as markup.
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    setAccessibleRole(m_status, QAccessible::StaticText);
    m_retry = new QPushButton(m_area);
    m_retry->setObjectName(QStringLiteral("articleRetry"));
    AppButtonStyles::setKind(m_retry, ButtonKind::outlined);
    connect(m_retry, &QPushButton::clicked, this, &WebsiteArticlePage::startFetch);
    m_areaLayout->addWidget(m_progress);
    m_areaLayout->addWidget(m_status);
    m_areaLayout->addWidget(m_retry, 0, Qt::AlignLeading);
    // Without a summary the section is never created, so m_summarySection stays null and has to be
    // tested before use.
    if (!m_entry.summary.isEmpty()) {
        m_summarySection = new QWidget(m_area);
        m_summarySection->setObjectName(QStringLiteral("articleSummary"));
        auto* summary = new QVBoxLayout(m_summarySection);
        summary->setContentsMargins(0, 0, 0, 0);
        summary->setSpacing(8);
        auto* summaryHeading = new AppHeading(QString(), 2, 0, m_summarySection);
        summaryHeading->setObjectName(QStringLiteral("articleSummaryHeading"));
        summary->addWidget(summaryHeading);
        summary->addWidget(new ArticleText(m_entry.summary, m_summarySection));
        bindRetranslate(summaryHeading,
                        [summaryHeading] { summaryHeading->setText(l10n().directoryArticleSummary()); });
    }
    if (m_summarySection)
        m_areaLayout->addWidget(m_summarySection);
    m_body->addWidget(m_area);

    // The visible wording is gathered here so that it can be written again after a change of
    // language.
    bindRetranslate(this, [this, open] {
        m_title->setText(l10n().directoryReadFull());
        m_back->setToolTip(plainToolTip(toolkitTexts::back()));
        open->setText(escapeMnemonic(l10n().directoryOpenArticle()));
        m_retry->setText(escapeMnemonic(l10n().toolRetry()));
        // The status wording depends on the state as well as the language, so showState is the one
        // to renew it.
        showState();
    });
    onThemeChanged(this, [this] { restyle(); });
    // A change in the reduced motion setting decides whether the progress bar may be seen, even in
    // the middle of a fetch.
    connect(&PlatformAppearance::instance(), &PlatformAppearance::changed, this, [this] { showState(); });

    // The order matters: a text that came with the entry is used without asking the preview rule,
    // as nothing has to be loaded. The rule is asked just before a fetch, and a refusal leaves the
    // summary, if there is one, and the link to the original.
    if (m_entry.body) {
        m_state = ArticleState::arrived;
        m_text = *m_entry.body;
        showState();
    } else if (WebsiteArticleClient::allowsPreview(m_entry.url)) {
        startFetch();
    } else {
        m_state = ArticleState::refused;
        showState();
    }
    placeColumn();
}

WebsiteArticlePage::~WebsiteArticlePage()
{
    // Closing ends the running fetch; its late result finds the page gone.
    ++m_generation;
    // Raising the generation comes first because a QPointer to the page is still set while this
    // destructor body runs. Should a fetch finish during the cancel, its callback finds a newer
    // number and returns before touching a widget.
    m_client->cancel();
}

void WebsiteArticlePage::startFetch()
{
    // The callback keeps its own copy of the number. If fetch 1 is followed by fetch 2, a late
    // result of the first compares 1 with 2 and is dropped.
    const quint64 generation = ++m_generation;
    // Set before the fetch starts: a result that is ready at once runs the callback within this
    // call, and a later assignment would overwrite its state.
    m_state = ArticleState::pending;
    showState();
    // Follows showState, so that the label already holds the loading text when it is announced.
    announce(m_status);
    websiteArticlePageFetch(QPointer<WebsiteArticlePage>(this), m_client.get(), m_entry.url,
                            [this, generation](std::optional<QString> text) {
                                if (generation != m_generation)
                                    return;
                                // An empty text counts as a failure, just like a missing one, so
                                // the reader gets a message and a retry button in place of a blank
                                // page.
                                if (text && !text->isEmpty()) {
                                    m_state = ArticleState::arrived;
                                    m_text = *text;
                                } else {
                                    m_state = ArticleState::unavailable;
                                }
                                showState();
                                // Announced after showState has written the message. An arrived
                                // article is not announced here.
                                if (m_state == ArticleState::unavailable)
                                    announce(m_status);
                            });
}

// Derives the widgets from m_state and can be repeated at will, which the language and appearance
// handlers depend on. Pending shows the loading text, unavailable a message with retry, refused
// neither, and arrived the article.
void WebsiteArticlePage::showState()
{
    // Without the status label the area is not built yet, and there is nothing to update.
    if (!m_status)
        return;
    const bool arrived = m_state == ArticleState::arrived;
    // The article widget is made once and then kept, so repeated calls do not add a second copy.
    if (arrived && !m_article) {
        m_article = new ArticleText(m_text, m_area);
        m_article->setObjectName(QStringLiteral("articleText"));
        m_areaLayout->insertWidget(0, m_article);
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        m_article->show();
    }
    // With reduced motion the moving bar is left out, and the loading text alone tells that
    // something is under way.
    m_progress->setVisible(m_state == ArticleState::pending &&
                           !PlatformAppearance::instance().reducedMotion());
    m_status->setVisible(m_state == ArticleState::pending || m_state == ArticleState::unavailable);
    if (m_state == ArticleState::pending)
        m_status->setText(l10n().directoryArticleLoading());
    else if (m_state == ArticleState::unavailable)
        m_status->setText(l10n().directoryArticleUnavailable());
    else
        m_status->clear();
    m_retry->setVisible(m_state == ArticleState::unavailable);
    // The summary stands in for the article and gives way once the text is there.
    if (m_summarySection)
        m_summarySection->setVisible(!arrived);
}

void WebsiteArticlePage::restyle()
{
    using namespace website_article_page_style;
    const AppTheme& theme = ThemeContext::of(this);
    // An invalid colour means that the theme sets none for the bar, so the general text colour is
    // used.
    m_title->setTextStyle(theme.text.titleLarge.withColor(
        theme.topBar.foreground.isValid() ? theme.topBar.foreground : theme.scheme.onSurface));
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    QIcon back = AppIcons::icon(AppIcon::back, theme.scheme.onSurface, theme.scheme.onSurfaceVariant);
    if (rightToLeft) {
        // Taken at 48, twice the shown size, so the mirrored image has pixels to spare on dense
        // screens. The scale of -1 flips it sideways, making the arrow point to the start edge of
        // a right-to-left window.
        const QPixmap pixmap = back.pixmap(kIconSize * 2);
        back = QIcon(pixmap.transformed(QTransform().scale(-1, 1)));
    }
    m_back->setIcon(back);
    // The member is a plain QWidget pointer, so the button type has to be recovered before an icon
    // can be set.
    if (auto* open = qobject_cast<QPushButton*>(m_openOriginal))
        open->setIcon(AppIcons::icon(AppIcon::openInNew, theme.scheme.primary));
    m_retry->setIcon(AppIcons::icon(AppIcon::refresh, theme.scheme.primary));
    m_status->setFont(theme.text.bodyMedium.font());
    // Works on a copy of the label's palette and replaces one role, which keeps the other colours.
    QPalette palette = m_status->palette();
    palette.setColor(QPalette::WindowText, theme.scheme.onSurfaceVariant);
    m_status->setPalette(palette);
    QPalette dividerPalette = m_divider->palette();
    // A plain line frame is drawn in the WindowText role, so this sets the colour of the divider
    // itself.
    dividerPalette.setColor(QPalette::WindowText,
                            theme.dividerColor.isValid() ? theme.dividerColor : theme.scheme.outlineVariant);
    m_divider->setPalette(dividerPalette);
}

void WebsiteArticlePage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeColumn();
}

bool WebsiteArticlePage::eventFilter(QObject* watched, QEvent* event)
{
    // The column follows the scroll area's own width, which settles after the page's.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        placeColumn();
    return QWidget::eventFilter(watched, event);
}

// Shared by the constructor, the page's resize and the viewport's resize, so the same width limit
// applies in each case.
void WebsiteArticlePage::placeColumn()
{
    placeScrollingColumn(m_scroll, m_content, website_article_page_style::kMaxWidth);
}

void WebsiteArticlePage::goBack()
{
    // Pops just while this page is on top; a further click after another page has taken its place
    // would otherwise close that one. Outside a navigator the button does nothing.
    if (PageNavigator* navigator = PageNavigator::of(this); navigator && navigator->isOnTop(this))
        navigator->pop();
}

} // namespace velk
