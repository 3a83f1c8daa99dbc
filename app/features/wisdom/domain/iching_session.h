#pragma once

#include "features/wisdom/domain/iching.h"
#include "features/wisdom/domain/wisdom_theme.h"

#include <QList>
#include <QString>

#include <optional>

namespace velk {

// The kept state of one cast, finished or not: the question, its theme and the throws so far
// (the first throw is the bottom line). Stored as {"question", "theme", "throws"} in that order.
class IChingSession {
public:
    // The longest question, in user-perceived characters.
    static constexpr qsizetype maxQuestionGraphemes = 280;
    static constexpr qsizetype maxThrows = 6;

    // The caller passes the trimmed question and at most six throws.
    IChingSession(QString question, WisdomTheme theme, QList<CoinThrow> throws)
        : m_question(std::move(question)), m_theme(theme), m_throws(std::move(throws))
    {
    }

    const QString& question() const { return m_question; }
    WisdomTheme theme() const { return m_theme; }
    const QList<CoinThrow>& throws() const { return m_throws; }

    // The reading of the six throws' lines; none while fewer (or more) are cast.
    std::optional<IChingReading> reading() const;

    // {"question":...,"theme":"work","throws":[[3,2,2],...]}
    QString encode() const;
    // The session a stored text holds; none when there is no text, when it is not JSON, and for
    // any record that fails a check (never repaired: one bad throw drops the whole record).
    static std::optional<IChingSession> restore(const std::optional<QString>& text);

    bool operator==(const IChingSession&) const = default;

private:
    QString m_question;
    WisdomTheme m_theme;
    QList<CoinThrow> m_throws;
};

} // namespace velk
