// The file commands: open, save, save as, exit and close, and files changed outside.

#include "editor/window/tests/frm_main_test.h"

class TestFrmMainFile final : public FrmMainTest {
    Q_OBJECT

  private Q_SLOTS:
    void loadFilesRecordsUnderTheHeadersSlotsAndShowsTheCount() {
        PaintedTexts painted(Control<tama::window::StatusPanel>("Panel1"));
        Load({{u"あ", {u"亜", u"阿"}}, {u"か", {u"蚊"}}}, QStringLiteral("SAMPLE.DIC"));
        QCOMPARE(Form().windowTitle(), QStringLiteral("TAMA辞書エディタ Ver1.0.0 - SAMPLE.DIC"));
        QCOMPARE(Panel(1), QString());
        QCOMPARE(Panel(2), QStringLiteral("語句数：3"));
        QVERIFY(Form().Dictionary().Saved());
        QCOMPARE(Form().Dictionary().Slots()[2].count, 2);
        QCOMPARE(Form().Dictionary().Slots()[11].first, 2);
        QVERIFY(painted.texts.contains(QStringLiteral("一覧準備中")));
    }

    void aRejectedOrUnreadableFileKeepsEverything() {
        Load({{u"あ", {u"亜"}}}, QStringLiteral("OLD.DIC"));
        Text1()->setText(QStringLiteral("い"));
        Text2()->setText(QStringLiteral("胃"));
        Command1()->click();  // an unsaved edit
        const QString caption = Form().windowTitle();

        struct Case {
            QByteArray bytes;  // null: no file at all
            QString message;
        };
        QByteArray badHeader = Bytes(tama::testing::DictionaryFileBytes({{u"あ", {u"亜"}}}));
        badHeader[8] = 0x7F;  // slot 2 points far past the body
        const std::vector<Case> cases = {
            {QByteArray(), QStringLiteral("ファイルアクセスでエラーが発生しました。")},
            {QByteArray(100, '\0'),
             QStringLiteral("指定された辞書ファイルに異常が見つかりました。")},
            {badHeader, QStringLiteral("指定された辞書ファイルに異常が見つかりました。")},
        };
        for (const Case& c : cases) {
            dialogs_.messages.clear();
            const QString path = Path(QStringLiteral("BAD.DIC"));
            QFile::remove(path);
            if (!c.bytes.isNull()) QVERIFY(WriteAll(path, c.bytes));
            Form().LoadDictionary(path, QStringLiteral("BAD.DIC"));
            QCOMPARE(dialogs_.messages.size(), 1u);
            QCOMPARE(dialogs_.messages[0].text, c.message);
            QCOMPARE(dialogs_.messages[0].icon, MessageIcon::Warning);
            QCOMPARE(dialogs_.messages[0].title, tama::window::ProgramTitle());
            QCOMPARE(Form().windowTitle(), caption);
            QCOMPARE(Form().Dictionary().EntryCount(), 2);
            QVERIFY(!Form().Dictionary().Saved());
            QCOMPARE(Panel(1), QString());
            QCOMPARE(Panel(2), QStringLiteral("語句数：2"));
        }
    }

    // A file the reader takes but the check does not pass opens, with a warning that names its
    // first problem as `tamadic check` finds it; saved, it is in the format again.
    void aDamagedDictionaryOpensWithAWarning() {
        const tama::testing::Bytes built = tama::testing::DictionaryFileBytes(
            {{u"ごはん", {u"飯"}}, {u"ごま", {u"胡麻"}}, {u"さかな", {u"魚"}}});
        const tama::testing::Bytes body(built.begin() + 340, built.end());
        // さ's header entry repeats ご's: the さ tab would list ごま as if it were a さ word.
        QVERIFY(WriteAll(Path("D.DIC"),
                         Bytes(tama::testing::DictionaryFileOf({{20, 0}, {21, 0}}, body))));
        Form().OpenFile(Path("D.DIC"));
        QCOMPARE(Form().Dictionary().EntryCount(), 3);
        QCOMPARE(Form().windowTitle(), QStringLiteral("TAMA辞書エディタ Ver1.0.0 - D.DIC"));
        QCOMPARE(dialogs_.messages.size(), 1u);
        const QStringList lines = dialogs_.messages[0].text.split(QChar(13));
        QCOMPARE(lines.value(0),
                 QStringLiteral("D.DIC には辞書の形式に合わない箇所が 2 か所あります。"));
        QCOMPARE(lines.value(1), QStringLiteral("最初の箇所 (ｵﾌｾｯﾄ 84): ﾍｯﾀﾞｰの「さ」の値 0 が"
                                                "「ご」の値より後ろを指していない。"));
        QCOMPARE(dialogs_.messages[0].icon, MessageIcon::Warning);
        QVERIFY(Form().Dictionary().Saved());

        // Save writes each record under its reading's slot.
        AddDirect(u"しお", u"塩");
        TriggerMenu("mnuFileSave");
        QCOMPARE(dialogs_.messages.size(), 1u);
        QCOMPARE(ReadAll(Path("D.DIC")),
                 Bytes(tama::testing::DictionaryFileBytes({{u"ごはん", {u"飯"}},
                                                           {u"ごま", {u"胡麻"}},
                                                           {u"さかな", {u"魚"}},
                                                           {u"しお", {u"塩"}}})));
        Form().OpenFile(Path("D.DIC"));
        QCOMPARE(dialogs_.messages.size(), 1u);  // a sound file opens without a word
    }

