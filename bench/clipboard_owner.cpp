#include <QApplication>
#include <QClipboard>
#include <QString>

#include <cstdio>

// Holds text on the X clipboard for the paste figures: `clipboard_owner [bytes] [letter] [primary]`
// owns the clipboard with that many copies of one letter (default 1 MiB of "w", no space anywhere),
// and with "primary" the primary selection instead (the middle-click paste), prints "holding" once it
// owns it and answers every paste until it is ended or another program takes it. Run it on the same
// display as velk (QT_QPA_PLATFORM=xcb).
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    bool ok = true;
    const qsizetype bytes = arguments.size() > 1 ? arguments.at(1).toLongLong(&ok) : qsizetype(1) << 20;
    if (!ok || bytes <= 0) {
        std::fprintf(stderr, "usage: clipboard_owner [bytes] [letter]\n");
        return 2;
    }
    const QChar letter =
        arguments.size() > 2 && !arguments.at(2).isEmpty() ? arguments.at(2).at(0) : QChar(u'w');
    const bool primary = arguments.size() > 3 && arguments.at(3) == QLatin1String("primary");
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->setText(QString(bytes, letter), primary ? QClipboard::Selection : QClipboard::Clipboard);
    QObject::connect(clipboard, &QClipboard::changed, &app, [clipboard, primary, &app] {
        if (!(primary ? clipboard->ownsSelection() : clipboard->ownsClipboard()))
            app.quit();
    });
    std::printf("holding %lld bytes\n", static_cast<long long>(bytes));
    std::fflush(stdout);
    return app.exec();
}
