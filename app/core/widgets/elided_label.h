#pragma once

#include "core/design/app_typography.h"

#include <QWidget>

#include <array>
#include <vector>

namespace velk {

// Plain text that wraps and, with a line limit, stops after that many lines with an ellipsis.
// Never reads markup or mnemonics, so it is the label for every text from outside. Height follows
// width, so it works inside any layout. Each paragraph runs and aligns in its own direction (an
// English fallback in an Arabic window starts at the left); a cut text shows itself whole in a tool tip.
class ElidedLabel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
public:
    explicit ElidedLabel(QWidget* parent = nullptr);
    explicit ElidedLabel(const QString& text, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    // 0 wraps freely.
    void setMaxLines(int lines);
    int maxLines() const { return m_maxLines; }
    // Font, line height and colour; an invalid colour means the palette's window text.
    void setTextStyle(const TextStyle& style);
    const TextStyle& textStyle() const { return m_style; }
    // Horizontal alignment: Qt::AlignLeading (the default), Qt::AlignHCenter or Qt::AlignTrailing.
    void setAlignment(Qt::Alignment alignment);
    // Place lines by the window's direction rather than each paragraph's own, for a text that must
    // stay beside its neighbour in a row (a suffix after a title).
    void setPlacedByWindow(bool placed);
    // Break lines only between words; a word wider than the line ends in an ellipsis instead of
    // going on in the next line. For short values where a piece of a number or word reads as
    // another one ("13.4" of "13.405°").
    void setWordsWhole(bool whole);
    // Whether the last layout cut the text short.
    bool isElided() const;
    // The lines as laid out at the current width, for tests.
    QStringList visibleLines() const;
    // How often the text was shaped (laid out at a width, or measured on one line), for tests.
    int shapings() const { return m_shapings; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Laid {
        QStringList lines;
        std::vector<Qt::LayoutDirection> directions;
        bool elided = false;
        int advance = 0;
        int height = 0;
    };
    // Laid out at a width, kept for the last two widths asked (the layout's width and the contents'),
    // so the many asks of one layout pass and paint shape the text once.
    const Laid& layOut(int width) const;
    Laid layOutAfresh(int width) const;
    void forgetLayout();
    int lineAdvance() const;
    // The widest paragraph on one line, ink included.
    int naturalWidth() const;
    // Shows the whole text as the tool tip while it is cut, unless the caller set a tool tip of its own.
    void refreshToolTip(bool resized = false);

    QString m_text;
    int m_maxLines = 0;
    TextStyle m_style;
    bool m_hasStyle = false;
    Qt::Alignment m_alignment = Qt::AlignLeading;
    QString m_autoToolTip;
    bool m_placedByWindow = false;
    bool m_wordsWhole = false;
    struct Kept {
        int width = -1;
        Laid laid;
    };
    mutable std::array<Kept, 2> m_kept;
    mutable std::size_t m_nextKept = 0;
    // The size hint's width, kept until the text, font or direction change: layouts ask for it many
    // times a pass, and each measure shapes every paragraph several times.
    mutable int m_naturalWidth = -1;
    mutable int m_shapings = 0;
};

} // namespace velk
