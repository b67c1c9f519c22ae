/*
 * Turns column numbers 1 to 7 into headers; column 2 gives 落札価格.
 */
#include "table/TableShape.h"

QString ColumnHeader(int ACol)
{
    static const char16_t *const headers[] = {u"商品名", u"落札価格", u"落札者ID", u"落札者メールアドレス",
                                              u"連絡", u"振込", u"発送"};
    return QString::fromUtf16(headers[ACol - 1]);
}
