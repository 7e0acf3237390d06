// The search dialog and its hits.

#include "editor/window/tests/frm_main_test.h"

class TestFrmMainSearch final : public FrmMainTest {
    Q_OBJECT

  private Q_SLOTS:
    void searchFindsAcrossTabsAndShowsTheChosenHit() {
        std::vector<ReadingGroup> groups = ManyReadings(300);  // か tab
        groups.insert(groups.begin(), {u"あいす", {u"アイス", u"氷"}});
        groups.push_back({u"さかな", {u"魚"}});
        Load(groups);
        QTest::keyClick(TabStrip1(), Qt::Key_F, Qt::ControlModifier);
        auto* dialog = Form().findChild<QDialog*>(QStringLiteral("SearchDialog"));
        QVERIFY(dialog != nullptr && dialog->isVisible());
        auto* text = dialog->findChild<QLineEdit*>(QStringLiteral("SearchText"));
        auto* field = dialog->findChild<QComboBox*>(QStringLiteral("SearchField"));
        auto* hits = dialog->findChild<QTableView*>(QStringLiteral("SearchHits"));
        auto* count = dialog->findChild<QLabel*>(QStringLiteral("SearchCount"));
        const auto hit = [hits](int row, int column) {
            return hits->model()->index(row, column).data().toString();
        };

        // Half-width katakana find the hiragana reading; a substring search finds さかな too.
        text->setText(QStringLiteral("ｶ"));
        field->setCurrentIndex(1);
        QTest::keyClick(text, Qt::Key_Return);
        QCOMPARE(count->text(), QStringLiteral("301 件"));
        QCOMPARE(hit(300, 0), QStringLiteral("さ"));
        hits->setCurrentIndex(hits->model()->index(300, 1));
        Q_EMIT hits->activated(hits->model()->index(300, 1));
        QCOMPARE(TabStrip1()->currentIndex(), 3);
        QCOMPARE(Cell(CurrentRow(), 0), QStringLiteral("さかな"));

        // By word; choosing the hit scrolls the grid to it.
        text->setText(QStringLiteral("ｱｲｽ"));
        field->setCurrentIndex(2);
        QTest::keyClick(text, Qt::Key_Return);
        QCOMPARE(count->text(), QStringLiteral("1 件"));
        QCOMPARE(hits->model()->rowCount(), 1);  // the 301 rows before are gone
        QCOMPARE(hit(0, 1), QStringLiteral("あいす"));
        QCOMPARE(hit(0, 2), QStringLiteral("アイス"));
        Q_EMIT hits->activated(hits->model()->index(0, 0));
        QCOMPARE(TabStrip1()->currentIndex(), 1);
        QCOMPARE(Cell(CurrentRow(), 1), QStringLiteral("アイス"));
        QVERIFY(Form().Dictionary().Saved());  // searching changes nothing
    }

    // A reading is not cut short while the words leave room; when both are long, each keeps
    // half at least.
    void searchHitsGiveTheReadingsTheRoomTheyNeed() {
        const std::u16string longReading = u"あいうえおかきくけこさしすせそた";
        const std::u16string longWord(32, u'語');
        Load({{longReading, {u"字"}}, {u"あか", {longWord}}, {u"あさ", {u"麻"}}});
        TriggerMenu("mnuToolsFind");
        auto* dialog = Form().findChild<QDialog*>(QStringLiteral("SearchDialog"));
        auto* text = dialog->findChild<QLineEdit*>(QStringLiteral("SearchText"));
        auto* hits = dialog->findChild<QTableView*>(QStringLiteral("SearchHits"));
        const int room = [hits] { return hits->viewport()->width() - hits->columnWidth(0); }();
        // Whole in its cell: the text, the style's margin on both sides and the grid line.
        const int margin = 2 * (hits->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1) + 1;
        const auto fits = [hits, margin](int column, const QString& shown) {
            return hits->fontMetrics().horizontalAdvance(shown) + margin <=
                   hits->columnWidth(column);
        };
        const auto search = [text](const QString& query) {
            text->setText(query);
            QTest::keyClick(text, Qt::Key_Return);
        };
        search(QStringLiteral("あい"));
        QVERIFY(fits(1, ToQ(longReading)));
        QVERIFY(fits(2, QStringLiteral("字")));
        search(QStringLiteral("あさ"));  // a short one: the words get the room
        QVERIFY(hits->columnWidth(1) < room / 2);
        // Both long: the words keep half.
        search(QStringLiteral("あ"));
        QVERIFY(hits->columnWidth(2) >= room / 2);
        QVERIFY(hits->columnWidth(1) >= room / 2 - 1);
        // A wider dialog gives the reading its whole width.
        dialog->resize(dialog->width() * 3, dialog->height());
        QVERIFY(QTest::qWaitFor([&] { return fits(1, ToQ(longReading)); }));
        QVERIFY(fits(2, ToQ(longWord)));
    }

