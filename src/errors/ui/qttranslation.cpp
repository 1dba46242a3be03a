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
    if (!app)
        return {};
    const QString programa = QString::fromStdString(platform::programDir());
    const QStringList pastas = {programa + QStringLiteral("translations"), programa,
                                QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    for (const QString& pasta : pastas) {
        for (const char* nome : {"qtbase_pt_BR.qm", "qt_pt_BR.qm"}) {
            // The exact file: no fallback to another language's.
            const QString arquivo = QDir(pasta).filePath(QString::fromLatin1(nome));
            if (!QFileInfo(arquivo).isFile())
                continue;
            auto traducao = std::make_unique<QTranslator>(app);
            if (traducao->load(arquivo) && QCoreApplication::installTranslator(traducao.get())) {
                traducao.release(); // owned by the application
                return arquivo;
            }
        }
    }
    return {};
}

} // namespace vordex::ui