    // When Save refuses an entry, the entry is shown: its tab selected, its row current and at
    // the top, so that the user can delete or correct it.
    void aRefusedSaveShowsTheEntryItRefuses() {
        std::vector<ReadingGroup> groups = ManyReadings(100);
        groups.push_back({u"きき", {u"字"}});
        for (int i = 0; i < 40; ++i)
            groups.push_back({std::u16string{u'く', static_cast<char16_t>(u'ぁ' + i)}, {u"句"}});
        tama::testing::Bytes file = tama::testing::DictionaryFileBytes(groups);
        // The reading きき (82 AB 82 AB) becomes 漢字 (8A BF 8E 9A), which has no slot.
        const tama::testing::Bytes kiki = {0x82, 0xAB, 0x82, 0xAB, 0x00};
        const auto at = std::search(file.begin(), file.end(), kiki.begin(), kiki.end());
        QVERIFY(at != file.end());
        const tama::testing::Bytes kanji = {0x8A, 0xBF, 0x8E, 0x9A};
        std::copy(kanji.begin(), kanji.end(), at);
        QVERIFY(WriteAll(Path("K.DIC"), Bytes(file)));
        const QByteArray before = ReadAll(Path("K.DIC"));
        Form().OpenFile(Path("K.DIC"));
        QCOMPARE(dialogs_.messages.size(), 1u);  // the check's warning
        QVERIFY(dialogs_.messages[0].text.contains(QStringLiteral("読み「漢字」")));

        AddDirect(u"あ", u"亜");  // the あ tab is shown, and there is something to save
        QCOMPARE(TabStrip1()->currentIndex(), 1);
        TriggerMenu("mnuFileSave");
        QCOMPARE(dialogs_.messages.size(), 2u);
        QVERIFY(dialogs_.messages[1].text.contains(QStringLiteral("読み = 漢字")));
        QCOMPARE(ReadAll(Path("K.DIC")), before);
        QCOMPARE(TabStrip1()->currentIndex(), 2);
        QCOMPARE(CurrentRow(), 101);
        QCOMPARE(Cell(CurrentRow(), 0), QStringLiteral("漢字"));
        QCOMPARE(TopRow(), 101);
        QVERIFY(HasFocus(Grid()));

        // Deleted there, the list saves.
        QTest::keyClick(Grid(), Qt::Key_Delete);
        TriggerMenu("mnuFileSave");
        QCOMPARE(dialogs_.messages.size(), 2u);
        QVERIFY(Form().Dictionary().Saved());
    }

    void saveRefusesAnEmptyListAndAnEmptyPathFailsAfterTheBuild() {
        Form().tbToolBar_ButtonClick(QStringLiteral("上書き保存"));
        QCOMPARE(dialogs_.messages.size(), 1u);
        QCOMPARE(dialogs_.messages[0].text, QStringLiteral("辞書データがありません。"));
        QCOMPARE(dialogs_.messages[0].icon, MessageIcon::None);
        QVERIFY(dialogs_.requests.empty());
        TriggerMenu("mnuFileSaveAs");  // no dialog either
        QCOMPARE(dialogs_.messages.size(), 2u);
        QVERIFY(dialogs_.requests.empty());

        // Entries that were never loaded or saved under a name.
        std::vector<ReadingGroup> groups = ManyReadings(700);
        for (const ReadingGroup& g : groups) AddDirect(g.reading, g.words[0]);
        PaintedTexts painted(Control<tama::window::StatusPanel>("Panel1"));
        dialogs_.messages.clear();
        TriggerMenu("mnuFileSave");
        QCOMPARE(dialogs_.messages.size(), 1u);
        QVERIFY(IsSaveFailure(dialogs_.messages[0].text));
        QCOMPARE(dialogs_.messages[0].icon, MessageIcon::Warning);
        QVERIFY(!Form().Dictionary().Saved());
        QCOMPARE(Panel(1), QString());
        QVERIFY(painted.texts.contains(QStringLiteral("辞書ファイルを構築中（600/700）")));
        QVERIFY(!std::any_of(painted.texts.begin(), painted.texts.end(), [](const QString& t) {
            return t.startsWith(QStringLiteral("辞書ファイルを書き出し中"));
        }));
    }

    void saveShowsItsProgressAtItsMultiples() {
        Load(ManyReadings(700));
        PaintedTexts painted(Control<tama::window::StatusPanel>("Panel1"));
        const QByteArray before = ReadAll(Path("TEST.DIC"));
        Text1()->setText(QStringLiteral("ん"));
        Text2()->setText(QStringLiteral("語"));
        Command1()->click();
        TriggerMenu("mnuFileSave");
        QVERIFY(dialogs_.messages.empty());
        QVERIFY(Form().Dictionary().Saved());
        QCOMPARE(Panel(1), QString());
        std::vector<ReadingGroup> expected = ManyReadings(700);
        expected.push_back({u"ん", {u"語"}});
        QCOMPARE(ReadAll(Path("TEST.DIC")), Bytes(tama::testing::DictionaryFileBytes(expected)));
        QVERIFY(ReadAll(Path("TEST.DIC")) != before);

        QStringList build, write;
        for (const QString& t : painted.texts) {
            if (t.startsWith(QStringLiteral("辞書ファイルを構築中"))) build << t;
            if (t.startsWith(QStringLiteral("辞書ファイルを書き出し中"))) write << t;
        }
        QCOMPARE(build, QStringList({QStringLiteral("辞書ファイルを構築中（300/701）"),
                                     QStringLiteral("辞書ファイルを構築中（600/701）")}));
        const qsizetype last = ReadAll(Path("TEST.DIC")).size() - 340 - 1;
        QStringList expectedWrite;
        for (qsizetype i = 0; i <= last; i += 3000)
            expectedWrite << QStringLiteral("辞書ファイルを書き出し中（%1/%2）").arg(i).arg(last);
        QCOMPARE(write, expectedWrite);
    }

