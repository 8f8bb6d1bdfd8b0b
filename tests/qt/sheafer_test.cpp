// Sheafer's dialog driven through its buttons, with its file and folder
// dialogs and message boxes replaced. Batches run on the dialog's own thread
// and are awaited through the final message.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <vector>

#include "batch_dialog.h"
#include "engine/vyx.h"
#include "scoped_environment.h"

namespace {

// Folder of the demo scripts and photos in the source tree; it ends in a slash, so a file name is
// simply appended, as in kData + "flower.jpg".
const QString kData = QStringLiteral(VYX_SOURCE_DIR "/demos/data/");
// Upper bound in milliseconds for every wait on a batch's final message or on the JPEG library's
// messages: 300000 ms is five minutes.
constexpr int kBatchTimeoutMs = 300000;  // generous for sanitizer builds

// One call of the replaced message prompt, kept so a test can check its icon, caption and text
// after the batch has ended.
struct Message {
    QMessageBox::Icon icon;
    QString caption;
    QString text;
};

// Reads a whole file. A path that cannot be opened gives an empty array, so two unreadable files
// would compare equal.
QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The library reports the JPEG's width and height. When it reports failure, the result is a
// default QSize, which differs from any real size such as QSize(50, 30).
QSize JpegSize(const QString& path) {
    int32_t width = 0;
    int32_t height = 0;
    if (!VYX_GetJPGImageDimensions(QFile::encodeName(path).constData(), &width, &height)) return {};
    return {width, height};
}

// A photo of the given size with a smooth pattern, written through the library.
void WritePhoto(const QString& path, int width, int height) {
    // Four bytes per pixel. The product is taken in size_t, so width times height is not first
    // computed in int; 96 x 40 gives 15360 bytes.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
            // The first two channels ramp across x and y: x = 47 of width 48 gives 47 * 255 / 48 =
            // 249. The third wraps modulo 256 when (x + y) * 2 is cast, and the fourth keeps the
            // vector's zero fill.
            p[0] = static_cast<uint8_t>(x * 255 / width);
            p[1] = static_cast<uint8_t>(y * 255 / height);
            p[2] = static_cast<uint8_t>((x + y) * 2);
        }
    }
    // QVERIFY inside a helper returns only from the helper. The calling test goes on, with the
    // failure already recorded.
    QVERIFY(VYX_SaveJPGImage(QFile::encodeName(path).constData(), pixels.data(), width, height));
}

// The library calls of one photo of a batch, written to expectedPath.
void ExpectedResult(const QString& script, const QString& photo, const QString& expectedPath) {
    // Repeats on the process-wide engine what a batch does to one photo: load the script, decode
    // the JPEG, run the script over its pixels and save. The result is the reference that the
    // batch's output must match byte for byte. Initialize comes first and Finish last.
    VYX_Initialize();
    // The loader's result is compared with uint8_t{1}, so QCOMPARE sees two values of the same
    // type.
    QCOMPARE(VYX_LoadScriptFromFile(QFile::encodeName(script).constData()), uint8_t{1});
    const QByteArray path = QFile::encodeName(photo);
    int32_t width = 0;
    int32_t height = 0;
    QVERIFY(VYX_GetJPGImageDimensions(path.constData(), &width, &height));
    // The buffer is sized from the dimensions just read, four bytes per pixel, before the library
    // fills it.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    VYX_LoadJPGImage(path.constData(), pixels.data());
    VYX_ExecuteScriptOnImage(pixels.data(), width, height);
    VYX_SaveJPGImage(QFile::encodeName(expectedPath).constData(), pixels.data(), width, height);
    VYX_Finish();
}

}  // namespace

