#include "features/ai/presentation/assistant_markdown.h"

#include "core/design/app_icons.h"
#include "core/design/app_theme.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "features/ai/presentation/assistant_markdown_style.h"
#include "features/ai/presentation/assistant_markdown_writer.h"
#include "platform/html/parse_pool.h"

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QPixmap>
#include <QTextCursor>
#include <QTextDocument>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <utility>

namespace velk {

namespace {

const char* const kLinkPrefix = "link:";
const char* const kImagePrefix = "image:";

} // namespace

AssistantMarkdown::AssistantMarkdown(QString data, TapLink onTapLink, ImageBuilder imageBuilder,
                                     LinkDestination linkDestination, QWidget* parent)
    : LongTextView(parent), m_data(std::move(data)), m_onTapLink(std::move(onTapLink)),
      m_imageBuilder(std::move(imageBuilder)), m_linkDestination(std::move(linkDestination))
{
    setObjectName(QStringLiteral("assistantMarkdown"));
    setAnchorHint([this](const QString& anchor) -> QString {
        bool ok = false;
        if (!anchor.startsWith(QLatin1String(kLinkPrefix)))
            return {};
        const int index = anchor.mid(int(qstrlen(kLinkPrefix))).toInt(&ok);
        if (!ok || index < 0 || index >= m_links.size())
            return {};
        return m_links[index].destination.value_or(QString());
    });
    // Our own signs, drawn here: no piece ever loads a picture.
    setPieceSetup([this](QTextDocument& text) { addSigns(text); });
    m_slices = new QTimer(this);
    m_slices->setSingleShot(true);
    m_slices->setInterval(0);
    connect(m_slices, &QTimer::timeout, this, [this] { writeSlice(); });
    connect(this, &LongTextView::anchorActivated, this, &AssistantMarkdown::activateAnchor);
    applyInteraction();
    // After a theme change has gone through every widget, never from inside it: the writing
    // replaces the pieces' text; their views go on later turns.
    // A reply written whole keeps its text: the pieces on screen take the new colours now, the others
    // once they come near. One still being written is written again in the new theme.
    onThemeChanged(this, [this] {
        if (!complete()) {
            render();
            return;
        }
        drawSigns();
        restylePieces([this](QTextDocument& text) {
            addSigns(text);
            assistantMarkdownRestyle(text, ThemeContext::of(this));
        });
    });
    // Only an image's words come from the catalog: a reply without images reads the same in any
    // language, and is not written again.
    connect(&Localization::instance(), &Localization::changed, this, [this] {
        if ((!m_tree && !complete()) || showsImages())
            render();
    });
}

AssistantMarkdown::~AssistantMarkdown() = default;

QString AssistantMarkdown::clipboardText(QString selected) const
{
    // The isolates are the view's, for its own layout; what other programs get is the reply's
    // characters. The reply's source, which the copy action takes, keeps any marks of its own.
    selected.remove(QChar(0x2068));
    selected.remove(QChar(0x2069));
    return selected;
}

QString AssistantMarkdown::linkAnchor(int index)
{
    return QString::fromLatin1(kLinkPrefix) + QString::number(index);
}

QString AssistantMarkdown::imageAnchor(int index)
{
    return QString::fromLatin1(kImagePrefix) + QString::number(index);
}

std::optional<QString> AssistantMarkdown::webDestination(const QString& href)
{
    const QUrl address(href.trimmed(), QUrl::StrictMode);
    if (!address.isValid() || address.isRelative() || address.host().isEmpty())
        return std::nullopt;
    const QString scheme = address.scheme();
    if (scheme != u"https" && scheme != u"http")
        return std::nullopt;
    return address.toString(QUrl::FullyEncoded);
}

void AssistantMarkdown::drawSigns()
{
    const AppTheme& theme = ThemeContext::of(this);
    const qreal ratio = devicePixelRatioF();
    const int side = qRound(assistant_markdown_style::imageSign * ratio);
    for (const auto& [sign, colour] :
         {std::pair{&m_imageSign, theme.scheme.primary},
          std::pair{&m_imageSignDisabled, assistantMarkdownColour(theme, colourDisabled)}}) {
        QPixmap drawn = AppIcons::icon(AppIcon::artifactImage, colour).pixmap(QSize(side, side));
        drawn.setDevicePixelRatio(ratio);
        *sign = drawn.toImage();
    }
}

void AssistantMarkdown::addSigns(QTextDocument& text) const
{
    text.addResource(QTextDocument::ImageResource, QUrl(QString::fromLatin1(kAssistantMarkdownImageSign)),
                     m_imageSign);
    text.addResource(QTextDocument::ImageResource,
                     QUrl(QString::fromLatin1(kAssistantMarkdownImageSignDisabled)), m_imageSignDisabled);
}

bool AssistantMarkdown::showsImages() const
{
    // Counted before the tree is let go (a reply written whole keeps only its pieces).
    if (!m_tree)
        return m_hasImages;
    if (!m_imagesCounted) {
        m_imagesCounted = true;
        for (int index = 0; index < m_tree->size() && !m_hasImages; ++index)
            m_hasImages = m_tree->node(index).name == u"img";
    }
    return m_hasImages;
}

bool AssistantMarkdown::complete() const
{
    return m_written;
}

void AssistantMarkdown::setSelectable(bool selectable)
{
    if (m_selectable == selectable)
        return;
    m_selectable = selectable;
    applyInteraction();
}

void AssistantMarkdown::applyInteraction()
{
    Qt::TextInteractionFlags flags = Qt::NoTextInteraction;
    if (m_onTapLink || m_imageBuilder)
        flags |= Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard;
    if (m_selectable)
        flags |= Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard;
    setTextInteractionFlags(flags);
}

void AssistantMarkdown::render()
{
    m_slices->stop();
    m_writer.reset();
    m_written = false;
    m_links.clear();
    m_images.clear();
    clear();
    setWriting(true);
    drawSigns();
    if (!m_tree && m_data.size() > assistant_markdown_style::parseOnThread) {
        // Written once the tree is there; until then the view stays empty.
        if (!m_parsing) {
            m_parsing = new QFutureWatcher<MarkdownTree>(this);
            connect(m_parsing, &QFutureWatcherBase::finished, this, [this] {
                m_tree = std::make_shared<const MarkdownTree>(m_parsing->future().takeResult());
                m_parsing->deleteLater();
                m_parsing = nullptr;
                render();
            });
            m_parsing->setFuture(
                QtConcurrent::run(outsideParsePool(), [data = m_data] { return MarkdownTree::parse(data); }));
        }
        return;
    }
    if (!m_tree)
        m_tree = std::make_shared<const MarkdownTree>(MarkdownTree::parse(m_data));
    m_writer = std::make_unique<Writer>(*this, m_tree);
    writeSlice();
}

void AssistantMarkdown::writeSlice()
{
    if (!m_writer)
        return;
    QElapsedTimer clock;
    clock.start();
    const int first = std::max(0, pieceCount() - 1);
    // One edit per piece and slice: a piece on screen is laid out once for all that went in.
    QTextCursor edit(lastPiece());
    edit.beginEditBlock();
    while (!m_writer->done() && clock.elapsed() < assistant_markdown_style::sliceMs) {
        // A full piece ends where a block starts; the answer goes on in the next.
        if (m_writer->atBlockStart() && lastPieceFull()) {
            edit.endEditBlock();
            m_writer->continueIn(startPiece());
            edit = QTextCursor(lastPiece());
            edit.beginEditBlock();
        }
        m_writer->step();
    }
    edit.endEditBlock();
    piecesChanged(first);
    if (!m_writer->done()) {
        m_slices->start();
        return;
    }
    setWriting(false);
    // The tree takes many times the reply's text and nothing reads it once all is written: a
    // language change writes a reply with images again from its text.
    showsImages();
    m_writer.reset();
    // A long reply's tree is millions of small blocks: freeing them would hold the UI thread over
    // 100 ms at 10 MiB.
    if (m_data.size() > assistant_markdown_style::parseOnThread)
        outsideParsePool()->start([tree = std::move(m_tree)]() mutable { tree.reset(); });
    m_tree.reset();
    m_written = true;
    emit completed();
}

void AssistantMarkdown::activateAnchor(const QString& anchor)
{
    bool ok = false;
    if (anchor.startsWith(QLatin1String(kLinkPrefix))) {
        const int index = anchor.mid(int(qstrlen(kLinkPrefix))).toInt(&ok);
        if (ok && index >= 0 && index < m_links.size() && m_links[index].destination && m_onTapLink) {
            const Link link = m_links[index];
            m_onTapLink(link.text, link.href, link.title);
        }
    } else if (anchor.startsWith(QLatin1String(kImagePrefix))) {
        const int index = anchor.mid(int(qstrlen(kImagePrefix))).toInt(&ok);
        if (ok && index >= 0 && index < m_images.size() && m_images[index].activate) {
            const std::function<void()> activate = m_images[index].activate;
            activate();
        }
    }
}

} // namespace velk
