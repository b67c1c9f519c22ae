#include "Form.h"

#include <QCloseEvent>
#include <QDir>
#include <QFontDatabase>
#include <QIcon>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QShowEvent>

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

    auto *area = new QWidget(this);
    area->setFixedSize(props.clientWidth, props.clientHeight);
    setCentralWidget(area);
}

// A place set just before the window is made counts as its frame's; one set
// earlier is lost to the layout's sizing, which Qt takes as a client placement.
void TForm::setVisible(bool visible)
{
    if (visible && !testAttribute(Qt::WA_WState_Created))
        move(designedPlace);
    QMainWindow::setVisible(visible);
}

void TForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // The window exists now but is not yet on screen.
    placeFrame();
    // A spontaneous show is the window manager restoring the window, not the form being shown.
    if (!event->spontaneous())
        QMetaObject::invokeMethod(this, [this] { OnShow(); }, Qt::QueuedConnection);
}

void TForm::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    if (awaitingFrame && frameGeometry() != geometry()) {
        awaitingFrame = false;
        placeFrame();
    }
}

void TForm::placeFrame()
{
    QScreen *screen = QGuiApplication::screenAt(designedPlace);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QPoint place = fitInside(QRect(designedPlace, frameGeometry().size()), screen->availableGeometry());
    if (place != pos())
        move(place);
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
