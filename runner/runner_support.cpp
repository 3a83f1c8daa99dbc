/*
 * Stateless helpers for start-up: they decode the command line, test its first argument and scale
 * a window rectangle.
 */
#include "runner/runner_support.h"

#include <QStringDecoder>

#include <cstring>

namespace velk::runner {

QString textFromUtf8(const char* utf8)
{
    if (!utf8 || !*utf8)
        return {};
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(QByteArrayView(utf8, qsizetype(std::strlen(utf8))));
    // Decoding runs when the result becomes a QString, so the error flag is meaningful only from
    // here on.
    if (decoder.hasError())
        return {};
    return text;
}

QStringList argumentsFromCommandLine(int argc, const char* const* argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << textFromUtf8(argv[i]);
    return arguments;
}

bool isSubWindowLaunch(const QStringList& arguments)
{
    return !arguments.isEmpty() && arguments.first() == QLatin1String(kSubWindowMarker);
}

QRect scaledWindowRect(QPoint origin, QSize size, int dpi)
{
    // At 144 DPI the scale is 1.5, so 1280 x 720 becomes 1920 x 1080.
    const double scale = dpi / 96.0;
    return QRect(int(origin.x() * scale), int(origin.y() * scale), int(size.width() * scale),
                 int(size.height() * scale));
}

} // namespace velk::runner
