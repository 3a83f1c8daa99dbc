#pragma once

#include "core/widgets/growing_text_view.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QAbstractScrollArea;
class QTextDocument;

namespace velk {

// One piece of a LongTextView on screen: a GrowingTextView over the piece's document that reports
// taps on anchors (pressed and released on the same anchor without dragging a selection) and Enter
// on a selected anchor.
class LongTextPiece : public GrowingTextView {
    Q_OBJECT
public:
    explicit LongTextPiece(QWidget* parent = nullptr);

signals:
    void anchorActivated(const QString& anchor);

protected:
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString m_pressedAnchor;
    QPoint m_pressedAt;
};

// A long read-only text (a model's answer, a streamed reply, an article) as a column of bounded
// pieces, each its own small document. The column is as tall as the text, in a page that scrolls;
// only the pieces in or near the part of the page on screen are laid out and have a view, the
// others keep a height (measured when they were last shown at this width, else estimated from
// their text and scaled from the last width they were measured at). So showing, streaming into and
// resizing a long text costs what is on screen, not what is stored. Selection is per piece.
class LongTextView : public QWidget {
    Q_OBJECT
public:
    // A piece takes about this many characters, or paragraphs (table cells count), before the next
    // one starts (at a block's end).
    static constexpr int kPieceCharacters = 4000;
    static constexpr int kPieceBlocks = 120;

    explicit LongTextView(QWidget* parent = nullptr);
    ~LongTextView() override;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Drops every piece.
    void clear();
    int pieceCount() const { return int(m_pieces.size()); }
    QTextDocument* piece(int index) const;
    // Starts a new, empty piece after the others and returns it for writing.
    QTextDocument* startPiece();
    // Whether the last piece holds as much as a piece should.
    bool lastPieceFull() const;
    // The last piece (started when there is none).
    QTextDocument* lastPiece();
    // Tells the view that pieces from `from` on were written to: their heights are taken again.
    void piecesChanged(int from);
    // Runs for every new piece before anything is written into it (resources, defaults).
    void setPieceSetup(std::function<void(QTextDocument&)> setup) { m_setup = std::move(setup); }

    // Appends streamed plain text: line ends end paragraphs, long lines are folded, and a piece
    // that is full continues in a new one.
    void appendPlainText(QStringView text, const QTextCharFormat& format = {});
    // Replaces the text with `blocks`, one paragraph each: every block but the last gets `format`.
    void setBlocks(const QStringList& blocks, const QTextBlockFormat& format = {},
                   const QTextBlockFormat& lastFormat = {});
    // The whole text, pieces joined by a paragraph end.
    QString toPlainText() const;
    int characterCount() const;

    void setTextInteractionFlags(Qt::TextInteractionFlags flags);
    Qt::TextInteractionFlags textInteractionFlags() const { return m_flags; }

    // The piece views in being, top to bottom (pieces far from the screen have none), and the one of
    // a piece.
    QList<LongTextPiece*> pieceViews() const;
    LongTextPiece* pieceView(int index) const;
    // Lays out the pieces near the screen now, as a scroll or resize does on its own.
    void placePieces();

signals:
    void anchorActivated(const QString& anchor);

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Piece;

    Piece& addPiece();
    void dropView(Piece& piece);
    // The text measures a piece's estimate comes from.
    void countPiece(Piece& piece) const;
    // The height the piece's paragraphs would take at `width` in the view's own font, unscaled.
    double guess(const Piece& piece, int width) const;
    int estimate(const Piece& piece, int width) const;
    // How the measured pieces compare with their guesses, for the pieces never measured.
    void rescale();
    int heightAt(const Piece& piece, int width) const;
    // The part of the view the page shows, in the view's coordinates (empty when none).
    QRect shownArea() const;
    void followScrollArea();
    void schedulePlacing();
    void setUpDocument(QTextDocument& text) const;

    std::vector<std::unique_ptr<Piece>> m_pieces;
    std::function<void(QTextDocument&)> m_setup;
    Qt::TextInteractionFlags m_flags = Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard;
    QPointer<QAbstractScrollArea> m_scrollArea;
    QPointer<QWidget> m_viewport;
    double m_scale = 1.0;
    // The view's font's measures the guesses use.
    int m_averageCharWidth = 1;
    int m_lineSpacing = 1;
    bool m_placing = false;
    bool m_placeQueued = false;
    // The height last reported, to tell the page only of a change.
    mutable int m_reportedWidth = -1;
    mutable int m_reportedHeight = 0;
};

} // namespace velk
