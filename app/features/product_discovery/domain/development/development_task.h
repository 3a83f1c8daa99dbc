#pragma once

#include "core/json/json_value.h"
#include "core/time/instant.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace velk {

// An approved finding as a piece of work for the desktop development runner, and the file it
// travels in ("velk-development-task", version 1).
//
// Its identifier is derived from its content (a name-based UUID), so any two devices that write
// the same task agree on it, and a file whose members were edited no longer matches its "id".
// The constructor takes the values as they are; `decode` is the strict reader of files.
class DevelopmentTask {
public:
    static inline const QString fileKind = QStringLiteral("velk-development-task");
    static constexpr qsizetype maxTitleCodePoints = 120;
    static constexpr qsizetype maxProposalCodePoints = 350;
    static constexpr qsizetype maxAcceptanceCodePoints = 350;
    static constexpr qsizetype maxSourceCodePoints = 2048;
    // The UUID namespace the identifier is made in (the URL namespace).
    static inline const QString idNamespace = QStringLiteral("6ba7b811-9dad-11d1-80b4-00c04fd430c8");

    // `source` is an https address; `target` a dashboard tool's member name when the task
    // improves a tool, none for a new tool.
    DevelopmentTask(Instant briefCreatedAt, QUrl source, QString title, QString proposal, QString acceptance,
                    std::optional<QString> target);

    const Instant& briefCreatedAt() const { return m_briefCreatedAt; }
    const QUrl& source() const { return m_source; }
    // The source as it is written and hashed: fully encoded.
    QString sourceText() const;
    const QString& title() const { return m_title; }
    const QString& proposal() const { return m_proposal; }
    const QString& acceptance() const { return m_acceptance; }
    const std::optional<QString>& target() const { return m_target; }

    // Lower-case hexadecimal with hyphens, 36 characters, no braces.
    const QString& id() const { return m_id; }
    // "velk-task-<id>.json".
    QString fileName() const;

    // The six members in their fixed order, which the identifier hashes.
    JsonValue content() const;
    // The file: compact JSON in UTF-8 with "kind", "version" and "id" before the content.
    QByteArray encode() const;

    // Reads a task file strictly; only the canonical form that `encode` writes passes (another
    // time zone, precision or spelling of the address gives another identifier). Throws
    // DevelopmentFormatError or the parser's JsonFormatError.
    static DevelopmentTask decode(const QByteArray& bytes);

    friend bool operator==(const DevelopmentTask& a, const DevelopmentTask& b) { return a.m_id == b.m_id; }

private:
    Instant m_briefCreatedAt;
    QUrl m_source;
    QString m_title;
    QString m_proposal;
    QString m_acceptance;
    std::optional<QString> m_target;
    QString m_id;
};

} // namespace velk
