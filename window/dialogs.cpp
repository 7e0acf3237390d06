#include "window/dialogs.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFormLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QTreeView>
#include <algorithm>

namespace tama::window {

namespace {

QMessageBox::StandardButtons QtButtons(MessageButtons buttons) {
    switch (buttons) {
        case MessageButtons::Ok:
            return QMessageBox::Ok;
        case MessageButtons::YesNo:
            return QMessageBox::Yes | QMessageBox::No;
        case MessageButtons::YesNoCancel:
            return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    // Reached only by a value outside the enumerators; the box then still has a button to close
    // it.
    return QMessageBox::Ok;
}

QMessageBox::Icon QtIcon(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::None:
            return QMessageBox::NoIcon;
        case MessageIcon::Warning:
            return QMessageBox::Warning;
        case MessageIcon::Critical:
            return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

// The string is created on first use, so the title can be set or read even while other static
// objects are being initialised. SetProgramTitle writes through the returned reference.
QString& ProgramTitleSetting() {
    static QString title;
    return title;
}

}  // namespace

void SetProgramTitle(const QString& title) { ProgramTitleSetting() = title; }

QString ProgramTitle() {
    const QString& title = ProgramTitleSetting();
    // The fallback is looked up on every call, so an application name that is set later is still
    // picked up.
    return title.isEmpty() ? QCoreApplication::applicationName() : title;
}

MessageAnswer MessageBox(Dialogs& dialogs, QWidget* parent, const QString& text,
                         MessageButtons buttons, MessageIcon icon, const QString& title) {
    // Only the first four members are given; the others keep their defaults: standard captions,
    // Yes as the default answer and no special meaning for Esc.
    return dialogs.ShowMessage(
        parent, Message{text, buttons, icon, title.isEmpty() ? ProgramTitle() : title});
}

// The message is taken by value, so filling in the title leaves the caller's copy as it was.
MessageAnswer MessageBox(Dialogs& dialogs, QWidget* parent, Message message) {
    if (message.title.isEmpty()) message.title = ProgramTitle();
    return dialogs.ShowMessage(parent, message);
}

namespace {

QMessageBox::StandardButton QtButton(MessageAnswer answer) {
    switch (answer) {
        case MessageAnswer::Yes:
            return QMessageBox::Yes;
        case MessageAnswer::No:
            return QMessageBox::No;
        case MessageAnswer::Cancel:
            return QMessageBox::Cancel;
        case MessageAnswer::Ok:
            return QMessageBox::Ok;
    }
    return QMessageBox::NoButton;
}

// A box whose Esc and close button cancel: QMessageBox would otherwise press the No button
// for both when there is no Cancel button.
class CancellingMessageBox final : public QMessageBox {
  public:
    using QMessageBox::QMessageBox;

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->matches(QKeySequence::Cancel)) {
            // Ends the box without clicking a button, so clickedButton() stays null and
            // ShowMessage takes its path for a closed box, which gives Cancel.
            done(QMessageBox::Cancel);
            return;
        }
        QMessageBox::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent* event) override {
        // The base handler is bypassed because it acts on the box's escape button: it would press
        // that one, or refuse to close where there is none.
        event->accept();
        done(QMessageBox::Cancel);
    }
};

}  // namespace

std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* parent, const Message& message) {
    // Both branches convert to unique_ptr<QMessageBox>; deleting the derived box through it works
    // because QWidget's destructor is virtual.
    auto box = message.escapeCancels ? std::make_unique<CancellingMessageBox>(parent)
                                     : std::make_unique<QMessageBox>(parent);
    box->setWindowTitle(message.title);
    box->setIcon(QtIcon(message.icon));
    // File names and engine texts may hold '<': never let them be taken for rich text.
    box->setTextFormat(Qt::PlainText);
    QString text = message.text;
    // Each carriage return becomes one line break, so "a\r\rb" shows an empty line between a and
    // b.
    text.replace(QChar(u'\r'), QChar(u'\n'));
    box->setText(text);
    // The buttons must exist before the switch below and the caption loop, since both look them up
    // in the box.
    box->setStandardButtons(QtButtons(message.buttons));
    switch (message.buttons) {
        case MessageButtons::Ok:
            // defaultAnswer is not consulted here: its initial value Yes names a button that this
            // box does not have.
            box->setDefaultButton(QMessageBox::Ok);
            box->setEscapeButton(QMessageBox::Ok);
            break;
        case MessageButtons::YesNo:
            box->setDefaultButton(QtButton(message.defaultAnswer));
            break;
        case MessageButtons::YesNoCancel:
            box->setDefaultButton(QtButton(message.defaultAnswer));
            box->setEscapeButton(QMessageBox::Cancel);
            break;
    }
    const QMessageBox::StandardButton order[] = {QMessageBox::Yes, QMessageBox::No,
                                                 QMessageBox::Cancel};
    // Captions go by position, not by the buttons present. In a Yes/No box a third caption finds
    // no Cancel button and is skipped; in an OK box button() returns null for all three, so
    // captions have no effect. The bound of 3 keeps i inside order.
    for (qsizetype i = 0; i < message.buttonTexts.size() && i < 3; ++i) {
        if (QAbstractButton* button = box->button(order[i]))
            button->setText(message.buttonTexts[i]);
    }
    return box;
}

MessageAnswer AnswerOf(int standardButton) {
    switch (standardButton) {
        case QMessageBox::Yes:
            return MessageAnswer::Yes;
        case QMessageBox::No:
            return MessageAnswer::No;
        case QMessageBox::Cancel:
            return MessageAnswer::Cancel;
        // Takes in OK and also NoButton, which standardButton() returns for a button that is not a
        // standard one.
        default:
            return MessageAnswer::Ok;
    }
}

