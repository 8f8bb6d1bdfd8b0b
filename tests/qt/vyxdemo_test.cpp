// Vyxdemo's buttons, clicked in a fresh current directory. Each output file
// is compared with the one the same library calls make here.
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <vector>

#include "built_in_script.h"
#include "engine/vyx.h"
#include "examples_form.h"

namespace {

// Directory of the demo data kept with the sources. Tests copy files from here into the temporary
// current directory, so each button finds its input by a bare relative name.
const QString kData = QStringLiteral(VYX_SOURCE_DIR "/demos/data/");

// One message box the form asked to show. The form passes it to the callback given in init, so the
// test records it and no dialog opens.
struct Message {
    QMessageBox::Icon icon;
    QString text;
};

// Returns an empty array when the file cannot be opened. A missing output therefore fails isEmpty
// checks and compares unequal to any real render.
QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The library calls of a script rendered at its own size, saved as BMP.
QByteArray RenderedAtScriptSize(const std::function<bool(vyx_script_header*)>& load) {
    // The calls run in the order Initialize, load, InitBuffers, Execute, Save, Finish. The
    // callback runs after Initialize, so it can read the header and change loaded records before
    // execution. If it fails, an empty array comes back and nothing is rendered.
    VYX_Initialize();
    vyx_script_header header{};
    if (!load(&header)) return {};
    // Four bytes per pixel, multiplied in size_t rather than int. For 256 by 256 that is 262144
    // bytes.
    std::vector<uint8_t> pixels(static_cast<size_t>(header.width) * header.height * 4);
    VYX_InitBuffers();
    VYX_ExecuteScript(pixels.data());
    // The reference is written in the same current directory as the form's output, under a name no
    // button writes, and then read back as bytes.
    VYX_SaveBMPImage("expected.bmp", pixels.data(), header.width, header.height);
    VYX_Finish();
    return FileBytes(QStringLiteral("expected.bmp"));
}

// Loading counts as a success only when the header reads and the loader returns 1.
QByteArray RenderedFromFile(const char* script) {
    return RenderedAtScriptSize([script](vyx_script_header* header) {
        return VYX_ReadScriptHeaderFromFile(script, header) && VYX_LoadScriptFromFile(script) == 1;
    });
}

// Records each "Frame: n" caption of a button as it is painted.
class CaptionRecorder : public QObject {
public:
    // Installs itself as an event filter on the one button it records. Its captions list is read
    // after the click returns.
    explicit CaptionRecorder(QPushButton* button) : button_(button) { button->installEventFilter(this); }
    QStringList captions;

protected:
    // Sees every event of the button and keeps only Paint events whose caption starts with
    // "Frame". A repaint with the same caption as the last one kept is dropped, so each frame
    // appears once. Returning false lets the paint go ahead.
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QString text = button_->text();
        if (watched == button_ && event->type() == QEvent::Paint && text.startsWith(QLatin1String("Frame"))) {
            if (captions.isEmpty() || captions.last() != text) captions << text;
        }
        return false;
    }

private:
    QPushButton* button_;
};

}  // namespace

class VyxdemoTest : public QObject {
    Q_OBJECT

private slots:
    // Each test gets a new temporary directory as its current directory and a new form whose
    // message callback appends to messages_. Files and messages from earlier tests therefore do
    // not carry over.
    void init() {
        dir_.reset(new QTemporaryDir);
        QVERIFY(dir_->isValid());
        QVERIFY(QDir::setCurrent(dir_->path()));
        messages_.clear();
        form_.reset(new vyxdemo::ExamplesForm(
            [this](QMessageBox::Icon icon, const QString& text) { messages_.push_back({icon, text}); }));
        form_->show();
        // Clicks and paint events need a visible window, so the test waits until the form is
        // exposed.
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    }

    // The form goes first, then the current directory moves out of the temporary directory before
    // that directory is deleted.
    void cleanup() {
        form_.reset();
        QDir::setCurrent(QDir::tempPath());
        dir_.reset();
    }

    // Buttons are found by object names Button1 to Button4 and must run top to bottom: each y must
    // exceed the one before, starting from -1.
    void formHasTheFourButtonsInOrder() {
        QCOMPARE(form_->windowTitle(), QStringLiteral("Examples"));
        const QStringList captions{"Execute Script From File", "Execute Script From Memory", "Generate Animation",
                                   "Execute Script On Image"};
        int previousY = -1;
        for (int i = 0; i < 4; ++i) {
            auto* button = form_->findChild<QPushButton*>(QStringLiteral("Button%1").arg(i + 1));
            QVERIFY(button);
            QCOMPARE(button->text(), captions[i]);
            QVERIFY(button->y() > previousY);
            previousY = button->y();
        }
    }

