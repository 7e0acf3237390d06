#pragma once

// A window's file dialog: one object per window, keeping its title, filters and the last file
// name chosen between uses, as the editor's Open and Save commands expect.

#include <QString>
#include <vector>

#include "window/dialogs.h"

class QWidget;

namespace tama::window {

class FileDialog {
  public:
    explicit FileDialog(Dialogs& dialogs) : dialogs_(dialogs) {}

    void SetTitle(const QString& title) { title_ = title; }
    // Labels and patterns alternating, separated by '|': "辞書ﾌｧｲﾙ (*.DIC)|*.DIC|All|*".
    // A label without a pattern gets "*".
    void SetFilter(const QString& filter);
    // Qt's dialogs have no read-only box, so nothing is shown either way; kept so the
    // windows can state their setting.
    void SetHideReadOnly(bool hide) { hideReadOnly_ = hide; }
    bool HideReadOnly() const { return hideReadOnly_; }

    const std::vector<FileFilter>& Filters() const { return filters_; }

    // False when the user cancelled; the last file name is then kept.
    bool ShowOpen(QWidget* parent) { return Show(parent, FileDialogKind::Open); }
    bool ShowSave(QWidget* parent) { return Show(parent, FileDialogKind::Save); }

    // The full name of the file last chosen (or set).
    const QString& FileName() const { return fileName_; }
    void SetFileName(const QString& fileName) { fileName_ = fileName; }
    // The name without its folder.
    QString FileTitle() const;
    // Where the dialog starts while it has no file name to offer.
    void SetFolder(const QString& folder) { folder_ = folder; }

  private:
    bool Show(QWidget* parent, FileDialogKind kind);

    Dialogs& dialogs_;
    QString title_;
    std::vector<FileFilter> filters_;
    bool hideReadOnly_ = false;
    QString fileName_;
    QString folder_;
};

}  // namespace tama::window
