#include "widgets/Form.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QDir>
#include <QFontDatabase>
#include <QIcon>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>

#include <algorithm>

TForm::TForm(const Props &props) : designedPlace(props.left, props.top)
{
    setWindowTitle(props.caption);
    QIcon icon;
    for (const QFileInfo &file : QDir(props.icon).entryInfoList(QDir::Files))
        icon.addFile(file.filePath());
    setWindowIcon(icon);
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