    void versionTextOfTheLibraryIsTwoPointFive() {
        QCOMPARE(vyxdemo::VersionText(VYX_GetVersion()), QStringLiteral("2.5"));
        QCOMPARE(vyxdemo::VersionText(0x00332E36), QStringLiteral("3.6"));
        QCOMPARE(vyxdemo::VersionText(0), QStringLiteral("-48.-48"));
    }

    // A missing script is "File not found."; a file that is no script says so.
    void eachFileButtonWithoutItsScriptSaysWhy() {
        // Each file button's number, paired with the script name that button opens.
        const std::pair<int, const char*> buttons[] = {
            {1, "inside_the_robot.vys"}, {3, "ground3.vys"}, {4, "molecular2.vys"}};
        for (const auto& [i, script] : buttons) {
            click(i);
            expectOnly(QMessageBox::Warning, "File not found.");
            messages_.clear();
        }
        // Failed clicks must leave the directory empty, with no output or partial file.
        QCOMPARE(QDir().entryList(QDir::Files), QStringList());
        // Second pass: a file with the right name but wrong contents, so the failure moves from
        // opening the file to checking its header.
        for (const auto& [i, script] : buttons) {
            QFile junk(QString::fromLatin1(script));
            QVERIFY(junk.open(QIODevice::WriteOnly));
            junk.write("not a script at all");
            junk.close();
            click(i);
            expectOnly(QMessageBox::Warning,
                       qPrintable(QStringLiteral("\"%1\" could not be read: not a VYX script: it does not start with a "
                                                 "\"VYS2\" header.")
                                      .arg(QLatin1String(script))));
            messages_.clear();
        }
    }

    void scriptFromFileWritesItsPicture() {
        copyData({"inside_the_robot.vys"});
        click(1);
        expectOnly(QMessageBox::Information, "\"output_file.bmp\" was successfully generated.");
        const QByteArray written = FileBytes("output_file.bmp");
        QVERIFY(!written.isEmpty());
        QVERIFY(written == RenderedFromFile("inside_the_robot.vys"));
    }

    void pictureTheWorkLimitCutIsNoSuccess() {
        copyData({"inside_the_robot.vys"});
        // A limit of 5000 stops rendering early. It is set back to 0 right after the click, before
        // any check that could end the test, so the limit does not carry into later tests.
        VYX_SetWorkLimit(5000);
        click(1);
        VYX_SetWorkLimit(0);
        expectOnly(QMessageBox::Warning,
                   "\"output_file.bmp\" was generated, but the work limit stopped record 0 (effect 42) before it "
                   "finished, so the picture is incomplete. Set VYX_WORK_LIMIT to a higher count, or to none, to "
                   "finish it.");
        // The incomplete picture is still written, even though the report is a warning.
        QVERIFY(QFile::exists("output_file.bmp"));
    }

    void unloadableScriptIsReportedNotSaved() {
        // A header that reads but records that do not load.
        QByteArray script = FileBytes(kData + "inside_the_robot.vys");
        // Dropping the last 8 bytes leaves the header readable but cuts the final record short.
        // The expected message therefore names the shortened size as the byte where the script
        // ends.
        script.truncate(script.size() - 8);
        QFile out("inside_the_robot.vys");
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(script);
        out.close();
        click(1);
        QCOMPARE(messages_.size(), 1u);
        QCOMPARE(messages_[0].icon, QMessageBox::Warning);
        const QString why = QStringLiteral(
                                "\"inside_the_robot.vys\" could not be rendered: the script ends at byte %1, "
                                "inside record ")
                                .arg(script.size());
        // Only the start of the text is pinned. The record details that follow are not compared.
        QVERIFY2(messages_[0].text.startsWith(why), qPrintable(messages_[0].text));
        // A render that fails must not save an output file.
        QVERIFY(!QFile::exists("output_file.bmp"));
    }

