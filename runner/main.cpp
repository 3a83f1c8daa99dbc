#include "engine/engine.h"
#include "runner/host_window.h"
#include "runner/runner_support.h"
#ifdef Q_OS_WIN
#include "runner/win32_window.h"
#endif

#include <QApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char** argv)
{
#ifdef Q_OS_WIN
    velk::runner::prepareWindowsProcess();
#endif
    // The application's own arguments are read before Qt takes the ones it understands.
    QStringList arguments = velk::runner::argumentsFromCommandLine(argc, argv);

    QApplication app(argc, argv);
#ifdef Q_OS_WIN
    // argv is in the ANSI code page there; Qt reads the UTF-16 command line with the system's parser.
    arguments = QApplication::arguments().mid(1);
#endif
    QApplication::setApplicationName(QStringLiteral("velk"));
    QApplication::setApplicationDisplayName(QStringLiteral("Velk"));
    QApplication::setApplicationVersion(QStringLiteral(VELK_VERSION "+" VELK_BUILD_NUMBER));

    const QString dataFolder = QDir(QApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("data"));
    velk::runner::HostWindow window(velk::engine::EngineProject::fromFolder(dataFolder, arguments));

    QString error;
    if (!window.create(QString::fromLatin1(velk::runner::kWindowTitle), velk::runner::kWindowOrigin,
                       velk::runner::kWindowSize, &error)) {
        std::fprintf(stderr, "velk: %s\n", qPrintable(error));
        return 1;
    }
#ifdef Q_OS_WIN
    velk::runner::followTitleBarTheme(&window);
#endif
    int failureCode = 0;
    QObject::connect(&window, &velk::runner::HostWindow::startFailed, &app, [&](const QString& reason) {
        std::fprintf(stderr, "velk: %s\n", qPrintable(reason));
        failureCode = 1;
        QApplication::exit(1);
    });
    const int code = app.exec();
#ifdef Q_OS_WIN
    velk::runner::finishWindowsProcess();
#endif
    return failureCode ? failureCode : code;
}
