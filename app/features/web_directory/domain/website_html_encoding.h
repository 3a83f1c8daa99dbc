#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace velk {

// The HTML standard's encoding sniffing, for pages from outside: a byte-order mark, else the
// transport's charset, else a <meta> prescan of the first 1024 bytes, else the fallback. Labels
// go through the standard's alias table (GBK, GB18030, Big5, Shift_JIS, EUC-KR, EUC-JP,
// ISO-8859-x, windows-125x, KOI8 and the Unicode forms) and decode with QStringDecoder (ICU).

// The decoder name of an encoding label ("gb2312" -> "GBK", "latin1" -> "windows-1252"); none for
// a label the table does not know.
std::optional<QByteArray> htmlEncodingForLabel(QByteArrayView label);

// The "charset" parameter of a Content-Type value, unquoted; none without one.
std::optional<QByteArray> htmlContentTypeCharset(QByteArrayView contentType);

// The encoding a <meta charset> or <meta http-equiv="content-type" content="...charset=...">
// within the first 1024 bytes declares (UTF-16 declarations read as UTF-8); none without one.
std::optional<QByteArray> htmlMetaPrescan(QByteArrayView bytes);

// The encoding label of an XML declaration that opens the bytes (after an optional UTF-8
// byte-order mark): `<?xml version="1.0" encoding="ISO-8859-1"?>` gives "ISO-8859-1"; none when
// there is no declaration or it names no encoding. Reads at most the first 1024 bytes.
std::optional<QByteArray> xmlDeclarationEncoding(QByteArrayView bytes);

// The page decoded by the sniffing order; malformed sequences become U+FFFD.
QString decodeHtmlPage(const QByteArray& bytes, QByteArrayView transportCharset, QByteArrayView fallback);

} // namespace velk