MessageAnswer QtDialogs::ShowMessage(QWidget* parent, const Message& message) {
    std::unique_ptr<QMessageBox> box = MakeMessageBox(parent, message);
    const int result = box->exec();
    if (box->clickedButton() == nullptr) {
        // This test must come before the Yes/No fallback: with escapeCancels set, a closed Yes/No
        // box has to answer Cancel, not No.
        if (message.escapeCancels || result == QMessageBox::Cancel) return MessageAnswer::Cancel;
        // A Yes/No box closed from the title bar has no escape button: take that as No.
        return message.buttons == MessageButtons::YesNo ? MessageAnswer::No
               : message.buttons == MessageButtons::Ok  ? MessageAnswer::Ok
                                                        : MessageAnswer::Cancel;
    }
    return AnswerOf(box->standardButton(box->clickedButton()));
}

// A label "All" with the patterns "*.DIC;*.*" becomes "All (*.DIC *)". Empty patterns, as in
// "*.DIC;;*.TXT", are dropped.
QString QtNameFilter(const FileFilter& filter) {
    QStringList patterns = filter.patterns.split(u';', Qt::SkipEmptyParts);
    // "*.*" is every file where the filter lists come from, names without a dot included.
    for (QString& pattern : patterns) {
        if (pattern == QStringLiteral("*.*")) pattern = QStringLiteral("*");
    }
    // The dialog hides the patterns, so the label shows exactly as given.
    return filter.label + QStringLiteral(" (") + patterns.join(u' ') + u')';
}

namespace {

// Qt's own dialog (shown where the desktop offers none) gives its size, type and date columns
// fixed widths, which Japanese texts overflow: whenever a folder has been read, and again when
// the types come in (they are looked up after the names, "平文テキストドキュメント" for a .u),
// each of them gets the width its texts and header need, and the names take the rest of the
// room, at least a third of it, so that the dates are not pushed out of sight.
void FitFileColumns(QFileDialog& dialog) {
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    auto* model = dialog.findChild<QFileSystemModel*>();
    if (view == nullptr || model == nullptr) return;
    auto* pending = new QTimer(view);
    pending->setSingleShot(true);
    pending->setInterval(0);
    QObject::connect(pending, &QTimer::timeout, view, [view] {
        QHeaderView* header = view->header();
        const int room = view->viewport()->width();
        int rest = room;
        for (int column = 1; column < header->count(); ++column) {
            view->resizeColumnToContents(column);
            rest -= header->sectionSize(column);
        }
        header->resizeSection(0, std::max(rest, room / 3));
    });
    // Queued through one timer: the view has its rows once the model's own handling of the
    // signal is done, and a folder's many updates make one fit.
    const auto fit = [pending] { pending->start(); };
    QObject::connect(model, &QFileSystemModel::directoryLoaded, view, fit);
    QObject::connect(model, &QAbstractItemModel::dataChanged, view, fit);
    fit();
}

}  // namespace

std::optional<QString> QtDialogs::ShowFileDialog(QWidget* parent,
                                                 const FileDialogRequest& request) {
    QFileDialog dialog(parent, request.title);
    FitFileColumns(dialog);
    if (request.kind == FileDialogKind::Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        // A typed name need not exist: opening it then tells why it cannot be read.
        dialog.setFileMode(QFileDialog::AnyFile);
    }
    QStringList filters;
    for (const FileFilter& filter : request.filters) filters << QtNameFilter(filter);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    if (!request.fileName.isEmpty()) {
        dialog.selectFile(request.fileName);
    } else if (!request.folder.isEmpty()) {
        dialog.setDirectory(request.folder);
    }
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.front();
}

// Gives one entry per list and per check in the request's order, the same shape that ShowChoices
// returns when accepted.
ChoiceAnswer OfferedChoices(const ChoiceRequest& request) {
    ChoiceAnswer answer;
    for (const ChoiceList& list : request.lists) answer.selected.push_back(list.selected);
    for (const ChoiceCheck& check : request.checks) answer.checked.push_back(check.checked);
    return answer;
}

std::optional<ChoiceAnswer> QtDialogs::ShowChoices(QWidget* parent, const ChoiceRequest& request) {
    // The dialog lives on the stack and owns the layout and widgets created below, so the raw
    // pointers stay valid until this method returns and nothing is deleted by hand.
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("Choices"));
    dialog.setWindowTitle(request.title.isEmpty() ? ProgramTitle() : request.title);
    auto* layout = new QFormLayout(&dialog);
    std::vector<QComboBox*> lists;
    for (const ChoiceList& list : request.lists) {
        auto* box = new QComboBox(&dialog);
        box->addItems(list.items);
        // A list without items has no current entry, and its answer is then -1.
        box->setCurrentIndex(list.selected);
        layout->addRow(list.label, box);
        lists.push_back(box);
    }
    std::vector<QCheckBox*> checks;
    for (const ChoiceCheck& check : request.checks) {
        auto* box = new QCheckBox(check.label, &dialog);
        box->setChecked(check.checked);
        layout->addRow(box);
        checks.push_back(box);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
    // The button box only emits signals; without these two connections OK and キャンセル would not
    // close the dialog.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addRow(buttons);
    if (!lists.empty()) lists.front()->setFocus();
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    ChoiceAnswer answer;
    // The dialog is hidden by now but not destroyed, so its widgets still hold the user's choices.
    // Both vectors were filled in the request's order, which the answer keeps.
    for (const QComboBox* box : lists) answer.selected.push_back(box->currentIndex());
    for (const QCheckBox* box : checks) answer.checked.push_back(box->isChecked());
    return answer;
}

}  // namespace tama::window
