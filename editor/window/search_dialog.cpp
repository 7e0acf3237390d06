/*
 * Runs dictionary searches from a modeless dialog and hands the entry index of a chosen hit to the
 * show_ callback. Search builds a query from the boxes, and Find runs it, fills the table model,
 * measures the columns and picks the current row. Find also records the query and the dictionary's
 * generation. Stale compares that generation with the present one, and Present, ListChanged and
 * Choose use it to run the query again before old indices are used. Rows of the model and elements
 * of result_.hits correspond one to one, so both have to be replaced together.
 */
#include "editor/window/search_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <algorithm>

#include "editor/window/search_hit_model.h"
#include "window/text_view.h"

namespace tama::editor {

namespace {

struct FieldChoice {
    const char16_t* caption;
    SearchField field;
    SearchMatch match;
};

// The order is that of the combo box's items, as Search uses the current item's index to pick the
// element: index 2 gives a substring search in the words.
constexpr FieldChoice kChoices[] = {
    {u"読み（前方一致）", SearchField::Reading, SearchMatch::Prefix},
    {u"読み（部分一致）", SearchField::Reading, SearchMatch::Substring},
    {u"語句（部分一致）", SearchField::Word, SearchMatch::Substring},
};

}  // namespace

// Keeps a reference to dictionary, which therefore has to outlive the dialog. The event filters go
// in last, when the widgets and widths that eventFilter uses are set.
SearchDialog::SearchDialog(const EditorDictionary& dictionary,
                           std::function<void(std::int32_t)> show, QWidget* parent)
    : QDialog(parent), dictionary_(dictionary), show_(std::move(show)) {
    setObjectName(QStringLiteral("SearchDialog"));
    setWindowTitle(QStringLiteral("検索"));
    setModal(false);

    text_ = new QLineEdit(this);
    text_->setObjectName(QStringLiteral("SearchText"));
    field_ = new QComboBox(this);
    field_->setObjectName(QStringLiteral("SearchField"));
    for (const FieldChoice& choice : kChoices) field_->addItem(QString::fromUtf16(choice.caption));
    find_ = new QPushButton(QStringLiteral("検索(&S)"), this);
    find_->setObjectName(QStringLiteral("SearchButton"));
    find_->setDefault(true);
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("SearchCount"));
    hitModel_ = new SearchHitModel(this);
    hits_ = new QTableView(this);
    hits_->setObjectName(QStringLiteral("SearchHits"));
    hits_->setModel(hitModel_);
    hits_->verticalHeader()->hide();
    hits_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    hits_->setSelectionBehavior(QAbstractItemView::SelectRows);
    hits_->setSelectionMode(QAbstractItemView::SingleSelection);
    // The tab column holds one of twelve captions: its width is measured once, here, rather
    // than over every row of each new list.
    int tabWidth = hits_->horizontalHeader()->sectionSizeHint(SearchHitModel::kTabColumn);
    // The style's text margin on both sides, the grid line, and a pixel or two that the laid
    // out text may take beyond its measured advance.
    cellMargin_ = 2 * (hits_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1) + 1 + 2;
    for (int tab = 1; tab <= kTabCount; ++tab) {
        tabWidth = std::max(
            tabWidth, hits_->fontMetrics().horizontalAdvance(window::ToQString(TabCaption(tab))) +
                          cellMargin_);
    }
    hits_->horizontalHeader()->setSectionResizeMode(SearchHitModel::kTabColumn, QHeaderView::Fixed);
    hits_->horizontalHeader()->resizeSection(SearchHitModel::kTabColumn, tabWidth);
    // The word column is the last one and takes whatever is left, so FitColumns sets the reading
    // column alone.
    hits_->horizontalHeader()->setStretchLastSection(true);
    // Before the first search the headers' own widths stand in, since a resize can call FitColumns
    // before any hit was measured.
    readingsWidth_ = hits_->horizontalHeader()->sectionSizeHint(SearchHitModel::kReadingColumn);
    wordsWidth_ = hits_->horizontalHeader()->sectionSizeHint(SearchHitModel::kWordColumn);
    hits_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // One fixed height for all rows, taken from the font, spares measuring the rows of a long
    // list.
    hits_->verticalHeader()->setDefaultSectionSize(hits_->fontMetrics().height() + 4);
    hits_->setWordWrap(false);

