#pragma once

#include <QString>
#include <QStringList>

// What the main window says and asks; every piece is written once, in Unit1Messages.cpp.
// The table's own refusals are the table's (table/TableMessages.h).
namespace Unit1Messages {

QString version();

// A question and its buttons, left to right.
struct Question
{
    QString text;
    QStringList buttons;
};
enum { Yes, No };
Question replaceFile(const QString &fileName);
enum { Save, DontSave, Cancel };
Question saveChanges();
enum { Load, Keep, Delete };
Question loadRecoveryCopy(const QString &description);

enum { Convert, AsItIs, CancelLoad };
Question lineFeeds();
Question utf8File();
QString title(const QString &fileName, bool changed, const QString &program);
QString dropOneFile(qsizetype dropped);
QString dropFolder(const QString &folder);
QString notFound();
// The entry box's description for a screen reader: the cell it fills.
QString entryBoxCell(int ACol, int ARow);

} // namespace Unit1Messages
