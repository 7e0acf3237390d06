#pragma once

// The grid's model: the entries of one tab, read straight from the dictionary. Filling the grid
// is a reset of this model, so a tab of tens of thousands of entries appears at once.

#include <QAbstractTableModel>

#include "editor/model/entry_list.h"

namespace tama::editor {

class EntryTableModel final : public QAbstractTableModel {
    Q_OBJECT

  public:
    explicit EntryTableModel(const EditorDictionary& dictionary, QObject* parent = nullptr);

    // Lists the entries of range; empty lists nothing.
    void Show(EntryRange range);
    // The entry of a shown row changed in place.
    void EntryChanged(int row);
    EntryRange Shown() const { return shown_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    const EditorDictionary& dictionary_;
    EntryRange shown_;
};

}  // namespace tama::editor
