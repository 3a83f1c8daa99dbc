#pragma once

// What LongTextView keeps of each piece: shared by the files the view is written in.

#include "core/widgets/long_text_snapshot.h"
#include "core/widgets/long_text_view.h"

#include <QPointer>
#include <QTextDocument>

#include <memory>

namespace velk {

struct LongTextView::Piece {
    // The document, or (far from the screen) what writes it again.
    std::unique_ptr<QTextDocument> text;
    std::unique_ptr<LongTextSnapshot> kept;
    QPointer<LongTextPiece> view;
    // Its place among the pieces.
    int index = 0;
    // What the characters outside the basic plane in its first weighedTo characters weigh beyond
    // their units (see kWideCharacterWeight): they fill a piece sooner. Pieces grow at their end,
    // so only what came since is read.
    qsizetype wideWeight = 0;
    int weighedTo = 0;
    // How many runs of anchor text it holds.
    int anchors = 0;
    // The last restyle it had (see restylePieces).
    int style = 0;
    // The last theme change its view took (see restyleViews).
    int viewStyle = 0;
};

} // namespace velk
