/*
 * Finds where a text breaks the JSON grammar and builds up to two repaired texts. Blank text and
 * text the strict parser accepts are answered at once; the rest goes to a recursive walk over the
 * scanner's tokens that carries on after a mistake. The walk shares one token position and records
 * issues, edits and removals without touching the text. They are sorted and applied only after it
 * has ended, so their offsets refer to the text as given.
 */
#include "core/json/json_inspection.h"

#include "core/json/json_scan.h"
#include "core/json/json_value.h"

#include <QRegularExpression>

#include <algorithm>
#include <set>
#include <vector>

namespace velk {

namespace {

using Kind = JsonToken::Kind;

bool isBlankJson(QStringView text)
{
    for (const QChar c : text) {
        if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n')
            return false;
    }
    return true;
}

// Tokens that cannot begin a value. value() leaves them in place, so the container around it can
// still use them.
bool isStopToken(Kind kind)
{
    return kind == Kind::end || kind == Kind::comma || kind == Kind::objectEnd || kind == Kind::arrayEnd;
}

const QRegularExpression& jsonNumberPattern()
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("-?(0|[1-9][0-9]*)(\\.[0-9]+)?([eE][+-]?[0-9]+)?")));
    return pattern;
}

// Names that can be put in quotes as they stand. A hyphen is allowed after the first character, so
// `my-key` fits and `2a` does not.
const QRegularExpression& bareNamePattern()
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z_$][A-Za-z0-9_$-]*")));
    return pattern;
}

// The walk over the tokens as if they formed JSON; lives for one inspection.
class JsonRecovery {
public:
    explicit JsonRecovery(QStringView text) : m_text(text)
    {
        for (const JsonToken& token : scan(text)) {
            if (token.kind != Kind::comment) {
                m_tokens.push_back(token);
                continue;
            }
            issue(token.start, token.end, JsonIssueKind::extra);
            if (token.closed)
                remove(token, QStringLiteral(" "));
            else
                m_openEnds.insert(token.end);
        }
    }

    JsonInspection inspect(qsizetype offset)
    {
        value();
        // What follows the first value is reported token by token, but removed only if it is all
        // punctuation: the last bracket of `[1]]` goes, while in `[1] 2]` both the `2` and the
        // bracket stay.
        bool onlyPunctuation = true;
        for (std::size_t i = m_index; i < m_tokens.size(); ++i) {
            const Kind kind = m_tokens[i].kind;
            if (kind != Kind::comma && kind != Kind::colon && kind != Kind::objectEnd &&
                kind != Kind::arrayEnd && kind != Kind::end) {
                onlyPunctuation = false;
                break;
            }
        }
        while (current().kind != Kind::end) {
            const JsonToken token = take();
            issue(token.start, token.end, JsonIssueKind::extra);
            if (onlyPunctuation)
                remove(token, QString());
        }
        // The strict parser has refused this text, and an empty list would read as valid. The
        // parser's error offset marks the place instead, kept within the text.
        if (m_issues.isEmpty()) {
            const qsizetype at = std::clamp<qsizetype>(offset, 0, m_text.size());
            issue(at, at, JsonIssueKind::value);
        }
        // Needed because comment issues were recorded before the walk began, and a trailing comma
        // can be recorded after tokens that stand behind it.
        std::stable_sort(m_issues.begin(), m_issues.end(),
                         [](const JsonIssue& a, const JsonIssue& b) { return a.start < b.start; });

        JsonInspection result;
        result.hasText = true;
        result.issues = m_issues;
        if (m_repairable) {
            std::vector<JsonEdit> all = m_removals;
            all.insert(all.end(), m_edits.begin(), m_edits.end());
            result.repaired = apply(all);
            result.withRemovals = apply(m_removals);
        }
        return result;
    }

private:
    // The walk relies on a token list that is not empty and closes with an `end` token: reading
    // past it yields that token again, and take() stays on it.
    const JsonToken& current() const { return m_tokens[std::min(m_index, m_tokens.size() - 1)]; }
    const JsonToken& following() const { return m_tokens[std::min(m_index + 1, m_tokens.size() - 1)]; }
    JsonToken take()
    {
        const JsonToken token = current();
        if (m_index < m_tokens.size() - 1)
            ++m_index;
        return token;
    }
    QStringView textOf(const JsonToken& token) const
    {
        return m_text.mid(token.start, token.end - token.start);
    }

    void issue(qsizetype start, qsizetype end, JsonIssueKind kind, const QString& expected = {})
    {
        m_issues.append(JsonIssue{start, end, kind, expected});
    }