// init gives every test a fresh temporary folder and a freshly shown dialog. The dialog's prompts
// return the members below instead of asking a person, so a test sets photosToAdd_,
// scriptToChoose_ or folderToChoose_ before it clicks the button that prompts.
class SheaferTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test. Clearing the answers matters because an empty list or string is what
    // the dialog gets from a cancelled prompt.
    void init() {
        dir_.reset(new QTemporaryDir);
        QVERIFY(dir_->isValid());
        messages_.clear();
        jpegMessages_.clear();
        photosToAdd_.clear();
        scriptToChoose_.clear();
        folderToChoose_.clear();
        sheafer::Prompts prompts;
        // Each lambda captures this and reads the member when it is called, so an answer set after
        // init still reaches the next prompt.
        prompts.choosePhotos = [this](QWidget*) { return photosToAdd_; };
        prompts.chooseScript = [this](QWidget*) { return scriptToChoose_; };
        prompts.chooseFolder = [this](QWidget*) { return folderToChoose_; };
        // Messages captioned "JPEG Error" go to jpegMessages_ and every other one goes to
        // messages_. Waiting on !messages_.empty() therefore ends at the batch's own message and
        // not at one from the library.
        prompts.message = [this](QWidget*, QMessageBox::Icon icon, const QString& caption, const QString& text) {
            (caption == QLatin1String("JPEG Error") ? jpegMessages_ : messages_).push_back({icon, caption, text});
        };
        dialog_.reset(new sheafer::BatchDialog(prompts));
        dialog_->show();
        // QTest's mouse clicks need the buttons on screen, so the test waits until the window is
        // exposed.
        QVERIFY(QTest::qWaitForWindowExposed(dialog_.get()));
    }

    // The dialog is destroyed before the folder. The dialog's destruction waits for the photo at
    // hand, so any file still being written goes into a folder that still exists.
    void cleanup() {
        dialog_.reset();
        dir_.reset();
    }

    // Each button is found by its object name and then checked by its text. The labels are checked
    // as a collection of texts, so their order and object names do not matter.
    void dialogHasEveryControl() {
        QCOMPARE(dialog_->windowTitle(), QStringLiteral("Batch Process Example"));
        const std::pair<const char*, const char*> buttons[] = {
            {"scriptBrowse", "..."}, {"outputBrowse", "..."}, {"addFiles", "Add Files"}, {"remove", "Remove"},
            {"removeAll", "Remove All"}, {"exit", "Exit"}, {"start", "Start"}};
        // When a button is missing, QVERIFY2 prints its name and returns before b is used.
        for (const auto& [name, text] : buttons) {
            auto* b = dialog_->findChild<QPushButton*>(name);
            QVERIFY2(b, name);
            QCOMPARE(b->text(), QString::fromLatin1(text));
        }
        QStringList labels;
        for (auto* label : dialog_->findChildren<QLabel*>()) labels << label->text();
        for (const char* label : {"Input Files List:", "Script File:", "Output Directory:"}) {
            QVERIFY2(labels.contains(QString::fromLatin1(label)), label);
        }
        QVERIFY(edit("scriptEdit")->text().isEmpty());
        QVERIFY(edit("outputEdit")->text().isEmpty());
    }

    // Each press of Start comes after one more input is supplied, so the three warnings come in
    // the order the dialog checks: files, script, output folder. a.jpg is never created, because
    // only a non-empty list is needed here.
    void startWarnsOfEachMissingInputInTurn() {
        click("start");
        photosToAdd_ = {dir_->filePath("a.jpg")};
        click("addFiles");
        click("start");
        scriptToChoose_ = kData + "molecular2.vys";
        click("scriptBrowse");
        click("start");
        // The expected size is 3u, which matches the unsigned size type of the vector.
        QCOMPARE(messages_.size(), 3u);
        const char* texts[] = {"At least one file name should be present in the input files list.",
                               "Please specify a script file.", "Please specify an output directory."};
        for (size_t i = 0; i < 3; ++i) {
            QCOMPARE(messages_[i].icon, QMessageBox::Warning);
            QCOMPARE(messages_[i].caption, QStringLiteral("Warning..."));
            QCOMPARE(messages_[i].text, QString::fromLatin1(texts[i]));
        }
        // None of the warning cases may start the runner.
        QVERIFY(!dialog_->runner().busy());
    }

    void addingAndRemovingLines() {
        // A second Add appends after the first, in the order the prompt returned the paths.
        photosToAdd_ = {"/p/one.jpg", "/p/two.jpg"};
        click("addFiles");
        photosToAdd_ = {"/q/three.jpg"};
        click("addFiles");
        QCOMPARE(dialog_->inputFiles(), QStringList({"/p/one.jpg", "/p/two.jpg", "/q/three.jpg"}));

        auto* list = dialog_->findChild<QListWidget*>("inputList");
        list->clearSelection();
        click("remove");  // nothing selected: nothing goes
        QCOMPARE(dialog_->inputFiles().size(), 3);
        // Row 1 is "/p/two.jpg", the entry that Remove then takes out.
        list->setCurrentRow(1);
        click("remove");
        QCOMPARE(dialog_->inputFiles(), QStringList({"/p/one.jpg", "/q/three.jpg"}));
        photosToAdd_.clear();
        click("addFiles");  // a cancelled dialog adds nothing
        QCOMPARE(dialog_->inputFiles().size(), 2);
        click("removeAll");
        QVERIFY(dialog_->inputFiles().isEmpty());
        click("remove");  // an empty list stays empty
        QVERIFY(dialog_->inputFiles().isEmpty());
    }

    // A separator is added only when the chosen folder has none, so "/tmp/out" becomes "/tmp/out/"
    // and "/tmp/other/" is kept as it is.
    void chosenFolderGetsOneSeparator() {
        folderToChoose_ = "/tmp/out";
        click("outputBrowse");
        QCOMPARE(edit("outputEdit")->text(), QStringLiteral("/tmp/out/"));
        folderToChoose_ = "/tmp/other/";
        click("outputBrowse");
        QCOMPARE(edit("outputEdit")->text(), QStringLiteral("/tmp/other/"));
        folderToChoose_.clear();  // cancelled: the folder stays
        click("outputBrowse");
        QCOMPARE(edit("outputEdit")->text(), QStringLiteral("/tmp/other/"));
    }

    void outputNamesKeepThePhotoNamesWhateverTheirFolder() {
        // OutputPath joins the folder, with exactly one separator, to "output-" and the photo's
        // file name, dropping the photo's own folders. The second call has no trailing slash and
        // still gets one, and the space and upper-case extension are kept.
        QCOMPARE(sheafer::OutputPath("/out/", "/a/b/photo.jpg"), QStringLiteral("/out/output-photo.jpg"));
        QCOMPARE(sheafer::OutputPath("/out", "/c/Other Photo.JPG"), QStringLiteral("/out/output-Other Photo.JPG"));

        // Two photos from different nested folders are expected side by side in one output folder.
        QVERIFY(QDir(dir_->path()).mkpath("first"));
        QVERIFY(QDir(dir_->path()).mkpath("second/deeper"));
        QVERIFY(QDir(dir_->path()).mkpath("out"));
        const QString a = dir_->filePath("first/sunrise.jpg");
        const QString b = dir_->filePath("second/deeper/harbour.jpg");
        WritePhoto(a, 48, 32);
        WritePhoto(b, 40, 40);
        photosToAdd_ = {a, b};
        click("addFiles");
        scriptToChoose_ = kData + "molecular2.vys";
        click("scriptBrowse");
        folderToChoose_ = dir_->filePath("out");
        click("outputBrowse");
        runBatch();
        expectOnly(QMessageBox::Information, "Info", "Batch process complete successfully!");
        // QDir::Name sorts the entries, so harbour comes before sunrise whatever order the batch
        // wrote them in.
        QCOMPARE(QDir(dir_->filePath("out")).entryList(QDir::Files, QDir::Name),
                 QStringList({"output-harbour.jpg", "output-sunrise.jpg"}));
    }

    // A wide photo, a tall photo and the demo photo, so each output's size can be checked against
    // its own input.
    void photosOfDifferentSizesKeepTheirSizes() {
        const QString wide = dir_->filePath("wide.jpg");
        const QString tall = dir_->filePath("tall.jpg");
        WritePhoto(wide, 96, 40);
        WritePhoto(tall, 30, 72);
        const QString script = kData + "inside_the_robot.vys";
        // Typed paths count like browsed ones, and a typed folder gets its separator.
        photosToAdd_ = {wide, tall, kData + "flower.jpg"};
        click("addFiles");
        // Paths typed into the line edits replace the prompts. The folder is typed without a
        // trailing separator.
        QTest::keyClicks(edit("scriptEdit"), script);
        QTest::keyClicks(edit("outputEdit"), dir_->path());
        // The spy is made before Start so that it records every progress signal of the run.
        QSignalSpy progress(&dialog_->runner(), &sheafer::BatchRunner::progress);
        runBatch();
        expectOnly(QMessageBox::Information, "Info", "Batch process complete successfully!");
        QCOMPARE(progress.size(), 3);
        // Each signal carries the number of the photo reached and the total, in order: (1, 3), (2,
        // 3), (3, 3).
        for (int i = 0; i < 3; ++i) QCOMPARE(progress[i], QVariantList({i + 1, 3}));

        QCOMPARE(JpegSize(dir_->filePath("output-wide.jpg")), QSize(96, 40));
        QCOMPARE(JpegSize(dir_->filePath("output-tall.jpg")), QSize(30, 72));
        QCOMPARE(JpegSize(dir_->filePath("output-flower.jpg")), JpegSize(kData + "flower.jpg"));
        // expected.jpg is written again for the second photo, after the first photo's comparison
        // has finished.
        for (const QString& photo : {wide, tall}) {
            const QString expected = dir_->filePath("expected.jpg");
            ExpectedResult(script, photo, expected);
            // OutputPath(dir_->path(), photo) gives the output-wide.jpg or output-tall.jpg that
            // the batch wrote into the typed folder.
            QVERIFY(FileBytes(sheafer::OutputPath(dir_->path(), photo)) == FileBytes(expected));
        }
    }

    // The same photo is listed twice, which makes two entries. The progress window is checked
    // right after Start, while the first photo is in progress.
    void progressWindowCountsThePhotos() {
        const QString photo = dir_->filePath("one.jpg");
        WritePhoto(photo, 32, 32);
        photosToAdd_ = {photo, photo};
        click("addFiles");
        edit("scriptEdit")->setText(kData + "ground3.vys");
        edit("outputEdit")->setText(dir_->path());
        click("start");
        auto* progress = dialog_->findChild<sheafer::ProgressDialog*>();
        QVERIFY(progress);
        QVERIFY(progress->isVisible());
        // The count starts at 1: with two entries the window first reads "Processing file 1 of 2".
        QCOMPARE(progress->text(), QStringLiteral("Processing file 1 of 2"));
        // The window is not modal, so the dialog still takes clicks while it runs. Start is
        // disabled instead, which keeps a second batch from being started.
        QVERIFY(!progress->isModal());
        QVERIFY(!dialog_->findChild<QPushButton*>("start")->isEnabled());
        // The final message marks the end of the batch. By then the progress window is gone and
        // Start is enabled again.
        QTRY_VERIFY_WITH_TIMEOUT(!messages_.empty(), kBatchTimeoutMs);
        QVERIFY(!dialog_->findChild<sheafer::ProgressDialog*>());
        QVERIFY(dialog_->findChild<QPushButton*>("start")->isEnabled());
    }

    // The three entries are junk bytes, a real photo and a path that is never created. The batch
    // goes past the two failures, writes output-good.jpg and names both in one warning.
    void unreadablePhotoIsSkippedAndReported() {
        const QString good = dir_->filePath("good.jpg");
        const QString bad = dir_->filePath("bad.jpg");
        WritePhoto(good, 50, 30);
        QFile junk(bad);
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a photo");
        junk.close();
        const QString missing = dir_->filePath("missing.jpg");
        photosToAdd_ = {bad, good, missing};
        click("addFiles");
        edit("scriptEdit")->setText(kData + "ground3.vys");
        edit("outputEdit")->setText(dir_->path() + "/");
        runBatch();
        QCOMPARE(messages_.size(), 1u);
        QCOMPARE(messages_[0].icon, QMessageBox::Warning);
        QCOMPARE(messages_[0].caption, QStringLiteral("Warning..."));
        // Each photo on a line of its own, with the engine's reason.
        const QStringList lines = messages_[0].text.split('\n');
        // One header line and one line per failed photo, 1 + 2 = 3, in list order with the junk
        // file first.
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], QStringLiteral("2 of 3 files could not be processed:"));
        // Only the start is checked, which leaves any further text of the library's message free.
        QVERIFY2(lines[1].startsWith(bad + ": damaged JPEG: Not a JPEG file"), qPrintable(lines[1]));
        QCOMPARE(lines[2], missing + ": cannot open the file (No such file or directory)");
        QCOMPARE(JpegSize(dir_->filePath("output-good.jpg")), QSize(50, 30));
        // The photo that failed to decode leaves no output file behind.
        QVERIFY(!QFile::exists(dir_->filePath("output-bad.jpg")));
    }

    // The JPEG library's messages reach a box of the dialog's, each once:
    // the cut-short photo's warning and the broken one's error.
    void jpegLibraryMessagesAreShownByTheDialog() {
        const QString good = dir_->filePath("good.jpg");
        WritePhoto(good, 64, 64);
        QFile whole(good);
        QVERIFY(whole.open(QIODevice::ReadOnly));
        const QByteArray bytes = whole.readAll();
        const QString cut = dir_->filePath("cut.jpg");
        QFile cutFile(cut);
        QVERIFY(cutFile.open(QIODevice::WriteOnly));
        // Keeps the first two thirds of a valid file: for 3000 bytes, bytes.left(2000). The
        // library still decodes it with a warning, so output-cut.jpg gets written.
        cutFile.write(bytes.left(bytes.size() * 2 / 3));
        cutFile.close();
        const QString junk = dir_->filePath("junk.jpg");
        QFile junkFile(junk);
        QVERIFY(junkFile.open(QIODevice::WriteOnly));
        junkFile.write("not a photo");
        junkFile.close();
        photosToAdd_ = {cut, junk};
        click("addFiles");
        edit("scriptEdit")->setText(kData + "ground3.vys");
        edit("outputEdit")->setText(dir_->path() + "/");
        runBatch();
        // QTRY keeps checking while the event loop runs. Messages still queued from the batch
        // thread are therefore delivered before the count is judged.
        QTRY_COMPARE_WITH_TIMEOUT(jpegMessages_.size(), 2u, kBatchTimeoutMs);
        QCOMPARE(jpegMessages_[0].caption, QStringLiteral("JPEG Error"));
        // The cut photo comes first in the list, so its warning comes first.
        QCOMPARE(jpegMessages_[0].text, QStringLiteral("Premature end of JPEG file"));
        QVERIFY2(jpegMessages_[1].text.startsWith("Not a JPEG file"), qPrintable(jpegMessages_[1].text));
        QVERIFY(QFile::exists(dir_->filePath("output-cut.jpg")));
    }

    // The engine's reason follows the photo's name, which is not said twice
    // when the reason starts with it.
    void reportNamesEachPhotoOnceBeforeItsReason() {
        // ReportOf is called on an outcome built by hand, with no batch run.
        sheafer::BatchOutcome outcome;
        outcome.scriptLoaded = true;
        outcome.photoCount = 3;
        // The second reason already starts with "/p/gone.jpg", so the report gives that path only
        // once. The first reason does not, so "/p/huge.jpg: " is put in front of it.
        outcome.failed << sheafer::PhotoNote{"/p/huge.jpg", "the image size 9 x 9 is too large"}
                       << sheafer::PhotoNote{"/p/gone.jpg", "/p/gone.jpg: cannot open the file"};
        const sheafer::FinalReport report = sheafer::ReportOf(outcome, "s.vys");
        QCOMPARE(report.icon, QMessageBox::Warning);
        QCOMPARE(report.text,
                 QStringLiteral("2 of 3 files could not be processed:\n/p/huge.jpg: the image size 9 x 9 is "
                                "too large\n/p/gone.jpg: cannot open the file"));
    }

    // The variable is set only around the click on Start. The batch reads it while starting, and
    // nothing the test does later sees it.
    void photoTheWorkLimitCutIsReportedIncomplete() {
        const QString cut = dir_->filePath("cut.jpg");
        WritePhoto(cut, 120, 90);
        photosToAdd_ = {cut};
        click("addFiles");
        edit("scriptEdit")->setText(kData + "inside_the_robot.vys");
        edit("outputEdit")->setText(dir_->path() + "/");
        {
            // The batch's engine takes its limit from the environment, as the library does.
            const ScopedEnvironment limit("VYX_WORK_LIMIT", "5000");
            click("start");
        }
        // A photo cut short by the work limit still gets its output written. The final message is
        // a warning that names where the script stopped, with a hint about the variable.
        QTRY_VERIFY_WITH_TIMEOUT(!messages_.empty(), kBatchTimeoutMs);
        QCOMPARE(messages_.size(), 1u);
        QCOMPARE(messages_[0].icon, QMessageBox::Warning);
        QCOMPARE(messages_[0].text,
                 "1 of 1 files are incomplete:\n" + cut +
                     ": the work limit stopped record 0 (grid-patterns, effect 42) before it finished; the "
                     "image is incomplete\nSet VYX_WORK_LIMIT to a higher count, or to none, to "
                     "finish them.");
        QVERIFY(QFile::exists(dir_->filePath("output-cut.jpg")));
    }

    // The output folder's parent folders do not exist. The warning gives the full output path with
    // the system's reason.
    void unwritableOutputIsReported() {
        const QString photo = dir_->filePath("p.jpg");
        WritePhoto(photo, 20, 20);
        photosToAdd_ = {photo};
        click("addFiles");
        edit("scriptEdit")->setText(kData + "ground3.vys");
        // No separator is typed at the end, yet the expected path below has one before
        // output-p.jpg.
        edit("outputEdit")->setText(dir_->filePath("no/such/folder"));
        runBatch();
        QCOMPARE(messages_.size(), 1u);
        QCOMPARE(messages_[0].icon, QMessageBox::Warning);
        QCOMPARE(messages_[0].text, "1 of 1 files could not be processed:\n" + photo + ": " +
                                        dir_->filePath("no/such/folder/output-p.jpg") +
                                        ": cannot create the file (No such file or directory)");
    }

    // The engine's reason is given: a missing file, or what is wrong inside one.
    void scriptThatDoesNotLoadStopsTheBatch() {
        // One photo and one folder serve three broken scripts in turn. messages_ is cleared before
        // each run, so each check sees only that run's warning.
        const QString photo = dir_->filePath("p.jpg");
        WritePhoto(photo, 20, 20);
        photosToAdd_ = {photo};
        click("addFiles");
        edit("outputEdit")->setText(dir_->path());
        // A real demo script; its first 200 bytes make the cut case.
        const QByteArray demo = FileBytes(kData + "ground3.vys");
        const struct {
            const char* file;
            QByteArray content;
            const char* reason;
        } cases[] = {
            {"none.vys", QByteArray(), "cannot read the file (No such file or directory)"},
            {"cut.vys", demo.left(200), "the script ends at byte 200, inside record "},
            {"photo.vys", FileBytes(photo), "not a VYX script: it does not start with a \"VYS2\" header"},
        };
        for (const auto& c : cases) {
            const QString script = dir_->filePath(c.file);
            // A null QByteArray, not merely an empty one, marks the case with no file, so none.vys
            // stays missing. photo.vys is written with a JPEG's bytes.
            if (!c.content.isNull()) {
                QFile file(script);
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write(c.content);
            }
            edit("scriptEdit")->setText(script);
            messages_.clear();
            runBatch();
            QCOMPARE(messages_.size(), 1u);
            QCOMPARE(messages_[0].caption, QStringLiteral("Warning..."));
            const QString text = messages_[0].text;
            QVERIFY2(text.startsWith("The script file \"" + script + "\" could not be loaded: " + c.reason),
                     qPrintable(text));
            QVERIFY2(text.endsWith(". No file was processed."), qPrintable(text));
            // The script fails before any photo is reached, so no output exists after any of the
            // cases.
            QVERIFY(!QFile::exists(dir_->filePath("output-p.jpg")));
        }
    }

    // The batch runs on an engine of its own: the process-wide engine's script
    // and work limit are neither used nor disturbed.
    void batchLeavesTheProcessWideEngineAlone() {
        const QString photo = dir_->filePath("p.jpg");
        WritePhoto(photo, 40, 30);
        photosToAdd_ = {photo};
        click("addFiles");
        edit("scriptEdit")->setText(kData + "ground3.vys");
        edit("outputEdit")->setText(dir_->path());
        // The process-wide engine gets one effect and a work limit of 1 before the batch. The
        // batch must still complete, and the effect must read back unchanged.
        VYX_Initialize();
        QVERIFY(VYX_AddEffect(29, 0));
        VYX_SetWorkLimit(1);
        runBatch();
        VYX_SetWorkLimit(0);
        expectOnly(QMessageBox::Information, "Info", "Batch process complete successfully!");
        // The value given by VYX_AddEffect is still 29 after the batch.
        QCOMPARE(VYX_GetEffectValue(0, 1), 29);
        VYX_Finish();
    }

    void closingDuringABatchStopsIt() {
        const QString photo = dir_->filePath("p.jpg");
        // A hundred copies of one 160 x 160 photo, so that Exit comes while the batch is still
        // running.
        WritePhoto(photo, 160, 160);
        QStringList photos;
        for (int i = 0; i < 100; ++i) {
            photos << dir_->filePath(QStringLiteral("p%1.jpg").arg(i));
            QVERIFY(QFile::copy(photo, photos.last()));
        }
        photosToAdd_ = photos;
        click("addFiles");
        edit("scriptEdit")->setText(kData + "inside_the_robot.vys");
        QVERIFY(QDir(dir_->path()).mkdir("out"));
        edit("outputEdit")->setText(dir_->filePath("out"));
        click("start");
        // Checked right after Start, so the batch is known to be running when Exit is clicked.
        QVERIFY(dialog_->runner().busy());
        click("exit");
        dialog_.reset();  // waits for the photo at hand
        QVERIFY(messages_.empty());
        // Fewer than 100 outputs shows the batch stopped early. No final message was shown, and no
        // override cursor is left behind.
        QVERIFY(QDir(dir_->filePath("out")).entryList(QDir::Files).size() < 100);
        QVERIFY(!QGuiApplication::overrideCursor());
    }

