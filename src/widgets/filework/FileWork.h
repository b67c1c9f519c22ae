#pragma once

#include "io/FileProgress.h"

#include <functional>

// Runs work, which reads or writes files, on a worker thread while the
// application waits for it: nothing the user does reaches its windows, menus or
// shortcuts meanwhile, and a close waits. After half a second a progress window
// over the main window shows what the work reports to its FileProgress and
// offers Cancel where the work allows it. What work throws is thrown here.
void RunFileWork(const std::function<void(FileProgress &)> &work);

// Returns once no file work runs, the application answering meanwhile: for what
// must not cut a save short, such as the end of the desktop session.
void WaitForFileWork();
