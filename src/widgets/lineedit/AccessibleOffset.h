#pragma once

#include <QtGlobal>

#include <algorithm>
#include <limits>

// A text position as accessibility names it: an int, so positions past what
// one holds are named by the largest.
inline int accessibleOffset(qsizetype position)
{
    return int(std::min<qsizetype>(position, std::numeric_limits<int>::max()));
}
