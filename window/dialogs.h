#pragma once

// Message boxes and file dialogs go through Dialogs, so that a test can answer them without
// showing anything; the programs use QtDialogs.

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

class QMessageBox;
class QWidget;

namespace tama::window {

enum class MessageButtons { Ok, YesNo, YesNoCancel };
enum class MessageIcon { None, Warning, Critical };
enum class MessageAnswer { Ok, Yes, No, Cancel };

// A message as the windows give it: lines are separated by a carriage return (character 13)
// and title is never empty (MessageBox puts the program title in).
struct Message {
    QString text;
    MessageButtons buttons = MessageButtons::Ok;
    MessageIcon icon = MessageIcon::None;
    QString title;
    // Captions for the buttons in order (Yes, No, Cancel), where the standard ones would not
    // say what each choice does; empty for the standard captions.
    QStringList buttonTexts = {};
    // The button that Enter presses; by default Yes (or OK).
    MessageAnswer defaultAnswer = MessageAnswer::Yes;
    // Esc and the box's own close button give Cancel even where the box has no Cancel
    // button, for questions where "No" would throw something away.
    bool escapeCancels = false;
};

enum class FileDialogKind { Open, Save };

// One entry of a file dialog's filter list: "辞書ﾌｧｲﾙ (*.DIC)" and "*.DIC". Several patterns
// are separated by ';'.
struct FileFilter {
    QString label;
    QString patterns;

    bool operator==(const FileFilter&) const = default;
};

struct FileDialogRequest {
    FileDialogKind kind = FileDialogKind::Open;
    QString title;
    std::vector<FileFilter> filters;
    QString fileName;  // the name to start from: the last one chosen, or empty
    QString folder;    // where to start when there is no name; empty for the working folder
};

// A small box of choices: a list to pick from for each question, and boxes to tick, with OK
// and キャンセル.
struct ChoiceList {
    QString label;
    QStringList items;
    int selected = 0;
};

struct ChoiceCheck {
    QString label;
    bool checked = false;
};

struct ChoiceRequest {
    QString title;
    std::vector<ChoiceList> lists;
    std::vector<ChoiceCheck> checks;
};

// The item picked in each list and the state of each box, in the request's order.
struct ChoiceAnswer {
    std::vector<int> selected;
    std::vector<bool> checked;

    bool operator==(const ChoiceAnswer&) const = default;
};

// The answer that leaves every choice as the request offers it.
ChoiceAnswer OfferedChoices(const ChoiceRequest& request);

class Dialogs {
  public:
    virtual ~Dialogs() = default;

    virtual MessageAnswer ShowMessage(QWidget* parent, const Message& message) = 0;
    // The chosen file's full name, or nothing when the user cancelled.
    virtual std::optional<QString> ShowFileDialog(QWidget* parent,
                                                  const FileDialogRequest& request) = 0;
    // The choices made, or nothing when the user cancelled.
    virtual std::optional<ChoiceAnswer> ShowChoices(QWidget* parent,
                                                    const ChoiceRequest& request) = 0;
};

class QtDialogs final : public Dialogs {
  public:
    MessageAnswer ShowMessage(QWidget* parent, const Message& message) override;
    std::optional<QString> ShowFileDialog(QWidget* parent,
                                          const FileDialogRequest& request) override;
    std::optional<ChoiceAnswer> ShowChoices(QWidget* parent, const ChoiceRequest& request) override;
};

// The title of boxes that are given none. Kept apart from Qt's application display name,
// which Qt would append to every window caption.
void SetProgramTitle(const QString& title);
QString ProgramTitle();  // the application name until one is set

// Shows a message box; an empty title gives the program title.
MessageAnswer MessageBox(Dialogs& dialogs, QWidget* parent, const QString& text,
                         MessageButtons buttons = MessageButtons::Ok,
                         MessageIcon icon = MessageIcon::None, const QString& title = {});
// The same with its own button captions.
MessageAnswer MessageBox(Dialogs& dialogs, QWidget* parent, Message message);

// The box QtDialogs shows, built but not shown: plain text, carriage returns as line breaks.
std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* parent, const Message& message);

// The answer for a button of a box made by MakeMessageBox.
MessageAnswer AnswerOf(int standardButton);

// The filter in Qt's form, "label (patterns)", with "*.*" standing for every file. The dialog
// hides the patterns, so the user sees the label as it is.
QString QtNameFilter(const FileFilter& filter);

}  // namespace tama::window
