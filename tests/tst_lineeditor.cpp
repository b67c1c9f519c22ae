/*
 * Hands the shared test main a class that declares no test slots.
 */
#include "TestMain.h"

class TestLineEditor : public QObject
{
    Q_OBJECT
};

KELMORA_TEST_MAIN(TestLineEditor)
#include "tst_lineeditor.moc"
