// VYX Studio driven as people use it: open the demo scripts, turn a word's
// control, undo and redo, edit faster than it renders, open broken files.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QUndoStack>
#include <QtEndian>
#include <QtTest>
#include <cstring>
#include <optional>

#include "demos/own_engine.h"
#include "document.h"
#include "engine/vyx.h"
#include "image_input.h"
#include "scoped_environment.h"
#include "script_files.h"
#include "studio_window.h"

namespace {

using studio::Document;
using studio::StudioWindow;

// Joins a file name to the demo folder of the source tree.
QString DemoPath(const char* name) { return QStringLiteral(VYX_SOURCE_DIR "/demos/data/") + QLatin1String(name); }

// Whole file as bytes. A missing file and an empty file both give an empty vector.
std::vector<uint8_t> ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    return {bytes.begin(), bytes.end()};
}

// Waits until the window shows the newest render and the worker is idle, so
// that the test thread may then use the library itself.
bool WaitForNewest(StudioWindow& w) {
    // All three conditions must hold at once: an idle worker, the shown render number equal to the
    // last one requested, and a non-null image. qWaitFor runs events for up to 60000 ms and gives
    // false on timeout.
    return QTest::qWaitFor(
        [&] { return w.renderer().idle() && w.shownRender() == w.renderer().lastRequested() && !w.image().isNull(); },
        60000);
}

// The library's own rendering of a script, as the engine's pixel bytes.
std::vector<uint8_t> LibraryRender(const std::vector<uint8_t>& vys) {
    // Renders on the process-wide engine, between Initialize and Finish. The header gives the
    // width and height for the buffer, and a failed header read or load returns an empty vector.
    // When VYX_InitBuffers does not return 1, the zero-filled buffer comes back with no script
    // run.
    VYX_Initialize();
    vyx_script_header header{};
    if (!VYX_ReadScriptHeaderFromMemory(vys.data(), &header) || !VYX_LoadScriptFromMemory(vys.data())) return {};
    std::vector<uint8_t> pixels(static_cast<size_t>(header.width) * header.height * 4);
    if (VYX_InitBuffers() == 1) VYX_ExecuteScript(pixels.data());
    VYX_Finish();
    return pixels;
}

// On an encoding error the message is printed with qWarning, and whatever vys holds is returned
// for the caller to use.
std::vector<uint8_t> DocumentBytes(const Document& doc) {
    std::vector<uint8_t> vys;
    std::string error;
    if (!studio::DocumentVys(doc, vys, error)) qWarning("%s", error.c_str());
    return vys;
}

// Blue, green and red of every pixel shown equal those the library rendered.
bool ShowsPixels(const QImage& image, const std::vector<uint8_t>& pixels) {
    // Sizes must agree first: a 64 x 48 image needs 64 * 48 * 4 = 12288 bytes. Each scan line is
    // then read as 32-bit pixels, so the shown image must use 32 bits per pixel.
    if (static_cast<size_t>(image.width()) * image.height() * 4 != pixels.size()) return false;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            uint32_t p;
            std::memcpy(&p, pixels.data() + (static_cast<size_t>(y) * image.width() + x) * 4, 4);
            // Only the low three bytes of each pixel are compared, so the top byte on either side
            // never affects the match.
            if ((row[x] & 0xFFFFFF) != (p & 0xFFFFFF)) return false;
        }
    }
    return true;
}

bool ShowsLibraryRendering(StudioWindow& w) {
    // Waiting comes first, so the test thread uses the library only while the window's worker is
    // idle.
    return WaitForNewest(w) && ShowsPixels(w.image(), LibraryRender(DocumentBytes(w.document())));
}

// The Edit menu's Add Effect.
QAction* AddEffectAction(StudioWindow& w) {
    // The action is found by its Ctrl+T shortcut; when no action has it, the result is null.
    for (QAction* a : w.findChildren<QAction*>()) {
        if (a->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_T)) return a;
    }
    return nullptr;
}

}  // namespace

