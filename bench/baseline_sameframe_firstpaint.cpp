// The fair start-up baseline: the smallest plain Qt program that draws the frame
// Kelmora's window first draws, with Qt's stock widgets and nothing behind them.
// The same menu titles, entry box and button, table with its headers and row
// numbers, at the same places and sizes and in the same font.
#include <QApplication>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>

// Headers of fixed sizes. Qt would otherwise measure every header text in bold
// for a size hint that the fixed sizes override, loading a bold face that the
// frame never draws.
class FixedHeader : public QHeaderView
{
public:
    FixedHeader(Qt::Orientation orientation, QWidget *table) : QHeaderView(orientation, table)
    {
        setMinimumSectionSize(0);
    }

protected:
    QSize sectionSizeFromContents(int) const override { return {}; }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Kelmora's families, less those not installed, as Kelmora leaves them out: each
    // would cost a fallback search and draw nothing different.
    const QStringList installed = QFontDatabase::families();
    QStringList families;
    for (const QString &family : {QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"),
                                  QStringLiteral("Noto Sans CJK JP"), QStringLiteral("IPAPGothic"),
                                  QStringLiteral("VL PGothic"), QStringLiteral("sans-serif")}) {
        if (installed.contains(family, Qt::CaseInsensitive))
            families.append(family);
    }
    // The application's font, set before any widget exists: a line edit lays out its
    // text in the application's font before it takes its own.
    QFont font;
    font.setFamilies(families);
    font.setPixelSize(12);
    font.setStyleHint(QFont::SansSerif);
    QApplication::setFont(font);

    QMainWindow window;
    for (const QString &title : {QStringLiteral("ファイル(&F)"), QStringLiteral("編集(&E)"), QStringLiteral("ヘルプ(&H)")})
        window.menuBar()->addMenu(title);

    auto *area = new QWidget;
    area->setFixedSize(578, 451);
    window.setCentralWidget(area);
    // Empty until its headers are replaced: Qt's own would measure the sections in bold.
    auto *table = new QTableWidget(area);
    table->setHorizontalHeader(new FixedHeader(Qt::Horizontal, table));
    table->setVerticalHeader(new FixedHeader(Qt::Vertical, table));
    // A row and a column of the 100 x 8 grid are its headers; a section includes its grid line.
    table->setColumnCount(7);
    table->setRowCount(99);
    table->setGeometry(0, 38, 578, 413);
    table->setHorizontalHeaderLabels({QStringLiteral("商品名"), QStringLiteral("落札価格"), QStringLiteral("落札者ID"),
                                      QStringLiteral("落札者メールアドレス"), QStringLiteral("連絡"),
                                      QStringLiteral("振込"), QStringLiteral("発送")});
    table->horizontalHeader()->setFixedHeight(17);
    table->verticalHeader()->setFixedWidth(17);
    table->verticalHeader()->setDefaultSectionSize(17);
    int column = 0;
    for (int width : {206, 53, 59, 112, 35, 35, 34})
        table->setColumnWidth(column++, width + 1);
    (new QLineEdit(area))->setGeometry(16, 8, 193, 20);
    (new QPushButton(QStringLiteral("入力"), area))->setGeometry(224, 8, 41, 20);

    window.show();
    return app.exec();
}
