#include "wsreceive.h"

#include "fileutil.h"
#include "installation.h"
#include "logging.h"
#include "wsroutine.h"

namespace orvane {

namespace {
const char kCallName[] = "CallSoapRecepcion";
const size_t kResponseNameLimit = kReceiveAnswerSize - 1;
}  // namespace

int Receive::DoItReceive(const char* parametroConsulta, char* respuestaConsulta) {
    Answer answer(respuestaConsulta, kReceiveAnswerSize);
    ORVANE_LOG_INFO(logger, "Funcion :: ReceiveFile ");
    InParameter inParameter;
    int r = PrepareConnection(inParameter, /*withPathApplication=*/false, answer);
    if (r != 0) {
        return r;
    }
    ReceiveValParameter valParameter;
    std::memset(&valParameter, 0, sizeof(valParameter));
    if (!PutField(valParameter.consulta, parametroConsulta)) {
        answer.Failure(kCodeQueryTooLong, "Parametro CONSULTA es incorrecto.");
        return kCodeQueryTooLong;
    }
    if (!FillAttachIn(valParameter.pathAttachIn, answer)) {
        return kCodeSettingTooLong;
    }

    LogInParameter(inParameter);
    ORVANE_LOG_INFO(logger, "Consulta    => " << valParameter.consulta);

    WsRoutine gateway;
    bool bound = false;
    ReceiveOutParameter outParameter =
        gateway.CallSoapRecepcion(inParameter, valParameter, r, &bound);
    if (ServiceAnswered(kCallName, bound, r, outParameter, answer)) {
        HandleResponse(outParameter, answer);
    }
    LogResult(kCallName, r);
    return r;
}

void Receive::HandleResponse(const ReceiveOutParameter& out, Answer& answer) {
    const std::string fileDetail = FieldText(out.file_detail);
    ORVANE_LOG_INFO(logger, "outParameter.file_detail  =>  " << fileDetail);
    if (FieldText(out.errCode) != ORVANE_CODE_RESPONSE_FILE) {
        return;
    }
    FileOps ops;
    ORVANE_LOG_INFO(logger, "00 - Tipo de archivo XML :" << ops.FileSize(fileDetail));
    FileUtil lib1;
    // Two responses within one second draw the same name: the later one gets
    // a numbered name instead of replacing the first.
    const std::string stem = JoinPath(Setting(key::kPathSourceIn),
                                      std::string("orvane_response_") + lib1.MakeTimestampName());
    std::string fileMove;
    if (Stored(MoveToFreeName(fileDetail, stem, ".xml", kResponseNameLimit, &fileMove))) {
        ORVANE_LOG_INFO(logger, "Se movio archivo a carpeta pathSourceIn " << fileMove);
    } else {
        fileMove = stem + ".xml";
        for (int n = 1; FileOps().FileExists(fileMove) == 0; ++n) {
            fileMove = stem + "_" + std::to_string(n) + ".xml";
        }
        ORVANE_LOG_INFO(logger,
                        "ERROR, no se pudo mover archivo a carpeta pathSourceIn " << fileMove);
    }
    answer.Put(fileMove);
}

}  // namespace orvane