    void edit(qsizetype start, qsizetype end, const QString& text)
    {
        m_edits.push_back(JsonEdit{start, end, text});
    }

    void remove(const JsonToken& token, const QString& replacement)
    {
        const JsonEdit removal{token.start, token.end, replacement};
        if (std::find(m_removals.begin(), m_removals.end(), removal) == m_removals.end())
            m_removals.push_back(removal);
    }

    void extra(const JsonToken& token)
    {
        issue(token.start, token.end, JsonIssueKind::extra);
        remove(token, QString());
    }

    // Reports at `position` but inserts at `place` when one is given: for `{"a" 1}` the issue sits
    // at 5 and the colon goes in at 4, giving `{"a": 1}`. At an open end the issue stands without
    // an edit.
    void missing(const QString& expected, qsizetype position, std::optional<qsizetype> place = std::nullopt)
    {
        issue(position, position, JsonIssueKind::missing, expected);
        const qsizetype at = place.value_or(position);
        if (!m_openEnds.contains(at))
            edit(at, at, expected);
    }

    static bool validString(QStringView text) { return JsonValue::parse(text).has_value(); }

    void value()
    {
        const JsonToken token = current();
        if (token.kind == Kind::object || token.kind == Kind::array) {
            // m_closers holds the containers already open, so 128 levels are entered and the
            // bracket of the 129th is reported below as a bad value. The limit bounds the
            // recursion between value(), container() and property().
            if (m_closers.size() < std::size_t(jsonInspectionDepthLimit)) {
                take();
                container(token.kind);
                return;
            }
            m_repairable = false;
        } else if (token.kind == Kind::quoted) {
            take();
            quoted(token);
            return;
        } else if (isStopToken(token.kind)) {
            issue(token.start, token.start, JsonIssueKind::value);
            return;
        }
        take();
        if (token.kind == Kind::word) {
            const QStringView word = textOf(token);
            if (word == u"true" || word == u"false" || word == u"null" ||
                jsonNumberPattern().match(word).hasMatch())
                return;
            // A cut-off literal is completed only when a separator, a closing bracket or the end
            // comes next: `[tru]` becomes `[true]`, while in `[tru x]` it is just reported.
            for (const QStringView literal :
                 {QStringView(u"true"), QStringView(u"false"), QStringView(u"null")}) {
                if (literal.startsWith(word) && isStopToken(current().kind)) {
                    issue(token.start, token.end, JsonIssueKind::value);
                    edit(token.start, token.end, literal.toString());
                    return;
                }
            }
        }
        issue(token.start, token.end, JsonIssueKind::value);
    }

    void quoted(const JsonToken& token)
    {
        const QStringView text = textOf(token);
        if (text.startsWith(u'"') && token.closed && validString(text))
            return;
        issue(token.start, token.end, JsonIssueKind::string);
        if (text.startsWith(u'\'')) {
            if (token.closed && !text.contains(u'\\'))
                edit(token.start, token.end, jsonQuoted(text.mid(1, text.size() - 2)));
        } else if (!token.closed && validString(text.toString() + u'"')) {
            // The strict parser has accepted the string with a quote added, so `"abc` can be
            // closed where it ends. `"abc\` cannot, because the backslash would escape that quote.
            edit(token.end, token.end, QStringLiteral("\""));
            return;
        }
        if (!token.closed)
            m_openEnds.insert(token.end);
    }

    void property()
    {
        const JsonToken name = current();
        const qsizetype colonPlace = name.end;
        if (name.kind == Kind::colon) {
            issue(name.start, name.start, JsonIssueKind::key);
        } else {
            take();
            if (name.kind == Kind::quoted) {
                quoted(name);
            } else {
                issue(name.start, name.end, JsonIssueKind::key);
                const QStringView text = textOf(name);
                if (bareNamePattern().match(text).hasMatch())
                    edit(name.start, name.end, u'"' + text.toString() + u'"');
            }
        }
        if (current().kind == Kind::colon)
            take();
        else
            missing(QStringLiteral(":"), current().start, colonPlace);
        // A string followed by a colon is the next member's name, not this one's value: in `{"a":
        // "b": 1}` the value of `a` is missing and `b` starts its own member.
        if (current().kind == Kind::quoted && following().kind == Kind::colon) {
            issue(current().start, current().start, JsonIssueKind::value);
            return;
        }
        value();
    }

