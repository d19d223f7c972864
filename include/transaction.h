// orvaneClient::Transaction: the one class through which a host uses the
// controller library.
//
// A host makes one object, calls InitialClass with the installation folder
// and the user's credentials, then SendFile and ReceiveFile as often as it
// needs, and ends with FinalizeClass, which seals the running log into
// visor_sucesos.log and archives the daily logs. No operation throws; a failed
// initialisation shows in the answers of the requests (code "|" message) and in
// ERROR_orvane_inicializar.txt in the installation folder.
//
// Every operation runs on the caller's thread and takes no lock: drive an
// object (and the controller as a whole: logging, module buffers and the
// installation folder are process-wide) from one thread at a time.
//
// The automation server embeds this class by value and calls SendFile and
// ReceiveFile through the virtual table: keep the members and the order of the
// virtual operations (destructor, Sum, SendFile, ReceiveFile) as they are.
//
// The string members are the controller's tracked strings (orvane_memory.h):
// std::string's layout, with blocks from the controller's heap memory
// tracker. The constructors, the destructor and the assignment are defined
// inside the controller, so that only the controller allocates or releases
// their blocks, whatever the host's allocator. An object made with new lives
// in a tracked block as well (TrackedObject), so that deleting it through
// its virtual destructor, which runs inside the controller, releases it with
// the operator that made it.
#pragma once

#include <log4cplus/logger.h>

#include <cstdint>
#include <string_view>

#include "orvane_api.h"
#include "orvane_memory.h"

namespace orvaneClient {

class ORVANE_API Transaction : public orvane::TrackedObject {
  public:
    Transaction();
    Transaction(const Transaction& other);
    Transaction& operator=(const Transaction& other);
    virtual ~Transaction();

    // Stores the credentials, validates the installation folder and, when it
    // is valid, prepares the working folders, configures logging and checks
    // the network adapter. The outcome is the status that later requests
    // report (0, or -49 to -52).
    void InitialClass(const char* pathApplication, const char* ruc, const char* usuario,
                      const char* password, const char* codigoEnvio);
    // Logs "Finalizado.", shuts logging down, seals the running log into
    // visor_sucesos.log and archives the daily logs of earlier days. Does
    // nothing after a failed initialisation.
    void FinalizeClass();

    // a + b with 32-bit wrap-around; works before InitialClass.
    virtual int Sum(int a, int b);
    // Sends the ZIP file `nombre_archivo` under the transaction number.
    // `result` (at least 131072 bytes) receives the acknowledgement XML, the
    // path of the acknowledgement file, or "code|message".
    virtual int SendFile(const char* numero_transaccion, const char* nombre_archivo, char* result);
    // Runs a query. `respuestaConsulta` (at least 512 bytes) receives the path
    // of the stored response file or "code|message".
    virtual int ReceiveFile(const char* parametroConsulta, char* respuestaConsulta);

    // Installation folder from the automation server's registration; false
    // with the empty text when there is none. `path` holds at least 255 bytes.
    bool GetPathProgId(char* path);
    // Cipher text (and back) under the system's fixed key; `resultado` holds
    // at least 512 bytes. The empty text when the crypto module is missing.
    void EncryptString(const char* cadena, char* resultado);
    void DecryptString(const char* cadena, char* resultado);
    // Writes the five proxy settings into the properties file `fileProperties`.
    void SaveProxySetting(const char* fileProperties, const char* pActive, const char* pIp,
                          const char* pPort, const char* pUsr, const char* pPwd);

  private:
    bool ReadRegedit(const char16_t* progId, char* path, uint32_t size);
    void InitializeDevice(std::string_view path);
    void ValidConfig(std::string_view path);
    void InitializeConfig(std::string_view path);
    void ValidateKeyValues(std::string_view path);
    void ConfigureLogging();

    orvane::String pathApplication;
    orvane::String ruc;
    orvane::String usuario;
    orvane::String password;
    orvane::String codigoEnvio;
    int32_t statusCode;
    int32_t sessionFlag;
    log4cplus::Logger logger;
};

}  // namespace orvaneClient