private:
    // Finds a line edit by object name, or null when there is none.
    QLineEdit* edit(const char* name) { return dialog_->findChild<QLineEdit*>(name); }

    // When the button is missing, QVERIFY2 names it and returns from click only.
    void click(const char* name) {
        auto* button = dialog_->findChild<QPushButton*>(name);
        QVERIFY2(button, name);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Start must make the runner busy at once. The wait ends at the first message other than a
    // JPEG library one, and the runner must then be idle.
    void runBatch() {
        click("start");
        QVERIFY(dialog_->runner().busy());
        QTRY_VERIFY_WITH_TIMEOUT(!messages_.empty(), kBatchTimeoutMs);
        QVERIFY(!dialog_->runner().busy());
    }

    // Exactly one message, which must match in icon, caption and text.
    void expectOnly(QMessageBox::Icon icon, const char* caption, const char* text) {
        QCOMPARE(messages_.size(), 1u);
        QCOMPARE(messages_[0].icon, icon);
        QCOMPARE(messages_[0].caption, QString::fromUtf8(caption));
        QCOMPARE(messages_[0].text, QString::fromUtf8(text));
    }

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<sheafer::BatchDialog> dialog_;
    // Every prompted message except the JPEG library's, in the order of arrival.
    std::vector<Message> messages_;
    std::vector<Message> jpegMessages_;  // the library's own, from the batch thread
    // What the replaced prompts return; an empty value stands for a cancelled prompt.
    QStringList photosToAdd_;
    QString scriptToChoose_;
    QString folderToChoose_;
};

// QTEST_MAIN makes the application object and runs each private slot as a test, with init before
// and cleanup after each.
QTEST_MAIN(SheaferTest)
#include "sheafer_test.moc"
