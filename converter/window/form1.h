#pragma once

// Form1, the converter window: picks text dictionaries of the working directory, runs the
// conversion engine over them and shows its progress.

#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "window/busy_guard.h"
#include "window/yield.h"

class QCloseEvent;
class QGroupBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace tama::window {
class Dialogs;
}

namespace tama {

class Form1 : public QWidget {
    Q_OBJECT

  public:
    // Lists the working directory's "*.u" files. pacing sets how often a run lets the window
    // process its events; tests make it every yield.
    explicit Form1(window::Dialogs& dialogs, window::YieldPacing pacing = {},
                   QWidget* parent = nullptr);
    ~Form1() override;

    bool Running() const { return busy_.Busy(); }

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    class EngineReport;

    void CreateControls();
    void Form_Load();
    void File1_Click(QListWidgetItem* item);
    void List1_Click(QListWidgetItem* item);
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();

    // Whether a run over fileNames can start; tells why not when it cannot.
    bool CanRun(const std::vector<std::string>& fileNames);
    void EnterRunning();
    void LeaveRunning();

    window::Dialogs& dialogs_;
    window::YieldPacing pacing_;
    bool cancel_ = false;
    window::BusyState busy_;

    // The controls keep the names of the window's design; what each one is on the screen:
    QGroupBox* frame1_ = nullptr;     // frame "辞書候補", around File1
    QGroupBox* frame2_ = nullptr;     // frame "変換する辞書ファイル", around List1
    QGroupBox* frame3_ = nullptr;     // frame "TAMA.DIC", around the labels
    QListWidget* File1 = nullptr;     // the candidates: the working folder's "*.u" files
    QListWidget* List1 = nullptr;     // the files chosen for the run, in their order
    QPushButton* Command1 = nullptr;  // "変換開始", the start button
    QPushButton* Command2 = nullptr;  // "全て追加", every candidate chosen
    QPushButton* Command3 = nullptr;  // "全て削除", the chosen list emptied
    QPushButton* Command4 = nullptr;  // "キャンセル", in the start button's place during a run
    QLabel* Label1 = nullptr;         // "登録済み総語数", Label2's caption
    QLabel* Label2 = nullptr;         // the words registered so far
    QLabel* Label3 = nullptr;         // the name of the file being read
    QLabel* Label4 = nullptr;         // "処理中の辞書名", Label3's caption
    QLabel* Label5 = nullptr;         // the current line, then the build and write progress
    QLabel* Label6 = nullptr;         // the readings registered so far
    QLabel* Label7 = nullptr;         // "登録済み読み数", Label6's caption
};

}  // namespace tama