    void builtInScriptLoadsAsTabled() {
        const std::span<const uint8_t> script = vyxdemo::BuiltInScript();
        // The built-in script must be exactly 408 bytes. Its header fields and every word of its
        // nine records are then checked against fixed values.
        QCOMPARE(script.size(), size_t{408});
        VYX_Initialize();
        vyx_script_header header{};
        QVERIFY(VYX_ReadScriptHeaderFromMemory(script.data(), &header));
        QCOMPARE(header.header_size, 92);
        QCOMPARE(header.version, 200);
        QCOMPARE(header.record_count, 9);
        QCOMPARE(header.width, 256);
        QCOMPARE(header.height, 256);
        QCOMPARE(header.default_flag, 1);
        QCOMPARE(VYX_LoadScriptFromMemory(script.data()), uint8_t{1});
        // Each inner list holds one record's words in order. Records are indexed from 0 but words
        // from 1, hence w + 1 below.
        const std::vector<std::vector<int32_t>> records{
            {1, 0, 29886, 433, 44, 198, 1, 255, 172, 59, 255, 0, 0, 0, 1, 1, 50, 1},
            {1, 0, 26761, 866, 36, 173, 1, 255, 143, 45, 255, 0, 0, 0, 1, 1, 50, 1},
            {6, 0, 216, 3, 3, 28765, 0},
            {7, 0, 0, 7},
            {25, 0, 1},
            {39, 0, 21963, 37, 3},
            {23, 0, 12, 237, 66, 0, 77},
            {9, 0, 131},
            {10, 0, 157, 162, 151},
        };
        for (int r = 0; r < 9; ++r) {
            for (size_t w = 0; w < records[r].size(); ++w) {
                QCOMPARE(VYX_GetEffectValue(r, static_cast<int32_t>(w + 1)), records[r][w]);
            }
        }
        VYX_Finish();
    }

    void scriptFromMemoryNeedsNoFiles() {
        click(2);
        expectOnly(QMessageBox::Information, "\"output_memory.bmp\" was successfully generated.");
        const uint8_t* script = vyxdemo::BuiltInScript().data();
        const QByteArray expected = RenderedAtScriptSize([script](vyx_script_header* header) {
            return VYX_ReadScriptHeaderFromMemory(script, header) && VYX_LoadScriptFromMemory(script) == 1;
        });
        // A 54-byte header plus 4 bytes per pixel: 54 + 256*256*4 = 262198 bytes.
        QCOMPARE(FileBytes("output_memory.bmp").size(), 54 + 256 * 256 * 4);
        QVERIFY(FileBytes("output_memory.bmp") == expected);
    }

    void animationShowsEachFrameAndWritesTwentyFiveFiles() {
        copyData({"ground3.vys"});
        auto* button = form_->findChild<QPushButton*>("Button3");
        // The recorder is attached before the click because the frames are painted while the click
        // is being handled. Once click returns, the caption is back to normal.
        CaptionRecorder recorder(button);
        click(3);
        QStringList expectedCaptions;
        for (int n = 1; n <= 25; ++n) expectedCaptions << QStringLiteral("Frame: %1").arg(n);
        // Exactly 25 distinct captions, Frame: 1 to Frame: 25, in that order.
        QCOMPARE(recorder.captions, expectedCaptions);
        QCOMPARE(button->text(), QStringLiteral("Generate Animation"));
        expectOnly(QMessageBox::Information, "Animation was successfully generated.");

        QStringList expectedFiles{"ground3.vys"};
        // Frame numbers are zero-padded to two digits (output01.bmp to output25.bmp). The list is
        // sorted to match the name-sorted directory listing.
        for (int n = 1; n <= 25; ++n) expectedFiles << QStringLiteral("output%1.bmp").arg(n, 2, 10, QLatin1Char('0'));
        expectedFiles.sort();
        QCOMPARE(QDir().entryList(QDir::Files, QDir::Name), expectedFiles);

        // Frame n is rendered with word 9 of the first record raised by 10 (n - 1) times.
        for (int n : {1, 2, 13, 25}) {
            const QByteArray expected = RenderedAtScriptSize([n](vyx_script_header* header) {
                if (!VYX_ReadScriptHeaderFromFile("ground3.vys", header) || VYX_LoadScriptFromFile("ground3.vys") != 1) {
                    return false;
                }
                // For frame 13 this adds 10*12 = 120 to word 9 of record 0. Frame 1 adds nothing.
                VYX_SetEffectValue(0, 9, VYX_GetEffectValue(0, 9) + 10 * (n - 1));
                return true;
            });
            QVERIFY2(FileBytes(QStringLiteral("output%1.bmp").arg(n, 2, 10, QLatin1Char('0'))) == expected,
                     qPrintable(QStringLiteral("frame %1").arg(n)));
        }
        // The frames differ: the animated word moves the picture.
        QVERIFY(FileBytes("output01.bmp") != FileBytes("output02.bmp"));
    }

