// Sheafer's dialog: a list of photos, a script, an output folder and Start.
#pragma once
#include <QDialog>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>

#include "batch_run.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace sheafer {

// The dialogs Sheafer asks through; tests replace them rather than click them.
struct Prompts {
    std::function<QStringList(QWidget* parent)> choosePhotos;
    std::function<QString(QWidget* parent)> chooseScript;
    std::function<QString(QWidget* parent)> chooseFolder;  // empty when cancelled
    std::function<void(QWidget* parent, QMessageBox::Icon, const QString& caption, const QString& text)> message;
};

// Qt's file and folder dialogs and message boxes.
Prompts QtPrompts();

// The modeless "Processing file i of n" window shown during a batch.
class ProgressDialog : public QDialog {
    Q_OBJECT

public:
    explicit ProgressDialog(QWidget* parent);
    void showFile(int number, int count);
    QString text() const;

private:
    QLabel* text_;
};

class BatchDialog : public QDialog {
    Q_OBJECT

public:
    explicit BatchDialog(Prompts prompts = QtPrompts(), QWidget* parent = nullptr);
    // A batch still running stops after the photo at hand.
    ~BatchDialog() override;

    QStringList inputFiles() const;
    const BatchRunner& runner() const { return runner_; }

private slots:
    void addFiles();
    void removeSelected();
    void removeAll();
    void browseScript();
    void browseOutput();
    void start();
    void batchFinished(const sheafer::BatchOutcome& outcome);
    void libraryMessage(const QString& caption, const QString& text);

private:
    void warn(const QString& text);
    void setBusy(bool busy);

    Prompts prompts_;
    QListWidget* list_;
    QLineEdit* script_;
    QLineEdit* output_;
    QPushButton* start_;
    QPushButton* exit_;
    QList<QPushButton*> busyDisabled_;
    ProgressDialog* progress_ = nullptr;
    BatchRunner runner_;
};

// The closing report: success, or how many and which photos failed, and why.
struct FinalReport {
    QMessageBox::Icon icon;
    QString caption;
    QString text;
};
FinalReport ReportOf(const BatchOutcome& outcome, const QString& script);

}  // namespace sheafer
