// The recent files and dropped files.

#include "editor/window/tests/frm_main_test.h"

class TestFrmMainRecent final : public FrmMainTest {
    Q_OBJECT

  private Q_SLOTS:
    void recentFilesAndTheLastFolderOutliveARestart() {
        QSettings(QSettings::IniFormat, QSettings::UserScope,
                  QStringLiteral("tama-dictionary-tools"), QStringLiteral("tamaedit"))
            .clear();
        form_ = std::make_unique<frmMain>(dialogs_);
        QVERIFY(!Control<QMenu>("mnuFileRecent")->isEnabled());
        const auto recent = [this] {
            QStringList texts;
            for (QAction* a : Control<QMenu>("mnuFileRecent")->actions())
                texts << a->text().section(u' ', 1);
            return texts;
        };
        QStringList names;
        for (int i = 1; i <= 9; ++i) {
            const QString name = QStringLiteral("R%1.DIC").arg(i);
            QVERIFY(WriteAll(Path(name), Bytes(tama::testing::DictionaryFileBytes(
                                             {{u"あ", {QString::number(i).toStdU16String()}}}))));
            Form().OpenFile(Path(name));
            names.prepend(QDir::toNativeSeparators(Path(name)));
        }
        // Saved under a new name: that one comes first. Opened again: it moves to the front.
        dialogs_.files = {Path("SAVED.DIC")};
        TriggerMenu("mnuFileSaveAs");
        Form().OpenFile(Path("R5.DIC"));
        QStringList expected = {QDir::toNativeSeparators(Path("R5.DIC")),
                                QDir::toNativeSeparators(Path("SAVED.DIC"))};
        for (const QString& name : names.mid(0, 7)) {
            if (!expected.contains(name)) expected << name;
        }
        expected = expected.mid(0, 8);
        QCOMPARE(recent(), expected);

        // A new window, as after a restart.
        form_ = std::make_unique<frmMain>(dialogs_);
        form_->show();
        QCOMPARE(recent(), expected);
        QCOMPARE(Control<QMenu>("mnuFileRecent")->actions().front()->text().left(3),
                 QStringLiteral("&1 "));
        // The Open dialog starts in the last folder.
        dialogs_.files = {QString()};
        TriggerMenu("mnuFileOpen");
        QCOMPARE(dialogs_.requests.back().fileName, QString());
        QCOMPARE(dialogs_.requests.back().folder, QFileInfo(Path("R5.DIC")).absolutePath());

        // Choosing one opens it; a missing one is said so and dropped.
        Control<QMenu>("mnuFileRecent")->actions().at(1)->trigger();
        QCOMPARE(ToQ(Form().Dictionary().CurrentTitle()), QStringLiteral("SAVED.DIC"));
        QVERIFY(QFile::remove(Path("R9.DIC")));
        const int messages = static_cast<int>(dialogs_.messages.size());
        for (QAction* a : Control<QMenu>("mnuFileRecent")->actions()) {
            if (a->text().endsWith(QStringLiteral("R9.DIC"))) a->trigger();
        }
        QCOMPARE(static_cast<int>(dialogs_.messages.size()), messages + 1);
        QVERIFY(dialogs_.messages.back().text.startsWith(QDir::toNativeSeparators(Path("R9.DIC"))));
        QVERIFY(!recent().contains(QDir::toNativeSeparators(Path("R9.DIC"))));
        QCOMPARE(ToQ(Form().Dictionary().CurrentTitle()), QStringLiteral("SAVED.DIC"));

        // With unsaved changes a recent file asks first; Cancel keeps everything.
        AddDirect(u"い", u"胃");
        dialogs_.answers = {MessageAnswer::Cancel};
        Control<QMenu>("mnuFileRecent")->actions().at(1)->trigger();
        QCOMPARE(dialogs_.messages.back().buttons, MessageButtons::YesNoCancel);
        QCOMPARE(ToQ(Form().Dictionary().CurrentTitle()), QStringLiteral("SAVED.DIC"));
        QVERIFY(!Form().Dictionary().Saved());
    }

    // A recent file is kept by its name's bytes and shown as the caption shows names.
    void recentFilesKeepTheNamesBytesAndShowThemEscaped() {
        QSettings settings(QSettings::IniFormat, QSettings::UserScope,
                           QStringLiteral("tama-dictionary-tools"), QStringLiteral("tamaedit"));
        settings.clear();
        // A list kept as text, as earlier versions kept it, is read.
        QVERIFY(WriteAll(Path("OLD.DIC"),
                         Bytes(tama::testing::DictionaryFileBytes({{u"お", {u"尾"}}}))));
        settings.setValue(QStringLiteral("recentFiles"), QStringList{Path("OLD.DIC")});
        settings.sync();
        form_ = std::make_unique<frmMain>(dialogs_);
        QMenu* menu = Control<QMenu>("mnuFileRecent");
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions().front()->text(), QStringLiteral("&1 ") + Path("OLD.DIC"));

