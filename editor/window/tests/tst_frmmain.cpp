// The window itself: its layout, the boxes, the grid and its keys, the tabs, undo, sort and moves.

#include "editor/window/tests/frm_main_test.h"

// Drives the editor's window with keys, clicks and direct calls, then compares what the controls
// show with what the dictionary holds. Qt Test runs the private slots as separate tests, and a
// slot ending in _data supplies rows to its namesake. Within a test the steps build on each other,
// so reordering them changes the expected rows, counts and saved flag. Answers for boxes go into
// dialogs_ and keys for a pop-up are queued before the step that opens it, because the checks
// follow at once. The helpers count grid rows from 1, with 0 for no current row, while model
// indexes and Entry() count from 0.
class TestFrmMain final : public FrmMainTest {
    Q_OBJECT

  private Q_SLOTS:
    void startsEmptyWithTheFocusOnTheTabStrip() {
        QCOMPARE(Form().windowTitle(), QStringLiteral("TAMA辞書エディタ Ver1.0.0"));
        QCOMPARE(Rows(), 0);
        QCOMPARE(Grid()->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("読み"));
        QCOMPARE(Grid()->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("語句"));
        QVERIFY(HasFocus(TabStrip1()));
        QCOMPARE(Panel(2), QString());
        // Indexes run from 0 to 11: 記号 is 0, あ is 1, か is 2 and ヴ is 11. Other tests pick tabs by
        // these numbers, so a caption added or moved here changes which tab they open.
        QCOMPARE(TabStrip1()->count(), 12);
        QStringList captions;
        for (int i = 0; i < 12; ++i) captions << TabStrip1()->tabText(i);
        QCOMPARE(captions.join(u' '), QStringLiteral("記号 あ か さ た な は ま や ら わ ヴ"));
        QVERIFY(!Text3()->isVisible());
        // Enter in the boxes moves the focus one step at a time, and the button acts on Enter once
        // it has the focus itself. A default button would claim the key too early.
        QVERIFY(!Command1()->isDefault() && !Command1()->autoDefault());
    }

