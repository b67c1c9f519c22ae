#pragma once

#include <QDialog>
#include <QTimer>

class QLabel;
class QProgressBar;
class QPushButton;
class SharedProgress;

// The window that shows how far a file operation on a worker thread has got.
// It offers Cancel only while the operation allows it; then Escape and the
// close box cancel too, otherwise they do nothing. It closes only with the
// operation, which owns it.
class ProgressWindow : public QDialog
{
public:
    ProgressWindow(SharedProgress &progress, QWidget *owner);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void refresh();

    SharedProgress &progress;
    QLabel *label;
    QProgressBar *bar;
    QPushButton *cancelButton;
    QTimer refreshing;
};
