#include "editor/window/frm_main.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProxyStyle>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QUndoStack>

#include "editor/model/dictionary_loader.h"
#include "editor/model/reading_filter.h"
#include "editor/window/edit_commands.h"
#include "editor/window/enter_button.h"
#include "editor/window/entry_box.h"
#include "editor/window/entry_grid.h"
#include "editor/window/entry_table_model.h"
#include "editor/window/grid_wheel.h"
#include "editor/window/search_dialog.h"
#include "window/core_error_text.h"
#include "window/dialogs.h"
#include "window/file_names.h"
#include "window/fit_text.h"
#include "window/menus.h"
#include "window/program_info.h"
#include "window/status_panel.h"
#include "window/toolbar_icons.h"
#include "window/twips.h"
#include "window/version.h"
#include "window/yield.h"

namespace tama::editor {

namespace {

using window::MessageBox;
using window::MessageButtons;
using window::MessageIcon;
using window::PlaceControl;
using window::TwipsToPixels;

const QString kCaption = QStringLiteral("TAMA辞書エディタ");

constexpr int kClientWidth = 6780;
constexpr int kClientHeight = 6765;
constexpr int kGridLeft = 180;
constexpr int kGridTop = 1980;
constexpr int kGridWidth = 6375;

const QString kMessageAccessError = QStringLiteral("ファイルアクセスでエラーが発生しました。");
const QString kMessageDamaged = QStringLiteral("指定された辞書ファイルに異常が見つかりました。");

QString EntryCountText(std::int32_t count) {
    return QStringLiteral("語句数：") + QString::number(count);
}

// Half the grid's width, rounded to the nearest twip with ties to the even number.
constexpr int HalfWidthTwips(int width) {
    const int half = width / 2;
    if (width % 2 == 0) return half;
    return half % 2 == 0 ? half : half + 1;
}
static_assert(HalfWidthTwips(kGridWidth) == 3188);

class NarrowTabStyle final : public QProxyStyle {
  public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        if (metric == PM_TabBarTabHSpace) return 14;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

class LoadProgress final : public LoadReport {
  public:
    explicit LoadProgress(window::PanelProgress& shown) : shown_(shown) {}

    void BodyRead(std::int32_t reads, std::int32_t bodyBytes) override {
        shown_.Show(kReading, QStringLiteral("辞書ファイルロード中（") + QString::number(reads) +
                                  u'/' + QString::number(bodyBytes) + QStringLiteral("）"));
    }
    void RecordParsed(std::int32_t position, std::int32_t bodyCount) override {
        shown_.Show(kParsing, QStringLiteral("辞書解析中（") + QString::number(position) + u'/' +
                                  QString::number(bodyCount) + QStringLiteral("）"));
    }

  private:
    enum Phase { kReading, kParsing };
    window::PanelProgress& shown_;
};

}  // namespace

frmMain::frmMain(window::Dialogs& dialogs, window::YieldPacing progressPacing, QWidget* parent)
    : QMainWindow(parent),
      dialogs_(dialogs),
      progressPacing_(progressPacing),
      dlgCommonDialog(dialogs),
      textDialog_(dialogs) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(kCaption);
    setWindowIcon(window::ProgramIcon(QStringLiteral("tamaedit")));
    // A dictionary dropped on the window opens as Open would open it.
    setAcceptDrops(true);
    // The layout is made for a 12-pixel font: larger ones would be clipped by the 13-pixel
    // labels.
    QFont smallFont = font();
    smallFont.setPixelSize(12);
    setFont(smallFont);
    CreateControls();
    CreateMenus();
    Form_Load();
}

frmMain::~frmMain() {
    // The children outlive this class's members; those that read the dictionary go first. The
    // stack tells its clean state once more as it is destroyed.
    undoStack_->disconnect(this);
    delete undoStack_;
    delete searchDialog_;
    MSFlexGrid1->setModel(nullptr);
    delete gridModel_;
}

void frmMain::CreateControls() {
    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("client"));
    setCentralWidget(client_);

    CreateToolBar();
    CreateEntryFields();
    CreateTabStrip();
    CreateGrid();
    CreateStatusBar();

    // The word box comes before the reading box.
    setTabOrder(TabStrip1, MSFlexGrid1);
    setTabOrder(MSFlexGrid1, Text2);
    setTabOrder(Text2, Text1);
    setTabOrder(Text1, Command1);
    setTabOrder(Command1, Text3);

    // A file dropped on a box opens as one dropped anywhere else on the window, instead of
    // putting its name into the box.
    for (QLineEdit* box : {Text1, Text2, Text3}) box->setAcceptDrops(false);
}

void frmMain::CreateToolBar() {
    tbToolBar = new QToolBar(client_);
    tbToolBar->setObjectName(QStringLiteral("tbToolBar"));
    tbToolBar->setMovable(false);
    tbToolBar->setFloatable(false);
    tbToolBar->setIconSize(QSize(16, 16));
    PlaceControl(*tbToolBar, 0, 0, kClientWidth, 420);

    const std::map<QString, QIcon> imlToolbarIcons = {
        {QStringLiteral("Open"), window::ToolbarIcon(window::ToolbarImage::Open)},
        {QStringLiteral("Save"), window::ToolbarIcon(window::ToolbarImage::Save)},
        {QStringLiteral("Delete"), window::ToolbarIcon(window::ToolbarImage::Delete)},
    };
    const auto addButton = [&](const QString& key, const QString& image) {
        QAction* button = tbToolBar->addAction(imlToolbarIcons.at(image), key);
        button->setToolTip(key);
        button->setData(key);
        toolBarButtons_[key] = button;
        connect(button, &QAction::triggered, this, [this, key] { tbToolBar_ButtonClick(key); });
    };
    addButton(QStringLiteral("開く"), QStringLiteral("Open"));
    addButton(QStringLiteral("上書き保存"), QStringLiteral("Save"));
    tbToolBar->addSeparator();
    addButton(QStringLiteral("削除"), QStringLiteral("Delete"));
}

