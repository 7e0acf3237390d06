#pragma once

// A status-bar panel for texts that change hundreds of times in one command (progress counts).
// A label lays its text out anew and asks its layout for room on every change; this panel
// only keeps the text, and draws it when the window is next painted, which PanelProgress
// lets happen at most once a frame.

#include <QFrame>
#include <QString>

#include "window/yield.h"

namespace tama::window {

class StatusPanel final : public QFrame {
    Q_OBJECT

  public:
    explicit StatusPanel(QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    void setText(const QString& text);

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString text_;
};

// A command's progress texts in a panel, shown as a person can follow them. Each text is set
// at its moment, but the window is yielded to, and so painted, at most once per interval, so a
// load does not send hundreds of images to the display; the last text of each kind is painted
// too, before a text of another kind replaces it or when the command calls Finish, so every
// phase is seen to its end. User input waits until the command is done.
class PanelProgress {
  public:
    PanelProgress(StatusPanel& panel, YieldPacing pacing);

    // Sets text in the panel. kind tells the phases apart: a number the caller picks for each.
    void Show(int kind, const QString& text);
    // The phase is over: paints its last text when it has not been painted yet.
    void Finish();

  private:
    StatusPanel& panel_;
    Yield yield_;
    int kind_ = 0;
    bool unpainted_ = false;  // the panel's text was set after the last yield
};

}  // namespace tama::window
