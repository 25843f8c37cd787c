#include "kit/startup.h"

#include "kit/messages.h"

#include "store/datafolder.h"
#include "store/store.h"

#include <QApplication>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QLocale>
#include <QProgressDialog>
#include <QProxyStyle>
#include <QTranslator>

namespace kit {

namespace {

QString& title()
{
    static QString t;
    return t;
}

// Password fields show one "*" per character, as the card-number field does.
class StarPasswords : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

}  // namespace

bool useChineseTexts()
{
    const QLocale chinese(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
    QLocale::setDefault(chinese);
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    bool loaded = false;
    if (app) {
        // One translator object per application, even if called twice.
        auto* translator = app->findChild<QTranslator*>(QStringLiteral("kitQtTexts"));
        if (!translator) {
            translator = new QTranslator(app);
            translator->setObjectName(QStringLiteral("kitQtTexts"));
            loaded = translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"),
                                      QLibraryInfo::path(QLibraryInfo::TranslationsPath));
            if (loaded)
                QCoreApplication::installTranslator(translator);
        } else {
            loaded = !translator->isEmpty();
        }
        if (!dynamic_cast<StarPasswords*>(QApplication::style()))
            QApplication::setStyle(new StarPasswords(QApplication::style()->name()));
        // A desktop's own file dialog would follow the desktop's language.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
    }
    return loaded;
}

void setApplicationTitle(const QString& t) { title() = t; }

QString applicationTitle() { return title(); }

std::unique_ptr<store::Store> openDataFolder(const QStringList& args)
{
    const QString folder = store::dataFolder(args);
    if (!store::Store::holdsData(folder)) {
        info(nullptr, QStringLiteral("数据文件夹“%1”中没有数据文件，程序无法启动。\n"
                                     "请用 --data 指定数据文件夹，或先用 makestore 写入数据。")
                          .arg(folder));
        return nullptr;
    }
    // Files written by an earlier version are brought up to date as they
    // open; a long upgrade shows how far it has come and can be cancelled.
    QProgressDialog progress(QStringLiteral("正在升级数据文件……"), QStringLiteral("取消"), 0, 0);
    progress.setWindowTitle(applicationTitle());
    progress.setMinimumDuration(500);
    store::Store::setUpgradeProgress([&progress](int done, int total, const QString& step) {
        progress.setMaximum(total);
        progress.setValue(done);
        if (!step.isEmpty())
            progress.setLabelText(QStringLiteral("正在升级数据文件：%1").arg(step));
        QCoreApplication::processEvents();
        return !progress.wasCanceled();
    });
    std::unique_ptr<store::Store> db;
    const bool opened = guard(nullptr, [&] { db = std::make_unique<store::Store>(folder); });
    store::Store::setUpgradeProgress({});
    if (!opened)
        return nullptr;
    return db;
}

}  // namespace kit
