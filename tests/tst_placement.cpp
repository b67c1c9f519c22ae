// Where a window opens: its frame at the designed place when it fits, moved
// just enough to fit on the screen it opens on when it does not.
#include "widgets/Application.h"
#include "widgets/Form.h"
#include "Unit1.h"

#include <QDir>
#include <QScreen>
#include <QTemporaryFile>
#include <QTest>

#include <memory>

namespace {

// Two screens side by side: a large one, and a small one right of it.
const QRect large(0, 0, 1280, 1024);
const QRect small(1280, 0, 640, 480);

// A form of the given client size at the given place.
class Form : public TForm
{
public:
    Form(QPoint place, QSize client)
        : TForm({.left = place.x(), .top = place.y(), .clientWidth = client.width(), .clientHeight = client.height(),
                 .caption = QStringLiteral("Form"), .icon = {}, .fontFamilies = {}, .fontPixelSize = 12})
    {
        finishCreate();
    }
};

} // namespace

class TestPlacement : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != u"offscreen")
            return;
        const QList<QScreen *> screens = QGuiApplication::screens();
        QCOMPARE(screens.size(), 2);
        QCOMPARE(screens[0]->availableGeometry(), large);
        QCOMPARE(screens[1]->availableGeometry(), small);
    }

    void mainWindowFrameAtItsDesignedPlace()
    {
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(form.frameGeometry().size() != form.size());
        QCOMPARE(form.frameGeometry().topLeft(), QPoint(249, 199));
    }

    void opensOnScreen_data()
    {
        QTest::addColumn<QPoint>("place");
        QTest::addColumn<QSize>("client");
        QTest::addColumn<QPoint>("frame"); // where the frame's top-left ends up; (-1, -1): fitted into the screen

        const QPoint fitted(-1, -1);
        QTest::newRow("fits: frame at the designed place") << QPoint(249, 199) << QSize(578, 451) << QPoint(249, 199);
        QTest::newRow("past the bottom") << QPoint(1300, 100) << QSize(300, 451) << fitted;
        QTest::newRow("past the right") << QPoint(1800, 10) << QSize(300, 200) << fitted;
        QTest::newRow("larger than the screen: top-left on it")
            << QPoint(1400, 100) << QSize(800, 600) << small.topLeft();
    }

    void opensOnScreen()
    {
        QFETCH(QPoint, place);
        QFETCH(QSize, client);
        QFETCH(QPoint, frame);
        Form form(place, client);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QRect shown = form.frameGeometry();
        // The frame includes a border, so it is larger than the client area.
        QVERIFY2(shown.size() != form.size(), "no frame to place");
        if (frame != QPoint(-1, -1)) {
            QCOMPARE(shown.topLeft(), frame);
            return;
        }
        const QRect screen = QGuiApplication::screenAt(place)->availableGeometry();
        QVERIFY2(screen.contains(shown), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                        .arg(shown.x())
                                                        .arg(shown.y())
                                                        .arg(shown.width())
                                                        .arg(shown.height())));
        // Moved no further than it had to: an edge touches the screen's.
        QVERIFY(shown.right() == screen.right() || shown.bottom() == screen.bottom());
        QVERIFY(shown.left() == place.x() || shown.top() == place.y());
    }

    // A window manager frames the window when it chooses, after the window asked for
    // its place; the frame ends up at its fitted place all the same, wholly in the work
    // area. Run at twice the scale, where a border of one screen pixel is half a logical one.
    void fitsUnderAWindowManager_data()
    {
        QTest::addColumn<QString>("where"); // past which edges of the work area a window is designed
        QTest::newRow("main window") << "";
        QTest::newRow("past the bottom") << "bottom";
        QTest::newRow("past the right") << "right";
        QTest::newRow("past the right and the bottom") << "right bottom";
    }

    void fitsUnderAWindowManager()
    {
        QFETCH(QString, where);
        if (QGuiApplication::platformName() != u"xcb")
            QSKIP("needs an X display with a window manager (on-virtual-display.sh --window-manager)");
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        const QPoint place(where.contains(u"right") ? area.right() - 100 : 100,
                           where.contains(u"bottom") ? area.bottom() - 50 : 20);
        std::unique_ptr<TForm> form;
        if (where.isEmpty())
            form = std::make_unique<TForm1>();
        else
            form = std::make_unique<Form>(place, QSize(300, 200));
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        const QPoint designed = where.isEmpty() ? QPoint(249, 199) : place;
        const auto fitted = [&] {
            const QRect frame = form->frameGeometry();
            return frame.size() != form->size() && area.contains(frame)
                   && frame.topLeft() == ::fitInside(QRect(designed, frame.size()), area);
        };
        QTRY_VERIFY2(fitted(), qPrintable(QStringLiteral("%1,%2 %3x%4 in %5x%6")
                                               .arg(form->frameGeometry().x())
                                               .arg(form->frameGeometry().y())
                                               .arg(form->frameGeometry().width())
                                               .arg(form->frameGeometry().height())
                                               .arg(area.width())
                                               .arg(area.height())));
    }

    void fitInside_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QPoint>("fitted");
        // In an area of 1000 x 800 at the origin.
        QTest::newRow("inside stays") << QRect(10, 20, 300, 200) << QPoint(10, 20);
        QTest::newRow("touching the corner stays") << QRect(700, 600, 300, 200) << QPoint(700, 600);
        QTest::newRow("past the right edge") << QRect(900, 20, 300, 200) << QPoint(700, 20);
        QTest::newRow("past the bottom") << QRect(10, 700, 300, 200) << QPoint(10, 600);
        QTest::newRow("left of and above the area") << QRect(-50, -5, 300, 200) << QPoint(0, 0);
        QTest::newRow("wider than the area") << QRect(300, 20, 1200, 200) << QPoint(0, 20);
        QTest::newRow("larger than the area") << QRect(300, 300, 1200, 900) << QPoint(0, 0);
    }

    void fitInside()
    {
        QFETCH(QRect, frame);
        QFETCH(QPoint, fitted);
        QCOMPARE(::fitInside(frame, QRect(0, 0, 1000, 800)), fitted);
    }
};

// Gives the offscreen platform its screens and window frames, before it starts. The name is
// given relative, as a colon (C:) would end it among the platform's options.
bool useOffscreenScreens(QTemporaryFile &config)
{
    if (!config.open())
        return false;
    const auto screen = [](const char *name, const QRect &rect) {
        return QStringLiteral(R"({"name": "%1", "x": %2, "y": %3, "width": %4, "height": %5, "logicalDpi": 96})")
            .arg(QLatin1String(name))
            .arg(rect.x())
            .arg(rect.y())
            .arg(rect.width())
            .arg(rect.height());
    };
    config.write(QStringLiteral(R"({"windowFrameMargins": true, "screens": [%1, %2]})")
                     .arg(screen("large", large), screen("small", small))
                     .toUtf8());
    config.close();
    const QString configName = QDir::current().relativeFilePath(config.fileName());
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + configName.toLocal8Bit());
    return true;
}

int main(int argc, char *argv[])
{
    // On an X display the test meets that display's screen and window manager instead.
    QTemporaryFile config(QStringLiteral("tst_placement-XXXXXX.json"));
    if (qgetenv("QT_QPA_PLATFORM") != "xcb" && !useOffscreenScreens(config))
        return 1;
    // Qt Test's options, such as a test function's name, are not files for the main window to open.
    int programArgc = 1;
    TApplication app(programArgc, argv);
    TestPlacement test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_placement.moc"
