// VYX Studio's main window: the records on the left, the live preview in the
// centre, the selected record's words on the right.
#pragma once
#include <QMainWindow>
#include <QString>
#include <memory>

#include "document.h"
#include "renderer.h"

namespace vyx {
struct WordInfo;
}

class QAction;
class QLayout;
class QMenu;
class QSpinBox;
class QTimer;
class QLabel;
class QScrollArea;
class QTreeWidget;
class QTreeWidgetItem;
class QUndoStack;
class QVBoxLayout;
class QFormLayout;

namespace studio {

enum class Zoom { Fit, One, Two };

class StudioWindow : public QMainWindow {
    Q_OBJECT
public:
    StudioWindow();
    ~StudioWindow() override;

    // Files; false (with a message shown) on failure, the document unchanged.
    void newDocument(int32_t width, int32_t height);
    bool openFile(const QString& path);
    bool saveTo(const QString& path);
    bool saveTextTo(const QString& path);
    bool exportImageTo(const QString& path);
    bool setPhoto(const QString& path);  // empty path: no photo

    // Edits, each one undoable step.
    void addRecord(int32_t id);
    void removeRecord();
    void duplicateRecord();
    void moveRecord(int by);
    void moveRecordTo(int from, int to);
    void setWord(int record, int word, int32_t value);
    void setFlag(int record, uint8_t flag);
    void setDisabled(int record, int32_t disabled);

    void selectRecord(int index);
    int selectedRecord() const;
    void setZoom(Zoom zoom);
    void setTiled(bool tiled);

    // Animation: frames of one word moving by a step, rendered ahead and
    // played in the preview; exported through the `vyx animate` code.
    struct Animation {
        int record = 0;
        int word = 3;
        int step = 1;
        int frames = 25;
        int fps = 25;
    };
    void setAnimation(const Animation& a);
    void playAnimation();
    void stopAnimation();
    // Numbered PNGs into a folder, or one animated WebP; the result comes
    // with animationExported: whether frames were written, and what went
    // wrong (frames the work limit cut short are written, with a warning).
    void exportAnimation(const QString& output);
    const QVector<QImage>& animationFrames() const { return frames_; }
    int animationFramesWanted() const { return animation_.frames; }
    bool playing() const;

    const Document& document() const { return doc_; }
    // The rendered image (without tiling or zoom) and the request it answers.
    const QImage& image() const { return image_; }
    quint64 shownRender() const { return shown_; }
    Renderer& renderer() { return *renderer_; }
    QUndoStack* undoStack() const { return undo_; }
    const QString& lastMessage() const { return lastMessage_; }
    const QString& filePath() const { return path_; }

    // Replaces the document as an undo step does: no undo entry of its own.
    void replaceDocument(const Document& doc, int select);

signals:
    void animationExported(bool written, QString message);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The record list's columns.
    static constexpr int kColumnNumber = 0, kColumnName = 1, kColumnOn = 2, kColumnTileable = 3;

    // Panels (studio_panels.cpp).
    void buildPanels();
    QWidget* buildRecordPanel();
    QWidget* buildRecordList();
    QLayout* buildRecordButtons();
    QWidget* buildPreview();
    QWidget* buildWordsPanel();
    void recordChecked(QTreeWidgetItem* item, int column);

    // Menus (studio_menus.cpp).
    void buildMenus();
    void buildFileMenu();
    void buildEditMenu();
    void buildViewMenu();
    void askNewDocument();
    void rememberRecent(const QString& path);
    void refreshRecentMenu();

    // Word rows (word_rows.cpp).
    void rebuildWords();
    QWidget* wordRow(const vyx::WordInfo& w, int32_t value);
    void refreshWordValues();
    void warnIfOutOfRange(int record, int word, int32_t value);

    // Animation dock (animation_dock.cpp).
    void buildAnimationDock();
    QLayout* buildAnimationButtons();
    bool animationFits(QString& why) const;
    void renderAnimationFrames();
    void showFrame(quint64 batch, int frame, const QImage& image);
    void advanceFrame();
    void reportAnimationExport(int status, const QString& text);

    // The window's own work (studio_window.cpp).
    void edit(const Document& after, const QString& text, int mergeId = -1, int select = -2);
    void refreshRecords();
    void requestRender();
    void showRendered(quint64 number, const QImage& image, const QByteArray& pixels, double ms);
    void showFailure(quint64 number, const QString& message);
    void showWorkCut(quint64 number, int record, int effectId);
    void updatePreview();
    void updateTitle();
    void showMessage(const QString& title, const QString& text);
    bool maybeSave();
    bool save();
    void chooseAndAdd();
    const QImage& shownImage() const;

    Document doc_;
    QString path_;
    QUndoStack* undo_;
    std::unique_ptr<Renderer> renderer_;
    std::shared_ptr<const vyx::tool::Image> photo_;
    QImage image_;
    QByteArray pixels_;  // image_ as the engine gave it
    quint64 shown_ = 0;
    Zoom zoom_ = Zoom::Fit;
    bool tiled_ = false;
    QString lastMessage_;
    int wordsRecord_ = -1;  // the record whose words the panel shows
    int32_t wordsKind_ = 0;

    QTreeWidget* records_ = nullptr;
    QScrollArea* previewArea_ = nullptr;
    QLabel* preview_ = nullptr;
    QWidget* wordsPanel_ = nullptr;
    QFormLayout* wordsForm_ = nullptr;
    QLabel* wordsTitle_ = nullptr;
    QLabel* renderTime_ = nullptr;
    QMenu* recentMenu_ = nullptr;
    QMenu* viewMenu_ = nullptr;

    Animation animation_;
    QVector<QImage> frames_;  // frames 1 .. of the newest batch, as they arrive
    quint64 batch_ = 0;
    int playFrame_ = -1;      // index into frames_ while playing, else -1
    QTimer* playTimer_ = nullptr;
    QSpinBox* animRecord_ = nullptr;
    QSpinBox* animWord_ = nullptr;
    QSpinBox* animStep_ = nullptr;
    QSpinBox* animFrames_ = nullptr;
    QSpinBox* animFps_ = nullptr;
    QPoint panFrom_;
};

}  // namespace studio
