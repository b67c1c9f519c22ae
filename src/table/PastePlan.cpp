/*
 * Turns clipboard cells and a selection into a list of checked texts, leaving the table to the
 * caller. The block is settled first, then each of its cells takes its text in turn, and the first
 * refusal ends the whole plan.
 */
#include "table/PastePlan.h"

#include "base/Exceptions.h"
#include "table/CellRules.h"
#include "table/TableMessages.h"
#include "table/TableShape.h"
#include "text/ClipboardCells.h"

namespace {

// row and col count from 0 in the clipboard; ACol and ARow count from 1 in the table and name the
// cell in the message.
QByteArray pastedText(const ClipboardCells &pasted, int row, int col, int ACol, int ARow)
{
    try {
        QByteArray text = pasted.cell(row, col);
        CheckPastable(ACol, text, pasted.isCellBytes());
        return text;
    } catch (const EConvertError &refused) {
        throw EConvertError(TableMessages::pasteRefused(ACol, ARow, refused.Message));
    }
}

} // namespace

PastePlan PlanPaste(const ClipboardCells &pasted, const QRect &selection, QPoint current)
{
    PastePlan plan;
    const int ACol = current.x(), ARow = current.y();
    plan.fill = pasted.rowCount() == 1 && pasted.colCount() == 1;
    plan.block = plan.fill ? selection : QRect(ACol, ARow, pasted.colCount(), pasted.rowCount());
    const int fittingCols = TableCols + 1 - ACol, fittingRows = TableRows + 1 - ARow;
    if (plan.block.width() > fittingCols || plan.block.height() > fittingRows)
        throw EConvertError(TableMessages::pasteTooLarge(plan.block.height(), plan.block.width(), ACol, ARow,
                                                         fittingRows, fittingCols));
    plan.texts.reserve(qsizetype(plan.block.width()) * plan.block.height());
    // Row by row is the order in which SalesTable::setCells takes texts. With the current column
    // 3, table column 5 takes clipboard column 2.
    for (int row = plan.block.top(); row <= plan.block.bottom(); ++row) {
        for (int col = plan.block.left(); col <= plan.block.right(); ++col)
            plan.texts.append(plan.fill ? pastedText(pasted, 0, 0, col, row)
                                        : pastedText(pasted, row - ARow, col - ACol, col, row));
    }
    return plan;
}