    void layoutFollowsTheTwipsOfTheDesign() {
        using tama::window::TwipsRect;
        QCOMPARE(Form().centralWidget()->size(), QSize(452, 451));
        // The menu bar alone may add to the 451 pixels of the central widget. Its height depends
        // on font and style, so it is read from the widget instead of being written as a number.
        QCOMPARE(Form().size().height(), 451 + Form().menuBar()->height());
        QVERIFY(!(Form().windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(Grid()->geometry(), TwipsRect(180, 1980, 6375, 4335));
        QCOMPARE(TabStrip1()->geometry(), TwipsRect(60, 1620, 6615, 4815));
        QCOMPARE(Text1()->geometry(), TwipsRect(2640, 300, 2955, 270));
        QCOMPARE(Command1()->geometry(), TwipsRect(5700, 240, 735, 675));
        QCOMPARE(Grid()->horizontalHeader()->sectionSize(0), tama::window::TwipsToPixels(3188));
        // The word column takes the rest of the grid's inside, so that nothing scrolls sideways.
        QCOMPARE(
            Grid()->horizontalHeader()->sectionSize(0) + Grid()->horizontalHeader()->sectionSize(1),
            Grid()->viewport()->width());
    }

    // Each key goes to whatever widget has the focus at that moment, so one wrong stop upsets the
    // steps after it; the failure message names the widget that had the focus.
    void tabKeyFollowsTheTabOrder() {
        // Tab strip, grid, word box, reading box, button; the hidden in-place editor is skipped.
        Load({{u"あ", {u"亜"}}});
        TabStrip1()->setCurrentIndex(1);
        // The reading must not be empty here: the word box comes before the reading box in the
        // order, and with no reading it hands the focus straight on to the reading box.
        Text1()->setText(QStringLiteral("あ"));
        TabStrip1()->setFocus();
        QWidget* const expected[] = {Grid(), Text2(), Text1(), Command1(), TabStrip1()};
        for (QWidget* next : expected) {
            QTest::keyClick(Focus(), Qt::Key_Tab);
            QVERIFY2(HasFocus(next), qPrintable(Focus()->objectName()));
        }
        // An empty tab's grid is passed over both ways, so Tab reaches the boxes.
        TabStrip1()->setCurrentIndex(2);
        QCOMPARE(Rows(), 0);
        QVERIFY(HasFocus(TabStrip1()));
        // The word box stands at both ends. The fifth Tab goes round from the tab strip and passes
        // the empty grid a second time, which also leaves the focus where the Backtab below has to
        // start.
        QWidget* const pastEmpty[] = {Text2(), Text1(), Command1(), TabStrip1(), Text2()};
        for (QWidget* next : pastEmpty) {
            QTest::keyClick(Focus(), Qt::Key_Tab);
            QVERIFY2(HasFocus(next), qPrintable(Focus()->objectName()));
        }
        QTest::keyClick(Focus(), Qt::Key_Backtab);
        QVERIFY2(HasFocus(TabStrip1()), qPrintable(Focus()->objectName()));
    }

    void readingFilterRunsWhenTheFocusLeavesTheBox() {
        // One string covers the filter's cases: カタカナ turns into かたかな, the letters, the full-width
        // digits and the kanji are dropped, and ヴ, ー and 、 stay as they are.
        Type(Text1(), QStringLiteral("カタカナabc１２漢ヴー、"));
        // The text is filtered when the box loses the focus, so a key that moves the focus is
        // needed before the result can be read.
        QTest::keyClick(Text1(), Qt::Key_Tab);
        QCOMPARE(Text1()->text(), QStringLiteral("かたかなヴー、"));

        // A reading the filter empties: the focus comes back from the word box.
        Text1()->clear();
        Type(Text1(), QStringLiteral("ABC"));
        // Enter moves on to the word box, and leaving the reading box runs the filter. ABC leaves
        // nothing, and an empty reading calls the focus back, so both effects are checked after
        // one key.
        QTest::keyClick(Text1(), Qt::Key_Return);
        QCOMPARE(Text1()->text(), QString());
        QVERIFY(HasFocus(Text1()));
    }

    void wordBoxCutsToThirtyTwoBytesAndHandlesEnter() {
        Type(Text1(), QStringLiteral("あ"));
        QTest::keyClick(Text1(), Qt::Key_Return);
        QVERIFY(HasFocus(Text2()));
        QTest::keyClick(Text2(), Qt::Key_Return);  // empty word: nothing
        QVERIFY(HasFocus(Text2()));
        // The limit is counted in bytes, not characters. At two bytes each, twenty 語 make 40
        // bytes, and the 32 that are kept hold 16 of them.
        TypeText(Text2(), QString(20, QChar(u'語')));
        QTest::keyClick(Text2(), Qt::Key_Return);
        QVERIFY(HasFocus(Command1()));
        QCOMPARE(Text2()->text(), QString(16, QChar(u'語')));

        Text1()->clear();
        Text2()->setFocus();  // an empty reading box takes the focus back
        QVERIFY(HasFocus(Text1()));
        Type(Text2(), QString());
        QVERIFY(HasFocus(Text1()));
    }

    void keyboardSequenceAddsEntriesAndComesBackForTheNextWord() {
        // The watcher has to exist before the add begins: the two progress texts are painted while
        // the add runs and the panel is empty again when it returns, so reading the panel
        // afterwards would miss them.
        PaintedTexts painted(Control<tama::window::StatusPanel>("Panel1"));
        AddByKeyboard(QStringLiteral("あい"), QStringLiteral("愛"));
        QCOMPARE(Form().Dictionary().EntryCount(), 1);
        QVERIFY(!Form().Dictionary().Saved());
        QCOMPARE(TabStrip1()->currentIndex(), 1);
        QCOMPARE(Cell(1, 0), QStringLiteral("あい"));
        QCOMPARE(Cell(1, 1), QStringLiteral("愛"));
        QCOMPARE(Panel(1), QString());
        QCOMPARE(Panel(2), QStringLiteral("語句数：1"));
        // After an add the focus is in the emptied word box and the reading is kept, so that a
        // second word for the same reading needs no retyping. The steps with 藍 below rely on this.
        QVERIFY(HasFocus(Text2()));
        QCOMPARE(Text2()->text(), QString());
        QCOMPARE(Text1()->text(), QStringLiteral("あい"));
        QVERIFY(painted.texts.contains(QStringLiteral("語句登録中")));
        QVERIFY(painted.texts.contains(QStringLiteral("一覧準備中")));

        TypeText(Text2(), QStringLiteral("藍"));
        QTest::keyClick(Text2(), Qt::Key_Return);
        QTest::keyClick(Command1(), Qt::Key_Return);
        QCOMPARE(Cell(1, 1), QStringLiteral("藍"));  // a new word stands first
        QCOMPARE(Panel(2), QStringLiteral("語句数：2"));
    }

    void addSelectsTheTabOfTheReading() {
        // The expected numbers count tabs from 1, hence the + 1 in the check. がっこう belongs to か,
        // index 2 and so number 3; ー goes to 記号, number 1; ヴぃ goes to the last tab, number 12.
        const std::vector<std::pair<QString, int>> cases = {{QStringLiteral("がっこう"), 3},
                                                            {QStringLiteral("ー"), 1},
                                                            {QStringLiteral("ヴぃ"), 12}};
        for (const auto& [reading, tab] : cases) {
            Text1()->setText(reading);
            Text2()->setText(QStringLiteral("語"));
            Command1()->click();
            QCOMPARE(TabStrip1()->currentIndex() + 1, tab);
            QCOMPARE(Cell(1, 0), reading);
        }
    }

    void addingAnExistingPairKeepsTheSavedFlagButShowsIt() {
        Load(ManyReadings(100));
        QVERIFY(Form().Dictionary().Saved());
        // The list is generated a second time to look up a reading, so ManyReadings must give the
        // same result for the same count. Index 60 is the 61st entry, which is why row 61 is
        // expected at the top later.
        const QString reading = QString::fromStdU16String(ManyReadings(100)[60].reading);
        Text1()->setText(reading);
        Text2()->setText(QStringLiteral("語"));
        // The pair is in the list already, so the count stays at 100 and the saved flag stays set.
        // The rest of the command still runs: the entry is scrolled into view and the word box is
        // emptied.
        Command1()->click();
        QVERIFY(Form().Dictionary().Saved());
        QCOMPARE(Form().Dictionary().EntryCount(), 100);
        QCOMPARE(TopRow(), 61);     // scrolled to the existing entry
        QCOMPARE(CurrentRow(), 1);  // the current cell does not move
        QCOMPARE(Panel(2), QStringLiteral("語句数：100"));
        QCOMPARE(Text2()->text(), QString());
    }

    void addWithAnEmptyBoxOnlyMovesTheFocus() {
        PaintedTexts painted(Control<tama::window::StatusPanel>("Panel1"));
        Command1()->click();
        QVERIFY(HasFocus(Text1()));
        Text1()->setText(QStringLiteral("あ"));
        Command1()->click();
        QVERIFY(HasFocus(Text2()));
        QCOMPARE(Form().Dictionary().EntryCount(), 0);
        // No progress text was painted in either attempt, so the command stops at the empty box
        // before it announces an add.
        QVERIFY(painted.texts.isEmpty());
    }

    void addFiltersACopiedReadingOutsideTheSlotDomain() {
        // A loaded reading that begins with a katakana, copied by a double-click.
        Load({{u"あ", {u"亜"}}});
        Text1()->setText(QStringLiteral("カキ"));
        Text2()->setText(QStringLiteral("柿"));
        // click() runs the button without moving the focus, so the filter that runs on leaving the
        // reading box cannot be relied on here. The add has to filter the reading itself before it
        // uses it.
        Command1()->click();
        QCOMPARE(Text1()->text(), QStringLiteral("かき"));
        QCOMPARE(Form().Dictionary().EntryCount(), 2);

        Text1()->setText(QStringLiteral("ABC"));
        Text2()->setText(QStringLiteral("語"));
        Command1()->click();
        // ABC is filtered to nothing, which then counts as an empty reading: no entry is added and
        // the focus goes to the reading box.
        QCOMPARE(Form().Dictionary().EntryCount(), 2);
        QVERIFY(HasFocus(Text1()));
    }

    void doubleClickCopiesTheReadingOrEditsTheWord() {
        Load({{u"あい", {u"愛"}}, {u"あお", {u"青"}}});
        TabStrip1()->setCurrentIndex(1);
        // The column decides what a double-click does. In column 0 it copies the reading to the
        // reading box and goes on to the word box; in column 1 it opens the in-place editor over
        // the word.
        DoubleClickCell(2, 0);
        QCOMPARE(Text1()->text(), QStringLiteral("あお"));
        QVERIFY(HasFocus(Text2()));

        DoubleClickCell(1, 1);
        QVERIFY(Text3()->isVisible());
        QVERIFY(HasFocus(Text3()));
        QCOMPARE(Text3()->text(), QStringLiteral("愛"));
        // Position 1 is behind the single character 愛. The cursor starts at the end, so typed text
        // is appended to the word; other tests count on that.
        QCOMPARE(Text3()->cursorPosition(), 1);
        const QRect cell = Grid()->visualRect(Grid()->model()->index(0, 1));
        // The cell's rectangle is relative to the grid's viewport, but the editor's geometry is
        // relative to the central widget, so the corner has to be mapped before the two can be
        // compared.
        const QPoint inWindow = Grid()->viewport()->mapTo(Form().centralWidget(), cell.topLeft());
        // The editor starts 3 pixels inside the cell and is 23 narrower, which puts its right edge
        // 20 pixels before the cell's.
        QCOMPARE(Text3()->geometry(),
                 QRect(inWindow.x() + 3, inWindow.y(), cell.width() - 23, cell.height()));
    }

    void inPlaceEditCommitsOnEnterOnly() {
        Load({{u"あい", {u"愛", u"藍"}}});
        TabStrip1()->setCurrentIndex(1);
        struct Case {
            QList<QKeySequence> keys;
            QString typed;
            QString stored;
            bool saved;
        };
        // The cases run on the same word and their order matters. Escape drops the typed x and
        // leaves the file saved; Enter on the unchanged word already counts as a change; then 哀 is
        // appended to 愛. As nothing saves in between, the Escape case must come before the other
        // two.
        const std::vector<Case> cases = {
            {{QKeySequence(Qt::Key_Escape)}, QStringLiteral("x"), QStringLiteral("愛"), true},
            {{QKeySequence(Qt::Key_Return)},
             QString(),
             QStringLiteral("愛"),
             false},  // unchanged word
            {{QKeySequence(Qt::Key_Return)}, QStringLiteral("哀"), QStringLiteral("愛哀"), false},
        };
        for (const Case& c : cases) {
            Form().findChild<QObject*>();  // keep the window alive between cases
            ClickCell(1, 0);
            DoubleClickCell(1, 1);
            QVERIFY(Text3()->isVisible());
            TypeText(Text3(), c.typed);
            for (const QKeySequence& key : c.keys) QTest::keyClick(Text3(), key[0].key());
            QVERIFY(!Text3()->isVisible());
            QVERIFY(HasFocus(Grid()));
            QCOMPARE(ToQ(Form().Dictionary().Entry(0).word), c.stored);
            QCOMPARE(Cell(1, 1), c.stored);
            QCOMPARE(Form().Dictionary().Saved(), c.saved);
        }

        // Empty editor: nothing changes. Over-long: stored cut to 32 bytes.
        DoubleClickCell(2, 1);
        Text3()->clear();
        QTest::keyClick(Text3(), Qt::Key_Return);
        QCOMPARE(ToQ(Form().Dictionary().Entry(1).word), QStringLiteral("藍"));
        DoubleClickCell(2, 1);
        // The letter a takes one byte, so forty of them are cut to 32, where two-byte characters
        // would be cut to 16.
        Text3()->setText(QString(40, QChar(u'a')));
        QTest::keyClick(Text3(), Qt::Key_Return);
        QCOMPARE(ToQ(Form().Dictionary().Entry(1).word), QString(32, QChar(u'a')));
        QCOMPARE(Cell(2, 1), QString(32, QChar(u'a')));
    }

    // The あ tab also shows readings that begin with い, so it starts with four rows: 一, 二, 三, 胃.
    // The tab is emptied from there, with the current row checked after the deletions.
    void deleteKeepsTheRowPosition() {
        Load({{u"あ", {u"一", u"二", u"三"}}, {u"い", {u"胃"}}});
        TabStrip1()->setCurrentIndex(1);
        ClickCell(2, 0);
        QTest::keyClick(Grid(), Qt::Key_Delete);  // middle row
        QCOMPARE(Rows(), 3);
        // 三 has moved up into the place of the deleted 二, so the current row keeps its number and
        // a further Delete would go on down the list.
        QCOMPARE(CurrentRow(), 2);
        QCOMPARE(Cell(2, 1), QStringLiteral("三"));
        QCOMPARE(Panel(2), QStringLiteral("語句数：3"));
        QVERIFY(!Form().Dictionary().Saved());

        ClickCell(3, 1);
        QTest::keyClick(Grid(), Qt::Key_Delete);  // last row: the new last row is current
        QCOMPARE(Rows(), 2);
        QCOMPARE(CurrentRow(), 2);
        QCOMPARE(Grid()->currentIndex().column(), 1);

        Form().tbToolBar_ButtonClick(QStringLiteral("削除"));
        // There is no click between the two deletions. The second works on the row that the first
        // left current, and the grid ends up empty.
        Form().tbToolBar_ButtonClick(QStringLiteral("削除"));
        QCOMPARE(Rows(), 0);  // the tab's only entries are gone
        QCOMPARE(CurrentRow(), 0);
        // An empty grid does not keep the focus, so removing the last row hands it to the tab
        // strip.
        QVERIFY(HasFocus(TabStrip1()));
        QCOMPARE(Form().Dictionary().EntryCount(), 0);

        // On an empty grid, or with the header row current, nothing happens.
        Form().tbToolBar_ButtonClick(QStringLiteral("削除"));
        Form().tbToolBar_ButtonClick(QStringLiteral("ほか"));  // no such key
        QCOMPARE(Panel(2), QStringLiteral("語句数：0"));
    }

    void rightClickMakesTheCellCurrentBeforeThePopUp() {
        Load({{u"あい", {u"愛"}}, {u"あお", {u"青"}}});
        TabStrip1()->setCurrentIndex(1);
        QMenu* popup = Form().findChild<QMenu*>(QStringLiteral("mnuEdit"));
        QVERIFY(popup != nullptr);
        // Choose 修正(&E) as soon as the pop-up is open.
        Soon(form_.get(), [popup] {
            QTRY_VERIFY(popup->isVisible());
            QTest::keyClick(popup, Qt::Key_E);
        });
        // The check below needs the pop-up to have opened, taken its key and closed by the time
        // this click returns, so the key press is queued before the click.
        ClickCell(2, 0, Qt::RightButton);
        QVERIFY(Text3()->isVisible());
        QCOMPARE(Text3()->text(), QStringLiteral("青"));  // the word of the clicked row

        // On the header row, 削除(&D) does nothing.
        bool shown = false;
        Soon(form_.get(), [popup, &shown] {
            QTRY_VERIFY(popup->isVisible());
            shown = true;
            QTest::keyClick(popup, Qt::Key_D);
        });
        QTest::mouseClick(Grid()->horizontalHeader()->viewport(), Qt::RightButton, {},
                          QPoint(10, 5));
        // Without this flag the test could pass for the wrong reason: a pop-up that never opened
        // would leave both entries in place as well.
        QVERIFY(shown);
        QCOMPARE(CurrentRow(), 0);
        QCOMPARE(Form().Dictionary().EntryCount(), 2);
    }

    // After a right-click on the header row or below the last row no entry row is current,
    // also once the focus comes back from the pop-up or from another window, so that the
    // commands on the current entry do nothing until the user picks a row.
    void noRowIsCurrentAfterARightClickOutsideTheRows_data() {
        // Two places to click, three focus reasons and three commands give 18 runs of the test
        // below. QFETCH reads the columns there by name and type, so both functions must change
        // together; this is also why the focus reason is stored as a plain int.
        QTest::addColumn<bool>("onHeader");
        QTest::addColumn<int>("focusReason");
        QTest::addColumn<int>("then");  // 0 Delete key, 1 toolbar 削除, 2 F2-like edit via menu
        for (const bool onHeader : {true, false}) {
            for (const Qt::FocusReason reason :
                 {Qt::PopupFocusReason, Qt::ActiveWindowFocusReason, Qt::OtherFocusReason}) {
                for (int then = 0; then < 3; ++then)
                    QTest::addRow("%s, reason %d, then %d", onHeader ? "header" : "below", reason,
                                  then)
                        << onHeader << int(reason) << then;
            }
        }
    }

    void noRowIsCurrentAfterARightClickOutsideTheRows() {
        QFETCH(bool, onHeader);
        QFETCH(int, focusReason);
        QFETCH(int, then);
        Load({{u"あい", {u"愛"}}, {u"あお", {u"青"}}});
        TabStrip1()->setCurrentIndex(1);
        QMenu* popup = Form().findChild<QMenu*>(QStringLiteral("mnuEdit"));
        bool shown = false;
        Soon(form_.get(), [popup, &shown] {
            QTRY_VERIFY(popup->isVisible());
            shown = true;
            QTest::keyClick(popup, Qt::Key_Escape);
        });
        if (onHeader) {
            QTest::mouseClick(Grid()->horizontalHeader()->viewport(), Qt::RightButton, {},
                              QPoint(10, 5));
        } else {
            // Two rows leave empty space in the lower part of the grid, so a point 5 pixels above
            // its bottom edge hits no entry. With many more rows loaded the click would land on
            // one.
            QTest::mouseClick(Grid()->viewport(), Qt::RightButton, {},
                              QPoint(10, Grid()->viewport()->height() - 5));
        }
        QVERIFY(shown);
        // The focus comes back, as the window manager gives it back under X.
        Form().activateWindow();
        // A Qt item view that gets the focus without a current cell may choose one by itself. The
        // events are sent by hand so that each focus reason is tried, and the grid must still
        // report no current row afterwards.
        QFocusEvent focusOut(QEvent::FocusOut, static_cast<Qt::FocusReason>(focusReason));
        QApplication::sendEvent(Grid(), &focusOut);
        QFocusEvent focusIn(QEvent::FocusIn, static_cast<Qt::FocusReason>(focusReason));
        QApplication::sendEvent(Grid(), &focusIn);
        QCOMPARE(CurrentRow(), 0);
        if (then == 0) QTest::keyClick(Grid(), Qt::Key_Delete);
        if (then == 1) Form().tbToolBar_ButtonClick(QStringLiteral("削除"));
        // The edit command is reached through its action here. Whether the action is disabled or
        // finds no entry, the result must be the same: no editor, no change and the saved flag
        // still set.
        if (then == 2) Control<QAction>("mnuEditEdit")->trigger();
        QCOMPARE(Form().Dictionary().EntryCount(), 2);
        QVERIFY(!Text3()->isVisible());
        QVERIFY(Form().Dictionary().Saved());

        // Picking a row makes it current again.
        QTest::keyClick(Grid(), Qt::Key_Down);
        QCOMPARE(CurrentRow(), 1);
    }

    void anEmptyTabHandsTheFocusBackToTheTabStrip() {
        Load({{u"あ", {u"亜"}}});
        TabStrip1()->setCurrentIndex(2);  // か: empty
        QCOMPARE(Rows(), 0);
        QVERIFY(HasFocus(TabStrip1()));
        // A mouse click would normally give the grid the focus; while the tab is empty the focus
        // ends up on the tab strip instead.
        QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
        QVERIFY(HasFocus(TabStrip1()));
        // Choosing a tab that has entries sends the focus into the grid, with no click or key
        // needed. Other tests use this to get the focus there.
        TabStrip1()->setCurrentIndex(1);
        QVERIFY(HasFocus(Grid()));
        QCOMPARE(Rows(), 1);
    }

    void gridModelPassesTheModelTester() {
        Load(ManyReadings(50));
        // The tester stays connected to the model and checks its signals and indexes as it
        // changes; a breach is reported as a failure of this test. Changing tabs and deleting a
        // row below give it an emptied grid, a refilled one and a removal to follow.
        QAbstractItemModelTester tester(Grid()->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        TabStrip1()->setCurrentIndex(1);
        TabStrip1()->setCurrentIndex(2);
        ClickCell(1, 0);
        QTest::keyClick(Grid(), Qt::Key_Delete);
        QCOMPARE(Rows(), 49);
    }

    void wheelScrollsThreeLinesOnlyWhileTheGridHasTheFocus() {
        Load(ManyReadings(100));
        TabStrip1()->setCurrentIndex(2);
        QVERIFY(HasFocus(Grid()));
        // Qt counts 120 for one notch of an ordinary wheel, and a negative value means a turn
        // towards the user, which moves down the list. The event goes straight to the target, so
        // no real pointer has to be there.
        const auto wheel = [](QWidget* target, int delta) {
            QWheelEvent event(QPointF(20, 20), target->mapToGlobal(QPointF(20, 20)), {},
                              QPoint(0, delta), Qt::NoButton, {}, Qt::NoScrollPhase, false);
            QApplication::sendEvent(target, &event);
        };
        wheel(Grid()->viewport(), 120);  // away from the user at the top: nothing
        QCOMPARE(TopRow(), 1);
        wheel(Grid()->viewport(), -120);
        // A wheel report moves the list by three rows whatever its size: the top row goes from 1
        // to 4, then to 7 although that report is twice as large, then to 10, and back to 7.
        QCOMPARE(TopRow(), 4);
        QCOMPARE(CurrentRow(), 1);        // the current cell stays
        wheel(Grid()->viewport(), -240);  // a double-size report is still one step
        QCOMPARE(TopRow(), 7);
        // What counts is the grid's focus and not the pointer's place, so a turn over the reading
        // box scrolls the grid too.
        wheel(Text1(), -120);  // wherever the pointer is
        QCOMPARE(TopRow(), 10);
        wheel(Grid()->viewport(), 120);
        QCOMPARE(TopRow(), 7);

        Text1()->setFocus();
        // The other way round: the pointer is over the grid, but the reading box has the focus, so
        // the top row stays at 7.
        wheel(Grid()->viewport(), -120);
        QCOMPARE(TopRow(), 7);
        TabStrip1()->setFocus();
        wheel(TabStrip1()->tabBar(), -120);
        QCOMPARE(TopRow(), 7);
        QCOMPARE(TabStrip1()->currentIndex(), 2);  // the wheel does not switch tabs either
    }

    void fileMenuAndToolBarCarryTheirCaptionsAndKeys() {
        QMenu* file = Control<QMenu>("mnuFile");
        QCOMPARE(file->title(), QStringLiteral("ﾌｧｲﾙ(&F)"));
        QStringList items;
        // The four commands in order; the recent files' submenu stands between them.
        for (QAction* a : file->actions()) {
            if (!a->isSeparator() && a->menu() == nullptr) items << a->text();
        }
        QCOMPARE(
            items,
            QStringList({QStringLiteral("開く(&O)..."), QStringLiteral("上書き保存(&S)"),
                         QStringLiteral("名前を付けて保存(&A)..."), QStringLiteral("終了(&X)")}));
        QToolBar* bar = Control<QToolBar>("tbToolBar");
        QStringList keys;
        for (QAction* a : bar->actions()) {
            if (a->isSeparator()) {
                keys << QStringLiteral("|");
                continue;
            }
            // The data of a button holds a key such as 削除, the kind of text other tests pass to
            // tbToolBar_ButtonClick. The order of the buttons is read from these keys, with a bar
            // for a separator.
            keys << a->data().toString();
            QCOMPARE(a->toolTip(), a->data().toString());
            QVERIFY(!a->icon().isNull());
        }
        QCOMPARE(keys.join(u' '), QStringLiteral("開く 上書き保存 | 削除"));
    }

    void undoAndRedoEveryChangeWithTheSavedFlagFollowing() {
        Load({{u"あ", {u"亜"}}, {u"か", {u"蚊", u"課"}}}, QStringLiteral("U.DIC"));
        // The entries are copied before the first change, so that the undone list can be compared
        // entry by entry and not just by its count.
        const auto original = EntryCopies();
        AddDirect(u"い", u"胃");
        TabStrip1()->setCurrentIndex(2);
        ClickCell(1, 0);
        // With 蚊 gone, 課 moves up to row 1, so both corrections below work on 課.
        QTest::keyClick(Grid(), Qt::Key_Delete);  // 蚊
        DoubleClickCell(1, 1);
        Text3()->setText(QStringLiteral("化"));
        QTest::keyClick(Text3(), Qt::Key_Return);
        DoubleClickCell(1, 1);
        Text3()->setText(QStringLiteral("科"));
        QTest::keyClick(Text3(), Qt::Key_Return);  // merges with the correction before
        // Four changes make three steps: the add, the deletion and one correction. 化 and 科 were
        // entered one after the other for the same entry, so they share a step, and undoing it
        // goes straight back to 課.
        QCOMPARE(Form().UndoStack().count(), 3);
        const auto edited = EntryCopies();
        QVERIFY(!Form().Dictionary().Saved());

        // Ctrl+Z from the grid, three times: back to the file as loaded.
        for (int i = 0; i < 3; ++i) QTest::keyClick(Grid(), Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(EntryCopies() == original);
        // Undo has reached the point in the history where the file was loaded, so the flag is set
        // again although nothing was written. Leaving the program therefore asks no question.
        QVERIFY(Form().Dictionary().Saved());
        QCOMPARE(Panel(2), QStringLiteral("語句数：3"));
        TriggerMenu("mnuFileExit");  // nothing unsaved: no question
        QVERIFY(dialogs_.messages.empty());
    }

    void redoAfterUndoAndSavingMarksTheCleanState() {
        Load({{u"か", {u"蚊"}}}, QStringLiteral("R.DIC"));
        AddDirect(u"き", u"木");
        AddDirect(u"く", u"区");
        // Saves and keeps the file's bytes in one go. They hold both added words and are compared
        // below with a second save made after undo and redo.
        const QByteArray twoAdded = [&] {
            TriggerMenu("mnuFileSave");
            return ReadAll(Path("R.DIC"));
        }();
        QVERIFY(Form().Dictionary().Saved());
        // The save was made with three entries. One step back leaves two and clears the flag; one
        // step forward returns to the saved point and sets it again.
        QTest::keyClick(Grid(), Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(!Form().Dictionary().Saved());
        QCOMPARE(Form().Dictionary().EntryCount(), 2);
        QTest::keyClick(Grid(), Qt::Key_Y, Qt::ControlModifier);
        QVERIFY(Form().Dictionary().Saved());
        QTest::keyClick(Grid(), Qt::Key_Z, Qt::ControlModifier);
        // Ctrl+Shift+Z is the second key for redo and must do the same as Ctrl+Y above.
        QTest::keyClick(Grid(), Qt::Key_Z, Qt::ShiftModifier | Qt::ControlModifier);
        QCOMPARE(Form().Dictionary().EntryCount(), 3);
        QVERIFY(Form().Dictionary().Saved());
        TriggerMenu("mnuFileSave");
        QCOMPARE(ReadAll(Path("R.DIC")), twoAdded);

        // The redone entry is shown: its tab selected and its row current.
        QTest::keyClick(Grid(), Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(Grid(), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(TabStrip1()->currentIndex(), 2);
        QCOMPARE(Cell(CurrentRow(), 0), QStringLiteral("く"));

        // A load starts a new history.
        Load({{u"あ", {u"亜"}}});
        // The steps of the earlier file would not fit the entries of the new one, so loading
        // empties the history and disables the undo command.
        QCOMPARE(Form().UndoStack().count(), 0);
        QVERIFY(!Control<QAction>("mnuToolsUndo")->isEnabled());
    }

    // Names reach the boxes and the caption escaped, never as raw text or raw bytes.
    void namesAreShownEscaped() {
        // The name holds a line break, which could split a caption or a message, and the
        // right-to-left override U+202E, which would turn round the display of what follows it.
        // Both are legal in a file name on Linux.
        const QString name = QStringLiteral("a\nb") + QChar(0x202E) + QStringLiteral("c.DIC");
        Load({{u"あ", {u"亜"}}}, name);
        const QString shown = QStringLiteral("a\\nb\\u202Ec.DIC");
        QVERIFY(Form().windowTitle().endsWith(shown));
        // The file is replaced on disk after it was loaded, so the save below finds other contents
        // than the window read and puts a question, whose text must begin with the escaped name.
        QVERIFY(
            WriteAll(Path(name), Bytes(tama::testing::DictionaryFileBytes({{u"う", {u"雨"}}}))));
        AddDirect(u"い", u"胃");
        // The answer is put in place beforehand, as the box is answered while the menu command is
        // still running.
        dialogs_.answers = {MessageAnswer::Cancel};
        TriggerMenu("mnuFileSave");
        QCOMPARE(dialogs_.messages.size(), 1u);
        QVERIFY(dialogs_.messages[0].text.startsWith(shown + QStringLiteral(" は、")));
    }

    void columnsFitBesideTheScrollBarSoAClickNeverShiftsTheGrid() {
        Load(ManyReadings(300));
        TabStrip1()->setCurrentIndex(2);
        // The scroll bar may appear some time after the list is filled. The widths below are
        // measured with it in place, so the test waits for it.
        QTRY_VERIFY(Grid()->verticalScrollBar()->isVisible());
        QHeaderView* header = Grid()->horizontalHeader();
        QCOMPARE(header->sectionSize(0), tama::window::TwipsToPixels(3188));
        QVERIFY(header->sectionSize(1) > 0);
        // The viewport's width already leaves out the scroll bar. If the columns were wider than
        // that, making a word cell current could scroll the grid sideways to show it, and the
        // offsets checked in the loop would no longer be 0.
        QCOMPARE(header->sectionSize(0) + header->sectionSize(1), Grid()->viewport()->width());
        // Clicks and double-clicks on words, then the edit left: the readings stay in place.
        for (const int row : {1, 7, 12}) {
            ClickCell(row, 1);
            DoubleClickCell(row, 1);
            QVERIFY(Text3()->isVisible());
            QTest::keyClick(Text3(), Qt::Key_Escape);
            QCOMPARE(header->offset(), 0);
            QCOMPARE(Grid()->horizontalScrollBar()->value(), 0);
            QCOMPARE(Grid()->visualRect(Grid()->model()->index(row - 1, 0)).left(), 0);
        }
    }

    void undoKeysReachTheListWhenTheBoxHasNothingToUndo() {
        AddByKeyboard(QStringLiteral("あい"), QStringLiteral("愛"));
        QCOMPARE(Form().Dictionary().EntryCount(), 1);
        QVERIFY(HasFocus(Text2()));
        // The menu item names the step that it would undo: the kind of change, then reading and
        // word. With no step left it falls back to the bare caption, as checked further down.
        QCOMPARE(Control<QAction>("mnuToolsUndo")->text(),
                 QStringLiteral("元に戻す(&U): 追加 あい/愛"));

        // What the box has of its own comes first: its typing.
        TypeText(Text2(), QStringLiteral("藍"));
        // The first Ctrl+Z belongs to the line edit, which takes back the typed 藍, and the entry
        // stays. The next one finds nothing to undo in the box and goes on to the list.
        QTest::keyClick(Text2(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Text2()->text(), QString());
        QCOMPARE(Form().Dictionary().EntryCount(), 1);

        // Then the add.
        QTest::keyClick(Focus(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Form().Dictionary().EntryCount(), 0);
        QCOMPARE(Control<QAction>("mnuToolsUndo")->text(), QStringLiteral("元に戻す(&U)"));
        QCOMPARE(Control<QAction>("mnuToolsRedo")->text(),
                 QStringLiteral("やり直し(&R): 追加 あい/愛"));

        // Redo from an empty reading box, with either key.
        Text1()->setText(QString());
        Text1()->setFocus();
        QTest::keyClick(Text1(), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(Form().Dictionary().EntryCount(), 1);
        QTest::keyClick(Focus(), Qt::Key_Z, Qt::ControlModifier);
        Text1()->setFocus();
        QTest::keyClick(Text1(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(Form().Dictionary().EntryCount(), 1);
    }

    void keysRunTheirCommandsFromAnywhereInTheWindow() {
        Load({{u"あい", {u"愛"}}, {u"あお", {u"青"}}, {u"かき", {u"柿"}}});
        // One key to try. The window is first brought into a known state by prepare, then the key
        // goes to the widget given by from, and effect tells whether the command ran. They are
        // functions so that they run when their case's turn comes and not while the table is
        // built.
        struct Case {
            const char* name;
            std::function<QWidget*()> from;
            QKeyCombination key;
            std::function<void()> prepare;
            std::function<bool()> effect;
        };
        const auto grid = [this]() -> QWidget* { return Grid(); };
        const auto reading = [this]() -> QWidget* { return Text1(); };
        const auto tabs = [this]() -> QWidget* { return TabStrip1(); };
        const auto onTab = [this](int index) {
            // The index is captured by value because the returned function runs long after this
            // call has ended. The helpers below do the same with their arguments.
            return [this, index] { TabStrip1()->setCurrentIndex(index); };
        };
        const auto tabIs = [this](int index) {
            return [this, index] { return TabStrip1()->currentIndex() == index; };
        };
        const auto editing = [this](const QString& word) {
            return [this, word] { return Text3()->isVisible() && Text3()->text() == word; };
        };
        const auto asked = [this](const QString& title) {
            return [this, title] {
                // The request that the file dialog received is enough to show that the command
                // ran, and its title tells Open from Save As. The empty check guards the call to
                // back().
                return !dialogs_.requests.empty() && dialogs_.requests.back().title == title;
            };
        };
        const auto atRow = [this](int row) {
            return [this, row] {
                TabStrip1()->setCurrentIndex(1);
                ClickCell(row, 0);
                // Gives a file dialog an empty name as its answer, so that the two cases that open
                // one can come to an end without naming a file.
                dialogs_.files = {QString()};
            };
        };
        // Tab keys and page keys move through the twelve tabs, and the Tab cases also wrap: index
        // 11 goes on to 0, and 0 goes back to 11. The backward cases send Key_Backtab because Qt
        // reports Shift+Tab under that name.
        const std::vector<Case> cases = {
            {"F2 on the grid corrects the word", grid, Qt::Key_F2, atRow(2), editing("青")},
            {"Enter on the grid corrects the word", grid, Qt::Key_Return, atRow(1), editing("愛")},
            {"Keypad Enter", grid, Qt::KeypadModifier | Qt::Key_Enter, atRow(2), editing("青")},
            {"Ctrl+O opens", grid, Qt::CTRL | Qt::Key_O, atRow(1), asked("開く")},
            {"Ctrl+Shift+S saves as", grid, Qt::CTRL | Qt::SHIFT | Qt::Key_S, atRow(1),
             asked("名前を付けて保存")},
            {"Ctrl+S saves", reading, Qt::CTRL | Qt::Key_S,
             [this] {
                 // The added entry clears the saved flag first. Without it Saved() would be true
                 // from the start and the case would show nothing.
                 AddDirect(u"あか", u"赤");
                 Text1()->setFocus();
             },
             [this] { return Form().Dictionary().Saved(); }},
            {"Ctrl+Tab from a box", reading, Qt::CTRL | Qt::Key_Tab, onTab(1), tabIs(2)},
            {"Ctrl+Tab wraps", grid, Qt::CTRL | Qt::Key_Tab, onTab(11), tabIs(0)},
            {"Ctrl+Shift+Tab", grid, Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab, onTab(2), tabIs(1)},
            {"Ctrl+Shift+Tab wraps", tabs, Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab, onTab(0),
             tabIs(11)},
            {"Ctrl+PgDn", grid, Qt::CTRL | Qt::Key_PageDown, onTab(1), tabIs(2)},
            {"Ctrl+PgUp", reading, Qt::CTRL | Qt::Key_PageUp, onTab(2), tabIs(1)},
        };
        for (const Case& c : cases) {
            // The correction cases leave the in-place editor open. It is hidden before each case
            // so that the next check cannot succeed on what an earlier case left behind.
            Text3()->hide();
            c.prepare();
            QWidget* target = c.from();
            // The focus is set after prepare, since choosing a tab or clicking a cell moves it and
            // would undo an earlier choice.
            target->setFocus();
            QTest::keyClick(target, c.key.key(), c.key.keyboardModifiers());
            QVERIFY2(c.effect(), c.name);
        }
        // The keys are shown beside their items.
        QCOMPARE(Control<QAction>("mnuFileOpen")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
        QCOMPARE(Control<QAction>("mnuFileSave")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
        QCOMPARE(Control<QAction>("mnuFileSaveAs")->shortcut(),
                 QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
        QCOMPARE(Control<QAction>("mnuEditDel")->shortcut(), QKeySequence(Qt::Key_Delete));
        // Some platforms and styles leave shortcuts out of context menus, so an action has to ask
        // for its key to be shown in the pop-up.
        QVERIFY(Control<QAction>("mnuEditDel")->isShortcutVisibleInContextMenu());
    }

    void smallDeparturesFromTheDescriptionAreMended() {
        // A minimise button; still no maximise button.
        QVERIFY(Form().windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!Form().windowFlags().testFlag(Qt::WindowMaximizeButtonHint));

        // A file opened by name offers its name to Save As, as one opened by the dialog does.
        QVERIFY(WriteAll(Path("NAMED.DIC"),
                         Bytes(tama::testing::DictionaryFileBytes(ManyReadings(40)))));
        Form().OpenFile(Path("NAMED.DIC"));
        QCOMPARE(Form().Dictionary().EntryCount(), 40);
        dialogs_.files = {QString()};
        TriggerMenu("mnuFileSaveAs");
        QCOMPARE(dialogs_.requests.size(), 1u);
        // The dialog must be offered the full path of the file, whatever form the path had when it
        // was opened.
        QCOMPARE(dialogs_.requests[0].fileName, QFileInfo(Path("NAMED.DIC")).absoluteFilePath());

        // A click on the tab already selected refills its grid: back to the top, row 1 current.
        TabStrip1()->setCurrentIndex(2);
        ClickCell(5, 0);
        Grid()->verticalScrollBar()->setValue(10);
        QTabBar* bar = TabStrip1()->tabBar();
        // A tab bar reports no change of tab when the selected one is clicked, so this refill does
        // not come about through the usual switch. The grid was scrolled to value 10 first to make
        // the return to the top visible.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
        QCOMPARE(TopRow(), 1);
        QCOMPARE(CurrentRow(), 1);
        // Another button on it does not.
        Grid()->verticalScrollBar()->setValue(10);
        QTest::mouseClick(bar, Qt::MiddleButton, {}, bar->tabRect(2).center());
        // The scroll value counts the rows above the top one, so a value of 10 puts row 11 at the
        // top; the middle button has left it there.
        QCOMPARE(TopRow(), 11);
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
        QCOMPARE(TabStrip1()->currentIndex(), 1);
    }

    // Fills one initial to its limit and then tries two more words. あ is refused with a message
    // that names the initial, while い, shown on the same tab, is still accepted.
    void aFullInitialNamesTheInitialNotTheRow() {
        std::vector<ReadingGroup> groups;
        std::int32_t left = tama::editor::kMaxSlotEntries;
        // Readings of two characters share the initial あ and take up to 255 words each. With the
        // 32767 that the message names, 128 full readings hold 32640 words and a 129th takes the
        // other 127.
        for (char16_t second = u'ぁ'; left > 0; ++second) {
            ReadingGroup group{std::u16string(u"あ") + second, {}};
            // left goes down with each word, not with each reading, so both loops stop at the
            // exact limit and the last reading stays partly filled.
            for (int w = 0; w < 255 && left > 0; ++w, --left)
                group.words.push_back(u"語" + QString::number(w).toStdU16String());
            groups.push_back(std::move(group));
        }
        Load(groups);
        QCOMPARE(Form().Dictionary().EntryCount(), tama::editor::kMaxSlotEntries);
        // The reading あ alone has no words yet, so a limit per reading would not stop this add. It
        // is refused because the readings that begin with あ are counted together.
        AddDirect(u"あ", u"新");
        QCOMPARE(dialogs_.messages.size(), 1u);
        QCOMPARE(dialogs_.messages[0].text,
                 QStringLiteral("この読みの最初の文字の語句数が上限の 32767 に達しているため、"
                                "登録できません。"));
        AddDirect(u"い", u"胃");  // another initial of the same kana row still takes words
        QCOMPARE(Form().Dictionary().EntryCount(), tama::editor::kMaxSlotEntries + 1);
    }

    void severalSelectedRowsAreDeletedAsOneStep() {
        Load({{u"あ", {u"一", u"二", u"三", u"四", u"五", u"六"}}, {u"い", {u"胃"}}});
        const auto before = EntryCopies();
        TabStrip1()->setCurrentIndex(1);
        // Rows 2 to 4 by Shift, and row 6 by Ctrl.
        ClickCell(2, 0);
        ClickCell(4, 1, Qt::LeftButton, Qt::ShiftModifier);
        ClickCell(6, 0, Qt::LeftButton, Qt::ControlModifier);
        // Rows 2 to 4 and row 6 are 二, 三, 四 and 六. Of the seven rows 一, 五 and 胃 remain, and row 2,
        // where the first deleted one stood, now shows 五.
        QCOMPARE(Grid()->selectionModel()->selectedRows().size(), 4);
        QTest::keyClick(Grid(), Qt::Key_Delete);
        QCOMPARE(Rows(), 3);
        QCOMPARE(Cell(1, 1), QStringLiteral("一"));
        QCOMPARE(Cell(2, 1), QStringLiteral("五"));
        QCOMPARE(Cell(3, 1), QStringLiteral("胃"));
        QCOMPARE(CurrentRow(), 2);  // where the first of them stood
        QCOMPARE(Panel(2), QStringLiteral("語句数：3"));
        QCOMPARE(Form().UndoStack().count(), 1);

        // One undo brings all four back where they were.
        QTest::keyClick(Grid(), Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(EntryCopies() == before);
        QVERIFY(Form().Dictionary().Saved());
        // Redo must take out the same four rows in one step. The undo after it brings back the
        // seven rows that the next part starts from.
        QTest::keyClick(Grid(), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(Form().Dictionary().EntryCount(), 3);
        QTest::keyClick(Grid(), Qt::Key_Z, Qt::ControlModifier);

        // A right-click inside the selection keeps it for the pop-up's 削除, and the toolbar's
        // button takes the selection too.
        TabStrip1()->setCurrentIndex(1);
        ClickCell(1, 0);
        ClickCell(2, 0, Qt::LeftButton, Qt::ShiftModifier);
        QMenu* popup = Form().findChild<QMenu*>(QStringLiteral("mnuEdit"));
        Soon(form_.get(), [popup] {
            QTRY_VERIFY(popup->isVisible());
            QTest::keyClick(popup, Qt::Key_D);
        });
        // The click lands on the second of two selected rows, and both are deleted, 一 and 二. Had
        // it reduced the selection to the clicked row, six entries would be left instead of five.
        ClickCell(2, 1, Qt::RightButton);
        QCOMPARE(Form().Dictionary().EntryCount(), 5);
        QCOMPARE(Cell(1, 1), QStringLiteral("三"));
        ClickCell(1, 0);
        // The list is now 三, 四, 五, 六, 胃. Ctrl adds row 3 without row 2, so the toolbar takes 三 and
        // 五, and 四 comes first.
        ClickCell(3, 0, Qt::LeftButton, Qt::ControlModifier);
        Form().tbToolBar_ButtonClick(QStringLiteral("削除"));
        QCOMPARE(Form().Dictionary().EntryCount(), 3);
        QCOMPARE(Cell(1, 1), QStringLiteral("四"));

        // After a right-click on the header row nothing is selected: Delete deletes nothing.
        ClickCell(1, 0);
        ClickCell(3, 0, Qt::LeftButton, Qt::ShiftModifier);
        Soon(form_.get(), [popup] {
            QTRY_VERIFY(popup->isVisible());
            QTest::keyClick(popup, Qt::Key_Escape);
        });
        QTest::mouseClick(Grid()->horizontalHeader()->viewport(), Qt::RightButton, {},
                          QPoint(10, 5));
        // The right-click on the header must drop the three selected rows as well as the current
        // one, as Delete works on a selection too.
        QVERIFY(Grid()->selectionModel()->selectedRows().isEmpty());
        QTest::keyClick(Grid(), Qt::Key_Delete);
        QCOMPARE(Form().Dictionary().EntryCount(), 3);
    }

    // Sorting changes the rows on screen and not the dictionary: after each click the entries must
    // equal the copy taken at the start and the saved flag must still be set. The later part
    // checks that commands find the right entry from a sorted row.
    void headerClicksSortTheViewAndLeaveTheList() {
        const std::vector<ReadingGroup> groups = {
            {u"あい", {u"藍", u"愛"}}, {u"あお", {u"青"}}, {u"あか", {u"赤", u"朱"}}};
        Load(groups);
        const auto before = EntryCopies();
        TabStrip1()->setCurrentIndex(1);
        QHeaderView* header = Grid()->horizontalHeader();
        // Clicks 10 pixels inside the section, away from its edge, where the mouse would take hold
        // of the column border to resize it.
        const auto clickHeader = [&](int section) {
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(section) + 10, 5));
        };
        const auto column = [this](int c) {
            QStringList texts;
            for (int row = 1; row <= Rows(); ++row) texts << Cell(row, c);
            return texts.join(u' ');
        };
        const QString listOrder = QStringLiteral("藍 愛 青 赤 朱");
        QCOMPARE(column(1), listOrder);
        ClickCell(4, 1);  // 赤 current: it stays current through the sorts

        // The clicks build on each other. A column goes from ascending to descending to list order
        // on repeated clicks, and changing to the other column begins with ascending. The expected
        // words follow their Unicode values: 愛 U+611B, 朱 U+6731, 藍 U+85CD, 赤 U+8D64, 青 U+9752.
        const struct {
            int section;
            QString words;
            bool indicator;
            Qt::SortOrder order;
        } clicks[] = {
            {1, QStringLiteral("愛 朱 藍 赤 青"), true, Qt::AscendingOrder},
            {1, QStringLiteral("青 赤 藍 朱 愛"), true, Qt::DescendingOrder},
            {1, listOrder, false, Qt::AscendingOrder},
            // By reading: equal readings keep their list order, either way.
            {0, QStringLiteral("藍 愛 青 赤 朱"), true, Qt::AscendingOrder},
            {0, QStringLiteral("赤 朱 青 藍 愛"), true, Qt::DescendingOrder},
            {1, QStringLiteral("愛 朱 藍 赤 青"), true, Qt::AscendingOrder},
        };
        for (const auto& click : clicks) {
            clickHeader(click.section);
            QCOMPARE(column(1), click.words);
            QCOMPARE(header->isSortIndicatorShown(), click.indicator);
            // In list order no arrow is shown, so the section and direction that the header still
            // holds mean nothing and are not compared.
            if (click.indicator) {
                QCOMPARE(header->sortIndicatorSection(), click.section);
                QCOMPARE(header->sortIndicatorOrder(), click.order);
            }
            QCOMPARE(Cell(CurrentRow(), 1), QStringLiteral("赤"));
            QVERIFY(EntryCopies() == before);
            QVERIFY(Form().Dictionary().Saved());
        }

        // Commands work on the entry a row shows; the list keeps its order.
        ClickCell(1, 0);  // 愛
        // The last click left the words in ascending order, so row 1 is 愛, which is entry 1 of the
        // list. Deleting by row number instead would take entry 0, 藍; the two checks on Entry()
        // tell these apart.
        QTest::keyClick(Grid(), Qt::Key_Delete);
        QCOMPARE(column(1), QStringLiteral("朱 藍 赤 青"));
        QCOMPARE(ToQ(Form().Dictionary().Entry(0).word), QStringLiteral("藍"));
        QCOMPARE(ToQ(Form().Dictionary().Entry(1).word), QStringLiteral("青"));
        QTest::keyClick(Grid(), Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(EntryCopies() == before);
        QCOMPARE(Cell(CurrentRow(), 1), QStringLiteral("愛"));  // shown where the sort has it
        ClickCell(3, 1);                                        // 藍, corrected in place
        QTest::keyClick(Grid(), Qt::Key_F2);
        Text3()->setText(QStringLiteral("相"));
        QTest::keyClick(Text3(), Qt::Key_Return);
        QCOMPARE(ToQ(Form().Dictionary().Entry(0).word), QStringLiteral("相"));
        // A new word goes first among the words of its reading, so 哀 becomes entry 0. It is also
        // on row 1, but for another reason: U+54C0 sorts before 愛.
        AddDirect(u"あい", u"哀");
        QCOMPARE(Cell(CurrentRow(), 1), QStringLiteral("哀"));
        QCOMPARE(Cell(1, 1), QStringLiteral("哀"));
        QCOMPARE(ToQ(Form().Dictionary().Entry(0).word), QStringLiteral("哀"));

        // Loading again shows the list order.
        Load(groups, QStringLiteral("AGAIN.DIC"));
        TabStrip1()->setCurrentIndex(1);
        QCOMPARE(column(1), listOrder);
        QVERIFY(!header->isSortIndicatorShown());
    }

    // The words of a reading are the input method's candidates in list order.
    void aWordMovesAmongItsReadingsWordsAndSaveWritesThatOrder() {
        Load({{u"あい", {u"愛", u"藍", u"相"}}, {u"あお", {u"青"}}}, QStringLiteral("M.DIC"));
        TabStrip1()->setCurrentIndex(1);
        auto* up = Control<QAction>("mnuEditMoveUp");
        auto* down = Control<QAction>("mnuEditMoveDown");
        // In the pop-up menu and beside undo and redo.
        QVERIFY(Control<QMenu>("mnuEdit")->actions().contains(up));
        QVERIFY(Control<QMenu>("mnuTools")->actions().contains(up));
        QVERIFY(Control<QMenu>("mnuTools")->actions().contains(down));
        QCOMPARE(up->text(), QStringLiteral("上へ移動"));
        QCOMPARE(down->text(), QStringLiteral("下へ移動"));
        QCOMPARE(up->shortcut(), QKeySequence(Qt::ALT | Qt::Key_Up));
        QCOMPARE(down->shortcut(), QKeySequence(Qt::ALT | Qt::Key_Down));
        // The words as the grid shows them, row by row. Compared with the next helper, which reads
        // the dictionary itself, they tell a change of view from a change of the list.
        const auto words = [this] {
            QStringList texts;
            for (int row = 1; row <= Rows(); ++row) texts << Cell(row, 1);
            return texts.join(u' ');
        };
        const auto listed = [this] {
            QStringList texts;
            for (const auto& entry : EntryCopies()) texts << ToQ(entry.word);
            return texts.join(u' ');
        };

        // Row by row with the keys: the items follow the current word's place in its reading.
        struct Step {
            int row;  // clicked first; 0 keeps the current row
            int key;  // Qt::Key_Up or Qt::Key_Down, with Alt
            QString after;
            int current;  // the row current afterwards
            bool upEnabled;
            bool downEnabled;
        };
        // A word moves only within its own reading, so 青, alone under あお, cannot pass the words of
        // あい. At the first or last place one direction is disabled and its key does nothing. The
        // steps continue from each other, and the current row follows the moved word: 愛 goes from
        // row 1 to 2 and then to 3.
        const Step steps[] = {
            {1, Qt::Key_Up, QStringLiteral("愛 藍 相 青"), 1, false, true},  // first: nothing
            {0, Qt::Key_Down, QStringLiteral("藍 愛 相 青"), 2, true, true},
            {0, Qt::Key_Down, QStringLiteral("藍 相 愛 青"), 3, true, false},
            {0, Qt::Key_Down, QStringLiteral("藍 相 愛 青"), 3, true, false},  // last: nothing
            {4, Qt::Key_Up, QStringLiteral("藍 相 愛 青"), 4, false, false},   // 青 alone
            {2, Qt::Key_Up, QStringLiteral("相 藍 愛 青"), 1, false, true},
        };
        for (const Step& step : steps) {
            if (step.row > 0) ClickCell(step.row, 1);
            QTest::keyClick(Grid(), Qt::Key(step.key), Qt::AltModifier);
            QCOMPARE(words(), step.after);
            QCOMPARE(listed(), step.after);
            QCOMPARE(CurrentRow(), step.current);
            QCOMPARE(up->isEnabled(), step.upEnabled);
            QCOMPARE(down->isEnabled(), step.downEnabled);
        }
        // Six keys were pressed, but three of them moved nothing and left no step in the history:
        // the first, the fourth and the one on 青.
        QCOMPARE(Form().UndoStack().count(), 3);
        QCOMPARE(Control<QAction>("mnuToolsUndo")->text(),
                 QStringLiteral("元に戻す(&U): 上へ移動 あい/相"));
        QVERIFY(!Form().Dictionary().Saved());

        // Save writes the order shown.
        TriggerMenu("mnuFileSave");
        QVERIFY(Form().Dictionary().Saved());
        QCOMPARE(ReadAll(Path("M.DIC")),
                 Bytes(tama::testing::DictionaryFileBytes(
                     {{u"あい", {u"相", u"藍", u"愛"}}, {u"あお", {u"青"}}})));

        // Undone one step at a time, the moved word shown each time.
        QTest::keyClick(Grid(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(listed(), QStringLiteral("藍 相 愛 青"));
        QCOMPARE(Cell(CurrentRow(), 1), QStringLiteral("相"));
        QVERIFY(!Form().Dictionary().Saved());
        QTest::keyClick(Grid(), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(listed(), QStringLiteral("相 藍 愛 青"));
        // The file was saved with this order, so redoing the move returns to the saved point and
        // sets the flag again.
        QVERIFY(Form().Dictionary().Saved());

        // The pop-up, with the mouse: a right-click on 愛, then 上へ移動.
        QMenu* popup = Control<QMenu>("mnuEdit");
        bool chosen = false;
        Soon(form_.get(), [popup, up, &chosen] {
            QTRY_VERIFY(popup->isVisible());
            // The state is read while the pop-up is open, since the items are enabled for the row
            // that was just right-clicked. It also shows that the pop-up opened at all.
            chosen = up->isEnabled();
            QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(up).center());
        });
        ClickCell(3, 0, Qt::RightButton);
        QVERIFY(chosen);
        QCOMPARE(listed(), QStringLiteral("相 愛 藍 青"));
        QCOMPARE(Cell(CurrentRow(), 1), QStringLiteral("愛"));

        // Sorted by readings, either way, a reading's words keep their list order: the items
        // act there. Sorted by words they stand apart, and the items are disabled.
        QHeaderView* header = Grid()->horizontalHeader();
        const auto clickHeader = [&](int section) {
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(section) + 10, 5));
        };
        clickHeader(0);
        clickHeader(0);  // descending: あお first
        QCOMPARE(words(), QStringLiteral("青 相 愛 藍"));
        ClickCell(3, 1);
        // Row 3 is 愛, between 相 and 藍. Although あお now stands above あい, the words within a reading
        // still run in list order, so down means the same on screen and in the list.
        QTest::keyClick(Grid(), Qt::Key_Down, Qt::AltModifier);
        QCOMPARE(words(), QStringLiteral("青 相 藍 愛"));
        QCOMPARE(listed(), QStringLiteral("相 藍 愛 青"));
        QCOMPARE(Cell(CurrentRow(), 1), QStringLiteral("愛"));
        clickHeader(1);
        QCOMPARE(words(), QStringLiteral("愛 相 藍 青"));
        ClickCell(3, 1);  // 藍, between 相 and 愛 of its reading in the list
        QVERIFY(!up->isEnabled());
        QVERIFY(!down->isEnabled());
        // The key and the action are both tried, and neither may change the list. 藍 has neighbours
        // on both sides there, so it is the sort by words that holds it in place.
        QTest::keyClick(Grid(), Qt::Key_Up, Qt::AltModifier);
        up->trigger();
        QCOMPARE(listed(), QStringLiteral("相 藍 愛 青"));
        QCOMPARE(CurrentRow(), 3);

        // A correction still open goes in first, on its own word, which then moves.
        Load({{u"あい", {u"愛", u"藍"}}}, QStringLiteral("C.DIC"));
        TabStrip1()->setCurrentIndex(1);
        ClickCell(2, 0);
        DoubleClickCell(2, 1);
        TypeText(Text3(), QStringLiteral("哀"));
        // The move finds the editor still open on 藍. The typed 哀 has to be stored first, giving
        // 藍哀, and then that word moves above 愛; moving first could store the text on the wrong
        // entry.
        up->trigger();
        QCOMPARE(listed(), QStringLiteral("藍哀 愛"));
        // The correction and the move are two steps of the history, so they can be undone one
        // after the other.
        QCOMPARE(Form().UndoStack().count(), 2);
        QVERIFY(Text3()->isHidden());
    }

    void aboutBoxAndIconNameTheProgram() {
        QStringList menus;
        for (QAction* a : Form().menuBar()->actions()) menus << a->text();
        QCOMPARE(menus, QStringList({QStringLiteral("ﾌｧｲﾙ(&F)"), QStringLiteral("ﾂｰﾙ(&T)"),
                                     QStringLiteral("ﾍﾙﾌﾟ(&H)")}));
        TriggerMenu("mnuHelpAbout");
        QCOMPARE(dialogs_.messages.size(), 1u);
        QCOMPARE(dialogs_.messages[0].title, QStringLiteral("バージョン情報"));
        // In Japanese: only the names stay as they are.
        const QStringList lines = dialogs_.messages[0].text.split(QChar(13));
        QCOMPARE(lines, (QStringList{QStringLiteral("TAMA辞書エディタ バージョン 1.0.0"),
                                     QStringLiteral("TAMA dictionary tools バージョン ") +
                                         tama::window::VersionText(),
                                     QStringLiteral("© 2026 TAMA dictionary tools の作者"),
                                     QStringLiteral("ライセンス：MIT ライセンス")}));
        // Drawn from the icon built in, not a theme's.
        QVERIFY(!Form().windowIcon().pixmap(32).isNull());
    }

    // Starts the built programs as separate processes without any display. Help and version must
    // still print and end with 0; a start that needs a window, or an unknown option, must end with
    // 1 and a single line of error.
    void helpAndVersionNeedNoDisplay() {
        QProcessEnvironment bare = QProcessEnvironment::systemEnvironment();
        // Two of these name a display and the third chooses Qt's platform plugin. Left in place,
        // the third could let a program start without a screen and the failing cases would not
        // fail. They are removed from a copy, so the test's own environment stays as it is.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            bare.remove(QLatin1String(name));
        struct Run {
            int code;
            QString out;
            QString err;
        };
        const auto run = [&](const QString& program, const QStringList& arguments) {
            QProcess process;
            process.setProcessEnvironment(bare);
            process.start(program, arguments);
            // A program that does not start, or does not end within 20 seconds, gives -1, and one
            // that crashes gives -2. No case expects either, so both show up as a wrong exit code.
            if (!process.waitForFinished(20000)) return Run{-1, {}, {}};
            return Run{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2,
                       QString::fromLocal8Bit(process.readAllStandardOutput()),
                       QString::fromLocal8Bit(process.readAllStandardError())};
        };
        const struct {
            const char* program;
            QStringList arguments;
            int code;
            const char* out;  // a line the output holds
            bool errorLine;   // one line on stderr
        } cases[] = {
            {TAMAEDIT_PROGRAM, {"--help"}, 0, "Usage: tamaedit [options] [FILE.DIC]", false},
            {TAMAEDIT_PROGRAM, {"-h"}, 0, "Usage: tamaedit [options] [FILE.DIC]", false},
            {TAMAEDIT_PROGRAM, {"--version"}, 0, "tamaedit 1.0.0", false},
            {TAMAEDIT_PROGRAM, {"--version"}, 0, "Licence: MIT", false},
            {TAMACONV_PROGRAM, {"--help"}, 0, "Usage: tamaconv [options] [DIR]", false},
            {TAMACONV_PROGRAM, {"--version"}, 0, "Licence: MIT", false},
            {TAMAEDIT_PROGRAM, {}, 1, "", true},
            {TAMAEDIT_PROGRAM, {"TAMA.DIC"}, 1, "", true},
            // After "--", "--help" is a file's name: there is no display to open it on.
            {TAMAEDIT_PROGRAM, {"--", "--help"}, 1, "", true},
            {TAMAEDIT_PROGRAM, {"--no-such-option"}, 1, "", true},
            {TAMACONV_PROGRAM, {}, 1, "", true},
        };
        for (const auto& c : cases) {
            const QString what =
                QFileInfo(QString::fromUtf8(c.program)).fileName() + u' ' + c.arguments.join(u' ');
            const Run result = run(QString::fromUtf8(c.program), c.arguments);
            QVERIFY2(result.code == c.code, qPrintable(what + u' ' + result.err));
            // The text must match a whole line of the output, not a part of one. An empty string
            // in the table means that there is no line to look for.
            if (*c.out != '\0')
                QVERIFY2(result.out.split(u'\n').contains(QString::fromUtf8(c.out)),
                         qPrintable(what + u' ' + result.out));
            if (c.errorLine) {
                // One line feed on the error stream stands for one line of message. Standard
                // output must stay empty, so that a caller that reads it does not take an error
                // for a result.
                QVERIFY2(result.err.count(u'\n') == 1 && result.out.isEmpty(),
                         qPrintable(what + u' ' + result.err));
                QVERIFY(!result.err.contains(QStringLiteral("Usage")));
            }
        }
    }
};

// Creates the application object and runs the test slots. The include after it brings in the code
// that Qt's moc generates for the class; it is needed because a class with Q_OBJECT is defined in
// this source file and not in a header.
QTEST_MAIN(TestFrmMain)
#include "tst_frmmain.moc"
