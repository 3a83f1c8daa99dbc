#include <QApplication>
#include <QWidget>

// The baseline for start-up: a bare Qt window of Velk's size. bench/startup.py times it to the moment
// the X server maps it, as it times velk, and ends it.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.setGeometry(10, 10, 1280, 720);
    window.show();
    return app.exec();
}
