/*
 * Runs the window layer's checks under Qt Test: stop signals, twip geometry, yielding to the event
 * loop, label fitting, toolbar icons, dialogs and the Japanese wording of core errors. main
 * creates the QApplication and sets the program title, then hands one TestWindow to QTest::qExec,
 * which runs its private slots in order and feeds a slot from its _data partner where there is
 * one. Dialog tests use either ScriptedDialogs, which records requests and returns a preset
 * answer, or the real QtDialogs, where a zero timer queued beforehand acts on the box from inside
 * its modal loop. Signal dispositions, icon theme, translators and locale are process-wide, so the
 * tests that replace the last three put them back.
 */
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>
#include <QWidget>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "testing/scripted_dialogs.h"
#include "window/core_error_text.h"
#include "window/dialogs.h"
#include "window/file_dialog.h"
#include "window/fit_text.h"
#include "window/status_panel.h"
#include "window/stop_signals.h"
#include "window/toolbar_icons.h"
#include "window/translations.h"
#include "window/twips.h"
#include "window/version.h"
#include "window/yield.h"

using namespace tama::window;
using namespace std::chrono_literals;

namespace {

using tama::testing::ScriptedDialogs;

// Counts the posted events that reached it, to see whether a Yield ran the event loop.
class EventCounter final : public QObject {
  public:
    // Only QEvent::User is counted, so unrelated events that Qt delivers to the object leave the
    // count alone. Returning true marks the event as handled.
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) {
            ++count;
            return true;
        }
        return QObject::event(e);
    }
    // postEvent takes ownership of the event and only queues it. The count therefore stays as it
    // was until something runs this thread's event loop.
    void Post() { QCoreApplication::postEvent(this, new QEvent(QEvent::User)); }
    int count = 0;
};

// Records the panel's text each time a yield runs the event loop after Arm.
class YieldWatcher final : public QObject {
  public:
    // Keeps a reference, so the panel has to outlive the watcher; the test declares the panel
    // first for that reason.
    explicit YieldWatcher(const StatusPanel& panel) : panel_(panel) {}
    // At most one event is pending at a time. Arming twice before a yield still gives one entry in
    // seen, holding the text the panel has when the event is delivered, not when it was armed.
    void Arm() {
        if (armed_) return;
        armed_ = true;
        QCoreApplication::postEvent(this, new QEvent(QEvent::User));
    }
    bool event(QEvent* e) override {
        if (e->type() != QEvent::User) return QObject::event(e);
        // Cleared on delivery, so that the next Arm posts a new event.
        armed_ = false;
        seen << panel_.text();
        return true;
    }
    QStringList seen;

  private:
    const StatusPanel& panel_;
    // True from Arm until the event is delivered.
    bool armed_ = false;
};

}  // namespace

// A window that refuses to close, as one with unsaved changes and a cancelled question does.
class CloseCounter final : public QWidget {
  public:
    int closes = 0;

  protected:
    // Ignoring the event makes QWidget::close leave the window shown, so a later close can reach
    // it and be counted too.
    void closeEvent(QCloseEvent* event) override {
        ++closes;
        event->ignore();
    }
};

