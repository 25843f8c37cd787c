// What both programs do when they start, in one place:
//
//     kit::Application app(argc, argv);          // Chinese dialogs, "*" passwords
//     kit::setApplicationTitle("前台管理");       // caption of the message boxes
//     auto db = kit::openDataFolder(app.arguments());
//     if (!db) return 1;                         // the user has been told why
#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace store {
class Store;
}

namespace kit {

// Qt's own texts in Chinese (确定, 是, 否, 保存, 取消, the file dialog's
// captions), Chinese number and date forms for Qt's own widgets, "*" as the
// password character of every password field, and Qt's own file dialog so its
// texts are translated too. kit::Application calls it; tests that build their
// own QApplication may call it. Returns false when Qt's Chinese translation
// file could not be loaded (the program still runs, with English buttons).
bool useChineseTexts();

// Makes the desktop's locale Chinese for this program, whatever LANG or
// LC_ALL say, so Qt's own widgets that follow the desktop (the file dialog's
// file types, dates and sizes) show Chinese forms too. Must run before the
// application object is made; kit::Application does.
void useChineseDesktop();

// The caption of plain message boxes. Window captions stay exactly as each
// screen sets them: the title is not appended to them.
void setApplicationTitle(const QString& title);
QString applicationTitle();

// Opens the database files of the data folder (the program's folder, or the
// one named by --data DIR). When the folder holds no data files or a file
// cannot be opened, the user is told which and why and nothing is returned.
std::unique_ptr<store::Store> openDataFolder(const QStringList& args);

}  // namespace kit
