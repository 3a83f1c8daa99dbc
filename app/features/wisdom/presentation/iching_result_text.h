#pragma once

// What the I Ching result says, apart from how it is laid out: titles, the plain-text summary
// the result bar hands on, and the map the interpretation is given. Everything is a function of
// the reading and a catalog locale name ("en", "zh", "zh_Hant"), so tests check it without a
// screen.

#include "core/json/json_value.h"
#include "features/wisdom/domain/iching.h"
#include "features/wisdom/domain/iching_text_selection.h"
#include "features/wisdom/domain/wisdom_theme.h"

#include <QList>
#include <QString>
#include <QStringView>

namespace velk {

// The two hexagram cards stand side by side from 432 logical pixels per unit of text scale.
inline constexpr qreal ichingSideBySideWidth = 432;
bool ichingCardsSideBySide(qreal availableWidth, qreal textScale);

// The classical text in the reader's language: the received Chinese (already traditional) in
// every Chinese UI, the English translation elsewhere.
QString ichingClassicalText(QStringView locale, const BilingualText& text);
// "55 · Fēng", "55 · 豐".
QString ichingHexagramTitle(QStringView locale, const Hexagram& hexagram);
// "☳ Thunder above · ☲ Fire below", "☳ 震上 · ☲ 離下".
QString ichingTrigramLine(QStringView locale, const Hexagram& hexagram);

struct IChingReflectionEntry {
    int number = 0;
    QString title;
    QString text;
};

// The result of one finished cast in one language.
class IChingResultText {
public:
    static QString textSelectionRuleId() { return IChingTextSelection::ruleId(); }

    IChingResultText(IChingReading reading, WisdomTheme theme, QString locale);

    const IChingReading& reading() const { return m_reading; }
    const Hexagram& primary() const { return m_primary; }
    const Hexagram& transformed() const { return m_transformed; }
    const QList<int>& moving() const { return m_moving; }
    const IChingTextSelection& selection() const { return m_selection; }
    const QString& locale() const { return m_locale; }

    QString hexagramTitle(const Hexagram& hexagram) const { return ichingHexagramTitle(m_locale, hexagram); }
    QString classicalText(const BilingualText& text) const { return ichingClassicalText(m_locale, text); }
    // The heading of a selected passage: its hexagram's title, then its line label or "Judgment".
    QString evidenceTitle(const SelectedPassage& passage) const;
    QString rule() const;
    const QList<IChingReflectionEntry>& reflections() const { return m_reflections; }

    // The summary the result bar copies, saves and hands on, one fact per line.
    QString summary() const;
    // The map the interpretation reads, its keys in a fixed order.
    JsonValue localResult() const;

private:
    IChingReading m_reading;
    WisdomTheme m_theme;
    QString m_locale;
    Hexagram m_primary;
    Hexagram m_transformed;
    QList<int> m_moving;
    IChingTextSelection m_selection;
    QList<IChingReflectionEntry> m_reflections;
};

// The small localized texts of the result and the cast that are not classical text.
namespace ichingTexts {
BilingualText primaryHexagram();
BilingualText transformedHexagram();
BilingualText sixLinesBottomFirst();
BilingualText noMovingLines();
BilingualText judgment();
BilingualText sourcesCaption();
BilingualText line(int number); // "Line {1}"
BilingualText moving();
} // namespace ichingTexts

} // namespace velk