    void saveAndExportWaitForAnotherProgramsSaveWithCancelOffered() {
        Load({{u"あ", {u"亜"}}});
        AddDirect(u"い", u"胃");
        const QByteArray before = ReadAll(Path("TEST.DIC"));
        // Another program's save holds the folder's lock.
        int held =
            ::open(QFile::encodeName(dir_->path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(held >= 0);
        QCOMPARE(::flock(held, LOCK_EX), 0);
        // Runs once the wait's box is up, the window painting and answering meanwhile. The
        // looks are kept here, not by themselves, so that none outlives the test.
        std::vector<std::shared_ptr<std::function<void()>>> looks;
        const auto onceWaiting = [&](std::function<void(QDialog*)> then) {
            auto look = std::make_shared<std::function<void()>>();
            looks.push_back(look);
            *look = [this, look = look.get(), then] {
                auto* box = form_->findChild<QDialog*>(QStringLiteral("LockWait"));
                if (box == nullptr || !box->isVisible()) {
                    Soon(form_.get(), *look);
                    return;
                }
                then(box);
            };
            Soon(form_.get(), *look);
        };

        // キャンセル: nothing is written and the changes stay unsaved.
        bool waited = false;
        onceWaiting([&](QDialog* box) {
            waited = true;
            QCOMPARE(Panel(1), QStringLiteral("他のﾌﾟﾛｸﾞﾗﾑの保存を待っています"));
            QCOMPARE(box->windowModality(), Qt::ApplicationModal);
            QVERIFY(Form().Busy());
            QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("LockWaitCancel")),
                              Qt::LeftButton);
        });
        TriggerMenu("mnuFileSave");
        QVERIFY(waited);
        QVERIFY(dialogs_.messages.empty());
        QVERIFY(!Form().Dictionary().Saved());
        QCOMPARE(Form().Dictionary().EntryCount(), 2);
        QCOMPARE(ReadAll(Path("TEST.DIC")), before);
        QCOMPARE(Panel(1), QString());

        // A close asked for meanwhile, as a stop signal asks for it, ends the wait, and then
        // asks about the unsaved changes.
        waited = false;
        onceWaiting([&](QDialog*) {
            waited = true;
            form_->close();
        });
        dialogs_.answers = {MessageAnswer::Cancel};
        TriggerMenu("mnuFileSave");
        QVERIFY(waited);
        QCOMPARE(dialogs_.messages.size(), 1u);
        QCOMPARE(dialogs_.messages[0].text, QStringLiteral("データが保存されていません。") +
                                                QChar(13) + QStringLiteral("保存しますか？"));
        QVERIFY(form_->isVisible());
        QVERIFY(!Form().Dictionary().Saved());
        QCOMPARE(ReadAll(Path("TEST.DIC")), before);
        dialogs_.messages.clear();

        // An export into the folder waits the same way, and キャンセル writes nothing.
        waited = false;
        onceWaiting([&](QDialog* box) {
            waited = true;
            QCOMPARE(Panel(1), QStringLiteral("他のﾌﾟﾛｸﾞﾗﾑの保存を待っています"));
            QTest::keyClick(box, Qt::Key_Escape);
        });
        dialogs_.files = {Path("out.u")};
        TriggerMenu("mnuToolsExport");
        QVERIFY(waited);
        QVERIFY(dialogs_.messages.empty());
        QVERIFY(!QFileInfo::exists(Path("out.u")));
        QCOMPARE(Panel(1), QString());

        // The other program lets go while the box is up: the save goes through.
        waited = false;
        onceWaiting([&](QDialog*) {
            waited = true;
            ::close(std::exchange(held, -1));
        });
        TriggerMenu("mnuFileSave");
        QVERIFY(waited);
        QVERIFY(dialogs_.messages.empty());
        QVERIFY(Form().Dictionary().Saved());
        QCOMPARE(ReadAll(Path("TEST.DIC")),
                 Bytes(tama::testing::DictionaryFileBytes({{u"あ", {u"亜"}}, {u"い", {u"胃"}}})));
        QVERIFY(form_->findChild<QDialog*>(QStringLiteral("LockWait")) == nullptr);
    }

    void openOffersToPutBackTheBytesAnInterruptedWriteLeft() {
        // As a write in place killed after its new bytes were complete leaves the file: new
        // and whole, with the old bytes still in the backup beside it.
        const QByteArray old = Bytes(tama::testing::DictionaryFileBytes({{u"あ", {u"亜"}}}));
        const QByteArray fresh =
            Bytes(tama::testing::DictionaryFileBytes({{u"か", {u"蚊"}}, {u"き", {u"木"}}}));
        const QString backup = Path(QStringLiteral(".X.DIC.tama-backup"));
        for (const bool restore : {false, true}) {
            QVERIFY(WriteAll(Path("X.DIC"), fresh));
            QVERIFY(WriteAll(backup, old));
            const QString backupName = QFileInfo(backup).canonicalFilePath();
            dialogs_.messages.clear();
            dialogs_.answers = {restore ? MessageAnswer::Yes : MessageAnswer::No};
            Form().LoadDictionary(Path("X.DIC"), QStringLiteral("X.DIC"));
            QCOMPARE(dialogs_.messages.size(), 1u);
            const tama::window::Message& asked = dialogs_.messages[0];
            const QStringList lines = asked.text.split(QChar(13));
            QCOMPARE(lines.size(), 3);
            QCOMPARE(lines[0], QStringLiteral("%1 への書き込みが途中で中断されています。")
                                   .arg(QFileInfo(Path("X.DIC")).canonicalFilePath()));
            QCOMPARE(lines[1],
                     QStringLiteral("書き込み前の内容が %1 に残っています。").arg(backupName));
            QCOMPARE(lines[2], QStringLiteral("書き込み前の内容に戻して読み込みますか？"));
            QCOMPARE(asked.buttons, MessageButtons::YesNo);
            QCOMPARE(asked.defaultAnswer, MessageAnswer::No);
            // はい: the old bytes, back in the file, are what is loaded; いいえ: the file as it
            // is, and the backup kept.
            QCOMPARE(Form().Dictionary().EntryCount(), restore ? 1 : 2);
            QCOMPARE(ReadAll(Path("X.DIC")), restore ? old : fresh);
            QCOMPARE(QFileInfo::exists(backup), !restore);
            QVERIFY(Form().Dictionary().Saved());
        }
        // With no backup left, Open asks nothing.
        dialogs_.messages.clear();
        Form().LoadDictionary(Path("X.DIC"), QStringLiteral("X.DIC"));
        QVERIFY(dialogs_.messages.empty());
    }

    void aGroupSteppingOverTheMultiplesShowsNoBuildText() {
        std::vector<ReadingGroup> groups = {{u"あ", {}}, {u"い", {u"胃", u"井"}}, {u"う", {}}};
        for (int i = 0; i < 255; ++i)
            groups[0].words.push_back(std::u16string(1, char16_t(0x4E00 + i)));
        for (int i = 0; i < 44; ++i)
            groups[2].words.push_back(std::u16string(1, char16_t(0x4F00 + i)));
        // Entries after each group: 255, 257, 301: none is a multiple of 300.
        Load(groups);
        PaintedTexts painted(Control<tama::window::StatusPanel>("Panel1"));
        TriggerMenu("mnuFileSave");
        QVERIFY(Form().Dictionary().Saved());
        QVERIFY(!std::any_of(painted.texts.begin(), painted.texts.end(), [](const QString& t) {
            return t.startsWith(QStringLiteral("辞書ファイルを構築中"));
        }));
    }

