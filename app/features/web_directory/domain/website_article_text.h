#pragma once

#include "platform/html/html_document.h"

#include <QString>

#include <optional>

namespace velk {

// The readable text of an HTML subtree, shared by feed entries and fetched pages: block elements
// become paragraphs (blank-line separated), "br" a line break, white space collapses, and
// navigation, scripts, forms, hidden parts, comment threads and "read more" links are left out.
// Not cut: callers apply their own limits.
QString websiteArticleText(const HtmlNode& node);

// A text shown as plain text: the HTML parsed as a fragment, scripts and styles dropped, white
// space collapsed and trimmed, cut to `limit` code points with "…" when anything was cut.
QString websitePlainText(QStringView html, qsizetype limit);

// White-space runs made one blank, then cut to `limit` code points with "…" when anything was cut.
QString websiteCollapsedAndCut(QStringView text, qsizetype limit);

} // namespace velk

namespace velk {

// The article of a whole page: the first element, by three selector groups in turn (marked
// article bodies, then "article", then "main"), that holds a paragraph-like element and gives a
// non-empty text. None when no element qualifies.
std::optional<QString> findWebsiteArticle(QStringView html);

} // namespace velk
