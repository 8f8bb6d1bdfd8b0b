// Vyxdemo's form: four buttons, each one complete use of the library,
// reporting in a message box captioned "VYX".
#pragma once
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>

namespace vyxdemo {

// Shows one report; tests replace it to read the reports instead.
using MessageSink = std::function<void(QMessageBox::Icon icon, const QString& text)>;

// A message box without an owner window, captioned "VYX".
void ShowOwnerlessMessage(QMessageBox::Icon icon, const QString& text);

// "2.5" for the current library: bits 16-23 and 0-7 of the version as digits.
QString VersionText(int32_t version);

class ExamplesForm : public QWidget {
    Q_OBJECT

public:
    explicit ExamplesForm(MessageSink showMessage = ShowOwnerlessMessage);
    ~ExamplesForm() override;

    // Places the form in the middle of its screen.
    void centreOnScreen();

private slots:
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();

private:
    // The library's own messages (the JPEG library's), in a box owned by the form.
    static void libraryMessage(const char* caption, const char* text, void* context);
    QPushButton* addButton(const char* name, const QString& caption, void (ExamplesForm::*handler)());
    void report(QMessageBox::Icon icon, const QString& text) const;

    MessageSink showMessage_;
    QPushButton* button3_ = nullptr;
};

}  // namespace vyxdemo
