#include "wssend.h"

#include "fileutil.h"
#include "installation.h"
#include "logging.h"
#include "platform/platform.h"
#include "safename.h"
#include "textfile.h"
#include "wsroutine.h"

namespace orvane {

namespace {

const size_t kIdentityLimit = 49;
const size_t kTransactionLimit = 49;
const size_t kAcuseNameLimit = 255;

const char kCallName[] = "CallSoapEnvio";

// The ZIP check's findings that the host is told about; any other code
// leaves the answer as the host passed it.
struct ZipFinding {
    int code;
    const char* answerCode;
    const char* message;
    const char* logLabel;
    bool logsPath;
};
const ZipFinding kZipFindings[] = {
    {ORVANE_ZIP_NO_MODULE, "-19", "Al invocar libreria commons validate zip.", "Error: ", false},
    {ORVANE_ZIP_MISSING, "-20", "El archivo zip a enviar NO EXISTE.", "Error:", true},
    {ORVANE_ZIP_SEVERAL_ENTRIES, "-21",
     "El archivo zip tiene mas de un elemento permitido a enviar.", "Error:", false},
    {ORVANE_ZIP_NOT_XML, "-22",
     "El elemento adjunto en el archivo ZIP NO es un archivo con extension XML.", "Error:", false},
};

}  // namespace

int Send::DoItSend(const char* numeroTransaccion, const char* fileName, char* result) {
    Answer answer(result, kSendAnswerSize);
    InParameter inParameter;
    SendValParameter valParameter;
    int r = Begin("SendFile", inParameter, valParameter, /*withPathApplication=*/true, answer);
    if (r != 0) {
        return r;
    }
    if (!FillAttachIn(valParameter.pathAttachIn, answer)) {
        return kCodeSettingTooLong;
    }
    if (!PutField(valParameter.numeroTransaccion, numeroTransaccion)) {
        answer.Failure(kCodeTransactionTooLong, "Parametro NUMERO TRANSACCION es incorrecto.");
        return kCodeTransactionTooLong;
    }
    if (!PutField(valParameter.fileName, fileName)) {
        answer.Failure(kCodeFileNameTooLong, "Parametro NOMBRE ARCHIVO es incorrecto.");
        return kCodeFileNameTooLong;
    }

    LogInParameter(inParameter);
    ORVANE_LOG_INFO(logger, "fileName    => " << valParameter.fileName);
    ORVANE_LOG_INFO(logger, "pathAttachIn    => " << valParameter.pathAttachIn);

    ORVANE_LOG_INFO(logger, "Validando archivo a enviar");
    WsRoutine gateway;
    r = gateway.CallValidateZip(valParameter.fileName);
    if (!ZipRefused(r, valParameter.fileName, answer)) {
        ORVANE_LOG_INFO(logger, "Invocando servicio web '" << kCallName << "'");
        bool bound = false;
        SendOutParameter outParameter = gateway.CallSoapEnvio(inParameter, valParameter, r, &bound);
        if (ServiceAnswered(kCallName, bound, r, outParameter, answer)) {
            HandleAcknowledgement(outParameter, numeroTransaccion, answer);
        }
    }
    LogResult(kCallName, r);
    return r;
}

bool Send::ZipRefused(int r, const char* fileName, Answer& answer) {
    if (r == ORVANE_ZIP_VALID) {
        return false;
    }
    for (const ZipFinding& finding : kZipFindings) {
        if (finding.code == r) {
            ORVANE_LOG_INFO(
                logger, finding.logLabel << finding.message << (finding.logsPath ? fileName : ""));
            answer.Failure(finding.answerCode, finding.message);
        }
    }
    return true;
}

void Send::HandleAcknowledgement(const SendOutParameter& out, std::string_view numeroTransaccion,
                                 Answer& answer) {
    ORVANE_LOG_INFO(logger, "outParameter.stringXml  =>  XML__CON__DATOS");
    // The record's field holds at most 131071 bytes: it always fits.
    const std::string_view stringXml = FieldView(out.stringXml);
    answer.Put(stringXml);

    const String pathSourceIn = Setting(key::kPathSourceIn);
    const std::string_view errMessage = FieldView(out.errMessage);
    FileUtil lib1;
    const std::string_view uniqueIdentity =
        errMessage.empty() ? std::string_view(lib1.MakeTimestampName()) : errMessage;
    // Both parts come from outside: they must not lead out of the folder.
    String name("orvane_acuse_");
    name.append(shared::SafeNamePart(numeroTransaccion, kTransactionLimit))
        .append("_")
        .append(shared::SafeNamePart(uniqueIdentity, kIdentityLimit));
    const String stem = JoinPath(pathSourceIn, name);

    if (FieldView(out.errCode) == ORVANE_ACUSE_FILE_BIG) {
        // The module wrote the acknowledgement to a file: move it into
        // SourceIn, never over an acknowledgement stored before. When it
        // cannot be moved, the answer names it where it lies.
        String nameFileAcuse;
        if (Stored(MoveToFreeName(stringXml, stem, ".xml", kAcuseNameLimit, &nameFileAcuse))) {
            ORVANE_LOG_INFO(logger, "Se movio archivo a carpeta pathSourceIn " << nameFileAcuse);
            answer.Put(nameFileAcuse);
        } else {
            ORVANE_LOG_INFO(logger, "ERROR, no se pudo mover archivo a carpeta pathSourceIn "
                                        << stem << ".xml");
        }
        return;
    }
    if (Setting(key::kGenerateResponse) == "true") {
        StoreAcknowledgement(stem, stringXml, !errMessage.empty());
    }
}

void Send::StoreAcknowledgement(std::string_view stem, std::string_view stringXml,
                                bool identityFromService) {
    // The same transaction number with the same identity from the service
    // extends its file; a fresh identity always names a new one.
    String nameFileAcuse(stem);
    nameFileAcuse.append(".xml");
    bool written = false;
    if (identityFromService) {
        if (nameFileAcuse.size() <= kAcuseNameLimit) {
            TextWriter writer(nameFileAcuse, platform::OpenMode::Append);
            writer.Write(stringXml);
            written = writer.Close();
        }
    } else {
        for (int n = 1; nameFileAcuse.size() <= kAcuseNameLimit; ++n) {
            TextWriter writer(nameFileAcuse, platform::OpenMode::CreateNew);
            if (writer.IsOpen()) {
                writer.Write(stringXml);
                written = writer.Close();
                break;
            }
            if (!platform::FindEntry(nameFileAcuse, nullptr)) {
                break;
            }
            nameFileAcuse.assign(stem).append("_").append(Decimal(n)).append(".xml");
        }
    }
    // The service has accepted the file: a copy that could not be kept is
    // logged, never turned into a failure that would invite a second send.
    if (!written) {
        ORVANE_LOG_INFO(logger, "ERROR, no se pudo escribir el acuse " << nameFileAcuse);
    }
}

}  // namespace orvane
