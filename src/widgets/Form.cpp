#include "widgets/Form.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QIcon>
#include <QIconEngine>
#include <QImageReader>
#include <QLayout>
#include <QMap>
#include <QPainter>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>

#include <algorithm>
#include <iterator>

namespace {

// The window's icon, each image read from its file when the window system asks for
// that size, and not kept: Qt's own icon decodes every image as it is added and
// keeps them all (a third of a megabyte), while X11 takes every size as the window
// maps, Windows two and Qt's offscreen platform none. A window's icon has no modes
// or states.
class IconFiles : public QIconEngine
{
public:
    explicit IconFiles(const QString &folder)
    {
        // Only the header is read here, for the size.
        for (const QFileInfo &file : QDir(folder).entryInfoList(QDir::Files))
            files.insert(QImageReader(file.filePath()).size().width(), file.filePath());
    }

    // The smallest image as large as asked, else the largest, scaled to fit.
    QPixmap pixmap(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        auto file = files.lowerBound(std::max(size.width(), size.height()));
        if (file == files.cend())
            file = std::prev(file);
        const QPixmap image(file.value());
        return image.width() <= size.width() && image.height() <= size.height()
                ? image
                : image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }

    // Largest first: X11 reads every size in this order, and the memory the largest took
    // is then taken again by the smaller ones, where the other way round the process
    // ended its start-up a third of a megabyte larger.
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (int width : files.keys())
            sizes.prepend(QSize(width, width));
        return sizes;
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }

    QIconEngine *clone() const override { return new IconFiles(*this); }

private:
    // By width: the images are square.
    QMap<int, QString> files;
};

} // namespace

TForm::TForm(const Props &props) : designedPlace(props.left, props.top)
{
    // A window of one size has nothing to maximize to; minimize and close stay.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowTitle(props.caption);
    setWindowIcon(QIcon(new IconFiles(props.icon)));
    // Only the installed families: each missing one costs a font fallback search.
    // One list of them, as hasFamily would run fontconfig's alias rules for each name.
    const QStringList available = QFontDatabase::families();
    QStringList installed;
    for (const QString &family : props.fontFamilies) {
        if (available.contains(family, Qt::CaseInsensitive))
            installed.append(family);
    }
    QFont font;
    font.setFamilies(installed);
    font.setPixelSize(props.fontPixelSize);
    font.setStyleHint(QFont::SansSerif);
    setFont(font);

    setAcceptDrops(true);

    auto *area = new QWidget(this);
    area->setFixedSize(props.clientWidth, props.clientHeight);
    setCentralWidget(area);
}

// A place set just before the window is made counts as its frame's; one set
// earlier is lost to the layout's sizing, which Qt takes as a client placement.
// The frame's size is unknown then, so the window is fitted by its own size,
// and fitted again as a whole once it has its frame.
void TForm::setVisible(bool visible)
{
    if (visible && !testAttribute(Qt::WA_WState_Created)) {
        // The size the layout fixes, which Qt would give the window only as it shows it.
        layout()->activate();
        move(fittedPlace());
    }
    QMainWindow::setVisible(visible);
}

void TForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // A spontaneous show is the window manager restoring the window, not the form being shown.
    if (!event->spontaneous()) {
        // Qt hands the window its geometry once this returns. A system that frames windows
        // itself knows the frame by then; a window manager tells it later, with a move.
        QMetaObject::invokeMethod(this, &TForm::fitFrame, Qt::QueuedConnection);
        QMetaObject::invokeMethod(this, [this] { OnShow(); }, Qt::QueuedConnection);
    }
}

void TForm::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    fitFrame();
}

// The frame, not the client area, goes to its place: the frame's place in screen
// pixels is then the place times the scale, however its border rounds in logical
// ones, and the result does not depend on when the frame became known.
void TForm::fitFrame()
{
    if (!awaitingFrame)
        return;
    QWindow *window = windowHandle();
    const QMargins frame = window ? window->frameMargins() : QMargins();
    // A frame the window manager is still building may come with negative borders.
    const bool framed = !frame.isNull() && frame.left() >= 0 && frame.top() >= 0 && frame.right() >= 0
                        && frame.bottom() >= 0;
    if (!framed || !window->isVisible())
        return;
    awaitingFrame = false;
    window->setFramePosition(fittedPlace());
}

QPoint TForm::fittedPlace() const
{
    QScreen *screen = QGuiApplication::screenAt(designedPlace);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return fitInside(QRect(designedPlace, frameGeometry().size()), screen->availableGeometry());
}

bool TForm::CloseQuery()
{
    bool CanClose = true;
    return OnCloseQuery(CanClose) && CanClose;
}

void TForm::closeQueried()
{
    closeAgreed = true;
    close();
}

void TForm::closeEvent(QCloseEvent *event)
{
    if (closeAgreed || CloseQuery())
        event->accept();
    else
        event->ignore();
}

namespace {

// The local files a drag carries; none when it carries anything else as well.
QStringList droppedFiles(const QMimeData *data)
{
    QStringList files;
    for (const QUrl &url : data->urls()) {
        if (!url.isLocalFile())
            return {};
        files.append(url.toLocalFile());
    }
    return files;
}

} // namespace

// Taken as a copy whatever the source proposes: a file manager removes a file it
// moved, and an opened file stays where it is.
void TForm::dragEnterEvent(QDragEnterEvent *event)
{
    dragMoveEvent(event);
}

void TForm::dragMoveEvent(QDragMoveEvent *event)
{
    if (droppedFiles(event->mimeData()).isEmpty() || !(event->possibleActions() & Qt::CopyAction)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void TForm::dropEvent(QDropEvent *event)
{
    const QStringList files = droppedFiles(event->mimeData());
    if (files.isEmpty() || !(event->possibleActions() & Qt::CopyAction))
        return;
    event->setDropAction(Qt::CopyAction);
    event->accept();
    QMetaObject::invokeMethod(this, [this, files] { OnDropFiles(files); }, Qt::QueuedConnection);
}

QPoint fitInside(const QRect &frame, const QRect &area)
{
    const int x = std::max(std::min(frame.x(), area.x() + area.width() - frame.width()), area.x());
    const int y = std::max(std::min(frame.y(), area.y() + area.height() - frame.height()), area.y());
    return {x, y};
}

void TForm::finishCreate()
{
    // The menu bar sits above the client area, so the window is the client
    // area plus the menu bar, and stays that size.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    OnCreate();
}
