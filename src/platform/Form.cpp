#include "Form.h"

#include <QLayout>

TForm::TForm(const Props &props)
{
    setWindowTitle(props.caption);
    QFont font;
    font.setFamilies(props.fontFamilies);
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

void place(QWidget *control, const TBounds &bounds)
{
    control->setGeometry(bounds.left, bounds.top, bounds.width, bounds.height);
}