void frmMain::CreateEntryFields() {
    frame1_ = new QGroupBox(QStringLiteral("語句の登録"), client_);
    frame1_->setObjectName(QStringLiteral("Frame1"));
    PlaceControl(*frame1_, 60, 480, 6615, 1095);

    Label1 = new QLabel(QStringLiteral("よみ（全角ひらがな16文字まで）："), frame1_);
    Label1->setObjectName(QStringLiteral("Label1"));
    PlaceControl(*Label1, 120, 360, 2535, 195);
    Text1 = new EntryBox(frame1_);
    Text1->setObjectName(QStringLiteral("Text1"));
    PlaceControl(*Text1, 2640, 300, 2955, 270);
    Label2 = new QLabel(QStringLiteral("単語（半角で32文字まで）："), frame1_);
    Label2->setObjectName(QStringLiteral("Label2"));
    PlaceControl(*Label2, 120, 660, 2535, 195);
    window::FitTextToWidth(*Label1);
    window::FitTextToWidth(*Label2);
    Text2 = new EntryBox(frame1_);
    Text2->setObjectName(QStringLiteral("Text2"));
    PlaceControl(*Text2, 2640, 600, 2955, 270);
    Command1 = new EnterButton(QStringLiteral("追加"), frame1_);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setAutoDefault(false);
    Command1->setDefault(false);
    PlaceControl(*Command1, 5700, 240, 735, 675);

    connect(Text1, &EntryBox::enterPressed, Text2, [this] { Text2->setFocus(); });
    connect(Text1, &EntryBox::lostFocus, this, &frmMain::Text1_LostFocus);
    connect(Text2, &EntryBox::enterPressed, this, &frmMain::Text2_KeyDown_Enter);
    connect(Text2, &EntryBox::gotFocus, this, &frmMain::Text2_GotFocus);
    connect(Text2, &EntryBox::lostFocus, this, &frmMain::Text2_LostFocus);
    connect(Command1, &QPushButton::clicked, this, &frmMain::Command1_Click);
}

void frmMain::CreateTabStrip() {
    TabStrip1 = new QTabWidget(client_);
    TabStrip1->setObjectName(QStringLiteral("TabStrip1"));
    TabStrip1->setUsesScrollButtons(false);
    // Twelve tabs share 441 pixels: a little less room around each caption keeps the last
    // one whole, in the desktop's own look.
    auto* tabStyle = new NarrowTabStyle;
    tabStyle->setParent(TabStrip1);
    TabStrip1->tabBar()->setStyle(tabStyle);
    for (int tab = 1; tab <= kTabCount; ++tab) {
        auto* page = new QWidget(TabStrip1);
        page->setFocusPolicy(Qt::NoFocus);
        TabStrip1->addTab(page, QString::fromStdU16String(std::u16string(TabCaption(tab))));
    }
    PlaceControl(*TabStrip1, 60, 1620, 6615, 4815);

    connect(TabStrip1, &QTabWidget::currentChanged, this, [this] {
        if (!selectingTab_) TabStrip1_Click();
    });
    // A click on the tab already selected changes nothing, yet it refills the grid too. The
    // signal comes with the press, before a click on another tab selects that one.
    connect(TabStrip1->tabBar(), &QTabBar::tabBarClicked, this, [this](int index) {
        if (index >= 0 && index == TabStrip1->currentIndex() &&
            QGuiApplication::mouseButtons() == Qt::LeftButton)
            TabStrip1_Click();
    });
}

void frmMain::CreateGrid() {
    gridModel_ = new EntryTableModel(dictionary_, this);
    MSFlexGrid1 = new EntryGrid(client_);
    MSFlexGrid1->setObjectName(QStringLiteral("MSFlexGrid1"));
    MSFlexGrid1->setModel(gridModel_);
    MSFlexGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Shift- and Ctrl-clicks select several rows, which a delete takes together.
    MSFlexGrid1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    MSFlexGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    MSFlexGrid1->setTabKeyNavigation(false);
    MSFlexGrid1->setWordWrap(false);
    MSFlexGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MSFlexGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    MSFlexGrid1->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    MSFlexGrid1->verticalHeader()->hide();
    // Fixed row heights keep a tab of tens of thousands of rows as cheap as a short one.
    MSFlexGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    MSFlexGrid1->verticalHeader()->setDefaultSectionSize(MSFlexGrid1->fontMetrics().height() + 4);
    QHeaderView* header = MSFlexGrid1->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Fixed);
    // The word column takes what the reading column and the vertical scroll bar leave (see
    // FitColumns), so the columns always fit and a click never scrolls the grid sideways.
    header->setStretchLastSection(false);
    header->setSectionsClickable(true);
    connect(header, &QHeaderView::sectionClicked, this, &frmMain::MSFlexGrid1_HeaderClick);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignCenter);
    PlaceControl(*MSFlexGrid1, kGridLeft, kGridTop, kGridWidth, 4335);
    MSFlexGrid1->raise();

    connect(MSFlexGrid1, &EntryGrid::gotFocus, this, &frmMain::MSFlexGrid1_GotFocus);
    connect(MSFlexGrid1, &EntryGrid::deletePressed, this, &frmMain::DeleteCurrentEntry);
    connect(MSFlexGrid1, &EntryGrid::editPressed, this, &frmMain::EditCurrentWord);
    connect(MSFlexGrid1, &EntryGrid::rightButtonUp, this, &frmMain::MSFlexGrid1_MouseUp);
    connect(MSFlexGrid1, &EntryGrid::cellDoubleClicked, this, &frmMain::MSFlexGrid1_DblClick);
    // Wheel reports anywhere in the window belong to the grid while it has the focus.
    new GridWheel(*MSFlexGrid1);

    // The in-place editor of a word, over the grid's cell while it shows.
    Text3 = new EntryBox(client_);
    Text3->setObjectName(QStringLiteral("Text3"));
    Text3->setFrame(false);
    PlaceControl(*Text3, 240, 2640, 1275, 255);
    Text3->hide();
    connect(Text3, &EntryBox::escapePressed, MSFlexGrid1, [this] { MSFlexGrid1->setFocus(); });
    connect(Text3, &EntryBox::enterPressed, this, &frmMain::CommitCellEdit);
    connect(Text3, &EntryBox::lostFocus, Text3, &QWidget::hide);
}

