#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Looks for a text in code page 932 cell texts as Japanese users expect: letter
// case and the full-width and half-width forms of a character do not count, so
// ＡＢＣ, ABC and abc are one text, as are ｱｲｳ and アイウ, ｶﾞ and ガ, and １２ and 12.
// The byte 5C is the yen sign it shows as; ¥, ￥ and \ all find it.
class LooseMatch
{
public:
    explicit LooseMatch(QStringView sought);

    bool isEmpty() const { return sought.isEmpty(); }
    // Whether the cell text holds the sought text; an empty one is in no cell.
    bool foundIn(QByteArrayView cell) const;

private:
    QString sought;
};