    void container(Kind opening)
    {
        const bool isObject = opening == Kind::object;
        const Kind closer = isObject ? Kind::objectEnd : Kind::arrayEnd;
        const QString sign = isObject ? QStringLiteral("}") : QStringLiteral("]");
        m_closers.push_back(closer);
        std::optional<qsizetype> memberEnd;
        // A token and a flag rather than an optional: GCC's -O2 flow analysis takes the optional's
        // token for uninitialised where it cannot be.
        JsonToken pendingComma;
        bool commaPending = false;
        while (true) {
            const JsonToken token = current();
            if (token.kind == Kind::end || token.kind == Kind::objectEnd || token.kind == Kind::arrayEnd)
                break;
            if (token.kind == Kind::comma) {
                take();
                // The first comma after a member waits to see whether another member follows. A
                // comma before the first member, or a second one in a row as in `[1,,2]`, is extra
                // at once.
                if (memberEnd && !commaPending) {
                    pendingComma = token;
                    commaPending = true;
                } else
                    extra(token);
            } else if (isObject && token.kind != Kind::quoted && token.kind != Kind::colon &&
                       following().kind != Kind::colon) {
                // A lone token such as the `b` in `{"a":1, b}` does not count as a member, so the
                // waiting comma stays pending and is removed after the loop.
                take();
                issue(token.start, token.end, JsonIssueKind::key);
            } else if (!isObject && token.kind == Kind::colon) {
                take();
                extra(token);
            } else {
                if (memberEnd && !commaPending) {
                    issue(token.start, token.start, JsonIssueKind::missing, QStringLiteral(","));
                    if (!m_openEnds.contains(*memberEnd))
                        edit(*memberEnd, *memberEnd, QStringLiteral(","));
                }
                if (isObject)
                    property();
                else
                    value();
                commaPending = false;
                memberEnd = m_tokens[m_index - 1].end;
            }
        }
        if (commaPending)
            extra(pendingComma);
        m_closers.pop_back();

        const JsonToken token = current();
        if (token.kind == closer) {
            take();
        } else if (token.kind != Kind::end &&
                   std::find(m_closers.begin(), m_closers.end(), token.kind) == m_closers.end()) {
            // No outer container wants this bracket, so it is taken as the wrong closer for this
            // one and replaced: `[1}` becomes `[1]`.
            take();
            issue(token.start, token.end, JsonIssueKind::missing, sign);
            edit(token.start, token.end, sign);
        } else {
            // The bracket belongs to an outer container and is left for it: in `{"a":[1}` a `]`
            // goes in before the `}`, which then closes the object. The end of the text takes this
            // path too.
            missing(sign, token.start);
        }
    }

    std::optional<QString> apply(const std::vector<JsonEdit>& edits) const
    {
        if (edits.empty())
            return std::nullopt;
        std::vector<std::size_t> order(edits.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        // Stable, because insertions at one place must keep the order they were recorded in: a
        // string's closing quote, for instance, before a bracket added behind it.
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            if (edits[a].start != edits[b].start)
                return edits[a].start < edits[b].start;
            return edits[a].end < edits[b].end;
        });
        QString result;
        result.reserve(m_text.size() + 16);
        qsizetype cursor = 0;
        for (const std::size_t i : order) {
            const JsonEdit& change = edits[i];
            // A change that starts inside one already applied is dropped. Two insertions at one
            // place both pass, since their start equals the cursor: `{"a":[[1}` gains two brackets
            // at 8.
            if (change.start < cursor)
                continue;
            result += m_text.mid(cursor, change.start - cursor);
            result += change.text;
            cursor = change.end;
        }
        result += m_text.mid(cursor);
        if (result == m_text)
            return std::nullopt;
        return result;
    }

    QStringView m_text;
    std::vector<JsonToken> m_tokens;
    std::size_t m_index = 0;
    QList<JsonIssue> m_issues;
    std::vector<JsonEdit> m_edits;
    std::vector<JsonEdit> m_removals;
    // Ends of unclosed comments and of unclosed strings without an edit; a sign inserted there
    // would be swallowed by them.
    std::set<qsizetype> m_openEnds;
    std::vector<Kind> m_closers;
    bool m_repairable = true;
};

} // namespace

JsonInspection inspectJson(QStringView text)
{
    if (isBlankJson(text))
        return JsonInspection::blank();
    JsonParseError error;
    if (JsonValue::parse(text, &error))
        return JsonInspection::validText();
    return JsonRecovery(text).inspect(error.offset);
}

} // namespace velk
