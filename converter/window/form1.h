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

    QGroupBox* frame1_ = nullptr;
    QGroupBox* frame2_ = nullptr;
    QGroupBox* frame3_ = nullptr;
    QListWidget* File1 = nullptr;
    QListWidget* List1 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command3 = nullptr;
    QPushButton* Command4 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
};

}  // namespace tama
