#pragma once

#include "platform/html/html_document.h"

#include <QString>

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
