#pragma once

// frmMain, the editor window: the kana tabs and the grid of the selected tab's entries, the
// boxes and button that add an entry, the in-place word editor, deletion, the File menu and
// the toolbar, and wheel scrolling of the grid.

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "core/formats/text_dictionary_writer.h"
#include "editor/model/entry_list.h"
#include "editor/model/file_identity.h"
#include "editor/window/recent_files.h"
#include "window/busy_guard.h"
#include "window/dialogs.h"
#include "window/file_dialog.h"
#include "window/version.h"
#include "window/yield.h"

class QAction;
class QCloseEvent;
class QDragEnterEvent;
class QDropEvent;
class QGroupBox;
class QLabel;
class QMenu;
class QStatusBar;
class QTabWidget;
class QToolBar;
class QUndoStack;

namespace tama::window {
class Dialogs;
class StatusPanel;
}  // namespace tama::window

namespace tama::editor {

class EditCommand;
class EnterButton;
class EntryBox;
class EntryGrid;
class EntryTableModel;
class SearchDialog;

// The editor's own version, shown in its caption; the project's is the converter's.
inline constexpr window::ProgramVersion kEditorVersion{1, 0, 0};

class frmMain : public QMainWindow {
    Q_OBJECT

  public:
    SearchDialog* Search() const { return searchDialog_; }
    // progressPacing: how often a load or a save paints its progress texts.
    explicit frmMain(window::Dialogs& dialogs,
                     window::YieldPacing progressPacing = window::kProgressTextPacing,
                     QWidget* parent = nullptr);
    ~frmMain() override;

    // Reads the file at path into the editor; title is its name without the folder.
    void LoadDictionary(const QString& path, const QString& title);
    // The same for a name given as the system's bytes, which need not be UTF-8.
    void LoadDictionary(const std::filesystem::path& path, const QString& title);
    void LoadDictionary(const std::filesystem::path& path);

    // Whether the window may close now: asks about unsaved changes, saving on Yes. False when
    // the user cancelled or the save did not succeed; the window then stays as it was.
    bool QueryClose();
    // Opens the file at path as Open does once its dialog has given the name: the question
    // about unsaved changes first. For a recent file, a dropped file and the command line.
    void OpenFile(const QString& name);
    void OpenFile(const std::filesystem::path& path);

    const EditorDictionary& Dictionary() const { return dictionary_; }
    QUndoStack& UndoStack() { return *undoStack_; }
    bool Busy() const { return busy_.Busy(); }

    // The toolbar's click handling, by the clicked button's key.
    void tbToolBar_ButtonClick(const QString& key);

  protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    // The controls and menus, by area.
    void CreateControls();
    void CreateToolBar();
    void CreateEntryFields();
    void CreateTabStrip();
    void CreateGrid();
    void CreateStatusBar();
    void CreateMenus();
    void CreateFileMenu();
    void CreateToolsMenu();
    void CreateHelpMenu();
    void CreateTabKeys();
    void CreateEditMenu();
    void Form_Load();

    void UpdateCaption();
    void RefreshGrid();
    void SetPanel1(const QString& text);
    void ShowEntryCount();

    // Handlers, named after the control and the event they serve.
    void TabStrip1_Click();
    void Text1_LostFocus();
    void Text2_GotFocus();
    void Text2_KeyDown_Enter();
    void Text2_LostFocus();
    void Command1_Click();
    void MSFlexGrid1_GotFocus(Qt::FocusReason reason);
    void MSFlexGrid1_MouseUp(const QPoint& position, bool onHeader);
    void MSFlexGrid1_DblClick();
    void EditCurrentWord();
    void CommitCellEdit();
    // A correction still open in the in-place editor, taken as Enter takes it; one that
    // changes nothing is only closed. Before any command that reads or replaces the list.
    void TakeOpenCorrection();
    // Whether the in-place editor is open with a word that Enter would store: unsaved typing.
    bool OpenCorrectionChanges() const;
    void DeleteCurrentEntry();
    // 上へ移動 (step -1) and 下へ移動 (step 1): the current row's word changes places with the
    // neighbouring word of its reading in the list. In a view sorted by readings a reading's
    // words stand together in list order, so the row moves as the word does; in a view sorted
    // by words they stand apart, and the items are disabled.
    bool CanMoveCurrentWord(int step) const;
    void MoveCurrentWord(int step);
    void UpdateMoveItems();
    // Data rows (from 1) whose rows are selected, in order.
    std::vector<int> SelectedRows() const;
    // A click on a column header: sorted by it, then the other way, then list order again.
    void MSFlexGrid1_HeaderClick(int column);
    // Ctrl+Tab and the like: the next (step 1) or previous (step -1) tab, wrapping around.
    void StepTab(int step);