void frmMain::CreateStatusBar() {
    sbStatusBar = new QStatusBar(client_);
    sbStatusBar->setObjectName(QStringLiteral("sbStatusBar"));
    sbStatusBar->setSizeGripEnabled(false);
    panel1_ = new window::StatusPanel(sbStatusBar);
    panel1_->setObjectName(QStringLiteral("Panel1"));
    panel1_->setMinimumWidth(TwipsToPixels(1440));
    panel2_ = new window::StatusPanel(sbStatusBar);
    panel2_->setObjectName(QStringLiteral("Panel2"));
    panel2_->setFixedWidth(TwipsToPixels(1500));
    sbStatusBar->addWidget(panel1_, 1);
    sbStatusBar->addWidget(panel2_, 0);
    PlaceControl(*sbStatusBar, 0, kClientHeight - 270, kClientWidth, 270);
}

void frmMain::CreateMenus() {
    CreateFileMenu();
    // The pop-up's items first: the tools menu shows some of them too.
    CreateEditMenu();
    CreateToolsMenu();
    CreateHelpMenu();
    CreateTabKeys();
}

void frmMain::CreateFileMenu() {
    mnuFile = menuBar()->addMenu(QStringLiteral("ﾌｧｲﾙ(&F)"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    const auto addItem = [this](const char* name, const QString& caption, auto handler) {
        QAction* item = mnuFile->addAction(caption);
        item->setObjectName(QLatin1String(name));
        connect(item, &QAction::triggered, this, handler);
        return item;
    };
    mnuFileOpen =
        addItem("mnuFileOpen", QStringLiteral("開く(&O)..."), &frmMain::mnuFileOpen_Click);
    mnuFileSave =
        addItem("mnuFileSave", QStringLiteral("上書き保存(&S)"), &frmMain::mnuFileSave_Click);
    mnuFileSaveAs = addItem("mnuFileSaveAs", QStringLiteral("名前を付けて保存(&A)..."),
                            &frmMain::mnuFileSaveAs_Click);
    mnuFileOpen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    mnuFileSave->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    mnuFileSaveAs->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    mnuFile->addSeparator();
    mnuFileRecent = mnuFile->addMenu(QStringLiteral("最近使ったファイル(&R)"));
    mnuFileRecent->setObjectName(QStringLiteral("mnuFileRecent"));
    mnuFile->addSeparator();
    mnuFileExit = addItem("mnuFileExit", QStringLiteral("終了(&X)"), &frmMain::mnuFileExit_Click);
    FillRecentMenu();
    dlgCommonDialog.SetFolder(recentFiles_.LastFolder());
}

// What the editor adds beyond its File menu: undo and redo of every change to the list, the
// search, and the text dictionaries in and out.
void frmMain::CreateToolsMenu() {
    undoStack_ = new QUndoStack(this);
    connect(undoStack_, &QUndoStack::cleanChanged, this,
            [this](bool clean) { dictionary_.SetSaved(clean); });
    mnuTools = menuBar()->addMenu(QStringLiteral("ﾂｰﾙ(&T)"));
    mnuTools->setObjectName(QStringLiteral("mnuTools"));
    mnuToolsUndo = mnuTools->addAction(QStringLiteral("元に戻す(&U)"));
    mnuToolsUndo->setObjectName(QStringLiteral("mnuToolsUndo"));
    mnuToolsUndo->setShortcut(QKeySequence::Undo);
    mnuToolsRedo = mnuTools->addAction(QStringLiteral("やり直し(&R)"));
    mnuToolsRedo->setObjectName(QStringLiteral("mnuToolsRedo"));
    mnuToolsRedo->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    mnuToolsUndo->setEnabled(false);
    mnuToolsRedo->setEnabled(false);
    connect(undoStack_, &QUndoStack::canUndoChanged, mnuToolsUndo, &QAction::setEnabled);
    connect(undoStack_, &QUndoStack::canRedoChanged, mnuToolsRedo, &QAction::setEnabled);
    connect(mnuToolsUndo, &QAction::triggered, this, &frmMain::Undo);
    connect(mnuToolsRedo, &QAction::triggered, this, &frmMain::Redo);
    // The items name the step they would undo or redo.
    connect(undoStack_, &QUndoStack::undoTextChanged, this, [this](const QString& text) {
        mnuToolsUndo->setText(QStringLiteral("元に戻す(&U)") +
                              (text.isEmpty() ? QString() : QStringLiteral(": ") + text));
    });
    connect(undoStack_, &QUndoStack::redoTextChanged, this, [this](const QString& text) {
        mnuToolsRedo->setText(QStringLiteral("やり直し(&R)") +
                              (text.isEmpty() ? QString() : QStringLiteral(": ") + text));
    });
    // A box with nothing of its own to undo or redo leaves the keys to these.
    for (EntryBox* box : {Text1, Text2, Text3}) box->PassUndoKeysTo(mnuToolsUndo, mnuToolsRedo);

    // Every change of the list, its undo and redo included, may put the current word first or
    // last of its reading.
    connect(undoStack_, &QUndoStack::indexChanged, this, &frmMain::UpdateMoveItems);
    connect(undoStack_, &QUndoStack::indexChanged, this, [this] {
        if (searchDialog_ != nullptr) searchDialog_->ListChanged();
    });
    mnuTools->addSeparator();
    mnuTools->addAction(mnuEditMoveUp);
    mnuTools->addAction(mnuEditMoveDown);

    mnuTools->addSeparator();
    mnuToolsFind = mnuTools->addAction(QStringLiteral("検索(&F)..."));
    mnuToolsFind->setObjectName(QStringLiteral("mnuToolsFind"));
    mnuToolsFind->setShortcut(QKeySequence::Find);
    connect(mnuToolsFind, &QAction::triggered, this, &frmMain::mnuToolsFind_Click);
    mnuTools->addSeparator();
    mnuToolsImport = mnuTools->addAction(QStringLiteral("ﾃｷｽﾄ辞書の取り込み(&I)..."));
    mnuToolsImport->setObjectName(QStringLiteral("mnuToolsImport"));
    connect(mnuToolsImport, &QAction::triggered, this, &frmMain::mnuToolsImport_Click);
    mnuToolsExport = mnuTools->addAction(QStringLiteral("ﾃｷｽﾄ辞書へ書き出し(&E)..."));
    mnuToolsExport->setObjectName(QStringLiteral("mnuToolsExport"));
    connect(mnuToolsExport, &QAction::triggered, this, [this] { ExportText(TextEncoding::EucJp); });
    mnuToolsExportUtf8 = mnuTools->addAction(QStringLiteral("ﾃｷｽﾄ辞書へ書き出し UTF-8(&8)..."));
    mnuToolsExportUtf8->setObjectName(QStringLiteral("mnuToolsExportUtf8"));
    connect(mnuToolsExportUtf8, &QAction::triggered, this,
            [this] { ExportText(TextEncoding::Utf8); });
    mnuToolsExportTsv =
        mnuTools->addAction(QStringLiteral("ﾀﾌﾞ区切りのﾕｰｻﾞｰ辞書へ書き出し(&W)..."));
    mnuToolsExportTsv->setObjectName(QStringLiteral("mnuToolsExportTsv"));
    connect(mnuToolsExportTsv, &QAction::triggered, this, [this] { ExportOther(false); });
    mnuToolsExportSkk = mnuTools->addAction(QStringLiteral("SKK辞書へ書き出し(&K)..."));
    mnuToolsExportSkk->setObjectName(QStringLiteral("mnuToolsExportSkk"));
    connect(mnuToolsExportSkk, &QAction::triggered, this, [this] { ExportOther(true); });
}

void frmMain::CreateHelpMenu() {
    mnuHelp = menuBar()->addMenu(QStringLiteral("ﾍﾙﾌﾟ(&H)"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    mnuHelpAbout = mnuHelp->addAction(QStringLiteral("バージョン情報(&A)..."));
    mnuHelpAbout->setObjectName(QStringLiteral("mnuHelpAbout"));
    connect(mnuHelpAbout, &QAction::triggered, this, &frmMain::mnuHelpAbout_Click);
}

// Tabs switch from anywhere in the window, not only from the tab strip.
void frmMain::CreateTabKeys() {
    const auto addTabKeys = [this](const QList<QKeySequence>& keys, int step) {
        auto* action = new QAction(this);
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        connect(action, &QAction::triggered, this, [this, step] { StepTab(step); });
    };
    addTabKeys({QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)},
               1);
    addTabKeys(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageUp)},
        -1);
}

// Never in the menu bar: only the grid's pop-up menu.
void frmMain::CreateEditMenu() {
    mnuEdit = new QMenu(QStringLiteral("編集(&E)"), this);
    mnuEdit->setObjectName(QStringLiteral("mnuEdit"));
    mnuEditDel = mnuEdit->addAction(QStringLiteral("削除(&D)"));
    mnuEditDel->setObjectName(QStringLiteral("mnuEditDel"));
    // Shown beside the items; the keys themselves are the grid's.
    mnuEditDel->setShortcut(QKeySequence(Qt::Key_Delete));
    mnuEditDel->setShortcutContext(Qt::WidgetShortcut);
    mnuEditDel->setShortcutVisibleInContextMenu(true);
    mnuEditEdit = mnuEdit->addAction(QStringLiteral("修正(&E)"));
    mnuEditEdit->setObjectName(QStringLiteral("mnuEditEdit"));
    mnuEditEdit->setShortcut(QKeySequence(Qt::Key_F2));
    mnuEditEdit->setShortcutContext(Qt::WidgetShortcut);
    mnuEditEdit->setShortcutVisibleInContextMenu(true);
    connect(mnuEditDel, &QAction::triggered, this, &frmMain::DeleteCurrentEntry);
    connect(mnuEditEdit, &QAction::triggered, this, &frmMain::EditCurrentWord);

    mnuEdit->addSeparator();
    const auto addMoveItem = [this](const char* name, const QString& caption, Qt::Key key,
                                    int step) {
        QAction* item = mnuEdit->addAction(caption);
        item->setObjectName(QLatin1String(name));
        item->setShortcut(QKeySequence(Qt::ALT | key));
        item->setShortcutContext(Qt::WidgetShortcut);
        item->setShortcutVisibleInContextMenu(true);
        item->setEnabled(false);
        connect(item, &QAction::triggered, this, [this, step] { MoveCurrentWord(step); });
        return item;
    };
    mnuEditMoveUp = addMoveItem("mnuEditMoveUp", QStringLiteral("上へ移動"), Qt::Key_Up, -1);
    mnuEditMoveDown = addMoveItem("mnuEditMoveDown", QStringLiteral("下へ移動"), Qt::Key_Down, 1);
    connect(MSFlexGrid1, &EntryGrid::movePressed, this, &frmMain::MoveCurrentWord);
    // Whatever row is current, in whichever order the rows stand.
    connect(MSFlexGrid1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &frmMain::UpdateMoveItems);
    connect(gridModel_, &QAbstractItemModel::modelReset, this, &frmMain::UpdateMoveItems);
}

void frmMain::Form_Load() {
    baseCaption_ = windowTitle();
    UpdateCaption();
    dictionary_.SetSaved(true);
    const int half = TwipsToPixels(HalfWidthTwips(kGridWidth));
    MSFlexGrid1->horizontalHeader()->resizeSection(EntryTableModel::kReadingColumn, half);
    MSFlexGrid1->horizontalHeader()->resizeSection(EntryTableModel::kWordColumn, half);
    MSFlexGrid1->FitColumns();

    window::MakeFixedWindow(*this, kClientWidth, kClientHeight, window::MinimiseButton::Shown);
    client_->setFixedSize(TwipsToPixels(kClientWidth), TwipsToPixels(kClientHeight));
    // The client area lies below the menu bar.
    setFixedSize(TwipsToPixels(kClientWidth),
                 TwipsToPixels(kClientHeight) + menuBar()->sizeHint().height());
    TabStrip1->setFocus();
}

void frmMain::UpdateCaption() {
    QString caption = baseCaption_ + QStringLiteral(" Ver") + window::VersionText(kEditorVersion);
    if (!dictionary_.CurrentTitle().empty()) caption += QStringLiteral(" - ") + ShownTitle();
    setWindowTitle(caption);
}

void frmMain::SetPanel1(const QString& text) { panel1_->setText(text); }

void frmMain::ShowEntryCount() { panel2_->setText(EntryCountText(dictionary_.EntryCount())); }

int frmMain::SelectedTab() const { return TabStrip1->currentIndex() + 1; }

void frmMain::SelectTab(int tab) {
    // Selecting from code is not the user's click: the caller refreshes the grid itself.
    selectingTab_ = true;
    TabStrip1->setCurrentIndex(tab - 1);
    selectingTab_ = false;
}

int frmMain::DataRows() const { return gridModel_->rowCount(); }

int frmMain::CurrentRow() const {
    const QModelIndex current = MSFlexGrid1->currentIndex();
    return current.isValid() ? current.row() + 1 : 0;
}

int frmMain::CurrentColumn() const {
    const QModelIndex current = MSFlexGrid1->currentIndex();
    return current.isValid() ? current.column() : EntryTableModel::kReadingColumn;
}

void frmMain::SetCurrentCell(int row, int column) {
    if (row <= 0 || row > DataRows()) {
        MSFlexGrid1->selectionModel()->clear();
        return;
    }
    MSFlexGrid1->selectionModel()->setCurrentIndex(
        gridModel_->index(row - 1, column),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void frmMain::RefreshGrid() {
    SetPanel1(QStringLiteral("一覧準備中"));
    window::YieldOnce();
    Text3->hide();
    gridModel_->Show(dictionary_.EntriesOfTab(SelectedTab()));
    MSFlexGrid1->verticalScrollBar()->setValue(0);
    SetCurrentCell(1, EntryTableModel::kReadingColumn);
    SetPanel1(QString());
    if (DataRows() == 0) {
        TabStrip1->setFocus();
    } else {
        MSFlexGrid1->setFocus();
    }
}

void frmMain::TabStrip1_Click() {
    if (busy_.Busy()) return;
    TakeOpenCorrection();
    RefreshGrid();
}

void frmMain::Text1_LostFocus() {
    Text1->setText(QString::fromStdU16String(FilterReadingInput(Text1->text().toStdU16String())));
}

void frmMain::Text2_GotFocus() {
    if (Text1->text().isEmpty()) Text1->setFocus();
}

void frmMain::Text2_KeyDown_Enter() {
    if (Text1->text().isEmpty()) {
        Text1->setFocus();
    } else if (!Text2->text().isEmpty()) {
        Command1->setFocus();
    }
}

void frmMain::Text2_LostFocus() {
    const QString cut = QString::fromStdU16String(CutWord(Text2->text().toStdU16String()));
    if (cut != Text2->text()) Text2->setText(cut);
}

void frmMain::Command1_Click() {
    if (busy_.Busy()) return;
    if (Text1->text().isEmpty()) {
        Text1->setFocus();
        return;
    }
    if (Text2->text().isEmpty()) {
        Text2->setFocus();
        return;
    }
    // A reading copied from the grid is not filtered, and a loaded one may begin outside the
    // slot domain: filter it now, and add nothing when nothing is left.
    if (!InSlotDomain(Text1->text().toStdU16String())) {
        Text1_LostFocus();
        if (Text1->text().isEmpty()) {
            Text1->setFocus();
            return;
        }
    }
    RunCommand([this] {
        SetPanel1(QStringLiteral("語句登録中"));
        window::YieldOnce();

        const std::u16string reading = Text1->text().toStdU16String();
        const std::u16string word = Text2->text().toStdU16String();
        const std::int16_t slot = SlotOfReading(reading);
        const AddResult added = dictionary_.CheckAdd(reading, word);
        if (added.refused()) {
            SetPanel1(QString());
            MessageBox(
                dialogs_, this,
                added.outcome == AddResult::Outcome::ListFull
                    ? QStringLiteral("辞書の語句数が上限の %1 に達しているため、登録できません。")
                          .arg(kMaxEntries)
                    : QStringLiteral("この読みの最初の文字の語句数が上限の %1 に達しているため、"
                                     "登録できません。")
                          .arg(kMaxSlotEntries),
                MessageButtons::Ok, MessageIcon::Warning);
            Text2->setFocus();
            return;
        }

        // A pair that is there already changes nothing, and the step shows where it stands.
        if (added.inserted())
            Push(std::make_unique<AddCommand>(dictionary_, reading, word, added.position));

        const int tab = EditorDictionary::TabOfSlot(slot);
        SelectTab(tab);
        RefreshGrid();
        // The current cell stays where the refill put it; only the view moves.
        MSFlexGrid1->verticalScrollBar()->setValue(gridModel_->RowOfEntry(added.position));
        SetPanel1(QString());
        ShowEntryCount();
        // setText, unlike clear, leaves the box nothing to undo: Ctrl+Z now undoes the add.
        Text2->setText(QString());
        Text2->setFocus();
    });
}

void frmMain::MSFlexGrid1_GotFocus(Qt::FocusReason reason) {
    if (DataRows() != 0) return;
    // The Tab key goes on past an empty grid, which would otherwise send it back to the tab
    // strip before it: the tab order would never leave the two. Backtab comes from the word
    // box and reaches the tab strip, as every other way in does.
    if (reason == Qt::TabFocusReason) {
        MSFlexGrid1->PassFocusOn(true);
    } else {
        TabStrip1->setFocus();
    }
}

void frmMain::MSFlexGrid1_MouseUp(const QPoint& position, bool onHeader) {
    if (DataRows() == 0) return;
    if (onHeader) {
        SetCurrentCell(0, EntryTableModel::kReadingColumn);
    } else {
        const QModelIndex under = MSFlexGrid1->indexAt(position);
        // Below the last row there is no cell: nothing is current, so the commands do nothing.
        if (under.isValid() && MSFlexGrid1->selectionModel()->isRowSelected(under.row())) {
            // A click inside the selection keeps it, for the menu's delete to take it all.
            MSFlexGrid1->selectionModel()->setCurrentIndex(under, QItemSelectionModel::NoUpdate);
        } else if (under.isValid()) {
            SetCurrentCell(under.row() + 1, under.column());
        } else {
            SetCurrentCell(0, EntryTableModel::kReadingColumn);
        }
    }
    MSFlexGrid1->setFocus();
    window::PopupMenu(*mnuEdit);
}

void frmMain::MSFlexGrid1_DblClick() {
    if (DataRows() == 0) return;
    if (CurrentColumn() == EntryTableModel::kReadingColumn) {
        if (CurrentRow() == 0) return;
        Text1->setText(
            gridModel_->index(CurrentRow() - 1, EntryTableModel::kReadingColumn).data().toString());
        Text2->setFocus();
    } else {
        EditCurrentWord();
    }
}

void frmMain::EditCurrentWord() {
    if (busy_.Busy() || DataRows() == 0 || CurrentRow() == 0) return;
    const int row = CurrentRow();
    SetCurrentCell(row, EntryTableModel::kWordColumn);
    const QModelIndex cell = gridModel_->index(row - 1, EntryTableModel::kWordColumn);
    Text3->setText(cell.data().toString());
    MSFlexGrid1->scrollTo(cell);
    const QRect inGrid = MSFlexGrid1->visualRect(cell).translated(
        MSFlexGrid1->viewport()->mapTo(MSFlexGrid1, QPoint(0, 0)));
    Text3->setGeometry(MSFlexGrid1->x() + inGrid.left() + TwipsToPixels(50),
                       MSFlexGrid1->y() + inGrid.top(), inGrid.width() - TwipsToPixels(350),
                       inGrid.height());
    Text3->show();
    Text3->raise();
    Text3->setCursorPosition(static_cast<int>(Text3->text().size()));
    Text3->deselect();
    Text3->setFocus();
}

void frmMain::CommitCellEdit() {
    if (Text3->text().isEmpty()) {
        MSFlexGrid1->setFocus();
        return;
    }
    const int row = CurrentRow();
    if (row > 0) {
        const std::u16string word = CutWord(Text3->text().toStdU16String());
        Push(std::make_unique<SetWordCommand>(dictionary_, gridModel_->EntryOfRow(row - 1), word));
        gridModel_->EntryChanged(row - 1);
    }
    MSFlexGrid1->setFocus();
}

bool frmMain::OpenCorrectionChanges() const {
    if (Text3->isHidden() || Text3->text().isEmpty()) return false;
    const int row = CurrentRow();
    return row > 0 && CutWord(Text3->text().toStdU16String()) !=
                          dictionary_.Entry(gridModel_->EntryOfRow(row - 1)).word;
}

void frmMain::TakeOpenCorrection() {
    if (Text3->isHidden()) return;
    if (OpenCorrectionChanges()) CommitCellEdit();
    // Hidden here too: the focus that hides it moves only in an active window.
    Text3->hide();
}

std::vector<int> frmMain::SelectedRows() const {
    std::vector<int> rows;
    if (DataRows() == 0) return rows;
    for (const QModelIndex& index : MSFlexGrid1->selectionModel()->selectedRows())
        rows.push_back(index.row() + 1);
    std::sort(rows.begin(), rows.end());
    return rows;
}

void frmMain::DeleteCurrentEntry() {
    if (busy_.Busy()) return;
    int row = CurrentRow();
    if (row <= 0 || DataRows() == 0) return;
    // The selected rows go together; the current row alone when it is the only one selected.
    const std::vector<int> rows = SelectedRows();
    if (rows.empty()) return;
    const int column = CurrentColumn();
    RunCommand([&] {
        if (rows.size() == 1) {
            row = rows.front();
            Push(std::make_unique<DeleteCommand>(dictionary_, gridModel_->EntryOfRow(row - 1)));
        } else {
            std::vector<std::int32_t> entries;
            entries.reserve(rows.size());
            for (const int r : rows) entries.push_back(gridModel_->EntryOfRow(r - 1));
            row = rows.front();
            Push(std::make_unique<DeleteManyCommand>(dictionary_, std::move(entries)));
        }
        ShowEntryCount();
        RefreshGrid();
        // The same row position stays current and now shows the entry that followed.
        if (row >= DataRows() + 1) row = DataRows();
        SetCurrentCell(row, column);
    });
}

bool frmMain::CanMoveCurrentWord(int step) const {
    const int row = CurrentRow();
    if (row <= 0 || row > DataRows() || gridModel_->SortColumn() == EntryTableModel::kWordColumn)
        return false;
    return dictionary_.CanMoveWord(gridModel_->EntryOfRow(row - 1), step);
}

void frmMain::UpdateMoveItems() {
    mnuEditMoveUp->setEnabled(CanMoveCurrentWord(-1));
    mnuEditMoveDown->setEnabled(CanMoveCurrentWord(1));
}

void frmMain::MoveCurrentWord(int step) {
    if (busy_.Busy()) return;
    // A correction still open goes in first, as Enter would take it, to the word it was on.
    TakeOpenCorrection();
    if (!CanMoveCurrentWord(step)) return;
    const std::int32_t entry = gridModel_->EntryOfRow(CurrentRow() - 1);
    const int column = CurrentColumn();
    Push(std::make_unique<MoveWordCommand>(dictionary_, entry, step));
    // The two entries changed places and their rows keep their places in the view, sorted or
    // not: a reading's words stand in list order in both.
    const int from = gridModel_->RowOfEntry(entry);
    const int to = gridModel_->RowOfEntry(entry + step);
    gridModel_->EntryChanged(from);
    gridModel_->EntryChanged(to);
    SetCurrentCell(to + 1, column);
    MSFlexGrid1->scrollTo(gridModel_->index(to, column));
}

void frmMain::MSFlexGrid1_HeaderClick(int column) {
    QHeaderView* header = MSFlexGrid1->horizontalHeader();
    if (busy_.Busy() || column < 0) {
        // The header may have moved its indicator itself: show the order the grid has.
        header->setSortIndicator(gridModel_->SortColumn(), gridModel_->SortOrder());
        return;
    }
    int sortColumn = column;
    Qt::SortOrder order = Qt::AscendingOrder;
    if (gridModel_->SortColumn() == column) {
        if (gridModel_->SortOrder() == Qt::AscendingOrder) {
            order = Qt::DescendingOrder;
        } else {
            sortColumn = -1;
        }
    }
    // The entry that was current stays current, wherever the sort puts it.
    TakeOpenCorrection();
    const int row = CurrentRow();
    const std::int32_t entry = row > 0 ? gridModel_->EntryOfRow(row - 1) : -1;
    const int currentColumn = CurrentColumn();
    gridModel_->SortRows(sortColumn, order);
    header->setSortIndicatorShown(sortColumn >= 0);
    header->setSortIndicator(sortColumn, order);
    if (entry >= 0) {
        const int shown = gridModel_->RowOfEntry(entry) + 1;
        SetCurrentCell(shown, currentColumn);
        MSFlexGrid1->scrollTo(gridModel_->index(shown - 1, currentColumn));
    } else {
        MSFlexGrid1->verticalScrollBar()->setValue(0);
    }
}

void frmMain::StepTab(int step) {
    if (busy_.Busy()) return;
    TabStrip1->setCurrentIndex((TabStrip1->currentIndex() + step + kTabCount) % kTabCount);
}

void frmMain::LoadDictionary(const QString& path, const QString& title) {
    LoadDictionary(window::PathOf(path), title);
}

void frmMain::LoadDictionary(const std::filesystem::path& path) {
    // The title as text; captions and boxes show the name from its bytes (ShownTitle).
    LoadDictionary(path, window::NameOf(path.filename()));
}

void frmMain::LoadDictionary(const std::filesystem::path& path, const QString& title) {
    window::BusyGuard busy(busy_);
    OfferLeftoverBackup(path);
    window::PanelProgress shown(*panel1_, progressPacing_);
    LoadProgress progress(shown);
    LoadResult loaded = LoadDictionaryFile(path, progress);
    shown.Finish();
    SetPanel1(QString());
    if (loaded.status != LoadResult::Status::Loaded) {
        MessageBox(
            dialogs_, this,
            loaded.status == LoadResult::Status::Damaged ? kMessageDamaged : kMessageAccessError,
            MessageButtons::Ok, MessageIcon::Warning);
        return;
    }
    // Only a whole parse replaces the dictionary: a failure above left everything as it was.
    dictionary_ = std::move(loaded.dictionary);
    dictionary_.SetCurrentFile(path, title.toStdU16String());
    // The steps of the list that was open cannot apply to this one.
    undoStack_->clear();
    if (searchDialog_ != nullptr) searchDialog_->ListChanged();
    // A new list starts in list order.
    gridModel_->SortRows(-1, Qt::AscendingOrder);
    MSFlexGrid1->horizontalHeader()->setSortIndicatorShown(false);
    // Save As offers the file's name, however the file came to be open.
    dlgCommonDialog.SetFileName(window::NameOf(path));
    RememberFile(loaded.identity);
    dictionary_.SetSaved(true);
    UpdateCaption();
    ShowEntryCount();
    RefreshGrid();
    // Loaded as the reader takes it, which need not be what the file means: the list is shown,
    // so the user can put it right and save it in the format.
    if (loaded.firstProblem) {
        const DictionaryProblem& problem = *loaded.firstProblem;
        MessageBox(
            dialogs_, this,
            QStringLiteral("%1 には辞書の形式に合わない箇所が %2 か所あります。")
                    .arg(ShownTitle(), QString::number(loaded.problems)) +
                QChar(13) +
                QStringLiteral("最初の箇所 (ｵﾌｾｯﾄ %1): %2。")
                    .arg(QString::number(problem.offset), window::DictionaryProblemText(problem)) +
                QChar(13) +
                QStringLiteral("語句が別のﾀﾌﾞに表示されるなど、ﾌｧｲﾙのとおりに読めていない"
                               "ことがあります。上書き保存すると、辞書の形式どおりに"
                               "書き出します。") +
                QChar(13) + QStringLiteral("すべての箇所は tamadic check で確認できます。"),
            MessageButtons::Ok, MessageIcon::Warning);
    }
}

void frmMain::Push(std::unique_ptr<EditCommand> step) {
    // The stack owns the step once its redo has made the change; a redo that throws leaves it
    // to this pointer.
    undoStack_->push(step.get());
    step.release();
}

void frmMain::ShowChangedEntry(std::int32_t entry) {
    Text3->hide();
    ShowEntryCount();
    if (entry < 0 || entry >= dictionary_.EntryCount()) {
        RefreshGrid();
        return;
    }
    const int tab = EditorDictionary::TabOfSlot(dictionary_.SlotHoldingIndex(entry));
    SelectTab(tab);
    RefreshGrid();
    const int row = gridModel_->RowOfEntry(entry) + 1;
    SetCurrentCell(row, EntryTableModel::kReadingColumn);
    MSFlexGrid1->scrollTo(gridModel_->index(row - 1, EntryTableModel::kReadingColumn));
}

void frmMain::OutOfMemory() {
    SetPanel1(QString());
    MessageBox(dialogs_, this,
               QStringLiteral("メモリが足りないため、処理を続けられませんでした。") + QChar(13) +
                   QStringLiteral("ファイルは変更されていません。"),
               MessageButtons::Ok, MessageIcon::Warning);
}

void frmMain::mnuToolsFind_Click() {
    if (busy_.Busy()) return;
    if (searchDialog_ == nullptr) {
        searchDialog_ = new SearchDialog(
            dictionary_, [this](std::int32_t entry) { ShowFoundEntry(entry); }, this);
    }
    searchDialog_->Present();
}

void frmMain::ShowFoundEntry(std::int32_t entry) {
    if (busy_.Busy() || entry < 0 || entry >= dictionary_.EntryCount()) return;
    RunCommand([&] {
        TakeOpenCorrection();
        SelectEntry(entry);
    });
}

void frmMain::SelectEntry(std::int32_t entry) {
    const int tab = EditorDictionary::TabOfSlot(dictionary_.SlotHoldingIndex(entry));
    SelectTab(tab);
    RefreshGrid();
    const int row = gridModel_->RowOfEntry(entry) + 1;
    SetCurrentCell(row, EntryTableModel::kReadingColumn);
    MSFlexGrid1->scrollTo(gridModel_->index(row - 1, EntryTableModel::kReadingColumn),
                          QAbstractItemView::PositionAtTop);
}

void frmMain::mnuHelpAbout_Click() {
    if (busy_.Busy()) return;
    QString text = window::AboutText(kCaption, kEditorVersion);
    text.replace(u'\n', QChar(13));
    MessageBox(dialogs_, this, text, MessageButtons::Ok, MessageIcon::None,
               QStringLiteral("バージョン情報"));
}

const EditCommand& frmMain::Step(int index) const {
    // Every step on the stack is one the window pushed.
    return *static_cast<const EditCommand*>(undoStack_->command(index));
}

void frmMain::Undo() {
    if (busy_.Busy() || !undoStack_->canUndo()) return;
    RunCommand([this] {
        const EditCommand& step = Step(undoStack_->index() - 1);
        undoStack_->undo();
        ShowChangedEntry(step.ShownAfterUndo());
    });
}

void frmMain::Redo() {
    if (busy_.Busy() || !undoStack_->canRedo()) return;
    RunCommand([this] {
        const EditCommand& step = Step(undoStack_->index());
        undoStack_->redo();
        ShowChangedEntry(step.ShownAfterRedo());
    });
}

bool frmMain::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) {
        // After the activation has settled, and never inside a running command's dialog.
        QTimer::singleShot(0, this, &frmMain::CheckOutsideChangeOnActivation);
    }
    return QMainWindow::event(event);
}

bool frmMain::QueryClose() {
    if (busy_.Busy()) return false;
    if (closeConfirmed_) return true;
    bool mayClose = false;
    {
        window::BusyGuard busy(busy_);
        try {
            mayClose = SaveChangesFirst();
        } catch (const std::bad_alloc&) {
            OutOfMemory();
        }
    }
    // A close asked again while the question or its save ran is this same close.
    busy_.TakePendingClose();
    closeConfirmed_ = mayClose;
    return mayClose;
}

void frmMain::closeEvent(QCloseEvent* event) {
    // A command in its yield still uses the window: close once it has returned.
    if (busy_.DeferClose()) {
        event->ignore();
        return;
    }
    // However the close was asked for (close box, Alt+F4, the window manager, the session),
    // unsaved changes are asked about as Exit asks.
    if (!QueryClose()) {
        event->ignore();
        return;
    }
    closeConfirmed_ = false;
    QMainWindow::closeEvent(event);
}

}  // namespace tama::editor
