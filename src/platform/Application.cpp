#include "Application.h"

#include "Form.h"
#include "LineEditorAccessible.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>

TApplication *Application = nullptr;

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    // The desktop entry is named after the executable, as Qt names the application by default.
    setDesktopFileName(applicationName());
    // Qt's own texts (the file dialogs, the entry box's menu) in the user's language.
    auto *translator = new QTranslator(this);
    if (translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(translator);
    LineEditorAccessible::install();
    Application = this;
}

TApplication::~TApplication()
{
    mainForm.reset();
    Application = nullptr;
}

int TApplication::Run()
{
    mainForm->show();
    return exec();
}

QWidget *TApplication::MainForm() const
{
    return mainForm.get();
}

static void showBox(QMessageBox::Icon icon, const QString &text)
{
    // Right after a dialog closes no window may be active yet; the box still
    // belongs over the main window and shows its icon.
    QWidget *parent = QApplication::activeWindow();
    if (!parent && Application)
        parent = Application->MainForm();
    // X11 shows the executable's name for an empty caption, so always set it.
    QMessageBox box(icon, Application ? Application->Title : QString(), text, QMessageBox::Ok, parent);
    box.exec();
}

void TApplication::ShowException(const QString &message)
{
    showBox(QMessageBox::Critical, message);
}

int ParamCount()
{
    return int(QCoreApplication::arguments().size()) - 1;
}

QString ParamStr(int index)
{
    return QCoreApplication::arguments().value(index);
}

void ShowMessage(const QString &text)
{
    showBox(QMessageBox::NoIcon, text);
}
