#pragma once

// The search across all twelve tabs: a query by reading (prefix or substring) or by word, the
// hits listed with their tab, reading and word; choosing one shows it in the main window. The
// dialog stays open beside the window and never changes the list.

#include <QDialog>
#include <functional>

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

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void PlaceBesideParent();

    bool placed_ = false;
    const EditorDictionary& dictionary_;
    std::function<void(std::int32_t)> show_;
    EntrySearch search_;
    SearchResult result_;
    std::uint64_t searched_ = 0;  // the list's generation the hits belong to

    QLineEdit* query_ = nullptr;
    QComboBox* field_ = nullptr;
    QPushButton* find_ = nullptr;
    QLabel* count_ = nullptr;
    SearchHitModel* hitModel_ = nullptr;
    QTableView* hits_ = nullptr;
};

}  // namespace tama::editor