    void mnuFileOpen_Click();
    void mnuFileSave_Click();
    void mnuFileSaveAs_Click();
    void mnuFileExit_Click();
    void Open();
    // Save and Save As tell whether the file was written; a failed or cancelled save stops
    // the command that ran it.
    bool Save();
    bool SaveAs();
    void Exit();
    // Asks the unsaved-changes question (Yes/No/Cancel) when there are unsaved changes; true
    // when the caller may go on: nothing unsaved, No, or a Yes whose save succeeded. Yes saves
    // a list without a file name as Save As does.
    bool SaveChangesFirst();
    void mnuHelpAbout_Click();
    // The File menu's recent files, rebuilt whenever the list changes.
    void FillRecentMenu();
    void OpenRecent(const std::filesystem::path& path);
    // The folder the dictionary dialog starts in when it has no name to offer.
    void NoteFileUsed(const std::filesystem::path& path);
    // A file's whole name as captions and boxes show names: from its bytes, escaped.
    static QString ShownName(const std::filesystem::path& path);

    // Runs a command that may yield: the window is busy meanwhile, and a close asked for
    // during it happens once it has returned. Running out of memory ends the command with a
    // message, never the program.
    template <typename Command>
    void RunCommand(Command command) {
        try {
            window::BusyGuard busy(busy_);
            command();
        } catch (const std::bad_alloc&) {
            OutOfMemory();
        }
        if (busy_.TakePendingClose()) close();
    }
    void OutOfMemory();

    // Makes the change by pushing its step.
    void Push(std::unique_ptr<EditCommand> step);
    const EditCommand& Step(int index) const;
    // After an undo or redo: the entry's tab refilled, its row current and in view.
    void ShowChangedEntry(std::int32_t entry);
    void Undo();
    void Redo();
    void mnuToolsFind_Click();
    void mnuToolsImport_Click();
    void ExportText(TextEncoding encoding);
    void ExportOther(bool skk);
    // What an export writes: the file's bytes and lines, and the places where it will not give
    // back this dictionary, under heading.
    struct PreparedExport {
        std::string bytes;
        std::int64_t lines = 0;
        QString heading;
        QStringList places;
    };
    // The export's dialog, titled title, proposing name; prepare makes the bytes once a file
    // was chosen, or nothing when the user turned back. Then the question about the places,
    // and the write.
    void ExportFile(const QString& title, const QString& filter, const QString& name,
                    const std::function<std::optional<PreparedExport>()>& prepare);
    // Shows an entry found by the search: its tab, its row current and in view.
    void ShowFoundEntry(std::int32_t entry);
    // The same inside a command: the entry's tab selected, its row current and at the top.
    void SelectEntry(std::int32_t entry);

    // The file on disk against what was loaded or last saved there. At Save: whether to go on
    // (asking when another program wrote the file; false when the user chose another name or
    // cancelled). When the window becomes active: offers to load the file again.
    enum class OutsideChoice { Overwrite, SaveAs, Cancel };
    OutsideChoice AskAboutOutsideChange();
    void CheckOutsideChangeOnActivation();
    void RememberFile(const FileIdentity& identity);
    // Before a load: when a write in place of path did not end, offers to put the bytes it
    // left in its backup back first.
    void OfferLeftoverBackup(const std::filesystem::path& path);
    // The current file's name as captions and boxes show it: escaped, never raw bytes.
    QString ShownTitle() const;