// One object serves the whole run and has no data members, so tests can affect each other only
// through process-wide state. Because the class is declared in a .cpp file, its moc output has to
// be included at the end of that file.
class TestWindow : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // A stop from outside reaches the window as a close it may refuse, so the process lives on
    // with the window; an ignored signal stays ignored.
    void stopSignalsBecomeCloses() {
        // The empty braces zero the whole structure, sa_flags included; sigemptyset then sets the
        // mask in the portable way.
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        // SIGINT has to be ignored before CloseOnStopSignals is called, since the test is about
        // how that call treats a signal it finds ignored.
        QCOMPARE(::sigaction(SIGINT, &ignore, nullptr), 0);
        CloseCounter window;
        window.show();
        QVERIFY(CloseOnStopSignals(window));
        // A null new action makes sigaction only report the current disposition, without changing
        // it.
        struct sigaction sigint {};
        QCOMPARE(::sigaction(SIGINT, nullptr, &sigint), 0);
        QVERIFY(sigint.sa_handler == SIG_IGN);
        // Without a handler in place, the default action of SIGTERM would end the test process
        // here. QTRY_COMPARE keeps running the event loop until the count matches or its timeout
        // passes, so the close may arrive after raise has returned.
        QCOMPARE(::raise(SIGTERM), 0);
        QTRY_COMPARE(window.closes, 1);
        // A second, different signal shows that one refused close does not use up the handling.
        QCOMPARE(::raise(SIGHUP), 0);
        QTRY_COMPARE(window.closes, 2);
        QVERIFY(window.isVisible());
    }

    // The rows put 15 twips to a pixel: 6555 / 15 = 437. 22 twips are 1.47 pixels and give 1, 23
    // are 1.53 and give 2. The negative row mirrors the positive one, -23 giving -2. As 15 is odd,
    // no whole number of twips falls exactly on half a pixel.
    void twipsToPixels_data() {
        QTest::addColumn<int>("twips");
        QTest::addColumn<int>("pixels");
        QTest::newRow("zero") << 0 << 0;
        QTest::newRow("one pixel") << 15 << 1;
        QTest::newRow("window width") << 6555 << 437;
        QTest::newRow("just under half rounds down") << 22 << 1;
        QTest::newRow("half rounds up") << 23 << 2;
        QTest::newRow("negative") << -23 << -2;
    }
    void twipsToPixels() {
        QFETCH(int, twips);
        QFETCH(int, pixels);
        QCOMPARE(TwipsToPixels(twips), pixels);
    }

    void fixedWindowHasClientSizeAndOnlyCloseButton() {
        QWidget window;
        // 6555 / 15 = 437 and 4830 / 15 = 322. Equal minimum and maximum sizes are what keep the
        // user from resizing the window.
        MakeFixedWindow(window, 6555, 4830);
        QCOMPARE(window.minimumSize(), QSize(437, 322));
        QCOMPARE(window.maximumSize(), QSize(437, 322));
        window.show();
        // The size is read again after exposure, when the window system has had its say, and not
        // just as it was requested.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.size(), QSize(437, 322));
        const Qt::WindowFlags flags = window.windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        // Without the fourth argument there is no minimise button. Asking for it must not bring
        // the maximise button along.
        QWidget minimisable;
        MakeFixedWindow(minimisable, 6555, 4830, MinimiseButton::Shown);
        QVERIFY(minimisable.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!minimisable.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    }

    void controlInFrameIsPlacedRelativeToTheFrame() {
        QWidget window;
        QWidget frame(&window);
        QWidget control(&frame);
        // In pixels the frame is at 3840 / 15 = 256 and 180 / 15 = 12, the control at 180 / 15 =
        // 12 and 240 / 15 = 16.
        PlaceControl(frame, 3840, 180, 2595, 2295);
        PlaceControl(control, 180, 240, 2235, 1860);
        QCOMPARE(frame.geometry(), QRect(256, 12, 173, 153));
        QCOMPARE(control.geometry(), QRect(12, 16, 149, 124));
        // The control's offsets add to its frame's: 256 + 12 = 268 across and 12 + 16 = 28 down.
        // Had it been placed relative to the window, this would be (12, 16).
        QCOMPARE(control.mapTo(&window, QPoint(0, 0)), QPoint(268, 28));
    }

    void yieldProcessesEventsOnlyAtItsClockChecks() {
        EventCounter counter;
        // With a zero interval the yield is due at any look at the clock, but it looks only at
        // each fourth call. Calls one to three thus leave the event queued, and the fourth
        // delivers it.
        Yield yield(YieldPacing{0ms, 4});
        counter.Post();
        for (int call = 1; call <= 3; ++call) yield();
        QCOMPARE(counter.count, 0);
        yield();
        QCOMPARE(counter.count, 1);
    }

    void yieldWaitsForItsInterval() {
        EventCounter counter;
        // Here the clock is looked at in each call, but an hour has to pass, so a thousand calls
        // deliver nothing.
        Yield yield(YieldPacing{std::chrono::hours(1), 1});
        counter.Post();
        for (int call = 0; call < 1000; ++call) yield();
        QCOMPARE(counter.count, 0);
        // Process runs the event loop whatever the pacing says, and the event queued before the
        // calls is still there to be delivered.
        yield.Process();
        QCOMPARE(counter.count, 1);
    }

    // Looking at the clock at every call, a yield comes due once its interval has passed,
    // never before: from its start, and again after each run of the loop.
    void yieldComesDueOnceItsIntervalHasPassed() {
        EventCounter counter;
        QElapsedTimer clock;
        // Started before the yield is built, so this clock has run at least as long as the yield's
        // own. A yield that keeps to its interval can then not appear early in the check below.
        clock.start();
        Yield yield(YieldPacing{30ms, 1});
        for (int run = 1; run <= 3; ++run) {
            counter.Post();
            // Polls without running the event loop, so the posted event cannot arrive by another
            // way. The ten-second limit ends the loop should the yield never come due.
            while (!yield.Due() && clock.elapsed() < 10'000) {
            }
            QVERIFY2(clock.elapsed() >= 30, qPrintable(QString::number(clock.elapsed())));
            QVERIFY2(clock.elapsed() < 10'000, "never came due");
            // Asking Due must not run the loop itself: this round's event is still queued, so only
            // those of the earlier rounds have been counted.
            QCOMPARE(counter.count, run - 1);
            // Restarted before Process for the same reason as at the start: wherever inside
            // Process the next interval begins, this clock is already running.
            clock.restart();
            yield.Process();
            QCOMPARE(counter.count, run);
        }
    }

    void yieldWithoutPacingProcessesEveryCall() {
        EventCounter counter;
        // A zero interval with a look at each call makes Due true each time, even straight after a
        // Process.
        Yield yield(YieldPacing{0ms, 1});
        for (int call = 1; call <= 3; ++call) {
            counter.Post();
            QVERIFY(yield.Due());
            yield.Process();
            QCOMPARE(counter.count, call);
        }
    }

    void yieldRefusesACheckCountThatIsNotAPowerOfTwo() {
        // 3 has two bits set and 0 has none, so neither is a power of two. The constructor itself
        // throws, before any call could use the count.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Yield(YieldPacing{0ms, 3}));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Yield(YieldPacing{0ms, 0}));
    }

    void panelProgressYieldsPerFrameAndForTheLastTextOfEachKind_data() {
        QTest::addColumn<int>("intervalMs");
        QTest::addColumn<QStringList>("seen");
        // Each yield sees the text then in the panel.
        QTest::newRow("a frame at every text") << 0 << QStringList{"a1", "a2", "b1", "b2"};
        // An hour between frames leaves only the yields owed to the last text of a kind. The a2
        // has to be shown before b1 replaces it, and b2 is shown by Finish; a1 and b1 are never
        // seen.
        QTest::newRow("no frame passes") << 3600000 << QStringList{"a2", "b2"};
    }
    // The watcher is armed before each Show, so a yield inside Show records what the panel holds
    // at that moment. In the first row each text is seen once only: neither the change of kind nor
    // Finish may yield again for a text already shown.
    void panelProgressYieldsPerFrameAndForTheLastTextOfEachKind() {
        QFETCH(int, intervalMs);
        QFETCH(QStringList, seen);
        StatusPanel panel;
        YieldWatcher watcher(panel);
        PanelProgress progress(panel, YieldPacing{std::chrono::milliseconds(intervalMs), 1});
        const std::pair<int, const char*> texts[] = {{0, "a1"}, {0, "a2"}, {1, "b1"}, {1, "b2"}};
        for (const auto& [kind, text] : texts) {
            // When the previous text brought no yield, its event is still pending and this call
            // does nothing. In the second row a1's event is thus the one that records a2, on the
            // change to kind 1.
            watcher.Arm();
            progress.Show(kind, QLatin1String(text));
            QCOMPARE(panel.text(), QLatin1String(text));  // set at once, painted or not
        }
        watcher.Arm();
        progress.Finish();
        progress.Finish();  // nothing left to paint
        // Drops an event that no yield delivered, as in the first row, where Finish has nothing to
        // show and the last Arm stays queued.
        QCoreApplication::removePostedEvents(&watcher);
        QCOMPARE(watcher.seen, seen);
    }

    void fitTextGivesTheLargestSizeThatFits_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("widthTwips");
        QTest::newRow("the editor's reading label")
            << QStringLiteral("よみ（全角ひらがな16文字まで）：") << 2535;
        QTest::newRow("the editor's word label")
            << QStringLiteral("単語（半角で32文字まで）：") << 2535;
        QTest::newRow("Latin letters") << QStringLiteral("Reading, sixteen kana at most:") << 2400;
        QTest::newRow("Latin letters, narrower")
            << QStringLiteral("Word, 32 letters at most:") << 1900;
        // 2100 twips are 140 pixels. In a font whose kana are a full em wide, twelve of them need
        // 144 pixels at size 12 and 132 at size 11, so one step down is enough.
        QTest::newRow("just too wide") << QString(12, QChar(u'あ')) << 2100;
        // Text that already fits has to keep its 12 pixels; the size is never raised to fill the
        // width.
        QTest::newRow("fits as it is") << QStringLiteral("よみ：") << 2535;
        // 600 twips are 40 pixels, far too few for sixty kana at the smallest size allowed, so the
        // label ends at the minimum and the text still overflows.
        QTest::newRow("cannot fit") << QString(60, QChar(u'あ')) << 600;
    }
    void fitTextGivesTheLargestSizeThatFits() {
        QFETCH(QString, text);
        QFETCH(int, widthTwips);
        constexpr int kMinimum = 9;
        QLabel label(text);
        QFont font = label.font();
        // A fixed pixel size as the starting point makes the result independent of the session's
        // default font size.
        font.setPixelSize(12);
        label.setFont(font);
        PlaceControl(label, 0, 0, widthTwips, 195);
        // Read after PlaceControl, as the contents rectangle follows from the geometry set there.
        const int room = label.contentsRect().width();
        // The largest size that fits, found the slow way: a pixel at a time from the top.
        int expected = 12;
        // Tries 12, 11 and 10 and stops at the first that fits. On reaching 9 it ends without
        // measuring, so an expected 9 covers both text that fits there and text that fits nowhere.
        for (QFont f = font; expected > kMinimum; f.setPixelSize(--expected)) {
            if (QFontMetrics(f).horizontalAdvance(text) <= room) break;
        }

        FitTextToWidth(label, kMinimum);
        QCOMPARE(label.font().pixelSize(), expected);
        // Checked only above the minimum, since at the minimum the text is allowed to be too wide.
        if (expected > kMinimum) QVERIFY(label.fontMetrics().horizontalAdvance(text) <= room);
    }

    void toolbarIconsComeFromTheThemeOrAreDrawn() {
        // A theme that has an icon for opening only.
        QTemporaryDir themes;
        QVERIFY(QDir(themes.path()).mkpath(QStringLiteral("mini/16x16/actions")));
        QFile index(themes.filePath(QStringLiteral("mini/index.theme")));
        QVERIFY(index.open(QIODevice::WriteOnly));
        // An icon theme's index has to list its directories, and each one needs a section giving
        // its size. A folder without an entry here would not be searched.
        index.write(
            "[Icon Theme]\nName=mini\nDirectories=16x16/actions\n\n"
            "[16x16/actions]\nSize=16\nType=Fixed\n");
        // Closing writes the buffered text to disk before Qt looks for the theme.
        index.close();
        // One solid colour, so that a single pixel is enough to tell the theme's icon from a drawn
        // one.
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::blue);
        QVERIFY(
            image.save(themes.filePath(QStringLiteral("mini/16x16/actions/document-open.png"))));
        // Both settings are process-wide and are kept here for putting back at the end.
        const QStringList paths = QIcon::themeSearchPaths();
        const QString theme = QIcon::themeName();
        // Replacing the search paths, not adding to them, keeps the desktop's installed themes
        // from supplying the icons that this test needs to be missing.
        QIcon::setThemeSearchPaths({themes.path()});
        QIcon::setThemeName(QStringLiteral("mini"));

        const QIcon open = ToolbarIcon(ToolbarImage::Open);
        QCOMPARE(open.name(), QStringLiteral("document-open"));
        QCOMPARE(open.pixmap(16).toImage().pixelColor(8, 8), QColor(Qt::blue));
        // The mini theme has no icon for these two, so ToolbarIcon has to fall back to drawing
        // them. The drawn icons carry no theme name and offer exactly two sizes, 16 and 32 pixels.
        for (const ToolbarImage drawn : {ToolbarImage::Save, ToolbarImage::Delete}) {
            const QIcon icon = ToolbarIcon(drawn);
            QVERIFY(!icon.isNull());
            QVERIFY(icon.name().isEmpty());  // not the theme's
            QCOMPARE(icon.availableSizes(), (QList<QSize>{QSize(16, 16), QSize(32, 32)}));
            // Something is drawn, and not the same thing for both.
            QVERIFY(icon.pixmap(16).toImage().pixelColor(8, 8).alpha() > 0);
        }
        QVERIFY(DrawnToolbarIcon(ToolbarImage::Save).pixmap(16).toImage() !=
                DrawnToolbarIcon(ToolbarImage::Delete).pixmap(16).toImage());
        // DrawnToolbarIcon is asked directly because ToolbarIcon would give the theme's blue
        // square for Open.
        QVERIFY(DrawnToolbarIcon(ToolbarImage::Open).pixmap(16).toImage() !=
                DrawnToolbarIcon(ToolbarImage::Save).pixmap(16).toImage());
        QIcon::setThemeName(theme);
        QIcon::setThemeSearchPaths(paths);
    }

    void messageBoxWithoutTitleShowsTheProgramTitle() {
        ScriptedDialogs dialogs;
        // The scripted answer is returned whatever buttons are asked for. It stays No for the Ok
        // box below, whose result is not looked at.
        dialogs.answer = MessageAnswer::No;
        QCOMPARE(MessageBox(dialogs, nullptr, QStringLiteral("保存しますか？"),
                            MessageButtons::YesNo, MessageIcon::Warning),
                 MessageAnswer::No);
        MessageBox(dialogs, nullptr, QStringLiteral("x"), MessageButtons::Ok, MessageIcon::None,
                   QStringLiteral("ｴﾗｰ発生"));
        QCOMPARE(dialogs.messages.size(), 2u);
        // The first call gave no title, so this is the one main set through SetProgramTitle. A
        // title passed by the caller, as in the second message, takes precedence.
        QCOMPARE(dialogs.messages[0].title, QStringLiteral("TAMAテスト"));
        QCOMPARE(dialogs.messages[0].buttons, MessageButtons::YesNo);
        QCOMPARE(dialogs.messages[0].icon, MessageIcon::Warning);
        QCOMPARE(dialogs.messages[1].title, QStringLiteral("ｴﾗｰ発生"));
    }

    void messageBoxShowsCarriageReturnsAsLineBreaksInPlainText() {
        // Builds the box without showing it, so its properties can be read directly. The text has
        // a lone carriage return, which must come out as a line feed. It also has a file name that
        // looks like markup: as plain text its tags are shown literally, where Qt's automatic
        // format could take them for bold type.
        const auto box = MakeMessageBox(
            nullptr, Message{QStringLiteral("ﾌｧｲﾙ名 = <b>a.u</b>\rこのファイルは処理されません。"),
                             MessageButtons::Ok, MessageIcon::Critical, QStringLiteral("ｴﾗｰ発生")});
        QCOMPARE(box->text(),
                 QStringLiteral("ﾌｧｲﾙ名 = <b>a.u</b>\nこのファイルは処理されません。"));
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QCOMPARE(box->windowTitle(), QStringLiteral("ｴﾗｰ発生"));
        QCOMPARE(box->icon(), QMessageBox::Critical);
    }

    void messageBoxButtonsAndIcons_data() {
        QTest::addColumn<MessageButtons>("buttons");
        QTest::addColumn<MessageIcon>("icon");
        // The Qt values travel as int because a combination of buttons is a set of flags and not a
        // single enumerator.
        QTest::addColumn<int>("qtButtons");
        QTest::addColumn<int>("qtIcon");
        QTest::newRow("ok") << MessageButtons::Ok << MessageIcon::None << int(QMessageBox::Ok)
                            << int(QMessageBox::NoIcon);
        QTest::newRow("yes/no") << MessageButtons::YesNo << MessageIcon::Warning
                                << int(QMessageBox::Yes | QMessageBox::No)
                                << int(QMessageBox::Warning);
        QTest::newRow("yes/no/cancel")
            << MessageButtons::YesNoCancel << MessageIcon::Critical
            << int(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)
            << int(QMessageBox::Critical);
    }
    void messageBoxButtonsAndIcons() {
        QFETCH(MessageButtons, buttons);
        QFETCH(MessageIcon, icon);
        QFETCH(int, qtButtons);
        QFETCH(int, qtIcon);
        const auto box = MakeMessageBox(
            nullptr, Message{QStringLiteral("t"), buttons, icon, QStringLiteral("title")});
        QCOMPARE(int(box->standardButtons()), qtButtons);
        QCOMPARE(int(box->icon()), qtIcon);
    }

    void messageBoxReturnsTheButtonClicked() {
        // The real box, answered by a click once it is up.
        QtDialogs dialogs;
        // MessageBox blocks until the box is answered, so the click has to be queued first. The
        // zero timer fires once the box's own event loop runs, when it is the active modal widget.
        QTimer::singleShot(0, [] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box != nullptr);
            box->button(QMessageBox::No)->click();
        });
        QCOMPARE(MessageBox(dialogs, nullptr, QStringLiteral("?"), MessageButtons::YesNoCancel),
                 MessageAnswer::No);
    }

    // The real box: Esc, the close button and Enter, with and without escapeCancels.
    void messageBoxEscapeAndCloseAndDefault_data() {
        QTest::addColumn<bool>("escapeCancels");
        QTest::addColumn<int>("how");  // 0 Esc, 1 close button, 2 Enter
        QTest::addColumn<MessageAnswer>("defaultAnswer");
        QTest::addColumn<MessageAnswer>("expected");
        // The box has only Yes and No. Without escapeCancels, Esc therefore has to become one of
        // these and gives No; with it, the answer is Cancel although there is no such button.
        QTest::newRow("Esc counts as No") << false << 0 << MessageAnswer::Yes << MessageAnswer::No;
        QTest::newRow("Esc cancels") << true << 0 << MessageAnswer::Yes << MessageAnswer::Cancel;
        QTest::newRow("close cancels") << true << 1 << MessageAnswer::Yes << MessageAnswer::Cancel;
        QTest::newRow("Enter takes Yes") << true << 2 << MessageAnswer::Yes << MessageAnswer::Yes;
        // Enter follows defaultAnswer: the row above gives Yes and this one No, with nothing else
        // changed.
        QTest::newRow("Enter takes the default")
            << true << 2 << MessageAnswer::No << MessageAnswer::No;
    }
    void messageBoxEscapeAndCloseAndDefault() {
        QFETCH(bool, escapeCancels);
        QFETCH(int, how);
        QFETCH(MessageAnswer, defaultAnswer);
        QFETCH(MessageAnswer, expected);
        QtDialogs dialogs;
        QTimer::singleShot(0, [how] {
            QWidget* box = QApplication::activeModalWidget();
            QVERIFY(box != nullptr);
            if (how == 0) QTest::keyClick(box, Qt::Key_Escape);
            // close() sends the same close event as the button in the title bar, without needing a
            // window manager. The key clicks are likewise sent straight to the box.
            if (how == 1) box->close();
            if (how == 2) QTest::keyClick(box, Qt::Key_Return);
        });
        Message message{QStringLiteral("?"), MessageButtons::YesNo, MessageIcon::None, {}};
        message.escapeCancels = escapeCancels;
        message.defaultAnswer = defaultAnswer;
        QCOMPARE(MessageBox(dialogs, nullptr, message), expected);
    }

    // The real box of choices: what is picked and ticked comes back; キャンセル gives nothing.
    void choicesBoxReturnsWhatWasPicked() {
        // Two lists and one tick box. The trailing 1 of the second list is the entry selected at
        // first; the first list leaves it out and starts at 0.
        ChoiceRequest request{
            QStringLiteral("t"),
            {{QStringLiteral("a"), {QStringLiteral("x"), QStringLiteral("y")}},
             {QStringLiteral("b"), {QStringLiteral("u"), QStringLiteral("v")}, 1}},
            {{QStringLiteral("c")}}};
        // What the request offers before anyone touches it: entry 0 of the first list, entry 1 of
        // the second, and no tick.
        QCOMPARE(OfferedChoices(request), (ChoiceAnswer{{0, 1}, {false}}));
        QtDialogs dialogs;
        QTimer::singleShot(0, [] {
            QWidget* box = QApplication::activeModalWidget();
            QVERIFY(box != nullptr);
            const auto lists = box->findChildren<QComboBox*>();
            QCOMPARE(lists.size(), 2);
            // Only the first list and the tick are changed, so the answer must go from {0, 1} to
            // {1, 1}. The second list shows that an untouched choice comes back as offered.
            lists[0]->setCurrentIndex(1);
            box->findChild<QCheckBox*>()->setChecked(true);
            QTest::keyClick(box, Qt::Key_Return);
        });
        QCOMPARE(dialogs.ShowChoices(nullptr, request), (ChoiceAnswer{{1, 1}, {true}}));
        QTimer::singleShot(0, [] {
            QWidget* box = QApplication::activeModalWidget();
            QVERIFY(box != nullptr);
            QTest::keyClick(box, Qt::Key_Escape);
        });
        QCOMPARE(dialogs.ShowChoices(nullptr, request), std::nullopt);
    }

    // Qt's own file dialog, in Japanese: its size, type and date columns show their texts
    // and headers whole, and the names take the rest of the room. The sizes and dates are
    // worded by the session's locale: ctest runs this once more with a Japanese one.
    void fileDialogColumnsFitTheirTexts() {
        // Installed before the dialog is built, so that its headers and types are in Japanese when
        // the widths are worked out. The caller owns the translator and deletes it below.
        QTranslator* japanese = InstallQtTranslations(QLocale(QLocale::Japanese, QLocale::Japan));
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // Sizes in bytes and in mebibytes, worded differently; a text file's type, looked up
        // after the names, is the longest ("平文テキストドキュメント").
        for (const auto& [name, size] :
             {std::pair{"A.DIC", 380}, {"LONGER-NAME.DIC", 1234567}, {"words.txt", 10}}) {
            // The file is closed at the end of each round, so its full size is on disk before the
            // dialog reads the folder.
            QFile file(folder.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.write(QByteArray(size, 'x')) == size);
        }
        QtDialogs dialogs;
        // Looked at once the folder has been read (the size column is filled in then); the
        // dialog is closed whatever was seen.
        bool found = false;
        // The timer only records its findings, and they are checked once the dialog is gone. A
        // failing check inside it would return before the Esc below and leave the dialog open.
        std::vector<bool> fitted;
        int used = 0;
        int room = 0;
        QTimer::singleShot(0, [&] {
            QWidget* box = QApplication::activeModalWidget();
            // Found by the object name the list has in Qt's own dialog. If there is no such view,
            // found stays false and the test fails after the dialog is closed.
            QTreeView* view =
                box != nullptr ? box->findChild<QTreeView*>(QStringLiteral("treeView")) : nullptr;
            if (view != nullptr) {
                const auto fits = [view](int column) {
                    const QString title =
                        view->model()->headerData(column, Qt::Horizontal).toString();
                    // A text exactly as wide as its column counts as not fitting, so at least one
                    // pixel has to be left over.
                    if (view->header()->fontMetrics().horizontalAdvance(title) >=
                        view->columnWidth(column))
                        return false;
                    for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
                        const QString text =
                            view->model()->index(row, column, view->rootIndex()).data().toString();
                        // An empty cell also counts as not fitting; otherwise a column whose texts
                        // have not been filled in yet would pass at once.
                        if (text.isEmpty() || view->fontMetrics().horizontalAdvance(text) >=
                                                  view->columnWidth(column))
                            return false;
                    }
                    return true;
                };
                // Qt fills the model in while events are processed, and qWaitFor keeps processing
                // them. Three rows mean that all the files written above have arrived.
                found = QTest::qWaitFor([&] {
                    return view->model()->rowCount(view->rootIndex()) == 3 && fits(1) && fits(2) &&
                           fits(3);
                });
                // Measured again after the wait, so that a failure tells which of the three
                // columns is too narrow.
                for (int column = 1; column < 4; ++column) fitted.push_back(fits(column));
                for (int column = 0; column < view->header()->count(); ++column)
                    used += view->header()->sectionSize(column);
                room = view->viewport()->width();
            }
            if (box != nullptr) QTest::keyClick(box, Qt::Key_Escape);
        });
        const std::optional<QString> chosen = dialogs.ShowFileDialog(
            nullptr,
            FileDialogRequest{
                FileDialogKind::Open, QStringLiteral("開く"), {}, QString(), folder.path()});
        // Taken out before the remaining checks, since a failing one returns from the test and
        // would leave later tests with Japanese texts.
        QCoreApplication::removeTranslator(japanese);
        delete japanese;
        QVERIFY(!chosen.has_value());
        QVERIFY(found);
        QCOMPARE(fitted, (std::vector<bool>{true, true, true}));
        // Together with the next check this asks for used == room: the columns fill the view
        // exactly. It is kept as two checks so that an overflow reports both numbers.
        QVERIFY(used >= room);
        // No column pushed out of sight behind a scroll bar.
        QVERIFY2(used <= room, qPrintable(QStringLiteral("%1 > %2").arg(used).arg(room)));
    }

    void qtNameFilters_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("patterns");
        QTest::addColumn<QString>("qtFilter");
        // Qt reads the patterns from the last pair of parentheses, so they are appended even when
        // the label already shows them.
        QTest::newRow("label names its pattern") << "辞書ﾌｧｲﾙ (*.DIC)"
                                                 << "*.DIC"
                                                 << "辞書ﾌｧｲﾙ (*.DIC) (*.DIC)";
        // To Qt the pattern *.* matches only names containing a dot, so it has to become a plain *
        // to let through a file such as README.
        QTest::newRow("every file, also without a dot") << "すべて(*.*)"
                                                        << "*.*"
                                                        << "すべて(*.*) (*)";
        // The semicolons between patterns become the spaces that Qt expects.
        QTest::newRow("several patterns") << "辞書"
                                          << "*.DIC;*.dic"
                                          << "辞書 (*.DIC *.dic)";
    }
    void qtNameFilters() {
        QFETCH(QString, label);
        QFETCH(QString, patterns);
        QFETCH(QString, qtFilter);
        QCOMPARE(QtNameFilter(FileFilter{label, patterns}), qtFilter);
    }

    void fileDialogSplitsItsFilterList() {
        ScriptedDialogs dialogs;
        FileDialog dialog(dialogs);
        // The list alternates label and pattern between the bars. Its five pieces give two full
        // pairs and a last label without a pattern, which then gets *.
        dialog.SetFilter(QStringLiteral("辞書ﾌｧｲﾙ (*.DIC)|*.DIC|全て (*.*)|*.*|末尾"));
        const std::vector<FileFilter> expected{
            {"辞書ﾌｧｲﾙ (*.DIC)", "*.DIC"}, {"全て (*.*)", "*.*"}, {"末尾", "*"}};
        QVERIFY(dialog.Filters() == expected);
        // Setting a filter replaces the earlier list, so an empty string leaves no filters at all.
        dialog.SetFilter(QString());
        QVERIFY(dialog.Filters().empty());
    }

    void fileDialogKeepsItsSettingsAndLastName() {
        ScriptedDialogs dialogs;
        FileDialog dialog(dialogs);
        dialog.SetTitle(QStringLiteral("辞書ファイルを開く"));
        dialog.SetFilter(QStringLiteral("辞書ﾌｧｲﾙ (*.DIC)|*.DIC"));

        // What the scripted dialog returns as the user's choice. FileName keeps the full path,
        // while FileTitle is its last part.
        dialogs.chosen = QStringLiteral("/home/u/dic/TAMA.DIC");
        QVERIFY(dialog.ShowOpen(nullptr));
        QCOMPARE(dialog.FileName(), QStringLiteral("/home/u/dic/TAMA.DIC"));
        QCOMPARE(dialog.FileTitle(), QStringLiteral("TAMA.DIC"));

        dialogs.chosen.reset();  // cancelled: a failure, and the last name stays
        QVERIFY(!dialog.ShowSave(nullptr));
        QCOMPARE(dialog.FileName(), QStringLiteral("/home/u/dic/TAMA.DIC"));

        // The cancelled call is recorded as well. Its request shows that the saving dialog opens
        // with the name chosen before, where the first request had none.
        QCOMPARE(dialogs.requests.size(), 2u);
        const FileDialogRequest& second = dialogs.requests[1];
        QCOMPARE(second.kind, FileDialogKind::Save);
        QCOMPARE(second.title, QStringLiteral("辞書ファイルを開く"));
        QCOMPARE(second.fileName, QStringLiteral("/home/u/dic/TAMA.DIC"));
        QCOMPARE(second.filters.size(), 1u);
        QCOMPARE(dialogs.requests[0].kind, FileDialogKind::Open);
        QCOMPARE(dialogs.requests[0].fileName, QString());
    }

    // The boxes are Japanese: no core error may bring an English sentence into them.
    void coreErrorsAreDistinctJapaneseSentences() {
        using tama::BuildError;
        using tama::FileReadError;
        using tama::WriteResult;
        // Looks for lower-case ASCII letters only, so a capital abbreviation in a sentence would
        // not count as English.
        const QRegularExpression english(QStringLiteral("[a-z]"));
        // Two kinds sharing a sentence would make the set smaller than the number of kinds, which
        // is how a copied text is noticed. The family name serves only to label a failure.
        const auto check = [&](const QString& family, const QList<QString>& texts, int kinds) {
            QCOMPARE(QSet<QString>(texts.begin(), texts.end()).size(), kinds);
            for (const QString& text : texts) {
                QVERIFY2(text.endsWith(u'。'), qPrintable(family + u' ' + text));
                QVERIFY2(!english.match(text).hasMatch(), qPrintable(family + u' ' + text));
            }
        };

        QList<QString> texts;
        // Listed by hand: a kind added to BuildError is covered only when it is added here and the
        // 9 passed to check is raised with it. The write and read lists below work in the same
        // way.
        for (const auto kind :
             {BuildError::Kind::NoGroups, BuildError::Kind::EmptyReading, BuildError::Kind::NoSlot,
              BuildError::Kind::NoWords, BuildError::Kind::TooManyWords,
              BuildError::Kind::RecordTooLong, BuildError::Kind::BodyTooLarge,
              BuildError::Kind::NulCharacter, BuildError::Kind::OutOfSlotOrder}) {
            texts << BuildErrorText(BuildError{kind, u"あ", 300});
        }
        check(QStringLiteral("build"), texts, 9);

        texts.clear();
        for (const auto failure :
             {WriteResult::Failure::CreateTemporary, WriteResult::Failure::Write,
              WriteResult::Failure::SetPermissions, WriteResult::Failure::Flush,
              WriteResult::Failure::Close, WriteResult::Failure::Rename,
              WriteResult::Failure::ReadOnly, WriteResult::Failure::NotRegularFile,
              WriteResult::Failure::DanglingLink, WriteResult::Failure::FileSwapped,
              WriteResult::Failure::NoBackup, WriteResult::Failure::BackupLeft}) {
            // Error number 0 means there are no system words to quote. A real number would bring
            // them in, and they can be English depending on the locale.
            texts << WriteFailureText(WriteResult{WriteResult::Status::Failed, failure, 0});
        }
        check(QStringLiteral("write"), texts, 12);

        texts.clear();
        for (const auto kind :
             {FileReadError::Kind::Open, FileReadError::Kind::Folder, FileReadError::Kind::Read,
              FileReadError::Kind::NotRegularFile, FileReadError::Kind::TooLarge}) {
            texts << FileReadErrorText(FileReadError{kind, 0});
        }
        check(QStringLiteral("read"), texts, 5);

        // A dictionary's problems are sentences without their full stop, the box adds it.
        texts.clear();
        using Problem = tama::DictionaryProblem;
        // Walks the numbers from 0 to SlotTooFull, so it relies on the enumerators being
        // consecutive and on SlotTooFull being the last. A kind placed before it is covered
        // without a change here; one placed after it would be left out.
        for (int kind = 0; kind <= static_cast<int>(Problem::Kind::SlotTooFull); ++kind) {
            const QString text = DictionaryProblemText(
                Problem{static_cast<Problem::Kind>(kind), 340, 21, 2, 20, u"あい"});
            QVERIFY2(!english.match(text).hasMatch() && !text.endsWith(u'。'), qPrintable(text));
            texts << text;
        }
        // Counting starts at 0, so there is one kind more than the last one's number, and each
        // must have its own sentence.
        QCOMPARE(QSet<QString>(texts.begin(), texts.end()).size(),
                 static_cast<int>(Problem::Kind::SlotTooFull) + 1);
    }

    void coreErrorTextsGiveTheNumbersAndTheSystemsWords_data() {
        using tama::BuildError;
        using tama::FileReadError;
        using tama::WriteResult;
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // One more than the limit: 256 words against 255. The sentence has to give both numbers,
        // as do the two rows after it.
        QTest::newRow("too many words")
            << BuildErrorText(BuildError{BuildError::Kind::TooManyWords, u"あ", 256})
            << QStringLiteral("1つの読みの語句数 256 が上限の 255 を超えています。");
        QTest::newRow("long record")
            << BuildErrorText(BuildError{BuildError::Kind::RecordTooLong, u"あ", 80007})
            << QStringLiteral("1つの読みのﾃﾞｰﾀ 80007 ﾊﾞｲﾄが上限の 65534 ﾊﾞｲﾄを超えています。");
        QTest::newRow("large body")
            << BuildErrorText(BuildError{BuildError::Kind::BodyTooLarge, u"あ", 2000001})
            << QStringLiteral("辞書のﾃﾞｰﾀ 2000001 ﾊﾞｲﾄが上限の 2000000 ﾊﾞｲﾄを超えています。");
        // The system's words come from SystemErrorText on both sides, in the same locale, so the
        // row holds whatever language the session uses.
        QTest::newRow("disk full")
            << WriteFailureText(
                   WriteResult{WriteResult::Status::Failed, WriteResult::Failure::Write, ENOSPC})
            << QStringLiteral("ﾌｧｲﾙに書き込めません（") + SystemErrorText(ENOSPC) +
                   QStringLiteral("）。");
        // Reused by the next row. With oldFileLost set and no backup named, the sentence must say
        // that the file is now damaged.
        WriteResult lost{WriteResult::Status::Failed, WriteResult::Failure::Write, EIO};
        lost.oldFileLost = true;
        QTest::newRow("old bytes not put back")
            << WriteFailureText(lost)
            << QStringLiteral("ﾌｧｲﾙに書き込めません（") + SystemErrorText(EIO) +
                   QStringLiteral("）。元の内容にも戻せなかったため、ﾌｧｲﾙは壊れています。");
        // The copy keeps the error and oldFileLost and adds only a backup path. That alone must
        // change the ending, from a damaged file to where the old contents can be found.
        WriteResult inBackup = lost;
        inBackup.backup = "/home/u/.TAMA.DIC.tama-backup";
        QTest::newRow("old bytes in the backup")
            << WriteFailureText(inBackup)
            << QStringLiteral("ﾌｧｲﾙに書き込めません（") + SystemErrorText(EIO) +
                   QStringLiteral(
                       "）。元の内容に戻せませんでした。元の内容は "
                       "/home/u/.TAMA.DIC.tama-backup にあります。");
        WriteResult left{WriteResult::Status::Failed, WriteResult::Failure::BackupLeft, 0};
        left.backup = "/home/u/.TAMA.DIC.tama-backup";
        QTest::newRow("a backup left by an interrupted write")
            << WriteFailureText(left)
            << QStringLiteral(
                   "前回の書き込みが中断されたままで、その前の内容が "
                   "/home/u/.TAMA.DIC.tama-backup に残っているため、書き込みません。");
        // With error number 0 the sentence stands without the bracketed system words that the
        // disk-full row has.
        QTest::newRow("read-only, the writer's own finding")
            << WriteFailureText(
                   WriteResult{WriteResult::Status::Failed, WriteResult::Failure::ReadOnly, 0})
            << QStringLiteral("ﾌｧｲﾙが読み取り専用のため置き換えられません。");
        // The limit comes before the file's size in the arguments, but the sentence names the size
        // first.
        QTest::newRow("file over the read limit")
            << FileReadErrorText(
                   FileReadError{FileReadError::Kind::TooLarge, 0, 268435456, 10737418240})
            << QStringLiteral(
                   "ﾌｧｲﾙが 10737418240 ﾊﾞｲﾄあり、読み込めるのは 268435456 ﾊﾞｲﾄ"
                   "までのため読み込みません。");
        // A size of 0 stands for one that is not known, so the sentence gives only the limit and
        // does not claim a file of 0 bytes.
        QTest::newRow("input going on past the read limit")
            << FileReadErrorText(FileReadError{FileReadError::Kind::TooLarge, 0, 268435456, 0})
            << QStringLiteral(
                   "ﾌｧｲﾙが読み込める大きさを超えており、読み込めるのは 268435456 ﾊﾞｲﾄ"
                   "までのため読み込みません。");
        using Problem = tama::DictionaryProblem;
        // The line break inside the reading has to appear as a backslash and an n, which keeps the
        // message on one line and makes the odd character visible.
        QTest::newRow("a record in another slot")
            << DictionaryProblemText(
                   Problem{Problem::Kind::ReadingInOtherSlot, 352, 21, 20, 0, u"ご\nま"})
            << QStringLiteral(
                   "読み「ご\\nま」のﾚｺｰﾄﾞは「ご」の読みなのに、ﾍｯﾀﾞｰでは「さ」の中にある");
        // No reading is given here, so both slot names in the sentence have to be worked out from
        // the numbers.
        QTest::newRow("symbols and ヴ")
            << DictionaryProblemText(Problem{Problem::Kind::HeaderOutOfOrder, 336, 84, 7, 0, {}})
            << QStringLiteral("ﾍｯﾀﾞｰの「ヴ」の値 7 が「記号」の値より後ろを指していない");
        QTest::newRow("missing file")
            << FileReadErrorText(FileReadError{FileReadError::Kind::Open, ENOENT})
            << QStringLiteral("ﾌｧｲﾙを開けません（") + SystemErrorText(ENOENT) +
                   QStringLiteral("）。");
    }
    void coreErrorTextsGiveTheNumbersAndTheSystemsWords() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(text, expected);
        // The system's own words for the number: in the C locale, glibc's English ones.
        const std::string messages = std::setlocale(LC_MESSAGES, nullptr);
        std::setlocale(LC_MESSAGES, "C");
        const QString noSpace = SystemErrorText(ENOSPC);
        const QString noFile = SystemErrorText(ENOENT);
        // Put back before the comparisons, because a failing QCOMPARE returns at once and would
        // leave the C locale for later tests.
        std::setlocale(LC_MESSAGES, messages.c_str());
        QCOMPARE(noSpace, QStringLiteral("No space left on device"));
        QCOMPARE(noFile, QStringLiteral("No such file or directory"));
    }

    void versionComesFromTheProject() {
        QCOMPARE(VersionText(), QStringLiteral(TAMA_PROJECT_VERSION));
        const ProgramVersion version = Version();
        // Joining the three numbers must give the version text again, so the two functions cannot
        // drift apart unnoticed.
        QCOMPARE(QStringLiteral("%1.%2.%3")
                     .arg(version.majorNumber)
                     .arg(version.minorNumber)
                     .arg(version.revision),
                 VersionText());
    }

    // Qt's standard buttons speak the session's language once its translation is installed;
    // a language Qt has no translation for changes nothing.
    void qtTranslationsFollowTheLocale() {
        // A null result means that nothing was installed, so there is nothing to remove or delete.
        QVERIFY(InstallQtTranslations(QLocale(QLocale::Esperanto)) == nullptr);
        QTranslator* japanese = InstallQtTranslations(QLocale(QLocale::Japanese, QLocale::Japan));
        QVERIFY(japanese != nullptr);
        QMessageBox box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("q"),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        // The button texts are set when the box is built and can be read without showing it. They
        // are copied here, and the translator is gone before any check can end the test early.
        const QString yes = box.button(QMessageBox::Yes)->text();
        const QString cancel = box.button(QMessageBox::Cancel)->text();
        QCoreApplication::removeTranslator(japanese);
        delete japanese;
        // Only the beginning is compared, since Qt's translation may add a keyboard shortcut after
        // the word.
        QVERIFY2(yes.startsWith(QStringLiteral("はい")), qPrintable(yes));
        QVERIFY2(cancel.startsWith(QStringLiteral("キャンセル")), qPrintable(cancel));
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Has to come before the tests run: the message box test without a title expects exactly this
    // text.
    SetProgramTitle(QStringLiteral("TAMAテスト"));
    TestWindow test;
    // Returns 0 when no test failed, which ctest takes as a pass.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_window.moc"
