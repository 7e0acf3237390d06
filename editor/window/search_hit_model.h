#pragma once

// The search dialog's list: each hit's tab caption, reading and word, as they stood when the
// search ran. A new search resets the model, so listing a thousand hits costs a thousand rows,
// whatever the list held before.

#include <QAbstractTableModel>
#include <QString>
#include <cstdint>
#include <vector>

#include "editor/model/entry_search.h"

namespace tama::editor {

class SearchHitModel final : public QAbstractTableModel {
    Q_OBJECT

  public:
    // The list's columns: the tab's caption, the reading, the word.
    static constexpr int kTabColumn = 0;
    static constexpr int kReadingColumn = 1;
    static constexpr int kWordColumn = 2;
    static constexpr int kColumnCount = 3;

    explicit SearchHitModel(QObject* parent = nullptr);

    // Lists hits, their texts taken from dictionary now.
    void Show(const EditorDictionary& dictionary, const std::vector<SearchHit>& hits);

    // The texts of a row (empty outside the list), and the first row showing both (-1 for
    // none).
    QString Reading(int row) const;
    QString Word(int row) const;
    int RowOf(const QString& reading, const QString& word) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    struct Row {
        std::int16_t tab = 0;
        QString reading;
        QString word;
    };
    std::vector<Row> rows_;
};

}  // namespace tama::editor
