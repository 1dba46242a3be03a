/*
 * Looks for Qt's own Portuguese (Brazil) translation file in three folders and installs the first
 * file that loads into the running application. Folders are tried in list order and, within each
 * folder, the two file names in order, so the first match ends the search. The application becomes
 * the translator's parent.
 */
#include "errors/ui/qttranslation.h"

#include "platform/platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QStringList>
#include <QTranslator>

#include <memory>

namespace vordex::ui {

QString installQtTranslation() {
    QCoreApplication* app = QCoreApplication::instance();
    // With no application object there is nothing to install into and nothing to parent the
    // translator to, so the search is skipped.
    if (!app)
        return {};
    const QString program = QString::fromStdString(platform::programDir());
    // The folder texts are joined without a separator, so programDir() is taken to end in one, as
    // in "C:/app/" plus "translations".
    const QStringList folders = {program + QStringLiteral("translations"), program,
                                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    for (const QString& folder : folders) {
        for (const char* name : {"qtbase_pt_BR.qm", "qt_pt_BR.qm"}) {
            // The exact file: no fallback to another language's.
            const QString file = QDir(folder).filePath(QString::fromLatin1(name));
            if (!QFileInfo(file).isFile())
                continue;
            auto translation = std::make_unique<QTranslator>(app);
            // A file that exists but fails to load or install is skipped, and the unique_ptr
            // deletes its translator; ownership passes to the application only on success.
            if (translation->load(file) && QCoreApplication::installTranslator(translation.get())) {
                translation.release(); // owned by the application
                return file;
            }
        }
    }
    return {};
}

} // namespace vordex::ui
