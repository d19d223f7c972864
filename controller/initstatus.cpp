/*
 * Maps each initialisation failure status to its fixed Spanish message for hosts.
 */
#include "initstatus.h"

namespace orvane {

const char* InitFailureMessage(int32_t status) {
    switch (status) {
        case kStatusNoPath:
            return "No se pudo obtener la ruta del API en el registro del sistema.";
        case kStatusFilesMissing:
            return "Los archivos de configuracion del orvane no existen.";
        case kStatusKeysMissing:
            return "El archivo application.properties no tiene las claves necesarias o algun "
                   "valor es incorrecto.";
        case kStatusLoggingAltered:
            return "El archivo log4cplus.properties no tiene los valores correctos o han sido "
                   "modificados, DEBERA DE RESTAURAR el archivo original.";
        case kStatusInternal:
            return "Error interno del componente al inicializar.";
        // kStatusReady and every unknown value fall through to nullptr, so a caller can treat a
        // null result as "no failure message".
        default:
            return nullptr;
    }
}

}  // namespace orvane
