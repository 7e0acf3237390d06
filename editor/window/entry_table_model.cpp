/*
 * A row is turned into an entry by adding an offset to the start of the shown range; in list order
 * the offset is the row itself, and under a sort two tables translate between them. Show and
 * SortRows both rebuild those tables inside a model reset, so a view does not see them half made.
 * Texts are read from the dictionary when the view asks, so a change to the list must be followed
 * by Show or EntryChanged.
 */
#include "editor/window/entry_table_model.h"

#include <QString>
#include <algorithm>
#include <numeric>

#include "window/text_view.h"

namespace tama::editor {

EntryTableModel::EntryTableModel(const EditorDictionary& dictionary, QObject* parent)
    : QAbstractTableModel(parent), dictionary_(dictionary) {}

// The reset makes the view drop its current row and selection, so a caller that wants a row
// current sets it afterwards.
void EntryTableModel::Show(EntryRange range) {
    beginResetModel();
    shown_ = range;
    Order();
    endResetModel();
}

void EntryTableModel::SortRows(int column, Qt::SortOrder order) {
    beginResetModel();
    sortColumn_ = column < 0 ? -1 : column;
    sortOrder_ = order;
    Order();
    endResetModel();
}

void EntryTableModel::Order() {
    rows_.clear();
    rowOf_.clear();
    // Empty tables are the sign of list order that EntryOfRow and RowOfEntry test for.
    if (sortColumn_ < 0 || shown_.count == 0) return;
    rows_.resize(static_cast<std::size_t>(shown_.count));
    std::iota(rows_.begin(), rows_.end(), 0);
    const auto text = [this](std::int32_t offset) {
        // The texts compare by UTF-16 code units, not by a language's collation.
        const EntryView e = dictionary_.Entry(shown_.first + offset);
        return sortColumn_ == kReadingColumn ? e.reading : e.word;
    };
    // Stable both ways, so equal texts keep their list order in either direction.
    if (sortOrder_ == Qt::AscendingOrder) {
        std::stable_sort(rows_.begin(), rows_.end(),
                         [&](std::int32_t a, std::int32_t b) { return text(a) < text(b); });
    } else {
        // The arguments are swapped because reversing an ascending result would also reverse equal
        // texts, and frmMain's word moves rely on a reading's words standing in list order.
        std::stable_sort(rows_.begin(), rows_.end(),
                         [&](std::int32_t a, std::int32_t b) { return text(b) < text(a); });
    }
    // Offsets 0, 1, 2 with texts c, a, b give rows_ {1, 2, 0} and rowOf_ {2, 0, 1}.
    rowOf_.resize(rows_.size());
    for (std::size_t row = 0; row < rows_.size(); ++row)
        rowOf_[static_cast<std::size_t>(rows_[row])] = static_cast<std::int32_t>(row);
}

// The row must lie in the shown range, as it is not checked here. With first 100 and rows_ {1, 2,
// 0}, row 0 is entry 101.
std::int32_t EntryTableModel::EntryOfRow(int row) const {
    if (rows_.empty()) return shown_.first + row;
    return shown_.first + rows_[static_cast<std::size_t>(row)];
}

int EntryTableModel::RowOfEntry(std::int32_t entry) const {
    const std::int32_t offset = entry - shown_.first;
    // An entry outside the range gives its plain offset, which is no valid row: with first 100 and
    // count 3, entry 98 gives -2 and 105 gives 5.
    if (rowOf_.empty() || offset < 0 || offset >= shown_.count) return offset;
    return rowOf_[static_cast<std::size_t>(offset)];
}

void EntryTableModel::EntryChanged(int row) {
    Q_EMIT dataChanged(index(row, kReadingColumn), index(row, kWordColumn), {Qt::DisplayRole});
}

int EntryTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : shown_.count;
}

int EntryTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant EntryTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::TextAlignmentRole) return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    // Between a change of the list and the refill that follows it, a repaint may ask for a row
    // the list no longer has.
    if (index.row() >= shown_.count) return {};
    const std::int32_t entry = EntryOfRow(index.row());
    // The range may outlast a delete: with entries 100 to 102 shown and 102 left in the list,
    // entry 102 comes out blank.
    if (entry >= dictionary_.EntryCount()) return {};
    const EntryView e = dictionary_.Entry(entry);
    const std::u16string_view text = index.column() == kReadingColumn ? e.reading : e.word;
    return window::ToQString(text);
}

QVariant EntryTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::TextAlignmentRole) return QVariant(Qt::AlignCenter);
    if (role != Qt::DisplayRole) return {};
    return section == kReadingColumn ? QStringLiteral("読み") : QStringLiteral("語句");
}

}  // namespace tama::editor