    void searchListsAThousandHitsAgainAndItsTabColumnFitsEveryCaption() {
        std::vector<ReadingGroup> groups = ManyReadings(1500);
        groups.insert(groups.begin(), {u"ー", {u"長音"}});  // 記号, the widest caption
        Load(groups);
        Form().findChild<QAction*>(QStringLiteral("mnuToolsFind"))->trigger();
        auto* dialog = Form().findChild<QDialog*>(QStringLiteral("SearchDialog"));
        auto* text = dialog->findChild<QLineEdit*>(QStringLiteral("SearchText"));
        auto* hits = dialog->findChild<QTableView*>(QStringLiteral("SearchHits"));
        auto* count = dialog->findChild<QLabel*>(QStringLiteral("SearchCount"));
        QAbstractItemModelTester tester(hits->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        const int tabWidth = hits->columnWidth(0);
        for (int tab = 1; tab <= tama::editor::kTabCount; ++tab) {
            QVERIFY(hits->fontMetrics().horizontalAdvance(ToQ(tama::editor::TabCaption(tab))) <
                    tabWidth);
        }

        text->setText(QStringLiteral("か"));
        for (int search = 0; search < 2; ++search) {  // the second refills a full list
            QTest::keyClick(text, Qt::Key_Return);
            QCOMPARE(count->text(), QStringLiteral("1500 件（最初の 1000 件を表示）"));
            QCOMPARE(hits->model()->rowCount(), 1000);
            QCOMPARE(hits->model()->index(999, 1).data().toString(),
                     ToQ(ManyReadings(1500)[999].reading));
            QCOMPARE(hits->currentIndex().row(), 0);
        }
        text->setText(QStringLiteral("ー"));
        QTest::keyClick(text, Qt::Key_Return);
        QCOMPARE(hits->model()->rowCount(), 1);
        QCOMPARE(hits->model()->index(0, 0).data().toString(), QStringLiteral("記号"));
        QCOMPARE(hits->columnWidth(0), tabWidth);  // measured once, not per list
        text->setText(QStringLiteral("ん"));
        QTest::keyClick(text, Qt::Key_Return);
        QCOMPARE(hits->model()->rowCount(), 0);
        QCOMPARE(count->text(), QStringLiteral("0 件"));
    }

    void searchDialogStandsBesideTheWindowAndEnterOnlyJumps() {
        Load(ManyReadings(300));
        Form().move(0, 0);
        QTest::keyClick(TabStrip1(), Qt::Key_F, Qt::ControlModifier);
        auto* dialog = Form().findChild<QDialog*>(QStringLiteral("SearchDialog"));
        QVERIFY(dialog != nullptr && dialog->isVisible());
        const QRect room = Form().screen()->availableGeometry();
        QVERIFY(room.contains(dialog->frameGeometry()));
        if (room.width() >= Form().frameGeometry().width() + dialog->frameGeometry().width())
            QVERIFY(!dialog->frameGeometry().intersects(Form().frameGeometry()));
        // Where the user puts it, it comes back.
        dialog->move(dialog->pos() + QPoint(0, 20));
        const QPoint moved = dialog->pos();
        dialog->close();
        QTest::keyClick(TabStrip1(), Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(dialog->pos(), moved);

        auto* text = dialog->findChild<QLineEdit*>(QStringLiteral("SearchText"));
        auto* hits = dialog->findChild<QAbstractItemView*>(QStringLiteral("SearchHits"));
        auto* count = dialog->findChild<QLabel*>(QStringLiteral("SearchCount"));
        text->setText(QStringLiteral("か"));
        QTest::keyClick(text, Qt::Key_Return);
        QCOMPARE(count->text(), QStringLiteral("300 件"));
        for (const int hit : {40, 41, 250}) {
            hits->setFocus();
            hits->setCurrentIndex(hits->model()->index(hit, 1));
            QTest::keyClick(hits, Qt::Key_Return);
            QCOMPARE(Cell(CurrentRow(), 0), hits->model()->index(hit, 1).data().toString());
            QCOMPARE(Cell(CurrentRow(), 1), hits->model()->index(hit, 2).data().toString());
            QCOMPARE(TopRow(), hit + 1);
            // The list keeps the chosen hit; nothing was searched again.
            QCOMPARE(hits->currentIndex().row(), hit);
            QCOMPARE(count->text(), QStringLiteral("300 件"));
        }
    }

    // The hits follow every change of the list, and every click on one leads to its entry.
    void searchHitsFollowTheListAndTheFirstClickJumps() {
        Load({{u"あい", {u"愛", u"藍"}}, {u"あお", {u"青"}}, {u"かい", {u"貝"}}});
        TriggerMenu("mnuToolsFind");
        auto* dialog = Form().findChild<tama::editor::SearchDialog*>();
        QVERIFY(dialog != nullptr && dialog->isVisible());
        auto* text = dialog->findChild<QLineEdit*>(QStringLiteral("SearchText"));
        auto* hits = dialog->findChild<QTableView*>(QStringLiteral("SearchHits"));
        auto* count = dialog->findChild<QLabel*>(QStringLiteral("SearchCount"));
        const auto words = [hits] {
            QStringList texts;
            for (int row = 0; row < hits->model()->rowCount(); ++row)
                texts << hits->model()->index(row, 2).data().toString();
            return texts.join(u' ');
        };
        // A click on a hit, and back to the main window, as the user goes back to edit there.
        const auto clickHit = [this, hits, dialog](int row) {
            QApplication::setActiveWindow(dialog);
            QTest::mouseClick(hits->viewport(), Qt::LeftButton, {},
                              hits->visualRect(hits->model()->index(row, 2)).center());
            QApplication::setActiveWindow(form_.get());
        };
        text->setText(QStringLiteral("あ"));
        QTest::keyClick(text, Qt::Key_Return);
        QCOMPARE(words(), QStringLiteral("愛 藍 青"));

        // A deleted hit leaves the list at once.
        TabStrip1()->setCurrentIndex(1);
        ClickCell(2, 1);
        QTest::keyClick(Grid(), Qt::Key_Delete);  // 藍
        QCOMPARE(words(), QStringLiteral("愛 青"));
        QCOMPARE(count->text(), QStringLiteral("2 件"));

        // The first click after the change jumps, to the entry's new place.
        TabStrip1()->setCurrentIndex(2);
        clickHit(1);
        QCOMPARE(TabStrip1()->currentIndex(), 1);
        QCOMPARE(Cell(CurrentRow(), 1), QStringLiteral("青"));
        QCOMPARE(CurrentRow(), 2);

        // Undone, added, corrected twice (one merged step), moved: each is listed as it is,
        // and the hit that was current stays current.
        QTest::keyClick(Grid(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(words(), QStringLiteral("愛 藍 青"));
        QCOMPARE(hits->currentIndex().row(), 2);
        AddDirect(u"あお", u"碧");
        QCOMPARE(words(), QStringLiteral("愛 藍 碧 青"));
        for (const QString& word : {QStringLiteral("蒼"), QStringLiteral("襖")}) {
            ClickCell(3, 1);
            QTest::keyClick(Grid(), Qt::Key_F2);
            Text3()->setText(word);
            QTest::keyClick(Text3(), Qt::Key_Return);
            QCOMPARE(words(), QStringLiteral("愛 藍 %1 青").arg(word));
        }
        ClickCell(1, 1);
        QTest::keyClick(Grid(), Qt::Key_Down, Qt::AltModifier);
        QCOMPARE(words(), QStringLiteral("藍 愛 襖 青"));
        QCOMPARE(hits->currentIndex().row(), 3);
        clickHit(1);
        QCOMPARE(Cell(CurrentRow(), 1), QStringLiteral("愛"));
        QCOMPARE(CurrentRow(), 2);

        // Hidden, the dialog catches up when it shows again.
        dialog->close();
        ClickCell(1, 1);
        QTest::keyClick(Grid(), Qt::Key_Delete);  // 藍
        TriggerMenu("mnuToolsFind");
        QCOMPARE(words(), QStringLiteral("愛 襖 青"));
        // A change it was not told of: the click finds the hit chosen in the list as it is.
        dialog->close();
        ClickCell(1, 1);
        QTest::keyClick(Grid(), Qt::Key_Delete);  // 愛
        TabStrip1()->setCurrentIndex(2);
        dialog->Choose(2);  // 青
        QCOMPARE(words(), QStringLiteral("襖 青"));
        QCOMPARE(TabStrip1()->currentIndex(), 1);
        QCOMPARE(Cell(CurrentRow(), 1), QStringLiteral("青"));

        // Another file: its own hits.
        TriggerMenu("mnuToolsFind");
        Load({{u"あさ", {u"朝", u"麻"}}}, QStringLiteral("OTHER.DIC"));
        QCOMPARE(words(), QStringLiteral("朝 麻"));
    }
};

QTEST_MAIN(TestFrmMainSearch)
#include "tst_frmmain_search.moc"
