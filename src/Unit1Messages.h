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

QString utf8File();
QString dropOneFile(qsizetype dropped);
QString dropFolder(const QString &folder);
QString notFound();

} // namespace Unit1Messages