    auto* layout = new QGridLayout(this);
    layout->addWidget(text_, 0, 0);
    layout->addWidget(field_, 0, 1);
    layout->addWidget(find_, 0, 2);
    layout->addWidget(hits_, 1, 0, 1, 3);
    layout->addWidget(count_, 2, 0, 1, 3);
    resize(420, 360);

    connect(find_, &QPushButton::clicked, this, &SearchDialog::Search);
    connect(text_, &QLineEdit::returnPressed, this, &SearchDialog::Search);
    connect(hits_, &QTableView::activated, this,
            [this](const QModelIndex& index) { Choose(index.row()); });
    connect(hits_, &QTableView::clicked, this,
            [this](const QModelIndex& index) { Choose(index.row()); });
    // Enter on a hit only shows it: the dialog's default button would search again.
    hits_->installEventFilter(this);
    // The room for the columns changes with the dialog and the scroll bar.
    hits_->viewport()->installEventFilter(this);
}

bool SearchDialog::eventFilter(QObject* watched, QEvent* event) {
    // The viewport already has its new width when this event arrives. The event is not consumed
    // here and goes on to the table.
    if (watched == hits_->viewport() && event->type() == QEvent::Resize) FitColumns();
    if (watched == hits_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Without a current row there is nothing to show, but the key is still consumed.
            if (hits_->currentIndex().isValid()) Choose(hits_->currentIndex().row());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void SearchDialog::PlaceBesideParent() {
    const QWidget* owner = parentWidget();
    if (owner == nullptr) return;
    const QRect main = owner->frameGeometry();
    const QScreen* screen = owner->screen();
    // Without a screen the owner's own frame serves as the room, and the clamping below keeps the
    // dialog's top left corner within it.
    const QRect room = screen != nullptr ? screen->availableGeometry() : main;
    // The frame adds the window manager's border; before the first show only the guess of
    // the owner's is known.
    const QSize size = frameGeometry().size().expandedTo(sizeHint()).expandedTo(this->size());
    QPoint at(main.right() + 1, main.top());
    // QRect::right() is the last pixel inside, hence the + 1. With a room of 0 to 1919, an owner
    // from 300 to 1599 and a dialog 420 wide, x starts at 1600, would end at 2020, and becomes 300
    // - 420 = -120; the clamp below makes that 0.
    if (at.x() + size.width() > room.right() + 1) at.setX(main.left() - size.width());
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires. A dialog wider than the room thus starts at its left edge.
    at.setX(
        std::clamp(at.x(), room.left(), std::max(room.left(), room.right() + 1 - size.width())));
    at.setY(
        std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() + 1 - size.height())));
    move(at);
}

void SearchDialog::Present() {
    // Beside the window the first time, so that it covers no row it shows; afterwards where
    // the user left it.
    if (!placed_) {
        PlaceBesideParent();
        placed_ = true;
    }
    if (Stale()) Refresh();
    show();
    raise();
    activateWindow();
    text_->setFocus();
    text_->selectAll();
}

void SearchDialog::Search() {
    // currentIndex() is -1 when a combo box has no current item; the first choice is used then.
    const FieldChoice& choice = kChoices[std::max(0, field_->currentIndex())];
    // The empty texts stand for no earlier hit, so the first row normally becomes current.
    Find(SearchQuery{text_->text().toStdU16String(), choice.field, choice.match}, {}, {}, 0);
}

