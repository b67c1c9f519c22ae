#pragma once

#include <QApplication>
#include <QString>
#include <QStringList>

#include <memory>

class EndRequests;
class QSessionManager;
class TForm;

// The application object: its Title captions every message box, it owns the
// main window and shows the error box for any exception a handler lets out.
class TApplication : public QApplication
{
public:
    TApplication(int &argc, char **argv);
    ~TApplication() override;

    template <class Form>
    void CreateForm(Form *&reference)
    {
        auto form = std::make_unique<Form>();
        reference = form.get();
        mainForm = std::move(form);
    }

    // Shows the main window and runs the message loop until it closes.
    int Run();

    QWidget *MainForm() const;

    void ShowException(const QString &message);

    QString Title;

private:
    void commitData(QSessionManager &manager);

    std::unique_ptr<TForm> mainForm;
    std::unique_ptr<EndRequests> endRequests;
    // As main got them, read each time: file names on the command line are the system's bytes.
    int &argCount;
    char **const argValues;

    friend int ParamCount();
    friend QString ParamStr(int index);
};

extern TApplication *Application;

// The command line: ParamStr(0) is the program, ParamStr(1) to ParamStr(ParamCount()) its
// arguments; an index past them gives an empty string.
int ParamCount();
QString ParamStr(int index);

// A plain modal box with the application's Title as caption, no icon, one OK button.
void ShowMessage(const QString &text);

// A modal question with the application's Title as caption and a warning icon, its
// buttons captioned as given from left to right. Returns the index of the button
// chosen; Enter chooses defaultButton, Escape and the close box escapeButton.
int AskWarning(const QString &text, const QStringList &buttons, int defaultButton, int escapeButton);
