#pragma once

// Answers to the program's message boxes, as a user gives them, for widget
// tests.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <functional>

// A caption as it reads, without its "(&X)".
inline QString withoutAccelerator(QString caption)
{
    return caption.remove(QRegularExpression(QStringLiteral("\\(&.\\)$")));
}

// A question box as the user met it.
struct Question
{
    QString caption, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    QString defaultButton, escapeButton;
};

// Answers every message box in turn with the next planned answer: a button's caption
// without its "(&X)", or the key "Enter" or "Escape". A box past the plan is noted and
// escaped, so that asked holds everything the user was asked. beforeAnswer runs just
// before each answer, to get ready for the dialog it opens.
class Questions
{
public:
    explicit Questions(QStringList answers, std::function<void(const QString &)> beforeAnswer = {})
    {
        QObject::connect(&poll, &QTimer::timeout, [this, answers, beforeAnswer] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || box == answering)
                return;
            answering = box;
            Question question {box->windowTitle(), box->text(), box->icon(), {}, {}, {}};
            for (QAbstractButton *button : box->buttons()) {
                question.buttons << button->text();
                if (button == box->defaultButton())
                    question.defaultButton = button->text();
                if (button == box->escapeButton())
                    question.escapeButton = button->text();
            }
            const QString answer = answers.value(asked.size(), QStringLiteral("Escape"));
            asked << question;
            if (beforeAnswer)
                beforeAnswer(answer);
            if (answer == u"Enter" || answer == u"Escape") {
                QTest::keyClick(box, answer == u"Enter" ? Qt::Key_Return : Qt::Key_Escape);
                return;
            }
            for (QAbstractButton *button : box->buttons()) {
                if (withoutAccelerator(button->text()) == answer) {
                    button->click();
                    return;
                }
            }
            box->reject();
            QFAIL(qPrintable(QStringLiteral("no button %1").arg(answer)));
        });
        poll.start(10);
    }

    QList<Question> asked;

private:
    QTimer poll;
    QPointer<QMessageBox> answering;
};

// A question of the program's: its caption, its warning icon, words it says, and its buttons.
inline void verifyQuestion(const Question &asked, const QString &says, const QStringList &buttons,
                           const QString &defaultButton, const QString &escapeButton)
{
    QCOMPARE(asked.caption, QStringLiteral("Kelmora"));
    QCOMPARE(asked.icon, QMessageBox::Warning);
    QVERIFY2(asked.text.contains(says), qPrintable(asked.text));
    QCOMPARE(asked.buttons, buttons);
    QCOMPARE(asked.defaultButton, defaultButton);
    QCOMPARE(asked.escapeButton, escapeButton);
}