    void scriptOnImageKeepsThePhotoSize() {
        copyData({"molecular2.vys", "flower.jpg"});
        click(4);
        expectOnly(QMessageBox::Information, "\"output_image_file.bmp\" was successfully generated.");

        VYX_Initialize();
        int32_t width = 0;
        int32_t height = 0;
        // The reference is rendered at the photo's own size, read from the JPEG, rather than at
        // the script's size.
        QVERIFY(VYX_GetJPGImageDimensions("flower.jpg", &width, &height));
        QCOMPARE(VYX_LoadScriptFromFile("molecular2.vys"), uint8_t{1});
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
        VYX_LoadJPGImage("flower.jpg", pixels.data());
        VYX_ExecuteScriptOnImage(pixels.data(), width, height);
        VYX_SaveBMPImage("expected.bmp", pixels.data(), width, height);
        VYX_Finish();
        QVERIFY(FileBytes("output_image_file.bmp") == FileBytes("expected.bmp"));
        // For example, a 100 by 80 photo would give 54 + 32000 = 32054 bytes.
        QCOMPARE(FileBytes("expected.bmp").size(), 54 + width * height * 4);
    }

    void scriptOnImageWithoutThePhotoSaysSo() {
        copyData({"molecular2.vys"});
        click(4);
        expectOnly(QMessageBox::Warning,
                   "\"flower.jpg\" could not be read: cannot open the file (No such file or directory).");
        // When the photo cannot be read, the form reports the reason and saves nothing.
        QVERIFY(!QFile::exists("output_image_file.bmp"));
    }

    // A cut-short photo: the JPEG library's warning comes in a box of its own,
    // owned by the form, before the run's report.
    void damagedPhotoShowsTheJpegLibrarysBox() {
        copyData({"molecular2.vys"});
        QFile photo(kData + "flower.jpg");
        QVERIFY(photo.open(QIODevice::ReadOnly));
        QFile cut(QStringLiteral("flower.jpg"));
        QVERIFY(cut.open(QIODevice::WriteOnly));
        cut.write(photo.read(photo.size() / 2));
        cut.close();
        QString caption, text;
        QWidget* owner = nullptr;
        // The zero-delay timer fires inside the modal box's own event loop, which runs during the
        // click. It waits for the box, records its title, text and parent, and accepts it so the
        // click can return.
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY(QApplication::activeModalWidget());
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            caption = box->windowTitle();
            text = box->text();
            owner = box->parentWidget();
            box->accept();
        });
        click(4);
        QCOMPARE(caption, QStringLiteral("JPEG Error"));
        QCOMPARE(text, QStringLiteral("Premature end of JPEG file"));
        // The JPEG box must be parented to the form itself.
        QCOMPARE(owner, form_.get());
        expectOnly(QMessageBox::Information, "\"output_image_file.bmp\" was successfully generated.");
    }

    void failedSaveIsNotReportedAsSuccess() {
        copyData({"inside_the_robot.vys"});
        // A directory at the output path makes the save fail. The test expects a warning with the
        // system's reason, not a success report.
        QVERIFY(QDir().mkdir("output_file.bmp"));  // a folder where the file should go
        click(1);
        expectOnly(QMessageBox::Warning,
                   "\"output_file.bmp\" could not be saved: cannot create the file (Is a directory).");
    }

private:
    // A QVERIFY failure here returns only from click. The failure is still recorded, but the
    // calling test keeps running.
    void click(int button) {
        auto* b = form_->findChild<QPushButton*>(QStringLiteral("Button%1").arg(button));
        QVERIFY(b);
        QTest::mouseClick(b, Qt::LeftButton);
    }

    // Copies each named file from the data directory into the current directory under the same
    // name. A failed copy fails the test.
    void copyData(std::initializer_list<const char*> names) {
        for (const char* name : names) QVERIFY(QFile::copy(kData + name, QString::fromLatin1(name)));
    }

    // Exactly one message must have been recorded, with the given icon and the given UTF-8 text.
    void expectOnly(QMessageBox::Icon icon, const char* text) {
        QCOMPARE(messages_.size(), 1u);
        QCOMPARE(messages_[0].icon, icon);
        QCOMPARE(messages_[0].text, QString::fromUtf8(text));
    }

    // Owns the per-test current directory. It is replaced in init and deleted in cleanup, after
    // the form.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<vyxdemo::ExamplesForm> form_;
    // Filled by the form's message callback. Cleared in init, and by tests between clicks when one
    // test clicks more than once.
    std::vector<Message> messages_;
};

QTEST_MAIN(VyxdemoTest)
#include "vyxdemo_test.moc"
