#include "wsreceive.h"

#include <cstdio>

#include "fileutil.h"
#include "logging.h"
#include "platform/platform.h"
#include "statusmessages.h"
#include "wsroutine.h"

namespace orvane {

namespace {
const size_t kAnswerSize = 512;
const char kSoapModuleMissing[] = "Al invocar libreria del servicio web.";
}  // namespace

int Receive::DoItReceive(const char* parametroConsulta, char* respuestaConsulta) {
    ORVANE_LOG_INFO(logger, "Funcion :: ReceiveFile ");
    int r = CheckCredentials(respuestaConsulta);
    if (r != 0) {
        return r;
    }
    InParameter inParameter;
    ReceiveValParameter valParameter;
    std::memset(&inParameter, 0, sizeof(inParameter));
    std::memset(&valParameter, 0, sizeof(valParameter));
    if (!FillInParameter(inParameter, /*withPathApplication=*/false, respuestaConsulta)) {
        return kCodeSettingTooLong;
    }
    if (!PutField(valParameter.consulta, parametroConsulta)) {
        WriteFailure(respuestaConsulta, kCodeQueryTooLong, "Parametro CONSULTA es incorrecto.");
        return kCodeQueryTooLong;
    }
    if (!FillAttachIn(valParameter.pathAttachIn, respuestaConsulta)) {
        return kCodeSettingTooLong;
    }

    LogInParameter(inParameter);
    ORVANE_LOG_INFO(logger, "Consulta    => " << valParameter.consulta);

    WsRoutine gateway;
    bool bound = false;
    ReceiveOutParameter outParameter =
        gateway.CallSoapRecepcion(inParameter, valParameter, r, &bound);
    if (!bound) {
        // Without the SOAP module nothing was asked: say so instead of
        // leaving the answer as the caller passed it.
        ORVANE_LOG_INFO(logger, "Error: " << kSoapModuleMissing);
        WriteFailure(respuestaConsulta, kCodeSoapModuleMissing, kSoapModuleMissing);
        r = kCodeSoapModuleMissing;
    } else {
        HandleResponse(r, outParameter, respuestaConsulta);
    }
    ORVANE_LOG_INFO(logger, "Valores retornado 'CallSoapRecepcion' r: " << r);
    return r;
}

void Receive::HandleResponse(int r, const ReceiveOutParameter& out, char* respuestaConsulta) {
    const std::string errCode = FieldText(out.errCode);
    const std::string errMessage = FieldText(out.errMessage);
    const std::string fileDetail = FieldText(out.file_detail);
    ORVANE_LOG_INFO(logger, "Valores retornado 'CallSoapRecepcion' ");
    ORVANE_LOG_INFO(logger, "outParameter.errIs      =>  " << out.errIs);
    ORVANE_LOG_INFO(logger, "outParameter.errCode    =>  " << errCode);
    ORVANE_LOG_INFO(logger, "outParameter.errMessage =>  " << errMessage);
    if (r == -1 || out.errIs != 0) {
        std::snprintf(respuestaConsulta, kAnswerSize, "%s|%s", errCode.c_str(), errMessage.c_str());
        return;
    }
    ORVANE_LOG_INFO(logger, "outParameter.file_detail  =>  " << fileDetail);
    const std::string pathSourceIn = Setting("configuration.pathSourceIn");
    if (errCode != "00") {
        return;
    }
    FileOps ops;
    ORVANE_LOG_INFO(logger, "00 - Tipo de archivo XML :" << ops.FileSize(fileDetail));
    FileUtil lib1;
    // Two responses within one second draw the same name: the later one gets
    // a numbered name instead of replacing the first.
    const std::string fileMove = FreeFileName(
        JoinPath(pathSourceIn, std::string("orvane_response_") + lib1.MakeTimestampName()), ".xml");
    if (ops.CopyFileBlocks(fileDetail, fileMove, 1024, 1) == 0) {
        platform::RemoveFile(fileDetail);
        ORVANE_LOG_INFO(logger, "Se movio archivo a carpeta pathSourceIn " << fileMove);
    } else {
        ORVANE_LOG_INFO(logger,
                        "ERROR, no se pudo mover archivo a carpeta pathSourceIn " << fileMove);
    }
    std::snprintf(respuestaConsulta, kAnswerSize, "%s", fileMove.c_str());
}

}  // namespace orvane
