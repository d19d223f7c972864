#include "wsreceive.h"

#include "fileutil.h"
#include "installation.h"
#include "logging.h"
#include "platform/platform.h"
#include "wsroutine.h"

namespace orvane {

namespace {
const char kCallName[] = "CallSoapRecepcion";
const size_t kResponseNameLimit = kReceiveAnswerSize - 1;
}  // namespace

int Receive::DoItReceive(const char* parametroConsulta, char* respuestaConsulta) {
    Answer answer(respuestaConsulta, kReceiveAnswerSize);
    InParameter inParameter;
    ReceiveValParameter valParameter;
    int r = Begin("ReceiveFile", inParameter, valParameter, /*withPathApplication=*/false, answer);
    if (r != 0) {
        return r;
    }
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
        HandleResponse(r, outParameter, answer);
    }
    LogResult(kCallName, r);
    return r;
}

void Receive::HandleResponse(int& r, const ReceiveOutParameter& out, Answer& answer) {
    const std::string_view fileDetail = FieldView(out.file_detail);
    ORVANE_LOG_INFO(logger, "outParameter.file_detail  =>  " << fileDetail);
    if (FieldView(out.errCode) != ORVANE_CODE_RESPONSE_FILE) {
        return;
    }
    platform::EntryInfo delivered;
    if (fileDetail.empty() || !platform::FindEntry(fileDetail, &delivered) || delivered.isFolder) {
        // The module said a file came, but there is none: never hand the
        // host a path to nothing.
        const char message[] = "El archivo de respuesta anunciado no existe.";
        ORVANE_LOG_INFO(logger, "Error: " << message << " " << fileDetail);
        answer.Failure(kCodeResponseMissing, message);
        r = kCodeResponseMissing;
        return;
    }
    ORVANE_LOG_INFO(logger, "00 - Tipo de archivo XML :" << delivered.size);
    FileUtil lib1;
    String name("orvane_response_");
    name.append(lib1.MakeTimestampName());
    const String stem = JoinPath(Setting(key::kPathSourceIn), name);
    if (!answer.Fits(String(stem).append(".xml"))) {
        // Its path could only be handed over cut: refused before anything
        // moves; the response stays where the module wrote it.
        const char message[] = "La ruta del archivo de respuesta es demasiado larga.";
        ORVANE_LOG_INFO(logger, "Error: " << message << " " << stem << ".xml");
        answer.Failure(kCodeResponseNameTooLong, message);
        r = kCodeResponseNameTooLong;
        return;
    }
    // Two responses within one second draw the same name: the later one gets
    // a numbered name instead of replacing the first.
    String fileMove;
    if (Stored(MoveToFreeName(fileDetail, stem, ".xml", kResponseNameLimit, &fileMove))) {
        ORVANE_LOG_INFO(logger, "Se movio archivo a carpeta pathSourceIn " << fileMove);
        answer.Put(fileMove);
        return;
    }
    // Not stored in SourceIn: the complete response is still where the
    // module wrote it, and the host is told that place.
    ORVANE_LOG_INFO(logger,
                    "ERROR, no se pudo mover archivo a carpeta pathSourceIn " << stem << ".xml");
    answer.Put(fileDetail);
}

}  // namespace orvane
