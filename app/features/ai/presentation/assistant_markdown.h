#pragma once

#include "core/widgets/long_text_view.h"
#include "features/ai/domain/markdown_tree.h"

#include <QImage>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QTimer;
template <typename T> class QFutureWatcher;

namespace velk {

struct AppTheme;

// A model's answer written in Markdown, shown as text: headings, lists, quotes, code, tables,
// links and images all go into the text of a LongTextView, so a long answer costs what its part on
// screen costs and no widget per block. Every piece of the answer is written as text through the
// document's own insertion (nothing in it becomes markup) and nothing is ever loaded. Soft line
// breaks stay line breaks; links act only through onTapLink (without it they look and behave like
// the text around them); images are anchors from imageBuilder, else their description. Each
// paragraph runs in its own direction. A long answer is parsed off the UI thread and written a
// slice at a time between events, so the window keeps answering; complete() tells when all is in.
class AssistantMarkdown : public LongTextView {
    Q_OBJECT
public:
    using TapLink = std::function<void(const QString& text, const std::optional<QString>& href,
                                       const std::optional<QString>& title)>;
    // An image of the answer as the text shows it: a button-like anchor with an image sign and a
    // label; one without an action shows disabled.
    struct ImageAnchor {
        QString label;
        std::function<void()> activate;
    };
    using ImageBuilder = std::function<ImageAnchor(const QString& src, const std::optional<QString>& title,
                                                   const std::optional<QString>& alt)>;
    // Where following a link's target leads, as the reader is shown it before following it; none
    // when following it opens nothing, and the link is then drawn as plain text.
    using LinkDestination = std::function<std::optional<QString>(const QString& href)>;
    struct Link {
        QString text;
        std::optional<QString> href;
        std::optional<QString> title;
        // Where it leads (shown on hover and when the keyboard marks it); none: not a link.
        std::optional<QString> destination = std::nullopt;
    };

    // Without `linkDestination`, links lead to web addresses only (webDestination).
    explicit AssistantMarkdown(QString data, TapLink onTapLink = {}, ImageBuilder imageBuilder = {},
                               LinkDestination linkDestination = {}, QWidget* parent = nullptr);
    ~AssistantMarkdown() override;

    const QString& data() const { return m_data; }
    // Lets the reader select and copy the text (links keep working); off by default.
    void setSelectable(bool selectable);
    bool selectable() const { return m_selectable; }

    // Whether the whole answer is written (a long one is written a slice at a time).
    bool complete() const;
    // The links and images written so far, in order.
    const QList<Link>& links() const { return m_links; }
    const QList<ImageAnchor>& images() const { return m_images; }
    // What a tap on an anchor does ("link:<n>" or "image:<n>"); anything else does nothing.
    void activateAnchor(const QString& anchor);

    // The anchor names, for tests.
    static QString linkAnchor(int index);
    static QString imageAnchor(int index);
    // An absolute http or https address with a host, written out in full in ASCII (so no character
    // of it can hide or reorder another); none for anything else (relative, javascript:, file:,
    // data:, mailto:).
    static std::optional<QString> webDestination(const QString& href);

signals:
    void completed();

protected:
    // Without the direction isolates the view writes around link texts and labels.
    QString clipboardText(QString selected) const override;

private:
    class Writer;
    // Writes the answer again from the start, in the theme and language in force.
    void render();
    void writeSlice();
    void applyInteraction();
    // The image signs in the theme in force, and a piece's copy of them.
    void drawSigns();
    void addSigns(QTextDocument& text) const;
    // Whether the parsed answer holds an image (whose words come from the catalog).
    bool showsImages() const;

    QString m_data;
    TapLink m_onTapLink;
    ImageBuilder m_imageBuilder;
    LinkDestination m_linkDestination;
    bool m_selectable = false;
    std::shared_ptr<const MarkdownTree> m_tree;
    mutable bool m_imagesCounted = false;
    mutable bool m_hasImages = false;
    // The parse of a long answer, running on a thread of its own.
    QFutureWatcher<MarkdownTree>* m_parsing = nullptr;
    std::unique_ptr<Writer> m_writer;
    // Written whole: the writer and the parsed tree are gone (the text is in the pieces).
    bool m_written = false;
    QTimer* m_slices = nullptr;
    QList<Link> m_links;
    QList<ImageAnchor> m_images;
    // The image signs every piece draws, in the theme in force.
    QImage m_imageSign;
    QImage m_imageSignDisabled;
};

} // namespace velk
