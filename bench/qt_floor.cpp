// The floor for any Qt Widgets program: start, show one window, close it, end.
// With --until-painted the program ends as soon as the window has been painted.
#include <cstdlib>
#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace {
class FloorWindow : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        if (closeWhenPainted)
            QTimer::singleShot(0, this, [] { std::_Exit(0); });
        closeWhenPainted = false;
    }

public:
    bool closeWhenPainted = false;
};
} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    QApplication app(argc, argv);
    FloorWindow window;
    window.resize(640, 480);
    window.closeWhenPainted = app.arguments().contains(QStringLiteral("--until-painted"));
    window.show();
    if (!window.closeWhenPainted)
        QTimer::singleShot(0, &window, &QWidget::close);
    return app.exec();
}