    void openAsksAboutUnsavedChanges() {
        Load({{u"あ", {u"亜"}}}, QStringLiteral("FIRST.DIC"));
        QVERIFY(WriteAll(Path("SECOND.DIC"), Bytes(tama::testing::DictionaryFileBytes(
                                                 {{u"か", {u"蚊"}}, {u"き", {u"木"}}}))));
        AddDirect(u"い", u"胃");

        // Cancel: nothing happens, no dialog.
        dialogs_.answers = {MessageAnswer::Cancel};
        TriggerMenu("mnuFileOpen");
        QCOMPARE(dialogs_.messages.size(), 1u);
        QCOMPARE(dialogs_.messages[0].text, QStringLiteral("データが保存されていません。") +
                                                QChar(13) + QStringLiteral("保存しますか？"));
        QCOMPARE(dialogs_.messages[0].buttons, MessageButtons::YesNoCancel);
        QVERIFY(dialogs_.requests.empty());
        QVERIFY(!Form().Dictionary().Saved());

        // No, then the dialog cancelled: the edits remain.
        dialogs_.answers = {MessageAnswer::No};
        dialogs_.files = {QString()};
        TriggerMenu("mnuFileOpen");
        QCOMPARE(dialogs_.requests.size(), 1u);
        const auto& request = dialogs_.requests[0];
        QCOMPARE(request.title, QStringLiteral("開く"));
        QCOMPARE(request.kind, tama::window::FileDialogKind::Open);
        QCOMPARE(request.filters.size(), 2u);
        QCOMPARE(request.filters[0].label, QStringLiteral("辞書ﾌｧｲﾙ (*.DIC)"));
        QCOMPARE(request.filters[1].label, QStringLiteral("すべて(*.*)"));
        QCOMPARE(Form().Dictionary().EntryCount(), 2);
        QVERIFY(!Form().Dictionary().Saved());

        // Yes: saved first, then the chosen file opens.
        dialogs_.answers = {MessageAnswer::Yes};
        dialogs_.files = {Path("SECOND.DIC")};
        TriggerMenu("mnuFileOpen");
        QCOMPARE(ReadAll(Path("FIRST.DIC")),
                 Bytes(tama::testing::DictionaryFileBytes({{u"あ", {u"亜"}}, {u"い", {u"胃"}}})));
        QCOMPARE(Form().Dictionary().EntryCount(), 2);
        QCOMPARE(ToQ(Form().Dictionary().Entry(0).reading), QStringLiteral("か"));
        QCOMPARE(Form().windowTitle(), QStringLiteral("TAMA辞書エディタ Ver1.0.0 - SECOND.DIC"));
        dialogs_.files = {QString()};
        TriggerMenu("mnuFileOpen");  // the dialog offers the name chosen last
        QCOMPARE(dialogs_.requests.back().fileName, Path("SECOND.DIC"));
    }

