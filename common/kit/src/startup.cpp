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
#include <QHash>
#include <QList>
#include <QTranslator>

#include <optional>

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

// Texts of Qt's file dialog that its Chinese translation file lacks (the
// file types of the list: "Folder" and the like).
class FileTypeTexts : public QTranslator {
public:
    using QTranslator::QTranslator;
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0 && qstrcmp(context, "QFileIconProvider") != 0)
            return {};
        static const QHash<QByteArray, QString> texts{
            {"Folder", QStringLiteral("文件夹")},   {"File", QStringLiteral("文件")},
            {"%1 File", QStringLiteral("%1 文件")}, {"Drive", QStringLiteral("驱动器")},
            {"Shortcut", QStringLiteral("快捷方式")}, {"Alias", QStringLiteral("替身")},
            {"Unknown", QStringLiteral("未知")},
        };
        return texts.value(QByteArray(source));
    }
    bool isEmpty() const override { return false; }
};

}  // namespace

void useChineseDesktop()
{
    // Qt reads the desktop's locale from the environment once, the first
    // time it is asked for it, and keeps it. The variables are set for that
    // moment only: the C library (and with it Xlib's window captions) keeps
    // the desktop's own locale, which is installed where a Chinese one may
    // not be.
    const char* names[] = {"LC_ALL", "LANG", "LANGUAGE"};
    const char* chinese[] = {"zh_CN.UTF-8", "zh_CN.UTF-8", "zh_CN"};
    QList<std::optional<QByteArray>> saved;
    for (int i = 0; i < 3; ++i) {
        saved << (qEnvironmentVariableIsSet(names[i]) ? std::optional<QByteArray>(qgetenv(names[i])) : std::nullopt);
        qputenv(names[i], chinese[i]);
    }
    (void)QLocale::system();
    for (int i = 0; i < 3; ++i) {
        if (saved[i])
            qputenv(names[i], *saved[i]);
        else
            qunsetenv(names[i]);
    }
}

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
            QCoreApplication::installTranslator(new FileTypeTexts(app));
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
    const store::Location where = store::dataLocation(args);
    const QString folder = where.folder;
    if (!where.isServer() && !store::Store::holdsData(folder)) {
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
    const bool opened = guard(nullptr, [&] { db = std::make_unique<store::Store>(where); });
    store::Store::setUpgradeProgress({});
    if (!opened)
        return nullptr;
    return db;
}

}  // namespace kit
