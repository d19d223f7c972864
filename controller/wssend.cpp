#include "wssend.h"

#include <cstdio>

#include "fileutil.h"
#include "logging.h"
#include "platform/platform.h"
#include "statusmessages.h"
#include "textfile.h"
#include "wsroutine.h"

namespace orvane {

namespace {

const size_t kAnswerSize = 131072;
const size_t kIdentityLimit = 49;
const size_t kAcuseNameLimit = 255;

const char kZipModuleMissing[] = "Al invocar libreria commons validate zip.";
const char kZipMissing[] = "El archivo zip a enviar NO EXISTE.";
const char kZipTooMany[] = "El archivo zip tiene mas de un elemento permitido a enviar.";
const char kZipNotXml[] =
    "El elemento adjunto en el archivo ZIP NO es un archivo con extension XML.";
const char kSoapModuleMissing[] = "Al invocar libreria del servicio web.";

void WriteAnswer(char* result, const std::string& code, const std::string& message) {
    std::snprintf(result, kAnswerSize, "%s|%s", code.c_str(), message.c_str());
}

}  // namespace

int Send::DoItSend(const char* numeroTransaccion, const char* fileName, char* result) {
    ORVANE_LOG_INFO(logger, "Funcion :: SendFile ");
    int r = CheckCredentials(result);
    if (r != 0) {
        return r;
    }

    InParameter inParameter;
    SendValParameter valParameter;
    std::memset(&inParameter, 0, sizeof(inParameter));
    std::memset(&valParameter, 0, sizeof(valParameter));
    if (!FillInParameter(inParameter, /*withPathApplication=*/true, result)) {
        return kCodeSettingTooLong;
    }
    if (!FillAttachIn(valParameter.pathAttachIn, result)) {
        return kCodeSettingTooLong;
    }
    if (!PutField(valParameter.numeroTransaccion, numeroTransaccion)) {
        WriteFailure(result, kCodeTransactionTooLong,
                     "Parametro NUMERO TRANSACCION es incorrecto.");
        return kCodeTransactionTooLong;
    }
    if (!PutField(valParameter.fileName, fileName)) {
        WriteFailure(result, kCodeFileNameTooLong, "Parametro NOMBRE ARCHIVO es incorrecto.");
        return kCodeFileNameTooLong;
    }

    LogInParameter(inParameter);
    ORVANE_LOG_INFO(logger, "fileName    => " << valParameter.fileName);
    ORVANE_LOG_INFO(logger, "pathAttachIn    => " << valParameter.pathAttachIn);

    ORVANE_LOG_INFO(logger, "Validando archivo a enviar");
    WsRoutine gateway;
    r = gateway.CallValidateZip(valParameter.fileName);
    if (r != 0) {
        switch (r) {
            case -1:
                ORVANE_LOG_INFO(logger, "Error: " << kZipModuleMissing);
                WriteAnswer(result, "-19", kZipModuleMissing);
                break;
            case -20:
                ORVANE_LOG_INFO(logger, "Error:" << kZipMissing << valParameter.fileName);
                WriteAnswer(result, "-20", kZipMissing);
                break;
            case -21:
                ORVANE_LOG_INFO(logger, "Error:" << kZipTooMany);
                WriteAnswer(result, "-21", kZipTooMany);
                break;
            case -22:
                ORVANE_LOG_INFO(logger, "Error:" << kZipNotXml);
                WriteAnswer(result, "-22", kZipNotXml);
                break;
            default:
                break;
        }
    } else {
        ORVANE_LOG_INFO(logger, "Invocando servicio web 'CallSoapEnvio'");
        bool bound = false;
        SendOutParameter outParameter = gateway.CallSoapEnvio(inParameter, valParameter, r, &bound);
        if (!bound) {
            // Without the SOAP module nothing was sent: say so instead of
            // answering an empty acceptance.
            ORVANE_LOG_INFO(logger, "Error: " << kSoapModuleMissing);
            WriteFailure(result, kCodeSoapModuleMissing, kSoapModuleMissing);
            r = kCodeSoapModuleMissing;
        } else {
            ORVANE_LOG_INFO(logger, "Valores retornado 'CallSoapEnvio' ");
            ORVANE_LOG_INFO(logger, "outParameter.errIs      =>  " << outParameter.errIs);
            ORVANE_LOG_INFO(logger,
                            "outParameter.errCode    =>  " << FieldText(outParameter.errCode));
            ORVANE_LOG_INFO(logger,
                            "outParameter.errMessage =>  " << FieldText(outParameter.errMessage));
            if (r == -1 || outParameter.errIs != 0) {
                WriteAnswer(result, FieldText(outParameter.errCode),
                            FieldText(outParameter.errMessage));
            } else {
                HandleAcknowledgement(outParameter, numeroTransaccion, result);
            }
        }
    }
    ORVANE_LOG_INFO(logger, "Valores retornado 'CallSoapEnvio' r: " << r);
    return r;
}

void Send::HandleAcknowledgement(const SendOutParameter& out, const std::string& numeroTransaccion,
                                 char* result) {
    ORVANE_LOG_INFO(logger, "outParameter.stringXml  =>  XML__CON__DATOS");
    const std::string stringXml = FieldText(out.stringXml).substr(0, kAnswerSize - 1);
    std::memcpy(result, stringXml.c_str(), stringXml.size() + 1);

    const std::string pathSourceIn = Setting("configuration.pathSourceIn");
    const std::string errMessage = FieldText(out.errMessage);
    FileUtil lib1;
    const std::string uniqueIdentity =
        errMessage.empty() ? std::string(lib1.MakeTimestampName()) : errMessage;
    // Both parts come from outside: they must not lead out of the folder.
    const std::string stem =
        JoinPath(pathSourceIn, "orvane_acuse_" + SafeNamePart(numeroTransaccion, 49) + "_" +
                                   SafeNamePart(uniqueIdentity, kIdentityLimit));

    if (FieldText(out.errCode) == "ACUSE_FILE_BIG") {
        // The module wrote the acknowledgement to a file: move it into
        // SourceIn, never over an acknowledgement stored before.
        const std::string nameFileAcuse = FreeFileName(stem, ".xml");
        FileOps ops;
        if (nameFileAcuse.size() <= kAcuseNameLimit &&
            ops.CopyFileBlocks(stringXml, nameFileAcuse, 1024, 1) == 0) {
            platform::RemoveFile(stringXml);
            ORVANE_LOG_INFO(logger, "Se movio archivo a carpeta pathSourceIn " << nameFileAcuse);
            std::snprintf(result, kAnswerSize, "%s", nameFileAcuse.c_str());
        } else {
            ORVANE_LOG_INFO(
                logger, "ERROR, no se pudo mover archivo a carpeta pathSourceIn " << nameFileAcuse);
        }
        return;
    }
    if (Setting("configuration.generateResponse") == "true") {
        // Appended: a second acknowledgement of the same name extends the file.
        const std::string nameFileAcuse = stem + ".xml";
        if (nameFileAcuse.size() > kAcuseNameLimit) {
            ORVANE_LOG_INFO(logger, "ERROR, no se pudo escribir el acuse " << nameFileAcuse);
            return;
        }
        TextWriter writer(nameFileAcuse, platform::OpenMode::Append);
        writer.Write(stringXml);
        if (!writer.Close()) {
            ORVANE_LOG_INFO(logger, "ERROR, no se pudo escribir el acuse " << nameFileAcuse);
        }
    }
}

}  // namespace orvane
