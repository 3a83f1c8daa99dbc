/*
 * Builds a development task, derives its identifier from its content, and writes and reads its
 * file. The constructor computes the identifier from the same JSON members that encode later
 * writes, and decode rebuilds a task from the file's values and compares the result with what the
 * file says. Member order, time form and address spelling are therefore part of the format:
 * changing one changes the identifiers and makes existing files fail to read.
 */
#include "features/product_discovery/domain/development/development_task.h"

#include "features/product_discovery/domain/development/development_errors.h"
#include "features/product_discovery/domain/development/development_file.h"
#include "features/web_directory/domain/website_uri.h"

#include <QRegularExpression>
#include <QUuid>

namespace velk {

namespace {

// Hashes the compact UTF-8 bytes, so the same members in another order would give another
// identifier.
QString developmentTaskId(const JsonValue& content)
{
    static const QUuid space(DevelopmentTask::idNamespace);
    return QUuid::createUuidV5(space, content.toCompactUtf8()).toString(QUuid::WithoutBraces);
}

bool developmentTaskTargetIsValid(QStringView target)
{
    // One letter and up to 39 more letters or digits, so 1 to 40 characters. Only the form is
    // checked, not whether such a tool exists.
    static const QRegularExpression pattern(QStringLiteral("\\A[a-zA-Z][a-zA-Z0-9]{0,39}\\z"));
    return pattern.match(target).hasMatch();
}

[[noreturn]] void developmentTaskReferenceFails()
{
    throw DevelopmentFormatError(QStringLiteral("Invalid task reference"));
}

} // namespace

DevelopmentTask::DevelopmentTask(Instant briefCreatedAt, QUrl source, QString title, QString proposal,
                                 QString acceptance, std::optional<QString> target)
    : m_briefCreatedAt(briefCreatedAt.toUtc()), m_source(std::move(source)), m_title(std::move(title)),
      m_proposal(std::move(proposal)), m_acceptance(std::move(acceptance)), m_target(std::move(target))
{
    // Set in the body because content() reads the other members, which must be initialized first.
    // The identifier itself is not part of what is hashed.
    m_id = developmentTaskId(content());
}

QString DevelopmentTask::sourceText() const
{
    return websiteAddressText(m_source);
}

QString DevelopmentTask::fileName() const
{
    return QStringLiteral("velk-task-") + m_id + QStringLiteral(".json");
}

JsonValue DevelopmentTask::content() const
{
    // A task without a target writes null instead of leaving the member out, so the hashed text
    // keeps all six members.
    return JsonValue::object({
        {QStringLiteral("briefCreatedAt"), developmentTimeText(m_briefCreatedAt)},
        {QStringLiteral("source"), sourceText()},
        {QStringLiteral("title"), m_title},
        {QStringLiteral("target"), m_target ? JsonValue(*m_target) : JsonValue()},
        {QStringLiteral("proposal"), m_proposal},
        {QStringLiteral("acceptance"), m_acceptance},
    });
}

QByteArray DevelopmentTask::encode() const
{
    JsonValue file = JsonValue::object({
        {QStringLiteral("kind"), fileKind},
        {QStringLiteral("version"), 1},
        {QStringLiteral("id"), m_id},
    });
    // Copied from content() rather than listed again, so the file carries exactly the members the
    // identifier was made from, in the same order.
    const JsonValue members = content();
    for (qsizetype i = 0; i < members.size(); ++i)
        file.insert(members.keyAt(i), members.at(i));
    return file.toCompactUtf8();
}

DevelopmentTask DevelopmentTask::decode(const QByteArray& bytes)
{
    const JsonValue file = readDevelopmentFile(bytes, fileKind);
    const QString timeText = readDevelopmentText(file, QStringLiteral("briefCreatedAt"), 40);
    const QString sourceText = readDevelopmentText(file, QStringLiteral("source"), maxSourceCodePoints);
    const JsonValue& targetValue = file["target"];

    const std::optional<Instant> time = parseDevelopmentTime(timeText);
    const std::optional<QUrl> source = websiteUri(sourceText);
    // The scheme is looked at only once the address has parsed. An http address fails here even
    // when it is otherwise well formed.
    if (!time || !source || source->scheme() != u"https")
        developmentTaskReferenceFails();

    std::optional<QString> target;
    // Null means a new tool. Any other value must be a text of the right form, so a number is
    // refused rather than taken as no target.
    if (!targetValue.isNull()) {
        target = targetValue.asString();
        if (!target || !developmentTaskTargetIsValid(*target))
            developmentTaskReferenceFails();
    }

    QString title = readDevelopmentText(file, QStringLiteral("title"), maxTitleCodePoints);
    QString proposal = readDevelopmentText(file, QStringLiteral("proposal"), maxProposalCodePoints);
    QString acceptance = readDevelopmentText(file, QStringLiteral("acceptance"), maxAcceptanceCodePoints);

    // The constructor derives the identifier afresh. The time needs its own comparison below:
    // 07:06:07.089+02:00 becomes 05:06:07.089Z before hashing, so the identifier could match
    // although the file's text differs.
    DevelopmentTask task(*time, *source, std::move(title), std::move(proposal), std::move(acceptance),
                         std::move(target));
    // Only the canonical form passes: the same instant with an offset, or an address that prints
    // differently once parsed, was not what the identifier was made from.
    if (file["id"].asString() != task.id() || timeText != developmentTimeText(task.briefCreatedAt()) ||
        sourceText != task.sourceText())
        throw DevelopmentFormatError(QStringLiteral("Task ID mismatch"));
    return task;
}

} // namespace velk
