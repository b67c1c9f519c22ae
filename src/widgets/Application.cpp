#include "widgets/Application.h"

#include "widgets/Form.h"
#include "widgets/filework/EndRequests.h"
#include "widgets/lineedit/LineEditorAccessible.h"

#include <QAccessibleWidget>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QSessionManager>
#include <QTranslator>

TApplication *Application = nullptr;

namespace {

QString title()
{
    return Application ? Application->Title : QString();
}

// A modal box with the application's Title as caption (X11 shows the
// executable's name for an empty one), over the main window.
class Box : public QMessageBox
{
public:
    Box(Icon icon, const QString &text, StandardButtons buttons)
        : QMessageBox(icon, title(), text, buttons, ownerWindow())
    { }

private:
    // Right after a dialog closes no window may be active yet; the box still
    // belongs over the main window and shows its icon.
    static QWidget *ownerWindow()
    {
        QWidget *parent = QApplication::activeWindow();
        return parent || !Application ? parent : Application->MainForm();
    }
};

// Qt presents every message box to a reader as an alert, which readers call a
// warning; a box that tells rather than warns is a dialog, named so. Its text is
// its description: readers skip a label of fewer than three words, and Japanese
// has no spaces.
class TellingBox : public Box
{
    Q_OBJECT

public:
    TellingBox(Icon icon, const QString &name, const QString &text) : Box(icon, text, Ok)
    {
        setAccessibleName(name);
        setAccessibleDescription(text);
    }

    static QAccessibleInterface *accessible(const QString &className, QObject *object)
    {
        if (className != QLatin1StringView(staticMetaObject.className()))
            return nullptr;
        return new QAccessibleWidget(static_cast<TellingBox *>(object), QAccessible::Dialog);
    }
};

} // namespace

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv), argCount(argc), argValues(argv)
{
    // The desktop entry is named after the executable, as Qt names the application by default.
    setDesktopFileName(applicationName());
    // Qt's own texts (the file dialogs, the entry box's menu) in the user's language.
    auto *translator = new QTranslator(this);
    if (translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(translator);
    LineEditorAccessible::install();
    QAccessible::installFactory(TellingBox::accessible);
    // Qt brings the desktop's end of session (WM_QUERYENDSESSION on Windows) here.
    connect(this, &QGuiApplication::commitDataRequest, this, &TApplication::commitData);
    // Asked to end by the system (a signal, a console's Ctrl+C), the program ends as it would
    // have at once, without a question; only a save or load under way finishes first, or stops
    // where Cancel could stop it.
    endRequests = std::make_unique<EndRequests>([this](const EndRequests::End &end) {
        if (mainForm)
            mainForm->fileWork().endAfter(end);
        else
            end();
    });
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

// The session ends as the main window closes: once the form agrees it closes, so
// that the quitting that follows does not ask again. A save or load under way
// finishes first. A session manager that allows no questions ends the session
// regardless.
void TApplication::commitData(QSessionManager &manager)
{
    if (mainForm)
        mainForm->fileWork().wait();
    if (!mainForm || !mainForm->isVisible() || !manager.allowsInteraction())
        return;
    if (mainForm->CloseQuery())
        mainForm->closeQueried();
    else
        manager.cancel();
    manager.release();
}

void TApplication::ShowException(const QString &message)
{
    TellingBox(QMessageBox::Critical, QStringLiteral("エラー"), message).exec();
}

void ShowMessage(const QString &text)
{
    TellingBox(QMessageBox::NoIcon, title(), text).exec();
}

int AskWarning(const QString &text, const QStringList &buttons, int defaultButton, int escapeButton)
{
    Box box(QMessageBox::Warning, text, QMessageBox::NoButton);
    // One role for all keeps them in the given order on every desktop.
    QList<QPushButton *> shown;
    for (const QString &caption : buttons)
        shown.append(box.addButton(caption, QMessageBox::ActionRole));
    box.setDefaultButton(shown.at(defaultButton));
    box.setEscapeButton(shown.at(escapeButton));
    box.exec();
    // A box closed by the program has no clicked button.
    const qsizetype chosen = shown.indexOf(box.clickedButton());
    return chosen < 0 ? escapeButton : int(chosen);
}

#include "Application.moc"