        const std::string folder = QFile::encodeName(dir_->path()).toStdString();
        struct Name {
            std::string bytes;
            QString shown;
        };
        const Name names[] = {
            {"bad\xff.DIC", QStringLiteral("bad\\xFF.DIC")},
            {"a\nb\u202E&c.DIC", QStringLiteral("a\\nb\\u202E&&c.DIC")},
        };
        for (const Name& name : names) {
            const std::string path = folder + "/" + name.bytes;
            const std::vector<std::uint8_t> bytes =
                tama::testing::DictionaryFileBytes({{u"か", {u"蚊"}}});
            std::FILE* file = std::fopen(path.c_str(), "wb");
            QVERIFY(file != nullptr);
            QCOMPARE(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
            std::fclose(file);
            Form().OpenFile(std::filesystem::path(path));
            QVERIFY(Form().Dictionary().CurrentPath() == std::filesystem::path(path));
        }
        // After a restart each is shown escaped and opens its own file, with no message;
        // chosen, it comes first.
        const QString shownFolder = QFile::decodeName(QByteArray::fromStdString(folder)) + u'/';
        for (int round = 0; round < 2; ++round) {
            form_ = std::make_unique<frmMain>(dialogs_);
            menu = Control<QMenu>("mnuFileRecent");
            QCOMPARE(menu->actions().size(), 3);
            for (int i = 0; i < 2; ++i) {
                const QString text = menu->actions().at(i)->text();
                QCOMPARE(text,
                         QStringLiteral("&%1 ").arg(i + 1) + shownFolder + names[1 - i].shown);
                QVERIFY(!text.contains(u'\n'));
                QVERIFY(!text.contains(QChar(0x202E)));
            }
            // The second one opened, then the other, which puts them back in order.
            for (const Name& name : names) {
                menu->actions().at(1)->trigger();
                QVERIFY(dialogs_.messages.empty());
                QVERIFY(Form().Dictionary().CurrentPath() ==
                        std::filesystem::path(folder + "/" + name.bytes));
                menu = Control<QMenu>("mnuFileRecent");
            }
        }
        // A missing one is named as the menu shows it, and dropped.
        QVERIFY(std::remove((folder + "/" + names[0].bytes).c_str()) == 0);
        menu->actions().at(1)->trigger();
        QCOMPARE(dialogs_.messages.size(), 1u);
        QVERIFY(dialogs_.messages.back().text.startsWith(
            QFile::decodeName(QByteArray::fromStdString(folder)) +
            QStringLiteral("/bad\\xFF.DIC が見つかりません。")));
        QCOMPARE(menu->actions().size(), 2);
        QVERIFY(!settings.contains(QStringLiteral("recentFiles")));
    }

    void aDroppedFileOpensAsOpenDoes() {
        QVERIFY(WriteAll(Path("DROP.DIC"),
                         Bytes(tama::testing::DictionaryFileBytes({{u"か", {u"蚊"}}}))));
        const auto drop = [this](const QList<QUrl>& urls) {
            QMimeData data;
            data.setUrls(urls);
            const QPoint at(100, 200);
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(form_.get(), &enter);
            if (!enter.isAccepted()) return false;
            QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(form_.get(), &dropped);
            QTest::qWait(0);
            QApplication::processEvents();
            return dropped.isAccepted();
        };
        const QUrl file = QUrl::fromLocalFile(Path("DROP.DIC"));
        // The boxes leave a dropped file to the window.
        QVERIFY(!Text1()->acceptDrops() && !Text2()->acceptDrops());
        // Two files, or a link that is no file here, are refused.
        QVERIFY(!drop({file, file}));
        QVERIFY(!drop({QUrl(QStringLiteral("https://example.invalid/TAMA.DIC"))}));

        AddDirect(u"あ", u"亜");
        dialogs_.answers = {MessageAnswer::Cancel};
        QVERIFY(drop({file}));
        QCOMPARE(dialogs_.messages.size(), 1u);
        QCOMPARE(dialogs_.messages[0].buttons, MessageButtons::YesNoCancel);
        QCOMPARE(Form().Dictionary().EntryCount(), 1);
        QCOMPARE(ToQ(Form().Dictionary().Entry(0).word), QStringLiteral("亜"));

        // Yes, and the save does not happen (its name is asked for and not given): the drop
        // stops there.
        dialogs_.answers = {MessageAnswer::Yes};
        dialogs_.files = {QString()};
        QVERIFY(drop({file}));
        QCOMPARE(ToQ(Form().Dictionary().Entry(0).word), QStringLiteral("亜"));
        QVERIFY(!Form().Dictionary().Saved());

        dialogs_.answers = {MessageAnswer::No};
        QVERIFY(drop({file}));
        QCOMPARE(ToQ(Form().Dictionary().CurrentTitle()), QStringLiteral("DROP.DIC"));
        QCOMPARE(ToQ(Form().Dictionary().Entry(0).word), QStringLiteral("蚊"));
        QVERIFY(Form().Dictionary().Saved());
    }
};

QTEST_MAIN(TestFrmMainRecent)
#include "tst_frmmain_recent.moc"