// The temporary folder is shared by the whole class, while each test builds its own window.
class StudioTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // The organization name is set and QStandardPaths is put into test mode, so any settings
        // or standard paths the window uses land in test locations.
        QCoreApplication::setOrganizationName(QStringLiteral("VYX-tests"));
        QVERIFY(dir_.isValid());
        QStandardPaths::setTestModeEnabled(true);
    }

    // One data row per demo script, named after its file, so a failure names the script.
    void demoScriptsPreviewAsTheLibraryRendersThem_data() {
        QTest::addColumn<QString>("name");
        for (const char* name : {"bricks2.vys", "cords.vys", "ground3.vys", "inside_the_robot.vys", "molecular2.vys",
                                 "volumetric.vys"}) {
            QTest::newRow(name) << QString::fromLatin1(name);
        }
    }
    void demoScriptsPreviewAsTheLibraryRendersThem() {
        QFETCH(QString, name);
        StudioWindow w;
        // The row's name is turned back into Latin-1 for DemoPath.
        QVERIFY(w.openFile(DemoPath(name.toLatin1().constData())));
        QVERIFY(WaitForNewest(w));
        const std::vector<uint8_t> original = ReadFile(DemoPath(name.toLatin1().constData()));
        // The preview is compared with the library's render of the file on disk, not with the
        // studio's own encoding of it.
        QVERIFY(ShowsPixels(w.image(), LibraryRender(original)));
        // Saved unchanged, the script keeps its records, its bytes and its image.
        const QString saved = dir_.filePath(name);
        QVERIFY(w.saveTo(saved));
        QVERIFY(!w.isWindowModified());
        Document reloaded;
        std::string error;
        QVERIFY(studio::DocumentFromVys(ReadFile(saved), reloaded, error));
        QCOMPARE(reloaded, w.document());
        QCOMPARE(LibraryRender(ReadFile(saved)), LibraryRender(original));
        // The saved file must equal the original byte for byte, not only decode to the same
        // records.
        QCOMPARE(ReadFile(saved), original);
        // The file is what the compiler makes of the script text the studio saves.
        QVERIFY(w.saveTextTo(dir_.filePath(name + ".txt")));
        std::vector<uint8_t> compiled;
        // The saved text is compiled into a new file with the tool's compiler; that file must
        // equal the saved script.
        QVERIFY(vyx::tool::CompileScriptFile(dir_.filePath(name + ".txt").toStdString(),
                                             dir_.filePath(name + ".compiled").toStdString(), error));
        QCOMPARE(ReadFile(dir_.filePath(name + ".compiled")), ReadFile(saved));
    }

    // A preview the work limit cut short says so in the status bar. The
    // renderer takes its limit from the environment, as the library does.
    void aRunTheWorkLimitCutIsShownIncomplete() {
        // Set only while the window is made, so nothing else reads it.
        std::optional<ScopedEnvironment> limit(std::in_place, "VYX_WORK_LIMIT", "5000");
        StudioWindow w;
        // Resetting the optional destroys the ScopedEnvironment in the middle of the scope, which
        // restores the variable before the script is opened.
        limit.reset();
        QVERIFY(w.openFile(DemoPath("cords.vys")));
        QVERIFY(WaitForNewest(w));
        // QTRY keeps polling with the event loop running, up to its default timeout, until the
        // status bar shows the message.
        QTRY_VERIFY(w.statusBar()->currentMessage().startsWith(QStringLiteral("Incomplete: the work limit")));
    }

    // The preview renders on engines of its own: the process-wide engine's
    // script and work limit are neither used nor disturbed.
    void previewLeavesTheProcessWideEngineAlone() {
        // Restore clears the limit and finishes the engine even when a failed QVERIFY returns from
        // the test early.
        struct Restore {
            ~Restore() {
                VYX_SetWorkLimit(0);
                VYX_Finish();
            }
        } restore;
        VYX_Initialize();
        QVERIFY(VYX_AddEffect(29, 0));
        // A limit of 1 on the process-wide engine; the preview must still come out complete.
        VYX_SetWorkLimit(1);
        StudioWindow w;
        QVERIFY(w.openFile(DemoPath("cords.vys")));
        QVERIFY(WaitForNewest(w));
        QVERIFY2(!w.statusBar()->currentMessage().startsWith(QStringLiteral("Incomplete")),
                 qPrintable(w.statusBar()->currentMessage()));
        // The effect added above still reads 29 after the preview.
        QCOMPARE(VYX_GetEffectValue(0, 1), 29);
    }

    // What the renderer cannot render is named with the engine's reason.
    void renderFailuresGiveTheEnginesReason() {
        const std::vector<uint8_t> demo = ReadFile(DemoPath("cords.vys"));
        // Buffers of 20000 x 20000 for 256 layers: more than a machine holds.
        std::vector<uint8_t> huge = demo;
        for (const auto& [offset, value] : {std::pair{16, 20000}, {20, 20000}, {92, 256}}) {
            // Writes each value into the copy as a 32-bit little-endian integer at the given byte
            // offset.
            qToLittleEndian<int32_t>(value, huge.data() + offset);
        }
        // 20004 * 20004 * 4 = 1600640064 bytes per buffer. When the machine's memory divided by
        // 258 exceeds that, the buffers may fit, so the case is skipped.
        if (vyxdemos::MachineMemoryBytes() / 258 > int64_t{20004} * 20004 * 4) QSKIP("this machine holds the buffers");
        const struct {
            std::vector<uint8_t> script;
            QString message;
        } cases[] = {
            {{demo.begin(), demo.begin() + 120},
             QStringLiteral("The engine does not load this script: the script ends at byte 120, inside ")},
            {huge, QStringLiteral("Not rendered: the buffers for 20000 x 20000 with 256 layers and the script take ")},
        };
        // A Renderer used on its own, with no window.
        studio::Renderer renderer;
        // The failures come from the renderer's thread, queued to this one.
        QObject receiver;
        // Pairs of request number and message, as the failed signal delivers them.
        std::vector<std::pair<quint64, QString>> failures;
        connect(&renderer, &studio::Renderer::failed, &receiver,
                [&](quint64 number, const QString& message) { failures.emplace_back(number, message); });
        for (const auto& c : cases) {
            failures.clear();
            // request returns the number of the request, and the failure must carry the same
            // number back.
            const quint64 number = renderer.request(c.script, nullptr);
            QTRY_VERIFY_WITH_TIMEOUT(!failures.empty(), 60000);
            QCOMPARE(failures.size(), 1u);
            QCOMPARE(failures[0].first, number);
            QVERIFY2(failures[0].second.startsWith(c.message), qPrintable(failures[0].second));
        }
    }

    // The word controls are named "w" followed by the word's index, with suffixes such as
    // "-choice" and "-reset" for their extra widgets.
    void aWordControlChangesTheImageAndTheSavedFile() {
        StudioWindow w;
        QVERIFY(w.openFile(DemoPath("cords.vys")));
        QVERIFY(WaitForNewest(w));
        const QImage before = w.image();
        w.selectRecord(0);
        auto* roughness = w.findChild<QSpinBox*>(QStringLiteral("w4"));
        QVERIFY(roughness);
        roughness->setFocus();
        roughness->selectAll();
        // The typed text replaces the selection, and Return commits the value as an edit of the
        // document.
        QTest::keyClicks(roughness, QStringLiteral("7"));
        QTest::keyClick(roughness, Qt::Key_Return);
        QCOMPARE(w.document().records[0].words[4], 7);
        QVERIFY(w.isWindowModified());
        // The blend mode through its drop-down, by the name of the mode.
        auto* blend = w.findChild<QComboBox*>(QStringLiteral("w11-choice"));
        QVERIFY(blend);
        QCOMPARE(blend->currentText(), QStringLiteral("0 add"));
        const int difference = blend->findText(QStringLiteral("5 difference"));
        QVERIFY(difference >= 0);
        blend->setCurrentIndex(difference);
        // setCurrentIndex does not emit activated, which Qt emits only for a user's choice.
        // Emitting it here stands for that choice.
        emit blend->activated(difference);
        QCOMPARE(w.document().records[0].words[11], 5);
        // The spin box of word 11 follows the drop-down.
        QCOMPARE(w.findChild<QSpinBox*>(QStringLiteral("w11"))->value(), 5);
        QVERIFY(ShowsLibraryRendering(w));
        // The new words give a different image from the one shown before the edits.
        QVERIFY(w.image() != before);

        const QString saved = dir_.filePath(QStringLiteral("edited.vys"));
        QVERIFY(w.saveTo(saved));
        Document reloaded;
        std::string error;
        QVERIFY(studio::DocumentFromVys(ReadFile(saved), reloaded, error));
        QCOMPARE(reloaded.records[0].words[4], 7);
        QCOMPARE(reloaded.records[0].words[11], 5);
        QVERIFY(ShowsPixels(w.image(), LibraryRender(ReadFile(saved))));

        // A word beyond the effect's clamp is kept as typed, and named.
        w.setWord(0, 9, 5000);
        QCOMPARE(w.document().records[0].words[9], 5000);
        QVERIFY2(w.statusBar()->currentMessage().contains(QLatin1String("x-offset = 5000 is out of range")),
                 qPrintable(w.statusBar()->currentMessage()));
        QVERIFY(ShowsLibraryRendering(w));

        // The reset button goes back to the default.
        QTest::mouseClick(w.findChild<QWidget*>(QStringLiteral("w4-reset")), Qt::LeftButton);
        // The reset button puts word 4 back to 50.
        QCOMPARE(w.document().records[0].words[4], 50);
    }

    void addingAnEffectFindsItByName() {
        StudioWindow w;
        w.newDocument(64, 48);
        // The dialog is modal, so trigger blocks in its event loop. singleShot(0) queues this
        // lambda to run inside that loop.
        QTimer::singleShot(0, this, [] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QTest::keyClicks(dialog->findChild<QLineEdit*>(), QStringLiteral("kalei"));
            auto* tree = dialog->findChild<QTreeWidget*>();
            QList<QTreeWidgetItem*> shown;
            // Walks every item. Only items with a parent are counted, so the category rows
            // themselves never count, and an item counts only when it and its parent are both
            // shown.
            for (QTreeWidgetItemIterator it(tree); *it; ++it) {
                if (!(*it)->isHidden() && (*it)->parent() && !(*it)->parent()->isHidden()) shown.append(*it);
            }
            QCOMPARE(shown.size(), 1);
            // Two spaces separate the effect's name from its number.
            QCOMPARE(shown[0]->text(0), QStringLiteral("kaleidoscope  (49)"));
            QCOMPARE(shown[0]->parent()->text(0), QStringLiteral("Transforms, image layers and blurs"));
            QCOMPARE(shown[0]->toolTip(0), QStringLiteral("mirrored tiles of one region of the picture"));
            tree->setCurrentItem(shown[0]);
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        QAction* add = AddEffectAction(w);
        QVERIFY(add);
        add->trigger();
        QCOMPARE(w.document().records.size(), size_t{1});
        QCOMPARE(w.document().records[0].id(), 49);
        QCOMPARE(w.selectedRecord(), 0);
        // Its words are on the right, each with the control its kind calls for.
        QVERIFY(w.findChild<QSlider*>(QStringLiteral("w5-slider")));
        // The drop-down of word 6 starts at "0 square".
        QCOMPARE(w.findChild<QComboBox*>(QStringLiteral("w6-choice"))->currentText(), QStringLiteral("0 square"));
        QVERIFY(ShowsLibraryRendering(w));
    }

    // From the keyboard alone: type, maybe move with the arrows, Return.
    void addingAnEffectByKeyboard_data() {
        QTest::addColumn<QString>("typed");
        // Keys are kept as ints in the table and cast back to Qt::Key when pressed.
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("added");  // 0: nothing
        QTest::newRow("one match") << QStringLiteral("kalei") << QList<int>{} << 49;
        QTest::newRow("one match of another case") << QStringLiteral("PLASMA") << QList<int>{} << 5;
        // "brush-" matches several effects. Down once picks the first match, which is effect 1;
        // Down three times and Up once end on effect 2.
        QTest::newRow("down to the first match") << QStringLiteral("brush-") << QList<int>{Qt::Key_Down} << 1;
        QTest::newRow("down, down, up") << QStringLiteral("brush-")
                                        << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up} << 2;
        QTest::newRow("several matches, none chosen") << QStringLiteral("brush-") << QList<int>{} << 0;
        QTest::newRow("no match") << QStringLiteral("zzz") << QList<int>{Qt::Key_Down} << 0;
        // Typing x after "kalei" leaves "kaleix", which matches nothing, so Return adds no record.
        QTest::newRow("chosen, then typed past") << QStringLiteral("kalei") << QList<int>{Qt::Key_X} << 0;
    }
    void addingAnEffectByKeyboard() {
        QFETCH(QString, typed);
        QFETCH(QList<int>, keys);
        QFETCH(int, added);
        StudioWindow w;
        w.newDocument(64, 48);
        QTimer::singleShot(0, this, [typed, keys] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            auto* filter = dialog->findChild<QLineEdit*>();
            QTest::keyClicks(filter, typed);
            for (const int key : keys) QTest::keyClick(filter, static_cast<Qt::Key>(key));
            QTest::keyClick(filter, Qt::Key_Return);
            // When Return did not accept, the dialog is still visible. reject ends its modal loop,
            // so trigger returns.
            if (dialog->isVisible()) dialog->reject();
        });
        QAction* add = AddEffectAction(w);
        QVERIFY(add);
        add->trigger();
        // size_t{added != 0} expects one record when an effect was to be added and none otherwise.
        QCOMPARE(w.document().records.size(), size_t{added != 0});
        if (added != 0) QCOMPARE(w.document().records[0].id(), added);
    }

    void undoAndRedoWalkEveryEdit() {
        StudioWindow w;
        QVERIFY(w.openFile(DemoPath("cords.vys")));
        // states[0] is the opened file, and each later entry is the document after one more undo
        // step.
        std::vector<Document> states{w.document()};
        w.selectRecord(1);
        w.setWord(1, 8, 3);
        w.setWord(1, 8, 4);  // the same word again: one step with the edit before
        states.push_back(w.document());
        // The new record goes in after the selected record 1, at index 2, as states[2] shows.
        w.addRecord(29);
        states.push_back(w.document());
        // moveRecord(-1) moves it up one place, to index 1.
        w.moveRecord(-1);
        states.push_back(w.document());
        w.setFlag(1, 1);
        states.push_back(w.document());
        w.setDisabled(0, 1);
        states.push_back(w.document());
        w.duplicateRecord();
        states.push_back(w.document());
        w.removeRecord();
        states.push_back(w.document());
        w.moveRecordTo(0, 2);  // as a drag in the list does
        states.push_back(w.document());
        // The record that was first is now third.
        QCOMPARE(states.back().records[2], states[states.size() - 2].records[0]);
        // One undo command per state after the first: 9 states give 8 commands, since the two
        // edits of word 8 merged into one.
        QCOMPARE(w.undoStack()->count(), static_cast<int>(states.size()) - 1);
        QCOMPARE(states[1].records[1].words[8], 4);
        QCOMPARE(states[2].records[2].id(), 29);
        QCOMPARE(states[3].records[1].id(), 29);

        // Undo walks back to states[0], where the window is no longer marked modified. Redo then
        // walks forward again.
        for (size_t i = states.size() - 1; i > 0; --i) {
            w.undoStack()->undo();
            QCOMPARE(w.document(), states[i - 1]);
        }
        QVERIFY(!w.isWindowModified());
        for (size_t i = 1; i < states.size(); ++i) {
            w.undoStack()->redo();
            QCOMPARE(w.document(), states[i]);
        }
        // The keys, also while a word's box has the focus.
        w.show();
        // Shortcuts only reach an active window, so the window is shown and activated first.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.selectRecord(1);
        auto* radius = w.findChild<QSpinBox*>(QStringLiteral("w8"));
        QVERIFY(radius);
        radius->setFocus();
        radius->selectAll();
        QTest::keyClicks(radius, QStringLiteral("12"));
        QTest::keyClick(radius, Qt::Key_Return);
        QCOMPARE(w.document().records[1].words[8], 12);
        // Ctrl+Z still undoes the document edit while the spin box has focus, and the box then
        // shows the restored value.
        QTest::keyClick(radius, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(w.document(), states.back());
        QCOMPARE(radius->value(), states.back().records[1].words[8]);
        // Ctrl+Shift+Z redoes the edit.
        QTest::keyClick(radius, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(w.document().records[1].words[8], 12);
        QTest::keyClick(radius, Qt::Key_Z, Qt::ControlModifier);
        // The controls show the words of the restored document.
        w.undoStack()->undo();
        w.undoStack()->undo();
        w.selectRecord(2);
        w.undoStack()->redo();
        QVERIFY(ShowsLibraryRendering(w));
    }

    void rapidEditsEndWithTheNewestImage() {
        StudioWindow w;
        QVERIFY(w.openFile(DemoPath("volumetric.vys")));
        int results = 0;
        connect(&w.renderer(), &studio::Renderer::rendered, this, [&] { ++results; });
        // Fifty seeds without the event loop running in between: the worker
        // takes only the newest request waiting, so little work piles up.
        w.selectRecord(0);
        // Fifty calls in a row; the last one sets 50 * 7919 = 395950.
        for (int seed = 1; seed <= 50; ++seed) w.setWord(0, 3, seed * 7919);
        QVERIFY(WaitForNewest(w));
        QCOMPARE(w.document().records[0].words[3], 50 * 7919);
        QVERIFY(ShowsPixels(w.image(), LibraryRender(DocumentBytes(w.document()))));
        // Fewer than 50 results shows that some requests were never rendered.
        QVERIFY(results < 50);
        QCOMPARE(w.findChild<QSpinBox*>(QStringLiteral("w3"))->value(), 50 * 7919);
    }

    void animationFramesPlayAndExport() {
        StudioWindow w;
        QVERIFY(w.openFile(DemoPath("ground3.vys")));
        // The road of the four-button demo: word 9 of record 0 up by 10 a frame.
        w.setAnimation({0, 9, 10, 4, 25});
        w.playAnimation();
        QVERIFY(w.playing());
        // Frames appear one by one as they render; QTRY waits for all four.
        QTRY_COMPARE_WITH_TIMEOUT(w.animationFrames().size(), 4, 60000);
        QVERIFY(QTest::qWaitFor([&] { return w.renderer().idle(); }, 60000));
        const int32_t base = w.document().records[0].words[9];
        for (int k = 0; k < 4; ++k) {
            Document frame = w.document();
            // Frame k holds base + 10 * k; frame 3 holds base + 30.
            frame.records[0].words[9] = base + 10 * k;
            QVERIFY2(ShowsPixels(w.animationFrames()[k], LibraryRender(DocumentBytes(frame))),
                     qPrintable(QString::number(k)));
        }
        // The first two frames differ, so the changing word has a visible effect.
        QVERIFY(w.animationFrames()[0] != w.animationFrames()[1]);

        QSignalSpy exported(&w, &StudioWindow::animationExported);
        const QString folder = dir_.filePath(QStringLiteral("frames"));
        w.exportAnimation(folder);
        // wait returns true once the signal has come, and its first argument tells whether the
        // export succeeded.
        QVERIFY(exported.wait(60000));
        QCOMPARE(exported.takeFirst().at(0).toBool(), true);
        for (int k = 0; k < 4; ++k) {
            vyx::tool::Image png;
            std::string error;
            // Frame files are numbered from 1: frame-0001.png up to frame-0004.png.
            const QString name = QDir(folder).filePath(QStringLiteral("frame-000%1.png").arg(k + 1));
            QVERIFY(vyx::tool::ReadImageFile(name.toStdString(), png, error));
            QVERIFY(ShowsPixels(w.animationFrames()[k], png.pixels));
        }
        const QString webp = dir_.filePath(QStringLiteral("road.webp"));
        w.exportAnimation(webp);
        QVERIFY(exported.wait(60000));
        QCOMPARE(exported.takeFirst().at(0).toBool(), true);
        const std::vector<uint8_t> file = ReadFile(webp);
        QVERIFY(file.size() > 12);
        // A RIFF container: "RIFF" at byte 0 and "WEBP" at byte 8, with the four-byte length field
        // between them.
        QVERIFY(std::memcmp(file.data(), "RIFF", 4) == 0 && std::memcmp(file.data() + 8, "WEBP", 4) == 0);

        // Cut short by the work limit, which the export takes from the
        // environment as the tool does: written all the same, and said to be
        // incomplete.
        QVERIFY(QTest::qWaitFor([&] { return w.renderer().idle(); }, 60000));
        // The variable is set only while the renderer is idle and the export runs, and it is
        // removed once the renderer is idle again.
        qputenv("VYX_WORK_LIMIT", "1");
        const QString cut = dir_.filePath(QStringLiteral("cut.webp"));
        w.exportAnimation(cut);
        QVERIFY(exported.wait(60000));
        QVERIFY(QTest::qWaitFor([&] { return w.renderer().idle(); }, 60000));
        qunsetenv("VYX_WORK_LIMIT");
        QCOMPARE(exported.takeFirst().at(0).toBool(), true);
        QVERIFY(QFile::exists(cut));
        // The limit of 1 cuts every frame, so the message counts all 4 of 4 frames.
        QVERIFY2(w.lastMessage().contains(QLatin1String("work limit cut 4 of 4 frames")), qPrintable(w.lastMessage()));
        QVERIFY2(w.lastMessage().contains(QLatin1String("the script, frame 1")), qPrintable(w.lastMessage()));

        // A word the record does not have: a message, nothing written.
        w.setAnimation({0, 40, 1, 2, 25});
        w.exportAnimation(dir_.filePath(QStringLiteral("none.webp")));
        QCOMPARE(exported.size(), 1);
        QCOMPARE(exported.takeFirst().at(0).toBool(), false);
        QVERIFY2(w.lastMessage().contains(QLatin1String("words 3 to")), qPrintable(w.lastMessage()));
        QVERIFY(!QFile::exists(dir_.filePath(QStringLiteral("none.webp"))));
        // The failed export may leave a message box open; it is closed when one exists.
        if (auto* box = w.findChild<QMessageBox*>()) box->close();

        // An edit makes the frames stale: playing stops and they go.
        w.setAnimation({0, 9, 10, 4, 25});
        w.playAnimation();
        // An edit while the animation plays stops playing and clears the frames.
        w.setWord(0, 3, 77);
        QVERIFY(!w.playing());
        QVERIFY(w.animationFrames().isEmpty());
    }

    void brokenScriptsGiveAMessageAndKeepTheDocument() {
        StudioWindow w;
        QVERIFY(w.openFile(DemoPath("cords.vys")));
        // The edit marks the window modified, and every failed open must keep this edited document
        // and that mark.
        w.setWord(0, 4, 9);
        const Document edited = w.document();
        const std::vector<uint8_t> demo = ReadFile(DemoPath("cords.vys"));
        const struct {
            const char* file;
            QByteArray content;
            const char* message;
        } cases[] = {
            {"broken.txt", "width 8\nheight 8\neffect brush-strok\n", "broken.txt:3: unknown effect 'brush-strok'"},
            {"cut.vys", QByteArray(reinterpret_cast<const char*>(demo.data()), 120),
             "cut.vys: the script ends at byte 120, inside record 0"},
            {"missing.vys", QByteArray(), "cannot read the file"},
        };
        for (const auto& c : cases) {
            const QString path = dir_.filePath(QLatin1String(c.file));
            // A null content means no file is written, which leaves missing.vys absent.
            if (!c.content.isNull()) {
                QFile f(path);
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write(c.content);
            }
            QVERIFY(!w.openFile(path));
            QVERIFY2(w.lastMessage().contains(QLatin1String(c.message)), qPrintable(w.lastMessage()));
            auto* box = w.findChild<QMessageBox*>();
            QVERIFY(box && box->isVisible());
            QVERIFY(box->text().contains(QLatin1String(c.message)));
            box->close();
            // Deferred deletions are run now, so a box scheduled for deletion is gone before the
            // next case looks for one with findChild.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCOMPARE(w.document(), edited);
            QVERIFY(w.isWindowModified());
        }
    }

    void exportWritesTheToolsFormats() {
        StudioWindow w;
        QVERIFY(w.openFile(DemoPath("molecular2.vys")));
        QVERIFY(WaitForNewest(w));
        // Reference pixels rendered by the library from the document's own bytes.
        const std::vector<uint8_t> pixels = LibraryRender(DocumentBytes(w.document()));
        // BMP through the library's writer, byte for byte.
        const QString bmp = dir_.filePath(QStringLiteral("out.bmp")), ref = dir_.filePath(QStringLiteral("ref.bmp"));
        QVERIFY(w.exportImageTo(bmp));
        // The library writes a BMP from the same pixels, and the studio's export must match that
        // file byte for byte.
        QVERIFY(VYX_SaveBMPImage(ref.toLocal8Bit().constData(), pixels.data(), w.image().width(), w.image().height()));
        QCOMPARE(ReadFile(bmp), ReadFile(ref));
        // PNG, lossless.
        const QString png = dir_.filePath(QStringLiteral("out.png"));
        QVERIFY(w.exportImageTo(png));
        vyx::tool::Image read;
        std::string error;
        QVERIFY(vyx::tool::ReadImageFile(png.toStdString(), read, error));
        QVERIFY(ShowsPixels(w.image(), read.pixels));
        QVERIFY(w.exportImageTo(dir_.filePath(QStringLiteral("out.jpg"))));
        // A GIF export fails, and the message names the format.
        QVERIFY(!w.exportImageTo(dir_.filePath(QStringLiteral("out.gif"))));
        QVERIFY(w.lastMessage().contains(QLatin1String("gif")));
        if (auto* box = w.findChild<QMessageBox*>()) box->close();
    }

    void viewsTileAndZoom() {
        StudioWindow w;
        QVERIFY(w.openFile(DemoPath("bricks2.vys")));
        QVERIFY(WaitForNewest(w));
        auto* preview = w.findChild<QLabel*>(QStringLiteral("preview"));
        QVERIFY(preview);
        w.setZoom(studio::Zoom::One);
        // At Zoom::One the pixmap has the image's exact size.
        QCOMPARE(preview->pixmap().size(), w.image().size());
        w.setTiled(true);
        // Tiling lays out 2 x 2 copies, doubling both sides. The bottom-right copy must equal the
        // image itself.
        QCOMPARE(preview->pixmap().size(), w.image().size() * 2);
        const QImage tiled = preview->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(tiled.copy(w.image().width(), w.image().height(), w.image().width(), w.image().height()),
                 w.image());
        w.setZoom(studio::Zoom::Two);
        // Tiled at Zoom::Two, each side is 2 * 2 = 4 times the image's; a 100 x 80 image would
        // give 400 x 320.
        QCOMPARE(preview->pixmap().size(), w.image().size() * 4);
    }

    void aPhotoUnderneathSetsTheSize() {
        StudioWindow w;
        QVERIFY(w.openFile(DemoPath("ground3.vys")));
        QVERIFY(w.setPhoto(DemoPath("flower.jpg")));
        QVERIFY(WaitForNewest(w));
        int32_t width = 0, height = 0;
        QVERIFY(VYX_GetJPGImageDimensions(DemoPath("flower.jpg").toLocal8Bit().constData(), &width, &height));
        // With a photo underneath, the image takes the photo's JPEG size instead of the script's.
        QCOMPARE(w.image().size(), QSize(width, height));
        // As `vyx apply` would: the script run over the decoded photo.
        vyx::tool::Image photo;
        std::string error;
        QVERIFY(vyx::tool::ReadImageFile(DemoPath("flower.jpg").toStdString(), photo, error));
        VYX_Initialize();
        const std::vector<uint8_t> vys = DocumentBytes(w.document());
        QVERIFY(VYX_LoadScriptFromMemory(vys.data()));
        // The script runs over the decoded photo's pixels in place; the window must show the same
        // pixels.
        QVERIFY(VYX_ExecuteScriptOnImage(photo.pixels.data(), width, height));
        VYX_Finish();
        QVERIFY(ShowsPixels(w.image(), photo.pixels));
        // A path that does not exist is refused.
        QVERIFY(!w.setPhoto(dir_.filePath(QStringLiteral("no-photo.jpg"))));
        if (auto* box = w.findChild<QMessageBox*>()) box->close();
    }

private:
    // Created once for the whole class; initTestCase checks that it is valid.
    QTemporaryDir dir_;
};

// QTEST_MAIN makes the application object and runs each private slot, feeding the _data rows to
// their tests.
QTEST_MAIN(StudioTest)
#include "studio_test.moc"
