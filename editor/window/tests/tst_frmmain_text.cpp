// The import of text dictionaries and the exports.

#include "editor/window/tests/frm_main_test.h"

// Runs the import and export commands of a real main window against files in the test's folder and
// checks the boxes, the list, the undo stack and the bytes written. Each step queues its replies
// in dialogs_ (files, answers, choices) before it triggers the menu, because the command runs to
// its end inside that call. Afterwards it reads back what was asked and told from requests,
// choiceRequests and messages. Those lists grow until they are cleared, so an index into them
// counts from the last clear. Where something must happen during an import, it is scheduled
// beforehand with Soon and runs from the events the import lets in.
class TestFrmMainText final : public FrmMainTest {
    Q_OBJECT

  private Q_SLOTS:
    // One import with good, refused, repeated and already present lines, then undo, redo and undo
    // again. The last undo brings the list back to one entry, which the import answered No at the
    // end starts from.
    void importListsWhatItLeavesOutAndUndoesAtOnce() {
        Load({{u"あ", {u"亜"}}}, QStringLiteral("I.DIC"));
        const QString text = Path("words.u");
        QVERIFY(
            WriteAll(text, Bytes(tama::testing::EucJp(
                               u"かき\t柿\nカキ\t牡蠣\nかき\t柿\nあ\t亜\nさくら\t桜\nそら\n"))));
        dialogs_.files = {text};
        // One answer for two messages: the Yes is for the question about the lines left out. The
        // report at the end has nothing queued for it.
        dialogs_.answers = {MessageAnswer::Yes};
        TriggerMenu("mnuToolsImport");
        QCOMPARE(dialogs_.messages.size(), 2u);
        // First the lines left out, with their places, before anything changed.
        QVERIFY(dialogs_.messages[0].text.contains(QStringLiteral("words.u:2:")));
        QVERIFY(dialogs_.messages[0].text.contains(QStringLiteral("words.u:6:")));
        QCOMPARE(dialogs_.messages[0].buttons, MessageButtons::YesNo);
        QCOMPARE(Form().Dictionary().EntryCount(), 3);  // 柿, 桜 new; 亜 and the repeat present
        QVERIFY(dialogs_.messages[1].text.startsWith(QStringLiteral("2 語を取り込みました。")));
        QCOMPARE(Panel(2), QStringLiteral("語句数：3"));

        // Taken before the undo, so that the redo is compared entry by entry and not just by its
        // count.
        const auto imported = EntryCopies();
        QTest::keyClick(Grid(), Qt::Key_Z, Qt::ControlModifier);  // one step
        QCOMPARE(Form().Dictionary().EntryCount(), 1);
        // Undoing back to the state that was loaded makes the dictionary count as saved again; the
        // redo below makes it unsaved once more.
        QVERIFY(Form().Dictionary().Saved());
        QCOMPARE(Panel(2), QStringLiteral("語句数：1"));
        // Redone as one step too, with the last word it added shown.
        QTest::keyClick(Focus(), Qt::Key_Y, Qt::ControlModifier);
        QVERIFY(EntryCopies() == imported);
        QVERIFY(!Form().Dictionary().Saved());
        // Readings in さ stand on the tab of index 3. 桜 is the last new word of the file, so the
        // redo has to change the tab as well as the row.
        QCOMPARE(TabStrip1()->currentIndex(), 3);
        QCOMPARE(Cell(CurrentRow(), 1), QStringLiteral("桜"));
        QTest::keyClick(Focus(), Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(Form().Dictionary().Saved());

        // Answered No: nothing changes.
        dialogs_.files = {text};
        dialogs_.answers = {MessageAnswer::No};
        TriggerMenu("mnuToolsImport");
        QCOMPARE(Form().Dictionary().EntryCount(), 1);
    }

    // Both text exports write one line a word, as reading, tab, word and line feed, in the list's
    // order, so あい with two words takes two lines. The two commands differ in the encoding of the
    // file.
    void exportWritesWhatTamadicDumpWrites() {
        const std::vector<ReadingGroup> groups = {
            {u"ー", {u"長音"}}, {u"あい", {u"愛", u"藍"}}, {u"かき", {u"柿"}}};
        Load(groups, QStringLiteral("E.DIC"));
        dialogs_.files = {Path("out.u")};
        TriggerMenu("mnuToolsExport");
        QVERIFY(dialogs_.messages.empty());
        // Compared as raw bytes, so a wrong encoding or a CR before the line feed would fail here.
        QCOMPARE(ReadAll(Path("out.u")),
                 Bytes(tama::testing::EucJp(u"ー\t長音\nあい\t愛\nあい\t藍\nかき\t柿\n")));
        dialogs_.files = {Path("out8.u")};
        TriggerMenu("mnuToolsExportUtf8");
        QCOMPARE(QString::fromUtf8(ReadAll(Path("out8.u"))),
                 QStringLiteral("ー\t長音\nあい\t愛\nあい\t藍\nかき\t柿\n"));
    }

    // Five targets that cannot take an export: a read-only file, a FIFO, a link to a device, a
    // link to nothing and a path in a folder that does not exist. Each must give one warning
    // naming the file and the reason, and leave the folder as it was.
    void exportRefusesWhatItMustNotReplaceAndSaysWhyInJapanese() {
        Load({{u"あい", {u"愛"}}}, QStringLiteral("E.DIC"));
        const QByteArray old("old lines\n");
        QVERIFY(WriteAll(Path("readonly.u"), old));
        // On POSIX a rename over a read-only file needs write permission for the folder alone. An
        // export that goes through a temporary file therefore has to look at the target's own mode
        // to refuse it.
        QVERIFY(QFile::setPermissions(Path("readonly.u"), QFile::ReadOwner | QFile::ReadGroup));
        // A name that would break the box's lines and turn its text around.
        const QString oddFifo = Path(QStringLiteral("odd\n\u202Efifo.u"));
        // Opening a FIFO for writing blocks until something reads from it, so an export that did
        // not check the kind of file first would hang here.
        QCOMPARE(::mkfifo(QFile::encodeName(oddFifo).constData(), 0644), 0);
        // Writes to /dev/full fail for want of space. The expected reason speaks of the kind of
        // file, so the refusal has to come before a write is tried.
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), Path("full.u")));
        // gone.u is never created. The check after the loop that it still does not exist shows
        // that the export did not write through the link.
        QVERIFY(QFile::link(Path("gone.u"), Path("dangling.u")));
        const QString kHead = QStringLiteral("書き出し中にファイルアクセスエラーが発生しました。");
        const QString kKept = QStringLiteral("元のﾌｧｲﾙは変更されていません。");
        // reason is the start of the message's third line. oldFileStands says whether an ordinary
        // file was there before, and so whether the box must add that it is unchanged.
        struct Case {
            QString path;
            QString shownName;
            QString reason;
            bool oldFileStands;
        };
        // The system's part of a reason comes from SystemErrorText, the window's own function, so
        // the test does not depend on how the system words ENOENT.
        const Case cases[] = {
            {Path("readonly.u"), Path("readonly.u"),
             QStringLiteral("ﾌｧｲﾙが読み取り専用のため置き換えられません"), true},
            {oddFifo, Path(QStringLiteral("odd\\n\\u202Efifo.u")),
             QStringLiteral("通常のﾌｧｲﾙではないため置き換えられません。"), false},
            {Path("full.u"), Path("full.u"),
             QStringLiteral("通常のﾌｧｲﾙではないため置き換えられません。"), false},
            {Path("dangling.u"), Path("dangling.u"),
             QStringLiteral("ｼﾝﾎﾞﾘｯｸﾘﾝｸの先のﾌｧｲﾙがありません（") +
                 tama::window::SystemErrorText(ENOENT) + QStringLiteral("）。"),
             false},
            {Path("missing/out.u"), Path("missing/out.u"),
             QStringLiteral("書き出し用の一時ﾌｧｲﾙを作成できません（") +
                 tama::window::SystemErrorText(ENOENT) + QStringLiteral("）。"),
             false},
        };
        for (const Case& c : cases) {
            dialogs_.messages.clear();
            dialogs_.files = {c.path};
            TriggerMenu("mnuToolsExport");
            QCOMPARE(dialogs_.messages.size(), 1u);
            // The box's lines are parted by CR. value() gives an empty string for a line that is
            // not there, so a shorter message fails the comparison and does not index past the
            // end.
            const QStringList lines = dialogs_.messages[0].text.split(QChar(13));
            QCOMPARE(lines.value(0), kHead);
            QCOMPARE(lines.value(1), QStringLiteral("ﾌｧｲﾙ名 = ") + c.shownName);
            QVERIFY2(lines.value(2).startsWith(QStringLiteral("ｴﾗｰ情報 = ") + c.reason),
                     qPrintable(lines.value(2)));
            // Checked both ways: the line must be there for the read-only file and must be absent
            // for the other four, where no ordinary file stood.
            QCOMPARE(lines.contains(kKept), c.oldFileStands);
            QCOMPARE(dialogs_.messages[0].icon, MessageIcon::Warning);
            // This panel reports the number of lines after a successful export, so it has to stay
            // empty after a refusal.
            QCOMPARE(Panel(1), QString());
        }
        QCOMPARE(ReadAll(Path("readonly.u")), old);
        // Still there and still no regular file: the FIFO was not replaced by the exported text.
        QVERIFY(QFileInfo(oddFifo).exists() && !QFileInfo(oddFifo).isFile());
        QVERIFY(!QFileInfo::exists(Path("gone.u")));
        // QDir::System brings in the FIFO and the broken link, which QDir::Files alone would pass
        // over, and QDir::Hidden would show a leftover whose name starts with a dot.
        QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::System | QDir::Hidden).size(),
                 5);  // E.DIC and the four targets: no temporary file is left
    }

    // No export writes text over the binary dictionary that is open, under any of its names;
    // it is refused before anything is asked or written.
    void anExportOntoTheOpenDictionaryIsRefused() {
        Load({{u"あい", {u"愛"}}}, QStringLiteral("E.DIC"));
        // The bytes on disk are compared after each attempt, since a partial overwrite could leave
        // the dictionary in memory looking untouched.
        const QByteArray before = ReadAll(Path("E.DIC"));
        QVERIFY(QFile::link(Path("E.DIC"), Path("soft.u")));
        // A hard link has a path of its own that resolves to nothing else, so comparing resolved
        // paths would miss it; the files themselves have to be compared.
        QCOMPARE(::link(QFile::encodeName(Path("E.DIC")).constData(),
                        QFile::encodeName(Path("hard.u")).constData()),
                 0);
        // The folder must exist for sub/../E.DIC to lead anywhere in the file system.
        QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("sub")));
        struct Case {
            QString name;
            QString shown;
        };
        // The message names the last part of the chosen path, so the detour through sub is shown
        // as plain E.DIC.
        const Case cases[] = {
            {Path("E.DIC"), QStringLiteral("E.DIC")},
            {Path("soft.u"), QStringLiteral("soft.u")},
            {Path("hard.u"), QStringLiteral("hard.u")},
            {Path("sub/../E.DIC"), QStringLiteral("E.DIC")},
        };
        // The four commands times the four names give sixteen attempts, each on the same open
        // dictionary. The folder is counted once after them, so a file left by one of them would
        // still show.
        for (const char* menu :
             {"mnuToolsExport", "mnuToolsExportUtf8", "mnuToolsExportTsv", "mnuToolsExportSkk"}) {
            for (const Case& c : cases) {
                // Names the command and the path in a failure, which the line of the check alone
                // could not tell apart inside two loops.
                const QString what = QString::fromLatin1(menu) + u' ' + c.name;
                dialogs_.messages.clear();
                dialogs_.choiceRequests.clear();
                dialogs_.files = {c.name};
                TriggerMenu(menu);
                QVERIFY2(dialogs_.messages.size() == 1u, qPrintable(what));
                const QStringList lines = dialogs_.messages[0].text.split(QChar(13));
                QCOMPARE(lines.value(0),
                         c.shown + QStringLiteral(" は開いている辞書ファイル E.DIC と同じファイル"
                                                  "のため、書き出せません。"));
                QCOMPARE(dialogs_.messages[0].icon, MessageIcon::Warning);
                // The tab-separated export asks for a part of speech; an empty list here shows
                // that the refusal came before that question.
                QVERIFY2(dialogs_.choiceRequests.empty(), qPrintable(what));
                QVERIFY2(ReadAll(Path("E.DIC")) == before, qPrintable(what));
            }
        }
        QVERIFY(Form().Dictionary().Saved());
        // The folder sub is not in the count, because QDir::Dirs is not among the filters.
        QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::System | QDir::Hidden).size(),
                 3);  // E.DIC and its two links: nothing else was written
        // Another file still takes the export.
        dialogs_.messages.clear();
        dialogs_.files = {Path("E.u")};
        TriggerMenu("mnuToolsExportUtf8");
        QVERIFY(dialogs_.messages.empty());
        QCOMPARE(QString::fromUtf8(ReadAll(Path("E.u"))), QStringLiteral("あい\t愛\n"));
    }

    // The proposal is the open dictionary's path with .u in place of .DIC. Three words loaded and
    // one imported make the four lines that the panel reports.
    void exportProposesTheDictionarysNameAndSaysHowManyLinesItWrote() {
        Load({{u"あい", {u"愛", u"藍"}}, {u"かき", {u"柿"}}}, QStringLiteral("TAMA.DIC"));
        // An import first: its file must not be what the export proposes.
        QVERIFY(WriteAll(Path("words.u"), Bytes(tama::testing::EucJp(u"さくら\t桜\n"))));
        dialogs_.files = {Path("words.u")};
        TriggerMenu("mnuToolsImport");
        dialogs_.files = {Path("TAMA.u")};
        TriggerMenu("mnuToolsExportUtf8");
        QCOMPARE(dialogs_.requests.back().kind, tama::window::FileDialogKind::Save);
        // back() is the export's request; the import before it left its own in the same list.
        QCOMPARE(dialogs_.requests.back().fileName, Path("TAMA.u"));
        QCOMPARE(QString::fromUtf8(ReadAll(Path("TAMA.u"))),
                 QStringLiteral("あい\t愛\nあい\t藍\nかき\t柿\nさくら\t桜\n"));
        QCOMPARE(Panel(1), QStringLiteral("4 行を書き出しました。"));

        // A list that has no file yet proposes no name, whatever was chosen before.
        form_ = std::make_unique<frmMain>(dialogs_);
        // Gives the new window something in its list while it still has no path. dialogs_ is
        // shared with the window before it, so the older requests are still there and back() is
        // needed again.
        AddDirect(u"あ", u"亜");
        dialogs_.files = {QString()};  // cancelled
        TriggerMenu("mnuToolsExport");
        QCOMPARE(dialogs_.requests.back().fileName, QString());
    }

    // The import's progress box, while an import shows it.
    QDialog* ImportBox() { return form_->findChild<QDialog*>(QStringLiteral("ImportProgress")); }

    // Imports one file three times: stopped while it is read, stopped while its words are checked,
    // and then let through. The last run shows that the first two left nothing behind that hinders
    // an import.
    void cancelledImportLeavesTheListUntouched() {
        Load({{u"あ", {u"亜"}}, {u"か", {u"蚊"}}}, QStringLiteral("C.DIC"));
        TabStrip1()->setCurrentIndex(1);
        const int rows = Rows();
        const QString text = Path("words.u");
        std::u16string lines;
        // The words are the numbers 0 to 2999, so no pair repeats. They spread over 80 readings,
        // 37 or 38 words each (3000 / 80 = 37.5), well under the format's limit of 255 words a
        // reading.
        for (int i = 0; i < 3000; ++i)
            lines += u"さ" + std::u16string(1, static_cast<char16_t>(u'ぁ' + i % 80)) + u"\t" +
                     QString::number(i).toStdU16String() + u"\n";
        // The one refused line, number 3001. Without it the cancelled runs could not show that the
        // question about lines left out had not been asked yet.
        lines += u"カキ\t牡蠣\n";
        QVERIFY(WriteAll(text, Bytes(tama::testing::EucJp(lines))));
        // Shared by both cancelled runs. A check that fails in here returns from the lambda alone;
        // the test is marked as failed but goes on after the call.
        const auto unchanged = [&] {
            QCOMPARE(Form().Dictionary().EntryCount(), 2);
            QVERIFY(Form().Dictionary().Saved());
            // Nothing was pushed at all, which differs from an import that was pushed and then
            // undone.
            QCOMPARE(Form().UndoStack().count(), 0);
            QCOMPARE(Panel(1), QString());
            QVERIFY(ImportBox() == nullptr);  // gone with the command
        };

        // Esc while the file is read. The box is modal, and a command asked for meanwhile
        // finds the window busy.
        bool cancelled = false;
        // TriggerMenu does not return until the import is over, so the key press has to be
        // scheduled before it.
        Soon(form_.get(), [&] {
            QDialog* box = ImportBox();
            QVERIFY(box != nullptr && box->isVisible());
            QCOMPARE(box->windowModality(), Qt::ApplicationModal);
            QVERIFY(Form().Busy());
            // A second import asked for from inside the first. If it got through it would ask for
            // a file, and the count of requests below would be 2.
            TriggerMenu("mnuToolsImport");
            QTest::keyClick(box, Qt::Key_Escape);
            // Set last: a failed check above returns early and leaves it false, so the test
            // notices both a failed check and a callback that never ran.
            cancelled = true;
        });
        dialogs_.files = {text};
        TriggerMenu("mnuToolsImport");
        QVERIFY(cancelled);
        QCOMPARE(dialogs_.requests.size(), 1u);  // the second import never started
        QVERIFY(dialogs_.messages.empty());
        unchanged();

        // キャンセル while the words are checked against the list, before anything is asked.
        dialogs_.files = {text};
        // A std::function and not auto, because the lambda schedules itself again by name. It is
        // captured by reference, so it has to stay in scope until the import has returned.
        std::function<void()> whileChecking = [&] {
            QDialog* box = ImportBox();
            // The box may not be up yet, or may still show the reading step. The callback tries
            // again until the label says that words are being checked.
            if (box == nullptr || !box->isVisible() ||
                !box->findChild<QLabel*>()->text().contains(QStringLiteral("語句確認中（"))) {
                Soon(form_.get(), whileChecking);
                return;
            }
            QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("ImportCancel")),
                              Qt::LeftButton);
        };
        Soon(form_.get(), whileChecking);
        TriggerMenu("mnuToolsImport");
        QVERIFY(dialogs_.messages.empty());
        unchanged();
        // The grid is looked at as well as the dictionary, since rows could have been added to it
        // on their own.
        QCOMPARE(Rows(), rows);

        // Not cancelled, the same import goes in, after the left-out line was told.
        dialogs_.files = {text};
        dialogs_.answers = {MessageAnswer::Yes};
        TriggerMenu("mnuToolsImport");
        QCOMPARE(dialogs_.messages.size(), 2u);
        // The number in the message is the line's place in the file, after the 3000 good lines.
        QVERIFY(dialogs_.messages[0].text.contains(QStringLiteral("words.u:3001:")));
        // The 2 entries loaded and the 3000 good lines.
        QCOMPARE(Form().Dictionary().EntryCount(), 3002);
    }

    // An import handles events while it checks its words, so the grid can repaint in the middle of
    // it. The list must not hold half an import then; the words go in together, as one undo step,
    // when the check is over.
    void theListStaysAsItIsWhileAnImportChecksItsWords() {
        Load({{u"あ", {u"亜"}}, {u"か", {u"蚊"}}}, QStringLiteral("C.DIC"));
        TabStrip1()->setCurrentIndex(1);
        // Enough words that the check lets events in while it goes on.
        const QString text = Path("many.u");
        std::u16string lines;
        // The number is part of the reading, which makes 40,000 readings of one word each, so no
        // reading comes near its word limit.
        for (int i = 0; i < 40000; ++i)
            lines += std::u16string(1, static_cast<char16_t>(u'ぁ' + i % 80)) +
                     QString::number(i).toStdU16String() + u"\t" +
                     QString::number(i).toStdU16String() + u"\n";
        QVERIFY(WriteAll(text, Bytes(tama::testing::EucJp(lines))));
        const auto before = EntryCopies();
        bool seen = false;
        // Looks again until the label shows the check, then compares the list once. If the box is
        // gone it stops looking, seen stays false and the test fails below.
        std::function<void()> whileAdding = [&] {
            QDialog* box = ImportBox();
            if (box == nullptr || !box->isVisible()) return;
            const QString shown = box->findChild<QLabel*>()->text();
            if (!shown.contains(QStringLiteral("語句確認中（"))) {
                Soon(form_.get(), whileAdding);
                return;
            }
            // Only planned while events come in: the grid reads the list as it was.
            QVERIFY(EntryCopies() == before);
            QCOMPARE(Form().UndoStack().count(), 0);
            seen = true;
        };
        Soon(form_.get(), whileAdding);
        dialogs_.files = {text};
        TriggerMenu("mnuToolsImport");
        // Without this the test would pass even if no event had come in during the check.
        QVERIFY(seen);
        QCOMPARE(Form().Dictionary().EntryCount(), 40002);
        // One step for 40,000 words, so a single undo takes the import back.
        QCOMPARE(Form().UndoStack().count(), 1);
    }

    // Three imports of a file whose name holds a line feed and a right-to-left override: one with
    // lines left out, one refused for a limit, and one with both. Names and readings must appear
    // escaped in each box.
    void importBoxesShowNamesAndLinesEscaped() {
        Load({{u"あ", {u"亜"}}}, QStringLiteral("N.DIC"));
        // A name and a reading that would break the box's lines or turn its text around.
        const QString name = QStringLiteral("a\nb\u202Ec.u");
        QVERIFY(WriteAll(Path(name), Bytes(tama::testing::EucJp(
                                         u"カ\x1Bキ 牡蠣\nあい\t愛\rかき\t柿\r\nさ 差\n"))));
        dialogs_.files = {Path(name)};
        dialogs_.answers = {MessageAnswer::Yes};
        TriggerMenu("mnuToolsImport");
        QCOMPARE(dialogs_.messages.size(), 2u);
        const QString& told = dialogs_.messages[0].text;
        QVERIFY2(told.contains(QStringLiteral(
                     "a\\nb\\u202Ec.u:1: 読み「カ\\x1Bキ」の先頭の文字は辞書に登録できません")),
                 qPrintable(told));
        QVERIFY2(told.contains(QStringLiteral("a\\nb\\u202Ec.u:2: 読み「あい」の行の CR")),
                 qPrintable(told));
        // The raw characters must not be in the box at all. CR is not in this list because the box
        // parts its own lines with it.
        for (const QChar c : {QChar(u'\n'), QChar(u'\u202E'), QChar(u'\x1B')})
            QVERIFY(!told.contains(c));
        QCOMPARE(Form().Dictionary().EntryCount(), 3);  // 愛 of line 2, and 差
        QVERIFY(dialogs_.messages[1].text.startsWith(QStringLiteral("2 語を取り込みました。")));

        // A refusal names the line that passes the format's limit the same way.
        std::u16string words;
        // The reading's "%2" stays as it is.
        for (int i = 0; i < 256; ++i)
            words += u"か%2 " + QString::number(i).toStdU16String() + u"\n";
        QVERIFY(WriteAll(Path(name), Bytes(tama::testing::EucJp(words))));
        dialogs_.files = {Path(name)};
        TriggerMenu("mnuToolsImport");
        // The two messages of the import before are still in the list, so the refusal is the
        // third.
        QCOMPARE(dialogs_.messages.size(), 3u);
        QVERIFY2(dialogs_.messages[2].text.contains(
                     QStringLiteral("読み「か%2」の語句数 256 が上限の 255 を超えるため")),
                 qPrintable(dialogs_.messages[2].text));
        QVERIFY(dialogs_.messages[2].text.contains(QStringLiteral("場所 = a\\nb\\u202Ec.u:256")));
        QCOMPARE(Form().Dictionary().EntryCount(), 3);

        // With lines left out as well, the refusal comes instead of the question whether to
        // take the rest: no box asks to take words that cannot go in, only whether to take
        // what fits of them.
        QVERIFY(WriteAll(Path(name), Bytes(tama::testing::EucJp(u"カキ 牡蠣\n" + words))));
        dialogs_.messages.clear();
        dialogs_.files = {Path(name)};
        dialogs_.answers = {MessageAnswer::No};
        TriggerMenu("mnuToolsImport");
        // A question about the refused カキ line would have made a second message.
        QCOMPARE(dialogs_.messages.size(), 1u);
        QCOMPARE(dialogs_.messages[0].buttons, tama::window::MessageButtons::YesNo);
        QCOMPARE(dialogs_.messages[0].buttonTexts.value(0), QStringLiteral("入る分だけ取り込む"));
        QVERIFY2(dialogs_.messages[0].text.contains(
                     QStringLiteral("読み「か%2」の語句数 256 が上限の 255 を超えるため")),
                 qPrintable(dialogs_.messages[0].text));
        QVERIFY(dialogs_.messages[0].text.contains(QStringLiteral("場所 = a\\nb\\u202Ec.u:257")));
        QCOMPARE(Form().Dictionary().EntryCount(), 3);
    }

    // An import the dictionary cannot take whole offers to take what fits: whole readings
    // left out, the longest first; answered no, nothing changes.
    void importTakesWhatFitsWhenAsked_data() {
        // The values of each row below follow the order of these columns, and the test fetches
        // them by these names.
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QString>("why");
        QTest::addColumn<int>("entries");  // after the import, the one there included
        QTest::addColumn<QString>("leftOut");
        // 256 words of か: its record cannot hold them, so か goes whole.
        QString words;
        for (int i = 0; i < 256; ++i) words += QStringLiteral("か %1\n").arg(i);
        // Without か the dictionary holds 亜, which was there, and 差: two entries.
        QTest::newRow("a record of 256 words")
            << QStringLiteral("さ 差\n") + words << QStringLiteral("読み「か」の語句数 256 が上限")
            << 2 << QStringLiteral("読み 1 個 (256 語)");
        // 40 records of 60,007 bytes: the read stops past 2,000,000; 33 of them fit.
        QString large;
        // The second reading is one kana longer, two bytes in EUC-JP, and its word is two letters
        // shorter, so the 40 records are equal in size. 33 of them take 33 × 60,007 = 1,980,231
        // bytes; a 34th would make 2,040,238, past the limit.
        for (int i = 0; i < 20; ++i) {
            const QString kana(QChar(u'か' + i));
            large += kana + u' ' + QString(60000, u'x') + u'\n';
            large += kana + QStringLiteral("ん ") + QString(59998, u'x') + u'\n';
        }
        // 33 records and the entry already there make 34. The 7 left out are counted over the 40
        // lines, although the first message says at which line the reading stopped. As the records
        // are equal in size, the counts are the same whichever of them go.
        QTest::newRow("records past a body")
            << large << QStringLiteral("この行で読み込みを止めました。") << 34
            << QStringLiteral("読み 7 個 (7 語)");
    }

    // Answers No first and then Yes on the same window. The No run must leave the one entry alone,
    // or the count after the Yes run would be off.
    void importTakesWhatFitsWhenAsked() {
        QFETCH(QString, lines);
        QFETCH(QString, why);
        QFETCH(int, entries);
        QFETCH(QString, leftOut);
        Load({{u"あ", {u"亜"}}}, QStringLiteral("F.DIC"));
        QVERIFY(WriteAll(Path("big.u"), Bytes(tama::testing::EucJp(lines.toStdU16String()))));
        for (const MessageAnswer answer : {MessageAnswer::No, MessageAnswer::Yes}) {
            dialogs_.messages.clear();
            dialogs_.files = {Path("big.u")};
            // The first answer is for the offer to take what fits, the second for the question
            // about what is left out. After a No to the offer, the second question does not come.
            dialogs_.answers = {answer, MessageAnswer::Yes};
            TriggerMenu("mnuToolsImport");
            QVERIFY(!dialogs_.messages.empty());
            // A reference into the list of messages, good until the next pass clears it.
            const tama::window::Message& asked = dialogs_.messages[0];
            QVERIFY2(asked.text.contains(why), qPrintable(asked.text));
            QCOMPARE(asked.buttons, MessageButtons::YesNo);
            // The text for Yes comes first, so the button that takes the words is the one that
            // MessageAnswer::Yes stands for.
            QCOMPARE(asked.buttonTexts, (QStringList{QStringLiteral("入る分だけ取り込む"),
                                                     QStringLiteral("取り込まない")}));
            if (answer == MessageAnswer::No) {
                QCOMPARE(dialogs_.messages.size(), 1u);
                QCOMPARE(Form().Dictionary().EntryCount(), 1);
                continue;
            }
            // What is left out is asked about before anything changes, and told after.
            QCOMPARE(dialogs_.messages.size(), 3u);
            const QString& question = dialogs_.messages[1].text;
            QVERIFY2(question.contains(QStringLiteral("辞書に入りきらない") + leftOut),
                     qPrintable(question));
            QCOMPARE(dialogs_.messages[1].buttons, MessageButtons::YesNo);
            const QString& done = dialogs_.messages[2].text;
            // entries counts 亜, which was there before, so one less was imported.
            QVERIFY2(done.startsWith(QStringLiteral("%1 語を取り込みました。").arg(entries - 1)),
                     qPrintable(done));
            QVERIFY2(done.contains(QStringLiteral("辞書に入りきらない") + leftOut),
                     qPrintable(done));
            QCOMPARE(Form().Dictionary().EntryCount(), entries);
        }
    }

    // The entries as reading and word pairs, in the list's order.
    std::vector<std::pair<QString, QString>> Entries() {
        // Copies into strings of its own, so the pairs can still be compared after another
        // dictionary has been loaded. QtTest runs only slots that return void and take no
        // arguments, so this one is not taken for a test although it stands among the slots.
        std::vector<std::pair<QString, QString>> out;
        for (std::int32_t i = 0; i < Form().Dictionary().EntryCount(); ++i) {
            const auto entry = Form().Dictionary().Entry(i);
            out.emplace_back(QString::fromStdU16String(std::u16string(entry.reading)),
                             QString::fromStdU16String(std::u16string(entry.word)));
        }
        return out;
    }

    // Writes a file in a named encoding. A failed write returns from this helper alone, and the
    // calling test goes on with its failure recorded.
    void WriteIn(const QString& name, std::u16string_view text, tama::CharacterEncoding encoding) {
        QVERIFY(WriteAll(Path(name), QByteArray::fromStdString(tama::EncodeText(text, encoding))));
    }

    // Imports an SKK file with its format and encoding left to detection: first answered No, then
    // Yes, then cancelled at the box of choices.
    void importShowsAnSkkFilesDetectedFormatAndWhatItLeavesOut() {
        Load({{u"あ", {u"亜"}}}, QStringLiteral("S.DIC"));
        QVERIFY(WriteAll(Path("SKK-JISYO.S"),
                         Bytes(tama::testing::EucJp(u";; okuri-ari entries.\n"
                                                    u"おおきi /大/\n"
                                                    u";; okuri-nasi entries.\n"
                                                    u"あい /愛/藍;植物/\n"
                                                    u"かき /柿/\n"
                                                    u"しごと /(skk-current-date)/\n"))));
        // Answered No: nothing changes, though nothing was left out but what SKK holds.
        dialogs_.files = {Path("SKK-JISYO.S")};
        dialogs_.answers = {MessageAnswer::No};
        dialogs_.requests.clear();
        TriggerMenu("mnuToolsImport");
        // The file dialog offers each format's names, beside all files.
        QCOMPARE(dialogs_.requests.size(), 1u);
        QStringList filters;
        // Joined into one string, so that the order of the filters is checked along with their
        // names and patterns.
        for (const auto& filter : dialogs_.requests[0].filters)
            filters << filter.label + u'=' + filter.patterns;
        QCOMPARE(filters.join(u'|'),
                 QStringLiteral("ﾃｷｽﾄ辞書 (*.u)=*.u|SKK辞書 (SKK-JISYO.*)=SKK-JISYO.*|"
                                "ﾀﾌﾞ区切り (*.txt)=*.txt|CSV (*.csv)=*.csv|"
                                "Canna/Anthy (*.ctd, *.t)=*.ctd;*.t|辞書ﾌｧｲﾙ (*.DIC)=*.DIC|"
                                "すべて(*.*)=*.*"));
        QCOMPARE(dialogs_.choiceRequests.size(), 1u);
        // The order matters beyond the display: a ChoiceAnswer gives the format by its index in
        // this list, 0 for detection, 1 for TAMA's own text and 4 for CSV.
        QCOMPARE(
            dialogs_.choiceRequests[0].lists[0].items.join(u'|'),
            QStringLiteral("自動判別|TAMAテキスト辞書 (*.u)|SKK辞書|タブ区切り|CSV|Canna/Anthy|"
                           "TAMA辞書ﾌｧｲﾙ (*.DIC)|Anthy個人辞書 (anthy-dic-tool --dump)"));
        QCOMPARE(dialogs_.messages.size(), 1u);
        const QString& told = dialogs_.messages[0].text;
        QCOMPARE(dialogs_.messages[0].buttons, MessageButtons::YesNo);
        for (const QString& part :
             {QStringLiteral("形式 = SKK辞書 (自動判別)"),
              QStringLiteral("文字コード = EUC-JP (自動判別)"),
              QStringLiteral("送りありの項目 1 件は取り込みません。"),
              QStringLiteral("注釈・コメント 1 件は取り込みません。"),
              QStringLiteral("SKK-JISYO.S:6: 候補「(skk-current-date)」はﾌﾟﾛｸﾞﾗﾑのため"),
              QStringLiteral("残りの 3 語を取り込みますか？")})
            QVERIFY2(told.contains(part), qPrintable(told));
        QCOMPARE(Form().Dictionary().EntryCount(), 1);

        dialogs_.files = {Path("SKK-JISYO.S")};
        dialogs_.answers = {MessageAnswer::Yes};
        TriggerMenu("mnuToolsImport");
        // The one entry there before and the three words.
        QCOMPARE(Form().Dictionary().EntryCount(), 4);
        QVERIFY(dialogs_.messages.back().text.startsWith(QStringLiteral("3 語を取り込みました。")));

        // Cancelling the box of choices reads nothing.
        const std::size_t told2 = dialogs_.messages.size();
        // std::nullopt stands for a cancelled box. The count of messages staying the same shows
        // that neither a question nor an error followed.
        dialogs_.files = {Path("SKK-JISYO.S")};
        dialogs_.choices = {std::nullopt};
        TriggerMenu("mnuToolsImport");
        QCOMPARE(dialogs_.messages.size(), told2);
    }

    // A Shift_JIS file with a header line, CRLF ends and more fields than the dictionary can hold;
    // what has no place in it is counted in the question.
    void importDetectsAShiftJisTabSeparatedFile() {
        Load({{u"あ", {u"亜"}}}, QStringLiteral("T.DIC"));
        // Both rows have a part of speech and one has a comment as well, which gives the counts of
        // 2 and 1 below. The header line is neither a word nor a refused line.
        WriteIn(QStringLiteral("user.txt"),
                u"!Microsoft IME Dictionary Tool\r\nかき\t柿\t名詞\r\nそら\t空\t名詞\tメモ\r\n",
                tama::CharacterEncoding::ShiftJis);
        dialogs_.files = {Path("user.txt")};
        dialogs_.answers = {MessageAnswer::Yes};
        TriggerMenu("mnuToolsImport");
        QCOMPARE(dialogs_.messages.size(), 2u);
        const QString& told = dialogs_.messages[0].text;
        for (const QString& part : {QStringLiteral("形式 = タブ区切り (自動判別)"),
                                    QStringLiteral("文字コード = Shift_JIS (自動判別)"),
                                    QStringLiteral("品詞 2 件は取り込みません。"),
                                    QStringLiteral("注釈・コメント 1 件は取り込みません。")})
            QVERIFY2(told.contains(part), qPrintable(told));
        // No line was refused, so the question speaks of the 2 words and not of the remaining
        // ones, as the SKK import above does.
        QVERIFY2(told.endsWith(QStringLiteral("2 語を取り込みますか？")), qPrintable(told));
        const std::vector<std::pair<QString, QString>> expected = {
            {QStringLiteral("あ"), QStringLiteral("亜")},
            {QStringLiteral("かき"), QStringLiteral("柿")},
            {QStringLiteral("そら"), QStringLiteral("空")}};
        QVERIFY(Entries() == expected);
    }

    void importReadsTheFormatAndEncodingNamedAndFoldsWhenAsked() {
        Load({{u"あ", {u"亜"}}}, QStringLiteral("C.DIC"));
        // Read as our own lines, the reading would be the whole line.
        WriteIn(QStringLiteral("words.csv"), u"かき,柿,名詞\nカキ,牡蠣,名詞\n",
                tama::CharacterEncoding::Utf8);
        using tama::window::ChoiceAnswer;
        // choice holds the indexes chosen in the lists, format and then encoding, and the state of
        // the box that corrects the kana of readings. entries is the size of the dictionary after
        // the case, with what earlier cases added.
        struct Case {
            ChoiceAnswer choice;
            QStringList told;
            int entries;
        };
        // The cases run in this order on one dictionary. Read as TAMA's text the file gives
        // nothing: 1 entry. As CSV it gives 柿: 2. With the kana corrected, カキ becomes かき and 牡蠣
        // goes in: 3. The last case finds 柿 present and カキ refused: still 3. A "\r" right after a
        // name shows that it is not marked as detected.
        const std::vector<Case> cases = {
            {ChoiceAnswer{{1, 3}, {false}},
             {QStringLiteral("形式 = TAMAテキスト辞書 (*.u)\r"),
              QStringLiteral("文字コード = UTF-8\r"),
              QStringLiteral("words.csv:1: 読み「かき,柿,名詞」に語句がありません")},
             1},
            {ChoiceAnswer{{4, 3}, {false}},
             {QStringLiteral("形式 = CSV\r"), QStringLiteral("文字コード = UTF-8\r"),
              QStringLiteral("words.csv:2: 読み「カキ」の先頭の文字は辞書に登録できません")},
             2},
            {ChoiceAnswer{{4, 0}, {true}},
             {QStringLiteral("形式 = CSV\r"), QStringLiteral("文字コード = UTF-8 (自動判別)"),
              QStringLiteral("読みのかなを 1 行で直しました。")},
             3},
            // Unquoted comma-separated fields are found as such.
            {ChoiceAnswer{{0, 0}, {false}},
             {QStringLiteral("形式 = CSV (自動判別)"),
              QStringLiteral("文字コード = UTF-8 (自動判別)"),
              QStringLiteral("words.csv:2: 読み「カキ」の先頭の文字は辞書に登録できません")},
             3},
        };
        for (const Case& c : cases) {
            dialogs_.messages.clear();
            dialogs_.files = {Path("words.csv")};
            dialogs_.choices = {c.choice};
            dialogs_.answers = {MessageAnswer::Yes};
            TriggerMenu("mnuToolsImport");
            QVERIFY(!dialogs_.messages.empty());
            const QString& told = dialogs_.messages[0].text;
            for (const QString& part : c.told) QVERIFY2(told.contains(part), qPrintable(told));
            QCOMPARE(Form().Dictionary().EntryCount(), c.entries);
        }
        // The count alone would not tell under which reading 牡蠣 was stored; it must be the
        // corrected かき.
        const auto entries = Entries();
        QVERIFY(std::find(entries.begin(), entries.end(),
                          std::make_pair(QStringLiteral("かき"), QStringLiteral("牡蠣"))) !=
                entries.end());
    }

    // Exports a dictionary in each form, imports the file into another dictionary and compares the
    // pairs, so that what one side writes is held to what the other side reads.
    void exportsForOtherInputMethodsReadBackToTheSamePairs() {
        // "a/b" holds the character that parts candidates in an SKK file, so it comes back whole
        // only if the export escapes it and the import undoes that.
        const std::vector<ReadingGroup> groups = {
            {u"ー", {u"長音"}}, {u"あい", {u"愛", u"a/b"}}, {u"かき", {u"柿"}}};
        struct Case {
            const char* menu;
            QString title;  // of the dialog, as the menu item says
            QString name;   // proposed
            QString file;
            QByteArray start;
            int lines;
        };
        // The length is given for the start of the UTF-16 file because its fourth byte is zero,
        // where a plain C string would end.
        const std::vector<Case> cases = {
            // The header line and one line a word, in UTF-16LE with its byte order mark.
            {"mnuToolsExportTsv", QStringLiteral("ﾀﾌﾞ区切りのﾕｰｻﾞｰ辞書へ書き出し"),
             QStringLiteral("E.txt"), QStringLiteral("out.txt"), QByteArray("\xFF\xFE!\0", 4), 5},
            // One line a reading, after the coding line and the section's comment line.
            {"mnuToolsExportSkk", QStringLiteral("SKK辞書へ書き出し"),
             QStringLiteral("SKK-JISYO.E"), QStringLiteral("SKK-JISYO.out"), QByteArray(";;"), 5},
        };
        for (const Case& c : cases) {
            // QtTest calls init() before each test function, not before each pass of a loop, so it
            // is called by hand. The check further down that no message came up needs the ones
            // from the pass before to be gone.
            init();
            Load(groups, QStringLiteral("E.DIC"));
            const auto loaded = Entries();
            dialogs_.files = {Path(c.file)};
            TriggerMenu(c.menu);
            QCOMPARE(dialogs_.requests.back().kind, tama::window::FileDialogKind::Save);
            QCOMPARE(dialogs_.requests.back().title, c.title);
            // The tab-separated export changes the extension to .txt, while the SKK one puts the
            // dictionary's name after "SKK-JISYO.".
            QCOMPARE(QFileInfo(dialogs_.requests.back().fileName).fileName(), c.name);
            QVERIFY(dialogs_.messages.empty());
            const QByteArray written = ReadAll(Path(c.file));
            // A failure prints the first eight bytes in hex, since a byte order mark would not be
            // readable as text.
            QVERIFY2(written.startsWith(c.start), written.left(8).toHex().constData());
            QCOMPARE(Panel(1), QStringLiteral("%1 行を書き出しました。").arg(c.lines));

            // Into a dictionary of one other word, it gives the same pairs (placed by AddEntry's
            // rule, which need not keep the words' order under a reading).
            Load({{u"ん", {u"運"}}}, QStringLiteral("OTHER.DIC"));
            dialogs_.files = {Path(c.file)};
            dialogs_.answers = {MessageAnswer::Yes};
            TriggerMenu("mnuToolsImport");
            auto imported = Entries();
            const auto other = std::make_pair(QStringLiteral("ん"), QStringLiteral("運"));
            // Also guards the next line: erasing what find() returns is undefined if the pair is
            // not there.
            QCOMPARE(std::count(imported.begin(), imported.end(), other), 1);
            imported.erase(std::find(imported.begin(), imported.end(), other));
            QStringList got;
            for (const auto& [r, w] : imported) got << r + u'=' + w;
            QStringList want;
            for (const auto& [r, w] : loaded) want << r + u'=' + w;
            // Lists and not sets, so a pair that was imported twice would still show as a
            // difference.
            got.sort();
            want.sort();
            QCOMPARE(got.join(u' '), want.join(u' '));
        }
        // The tab-separated form asks for its part of speech once, 名詞 first.
        init();
        Load(groups, QStringLiteral("E.DIC"));
        dialogs_.files = {Path("pos.txt")};
        // Index 1 is 固有名詞, the item after 名詞. A choice other than the first shows that the answer
        // reaches the file.
        dialogs_.choices = {tama::window::ChoiceAnswer{{1}, {}}};
        TriggerMenu("mnuToolsExportTsv");
        QCOMPARE(dialogs_.choiceRequests.size(), 1u);
        QCOMPARE(dialogs_.choiceRequests[0].lists[0].items.front(), QStringLiteral("名詞"));
        // The file's UTF-16 after its byte order mark, taken by its size: it ends in no NUL.
        const QByteArray utf16 = ReadAll(Path("pos.txt"));
        // Makes sure that there is a mark to step over and that the rest is whole two-byte units,
        // before the pointer is moved and the length is halved.
        QVERIFY(utf16.size() >= 2 && utf16.size() % 2 == 0);
        const QString text = QString::fromUtf16(
            reinterpret_cast<const char16_t*>(utf16.constData() + 2), (utf16.size() - 2) / 2);
        // One for each of the four words: the one part of speech chosen goes on each line.
        QCOMPARE(text.count(QStringLiteral("\t固有名詞\r\n")), 4);
        // Cancelled, nothing is written.
        dialogs_.files = {Path("none.txt")};
        // The file name has been given by now and the cancel comes at the box of choices, so the
        // target must not be created before that box is answered.
        dialogs_.choices = {std::nullopt};
        TriggerMenu("mnuToolsExportTsv");
        QVERIFY(!QFileInfo::exists(Path("none.txt")));
    }
};

// Supplies main() with the application object that widgets need. The moc output is included after
// it because the class with Q_OBJECT is declared in this source file and not in a header; without
// it the test would not link.
QTEST_MAIN(TestFrmMainText)
#include "tst_frmmain_text.moc"
