#pragma once

// What LongTextView keeps of each piece: shared by the files the view is written in.

#include "core/widgets/long_text_snapshot.h"
#include "core/widgets/long_text_view.h"

#include <QPointer>
#include <QTextDocument>

#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace velk {

struct LongTextView::Piece {
    // The document, or (far from the screen) what writes it again.
    std::unique_ptr<QTextDocument> text;
    std::unique_ptr<LongTextSnapshot> kept;
    QPointer<LongTextPiece> view;
    // Its place among the pieces.
    int index = 0;
    // The height at measuredWidth (-1 while it is an estimate).
    int height = 0;
    int measuredWidth = -1;
    // Waiting in m_changedHeights for the next placing.
    bool heightOwed = false;
    // What the estimate is made of: each paragraph's length and the margins around them.
    std::vector<int> blockLengths;
    int margins = 0;
    // What the characters outside the basic plane in its first weighedTo characters weigh beyond
    // their units (see kWideCharacterWeight): they fill a piece sooner. Pieces grow at their end,
    // so only what came since is read.
    qsizetype wideWeight = 0;
    int weighedTo = 0;
    // How many runs of anchor text it holds.
    int anchors = 0;
    // The last measure, to scale the estimate at other widths.
    int lastWidth = -1;
    int lastHeight = 0;
    double lastGuess = 0;
    // The last two guesses by width: a placing asks for the current width and lastWidth again and
    // again, and each guess walks every paragraph. Cleared when the measures under them change.
    mutable std::array<std::pair<int, double>, 2> guesses{{{-1, 0.0}, {-1, 0.0}}};
    mutable int nextGuess = 0;
    // The last restyle it had (see restylePieces).
    int style = 0;
};

} // namespace velk
