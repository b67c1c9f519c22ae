// The entry box's model without a widget: a screen reader keeps its own copy
// of the text from what the model announces, so every announcement must say
// exactly what was removed where and what came in its place.
#include "Steps.h"
#include "TestMain.h"

#include "widgets/lineedit/LineEditModel.h"


namespace {

// Plays steps on the model:
//   type TEXT          one typed step a code point, as keys arrive
//   select ANCHOR CURSOR, replace FROM TO TEXT, setText TEXT, preedit TEXT,
//   commitPreedit, clear, undo, redo, cut, paste
void play(LineEditModel &model, const QStringList &steps)
{
    // setText, clear, undo and redo are not added below, so they have to come from editingSteps().
    StepActions actions = editingSteps(model);
    actions.insert({
        {QStringLiteral("type"),
         [&model](const QString &text) {
             for (const char32_t codePoint : text.toUcs4()) {
                 // The selection is read again for each code point, because the replacement before
                 // it has moved the cursor. Going by code points keeps a surrogate pair in one
                 // replacement.
                 const auto [from, to] = model.selection();
                 model.replace(from, to, QString::fromUcs4(&codePoint, 1), true);
             }
         }},
        {QStringLiteral("select"),
         [&model](const QString &ends) {
             model.setSelection(ends.section(u' ', 0, 0).toInt(), ends.section(u' ', 1, 1).toInt());
         }},
        {QStringLiteral("replace"),
         [&model](const QString &change) {
             // The second number is an end, not a length: "2 4 XYZ" turns "abcdef" into "abXYZef".
             // The text is everything after the second space, so it may hold spaces itself.
             model.replace(change.section(u' ', 0, 0).toInt(), change.section(u' ', 1, 1).toInt(),
                           change.section(u' ', 2));
         }},
        {QStringLiteral("preedit"),
         [&model](const QString &text) { model.setPreedit(text, int(text.size()), true, {}); }},
        {QStringLiteral("commitPreedit"), [&model](const QString &) { model.commitPreedit(); }},
        {QStringLiteral("cut"), [&model](const QString &) { model.cut(); }},
        {QStringLiteral("paste"), [&model](const QString &) { model.paste(); }},
    });
    playSteps(steps, actions);
}

} // namespace

class TestLineEditModel : public QObject
{
    Q_OBJECT

private slots:
    void announcementsRetellEveryChange_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("after");
        QTest::newRow("typing, undone and redone") << "ab" << QStringList{"type xyz", "undo", "redo"} << "abxyz";
        QTest::newRow("typing over a selection, undone")
            << "abcdef" << QStringList{"select 1 4", "type XY", "undo"} << "abcdef";
        QTest::newRow("a new text") << "old text" << QStringList{"setText new"} << "new";
        // The undo after setText must find nothing, or "xyz" would give way to an earlier text.
        QTest::newRow("a new text after edits") << "ab" << QStringList{"type c", "setText xyz", "undo"} << "xyz";
        QTest::newRow("everything removed, undone and redone") << "abc" << QStringList{"clear", "undo", "redo"} << "";
        QTest::newRow("everything replaced, undone") << "abc" << QStringList{"replace 0 3 XY", "undo"} << "abc";
        QTest::newRow("a replacement in the middle, undone and redone")
            << "abcdef" << QStringList{"replace 2 4 XYZ", "undo", "redo"} << "abXYZef";
        QTest::newRow("a composition committed over a selection")
            << "abcd" << QStringList{"select 1 3", "preedit にほん", "commitPreedit"} << "aにほんd";
        QTest::newRow("a composition dropped by a new text") << "ab" << QStringList{"preedit に", "setText x"} << "x";
        QTest::newRow("cut and pasted elsewhere")
            << "abcdef" << QStringList{"select 0 2", "cut", "select 4 4", "paste"} << "cdefab";
        // The text goes "abc", "ab", "abd"; the redo finds nothing, the first undo gives "ab" and
        // the second has nothing left to take back.
        QTest::newRow("an edit after undo drops the redo")
            << "ab" << QStringList{"type c", "undo", "type d", "redo", "undo", "undo"} << "ab";
        // One undo takes back all three typed characters and must leave the same emoji that stood
        // there before.
        QTest::newRow("Japanese and a surrogate pair typed and undone")
            << u"\U0001F600"_qs << QStringList{u"type 日本\U0001F600"_qs, "undo"} << u"\U0001F600"_qs;
    }

    void announcementsRetellEveryChange()
    {
        QFETCH(QString, before);
        QFETCH(QStringList, steps);
        QFETCH(QString, after);
        LineEditModel model;
        model.setText(before);
        // The copy is taken and the signal connected after the first setText(), so the listener
        // starts level with the model, as a reader does that arrives late.
        QString retold = model.text();
        QStringList wrong;
        connect(&model, &LineEditModel::textChanged, &model,
                [&](qsizetype at, const QString &removed, const QString &inserted) {
                    // mid() gives a shorter string near the end, so an announcement that removes
                    // more than is there is caught too. Mismatches are collected because a failing
                    // QVERIFY in the lambda would leave only the lambda.
                    if (at < 0 || retold.mid(at, removed.size()) != removed)
                        wrong.append(QStringLiteral("%1 at %2 is not in \"%3\"").arg(removed).arg(at).arg(retold));
                    // Given 2, "cd" and "XYZ", a copy of "abcdef" becomes "abXYZef".
                    retold.replace(at, removed.size(), inserted);
                });
        play(model, steps);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
        // Catches a change that was never announced, which the checks in the listener cannot
        // notice. The next comparison catches a model that announces faithfully but edits wrongly.
        QCOMPARE(retold, model.text());
        QCOMPARE(model.text(), after);
    }
};

KELMORA_TEST_MAIN(TestLineEditModel)
#include "tst_lineeditmodel.moc"
