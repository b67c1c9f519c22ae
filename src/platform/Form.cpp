#include "Form.h"

#include <QFontDatabase>
#include <QLayout>

TForm::TForm(const Props &props)
{
    setWindowTitle(props.caption);
    // Only the installed families: each missing one costs a font fallback search.
    QStringList installed;
    for (const QString &family : props.fontFamilies) {
        if (QFontDatabase::hasFamily(family))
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
