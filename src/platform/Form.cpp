#include "Form.h"

#include <QFontDatabase>
#include <QLayout>
#include <QShowEvent>

TForm::TForm(const Props &props)
{
    setWindowTitle(props.caption);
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
    move(props.left, props.top);
}

void TForm::finishCreate()
{
    // The menu bar sits above the client area, so the window is the client
    // area plus the menu bar, and stays that size.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    OnCreate();
}

void TForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // A spontaneous show is the window manager restoring the window, not the form being shown.
    if (!event->spontaneous())
        QMetaObject::invokeMethod(this, [this] { OnShow(); }, Qt::QueuedConnection);
}

void place(QWidget *control, const TBounds &bounds)
{
    control->setGeometry(bounds.left, bounds.top, bounds.width, bounds.height);
}
