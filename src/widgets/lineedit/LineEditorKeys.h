#pragma once

class LineEditModel;
class QKeyEvent;

// The keys a line editor answers: moves, typing, Backspace and Delete, and the
// standard keys for the clipboard, undo and select all.

// Whether the key is one of them, so that the editor keeps it even when the
// window has it as a shortcut.
bool isLineEditorKey(const QKeyEvent *event);

// Does what the key does to the model; false, changing nothing, for any other key.
bool pressLineEditorKey(LineEditModel &model, const QKeyEvent *event);
