#pragma once

#include <QAbstractTableModel>
#include <QByteArray>

#include <vector>

// The cells of a string grid: colCount x rowCount code page 932 byte strings,
// the first row and column fixed. Qt sees the fixed row and column as header
// sections and the rest as its items, so item (r, c) is grid cell (c + 1, r + 1).
// An item's accessible description is its place: row number and column header;
// its tooltip is its text as far as a cell ever shows it.
class StringGridModel : public QAbstractTableModel
{
public:
    StringGridModel(int colCount, int rowCount, QObject *parent);

    const QByteArray &cell(int col, int row) const { return cells[offset(col, row)]; }
    void setCell(int col, int row, QByteArray text);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &item, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &item) const override;

private:
    QString placeOf(const QModelIndex &item) const;
    std::size_t offset(int col, int row) const;

    const int colCount;
    const int rowCount_;
    std::vector<QByteArray> cells;
};