    // A save that failed or was cancelled stops the command that ran it, with the entries and
    // the saved flag as they were: Open shows no dialog, Exit and the close box keep the window.
    void aFailedOrCancelledSaveStopsTheCommandThatRanIt_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("changedOutside");  // else: a read-only file, so the write fails
        for (const char* command : {"open", "exit", "close"}) {
            QTest::addRow("%s, failed save", command) << QString::fromLatin1(command) << false;
            QTest::addRow("%s, outside change cancelled", command)
                << QString::fromLatin1(command) << true;
        }
    }

    void aFailedOrCancelledSaveStopsTheCommandThatRanIt() {
        QFETCH(QString, command);
        QFETCH(bool, changedOutside);
        if (changedOutside) {
            Load({{u"あ", {u"亜"}}}, QStringLiteral("O.DIC"));
            QVERIFY(WriteAll(Path("O.DIC"),
                             Bytes(tama::testing::DictionaryFileBytes({{u"う", {u"雨"}}}))));
            // Yes to the unsaved-changes question, then キャンセル in the outside-change box.
            dialogs_.answers = {MessageAnswer::Yes, MessageAnswer::Cancel};
        } else {
            Load({{u"あ", {u"亜"}}}, QStringLiteral("RO.DIC"));
            QVERIFY(QFile::setPermissions(Path("RO.DIC"), QFile::ReadOwner | QFile::ReadGroup));
            dialogs_.answers = {MessageAnswer::Yes};
        }
        AddDirect(u"い", u"胃");
        const int entries = Form().Dictionary().EntryCount();
        dialogs_.files = {Path("OTHER.DIC")};
        if (command == QStringLiteral("open")) TriggerMenu("mnuFileOpen");
        if (command == QStringLiteral("exit")) TriggerMenu("mnuFileExit");
        if (command == QStringLiteral("close")) QVERIFY(!Form().close());
        QCOMPARE(dialogs_.messages.size(), 2u);
        if (!changedOutside) QVERIFY(IsSaveFailure(dialogs_.messages[1].text));
        QVERIFY(dialogs_.requests.empty());
        QVERIFY(Form().isVisible());
        QCOMPARE(Form().Dictionary().EntryCount(), entries);
        QVERIFY(!Form().Dictionary().Saved());
    }

    void saveAsTakesTheNewNameEvenWhenItsSaveFails() {
        Load({{u"あ", {u"亜"}}}, QStringLiteral("OLD.DIC"));
        const QString caption = Form().windowTitle();
        dialogs_.files = {QString()};  // cancelled
        TriggerMenu("mnuFileSaveAs");
        QCOMPARE(dialogs_.requests.size(), 1u);
        QCOMPARE(dialogs_.requests[0].title, QStringLiteral("名前を付けて保存"));
        QCOMPARE(dialogs_.requests[0].kind, tama::window::FileDialogKind::Save);
        QCOMPARE(Form().windowTitle(), caption);
        QVERIFY(Form().Dictionary().Saved());

        const QString missing = Path(QStringLiteral("no/such/folder/NEW.DIC"));
        dialogs_.files = {missing};
        TriggerMenu("mnuFileSaveAs");
        QCOMPARE(Form().windowTitle(), QStringLiteral("TAMA辞書エディタ Ver1.0.0 - NEW.DIC"));
        QVERIFY(IsSaveFailure(dialogs_.messages.back().text));
        QCOMPARE(QString::fromStdString(Form().Dictionary().CurrentPath().string()), missing);

        dialogs_.files = {Path("COPY.DIC")};
        TriggerMenu("mnuFileSaveAs");
        QCOMPARE(ReadAll(Path("COPY.DIC")), ReadAll(Path("OLD.DIC")));
        QCOMPARE(Form().windowTitle(), QStringLiteral("TAMA辞書エディタ Ver1.0.0 - COPY.DIC"));
    }

    void aFailedSaveLeavesTheOldFileAndTheFlag() {
        Load({{u"あ", {u"亜"}}}, QStringLiteral("RO.DIC"));
        const QByteArray before = ReadAll(Path("RO.DIC"));
        QVERIFY(QFile::setPermissions(Path("RO.DIC"), QFile::ReadOwner | QFile::ReadGroup));
        AddDirect(u"い", u"胃");
        TriggerMenu("mnuFileSave");
        QCOMPARE(dialogs_.messages.size(), 1u);
        QVERIFY(IsSaveFailure(dialogs_.messages.back().text));
        QCOMPARE(ReadAll(Path("RO.DIC")), before);
        QVERIFY(!Form().Dictionary().Saved());
        QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    void inputDuringASaveDoesNotReachTheList() {
        Load(ManyReadings(3000));
        TabStrip1()->setCurrentIndex(2);
        AddDirect(u"ん", u"語");
        bool arrived = false;
        Soon(form_.get(), [&] {
            QVERIFY(Form().Busy());
            ClickCell(1, 0);
            QTest::keyClick(Grid(), Qt::Key_Delete);
            arrived = true;
        });
        TriggerMenu("mnuFileSave");
        QVERIFY(arrived);
        QCOMPARE(Form().Dictionary().EntryCount(), 3001);
        QVERIFY(Form().Dictionary().Saved());
    }

    void exitAsksOnlyWithUnsavedChanges() {
        TriggerMenu("mnuFileExit");
        QVERIFY(dialogs_.messages.empty());
        QVERIFY(!Form().isVisible());

        for (const MessageAnswer answer : {MessageAnswer::Yes, MessageAnswer::No}) {
            init();
            Load({{u"あ", {u"亜"}}});
            AddDirect(u"い", u"胃");
            dialogs_.answers = {answer};
            TriggerMenu("mnuFileExit");
            QCOMPARE(dialogs_.messages.size(), 1u);
            QCOMPARE(dialogs_.messages[0].buttons, MessageButtons::YesNoCancel);
            QCOMPARE(Form().Dictionary().Saved(), answer == MessageAnswer::Yes);
            QVERIFY(!Form().isVisible());
        }
    }

    // However the window is closed, unsaved changes are asked about as Exit asks; キャンセル, Esc
    // or the box's own close button keeps the window and the changes.
    void closingAsksAboutUnsavedChangesAsExitDoes_data() {
        QTest::addColumn<bool>("byExit");
        QTest::addColumn<MessageAnswer>("answer");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("saved");
        for (const bool byExit : {false, true}) {
            const char* how = byExit ? "exit" : "close box";
            QTest::addRow("%s, Yes", how) << byExit << MessageAnswer::Yes << true << true;
            QTest::addRow("%s, No", how) << byExit << MessageAnswer::No << true << false;
            QTest::addRow("%s, Esc", how) << byExit << MessageAnswer::Cancel << false << false;
        }
    }

    void closingAsksAboutUnsavedChangesAsExitDoes() {
        QFETCH(bool, byExit);
        QFETCH(MessageAnswer, answer);
        QFETCH(bool, closes);
        QFETCH(bool, saved);
        Load({{u"あ", {u"亜"}}}, QStringLiteral("C.DIC"));
        AddDirect(u"い", u"胃");
        dialogs_.answers = {answer};
        if (byExit) {
            TriggerMenu("mnuFileExit");
        } else {
            QCOMPARE(Form().close(), closes);
        }
        QCOMPARE(dialogs_.messages.size(), 1u);
        QCOMPARE(dialogs_.messages[0].text, QStringLiteral("データが保存されていません。") +
                                                QChar(13) + QStringLiteral("保存しますか？"));
        QCOMPARE(dialogs_.messages[0].buttons, MessageButtons::YesNoCancel);
        QVERIFY(dialogs_.messages[0].escapeCancels);
        QCOMPARE(Form().isVisible(), !closes);
        QCOMPARE(Form().Dictionary().Saved(), saved);
        QCOMPARE(Form().Dictionary().EntryCount(), 2);
    }

    // A correction still open in the grid when a command runs is taken first, as Enter takes
    // it: whatever writes, asks or closes sees the word as typed.
    void anOpenCorrectionIsTakenBeforeEveryFileCommand_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("otherChange");  // an unsaved add before the correction
        for (const char* command : {"save", "save as", "open", "exit", "close", "export"}) {
            for (const bool other : {false, true})
                QTest::addRow("%s%s", command, other ? ", after an add" : "")
                    << QString::fromLatin1(command) << other;
        }
    }

    void anOpenCorrectionIsTakenBeforeEveryFileCommand() {
        QFETCH(QString, command);
        QFETCH(bool, otherChange);
        Load({{u"あい", {u"愛"}}}, QStringLiteral("T.DIC"));
        TabStrip1()->setCurrentIndex(1);
        std::vector<ReadingGroup> expected = {{u"あい", {u"愛哀"}}};
        if (otherChange) {
            AddDirect(u"い", u"胃");
            expected.push_back({u"い", {u"胃"}});
        }
        ClickCell(1, 0);
        DoubleClickCell(1, 1);
        TypeText(Text3(), QStringLiteral("哀"));
        QVERIFY(HasFocus(Text3()));
        // Yes to the unsaved-changes question; Open's dialog then cancelled.
        dialogs_.answers = {MessageAnswer::Yes};
        QString written = Path("T.DIC");
        if (command == QStringLiteral("save")) {
            QTest::keyClick(Text3(), Qt::Key_S, Qt::ControlModifier);
        } else if (command == QStringLiteral("save as")) {
            written = Path("AS.DIC");
            dialogs_.files = {written};
            TriggerMenu("mnuFileSaveAs");
        } else if (command == QStringLiteral("open")) {
            dialogs_.files = {QString()};
            TriggerMenu("mnuFileOpen");
        } else if (command == QStringLiteral("exit")) {
            TriggerMenu("mnuFileExit");
        } else if (command == QStringLiteral("close")) {
            QVERIFY(Form().close());
        } else {
            written = Path("T.u");
            dialogs_.files = {written};
            TriggerMenu("mnuToolsExportUtf8");
        }
        QCOMPARE(ToQ(Form().Dictionary().Entry(0).word), QStringLiteral("愛哀"));
        if (command == QStringLiteral("export")) {
            QCOMPARE(QString::fromUtf8(ReadAll(written)),
                     otherChange ? QStringLiteral("あい\t愛哀\nい\t胃\n")
                                 : QStringLiteral("あい\t愛哀\n"));
            QVERIFY(dialogs_.messages.empty());
        } else {
            QCOMPARE(ReadAll(written), Bytes(tama::testing::DictionaryFileBytes(expected)));
            QVERIFY(Form().Dictionary().Saved());
            // Save and Save As write what they are told; the others asked first.
            const bool asked =
                command != QStringLiteral("save") && command != QStringLiteral("save as");
            QCOMPARE(dialogs_.messages.size(), asked ? 1u : 0u);
        }
        QVERIFY(Text3()->isHidden());
    }

    // The close box with nothing but an open correction asks, and キャンセル keeps the word; a
    // correction that changes nothing is only closed, and the window closes without a question.
    void theCloseBoxAsksAboutAnOpenCorrection() {
        Load({{u"あい", {u"愛"}}}, QStringLiteral("T.DIC"));
        const QByteArray before = ReadAll(Path("T.DIC"));
        TabStrip1()->setCurrentIndex(1);
        ClickCell(1, 0);
        DoubleClickCell(1, 1);
        TypeText(Text3(), QStringLiteral("哀"));
        dialogs_.answers = {MessageAnswer::Cancel};
        QVERIFY(!Form().close());
        QCOMPARE(dialogs_.messages.size(), 1u);
        QVERIFY(Form().isVisible());
        QCOMPARE(Cell(1, 1), QStringLiteral("愛哀"));
        QVERIFY(!Form().Dictionary().Saved());
        QCOMPARE(ReadAll(Path("T.DIC")), before);

        QVERIFY(Form().UndoStack().canUndo());
        Form().UndoStack().undo();
        QVERIFY(Form().Dictionary().Saved());
        DoubleClickCell(1, 1);
        QVERIFY(Text3()->isVisible());
        QVERIFY(Form().close());
        QCOMPARE(dialogs_.messages.size(), 1u);
        QCOMPARE(ReadAll(Path("T.DIC")), before);
    }

    // A list that has no file yet, closed, exited or opened over with Yes, is saved as Save As
    // saves it; a cancelled Save As dialog stops the command with everything kept.
    void yesGivesAListWithoutANameItsNameFirst_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("named");  // a name chosen in the Save As dialog
        for (const char* command : {"exit", "close", "open"}) {
            QTest::addRow("%s, named", command) << QString::fromLatin1(command) << true;
            QTest::addRow("%s, cancelled", command) << QString::fromLatin1(command) << false;
        }
    }

    void yesGivesAListWithoutANameItsNameFirst() {
        QFETCH(QString, command);
        QFETCH(bool, named);
        AddDirect(u"あ", u"亜");
        dialogs_.answers = {MessageAnswer::Yes};
        // The Save As dialog; then Open's, cancelled.
        dialogs_.files = {named ? Path("NEW.DIC") : QString(), QString()};
        if (command == QStringLiteral("exit")) TriggerMenu("mnuFileExit");
        if (command == QStringLiteral("close")) QCOMPARE(Form().close(), named);
        if (command == QStringLiteral("open")) TriggerMenu("mnuFileOpen");
        QCOMPARE(dialogs_.messages.size(), 1u);  // the question only: no failure
        QVERIFY(!dialogs_.requests.empty());
        QCOMPARE(dialogs_.requests[0].title, QStringLiteral("名前を付けて保存"));
        QCOMPARE(dialogs_.requests[0].kind, tama::window::FileDialogKind::Save);
        QCOMPARE(dialogs_.requests.size(), command == QStringLiteral("open") && named ? 2u : 1u);
        QCOMPARE(Form().Dictionary().Saved(), named);
        QCOMPARE(Form().isVisible(), !named || command == QStringLiteral("open"));
        QCOMPARE(Form().Dictionary().EntryCount(), 1);
        if (named) {
            QCOMPARE(ReadAll(Path("NEW.DIC")),
                     Bytes(tama::testing::DictionaryFileBytes({{u"あ", {u"亜"}}})));
        } else {
            QVERIFY(!QFileInfo::exists(Path("NEW.DIC")));
        }
    }

    void theCloseBoxAsksNothingWhenAllIsSaved() {
        Load({{u"あ", {u"亜"}}});
        QVERIFY(Form().close());
        QVERIFY(dialogs_.messages.empty());
    }

    void aSaveOverAFileChangedOutsideAsksFirst() {
        Load({{u"あ", {u"亜"}}}, QStringLiteral("O.DIC"));
        AddDirect(u"い", u"胃");
        const QByteArray theirs =
            Bytes(tama::testing::DictionaryFileBytes({{u"う", {u"雨", u"羽"}}}));
        QVERIFY(WriteAll(Path("O.DIC"), theirs));

        dialogs_.answers = {MessageAnswer::Cancel};
        TriggerMenu("mnuFileSave");
        QCOMPARE(dialogs_.messages.size(), 1u);
        QVERIFY(dialogs_.messages[0].text.startsWith(QStringLiteral("O.DIC は、")));
        QCOMPARE(dialogs_.messages[0].buttonTexts.size(), 3);
        // Enter keeps the other program's change.
        QCOMPARE(dialogs_.messages[0].defaultAnswer, MessageAnswer::Cancel);
        QCOMPARE(ReadAll(Path("O.DIC")), theirs);
        QVERIFY(!Form().Dictionary().Saved());

        dialogs_.answers = {MessageAnswer::No};  // under another name
        dialogs_.files = {Path("MINE.DIC")};
        TriggerMenu("mnuFileSave");
        QCOMPARE(ReadAll(Path("O.DIC")), theirs);
        QCOMPARE(ReadAll(Path("MINE.DIC")),
                 Bytes(tama::testing::DictionaryFileBytes({{u"あ", {u"亜"}}, {u"い", {u"胃"}}})));
        QVERIFY(Form().Dictionary().Saved());
        QCOMPARE(dialogs_.messages.size(), 2u);  // no question about the new name

        // A file that was only touched, not changed, saves without a question.
        AddDirect(u"え", u"絵");
        QVERIFY(WriteAll(Path("MINE.DIC"), ReadAll(Path("MINE.DIC"))));
        TriggerMenu("mnuFileSave");
        QCOMPARE(dialogs_.messages.size(), 2u);

        // Overwrite.
        QVERIFY(WriteAll(Path("MINE.DIC"), theirs));
        AddDirect(u"お", u"尾");
        dialogs_.answers = {MessageAnswer::Yes};
        TriggerMenu("mnuFileSave");
        QCOMPARE(dialogs_.messages.size(), 3u);
        QVERIFY(Form().Dictionary().Saved());
        QVERIFY(ReadAll(Path("MINE.DIC")) != theirs);
    }

    void activationOffersToReloadAFileChangedOutside() {
        Load({{u"あ", {u"亜"}}}, QStringLiteral("A.DIC"));
        const auto activate = [this] {
            QEvent event(QEvent::WindowActivate);
            QApplication::sendEvent(&Form(), &event);
            QCoreApplication::processEvents();
        };
        activate();
        QVERIFY(dialogs_.messages.empty());  // unchanged: nothing asked

        QVERIFY(WriteAll(Path("A.DIC"), Bytes(tama::testing::DictionaryFileBytes(
                                            {{u"か", {u"蚊"}}, {u"き", {u"木"}}}))));
        dialogs_.answers = {MessageAnswer::No};
        activate();
        QCOMPARE(dialogs_.messages.size(), 1u);
        QCOMPARE(dialogs_.messages[0].buttons, MessageButtons::YesNo);
        activate();  // the same change is not offered again
        QCOMPARE(dialogs_.messages.size(), 1u);
        QCOMPARE(Form().Dictionary().EntryCount(), 1);

        QVERIFY(WriteAll(Path("A.DIC"), Bytes(tama::testing::DictionaryFileBytes(
                                            {{u"く", {u"区", u"句", u"苦"}}}))));
        dialogs_.answers = {MessageAnswer::Yes};
        activate();
        QCOMPARE(dialogs_.messages.size(), 2u);
        QCOMPARE(Form().Dictionary().EntryCount(), 3);

        // Nor while a correction is being typed, which a reload would drop.
        TabStrip1()->setCurrentIndex(2);
        ClickCell(1, 0);
        DoubleClickCell(1, 1);
        TypeText(Text3(), QStringLiteral("x"));
        QVERIFY(WriteAll(Path("A.DIC"),
                         Bytes(tama::testing::DictionaryFileBytes({{u"く", {u"区", u"句"}}}))));
        activate();
        QCOMPARE(dialogs_.messages.size(), 2u);
        QVERIFY(Text3()->isVisible());
        QTest::keyClick(Text3(), Qt::Key_Escape);

        // With unsaved changes nothing is offered: the save will ask instead.
        AddDirect(u"け", u"毛");
        QVERIFY(
            WriteAll(Path("A.DIC"), Bytes(tama::testing::DictionaryFileBytes({{u"こ", {u"子"}}}))));
        activate();
        QCOMPARE(dialogs_.messages.size(), 2u);
    }

    // Each outside state is told once, however the reload ends; a deleted file is told as
    // deleted, is not offered for reload, and Save writes it anew.
    void eachOutsideStateIsToldOnce() {
        Load({{u"あ", {u"亜"}}}, QStringLiteral("R.DIC"));
        const auto activate = [this] {
            QEvent event(QEvent::WindowActivate);
            QApplication::sendEvent(&Form(), &event);
            QCoreApplication::processEvents();
        };
        QVERIFY(WriteAll(Path("R.DIC"), QByteArray("damaged")));
        dialogs_.answers = {MessageAnswer::Yes};  // reload, which fails
        activate();
        QCOMPARE(dialogs_.messages.size(), 2u);  // the offer, then the failure
        activate();                              // the failure box's OK activates again
        activate();
        QCOMPARE(dialogs_.messages.size(), 2u);
        QCOMPARE(Form().Dictionary().EntryCount(), 1);

        QVERIFY(QFile::remove(Path("R.DIC")));
        activate();
        QCOMPARE(dialogs_.messages.size(), 3u);
        QCOMPARE(dialogs_.messages[2].text,
                 QStringLiteral("R.DIC は削除されたか、名前が変わっています。"));
        QCOMPARE(dialogs_.messages[2].buttons, MessageButtons::Ok);
        activate();
        QCOMPARE(dialogs_.messages.size(), 3u);

        TriggerMenu("mnuFileSave");  // written again, without a question
        QCOMPARE(dialogs_.messages.size(), 3u);
        QCOMPARE(ReadAll(Path("R.DIC")),
                 Bytes(tama::testing::DictionaryFileBytes({{u"あ", {u"亜"}}})));
    }

    // A rewrite that keeps the size and the time is still another program's change.
    void aSameSizeRewriteThatKeepsTheTimeIsAskedAbout() {
        Load({{u"あ", {u"亜"}}}, QStringLiteral("S.DIC"));
        const QByteArray theirs = Bytes(tama::testing::DictionaryFileBytes({{u"う", {u"雨"}}}));
        QCOMPARE(theirs.size(), ReadAll(Path("S.DIC")).size());
        const QDateTime time = QFileInfo(Path("S.DIC")).lastModified();
        QVERIFY(WriteAll(Path("S.DIC"), theirs));
        {
            QFile file(Path("S.DIC"));
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(time, QFileDevice::FileModificationTime));
        }
        AddDirect(u"い", u"胃");
        dialogs_.answers = {MessageAnswer::Cancel};
        TriggerMenu("mnuFileSave");
        QCOMPARE(dialogs_.messages.size(), 1u);
        QCOMPARE(dialogs_.messages[0].defaultAnswer, MessageAnswer::Cancel);
        QCOMPARE(ReadAll(Path("S.DIC")), theirs);
        QVERIFY(!Form().Dictionary().Saved());
    }

    // A name that is not UTF-8 opens, saves and reads as its bytes.
    void aNameThatIsNotUtf8OpensAndSavesByItsBytes() {
        const std::string folder = QFile::encodeName(dir_->path()).toStdString();
        const std::string bytes = folder + "/bad\xff.DIC";
        const std::vector<std::uint8_t> before =
            tama::testing::DictionaryFileBytes({{u"か", {u"蚊"}}});
        {
            std::FILE* file = std::fopen(bytes.c_str(), "wb");
            QVERIFY(file != nullptr);
            QCOMPARE(std::fwrite(before.data(), 1, before.size(), file), before.size());
            std::fclose(file);
        }
        Form().LoadDictionary(std::filesystem::path(bytes));
        QVERIFY(dialogs_.messages.empty());
        QCOMPARE(Form().Dictionary().EntryCount(), 1);
        QVERIFY(Form().windowTitle().endsWith(QStringLiteral("bad\\xFF.DIC")));
        AddDirect(u"き", u"木");
        TriggerMenu("mnuFileSave");
        QVERIFY(dialogs_.messages.empty());
        QVERIFY(Form().Dictionary().Saved());
        const tama::DictionaryFileRead back =
            tama::ReadDictionaryFileBytes(std::filesystem::path(bytes));
        QVERIFY(back.bytes ==
                tama::testing::DictionaryFileBytes({{u"か", {u"蚊"}}, {u"き", {u"木"}}}));

        // Qt's dialog does not list it; its name typed as the window shows it opens it.
        Load({{u"さ", {u"差"}}});
        dialogs_.files = {Path(QStringLiteral("bad\\xFF.DIC"))};
        TriggerMenu("mnuFileOpen");
        QCOMPARE(Form().Dictionary().EntryCount(), 2);
        QVERIFY(Form().Dictionary().CurrentPath() == std::filesystem::path(bytes));
    }

    void progressPaintsOncePerFrameAndTheLastTextOfEachKind() {
        QVERIFY(WriteAll(Path("BIG.DIC"),
                         Bytes(tama::testing::DictionaryFileBytes(ManyReadings(3000)))));
        const auto loadAndSave = [this](frmMain& form) {
            PaintedTexts painted(form.findChild<tama::window::StatusPanel*>("Panel1"));
            form.LoadDictionary(Path("BIG.DIC"), QStringLiteral("BIG.DIC"));
            form.tbToolBar_ButtonClick(QStringLiteral("上書き保存"));
            return painted.texts;
        };
        // With a frame at every text, each is painted: what the load and the save show in turn.
        const QStringList every = loadAndSave(Form());
        const auto kind = [](const QString& text) { return text.section(u'（', 0, 0); };
        QStringList lastOfEachKind;
        for (qsizetype i = 0; i < every.size(); ++i) {
            if (i + 1 == every.size() || kind(every[i]) != kind(every[i + 1]))
                lastOfEachKind << every[i];
        }
        QCOMPARE(lastOfEachKind.size(), 5);  // read, parse, 一覧準備中, build, write
        QVERIFY(every.size() > 3 * lastOfEachKind.size());

        // No frame passes: only the last text of each kind is painted, in the same order.
        dialogs_.messages.clear();
        frmMain paced(dialogs_, tama::window::YieldPacing{std::chrono::hours(1), 1});
        paced.show();
        QVERIFY(QTest::qWaitForWindowExposed(&paced));
        QCOMPARE(loadAndSave(paced), lastOfEachKind);
        QVERIFY(dialogs_.messages.empty());
        QVERIFY(paced.Dictionary().Saved());
    }

    void inputDuringALoadDoesNotReachTheDictionary() {
        Load(ManyReadings(10), QStringLiteral("OLD.DIC"));
        TabStrip1()->setCurrentIndex(2);
        // Large enough that the load reports progress, so its yields run.
        QVERIFY(WriteAll(Path("BIG.DIC"),
                         Bytes(tama::testing::DictionaryFileBytes(ManyReadings(3000)))));
        PaintedTexts painted(Control<tama::window::StatusPanel>("Panel1"));
        bool arrived = false;
        Soon(form_.get(), [&] {
            // A Delete that slips into a yield finds the window busy.
            QVERIFY(Form().Busy());
            ClickCell(1, 0);
            QTest::keyClick(Grid(), Qt::Key_Delete);
            arrived = true;
        });
        Form().LoadDictionary(Path("BIG.DIC"), QStringLiteral("BIG.DIC"));
        QVERIFY(arrived);
        QCOMPARE(Form().Dictionary().EntryCount(), 3000);
        QVERIFY(Form().Dictionary().Saved());
        QVERIFY(std::any_of(painted.texts.begin(), painted.texts.end(), [](const QString& t) {
            return t.startsWith(QStringLiteral("辞書ファイルロード中（3000/"));
        }));
        QVERIFY(std::any_of(painted.texts.begin(), painted.texts.end(), [](const QString& t) {
            return t.startsWith(QStringLiteral("辞書解析中（"));
        }));
    }

    // Save As onto the file that is loaded, by its name or another of its names, asks about
    // another program's change as Save does.
    void saveAsOntoTheLoadedFileAsksAboutAnOutsideChange() {
        Load({{u"あ", {u"亜"}}}, QStringLiteral("O.DIC"));
        QCOMPARE(::link(QFile::encodeName(Path("O.DIC")).constData(),
                        QFile::encodeName(Path("LINK.DIC")).constData()),
                 0);
        AddDirect(u"い", u"胃");
        const QByteArray theirs = Bytes(tama::testing::DictionaryFileBytes({{u"う", {u"雨"}}}));
        QVERIFY(WriteAll(Path("O.DIC"), theirs));
        for (const QString& name : {Path("O.DIC"), Path("LINK.DIC")}) {
            dialogs_.messages.clear();
            dialogs_.answers = {MessageAnswer::Cancel};
            dialogs_.files = {name};
            TriggerMenu("mnuFileSaveAs");
            QCOMPARE(dialogs_.messages.size(), 1u);
            QCOMPARE(dialogs_.messages[0].buttonTexts.size(), 3);
            QCOMPARE(dialogs_.messages[0].defaultAnswer, MessageAnswer::Cancel);
            QCOMPARE(ReadAll(Path("O.DIC")), theirs);
            QVERIFY(!Form().Dictionary().Saved());
        }
        // 上書き保存 in the box writes.
        dialogs_.messages.clear();
        dialogs_.answers = {MessageAnswer::Yes};
        dialogs_.files = {Path("O.DIC")};
        TriggerMenu("mnuFileSaveAs");
        QCOMPARE(dialogs_.messages.size(), 1u);
        QCOMPARE(ReadAll(Path("O.DIC")),
                 Bytes(tama::testing::DictionaryFileBytes({{u"あ", {u"亜"}}, {u"い", {u"胃"}}})));
        QVERIFY(Form().Dictionary().Saved());
    }

    // Every run keeps its recent files in a settings file of its own, never the user's.
    // A stop signal while the box of a file named on the command line shows (a missing file,
    // one that is not a dictionary) ends the program once the box is answered: the window
    // closes and the process ends, in a real process with a real signal.
    void aStopDuringTheStartUpBoxEndsTheProgram_data() {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("missing");
        for (const auto& [name, signal] :
             {std::pair{"SIGTERM", SIGTERM}, std::pair{"SIGHUP", SIGHUP},
              std::pair{"SIGINT", SIGINT}}) {
            QTest::addRow("%s, missing file", name) << signal << true;
            QTest::addRow("%s, not a dictionary", name) << signal << false;
        }
    }

    void aStopDuringTheStartUpBoxEndsTheProgram() {
        QFETCH(int, signal);
        QFETCH(bool, missing);
        QVERIFY(WriteAll(Path("NOT.DIC"), QByteArray("not a dictionary\n")));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Its recent files and settings stay in the test's folder.
        environment.insert(QStringLiteral("HOME"), dir_->path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_->path());
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(STARTUP_STOP_PROBE),
                      {QString::number(signal), Path(missing ? "GONE.DIC" : "NOT.DIC")});
        // A process left without its window would run on until it is killed here.
        QVERIFY2(process.waitForFinished(20000), "the program went on after the box");
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()),
                 QStringLiteral("box: ") +
                     (missing ? QStringLiteral("ファイルアクセスでエラーが発生しました。")
                              : QStringLiteral("指定された辞書ファイルに異常が見つかりました。")) +
                     u'\n');
    }
};

QTEST_MAIN(TestFrmMainFile)
#include "tst_frmmain_file.moc"
