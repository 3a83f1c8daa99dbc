#pragma once

#include <QString>
#include <QStringView>

namespace velk {

// How a text limit counts.
enum class TextLimitUnit { graphemes, codePoints };

// The outcome of an edit under a limit.
struct LimitedEdit {
    QString text;
    // Where the cursor belongs: after what was kept of the inserted piece.
    qsizetype cursor = 0;
    // True when the edit was refused or its inserted piece shortened.
    bool limited = false;
};

// Applies the edit that turned `before` into `after` under a limit, the way a limited input
// field should: an edit that leaves the text within the limit, or that does not make it longer,
// is taken as it is; otherwise only the inserted piece (what differs between the two texts) is
// cut to the whole characters that still fit, and refused when none fits. The rest of the text is
// never touched. (QLineEdit::setMaxLength counts UTF-16 units and cannot do this.)
LimitedEdit limitEdit(QStringView before, QStringView after, qsizetype limit,
                      TextLimitUnit unit = TextLimitUnit::graphemes);

// The length of the text in the unit.
qsizetype limitedLength(QStringView text, TextLimitUnit unit);

// How much of `inserted` a paste or drop may put in place of the selection of `current` (from
// `selectionStart` to `selectionEnd`, UTF-16 offsets) under the limit: the length of its first
// whole characters that fit. It may make the text no longer than the limit, or no longer than it
// is (a text set longer from elsewhere may shrink but never grow). Only what fits is looked at, so
// a paste far past the limit costs what the room holds, not what was pasted.
qsizetype fittingInsertion(QStringView current, qsizetype selectionStart, qsizetype selectionEnd,
                           QStringView inserted, qsizetype limit,
                           TextLimitUnit unit = TextLimitUnit::graphemes);

} // namespace velk
