#pragma once

#include "features/ai/domain/markdown_tree.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace velk {

// A model's answer written in Markdown, drawn by our own renderer over the element tree: rich
// text we build with every piece of text escaped, so nothing in the answer becomes HTML, and
// nothing is ever loaded. Soft line breaks stay line breaks; code blocks scroll sideways; links
// act only through onTapLink (without it they look and behave like the text around them);
// images come from imageBuilder or show as text. Takes the height its content needs. Nesting
// beyond a few quotes (or a dozen lists and emphases) is flattened, and nothing recurses over it.
class AssistantMarkdown : public QWidget {
    Q_OBJECT
public:
    using TapLink = std::function<void(const QString& text, const std::optional<QString>& href,
                                       const std::optional<QString>& title)>;
    using ImageBuilder = std::function<QWidget*(const QString& src, const std::optional<QString>& title,
                                                const std::optional<QString>& alt)>;

    explicit AssistantMarkdown(QString data, TapLink onTapLink = {}, ImageBuilder imageBuilder = {},
                               QWidget* parent = nullptr);

    const QString& data() const { return m_data; }
    // Lets the reader select and copy the text of each block (links keep working); off by default.
    void setSelectable(bool selectable);
    bool selectable() const { return m_selectable; }

protected:
    void changeEvent(QEvent* event) override;

private:
    struct Inline;
    void rebuild();
    void addBlocks(const MarkdownTree& tree);
    // A block that is not a quote.
    void addBlock(const MarkdownTree& tree, int index, QVBoxLayout* into, int depth);
    // A quote's frame in `into`; its blocks go into the layout returned.
    QVBoxLayout* addQuote(QVBoxLayout* into);
    void addRichText(const QString& html, QVBoxLayout* into, const QString& name);
    QString inlineHtml(const MarkdownTree& tree, int index, Inline& state);

    QString m_data;
    TapLink m_onTapLink;
    ImageBuilder m_imageBuilder;
    QVBoxLayout* m_blocks = nullptr;
    // Links of the current build, by the number their anchors carry.
    struct Link {
        QString text;
        std::optional<QString> href;
        std::optional<QString> title;
    };
    QList<Link> m_links;
    bool m_rebuilding = false;
    bool m_selectable = false;
};

} // namespace velk
