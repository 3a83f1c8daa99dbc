/*
 * Resolves colour roles against a theme and recolours a finished document when the theme changes.
 * Formats carry the role's number as a property beside the actual colour, so
 * assistantMarkdownRestyle can look each role up again and replace the colours without writing the
 * text anew.
 */
#include "features/ai/presentation/assistant_markdown_style.h"

#include "core/design/app_theme.h"

#include <QBrush>
#include <QFontDatabase>
#include <QList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

namespace velk {

QStringList assistantMarkdownMonospace()
{
    return QFontDatabase::systemFont(QFontDatabase::FixedFont).families();
}

// The numbers stay inside written documents and are resolved again on a restyle, so giving one
// another meaning also changes the colour of text already on screen.
QColor assistantMarkdownColour(const AppTheme& theme, int colour)
{
    switch (colour) {
    case colourBody:
        return theme.text.bodyLarge.color;
    case colourSupporting:
        return AppTypography::supportingText(theme).color;
    case colourLink:
        return AppTypography::linkText(theme).color;
    case colourHeading1:
        return theme.text.headlineSmall.color;
    case colourHeading2:
        return theme.text.titleMedium.color;
    case colourHeading3:
        return theme.text.titleSmall.color;
    case colourPrimary:
        return theme.scheme.primary;
    case colourDisabled: {
        QColor disabled = theme.scheme.onSurface;
        disabled.setAlphaF(assistant_markdown_style::disabledAlpha);
        return disabled;
    }
    case colourCode:
        return theme.scheme.surfaceContainerHighest.isValid() ? theme.scheme.surfaceContainerHighest
                                                              : theme.scheme.surface;
    case colourRule:
        return theme.scheme.outlineVariant;
    default:
        // An unknown number gives an invalid colour.
        return {};
    }
}

// A restyle paints by `ink` alone, so it has to name the role whose colour `style` already
// carries; otherwise the text changes colour at the next theme change.
QTextCharFormat assistantMarkdownChars(const TextStyle& style, int ink)
{
    QTextCharFormat chars = style.charFormat();
    chars.setProperty(kInkProperty, ink);
    return chars;
}

// Goes through blocks, then the fragments inside each, then frames. Whatever carries no role keeps
// the colour it was written with.
void assistantMarkdownRestyle(QTextDocument& text, const AppTheme& theme)
{
    QTextCursor edit(&text);
    // Groups all the edits below, so the document reports one change at the end instead of one per
    // fragment.
    edit.beginEditBlock();
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) {
        if (const QTextBlockFormat format = block.blockFormat(); format.hasProperty(kFillProperty)) {
            // Holds nothing but the brush, so merging it leaves the block's margins, alignment and
            // stored role as they are.
            QTextBlockFormat fill;
            fill.setProperty(QTextFormat::BackgroundBrush,
                             QBrush(assistantMarkdownColour(theme, format.intProperty(kFillProperty))));
            QTextCursor at(block);
            at.mergeBlockFormat(fill);
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            QTextCharFormat change;
            if (format.hasProperty(kInkProperty)) {
                const QColor ink = assistantMarkdownColour(theme, format.intProperty(kInkProperty));
                // A role that looks the same in both themes adds nothing; a fragment left with an
                // empty change is passed over without an edit.
                if (format.foreground().color() != ink)
                    change.setForeground(ink);
            }
            if (format.hasProperty(kFillProperty)) {
                const QColor fill = assistantMarkdownColour(theme, format.intProperty(kFillProperty));
                if (format.background().color() != fill)
                    change.setBackground(fill);
            }
            if (change.properties().isEmpty())
                continue;
            QTextCursor span(&text);
            span.setPosition(fragment.position());
            // Selects just this fragment: one at position 10 with length 5 spans 10 to 15.
            span.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            span.mergeCharFormat(change);
        }
    }
    // Code boxes and tables, however they nest.
    QList<QTextFrame*> frames = text.rootFrame()->childFrames();
    while (!frames.isEmpty()) {
        QTextFrame* frame = frames.takeLast();
        // Children are queued before the role check, so a table inside a frame without a role is
        // still reached.
        frames.append(frame->childFrames());
        QTextFrameFormat format = frame->frameFormat();
        if (!format.hasProperty(kFillProperty))
            continue;
        const QColor colour = assistantMarkdownColour(theme, format.intProperty(kFillProperty));
        if (auto* table = qobject_cast<QTextTable*>(frame)) {
            // A table's role colours its border lines, where other frames take it as their
            // background.
            QTextTableFormat rules = table->format();
            rules.setBorderBrush(colour);
            table->setFormat(rules);
        } else {
            format.setBackground(colour);
            frame->setFrameFormat(format);
        }
    }
    edit.endEditBlock();
}

} // namespace velk
