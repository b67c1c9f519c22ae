// The main window as it was designed: every position, size, caption, width,
// shortcut and event binding of Form1, in one place.
#include "Unit1.h"

// Builds the widgets first, then the menu and dialogs, then the event bindings, as each binding
// goes through a pointer set earlier. Bounds are left, top, width and height in the client area:
// the grid starts at 38 and is 413 high, so it ends at 451, the client height, and the two numbers
// must change together to keep that fit.
TForm1::TForm1()
    : TForm({.left = 249, .top = 199, .clientWidth = 578, .clientHeight = 451,
             .caption = QStringLiteral("Kelmora"),
             .icon = QStringLiteral(":/icons"),
             .fontFamilies = {QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"),
                              QStringLiteral("Noto Sans CJK JP"), QStringLiteral("IPAPGothic"),
                              QStringLiteral("VL PGothic"), QStringLiteral("sans-serif")},
             .fontPixelSize = 12})
{
    // Created in tab order: the grid, the entry box, the button.
    hyou = new TStringGrid({.bounds = {0, 38, 578, 413},
                            .colCount = 8, .rowCount = 100,
                            .defaultColWidth = 16, .defaultRowHeight = 16,
                            .colWidths = {16, 206, 53, 59, 112, 35, 35, 34}},
                           client());
    // The top strip is tight: the box ends at 16 + 193 = 209, the button runs from 224 to 265, and
    // the find box from 272 to 576 of 578.
    Edit = new TEdit({16, 8, 193, 20}, client());
    button = new TButton({224, 8, 41, 20}, QStringLiteral("入力"), client());
    hyou->setAccessibleName(QStringLiteral("落札商品の表"));
    Edit->setAccessibleName(QStringLiteral("セルの内容"));
    button->setAccessibleDescription(QStringLiteral("入力欄の文字列を表の選択中のセルに入力します"));

    MainMenu1 = new TMainMenu(this);
    File1 = MainMenu1->add(QStringLiteral("ファイル(&F)"));
    S1 = File1->add(QStringLiteral("セーブ(&S)"), Qt::CTRL | Qt::Key_S);
    L1 = File1->add(QStringLiteral("ロード(&L)"), Qt::CTRL | Qt::Key_L);
    N1 = File1->add(QStringLiteral("-"));
    Exit1 = File1->add(QStringLiteral("終了(&X)"));
    Edit1 = MainMenu1->add(QStringLiteral("編集(&E)"));
    U1 = Edit1->add(QStringLiteral("元に戻す(&U)"), Qt::CTRL | Qt::Key_Z);
    R1 = Edit1->add(QStringLiteral("やり直し(&R)"), Qt::CTRL | Qt::Key_Y);
    R1->addSecondaryShortCut(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
    N2 = Edit1->add(QStringLiteral("-"));
    T1 = Edit1->add(QStringLiteral("切り取り(&T)"), Qt::CTRL | Qt::Key_X);
    C1 = Edit1->add(QStringLiteral("コピー(&C)"), Qt::CTRL | Qt::Key_C);
    P1 = Edit1->add(QStringLiteral("貼り付け(&P)"), Qt::CTRL | Qt::Key_V);
    // A bare Delete key, so L2Click has to tell by InEntryBox whether text or cells are meant.
    L2 = Edit1->add(QStringLiteral("削除(&L)"), Qt::Key_Delete);
    N3 = Edit1->add(QStringLiteral("-"));
    F1 = Edit1->add(QStringLiteral("検索(&F)..."), Qt::CTRL | Qt::Key_F);
    N4 = Edit1->add(QStringLiteral("次を検索(&N)"), Qt::Key_F3);
    V2 = Edit1->add(QStringLiteral("前を検索(&V)"), Qt::SHIFT | Qt::Key_F3);
    Help1 = MainMenu1->add(QStringLiteral("ヘルプ(&H)"));
    V1 = Help1->add(QStringLiteral("バージョン(&V)"));

    DLoad = new TOpenDialog(this);
    DSave = new TSaveDialog(this);
    // Right of the entry box and the button, over no cell.
    DFind = new TFindDialog({272, 6, 304, 24}, client());

    // Only attached here: FormCreate fills the header cells and connects Table's signals, so until
    // it has run a change to Table does not reach the grid.
    OnCreate.bind(this, &TForm1::FormCreate);
    OnShow.bind(this, &TForm1::FormShow);
    OnCloseQuery.bind(this, &TForm1::FormCloseQuery);
    OnDropFiles.bind(this, &TForm1::FormDropFiles);
    hyou->OnKeyPress.bind(this, &TForm1::hyouKeyPress);
    // Moving to another cell puts that cell's text in the entry box, so text not yet stored is
    // dropped.
    hyou->OnSelectCell.bind(this, &TForm1::hyouSelectCell);
    hyou->OnEditCell.bind(this, &TForm1::hyouEditCell);
    hyou->OnStartTyping.bind(this, &TForm1::hyouStartTyping);
    Edit->OnKeyPress.bind(this, &TForm1::EditKeyPress);
    // Enter in the entry box calls buttonClick too, so both ways of storing pass CheckStorable.
    button->OnClick.bind(this, &TForm1::buttonClick);
    S1->OnClick.bind(this, &TForm1::S1Click);
    L1->OnClick.bind(this, &TForm1::L1Click);
    Exit1->OnClick.bind(this, &TForm1::Exit1Click);
    Edit1->OnUpdate.bind(this, &TForm1::Edit1Update);
    U1->OnClick.bind(this, &TForm1::U1Click);
    R1->OnClick.bind(this, &TForm1::R1Click);
    T1->OnClick.bind(this, &TForm1::T1Click);
    C1->OnClick.bind(this, &TForm1::C1Click);
    P1->OnClick.bind(this, &TForm1::P1Click);
    L2->OnClick.bind(this, &TForm1::L2Click);
    F1->OnClick.bind(this, &TForm1::F1Click);
    N4->OnClick.bind(this, &TForm1::N4Click);
    V2->OnClick.bind(this, &TForm1::V2Click);
    DFind->OnFind.bind(this, &TForm1::DFindFind);
    DFind->OnClose.bind(this, &TForm1::DFindClose);
    V1->OnClick.bind(this, &TForm1::V1Click);

    // Stays last: handlers such as FormCreate use hyou, Edit and Table, so every widget and
    // binding must be in place first.
    finishCreate();
}
