#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QWidget>

#include <cstdio>

// A window that starts a drag of text when pressed, for the drop figures: `drag_source [bytes]
// [letter]` shows a 200x200 window at the screen's top-left corner; a press in it drags that many
// copies of one letter (default 1 MiB of "w") as text/plain, which a drop elsewhere takes over XDND.
// Drive it with xdotool: mousedown in it, move to the target in steps, mouseup.
//     g++ -O2 -fPIC bench/drag_source.cpp -o /tmp/drag_source $(pkg-config --cflags --libs Qt6Widgets)
class DragSource : public QWidget {
public:
    DragSource(qsizetype bytes, QChar letter) : m_text(bytes, letter) {}

protected:
    void mousePressEvent(QMouseEvent*) override
    {
        auto* data = new QMimeData;
        data->setText(m_text);
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        const Qt::DropAction done = drag->exec(Qt::CopyAction);
        std::printf("dropped %d\n", int(done));
        std::fflush(stdout);
    }

private:
    QString m_text;
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    bool ok = true;
    const qsizetype bytes = arguments.size() > 1 ? arguments.at(1).toLongLong(&ok) : qsizetype(1) << 20;
    if (!ok || bytes <= 0) {
        std::fprintf(stderr, "usage: drag_source [bytes] [letter]\n");
        return 2;
    }
    const QChar letter =
        arguments.size() > 2 && !arguments.at(2).isEmpty() ? arguments.at(2).at(0) : QChar(u'w');
    DragSource source(bytes, letter);
    source.setGeometry(0, 0, 200, 200);
    source.show();
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
