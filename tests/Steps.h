#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QTest>

#include <functional>

// Steps written as "verb argument" are played through the action their verb
// names, which gets the rest of the step (empty without one). A step whose verb
// has no action goes whole to otherwise, and fails the test without it.
using StepActions = QHash<QString, std::function<void(const QString &argument)>>;

inline void playSteps(const QStringList &steps, const StepActions &actions,
                      const std::function<void(const QString &step)> &otherwise = {})
{
    for (const QString &step : steps) {
        const qsizetype space = step.indexOf(u' ');
        if (const auto action = actions.constFind(step.left(space)); action != actions.cend())
            (*action)(space < 0 ? QString() : step.sliced(space + 1));
        else if (otherwise)
            otherwise(step);
        else
            QFAIL(qPrintable("unknown step: " + step));
        // A failed check returns only from its own step.
        if (QTest::currentTestFailed())
            return;
    }
}

// What every text editor takes: setText TEXT, clear, undo, redo.
template <class Editor>
StepActions editingSteps(Editor &editor)
{
    return {
        {QStringLiteral("setText"), [&editor](const QString &text) { editor.setText(text); }},
        {QStringLiteral("clear"), [&editor](const QString &) { editor.clear(); }},
        {QStringLiteral("undo"), [&editor](const QString &) { editor.undo(); }},
        {QStringLiteral("redo"), [&editor](const QString &) { editor.redo(); }},
    };
}
