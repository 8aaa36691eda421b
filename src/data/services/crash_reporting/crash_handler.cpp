#include "data/services/crash_reporting/crash_handler.h"

#include "core/log.h"
#include "data/services/crash_reporting/crash_files.h"
#include "platform/platform.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>

namespace zelbo::crash_handler {
namespace {

namespace crash = platform::crash;

std::terminate_handler g_previousTerminate = nullptr;
QString g_contextPath;
std::mutex g_contextMutex;

void onTerminate()
{
    if (std::exception_ptr current = std::current_exception()) {
        char message[1024] = "";
        std::string type = platform::currentExceptionTypeName();
        if (type.empty())
            type = "unknown exception";
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            std::strncpy(message, e.what(), sizeof message - 1);
        } catch (...) {
        }
        for (char& c : message)
            if (c == '\n' || c == '\r')
                c = ' ';
        crash::writeText("exception-type ");
        crash::writeText(type.c_str());
        crash::writeText("\nexception-value ");
        crash::writeText(message);
        crash::writeText("\n");
    }
    if (g_previousTerminate)
        g_previousTerminate();
    std::abort();
}

bool writeContextFile(const std::string& contextJson)
{
    QSaveFile file(g_contextPath);
    return file.open(QIODevice::WriteOnly) &&
           file.write(contextJson.data(), static_cast<qint64>(contextJson.size())) ==
               static_cast<qint64>(contextJson.size()) &&
           file.commit();
}

// Files of an earlier run that had this process's id (ids come round again, after a reboot most
// of all) and whose report was not sent yet are renamed, so that this run's files replace nothing.
void keepEarlierRunWithTheSameId(const CrashFilePaths& paths)
{
    if (!QFile::exists(paths.report))
        return;
    const QString aside = paths.report.chopped(int(std::strlen(".report"))) + QLatin1Char('-')
                          + QString::number(QDateTime::currentMSecsSinceEpoch());
    QFile::rename(paths.report, aside + QStringLiteral(".report"));
    if (QFile::exists(paths.context))
        QFile::rename(paths.context, aside + QStringLiteral(".context"));
}

}  // namespace

bool install(const QString& directory, const std::string& contextJson)
{
    if (crash::reportOpen())
        return true;
    QDir().mkpath(directory);
    const CrashFilePaths paths = crashFilePathsFor(directory, static_cast<qint64>(platform::processId()));
    keepEarlierRunWithTheSameId(paths);
    g_contextPath = paths.context;
    if (!writeContextFile(contextJson)) {
        log::line(QStringLiteral("❌ Crash handler not installed: cannot write ") + paths.context);
        return false;
    }
    // The lock tells a start that reads reports (the next run's, or this run's own sending thread,
    // which may be reading the folder right now) that this run is alive; the system drops it when
    // we die. The file is locked under a name no reader looks for and only then renamed into place:
    // a reader that found it unlocked would take it for a finished run's and remove it, and the
    // report of a later crash would be written into a file nobody can find.
    switch (crash::openReport(paths.report.toStdString())) {
    case crash::OpenResult::opened:
        break;
    case crash::OpenResult::cannotOpen:
        log::line(QStringLiteral("❌ Crash handler not installed: cannot open ") + paths.report);
        return false;
    case crash::OpenResult::cannotLock:
        log::line(QStringLiteral("❌ Crash handler not installed: cannot lock ") + paths.report);
        return false;
    }
    crash::installHandlers();
    g_previousTerminate = std::set_terminate(onTerminate);
    return true;
}

void updateContext(const std::string& contextJson)
{
    std::lock_guard lock(g_contextMutex);
    if (crash::reportOpen())
        writeContextFile(contextJson);
}

bool installed()
{
    return crash::reportOpen();
}

}  // namespace zelbo::crash_handler
