#pragma once

#include <QtGlobal>

// The most the program takes from an input that does not give its size before
// it is read: a pipe, a device, the clipboard. A sales table is kilobytes and
// the largest the benchmarks try is 64 MiB, so an input that goes on past this
// holds no table (/dev/zero, a stuck program at the other end of a pipe, a
// clipboard of some other data), and taking it whole would take the memory the
// rest of the system needs.
constexpr qint64 MaxUnsizedInput = 128 * 1024 * 1024;
