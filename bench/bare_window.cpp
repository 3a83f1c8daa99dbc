#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>

// The baseline for start-up: a bare Qt window of Velk's size, which prints when it is shown and quits.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.setGeometry(10, 10, 1280, 720);
    window.show();
    QTimer::singleShot(0, &app, [] {
        std::printf("shown\n");
        std::fflush(stdout);
        QApplication::quit();
    });
    return app.exec();
}
