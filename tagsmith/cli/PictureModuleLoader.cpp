/*
 * Finds the picture module, opens it and hands out the function table its entry point returns.
 * Load takes the first candidate whose entry accepts PictureModuleVersion and gathers a reason for
 * each one it passes over. PictureModule keeps that outcome in a static, so a failed load is not
 * tried again in the same process.
 */
#include <dlfcn.h>

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include "CommandSupport.h"
#include "PictureModule.h"

namespace cli {
namespace {

constexpr const char* ModuleName = "tagsmith-pictures.so";

// An explicit setting; beside the program (the build tree); the installed module folder,
// relative to the program so that the prefix can move.
QStringList Candidates()
{
    const QString fromEnvironment = qEnvironmentVariable("TAGSMITH_PICTURE_MODULE");
    // When set, this is the only candidate; there is no fallback to the folders below.
    if (!fromEnvironment.isEmpty()) return {fromEnvironment};
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const QDir folder = QFileInfo(program).dir();
    return {folder.filePath(QLatin1String(ModuleName)),
            QDir::cleanPath(folder.filePath(QStringLiteral(TAGSMITH_MODULE_FROM_BIN "/") + QLatin1String(ModuleName)))};
}

struct Loaded {
    const PictureModuleApi* api = nullptr;
    QString error;
};

Loaded Load()
{
    Loaded loaded;
    QStringList reasons;
    for (const QString& candidate : Candidates()) {
        if (!QFileInfo::exists(candidate)) {
            reasons << Text("Cli_ErrFile", {candidate, QStringLiteral("no such file")});
            continue;
        }
        // RTLD_NOW resolves every function here, so a missing one is a load error with a reason
        // instead of a failure in a later call.
        void* library = dlopen(QFile::encodeName(candidate).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            reasons << Text("Cli_ErrFile", {candidate, QString::fromLocal8Bit(dlerror())});
            continue;
        }
        const auto entry = reinterpret_cast<PictureModuleEntry>(dlsym(library, TAGSMITH_PICTURE_MODULE_ENTRY));
        loaded.api = entry ? entry(PictureModuleVersion) : nullptr;
        // The library stays open, as the table and its functions live inside it.
        if (loaded.api) return loaded;
        reasons << Text("Cli_ErrFile", {candidate, entry ? QStringLiteral("a picture module of another tagsmith-cli version")
                                                         : QStringLiteral("not a tagsmith-cli picture module")});
        dlclose(library);
    }
    loaded.error = reasons.join(QStringLiteral("\n"));
    return loaded;
}

}  // namespace

const PictureModuleApi* PictureModule(QString& error)
{
    static const Loaded loaded = Load();
    error = loaded.error;
    return loaded.api;
}

}  // namespace cli
