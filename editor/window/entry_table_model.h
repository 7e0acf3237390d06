#pragma once

// The grid's model: the entries of one tab, read straight from the dictionary. Filling the grid
// is a reset of this model, so a tab of tens of thousands of entries appears at once. The rows
// may be shown sorted by a column for looking up; the list itself keeps its order.

#include <QAbstractTableModel>
#include <vector>

#include "editor/model/entry_list.h"

namespace tama::editor {

class EntryTableModel final : public QAbstractTableModel {
    Q_OBJECT

  public:
    // The grid's columns: readings, then words.
    static constexpr int kReadingColumn = 0;
    static constexpr int kWordColumn = 1;
    static constexpr int kColumnCount = 2;

    explicit EntryTableModel(const EditorDictionary& dictionary, QObject* parent = nullptr);

    // Lists the entries of range, in the sort order in force; empty lists nothing.
    void Show(EntryRange range);
    // The entry of a shown row changed in place.
    void EntryChanged(int row);
    EntryRange Shown() const { return shown_; }

    // Shows the rows sorted by column (kReadingColumn or kWordColumn), equal texts in list
    // order; a column below 0 shows them in list order again. Stays in force for every Show.
    void SortRows(int column, Qt::SortOrder order);
    int SortColumn() const { return sortColumn_; }
    Qt::SortOrder SortOrder() const { return sortOrder_; }

    // The entry index a row (from 0) shows, and the row (from 0) showing an entry of the range.
    std::int32_t EntryOfRow(int row) const;
    int RowOfEntry(std::int32_t entry) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    void Order();

    const EditorDictionary& dictionary_;
    EntryRange shown_;
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    // While sorted: row -> offset in the range, and its inverse.
    std::vector<std::int32_t> rows_;
    std::vector<std::int32_t> rowOf_;
};

}  // namespace tama::editor
