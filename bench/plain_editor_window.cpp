// The baseline for the editor's start: a plain Qt program with the editor window's widgets,
// captions, font and layout (its icon, menus, a toolbar with the theme's icons, the entry
// boxes, twelve tabs, an empty two-column table and a status bar of two panels), built the
// way the Qt documentation builds them and nothing more. bench/windows_bench.sh times both
// to a painted, idle window.

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>

namespace {

// The editor's layout is given in twips, 15 to a pixel.
QRect Twips(int left, int top, int width, int height) {
    // Adding 7 before the integer division rounds to the nearest pixel for values of 0 or more: 7
    // twips give 14 / 15 = 0, 8 give 15 / 15 = 1. The sizes used below are multiples of 15 and
    // convert exactly, as 6780 does to 452.
    const auto px = [](int twips) { return (twips + 7) / 15; };
    return QRect(px(left), px(top), px(width), px(height));
}

}  // namespace

int main(int argc, char** argv) {
    // Qt needs the application object before any widget is made; declared first, it also outlives
    // the window.
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("TAMA辞書エディタ Ver1.0.0"));
    // Set before the children exist, which inherit it through their parents. A size in pixels
    // stays in step with the fixed geometry, where one in points would follow the screen's DPI.
    QFont font = window.font();
    font.setPixelSize(12);
    window.setFont(font);

    // TAMA_EDITOR_ICON has to expand to a string literal, since QStringLiteral works on the
    // literal at compile time.
    window.setWindowIcon(QIcon(QStringLiteral(TAMA_EDITOR_ICON)));

    QMenu* file = window.menuBar()->addMenu(QStringLiteral("ﾌｧｲﾙ(&F)"));
    file->addAction(QStringLiteral("開く(&O)..."))->setShortcut(QKeySequence::Open);
    file->addAction(QStringLiteral("上書き保存(&S)"))->setShortcut(QKeySequence::Save);
    file->addAction(QStringLiteral("名前を付けて保存(&A)..."))->setShortcut(QKeySequence::SaveAs);
    file->addSeparator();
    file->addMenu(QStringLiteral("最近使ったファイル(&R)"))->setEnabled(false);
    file->addSeparator();
    file->addAction(QStringLiteral("終了(&X)"));
    QMenu* tools = window.menuBar()->addMenu(QStringLiteral("ﾂｰﾙ(&T)"));
    tools->addAction(QStringLiteral("元に戻す(&U)"))->setShortcut(QKeySequence::Undo);
    tools->addAction(QStringLiteral("やり直し(&R)"))->setShortcut(QKeySequence::Redo);
    tools->addSeparator();
    tools->addAction(QStringLiteral("検索(&F)..."))->setShortcut(QKeySequence::Find);
    tools->addSeparator();
    tools->addAction(QStringLiteral("ﾃｷｽﾄ辞書の取り込み(&I)..."));
    tools->addAction(QStringLiteral("ﾃｷｽﾄ辞書へ書き出し(&E)..."));
    tools->addAction(QStringLiteral("ﾃｷｽﾄ辞書へ書き出し UTF-8(&8)..."));
    QMenu* help = window.menuBar()->addMenu(QStringLiteral("ﾍﾙﾌﾟ(&H)"));
    help->addAction(QStringLiteral("バージョン情報(&A)..."));

    // The toolbar and status bar are plain children of this widget, not placed in the main
    // window's own areas, and no layout moves them: their coordinates count from its top left
    // corner.
    auto* client = new QWidget(&window);
    window.setCentralWidget(client);
    auto* toolBar = new QToolBar(client);
    toolBar->setMovable(false);
    toolBar->setIconSize(QSize(16, 16));
    toolBar->setGeometry(Twips(0, 0, 6780, 420));
    toolBar->addAction(QIcon::fromTheme(QStringLiteral("document-open")), QStringLiteral("開く"));
    toolBar->addAction(QIcon::fromTheme(QStringLiteral("document-save")),
                       QStringLiteral("上書き保存"));
    toolBar->addSeparator();
    toolBar->addAction(QIcon::fromTheme(QStringLiteral("edit-delete")), QStringLiteral("削除"));

    auto* frame = new QGroupBox(QStringLiteral("語句の登録"), client);
    // The labels, boxes and button inside count from the frame's corner, so the first label, at 24
    // pixels, stands 32 + 24 = 56 pixels down in client.
    frame->setGeometry(Twips(60, 480, 6615, 1095));
    auto* readingLabel = new QLabel(QStringLiteral("よみ（全角ひらがな16文字まで）："), frame);
    readingLabel->setGeometry(Twips(120, 360, 2535, 195));
    auto* reading = new QLineEdit(frame);
    reading->setGeometry(Twips(2640, 300, 2955, 270));
    auto* wordLabel = new QLabel(QStringLiteral("単語（半角で32文字まで）："), frame);
    wordLabel->setGeometry(Twips(120, 660, 2535, 195));
    auto* word = new QLineEdit(frame);
    word->setGeometry(Twips(2640, 600, 2955, 270));
    auto* add = new QPushButton(QStringLiteral("追加"), frame);
    add->setGeometry(Twips(5700, 240, 735, 675));

    auto* tabs = new QTabWidget(client);
    for (const char* caption :
         {"記号", "あ", "か", "さ", "た", "な", "は", "ま", "や", "ら", "わ", "ヴ"})
        tabs->addTab(new QWidget(tabs), QString::fromUtf8(caption));
    tabs->setGeometry(Twips(60, 1620, 6615, 4815));

    // A view does not own its model, so the window is made its parent and deletes it.
    auto* model = new QStandardItemModel(0, 2, &window);
    model->setHorizontalHeaderLabels({QStringLiteral("読み"), QStringLiteral("語句")});
    auto* grid = new QTableView(client);
    grid->setModel(model);
    grid->verticalHeader()->hide();
    // The table is a sibling of the tabs, not in a page, so one table stays in view whichever tab
    // is chosen. It spans 12 to 437 pixels across, within the tabs' 4 to 445, and has to be raised
    // above them.
    grid->setGeometry(Twips(180, 1980, 6375, 4335));
    grid->raise();
    auto* cellEditor = new QLineEdit(client);
    // Without this, showing the window would show the box too.
    cellEditor->hide();

    auto* statusBar = new QStatusBar(client);
    statusBar->addWidget(new QLabel(statusBar), 1);
    statusBar->addWidget(new QLabel(statusBar), 0);
    // The top is 6495 twips, 433 pixels; with 18 pixels of height the bar ends at 451, client's
    // lower edge.
    statusBar->setGeometry(Twips(0, 6765 - 270, 6780, 270));

    client->setFixedSize(Twips(0, 0, 6780, 6765).size());
    // The menu bar takes its height from the window, so it is added to client's; its size hint is
    // right only once the menus are filled.
    window.setFixedSize(client->size() + QSize(0, window.menuBar()->sizeHint().height()));
    window.show();
    return QApplication::exec();
}
