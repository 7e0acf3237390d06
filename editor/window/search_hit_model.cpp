/*
 * Holds the rows of the hit table as ready-made strings, so that painting and measuring need no
 * access to the dictionary. Show replaces all rows at once, in the order of the hits; the lookups
 * by row and by text then work on that snapshot until the next Show.
 */
#include "editor/window/search_hit_model.h"

#include <algorithm>

#include "window/text_view.h"

namespace tama::editor {

SearchHitModel::SearchHitModel(QObject* parent) : QAbstractTableModel(parent) {}

// The hits' indices must belong to the dictionary as it is now. The reset makes an attached view
// drop its current row, so the caller has to set one afterwards.
void SearchHitModel::Show(const EditorDictionary& dictionary, const std::vector<SearchHit>& hits) {
    beginResetModel();
    rows_.clear();
    rows_.reserve(hits.size());
    for (const SearchHit& hit : hits) {
        const EntryView entry = dictionary.Entry(hit.index);
        rows_.push_back(
            Row{hit.tab, window::ToQString(entry.reading), window::ToQString(entry.word)});
    }
    endResetModel();
}

QString SearchHitModel::Reading(int row) const {
    if (row < 0 || row >= rowCount()) return {};
    return rows_[static_cast<std::size_t>(row)].reading;
}

QString SearchHitModel::Word(int row) const {
    if (row < 0 || row >= rowCount()) return {};
    return rows_[static_cast<std::size_t>(row)].word;
}

// Compares the texts and not the tab, so of several rows with the same reading and word the first
// is returned.
int SearchHitModel::RowOf(const QString& reading, const QString& word) const {
    const auto found = std::find_if(rows_.begin(), rows_.end(), [&](const Row& row) {
        return row.reading == reading && row.word == word;
    });
    return found == rows_.end() ? -1 : static_cast<int>(found - rows_.begin());
}

// A valid parent is a cell, and cells of a table have no children.
int SearchHitModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int SearchHitModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant SearchHitModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole) return {};
    // The row is not checked against the list, so index must come from the model's present rows.
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    switch (index.column()) {
        case kTabColumn:
            return window::ToQString(TabCaption(row.tab));
        case kReadingColumn:
            return row.reading;
        default:
            return row.word;
    }
}

QVariant SearchHitModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
        case kTabColumn:
            return QStringLiteral("タブ");
        case kReadingColumn:
            return QStringLiteral("読み");
        default:
            return QStringLiteral("語句");
    }
}

}  // namespace tama::editor
