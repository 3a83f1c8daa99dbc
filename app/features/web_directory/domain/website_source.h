#pragma once

#include "core/json/json_value.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace velk {

// A site cited by a model answer: its address (passing websiteUri, without fragment, never an
// empty path), a title of at most 200 and a summary of at most 500 code points, both trimmed.
// Made only by restore, so every value holds these rules.
class WebsiteSource {
public:
    static constexpr qsizetype maxAddressUnits = 2048;
    static constexpr qsizetype maxTitleCodePoints = 200;
    static constexpr qsizetype maxSummaryCodePoints = 500;
    static inline const QString keyPrefix = QStringLiteral("ai:");

    // From a text (the address alone) or an object {"url", "title", "summary" or "snippet"};
    // none for any other value, an address over 2048 UTF-16 units (as given or as stored, fully
    // encoded), or one websiteUri refuses.
    // A "summary" that is present but not a text is not replaced by "snippet".
    static std::optional<WebsiteSource> restore(const JsonValue& value);
    static std::optional<WebsiteSource> restore(const QString& address)
    {
        return restore(JsonValue(address));
    }

    const QUrl& url() const { return m_url; }
    // The address in its stored, fully encoded form.
    QString address() const;
    const QString& title() const { return m_title; }
    const QString& summary() const { return m_summary; }

    // The identity wherever sources are collected: "ai:" and the address.
    QString key() const { return keyPrefix + address(); }
    // The title, or the address's host when the title is empty.
    QString label() const;
    // {"url", "title", "summary"}, all texts.
    JsonValue toJson() const;

    // This source with an empty title or summary taken from an earlier copy of the same entry.
    WebsiteSource filledFrom(const WebsiteSource& earlier) const;

    friend bool operator==(const WebsiteSource& a, const WebsiteSource& b)
    {
        return a.m_url == b.m_url && a.m_title == b.m_title && a.m_summary == b.m_summary;
    }

private:
    WebsiteSource() = default;

    QUrl m_url;
    QString m_title;
    QString m_summary;
};

} // namespace velk
