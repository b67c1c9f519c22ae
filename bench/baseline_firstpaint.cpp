// The start-up baseline: the smallest Qt program with a window like Kelmora's.
#include <QApplication>
#include <QMainWindow>
#include <QTableWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setCentralWidget(new QTableWidget(100, 8));
    // Kelmora's window size, so that both paint a frame of the same size.
    window.resize(578, 474);
    window.show();
    return app.exec();
}