    // The grid's current cell as the commands see it: row 0 is the header row, data rows
    // count from 1.
    int CurrentRow() const;
    int CurrentColumn() const;
    void SetCurrentCell(int row, int column);
    int DataRows() const;
    int SelectedTab() const;
    void SelectTab(int tab);

    window::Dialogs& dialogs_;
    window::YieldPacing progressPacing_;
    window::FileDialog dlgCommonDialog;  // the dictionary file dialog of Open and Save As
    window::BusyState busy_;
    EditorDictionary dictionary_;
    QString baseCaption_;
    bool selectingTab_ = false;

    // The controls keep the names of the window's design; what each one is on the screen:
    QWidget* client_ = nullptr;
    QToolBar* tbToolBar = nullptr;                // the toolbar: 開く, 上書き保存, 削除
    std::map<QString, QAction*> toolBarButtons_;  // by key
    QGroupBox* frame1_ = nullptr;                 // frame "語句の登録", around the boxes
    QLabel* Label1 = nullptr;          // "よみ（全角ひらがな16文字まで）："
    QLabel* Label2 = nullptr;          // "単語（半角で32文字まで）："
    EntryBox* Text1 = nullptr;         // the reading box, beside Label1
    EntryBox* Text2 = nullptr;         // the word box, beside Label2
    EntryBox* Text3 = nullptr;         // the in-place editor of a word in the grid
    EnterButton* Command1 = nullptr;   // "追加", the Add button
    QTabWidget* TabStrip1 = nullptr;   // the twelve kana tabs, "記号" to "ヴ"
    EntryGrid* MSFlexGrid1 = nullptr;  // the grid: the selected tab's entries
    EntryTableModel* gridModel_ = nullptr;
    QStatusBar* sbStatusBar = nullptr;       // the status bar
    window::StatusPanel* panel1_ = nullptr;  // its panel 1: what the editor is doing
    window::StatusPanel* panel2_ = nullptr;  // its panel 2: "語句数：" and the count

    QMenu* mnuFile = nullptr;
    QAction* mnuFileOpen = nullptr;
    QAction* mnuFileSave = nullptr;
    QAction* mnuFileSaveAs = nullptr;
    QAction* mnuFileExit = nullptr;
    QMenu* mnuTools = nullptr;
    QAction* mnuToolsUndo = nullptr;
    QAction* mnuToolsRedo = nullptr;
    QAction* mnuToolsFind = nullptr;
    QAction* mnuToolsImport = nullptr;
    QAction* mnuToolsExport = nullptr;
    QAction* mnuToolsExportUtf8 = nullptr;
    QAction* mnuToolsExportTsv = nullptr;
    QAction* mnuToolsExportSkk = nullptr;
    // Import and export keep their own dialog, so the dictionary dialog keeps its last name.
    window::FileDialog textDialog_;
    SearchDialog* searchDialog_ = nullptr;
    QUndoStack* undoStack_ = nullptr;
    // The current file as loaded or last saved; and the outside state last told to the user,
    // so the same state is not offered again.
    FileIdentity fileIdentity_;
    std::optional<FileIdentity> offeredIdentity_;
    bool checkingOutside_ = false;
    bool closeConfirmed_ = false;  // Exit has asked already
    QMenu* mnuFileRecent = nullptr;
    RecentFiles recentFiles_;
    QMenu* mnuHelp = nullptr;
    QAction* mnuHelpAbout = nullptr;
    QMenu* mnuEdit = nullptr;
    QAction* mnuEditDel = nullptr;
    QAction* mnuEditEdit = nullptr;
    // Also in the tools menu, beside undo and redo.
    QAction* mnuEditMoveUp = nullptr;
    QAction* mnuEditMoveDown = nullptr;
};

}  // namespace tama::editor
