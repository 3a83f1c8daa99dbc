#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <stdexcept>

namespace velk {

// A model reply that is JSON but not the small interpretation object the page shows.
class WisdomReplyError : public std::runtime_error {
public:
    explicit WisdomReplyError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// A validated interpretation: a summary, one to three suggested steps and one reflection
// question, each trimmed Markdown text within its limit (UTF-16 code units).
class WisdomInterpretationReply {
public:
    static constexpr qsizetype maxReplyUnits = 8000;
    static constexpr qsizetype maxSummaryUnits = 1200;
    static constexpr qsizetype maxStepUnits = 480;
    static constexpr qsizetype maxReflectionUnits = 280;
    static constexpr qsizetype maxSteps = 3;

    // Reads a model's reply text: the object bare or in one fenced code block. Throws
    // JsonFormatError for text that is not JSON and WisdomReplyError ("Reply too long",
    // "Invalid interpretation structure", "Invalid number of suggested steps",
    // "Invalid interpretation field") for JSON of the wrong form.
    static WisdomInterpretationReply parse(QStringView text);

    const QString& summary() const { return m_summary; }
    const QStringList& steps() const { return m_steps; }
    const QString& reflection() const { return m_reflection; }

    // {"summary":…,"steps":[…],"reflection":…}, keys in that order: how an earlier answer is
    // given back to the model.
    QString toJsonText() const;

    friend bool operator==(const WisdomInterpretationReply&, const WisdomInterpretationReply&) = default;

private:
    WisdomInterpretationReply(QString summary, QStringList steps, QString reflection);

    QString m_summary;
    QStringList m_steps;
    QString m_reflection;
};

} // namespace velk
