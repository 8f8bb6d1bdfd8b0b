// Vyxdemo: four buttons, each running one complete use of the VYX library on
// the files in the current directory.
#include <QApplication>

#include "examples_form.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    vyxdemo::ExamplesForm form;
    form.show();
    form.centreOnScreen();
    return app.exec();
}
