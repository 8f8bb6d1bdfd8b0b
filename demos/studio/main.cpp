// VYX Studio: author scripts with the picture updating as you edit.
#include <QApplication>
#include <QIcon>

#include "studio_window.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("VYX"));
    QApplication::setApplicationName(QStringLiteral("VYX Studio"));
    QApplication::setDesktopFileName(QStringLiteral("vyx-studio"));
    // The installed icon, found through the desktop's icon theme.
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("vyx-studio")));
    studio::StudioWindow window;
    const QStringList args = QApplication::arguments();
    if (args.size() > 1) window.openFile(args.at(1));
    window.show();
    return app.exec();
}
