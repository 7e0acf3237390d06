#pragma once

// The search across all twelve tabs: a query by reading (prefix or substring) or by word, the
// hits listed with their tab, reading and word; choosing one shows it in the main window. The
// dialog stays open beside the window and never changes the list. The hits follow the list:
// each change runs the query that found them again while the dialog shows, or when it shows
// next, so a deleted hit leaves the list and every hit listed leads to its entry.

#include <QDialog>
#include <functional>
#include <optional>

#include "editor/model/entry_search.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace tama::editor {

class SearchHitModel;

class SearchDialog final : public QDialog {
    Q_OBJECT

  public:
    // show is called with the entry index of a chosen hit.
    SearchDialog(const EditorDictionary& dictionary, std::function<void(std::int32_t)> show,
                 QWidget* parent);

    // Shows the dialog in front, its query selected for typing over. Not named Open, which
    // QDialog::open (modal to the window) is too near to.
    void Present();
    // Runs the query in the boxes and lists its hits.
    void Search();
    // Shows the hit on the given row of the list in the main window.
    void Choose(int row);
    // The window's list has changed.
    void ListChanged();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void PlaceBesideParent();
    // Runs query and lists its hits, the row showing (reading, word) current if one does, else
    // the row at currentRow as near as there is one.
    void Find(const SearchQuery& query, const QString& reading, const QString& word,
              int currentRow);
    // Runs the query of the hits listed again, on the list as it is now.
    void Refresh();
    bool Stale() const;
    // The readings get the width they need as long as the words keep theirs or half the room;
    // the words take the rest.
    void FitColumns();

    bool placed_ = false;
    const EditorDictionary& dictionary_;
    std::function<void(std::int32_t)> show_;
    EntrySearch search_;
    SearchResult result_;
    std::optional<SearchQuery> query_;  // what found the hits listed
    std::uint64_t searched_ = 0;        // the list's generation the hits belong to
    // The widths the widest reading and word listed need, measured once a list.
    int readingsWidth_ = 0;
    int wordsWidth_ = 0;
    int cellMargin_ = 0;

    QLineEdit* text_ = nullptr;
    QComboBox* field_ = nullptr;
    QPushButton* find_ = nullptr;
    QLabel* count_ = nullptr;
    SearchHitModel* hitModel_ = nullptr;
    QTableView* hits_ = nullptr;
};

}  // namespace tama::editor
