// The program's application object and a form that runs one file operation beside it, for
// tst_termination to end with a signal:
//   termination_driver wait             prints "ready" once it waits for nothing but the user
//   termination_driver save FILE BYTES  saves BYTES x's to FILE
//   termination_driver load FILE        reads FILE to its end
// A save or a load prints "working" as it starts and "done" once it has ended, then quits.
#include "base/Exceptions.h"
#include "io/TextFile.h"
#include "widgets/Application.h"
#include "widgets/Form.h"

#include <QTimer>

#include <cstdio>

namespace {

void say(const char *line)
{
    std::puts(line);
    std::fflush(stdout);
}

class Window : public TForm
{
public:
    Window() : TForm({ .left = 0, .top = 0, .clientWidth = 200, .clientHeight = 100, .caption = {}, .icon = {},
                       .fontFamilies = {}, .fontPixelSize = 12 })
    {
        finishCreate();
    }
};

void work(const QStringList &arguments, FileProgress &progress)
{
    TextFile file(arguments[2], { .progress = &progress });
    if (arguments[1] == u"save") {
        file.rewrite();
        file.write(QByteArray(arguments[3].toLongLong(), 'x'));
    } else {
        file.openForReading();
        while (file.readLine(',', 7) != QByteArrayList { QByteArray() }) { }
    }
    file.close();
}

} // namespace

int main(int argc, char *argv[])
{
    TApplication app(argc, argv);
    Window *window = nullptr;
    Application->CreateForm(window);
    const QStringList arguments = app.arguments();
    const bool known = (arguments.size() == 2 && arguments[1] == u"wait")
                       || (arguments.size() == 4 && arguments[1] == u"save")
                       || (arguments.size() == 3 && arguments[1] == u"load");
    if (!known) {
        std::fputs("usage: termination_driver wait | save FILE BYTES | load FILE\n", stderr);
        return 2;
    }
    QTimer::singleShot(0, window, [&] {
        if (arguments[1] == u"wait") {
            say("ready");
            return;
        }
        say("working");
        try {
            window->RunFileWork([&](FileProgress &progress) { work(arguments, progress); });
        } catch (const Exception &e) {
            std::fprintf(stderr, "%s\n", e.what());
        }
        say("done");
        QCoreApplication::exit(0);
    });
    return Application->Run();
}
