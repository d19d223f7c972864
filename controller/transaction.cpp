// Lifecycle of a Transaction: initialisation, finalisation with the sealing
// and archiving of the log files, and the request entry points.
#include "transaction.h"

#include <log4cplus/ndc.h>

#include <cstdint>

#include "answer.h"
#include "fileaudit.h"
#include "fileutil.h"
#include "initstatus.h"
#include "installation.h"
#include "logconfig.h"
#include "logging.h"
#include "logsession.h"
#include "noexcept_boundary.h"
#include "platform/platform.h"
#include "wsreceive.h"
#include "wssend.h"

namespace orvaneClient {

using orvane::DateParts;
using orvane::FileAudit;
using orvane::JoinPath;

namespace {

const char kSeparatorLine[] =
    "*******************************************************************************";

// The daily logs, rotated in this order.
const char* const kDailyLogs[] = {"RECV", "SENT", "TEST"};

bool SameDay(const DateParts& a, const DateParts& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day;
}

// "<folder>/<name>_YYYY_MM_DD.log" for the date of `day`.
orvane::String ArchiveName(std::string_view folder, std::string_view name, const DateParts& day) {
    char suffix[48];
    std::snprintf(suffix, sizeof(suffix), "_%04d_%02d_%02d.log", day.year, day.month, day.day);
    return JoinPath(folder, orvane::String(name).append(suffix));
}

// "<folder>/<name>.log".
orvane::String LogName(std::string_view folder, std::string_view name) {
    return JoinPath(folder, orvane::String(name).append(".log"));
}

// Renames `file` to its dated archive name when it was last written on an
// earlier day than `today`. An archive name that is already taken is left
// alone: the file then waits for a later finalisation.
void ArchiveIfOlder(FileAudit& proc, std::string_view file, std::string_view folder,
                    std::string_view name, const DateParts& today) {
    DateParts timeFile = {};
    proc.GetFileDate(file, timeFile);
    // A file whose date cannot be read (gone, or not to be looked at) keeps
    // its name rather than take an archive name of no date.
    if (timeFile.year != 0 && !SameDay(timeFile, today)) {
        orvane::platform::RenameNoReplace(file, ArchiveName(folder, name, timeFile));
    }
}

// The longest a start waits while another process seals the folder's logs.
const int kSealWaitMilliseconds = 30000;

// Leaves the log session at the end of a finalisation, however it ends.
struct SessionEnd {
    SessionEnd() = default;
    SessionEnd(const SessionEnd&) = delete;
    SessionEnd& operator=(const SessionEnd&) = delete;
    ~SessionEnd() { orvane::LogSession::Leave(); }
};

const char* Text(const char* text) {
    return text == nullptr ? "" : text;
}

// Gives a request worker copies of the credentials; the worker lives until
// the end of the full expression that uses it.
template <typename Worker>
Worker&& HandOver(Worker&& worker, std::string_view ruc, std::string_view usuario,
                  std::string_view password, std::string_view codigoEnvio) {
    worker.SetRuc(ruc);
    worker.SetUsuario(usuario);
    worker.SetPassword(password);
    worker.SetCodigoEnvio(codigoEnvio);
    return std::forward<Worker>(worker);
}

// Runs `body` so that nothing is thrown to the host.
template <typename Body>
void Quietly(Body&& body) {
    orvane::shared::CallContained(body, [] {});
}

// Runs one request so that nothing is thrown to the host: an unexpected
// failure inside (memory exhausted, above all) becomes a failure answer.
template <typename Body>
int Contained(char* answer, size_t size, Body&& body) {
    return orvane::shared::CallContained(body, [&] {
        orvane::Answer(answer, size)
            .Failure(orvane::kCodeInternal, "Error interno del componente.");
        return static_cast<int>(orvane::kCodeInternal);
    });
}

}  // namespace

Transaction::Transaction()
    : statusCode(orvane::kStatusNoPath), sessionFlag(0), logger(orvane::ControllerLogger()) {}

Transaction::Transaction(const Transaction& other) = default;

Transaction& Transaction::operator=(const Transaction& other) = default;

Transaction::~Transaction() = default;

void Transaction::InitialClass(const char* pathApplication, const char* ruc, const char* usuario,
                               const char* password, const char* codigoEnvio) {
    const orvane::String path = Text(pathApplication);
    this->ruc = Text(ruc);
    this->usuario = Text(usuario);
    this->password = Text(password);
    this->codigoEnvio = Text(codigoEnvio);

    // Nothing is thrown to the host: the status tells what was reached, and
    // an unexpected failure after the validation is a failure too.
    orvane::shared::CallContained(
        [&] {
            ValidConfig(path);
            if (statusCode != orvane::kStatusReady) {
                return;
            }
            InitializeConfig(path);
            this->pathApplication = path;
            ConfigureLogging();
            ORVANE_LOG_INFO(logger, kSeparatorLine);
            ORVANE_LOG_INFO(logger, "Iniciado en " << path);
            InitializeDevice(path);
        },
        [&] { statusCode = orvane::kStatusInternal; });
}

void Transaction::ConfigureLogging() {
    // Not while another process seals this folder's logs: it would delete
    // the running log under the new writer.
    orvane::LogSession::Join(pathApplication, kSealWaitMilliseconds);
    orvane::ConfigureLogging(pathApplication);
}

void Transaction::FinalizeClass() {
    Quietly([&] {
        FileAudit proc;
        const orvane::String fileFinLog = LogName(pathApplication, orvane::kEventLog);
        if (statusCode != orvane::kStatusReady) {
            return;
        }
        ORVANE_LOG_INFO(logger, "Finalizado.");
        log4cplus::Logger::shutdown();

        // Only the last process logging into this folder seals and rotates;
        // the others leave their records to it.
        SessionEnd session;
        if (!orvane::LogSession::TakeOver(pathApplication)) {
            return;
        }

        // The running log: the file into which this run's records went.
        const orvane::String filePreLog =
            orvane::LogFileFromSettings(pathApplication, orvane::kRunningLogKey);

        DateParts timeNow = {};
        proc.GetCurrentDate(timeNow);

        orvane::platform::EntryInfo running;
        if (!filePreLog.empty() && orvane::platform::FindEntry(filePreLog, &running) &&
            !running.isFolder) {
            ArchiveIfOlder(proc, fileFinLog, pathApplication, orvane::kEventLog, timeNow);
            // Digest and copy in one read. The running log goes only once it
            // is sealed and on the disk; otherwise it stays (and the sealed
            // log as it was) for a later finalisation.
            orvane::platform::EntryInfo sealed;
            const bool sealedExisted = orvane::platform::FindEntry(fileFinLog, &sealed);
            orvane::String hashCode;
            if (proc.SealInto(filePreLog, fileFinLog, hashCode) == 0 &&
                !orvane::platform::RemoveFile(filePreLog)) {
                // The running log stays: take its block back out of the sealed
                // log, or the next finalisation would seal its records twice.
                if (sealedExisted) {
                    orvane::platform::TruncateFile(fileFinLog, sealed.size);
                } else {
                    orvane::platform::RemoveFile(fileFinLog);
                }
            }
        }

        for (const char* name : kDailyLogs) {
            ArchiveIfOlder(proc, LogName(pathApplication, name), pathApplication, name, timeNow);
        }
    });
}

int Transaction::Sum(int a, int b) {
    ORVANE_LOG_INFO(logger, "Call orvaneClient::Transaction::Sum " << a << " - " << b);
    return static_cast<int>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

int Transaction::SendFile(const char* numero_transaccion, const char* nombre_archivo,
                          char* result) {
    if (const char* message = orvane::InitFailureMessage(statusCode)) {
        orvane::Answer(result, orvane::kSendAnswerSize).Failure(statusCode, message);
        return statusCode;
    }
    // Records of this call go to the send log.
    log4cplus::NDCContextCreator context("SENT");
    sessionFlag = 1;
    ORVANE_LOG_INFO(logger, "call web service :::SEND_FILE:::");
    int r = Contained(result, orvane::kSendAnswerSize, [&] {
        return HandOver(orvane::Send(pathApplication), ruc, usuario, password, codigoEnvio)
            .DoItSend(Text(numero_transaccion), Text(nombre_archivo), result);
    });
    ORVANE_LOG_INFO(logger, "Transaction::stringXml :: XML__CON__DATOS");
    return r;
}

int Transaction::ReceiveFile(const char* parametroConsulta, char* respuestaConsulta) {
    if (const char* message = orvane::InitFailureMessage(statusCode)) {
        orvane::Answer(respuestaConsulta, orvane::kReceiveAnswerSize).Failure(statusCode, message);
        return statusCode;
    }
    // Records of this call go to the query log.
    log4cplus::NDCContextCreator context("RECV");
    sessionFlag = 1;
    ORVANE_LOG_INFO(logger, "call web service :::RECEIVE_FILE:::");
    int r = Contained(respuestaConsulta, orvane::kReceiveAnswerSize, [&] {
        return HandOver(orvane::Receive(pathApplication), ruc, usuario, password, codigoEnvio)
            .DoItReceive(Text(parametroConsulta), respuestaConsulta);
    });
    ORVANE_LOG_INFO(logger, "Transaction::stringXml ::" << respuestaConsulta);
    return r;
}

}  // namespace orvaneClient
