// Sheafer: applies one script to a list of JPEG photos and writes each result
// as "output-" + the photo's name into the chosen folder.
#include <QApplication>

#include "batch_dialog.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    sheafer::BatchDialog dialog;
    dialog.show();
    return app.exec();
}