void SearchDialog::Find(const SearchQuery& query, const QString& reading, const QString& word,
                        int currentRow) {
    query_ = query;
    // Taken along with the result, so that a later change of the dictionary makes the hits stale.
    searched_ = dictionary_.Generation();
    result_ = search_.Find(dictionary_, query);
    hitModel_->Show(dictionary_, result_.hits);
    const QFontMetrics metrics = hits_->fontMetrics();
    QHeaderView* header = hits_->horizontalHeader();
    // Starts again from the header widths; otherwise a list with shorter texts would keep the
    // widths of the one before.
    readingsWidth_ = header->sectionSizeHint(SearchHitModel::kReadingColumn);
    wordsWidth_ = header->sectionSizeHint(SearchHitModel::kWordColumn);
    for (int row = 0; row < hitModel_->rowCount(); ++row) {
        readingsWidth_ = std::max(readingsWidth_,
                                  metrics.horizontalAdvance(hitModel_->Reading(row)) + cellMargin_);
        wordsWidth_ =
            std::max(wordsWidth_, metrics.horizontalAdvance(hitModel_->Word(row)) + cellMargin_);
    }
    FitColumns();
    count_->setText(result_.Truncated() ? QStringLiteral("%1 件（最初の %2 件を表示）")
                                              .arg(result_.total)
                                              .arg(result_.hits.size())
                                        : QStringLiteral("%1 件").arg(result_.total));
    // Leaves before the clamp below, whose upper bound would be -1 with no rows.
    if (result_.hits.empty()) return;
    int row = hitModel_->RowOf(reading, word);
    // The earlier hit is gone, so the row now at its place is taken, or the last: row 7 with five
    // hits left becomes row 4.
    if (row < 0) row = std::clamp(currentRow, 0, hitModel_->rowCount() - 1);
    hits_->setCurrentIndex(hitModel_->index(row, SearchHitModel::kTabColumn));
}

void SearchDialog::FitColumns() {
    const int room = hits_->viewport()->width() - hits_->columnWidth(SearchHitModel::kTabColumn);
    if (room <= 0) return;
    // With a room of 300, readings needing 200 and words 80, the limit is max(220, 150) and the
    // readings get their 200. If the words need 250, the limit is max(50, 150) and both columns
    // get 150.
    hits_->setColumnWidth(SearchHitModel::kReadingColumn,
                          std::min(readingsWidth_, std::max(room - wordsWidth_, room / 2)));
}

// False before the first search. Refresh and Choose rely on this when they dereference query_.
bool SearchDialog::Stale() const {
    return query_.has_value() && dictionary_.Generation() != searched_;
}

void SearchDialog::Refresh() {
    const QModelIndex current = hits_->currentIndex();
    const int row = current.isValid() ? current.row() : 0;
    // A copy, because Find assigns to query_ and its parameter would otherwise refer to that same
    // object.
    const SearchQuery query = *query_;
    // Both texts are fetched before Find resets the model. With no hits listed they are empty.
    Find(query, hitModel_->Reading(row), hitModel_->Word(row), row);
}

void SearchDialog::ListChanged() {
    // A hidden dialog is brought up to date when it shows again.
    if (isVisible() && Stale()) Refresh();
}

void SearchDialog::Choose(int row) {
    if (row < 0 || row >= static_cast<int>(result_.hits.size())) return;
    if (Stale()) {
        // Missed a change: the hit chosen is looked for among the hits of the list as it is.
        const QString reading = hitModel_->Reading(row);
        const QString word = hitModel_->Word(row);
        const SearchQuery query = *query_;
        // This replaces result_ and the model's rows, so the old row number means nothing
        // afterwards and is looked up again by its texts. If no hit has them any more, show_ is
        // not called.
        Find(query, reading, word, row);
        row = hitModel_->RowOf(reading, word);
        if (row < 0) return;
    }
    show_(result_.hits[static_cast<std::size_t>(row)].index);
}

}  // namespace tama::editor
