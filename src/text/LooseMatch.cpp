#include "text/LooseMatch.h"

#include "text/CodePage.h"

namespace {

// Compatibility composition folds the width forms (half-width katakana with
// their sound marks included) into one; case folding then takes letters of
// every width alike.
QString folded(QString text)
{
    text.replace(u'\\', u'\u00A5');
    return text.normalized(QString::NormalizationForm_KC).toCaseFolded();
}

} // namespace

LooseMatch::LooseMatch(QStringView sought) : sought(folded(sought.toString()))
{
}

bool LooseMatch::foundIn(QByteArrayView cell) const
{
    return !sought.isEmpty() && folded(CodePage932::toShown(cell)).contains(sought);
}
