#include "Application.h"

#include "Event.h"
#include "Exceptions.h"
#include "Form.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>

TApplication *Application = nullptr;

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("kelmora"));
    setDesktopFileName(QStringLiteral("kelmora"));
    // Qt's own texts (the file dialogs, the entry box's menu) in the user's language.
    auto *translator = new QTranslator(this);
    if (translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(translator);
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

static void showBox(QMessageBox::Icon icon, const QString &text)
{
    // X11 shows the executable's name for an empty caption, so always set it.
    QMessageBox box(icon, Application ? Application->Title : QString(), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

void TApplication::ShowException(const QString &message)
{
    showBox(QMessageBox::Critical, message);
}

void ShowMessage(const QString &text)
{
    showBox(QMessageBox::NoIcon, text);
}

void ErrorGuard::run(const std::function<void()> &action)
{
    try {
        action();
    } catch (const EAbort &) {
    } catch (const Exception &e) {
        Application->ShowException(e.Message);
    } catch (const std::bad_alloc &) {
        Application->ShowException(QStringLiteral("メモリが不足しています。"));
    } catch (const std::exception &e) {
        Application->ShowException(QString::fromLocal8Bit(e.what()));
    }
}
