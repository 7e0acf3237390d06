#include "editor/window/entry_table_model.h"

#include <QString>

#include "window/text_view.h"

namespace tama::editor {

EntryTableModel::EntryTableModel(const EditorDictionary& dictionary, QObject* parent)
    : QAbstractTableModel(parent), dictionary_(dictionary) {}

void EntryTableModel::Show(EntryRange range) {
    beginResetModel();
    shown_ = range;
    endResetModel();
}

void EntryTableModel::EntryChanged(int row) {
    Q_EMIT dataChanged(index(row, 0), index(row, 1), {Qt::DisplayRole});
}

int EntryTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : shown_.count;
}

int EntryTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant EntryTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::TextAlignmentRole) return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    // Between a change of the list and the refill that follows it, a repaint may ask for a row
    // the list no longer has.
    const std::int32_t entry = shown_.first + index.row();
    if (entry >= dictionary_.EntryCount()) return {};
    const EntryView e = dictionary_.Entry(entry);
    const std::u16string_view text = index.column() == 0 ? e.reading : e.word;
    return window::ToQString(text);
}

QVariant EntryTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::TextAlignmentRole) return QVariant(Qt::AlignCenter);
    if (role != Qt::DisplayRole) return {};
    return section == 0 ? QStringLiteral("読み") : QStringLiteral("語句");
}

}  // namespace tama::editor
